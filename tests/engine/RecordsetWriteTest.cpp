// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "engine/Connection.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Row;
using engine::Value;
using testsupport::ConnectionStringFor;
using testsupport::ErrorOf;
using testsupport::Sqlite;
using testsupport::TempDir;

// Makes the Value hold a std::string, the type the cursor reads text into, so that it compares
// equal to a value read.
Value Text(const char* text) {
  return std::string(text);
}
// Makes the Value hold a std::int64_t; a Value that held another type would not compare equal to
// one read from an integer column.
Value Int(std::int64_t number) {
  return number;
}

// Sale110 with three rows; product_num must not be negative and sale_no is required.
class RecordsetWrite : public ::testing::Test {
 public:
  // StartAfresh calls this again in mid-test, so it has to build everything from a path with no
  // file: CREATE TABLE would fail on a file left over. The wait for locks is cut to 50 ms because
  // several tests let it run out.
  void SetUp() override {
    path_ = dir_.File("db2.mdb");
    Sqlite(path_).Exec(
        "CREATE TABLE Sale110 (sale_no VARCHAR(14) NOT NULL UNIQUE, product_no VARCHAR(15), "
        "product_num INTEGER CHECK (product_num >= 0), house_no VARCHAR(10) DEFAULT 'H0', "
        "etc VARCHAR(100));"
        "INSERT INTO Sale110 VALUES ('S1', 'P-01', 1, 'H1', NULL), ('S2', 'P-02', 2, 'H2', 'x'),"
        " ('S3', 'P-03', 3, 'H3', NULL);");
    connection_ = engine::Connection::Open(ConnectionStringFor(path_));
    connection_->SetBusyTimeout(50);
    rows_ = connection_->Execute("Select * from Sale110");
  }

  // What the file holds, read through another connection.
  std::vector<std::string> FileRows() {
    // A line is the rowid and the columns joined by '|', with a null shown as <null>, as in
    // kInitial.
    return Sqlite(path_).Lines("SELECT rowid, * FROM Sale110 ORDER BY rowid");
  }

  // The bookmark must belong to an existing row, because the optional is dereferenced unchecked.
  Row RowAt(engine::Bookmark bookmark) { return *rows_->Fetch(bookmark); }

  // Closes the cursor and its connection and starts again on a new file, for the next case of
  // a table.
  void StartAfresh() {
    // The cursor goes first, then its connection, then the file: Windows does not remove a file
    // that is still open.
    rows_.reset();
    connection_.reset();
    std::filesystem::remove(path_);
    SetUp();
  }

  // Must match the rows SetUp inserts. The cases compare against it to show that a refused save
  // left the file as it was.
  const std::vector<std::string> kInitial = {"1|S1|P-01|1|H1|<null>", "2|S2|P-02|2|H2|x",
                                             "3|S3|P-03|3|H3|<null>"};
  TempDir dir_;
  std::string path_;
  std::unique_ptr<engine::Connection> connection_;
  std::unique_ptr<engine::Recordset> rows_;
};

TEST_F(RecordsetWrite, InsertWritesTheAssignedColumnsAndTheDefaults) {
  // The assignments name columns by position and may come in any order. house_no is not assigned
  // and gets its default, 'H0', which the returned row already shows.
  const Row added = rows_->Insert({{1, Text("P-09")}, {0, Text("S4")}, {2, Int(9)}});
  EXPECT_EQ(added.bookmark, 4);
  EXPECT_EQ(added.values,
            (std::vector<Value>{Text("S4"), Text("P-09"), Int(9), Text("H0"), Value{}}));
  EXPECT_EQ(FileRows().back(), "4|S4|P-09|9|H0|<null>");
  EXPECT_EQ(rows_->Last(1).at(0).bookmark, 4) << "the cursor reads the new row";
  EXPECT_EQ(rows_->After(3, 1).at(0).bookmark, 4);
}

