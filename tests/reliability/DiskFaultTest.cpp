// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A full disk and I/O errors during saves, caused inside SQLite by a VFS that fails chosen file
// calls (FaultVfs.h). A save that fails says so clearly, keeps the row editing with its values
// and leaves the file as it was and sound; once the fault is gone the same post succeeds. A
// save that succeeds is in the file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/Exceptions.h"
#include "tests/reliability/FaultVfs.h"
#include "tests/reliability/SalesData.h"
#include "tests/reliability/SalesFile.h"

namespace reliability {
namespace {

class DiskFaultTest : public testing::Test {
 protected:
  DiskFaultTest() {
    CreateSalesFile(path, 6, "delete");
    data = std::make_unique<SalesData>(path);
  }

  SaleRow Shown() const {
    SaleRow row;
    for (data::TField* field : data->dataFields) row.push_back(ValueText(*field));
    return row;
  }

  // Starts a save of a new row (insert) or of a change to S-3's etc (edit), with values
  // unique to `n`; returns the row as it will be saved.
  SaleRow Prepare(bool insert, int n) {
    data::TADOQuery& sales = *data->sales;
    if (insert) {
      sales.Append();
      data->saleNo->SetAsString("N-" + std::to_string(n));
      data->productNo->SetAsString("P-01");
      data->productNum->SetAsString(std::to_string(n));
      // A long value so that the table needs new pages now and then.
      data->etc->SetAsString(std::string(90, 'a' + static_cast<char>(n % 26)));
    } else {
      sales.First();
      sales.MoveBy(2);
      sales.Edit();
      data->etc->SetAsString("edit " + std::to_string(n));
    }
    return Shown();
  }

  // Posts under the fault that `arm` sets. A refusal must keep everything and change nothing;
  // the post is then made again without the fault. Returns the refusal's message ("" when
  // none).
  std::string PostUnderFault(const SaleRow& row, const std::function<void()>& arm) {
    const SaleTable before = ReadSales(path);
    arm();
    const data::TDataSetState state = data->sales->State();
    std::string error;
    try {
      data->sales->Post();
    } catch (const platform::EOleException& failure) {
      error = failure.Message();
    }
    for (std::size_t kind = 0; kind < faults.size(); ++kind)
      faults[kind] += vfs.Faults(static_cast<FileKind>(kind));
    vfs.Clear();
    EXPECT_EQ(IntegrityOf(path), "ok");
    if (error.empty()) {
      EXPECT_EQ(data->sales->State(), data::TDataSetState::dsBrowse);
      EXPECT_EQ(ReadSales(path).at(row[0]), row) << "a successful post is in the file";
      return error;
    }
    EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
    EXPECT_TRUE(error.ends_with("; nothing was saved")) << error;
    EXPECT_EQ(data->sales->State(), state);
    EXPECT_EQ(Shown(), row) << "the refused post kept the values";
    EXPECT_EQ(ReadSales(path), before) << "the refused post changed the file: " << error;
    data->sales->Post();
    EXPECT_EQ(ReadSales(path).at(row[0]), row) << "the post made again is in the file";
    return error;
  }

  // The faults made to happen in each kind of file by the posts so far.
  int Faults(FileKind kind) const { return faults[static_cast<std::size_t>(kind)]; }

