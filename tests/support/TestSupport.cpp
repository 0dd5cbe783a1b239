// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

// Gives tests scratch folders and files, a way to run a program and catch its output, an SQLite
// connection, the sales tables, design values and a recorder for message boxes. The scoped helpers
// undo in the destructor what the constructor did; those that change the current directory or the
// message box handler must end in reverse order of creation. Query results pass from Rows to Lines
// to Value, with null shown as "<null>", the same marker that binds null on the way in. One schema
// description yields the table scripts for both SQLite and the PostgreSQL test server.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sales-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken permissions away from the folder, and its entries cannot be removed
  // without write and search rights on it. Only the top folder gets them back.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// The old directory is read in the initializer, before the change. The current directory belongs
// to the whole process, so relative paths in every thread follow it.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Flushing before the check brings out errors on bytes still in the buffer; a file that could
  // not be opened fails here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream buffer;
  // An empty file inserts nothing and sets the fail bit on `buffer`, but str() still gives an
  // empty string.
  buffer << in.rdbuf();
  return buffer.str();
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The iterator's order is unspecified; sorting lets a test compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      Streams keep) {
  const auto quoted = [](const std::string& word) {
    std::string text = "'";
    // Inside single quotes the shell leaves everything alone except the quote itself, so that one
    // is closed, escaped and reopened: it's becomes 'it'\''s'.
    for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
  std::string command = quoted(program);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  // In the last case the order counts: standard error is first pointed at the pipe, then standard
  // output is dropped. The other way round both would be lost.
  command += keep == Streams::Both     ? " 2>&1"
             : keep == Streams::Output ? " 2>/dev/null"
                                       : " 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  ProgramRun run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A shell runs the command, so a program that is not found gives 127 rather than an exception;
  // -1 means the shell did not exit normally or pclose failed.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ConnectionStringFor(const std::string& dataSource) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dataSource +
         ";Persist Security Info=False";
}

namespace {

std::runtime_error Failure(const std::string& message, const std::string& sql) {
  return std::runtime_error(message + "\n  in: " + sql);
}

}  // namespace

Sqlite::Sqlite(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    // SQLite normally hands out a handle even when opening fails. It holds the message, so the
    // text is copied first and the handle then closed, as the destructor will not run.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    throw std::runtime_error(message);
  }
  // Like any program sharing the file, it waits for a read under way (the program reads the
  // product table in the background after start-up) rather than failing at once.
  sqlite3_busy_timeout(db_, 10000);
}

Sqlite::~Sqlite() {
  sqlite3_close(db_);
}

void Sqlite::Exec(const std::string& sql) {
  char* error = nullptr;
  // Runs every statement in the string, which CreateSalesTables relies on. The overload with
  // parameters prepares only the first one.
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "sqlite3_exec failed";
    // The message is SQLite's own allocation, released here once it has been copied.
    sqlite3_free(error);
    throw Failure(message, sql);
  }
}

void Sqlite::Exec(const std::string& sql, const std::vector<std::string>& parameters) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw Failure(sqlite3_errmsg(db_), sql);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // SQLite numbers parameters from 1, so parameters[0] goes to the first question mark.
    const int index = static_cast<int>(i) + 1;
    if (parameters[i] == "<null>")
      sqlite3_bind_null(statement, index);
    else
      sqlite3_bind_text(statement, index, parameters[i].data(),
                        static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
  }
  // A single step completes an INSERT or UPDATE. A query is accepted as well, but it stops at its
  // first row.
  const int rc = sqlite3_step(statement);
  // Finalized before the check so that a throw leaves no open statement; the connection still
  // holds the error text.
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw Failure(sqlite3_errmsg(db_), sql);
}

std::vector<std::vector<std::string>> Sqlite::Rows(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    throw Failure(sqlite3_errmsg(db_), sql);
  std::vector<std::vector<std::string>> rows;
  int rc;
  // The loop also ends on an error, such as a lock that outlasts the busy timeout, so rc is
  // checked after the statement is finalized.
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
        row.emplace_back("<null>");
        continue;
      }
      // Reading the text first converts the value, so the byte count below is that of the text:
      // the integer 42 gives "42" and 2. The explicit length keeps zero bytes inside a value.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
      row.emplace_back(text ? text : "",
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) throw Failure(sqlite3_errmsg(db_), sql);
  return rows;
}

std::vector<std::string> Sqlite::Column(const std::string& sql) {
  std::vector<std::string> column;
  for (auto& row : Rows(sql)) column.push_back(row.empty() ? "" : row[0]);
  return column;
}