TEST_F(RecordsetWrite, UpdateWritesOnlyTheAssignedColumns) {
  rows_->First(10);
  // Assigning an empty Value writes a null; it does not mean "leave the column alone". The 'x' in
  // etc is gone afterwards.
  const Row updated = rows_->Update(RowAt(2), {{1, Text("P-07")}, {4, Value{}}});
  EXPECT_EQ(updated.values,
            (std::vector<Value>{Text("S2"), Text("P-07"), Int(2), Text("H2"), Value{}}));
  EXPECT_EQ(FileRows()[1], "2|S2|P-07|2|H2|<null>");
  // First(10) had read the row before the save, so this catches a read-ahead that kept the old
  // text.
  EXPECT_EQ(rows_->After(1, 1).at(0).values[1], Text("P-07"));
}

TEST_F(RecordsetWrite, UpdateWithNothingAssignedWritesNothing) {
  // With nothing to write, the row comes back as it stands.
  const Row same = rows_->Update(RowAt(1), {});
  EXPECT_EQ(same.values[0], Text("S1"));
  EXPECT_EQ(FileRows(), kInitial);
}

TEST_F(RecordsetWrite, DeleteRemovesTheRow) {
  rows_->First(10);
  rows_->Delete(RowAt(2));
  EXPECT_EQ(FileRows(), (std::vector<std::string>{kInitial[0], kInitial[2]}));
  // Row 2 had been read ahead; after the deletion the walk passes from 1 straight to 3.
  EXPECT_EQ(rows_->After(1, 1).at(0).bookmark, 3);
  EXPECT_FALSE(rows_->Fetch(2));
}

TEST_F(RecordsetWrite, ConflictsWithAnotherProgramSaveNothing) {
  // after is what the file must hold at the end: the other program's change and no trace of this
  // one. The second case changes etc while the save writes product_no, so a conflict is judged on
  // the whole row and not just on the columns written.
  const struct {
    const char* name;
    const char* otherProgram;
    bool remove;
    std::string message;
    std::vector<std::string> after;
  } cases[] = {
      {"row changed before update",
       "UPDATE Sale110 SET product_no = 'P-99' WHERE rowid = 2",
       false,
       "Another program changed this row of 'Sale110' since it was read; nothing was saved",
       {kInitial[0], "2|S2|P-99|2|H2|x", kInitial[2]}},
      {"column not written changed before update",
       "UPDATE Sale110 SET etc = 'other' WHERE rowid = 2",
       false,
       "Another program changed this row of 'Sale110' since it was read; nothing was saved",
       {kInitial[0], "2|S2|P-02|2|H2|other", kInitial[2]}},
      {"row deleted before update",
       "DELETE FROM Sale110 WHERE rowid = 2",
       false,
       "Another program deleted this row of 'Sale110' since it was read; nothing was saved",
       {kInitial[0], kInitial[2]}},
      {"row changed before delete",
       "UPDATE Sale110 SET etc = 'y' WHERE rowid = 2",
       true,
       "Another program changed this row of 'Sale110' since it was read; nothing was deleted",
       {kInitial[0], "2|S2|P-02|2|H2|y", kInitial[2]}},
      {"row deleted before delete",
       "DELETE FROM Sale110 WHERE rowid = 2",
       true,
       "Another program deleted this row of 'Sale110' since it was read; nothing was deleted",
       {kInitial[0], kInitial[2]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the other program's change in the file, so each case needs a new one.
    StartAfresh();
    // Read before the other program writes. Reading it afterwards would give the changed row, and
    // there would be no conflict.
    const Row original = RowAt(2);
    Sqlite(path_).Exec(c.otherProgram);
    EXPECT_EQ(ErrorOf([&] {
                if (c.remove)
                  rows_->Delete(original);
                else
                  rows_->Update(original, {{1, Text("P-50")}});
              }),
              c.message);
    EXPECT_EQ(FileRows(), c.after);
  }
}

TEST_F(RecordsetWrite, AfterAConflictTheRowsReadAreTheFilesNotTheReadAhead) {
  // Both passes share one file, with the update first. Neither conflict writes anything, so row 2
  // is still there for the second pass.
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "delete" : "update");
    rows_->First(10);  // the read-ahead now holds every row
    const Row original = RowAt(2);
    // A different value in each pass, so that the text left by the first pass cannot be taken for
    // a fresh read in the second.
    const std::string house = remove ? "H8" : "H9";
    // The change to row 2 causes the conflict: its etc goes from 'x' to 'x+' and then to 'x++'.
    // Row 3 takes no part in the save and shows whether the cursor still serves rows it read
    // earlier.
    Sqlite(path_).Exec(
        "UPDATE Sale110 SET etc = etc || '+' WHERE rowid = 2;"
        "UPDATE Sale110 SET house_no = '" +
        house + "' WHERE rowid = 3");
    if (remove) {
      EXPECT_THROW(rows_->Delete(original), engine::RowConflictError);
    } else {
      EXPECT_THROW(rows_->Update(original, {{4, Text("z")}}), engine::RowConflictError);
    }
    EXPECT_EQ(rows_->After(2, 1).at(0).values[3], Value(house));
  }
}

