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
// never rely on the chunk: they check the file itself.
//
// Saving is immediate: Insert, Update and Delete each run as one SQLite transaction that is
// committed (durably) before they return. Update and Delete find the row by its bookmark and by
// the original values of the columns concerned; a row that another program changed or deleted
// since it was read is left alone and the call fails with engine::Error. A failed call leaves
// the table as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Value.h"

namespace engine {

using Bookmark = std::int64_t;

struct Row {
  Bookmark bookmark = 0;
  std::vector<Value> values;  // one per column, in the order of Columns()
};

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
  // the table. A stored value that does not fit its column's kind (text in an INTEGER column,
  // a number beyond 32 bits) fails with engine::Error naming the table, column and row; only
  // the rows asked for count, not those the read-ahead looks at beyond them. Text is read
  // whole, embedded NUL characters included. A lock another program holds is waited for (see
  // Connection::SetBusyTimeout), then fails with engine::Error.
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
  // null `value`).
  virtual std::optional<Row> Locate(std::size_t column, const Value& value) = 0;

  // Saves, each committed at once. Insert writes the assigned columns (the rest take the
  // table's defaults) and returns the new row as stored. Update writes the assigned columns
  // of the row `original` read earlier and returns the row as stored; with nothing assigned it
  // writes nothing. Delete removes it. A value the table takes but the cursor could not read
  // back (text in an INTEGER column) is not saved. Constraint failures carry SQLite's own
  // message ("CHECK constraint failed: ..."); a read-only file, a lock held past the wait and
  // a row another program changed or deleted each fail with a message that ends by saying
  // nothing was saved (or deleted).
  virtual Row Insert(const std::vector<Assignment>& values) = 0;
  virtual Row Update(const Row& original, const std::vector<Assignment>& values) = 0;
  virtual void Delete(const Row& original) = 0;

  // A read-only static copy of every row, for searches (the lookups).
  virtual std::unique_ptr<Clone> OpenClone() = 0;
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
  virtual const std::string& Sort() const = 0;
  // Only the empty filter is supported; any other text throws engine::Error.
  virtual void SetFilter(std::string_view filter) = 0;

  virtual std::size_t RowCount() const = 0;
  // The row at `position` in the current ordering (a copy: the clone stores rows compactly).
  virtual Row RowAt(std::size_t position) const = 0;
  // One value of the row at `position`; cheaper than RowAt when one column is wanted.
  virtual Value ValueAt(std::size_t position, std::size_t column) const = 0;
  // Searches from the first row, in the current ordering, for the first row satisfying
  // `criterion` (see Criterion.h). Returns its position or nothing. Throws engine::Error for
  // a criterion that cannot be parsed or names no column.
  virtual std::optional<std::size_t> Find(std::string_view criterion) const = 0;
};

}  // namespace engine
