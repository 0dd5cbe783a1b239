// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A client-side static cursor over one table, read through the connection that opened it.
//
// Rows are identified by bookmarks (SQLite rowids) and come in bookmark order. The cursor
// does not hold the table: callers ask for a few rows around a bookmark, so memory stays the
// size of what is shown, whatever the size of the table. Reading is chunked internally, so a
// walk from first to last costs about one scan of the table.
//
// First, Last and Fetch read the file as it stands. After and Before continue from the
// read-ahead chunk when it covers them, so a change another program made since that chunk was
// read shows at the next First, Last or Fetch, or when the walk reads its next chunk. Saves
// never rely on the chunk: they check the file itself. A save refused because another program
// changed or deleted the row drops the chunk, so every row read after it is the file's.
//
// Saving is immediate: Insert, Update and Delete each run as one SQLite transaction that is
// committed (durably) before they return. A bookmark alone does not identify a row: SQLite
// gives a deleted row's rowid to the next new row and renumbers rows when the file is
// vacuumed. So Update and Delete first check, in their transaction, that the row under the
// bookmark still holds every value it was read with, as stored: same type, same bytes
// (whatever collation a column declares), nulls equal. A row that another program changed or
// deleted since it was read is left alone and the call fails with engine::RowConflictError. A
// failed call leaves the table as it was.
//
// A stored value that does not fit its column's kind (text or a fraction in an INTEGER column,
// a number beyond 32 bits, bytes in a text column) costs only itself: it reads as null, the
// row keeps the value as stored (Row::stored) so that saves compare and keep it, and the
// cursor reports it once (TakeValueReports) instead of failing the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Value.h"

namespace engine {

using Bookmark = std::int64_t;

// A value as the file stores it where that differs from the value read: a number in a text
// column (read as its text), a whole number stored as a real in an integer column, and a value
// that does not fit its column (read as null).
struct StoredValue {
  std::size_t column;
  Value value;
};

struct Row {
  Bookmark bookmark = 0;
  std::vector<Value> values;             // one per column, in the order of Columns()
  std::vector<StoredValue> stored = {};  // only the columns whose stored value reads differently
};

// The value column `column` of `row` holds in the file.
const Value& StoredValueOf(const Row& row, std::size_t column);

// One column's new value in a save; `column` indexes Columns().
struct Assignment {
  std::size_t column;
  Value value;
};

class Clone;

class Recordset {
 public:
  virtual ~Recordset() = default;

  // The table the cursor reads ("Sale110").
  virtual const std::string& TableName() const = 0;
  virtual const std::vector<ColumnInfo>& Columns() const = 0;
  // False when the file was opened read-only (or the provider cannot write).
  virtual bool IsUpdatable() const = 0;
  // Why the rows cannot be updated, as a sentence naming the file ("The database file '...'
  // is open read-only because you do not have permission to write it"); empty when they can,
  // or when there is nothing more to say.
  virtual std::string ReadOnlyReason() const { return {}; }