TEST_F(RecordsetWrite, AWriteLockHeldByAnotherProgramFailsAfterTheWait) {
  const std::string locked = "The database file '" + path_ +
                             "' is locked by another program; nothing was saved. Try again when "
                             "the other program has finished";
  const Row original = RowAt(1);
  {
    Sqlite other(path_);
    // BEGIN IMMEDIATE takes SQLite's write lock at once but leaves the file readable, so it is the
    // saves that have to wait.
    other.Exec("BEGIN IMMEDIATE; UPDATE Sale110 SET etc = 'pending' WHERE rowid = 3;");
    EXPECT_EQ(ErrorOf([&] { rows_->Update(original, {{2, Int(8)}}); }), locked);
    EXPECT_EQ(ErrorOf([&] { rows_->Insert({{0, Text("S9")}}); }), locked);
    EXPECT_EQ(ErrorOf([&] { rows_->Delete(original); }),
              "The database file '" + path_ +
                  "' is locked by another program; nothing was saved. Try again when the other "
                  "program has finished");
    other.Exec("ROLLBACK;");
  }
  EXPECT_EQ(FileRows(), kInitial);
  // The same original still serves: the lock had refused the first try, and the other program's
  // change to row 3 was rolled back.
  rows_->Update(original, {{2, Int(8)}});
  EXPECT_EQ(FileRows()[0], "1|S1|P-01|8|H1|<null>");
}

// The wait for another program's lock calls the connection's hook between its short sleeps
// (the program paints its windows there), and still ends with the same error when the lock
// outlasts it, or with the save done when the other program finishes during it.
TEST_F(RecordsetWrite, TheWaitForALockCallsTheHookBetweenItsSleeps) {
  const Row original = RowAt(1);
  Sqlite other(path_);
  other.Exec("BEGIN IMMEDIATE; UPDATE Sale110 SET etc = 'pending' WHERE rowid = 3;");
  int calls = 0;
  // Counts the calls during a wait that runs its full 50 ms.
  connection_->SetBusyWaitHook([&] { ++calls; });
  EXPECT_NE(ErrorOf([&] {
              rows_->Update(original, {{2, Int(8)}});
            }).find("locked"),
            std::string::npos);
  // 50 ms in steps of at most 10 ms.
  EXPECT_GE(calls, 4);
  EXPECT_LE(calls, 60);
  calls = 0;
  // Long enough that the wait cannot run out before the third call of the hook.
  connection_->SetBusyTimeout(5000);
  connection_->SetBusyWaitHook([&] {
    // The hook itself ends the other transaction, from inside the wait. The next try gets the
    // lock, so the count stays at 3.
    if (++calls == 3) other.Exec("COMMIT;");
  });
  // The committed change was to row 3, so row 1 still matches original and no conflict arises.
  rows_->Update(original, {{2, Int(8)}});
  EXPECT_EQ(calls, 3) << "the wait ends as soon as the lock is gone";
  EXPECT_EQ(FileRows()[0], "1|S1|P-01|8|H1|<null>");
  // From here on each call of the hook throws. The caller must still see the lock error and not
  // "from the hook".
  connection_->SetBusyWaitHook([] { throw std::runtime_error("from the hook"); });
  other.Exec("BEGIN IMMEDIATE;");
  connection_->SetBusyTimeout(50);
  EXPECT_NE(ErrorOf([&] {
              // The row is read again because the last save set product_num to 8, which makes
              // original out of date. That read succeeds under the other program's write lock.
              rows_->Update(RowAt(1), {{2, Int(9)}});
            }).find("locked"),
            std::string::npos)
      << "an error in the hook does not end the wait";
  other.Exec("ROLLBACK;");
}