std::vector<std::string> Sqlite::Lines(const std::string& sql) {
  std::vector<std::string> lines;
  for (const auto& row : Rows(sql)) {
    std::string line;
    // A row of a, null and 3 becomes "a|<null>|3".
    for (std::size_t c = 0; c < row.size(); ++c) line += (c ? "|" : "") + row[c];
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string Sqlite::Value(const std::string& sql) {
  const std::vector<std::string> lines = Lines(sql);
  // Only the first row counts, with its columns joined as in Lines; "<no row>" keeps an empty
  // result apart from an empty value.
  return lines.empty() ? std::string("<no row>") : lines.front();
}

namespace {

// Returns a fragment that starts with a comma, to follow the last column of either table. For
// SQLite it is empty, and rowKey then has no effect.
std::string RowOrder(const SalesSchema& schema) {
  if (!schema.server) return "";
  return std::string(", sales_row_id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY") +
         (schema.rowKey ? ", sales_row_key uuid UNIQUE" : "");
}

}  // namespace

std::string ProductTableSql(const SalesSchema& schema) {
  return "CREATE TABLE product100 (product_no VARCHAR(12), product_kind VARCHAR(1),"
         " product_item VARCHAR(1), product_color VARCHAR(" +
         std::to_string(schema.colorSize) +
         "), product_size VARCHAR(10), product_picture VARCHAR(100), product_unit VARCHAR(10),"
         " suggest_price INTEGER, modify_date VARCHAR(10), etc VARCHAR(100)" +
         RowOrder(schema) + ");";
}

// With `checked`, product_num accepts null and numbers from 0 up but refuses -1, and a row
// inserted without house_no gets 'H-0'.
std::string SaleTableSql(const SalesSchema& schema) {
  // PostgreSQL folds an unquoted name to lower case, so the quotes keep the capital S; SQLite
  // ignores case in table names.
  return std::string("CREATE TABLE ") + (schema.server ? "\"Sale110\"" : "Sale110") +
         " (sale_no VARCHAR(14), product_no VARCHAR(15), product_num INTEGER" +
         (schema.checked ? " CHECK (product_num IS NULL OR product_num >= 0)" : "") +
         ", house_no VARCHAR(10)" + (schema.checked ? " DEFAULT 'H-0'" : "") +
         ", etc VARCHAR(100)" + RowOrder(schema) + ");";
}

std::string SalesTablesSql(const SalesSchema& schema) {
  // Each script ends in a semicolon, so the two can be joined and run in one call.
  return ProductTableSql(schema) + SaleTableSql(schema);
}

void CreateSalesTables(Sqlite& db, const SalesSchema& schema) {
  db.Exec(SalesTablesSql(schema));
}

void AddProduct(Sqlite& db, const std::string& number, const std::string& color,
                const std::string& price) {
  // The price is bound as text, and the column's INTEGER affinity stores "1200" as the number
  // 1200. "<null>" stores null.
  db.Exec("INSERT INTO product100 (product_no, product_color, suggest_price) VALUES (?, ?, ?)",
          {number, color, price});
}

void AddSale(Sqlite& db, const std::string& saleNo, const std::string& productNo,
             const std::string& productNum) {
  // house_no is left out, so a table made with `checked` fills in its default.
  db.Exec("INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES (?, ?, ?)",
          {saleNo, productNo, productNum});
}

// Catches what derives from std::exception; anything else thrown passes through to the caller.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "<no error>";
}

platform::DesignValue Text(std::string text) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Text;
  value.text = std::move(text);
  return value;
}

platform::DesignValue Number(std::int64_t number) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Number;
  value.number = number;
  return value;
}

platform::DesignValue Identifier(std::string identifier) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Identifier;
  // Shares the text member with Text; only the kind tells the two apart.
  value.text = std::move(identifier);
  return value;
}

platform::DesignValue Lines(std::vector<std::string> lines) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Lines;
  value.lines = std::move(lines);
  return value;
}

platform::DesignValue Set(std::vector<std::string> members) {
  platform::DesignValue value;
  value.kind = platform::DesignValue::Kind::Set;
  // Members travel in `lines`, as for Lines, so a reader has to look at the kind first.
  value.lines = std::move(members);
  return value;
}

BoxRecorder::BoxRecorder() {
  // The handler captures this object's address, so the recorder must stay in place while
  // installed. The handler it replaces is kept for the destructor to put back.
  previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
    shown_.push_back(box);
    // Prepared answers are used up in order, one for each box; once they run out, every further
    // box gets Ok.
    if (answers_.empty()) return platform::MessageAnswer::Ok;
    const platform::MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  });
}

BoxRecorder::~BoxRecorder() {
  platform::SetMessageBoxHandler(std::move(previous_));
}

std::vector<std::string> BoxRecorder::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : shown_) texts.push_back(box.text);
  return texts;
}

std::vector<std::string> BoxRecorder::TakeTexts() {
  std::vector<std::string> texts = Texts();
  // Forgets the boxes already reported, so the next call returns only later ones; answers still
  // queued stay.
  shown_.clear();
  return texts;
}

}  // namespace testsupport