  // Row reads. Each returns at most `count` rows, in bookmark order, and fewer at the end of
  // the table. A stored value that does not fit its column's kind reads as null and is
  // reported (TakeValueReports). Text is read whole, embedded NUL characters included. A lock
  // another program holds is waited for (see Connection::SetBusyTimeout), then fails with
  // engine::Error.
  virtual std::vector<Row> First(std::size_t count) = 0;
  virtual std::vector<Row> Last(std::size_t count) = 0;  // the last `count`, in order
  virtual std::vector<Row> After(Bookmark bookmark, std::size_t count) = 0;
  virtual std::vector<Row> Before(Bookmark bookmark, std::size_t count) = 0;  // in order
  // The row as it stands now, or nothing when it no longer exists.
  virtual std::optional<Row> Fetch(Bookmark bookmark) = 0;
  // The first row, in bookmark order, whose column's text begins with `prefix` without
  // regard to letter case (an empty prefix matches every non-null value); nothing if none.
  virtual std::optional<Row> LocatePrefix(std::size_t column, std::string_view prefix) = 0;
  // The first row whose column equals `value` as Matches (Criterion.h) compares: text
  // without regard to case, a number equal to a numeric text; nothing if none (always for a
  // null `value`). The searches of LocatePrefix, Locate and LocateEach step over a damaged
  // page of the table: the rows on it are the only ones they miss.
  virtual std::optional<Row> Locate(std::size_t column, const Value& value) = 0;
  // For each of `values`, the row Locate(column, value) finds. A cursor that reads the file
  // does it in one pass over the table that stops once every value has found its row.
  virtual std::vector<std::optional<Row>> LocateEach(std::size_t column,
                                                     const std::vector<Value>& values) {
    std::vector<std::optional<Row>> rows;
    rows.reserve(values.size());
    for (const Value& value : values) rows.push_back(Locate(column, value));
    return rows;
  }
  // For each of `values`, the row Locate(column, value) finds, when an index of the table
  // tells it in a few page reads; nothing for a value the index cannot answer for (no index
  // on the column, a key it cannot spell in every letter case, an entry or a row on a damaged
  // page, ...), which Locate or LocateEach must then search.
  virtual std::vector<std::optional<std::optional<Row>>> LocateIndexed(
      std::size_t /*column*/, const std::vector<Value>& values) {
    return std::vector<std::optional<std::optional<Row>>>(values.size());
  }

  // A search for the rows whose column's text begins with `prefix` without regard to letter
  // case, the text taken literally: it starts just after the bookmark `from` (at it when
  // `inclusive`), or at the table's start (its end, going back) without one, and goes towards
  // larger bookmarks when `forward`, smaller ones otherwise.
  struct PrefixSearch {
    std::size_t column = 0;
    std::string prefix;
    std::optional<Bookmark> from;
    bool forward = true;
    bool inclusive = false;
  };
  // The bookmark of the search's first row, or nothing when no row matches, when an index of
  // the table tells it in a few seeks: one range of the index per letter-case spelling of the
  // prefix. Nothing at all when the index cannot answer so (no index on the column, a prefix
  // of fewer than three characters, one not ASCII or with too many spellings), and the search
  // must read the rows (FindPrefix).
  virtual std::optional<std::optional<Bookmark>> FindPrefixIndexed(const PrefixSearch& /*search*/) {
    return std::nullopt;
  }
  // The same found by reading the rows, in chunks; `progress` (when set) is called between
  // two chunks with the bookmark the search has reached, and may end it by throwing. Uses
  // the index when there is one.
  virtual std::optional<Bookmark> FindPrefix(const PrefixSearch& search,
                                             const std::function<void(Bookmark)>& progress);
  // The record position. CountRows counts the table's rows now, reading the whole table: it
  // runs beside the window, on a connection of its own, which Connection::Interrupt ends.
  // RowsBefore counts the rows whose bookmark is smaller than `bookmark`, RowsFrom those whose
  // bookmark is at least `bookmark`, each reading no more than `bound` rows: nothing when more
  // rows are there. All three are nothing for a table that cannot count.
  // Whether this kind of table can count (the calls below answer at all).
  virtual bool CanCount() const { return false; }
  virtual std::optional<std::uint64_t> CountRows() { return std::nullopt; }
  virtual std::optional<std::uint64_t> RowsBefore(Bookmark /*bookmark*/, std::uint64_t /*bound*/) {
    return std::nullopt;
  }
  virtual std::optional<std::uint64_t> RowsFrom(Bookmark /*bookmark*/, std::uint64_t /*bound*/) {
    return std::nullopt;
  }
  // The table's rows counted by reading their bookmarks, keeping every `every`-th: row
  // `i * every` (from 0, in bookmark order) is `bookmarks[i]`. Run like CountRows. The rows are
  // read in short runs; `stopped`, asked between two runs, gives the count up (no value).
  struct RowSamples {
    std::uint64_t count = 0;
    std::uint64_t every = 1;
    std::vector<Bookmark> bookmarks;
  };
  virtual std::optional<RowSamples> SampleRows(std::uint64_t /*every*/,
                                               const std::function<bool()>& /*stopped*/ = {}) {
    return std::nullopt;
  }
  // The rows whose bookmark is at least `from` and smaller than `before`, as RowsBefore.
  virtual std::optional<std::uint64_t> RowsBetween(Bookmark /*from*/, Bookmark /*before*/,
                                                   std::uint64_t /*bound*/) {
    return std::nullopt;
  }
  // Saves, each committed at once. Insert writes the assigned columns (the rest take the
  // table's defaults) and returns the new row as stored. Update writes the assigned columns
  // of the row `original` read earlier and returns the row as stored; with nothing assigned it
  // writes nothing. Delete removes it. A save is refused, and nothing written, when:
  //  - a value the table takes would not read back (text in an INTEGER column);
  //  - an assigned column cannot be written (a generated column), or does not hold the value
  //    written once the table's triggers have run;
  //  - the table's triggers ignore or remove the row (RAISE(IGNORE));
  //  - the row no longer holds what it was read with (another program changed or deleted it).
  // Constraint failures carry SQLite's own message ("CHECK constraint failed: ..."); the
  // others name the table, column or file and end by saying nothing was saved (or deleted).
  // On a server a save can also fail with its outcome unknown: the connection was lost after
  // the statement was sent, so the server may have committed it (the message says the save
  // may not have been made). Making the same save again on the same cursor settles it exactly
  // once: InsertAgain (below) returns the row the earlier attempt saved, when the table
  // carries the row key (docs/SEVERAL_TILLS.md), instead of saving a second one, while Insert
  // always saves a new row; Update of the same row with the same values returns the row when
  // it already holds them, and Delete of the same row succeeds when it is gone, instead of
  // failing with engine::RowConflictError. A row that holds anything else is still refused.
  virtual Row Insert(const std::vector<Assignment>& values) = 0;
  // Insert of the same new row as the last Insert (or InsertAgain), which failed, saved again
  // with `values`: the user may have changed some since. When the earlier attempt's outcome
  // was unknown and it was committed after all, its row is given `values` (as Update writes
  // them) and returned, instead of a second row being saved. A provider whose failed saves
  // were never committed inserts as Insert does.
  virtual Row InsertAgain(const std::vector<Assignment>& values) { return Insert(values); }
  virtual Row Update(const Row& original, const std::vector<Assignment>& values) = 0;
  virtual void Delete(const Row& original) = 0;