  FaultVfs vfs;  // first, so that it outlives every connection
  std::array<int, static_cast<std::size_t>(FileKind::Count)> faults{};
  testsupport::TempDir dir;
  std::string path = dir.File("db2.mdb");
  std::unique_ptr<SalesData> data;
};

TEST_F(DiskFaultTest, AFullDiskRefusesSavesCleanly) {
  const std::string full =
      "The disk holding the database file '" + path + "' is full; nothing was saved";
  int refused = 0, saved = 0;
  for (int n = 0; n < 60; ++n) {
    SCOPED_TRACE("space " + std::to_string((n % 30) * 512));
    const SaleRow row = Prepare(n % 3 != 2, n);
    const std::string error = PostUnderFault(row, [&] { vfs.LimitSpace((n % 30) * 512); });
    if (error.empty()) {
      ++saved;
    } else {
      ++refused;
      EXPECT_EQ(error, full);
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(saved, 0);
  std::printf("[ figures  ] full disk: %d saves refused cleanly, %d saved\n", refused, saved);
}

// A full disk in a write-ahead log refuses saves cleanly both where SQLite writes the log and
// where it grows the log's index; each must happen at least once. Where the log is written
// the user is told the disk is full.
TEST_F(DiskFaultTest, AFullDiskRefusesSavesCleanlyInAWriteAheadLog) {
  data.reset();
  std::filesystem::remove(path);
  CreateSalesFile(path, 6, "wal");
  // Another program reads on from before the log fills, so that the log cannot start over
  // and every save adds to it and to its index.
  testsupport::Sqlite reader(path);
  reader.Exec("BEGIN; SELECT count(*) FROM Sale110");
  data = std::make_unique<SalesData>(path);
  const std::string full =
      "The disk holding the database file '" + path + "' is full; nothing was saved";
  int refused = 0;
  for (int n = 0; n < 30; ++n) {
    SCOPED_TRACE("space " + std::to_string(n * 1024));
    const SaleRow row = Prepare(n % 3 != 2, n);
    const std::string error = PostUnderFault(row, [&] { vfs.LimitSpace(n * 1024); });
    if (!error.empty()) {
      ++refused;
      EXPECT_EQ(error, full);
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(Faults(FileKind::Wal), 0) << "no write of the log found the disk full";

  // The index grows by 32 KB at a time; its first part holds 4062 pages of the log. A third
  // program fills the log to a little short of that; the saves that follow have room for
  // their pages in the log but not for the index's next part, and are refused as saves on a
  // full disk, though SQLite keeps no system error for a failure inside a commit.
  {
    testsupport::Sqlite writer(path);
    const int page = std::stoi(writer.Value("PRAGMA page_size"));
    const auto pagesInLog = [&] {
      return static_cast<int>((std::filesystem::file_size(path + "-wal") - 32) / (page + 24));
    };
    writer.Exec("CREATE TABLE filler (b BLOB)");
    writer.Exec("INSERT INTO filler VALUES (zeroblob(?))",
                {std::to_string(static_cast<std::int64_t>(4040 - pagesInLog()) * (page - 8))});
    ASSERT_LT(pagesInLog(), 4062);
  }
  for (int n = 100; n < 160 && Faults(FileKind::Shm) == 0; ++n) {
    SCOPED_TRACE("save " + std::to_string(n) + " into a long log");
    const std::string error = PostUnderFault(Prepare(true, n), [&] { vfs.LimitSpace(24 * 1024); });
    if (!error.empty()) {
      EXPECT_EQ(error, full);
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(Faults(FileKind::Shm), 0) << "no growth of the log's index found the disk full";
}

// A write-ahead log left behind by a program that ended before its checkpoint is recovered
// when the file is next opened, which builds the log's index. On a full disk the start-up
// report says so, not "disk I/O error".
TEST_F(DiskFaultTest, ALeftoverLogOnAFullDiskSaysTheDiskIsFull) {
  data.reset();
  std::filesystem::remove(path);
  CreateSalesFile(path, 6, "wal");
  const std::string copy = dir.File("copy.mdb");
  {
    testsupport::Sqlite writer(path);
    writer.Exec("PRAGMA wal_autocheckpoint=0; UPDATE Sale110 SET etc = 'in the log'");
    std::filesystem::copy_file(path, copy);
    std::filesystem::copy_file(path + "-wal", copy + "-wal");
  }
  vfs.LimitSpace(0);
  try {
    SalesData opened(copy);
    ADD_FAILURE() << "the file opened";
  } catch (const platform::Exception& error) {
    EXPECT_EQ(error.Message(), "The disk holding the database file '" + copy + "' is full");
  }
  vfs.Clear();
  SalesData opened(copy);
  EXPECT_EQ(opened.etc->AsString(), "in the log") << "the log is recovered once there is space";
}

// Once a save was committed, a failure to read the rows around it (an I/O error
// here; a lock held past the wait does the same) was raised as the post's or the delete's
// failure. The user was told the row was not saved when it was, and a new row stayed held
// without its identity, so that editing it again used a row that did not exist.
// Regression: a committed save was reported as failed when the rows around it could not be read.
TEST_F(DiskFaultTest, ASaveStaysSuccessfulWhenTheRowsAroundItCannotBeReadAfterwards) {
  // The journal is deleted when a save commits; every read after that fails.
  const auto failReadsAfterCommit = [&] {
    vfs.SetObserver([&](FileCall call) {
      if (call == FileCall::Delete) vfs.FailFrom(FileCall::Read, 0, SQLITE_IOERR_READ);
    });
  };
  data::TADOQuery& sales = *data->sales;
  for (bool insert : {true, false}) {
    SCOPED_TRACE(insert ? "insert" : "edit");
    const SaleRow row = Prepare(insert, insert ? 1 : 2);
    failReadsAfterCommit();
    sales.Post();
    vfs.Clear();
    EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(Shown(), row) << "the saved row stays current";
    EXPECT_EQ(ReadSales(path).at(row[0]), row);
    sales.Edit();
    data->houseNo->SetAsString("H-again");
    sales.Post();
    EXPECT_EQ(ReadSales(path).at(row[0])[3], "H-again") << "the saved row can be saved again";
  }
  sales.Last();
  const std::string deleted = data->saleNo->AsString();
  failReadsAfterCommit();
  sales.Delete();
  vfs.Clear();
  EXPECT_FALSE(ReadSales(path).count(deleted));
  EXPECT_EQ(sales.State(), data::TDataSetState::dsBrowse);
  EXPECT_NE(data->saleNo->AsString(), deleted) << "the deleted row is no longer held";
  sales.First();
  EXPECT_EQ(data->saleNo->AsString(), "S-1");
}

struct IoFault {
  const char* name;
  FileCall call;
  int code;
};
// A case shows by its name in test output.
void PrintTo(const IoFault& c, std::ostream* os) {
  *os << c.name;
}

class IoErrorTest : public DiskFaultTest, public testing::WithParamInterface<IoFault> {};

TEST_P(IoErrorTest, EveryFailingCallOfASaveRefusesItCleanly) {
  const IoFault& fault = GetParam();
  int refused = 0;
  for (int nth = 0; nth < 16; ++nth) {
    for (bool insert : {true, false}) {
      SCOPED_TRACE(std::string(insert ? "insert" : "edit") + ", failing from call " +
                   std::to_string(nth));
      const SaleRow row = Prepare(insert, nth * 2 + (insert ? 1 : 0) + 100);
      const std::string error =
          PostUnderFault(row, [&] { vfs.FailFrom(fault.call, nth, fault.code); });
      if (!error.empty()) ++refused;
      if (HasFatalFailure()) return;
    }
  }
  std::printf("[ figures  ] %s: %d of 32 saves refused cleanly, the rest saved\n", fault.name,
              refused);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, IoErrorTest,
    testing::Values(IoFault{"Write", FileCall::Write, SQLITE_IOERR_WRITE},
                    IoFault{"Sync", FileCall::Sync, SQLITE_IOERR_FSYNC},
                    IoFault{"Read", FileCall::Read, SQLITE_IOERR_READ},
                    IoFault{"Truncate", FileCall::Truncate, SQLITE_IOERR_TRUNCATE},
                    IoFault{"Lock", FileCall::Lock, SQLITE_IOERR_LOCK},
                    IoFault{"Delete", FileCall::Delete, SQLITE_IOERR_DELETE}),
    [](const testing::TestParamInfo<IoFault>& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
