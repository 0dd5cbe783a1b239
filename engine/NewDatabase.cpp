// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/NewDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Sqlite_p.h"

namespace engine {

using sqlite::Purpose;

// Leaves one write transaction open on the new connection, so every later Execute and insert
// belongs to it until Commit ends it. If opening or BEGIN throws, the destructor won't run for the
// half-built object, so the constructor removes the file itself.
NewDatabase::NewDatabase(const std::string& path, Creation creation) : path_(path) {
  if (creation == Creation::kNewFile) {
    // O_EXCL: an existing file is never touched, even one that appears after a check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) throw Error("'" + path + "' already exists; it was not overwritten");
      throw Error("Could not create '" + path + "' (" + std::strerror(errno) + ")");
    }
    ::close(fd);
  }
  try {
    database_ = std::make_unique<sqlite::Database>(path, false);
    database_->Execute("BEGIN", Purpose::Write);
  } catch (...) {
    // The connection goes before the file it has open is unlinked.
    database_.reset();
    ::unlink(path.c_str());
    throw;
  }
}

// Without a successful Commit the whole file is discarded, not just its rows. The unlink results
// are ignored, so a journal that does not exist does no harm.
NewDatabase::~NewDatabase() {
  if (committed_) return;
  database_.reset();
  ::unlink(path_.c_str());
  ::unlink((path_ + "-journal").c_str());
}

// The view need not end in a null character, so it is copied into a string that does.
void NewDatabase::Execute(std::string_view sql) {
  database_->Execute(std::string(sql).c_str(), Purpose::Write);
}

NewDatabase::Inserter::Inserter(std::unique_ptr<sqlite::Statement> statement, std::size_t columns)
    : statement_(std::move(statement)), columns_(columns) {}

NewDatabase::Inserter::~Inserter() = default;
NewDatabase::Inserter::Inserter(Inserter&&) noexcept = default;

void NewDatabase::Inserter::Add(const std::vector<Value>& values) {
  if (values.size() != columns_)
    throw Error("An insert needs " + std::to_string(columns_) + " values, not " +
                std::to_string(values.size()));
  sqlite::StatementUse use(*statement_, Purpose::Write);
  // SQLite numbers parameters from 1, so values[0] goes to ?1.
  for (std::size_t i = 0; i < values.size(); ++i) use->Bind(static_cast<int>(i + 1), values[i]);
  use->Step();
}

NewDatabase::Inserter NewDatabase::PrepareInsert(std::string_view table,
                                                 const std::vector<std::string>& columns) {
  std::string names, parameters;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", " : "") + sqlite::QuoteIdentifier(columns[i]);
    // Two columns give "?1, ?2", matching the order of names.
    parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  const std::string sql = "INSERT INTO " + sqlite::QuoteIdentifier(table) + " (" + names +
                          ") VALUES (" + parameters + ")";
  return Inserter(std::make_unique<sqlite::Statement>(*database_, sql, Purpose::Write),
                  columns.size());
}

void NewDatabase::Commit() {
  // A COMMIT that throws leaves committed_ false, so the destructor still deletes the file.
  database_->Execute("COMMIT", Purpose::Write);
  database_.reset();
  committed_ = true;
}

}  // namespace engine