  // Drops the rows read ahead, so that the next reads come from the file as it stands. The
  // views call it where they read their rows again (Esc, going to a row), so that they never
  // show a row another program has changed or deleted since the read-ahead. A cursor that
  // reads the file at every call has nothing to drop.
  virtual void DropReadAhead() {}

  // A read-only static copy of every row, for searches (the lookups).
  virtual std::unique_ptr<Clone> OpenClone() = 0;
  // A read-only copy of every row holding only `columns` (indexes into Columns(), in that
  // order; the copy's Columns() name them), not shared with this cursor. A provider that
  // cannot leave columns out copies them all: look the columns up by name. Values that do not
  // fit are reported as reads report them, each once however often the table is read.
  // CopyRead::Finish reads it, on another thread if need be (this cursor and its connection
  // then used by that thread alone). The copy is one state of the table, as it stood at one
  // moment between BeginCopy and the end of Finish, however the table is written meanwhile.
  // The SQLite provider reads it in short read transactions, so that the read never holds up
  // another connection's commit for longer than one of them takes (a few milliseconds), and
  // starts over when the table itself changed between them, never for a commit to another
  // table.
  class CopyRead {
   public:
    virtual ~CopyRead() = default;
    // Reads the copy; `betweenPages` (when set) is called between two of the short reads, on
    // the thread that calls Finish, and may end the read by throwing.
    virtual std::unique_ptr<Clone> Finish(const std::function<void()>& betweenPages) = 0;
    // How often the read started over because the table changed while it was read.
    virtual std::size_t Restarts() const { return 0; }
    // Rows handed on as the read goes: `pages` (called on the thread that calls Finish) is
    // called after each page is read, with the rows read so far in this read and `rowAt`,
    // which gives any of them (in bookmark order) during that call; `again` is true on the
    // first call of a read that started over, whose rows replace every row handed before. A
    // provider that reads the copy in one piece calls nothing, and Finish's copy holds it all.
    using Pages = std::function<void(std::size_t rows, const std::function<Row(std::size_t)>& rowAt,
                                     bool again)>;
    virtual void HandPages(Pages pages) { (void)pages; }
    // The rows the table holds as the read begins, asked for from within `pages` (0: not
    // known); the read itself may find more or fewer.
    virtual std::size_t RowsExpected() { return 0; }
  };
  virtual std::unique_ptr<CopyRead> BeginCopy(const std::vector<std::size_t>& columns);