TEST_F(RecordsetWrite, AnExclusiveLockHeldByAnotherProgramFailsAReadAfterTheWait) {
  Sqlite other(path_);
  // EXCLUSIVE keeps readers out as well, unlike the IMMEDIATE lock used for the saves. The message
  // of a read therefore does not say that nothing was saved.
  other.Exec("BEGIN EXCLUSIVE; UPDATE Sale110 SET etc = 'pending' WHERE rowid = 3;");
  EXPECT_EQ(ErrorOf([&] { rows_->First(10); }),
            "The database file '" + path_ +
                "' is locked by another program. Try again when the other program has finished");
  other.Exec("COMMIT;");
  EXPECT_EQ(rows_->First(10).size(), 3u);
}

TEST_F(RecordsetWrite, ConstraintFailuresGiveSQLitesMessageAndLeaveTheTable) {
  const Row original = RowAt(1);
  // SQLite's own text is passed on without any addition. 'S2' breaks UNIQUE because row 2 holds
  // it, and the NOT NULL case leaves out sale_no, which has no default.
  const struct {
    const char* name;
    std::function<void()> save;
    const char* message;
  } cases[] = {
      {"CHECK on update",
       [&] {
         rows_->Update(original, {{2, Int(-1)}});
       },
       "CHECK constraint failed: product_num >= 0"},
      {"CHECK on insert",
       [&] {
         rows_->Insert({{0, Text("S8")}, {2, Int(-4)}});
       },
       "CHECK constraint failed: product_num >= 0"},
      {"NOT NULL",
       [&] {
         rows_->Insert({{1, Text("P-01")}});
       },
       "NOT NULL constraint failed: Sale110.sale_no"},
      {"UNIQUE",
       [&] {
         rows_->Update(original, {{0, Text("S2")}});
       },
       "UNIQUE constraint failed: Sale110.sale_no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.save), c.message);
    EXPECT_EQ(FileRows(), kInitial);
  }
  // The connection is usable afterwards: no transaction was left open.
  rows_->Update(original, {{2, Int(4)}});
  // original could be used for all the tries and for this save, because no failed try had changed
  // row 1.
  EXPECT_EQ(FileRows()[0], "1|S1|P-01|4|H1|<null>");
}

TEST_F(RecordsetWrite, AValueTheCursorCouldNotReadBackIsNotSaved) {
  EXPECT_EQ(ErrorOf([&] {
              // The CHECK does not stop this: SQLite orders text above numbers, so 'many' >= 0
              // holds, and the text stays text in the INTEGER column. The refusal is the engine's,
              // and row 4 is the rowid the new row would have had.
              rows_->Insert({{0, Text("S7")}, {2, Text("many")}});
            }),
            "Table 'Sale110', row 4: column 'product_num' holds 'many', which is not a whole "
            "number; nothing was saved");
  EXPECT_EQ(ErrorOf([&] {
              // 5000000000 fits SQLite's 64-bit integers and passes the CHECK, but it is above
              // 2147483647, the most the cursor reads from this column.
              rows_->Update(RowAt(1), {{2, Int(5000000000)}});
            }),
            "Table 'Sale110', row 1: column 'product_num' holds 5000000000, which does not fit "
            "in a 32-bit integer; nothing was saved");
  EXPECT_EQ(FileRows(), kInitial);
}

TEST_F(RecordsetWrite, ValuesAreBoundNeverPastedIntoSql) {
  // Would end the string literal and drop the table if it were pasted into the statement.
  const char* hostile = "x'); DROP TABLE Sale110; --";
  const Row added = rows_->Insert({{0, Text(hostile)}, {4, Text("a\"b")}});
  EXPECT_EQ(added.values[0], Text(hostile));
  EXPECT_EQ(Sqlite(path_).Value("SELECT count(*) FROM Sale110"), "4");
  // The row being saved holds the hostile text itself, so the comparison with the row as read has
  // to cope with it as well as the new value.
  rows_->Update(added, {{1, Text("'; DELETE FROM Sale110; --")}});
  EXPECT_EQ(Sqlite(path_).Value("SELECT product_no FROM Sale110 WHERE rowid = 4"),
            "'; DELETE FROM Sale110; --");
}

TEST_F(RecordsetWrite, ColumnAndTableNamesAreQuoted) {
  // The table name has a blank, one column name contains a quote and the other is an SQL keyword,
  // so an unquoted name would break the statement.
  Sqlite(path_).Exec("CREATE TABLE \"my table\" (\"a \"\"b\" TEXT, [select] INTEGER);");
  auto rows = connection_->Execute("Select * from [my table]");
  const Row added = rows->Insert({{0, Text("v")}, {1, Int(1)}});
  // Each save returns the row as it now stands, and the next step has to start from that one.
  // Deleting with added instead of updated would count as a row changed by another program.
  const Row updated = rows->Update(added, {{0, Text("w")}, {1, Int(2)}});
  EXPECT_EQ(updated.values, (std::vector<Value>{Text("w"), Int(2)}));
  rows->Delete(updated);
  EXPECT_EQ(Sqlite(path_).Value("SELECT count(*) FROM \"my table\""), "0");
}

TEST_F(RecordsetWrite, RowsWithRealsAndBytesAreFoundByTheirOriginalValues) {
  // 0.1 has no exact binary form, so it must be compared as the stored number and not through a
  // rounded text. The second row needs a comparison that treats null as equal to null, which SQL's
  // = does not.
  Sqlite(path_).Exec(
      "CREATE TABLE m (r REAL, b BLOB, t TEXT);"
      "INSERT INTO m VALUES (0.1, X'00FF', ''), (NULL, X'', NULL);");
  auto rows = connection_->Execute("Select * from m");
  const auto read = rows->First(2);
  ASSERT_EQ(read.size(), 2u);
  rows->Delete(read[0]);
  rows->Delete(read[1]);
  EXPECT_EQ(Sqlite(path_).Value("SELECT count(*) FROM m"), "0");
}

TEST_F(RecordsetWrite, ASaveTheTableDoesNotKeepIsRefusedByName) {
  const std::string ignoredSave =
      "The database refused or ignored this save to a row of 'Sale110': a trigger of the table "
      "dropped it; nothing was saved";
  // RAISE(IGNORE) drops the change without an error, so a statement that succeeds does not prove
  // that the row was written. The trigger that puts the value back and the one that deletes the
  // new row do let the write happen, and the result shows just when the row is looked at again.
  const struct {
    const char* name;
    const char* schema;
    std::function<void(RecordsetWrite&)> save;
    std::string message;
  } cases[] = {
      {"update ignored by a trigger",
       "CREATE TRIGGER t BEFORE UPDATE ON Sale110 BEGIN SELECT RAISE(IGNORE); END;",
       [](RecordsetWrite& t) {
         t.rows_->Update(t.RowAt(2), {{1, Text("P-50")}});
       },
       ignoredSave},
      {"value put back by a trigger",
       "CREATE TRIGGER t AFTER UPDATE ON Sale110 BEGIN UPDATE Sale110 SET product_no = "
       "old.product_no WHERE rowid = new.rowid; END;",
       [](RecordsetWrite& t) {
         t.rows_->Update(t.RowAt(2), {{1, Text("P-50")}});
       },
       "The column 'product_no' of table 'Sale110' did not keep the value written: the table's "
       "triggers or rules decide it; nothing was saved"},
      {"insert ignored by a trigger",
       "CREATE TRIGGER t BEFORE INSERT ON Sale110 BEGIN SELECT RAISE(IGNORE); END;",
       [](RecordsetWrite& t) {
         t.rows_->Insert({{0, Text("S4")}});
       },
       ignoredSave},
      {"inserted row removed by a trigger",
       "CREATE TRIGGER t AFTER INSERT ON Sale110 BEGIN DELETE FROM Sale110 WHERE rowid = "
       "new.rowid; END;",
       [](RecordsetWrite& t) {
         t.rows_->Insert({{0, Text("S4")}});
       },
       ignoredSave},
      {"deletion ignored by a trigger",
       "CREATE TRIGGER t BEFORE DELETE ON Sale110 BEGIN SELECT RAISE(IGNORE); END;",
       [](RecordsetWrite& t) { t.rows_->Delete(t.RowAt(2)); },
       "The database refused or ignored the deletion of a row of 'Sale110': a trigger of the "
       "table dropped it; nothing was deleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAfresh();
    // The trigger arrives through another handle after the cursor was opened, so the open
    // connection has to take up the changed schema.
    Sqlite(path_).Exec(c.schema);
    EXPECT_EQ(ErrorOf([&] { c.save(*this); }), c.message);
    // This matters most for the two AFTER triggers: there the write went through first, and the
    // whole save has to be undone.
    EXPECT_EQ(FileRows(), kInitial);
  }
}

TEST_F(RecordsetWrite, AGeneratedColumnIsNeverReportedAsSaved) {
  // b is computed when it is read and c is stored when the row is written; the cursor lists both
  // as ordinary columns but marks them as not updatable.
  Sqlite(path_).Exec(
      "CREATE TABLE g (a TEXT, b TEXT GENERATED ALWAYS AS (upper(a)) VIRTUAL, "
      "c TEXT GENERATED ALWAYS AS (lower(a)) STORED); INSERT INTO g (a) VALUES ('Xy');");
  auto rows = connection_->Execute("Select * from g");
  ASSERT_EQ(rows->Columns().size(), 3u);
  EXPECT_FALSE(rows->Columns()[1].updatable);
  EXPECT_FALSE(rows->Columns()[2].updatable);
  const Row original = *rows->Fetch(1);
  for (std::size_t column : {1u, 2u}) {
    // The refusal names the column, which tells the user more than a save that seems to work and
    // leaves the value unchanged.
    EXPECT_EQ(ErrorOf([&] {
                rows->Update(original, {{column, Text("new")}});
              }),
              "The column '" + rows->Columns()[column].name +
                  "' of table 'g' cannot be written: the database computes its values; nothing "
                  "was saved");
  }
  EXPECT_EQ(Sqlite(path_).Lines("SELECT * FROM g"), (std::vector<std::string>{"Xy|XY|xy"}));
}

// A collation in SQLite's callback form that sorts backwards by swapping the operands: 'P-01'
// comes after 'P-02'. SQLite passes the texts with their lengths and without a closing NUL, so the
// strings are built from both.
int ReversedCompare(void*, int aLength, const void* a, int bLength, const void* b) {
  const std::string left(static_cast<const char*>(a), static_cast<std::size_t>(aLength));
  const std::string right(static_cast<const char*>(b), static_cast<std::size_t>(bLength));
  return right.compare(left);
}

TEST_F(RecordsetWrite, ASaveThatNeedsACollationThisProgramLacksNamesTheFile) {
  {
    Sqlite other(path_);
    // A collation belongs to the connection that registers it, while the index that uses it is
    // written into the file. The engine's connection therefore sees the index without being able
    // to order it.
    sqlite3_create_collation(other.Handle(), "reversed", SQLITE_UTF8, nullptr, ReversedCompare);
    other.Exec("CREATE INDEX by_product ON Sale110 (product_no COLLATE reversed);");
  }
  // The cursor is dropped before its connection is replaced; the new connection then meets the
  // index from the start.
  rows_.reset();
  connection_ = engine::Connection::Open(ConnectionStringFor(path_));
  rows_ = connection_->Execute("Select * from Sale110");
  EXPECT_EQ(ErrorOf([&] {
              // product_no is in the index, so saving it has to place the new text by the missing
              // collation.
              rows_->Update(RowAt(2), {{1, Text("P-50")}});
            }),
            "Could not save to the database file '" + path_ +
                "' (no such collation sequence: reversed); nothing was saved");
  EXPECT_EQ(FileRows(), kInitial);
  // etc is not in the index, so this save leaves the index alone.
  rows_->Update(RowAt(2), {{4, Text("kept")}});
  EXPECT_EQ(FileRows()[1], "2|S2|P-02|2|H2|kept") << "a save that needs no collation works";
}

// A rowid alone does not identify a row of a table without an INTEGER PRIMARY KEY: SQLite
// gives a deleted row's rowid to the next new row and renumbers rows when the file is
// vacuumed. Between the read and the save another program changes the file; the save and
// the deletion of the row read are both refused, and the file keeps what that program left.
TEST(RecordsetIdentity, ASaveOrDeleteNeverReachesARowOtherThanTheOneRead) {
  // In the first case SQLite gives the new row rowid 3 again, one above the highest left. In the
  // second, VACUUM moves S3 to rowid 2, where S2 was read. The others keep the row but change it
  // in ways a loose comparison misses: NOCASE treats 'b-122' and 'B-122' as equal, and 7 equals
  // 7.0. Column etc has no declared type, so SQLite stores '7', 7 and 7.0 as given.
  const struct {
    const char* name;
    engine::Bookmark read;
    const char* otherProgram;
  } cases[] = {
      {"last row deleted, a new sale took its rowid", 3,
       "DELETE FROM Sale110 WHERE rowid = 3;"
       "INSERT INTO Sale110 VALUES ('S9', 'B-199', 9, 'H9', NULL);"},
      {"an early row deleted and the file vacuumed", 2,
       "DELETE FROM Sale110 WHERE rowid = 1; VACUUM;"},
      {"letter case changed in a NOCASE column", 3,
       "UPDATE Sale110 SET product_no = 'b-122' WHERE rowid = 3;"},
      {"trailing blank added in a NOCASE column", 3,
       "UPDATE Sale110 SET product_no = 'B-122 ' WHERE rowid = 3;"},
      {"text replaced by the same number", 1, "UPDATE Sale110 SET etc = 7 WHERE rowid = 1;"},
      {"integer replaced by the same real", 2, "UPDATE Sale110 SET etc = 7.0 WHERE rowid = 2;"},
      {"a column the save does not write changed", 1,
       "UPDATE Sale110 SET house_no = 'HX' WHERE rowid = 1;"},
  };
  for (const auto& c : cases) {
    for (const bool remove : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (remove ? ", delete" : ", update"));
      TempDir dir;
      const std::string path = dir.File("db2.mdb");
      // No index: VACUUM then renumbers the rows.
      Sqlite(path).Exec(
          "CREATE TABLE Sale110 (sale_no VARCHAR(14), product_no VARCHAR(15) COLLATE NOCASE, "
          "product_num INTEGER, house_no VARCHAR(10), etc);"
          "INSERT INTO Sale110 VALUES ('S1', 'B-120', 1, 'H1', '7'), ('S2', 'B-121', 2, 'H2', 7),"
          " ('S3', 'B-122', 3, 'H3', NULL);");
      auto connection = engine::Connection::Open(ConnectionStringFor(path));
      auto rows = connection->Execute("Select * from Sale110");
      // Read before the other program's statements run, so it holds the row as the user saw it.
      const Row original = *rows->Fetch(c.read);
      Sqlite(path).Exec(c.otherProgram);
      // typeof(etc) is listed because the text '7' and the integer 7 print alike.
      const std::vector<std::string> after =
          Sqlite(path).Lines("SELECT rowid, typeof(etc), * FROM Sale110 ORDER BY rowid");
      // Stays in place if the save goes through, so the comparison below then fails with a
      // readable text.
      std::string error = "<no error>";
      try {
        if (remove)
          rows->Delete(original);
        else
          rows->Update(original, {{2, Int(50)}});
      } catch (const engine::Error& e) {
        error = e.what();
      }
      EXPECT_EQ(error, std::string("Another program changed this row of 'Sale110' since it was "
                                   "read; nothing was ") +
                           (remove ? "deleted" : "saved"));
      EXPECT_EQ(Sqlite(path).Lines("SELECT rowid, typeof(etc), * FROM Sale110 ORDER BY rowid"),
                after);
    }
  }
}

// A value that does not fit its column reads as blank; the row still saves and deletes, and a
// save of another column leaves the stored value exactly as it was.
TEST(RecordsetIdentity, ARowHoldingAValueThatDoesNotFitSavesAndKeepsIt) {
  for (const char* stored : {"''", "'abc'", "3000000000", "12.5", "X'01'"}) {
    SCOPED_TRACE(stored);
    TempDir dir;
    const std::string path = dir.File("db2.mdb");
    // Both rows hold the misfit: the first is updated twice and the second is deleted.
    Sqlite(path).Exec(
        std::string("CREATE TABLE Sale110 (sale_no VARCHAR(14), product_num INTEGER, etc "
                    "VARCHAR(100)); INSERT INTO Sale110 VALUES ('S1', ") +
        stored + ", NULL), ('S2', " + stored + ", NULL);");
    // quote() writes the value as an SQL literal, so its type shows too: text comes in quotes and
    // bytes as X'01'.
    const std::string before = Sqlite(path).Value("SELECT quote(product_num) FROM Sale110");
    auto connection = engine::Connection::Open(ConnectionStringFor(path));
    auto rows = connection->Execute("Select * from Sale110");
    const std::vector<Row> read = rows->First(2);
    ASSERT_EQ(read.size(), 2u);
    // The row is matched by its stored value and not by the blank shown. A blank compared with
    // 'abc' would look like a change by another program.
    const Row saved = rows->Update(read[0], {{2, Text("edited")}});
    EXPECT_EQ(saved.values[1], Value{});
    EXPECT_EQ(Sqlite(path).Lines("SELECT quote(product_num), etc FROM Sale110 WHERE rowid = 1"),
              std::vector<std::string>{before + "|edited"});
    // The row returned by a save has to carry the stored value as well, or this second save would
    // be refused as a conflict.
    rows->Update(saved, {{2, Text("again")}});
    // read[1] dates from before the two saves, which touched the other row, so it still matches
    // the file.
    rows->Delete(read[1]);
    EXPECT_EQ(Sqlite(path).Value("SELECT count(*) FROM Sale110"), "1");
  }
}

}  // namespace