  // The stored values found not to fit their columns since the last call, each reported once
  // for the life of the cursor: "Table 'Sale110', row 7: column 'product_num' holds '', which
  // is not a whole number; it is shown as blank".
  virtual std::vector<std::string> TakeValueReports() { return {}; }
};

// A read-only, in-memory copy of a result set's rows with an ordering, a filter and a
// forward search. Find on a sorted clone with an '=' criterion on the sort column costs
// O(log n); other criteria scan.
class Clone {
 public:
  virtual ~Clone() = default;
  virtual const std::vector<ColumnInfo>& Columns() const = 0;

  // Orders the rows by the named columns ("product_no", "[a b],c"); "" is bookmark order.
  // Throws engine::Error for a column not found. Setting the ordering in force does nothing.
  virtual void SetSort(std::string_view columns) = 0;
  // As SetSort, calling `betweenSteps` every so often while the rows are ordered (a few
  // milliseconds apart at most): an exception it throws abandons the ordering, leaving the
  // clone in bookmark order, and is passed on.
  virtual void SetSort(std::string_view columns, const std::function<void()>& betweenSteps) {
    if (betweenSteps) betweenSteps();
    SetSort(columns);
  }
  virtual const std::string& Sort() const = 0;

  virtual std::size_t RowCount() const = 0;
  // The row at `position` in the current ordering (a copy: the clone stores rows compactly).
  virtual Row RowAt(std::size_t position) const = 0;
  // One value of the row at `position`; cheaper than RowAt when one column is wanted.
  virtual Value ValueAt(std::size_t position, std::size_t column) const = 0;
  // Searches from the first row, in the current ordering, for the first row satisfying
  // `criterion` (see Criterion.h). Returns its position or nothing. Throws engine::Error for
  // a criterion that cannot be parsed or names no column.
  virtual std::optional<std::size_t> Find(std::string_view criterion) const = 0;
  // A length in bytes past which a text equals no value of `column` as Matches compares, so
  // that a search for it may be skipped: four times the longest text the column holds (case
  // folding keeps the number of characters, and a character takes at most four bytes). None
  // when the column holds numbers, which a numeric text of any length may equal.
  virtual std::optional<std::size_t> LongestEqualText(std::size_t column) const = 0;
  // A read-only cursor over the clone's rows in bookmark order, whatever the clone's ordering,
  // sharing them: for as long as it lives it reads the state of the table the clone holds,
  // never the file. Its columns are `columns` (of the table `table`); `sources` gives, per
  // column, the clone's column it reads, or -1 for a column the clone leaves out, which reads
  // as null. It reports not updatable, and every save through it is refused. Its Locate
  // searches by halving while the clone is ordered ascending by the column it reads.
  virtual std::unique_ptr<Recordset> OpenCursor(std::string table, std::vector<ColumnInfo> columns,
                                                std::vector<int> sources) const = 0;
};

inline std::unique_ptr<Recordset::CopyRead> Recordset::BeginCopy(
    const std::vector<std::size_t>& /*columns*/) {
  class WholeCopy : public CopyRead {
   public:
    explicit WholeCopy(Recordset& cursor) : cursor_(cursor) {}
    std::unique_ptr<Clone> Finish(const std::function<void()>& /*betweenPages*/) override {
      return cursor_.OpenClone();
    }

   private:
    Recordset& cursor_;
  };
  return std::make_unique<WholeCopy>(*this);
}

}  // namespace engine
