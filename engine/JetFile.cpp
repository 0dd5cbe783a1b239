// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/JetFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <span>

#include "Isolated_p.h"
#include "Mdb_p.h"
#include "Provider_p.h"
#include "engine/JetValue.h"
#include "platform/Text.h"

namespace engine {
namespace {

// Opens Jet 3 and Jet 4 Access databases and reads their table names, table definitions and rows
// through libmdb. JetFile's constructor, ReadTable and ReadRows each go through Impl::Isolated,
// which builds a Reader in a child process, packs its result into a byte string and unpacks that
// in the calling process. Reader lists the catalog while it is constructed, because later lookups
// search the entries found there. No libmdb state survives from one call to the next, so ReadRows
// takes the JetTable of an earlier ReadTable and checks it against the file again. Failures
// surface as Error with a message that names the file.
constexpr int kOffsetMask = 0x1FFF;  // a row's offset in its page, without the flag bits
constexpr std::size_t kLongValueHeader = 12;
// The first header word carries two flags in its top bits and the length in the low 30. A word of
// 0x40000100 thus means 256 bytes on one other page; with neither flag set the value is a chain of
// pages.
constexpr std::uint32_t kLongValueInline = 0x80000000;
constexpr std::uint32_t kLongValueOnePage = 0x40000000;
constexpr std::uint32_t kLongValueLength = 0x3FFFFFFF;
constexpr std::size_t kLongValuePointer = 4;  // the next page and row before each chunk
constexpr int kLargestDecimalPrecision = 28;
// Page 0 is the header and page 2 holds the definition of the catalog table MSysObjects.
constexpr std::size_t kSmallestPageCount = 3;
constexpr unsigned long kCatalogPage = 2;
constexpr std::int64_t kTableObject = 1;                 // MSysObjects.Type of a local table
// Either bit alone marks a table as a system table, since the test below is for a nonzero result.
constexpr std::int64_t kSystemObjectFlags = 0x80000002;  // MSysObjects.Flags of system tables
constexpr std::int64_t kObjectPage = 0x00FFFFFF;         // MSysObjects.Id: the definition page

// Kept apart from Damaged because Isolated has to hand over the message as text instead of
// throwing it.
std::string DamagedText(const std::string& path, const std::string& detail) {
  return "The database file '" + path + "' is damaged (" + detail + ")";
}

[[noreturn]] void Damaged(const std::string& path, const std::string& detail) {
  throw Error(DamagedText(path, detail));
}

// Starts at the last byte, so each earlier byte lands below it: the bytes 34 12 give 0x12, then
// 0x1234. An empty span gives 0, and a span must not exceed 8 bytes or its high bytes are shifted
// out.
std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

bool SameName(std::string_view a, std::string_view b) {
  return platform::SameText(a, b);
}

// The pointers are borrowed from `table` and must not outlive it. A table whose columns were not
// read gives an empty list, which OpenTable notices by comparing the count with num_cols.
std::vector<MdbColumn*> Columns(const MdbTableDef& table) {
  std::vector<MdbColumn*> columns;
  if (!table.columns) return columns;
  for (unsigned i = 0; i < table.columns->len; ++i)
    columns.push_back(static_cast<MdbColumn*>(g_ptr_array_index(table.columns, i)));
  return columns;
}

// Used for the catalog's own columns as well as for user tables. The raw libmdb code is kept in
// typeCode, while size, precision and scale are filled in just for the types that have them.
JetColumn DescribeColumn(const MdbColumn& source, int version) {
  JetColumn column;
  column.name = source.name;
  column.typeCode = source.col_type;
  const auto set = [&column](JetType type, ColumnKind kind, std::string typeName) {
    column.type = type;
    column.kind = kind;
    column.typeName = std::move(typeName);
  };
  switch (source.col_type) {
    case MDB_BOOL:
      set(JetType::YesNo, ColumnKind::Boolean, "Yes/No");
      break;
    case MDB_BYTE:
      set(JetType::Byte, ColumnKind::Word, "Byte");
      break;
    case MDB_INT:
      set(JetType::Integer, ColumnKind::SmallInt, "Integer");
      break;
    case MDB_LONGINT:
      // An AutoNumber is stored as a plain Long Integer; the flag changes its kind and type name,
      // not how Decode reads it.
      column.autoNumber = source.is_long_auto != 0;
      if (column.autoNumber)
        set(JetType::LongInteger, ColumnKind::AutoInc, "AutoNumber");
      else
        set(JetType::LongInteger, ColumnKind::Integer, "Long Integer");
      break;
    case MDB_MONEY:
      set(JetType::Currency, ColumnKind::BCD, "Currency");
      break;
    case MDB_FLOAT:
      set(JetType::Single, ColumnKind::Float, "Single");
      break;
    case MDB_DOUBLE:
      set(JetType::Double, ColumnKind::Float, "Double");
      break;
    case MDB_DATETIME:
      set(JetType::DateTime, ColumnKind::DateTime, "Date/Time");
      break;
    case MDB_BINARY:
      // The size must be set before the call to `set`, whose arguments already build the type name
      // from it.
      column.size = source.col_size;
      column.fixedLength = source.is_fixed != 0;
      set(JetType::Binary, column.fixedLength ? ColumnKind::Bytes : ColumnKind::VarBytes,
          "Binary(" + std::to_string(column.size) + ")");
      break;
    case MDB_TEXT:
      // Jet 4 counts a text column's length in bytes of UTF-16.
      column.size = version == 4 ? source.col_size / 2 : source.col_size;
      set(JetType::Text, ColumnKind::WideString, "Text(" + std::to_string(column.size) + ")");
      break;
    case MDB_OLE:
      set(JetType::OleObject, ColumnKind::Blob, "OLE Object");
      break;
    case MDB_MEMO:
      set(JetType::Memo, ColumnKind::Memo, "Memo");
      break;
    case MDB_REPID:
      set(JetType::ReplicationId, ColumnKind::Guid, "Replication ID");
      break;
    case MDB_NUMERIC:
      // libmdb names the two bytes the other way round: its col_scale holds the precision.
      column.precision = source.col_scale;
      // Decimal(9,0) becomes Integer, because 999,999,999 fits in 32 bits, while Decimal(10,0) and
      // Decimal(9,2) become BCD.
      column.scale = source.col_prec;
      // As for any numeric column: whole numbers of fewer than 10 digits are Integer.
      set(JetType::Decimal,
          column.scale == 0 && column.precision < 10 ? ColumnKind::Integer : ColumnKind::BCD,
          "Decimal(" + std::to_string(column.precision) + "," + std::to_string(column.scale) + ")");
      break;
    // An unknown type does not fail the table: the column is listed as Unsupported and Decode
    // returns an empty value for it.
    default:
      set(JetType::Unsupported, ColumnKind::Variant, "type " + std::to_string(source.col_type));
      break;
  }
  return column;
}

// The number of bytes a value of this type must occupy, which Decode enforces. 0 means that no
// fixed size is checked, as for text, binary and long values.
std::size_t FixedSize(JetType type) {
  switch (type) {
    case JetType::Byte:
      return 1;
    case JetType::Integer:
      return 2;
    case JetType::LongInteger:
    case JetType::Single:
      return 4;
    case JetType::Currency:
    case JetType::Double:
    case JetType::DateTime:
      return 8;
    case JetType::ReplicationId:
      return 16;
    case JetType::Decimal:
      return 17;
    default:
      return 0;
  }
}

// Reads the file through libmdb. It runs only in the child process JetFile starts for each
// read, so that whatever libmdb does on a damaged file stays there.
struct Reader {
  // The members up to `handle` are initialized in the order they are declared, before the
  // constructor's body runs.
  std::string path;
  int version = 0;
  int codePage = 0;
  std::size_t pageSize = 0;
  std::size_t fileSize = 0;
  // Declared before userTables, so it is destroyed after them: their entries hold this handle as a
  // raw pointer.
  mdb::Handle handle;
  std::vector<std::string> tables;
  // Each entry is allocated on its own, so the pointers FindUserTable returns stay valid when the
  // vector grows.
  std::vector<std::unique_ptr<MdbCatalogEntry>> userTables;  // in catalog order, as `tables`

  // Reading the catalog is part of construction, so a Reader that exists has an open handle and a
  // complete table list. The page size follows from the version: 2048 bytes for Jet 3 and 4096 for
  // Jet 4.
  Reader(const std::string& filePath, int fileVersion, std::size_t bytes)
      : path(filePath),
        version(fileVersion),
        pageSize(fileVersion == 3 ? 2048 : 4096),
        fileSize(bytes),
        handle(mdb_open(filePath.c_str(), MDB_NOFLAGS)) {
    if (!handle) Damaged(path, "it cannot be opened as an Access database");
    // Has to be set before ReadCatalog, because the table names of a Jet 3 file are decoded with
    // this code page.
    codePage = handle->f->code_page;
    ReadCatalog();
  }

  // The catalog entry libmdb reads a table through. libmdb's own catalog is not used: it also
  // parses every object's properties, which loops without end on some damaged files.
  std::unique_ptr<MdbCatalogEntry> MakeEntry(const std::string& name, unsigned long page) const {
    // make_unique zeroes the whole struct, so the fields not set below are 0 or null.
    auto entry = std::make_unique<MdbCatalogEntry>();
    // The name comes from the file and is copied into a fixed array, so its length is checked
    // before the copy.
    if (name.size() > MDB_MAX_OBJ_NAME) Damaged(path, "its catalog names an impossible table");
    entry->mdb = handle.get();
    // copy() writes no terminator; the zeroed struct supplies it.
    name.copy(entry->object_name, name.size());
    entry->object_type = MDB_TABLE;
    entry->table_pg = page;
    return entry;
  }

  // Searches user tables alone, so a system table cannot be reached by its name. The first match
  // in catalog order wins, and nullptr means there is none.
  MdbCatalogEntry* FindUserTable(std::string_view name) const {
    for (const auto& entry : userTables) {
      if (SameName(entry->object_name, name)) return entry.get();
    }
    return nullptr;
  }

  // The definition of the table `entry` names, with its columns; `what` names it in messages.
  mdb::Table OpenTable(MdbCatalogEntry* entry, const std::string& what) const {
    // The checks run in this order because each needs the one before it to have succeeded. The
    // column count must agree with num_cols, as ForEachRow sizes its field buffer by num_cols
    // while the callers index columns by field number.
    mdb::Table table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()) || Columns(*table).size() != table->num_cols)
      Damaged(path, what + " cannot be read");
    return table;
  }

  // Lists the user tables from the catalog table MSysObjects, read like any table.
  void ReadCatalog() {
    // The catalog's location is fixed, so its entry can be made by hand; this is how the first
    // table is read before any table is known. It is declared before `objects` and therefore
    // outlives it.
    const std::unique_ptr<MdbCatalogEntry> catalog = MakeEntry("MSysObjects", kCatalogPage);
    const std::string what = "its catalog";
    const mdb::Table objects = OpenTable(catalog.get(), what);
    std::vector<JetColumn> columns;
    for (const MdbColumn* column : Columns(*objects))
      columns.push_back(DescribeColumn(*column, version));
    // Finds a catalog column by name and type and returns its position, which is later compared
    // with MdbField::colnum. Insisting on the type ensures that Decode yields the alternative the
    // get_if calls below ask for. A missing column means the catalog was misread.
    const auto find = [&](std::string_view name, JetType type) {
      const auto found = std::find_if(columns.begin(), columns.end(), [&](const JetColumn& c) {
        return SameName(c.name, name) && c.type == type;
      });
      if (found == columns.end()) Damaged(path, what + " cannot be read");
      return static_cast<int>(found - columns.begin());
    };
    const int id = find("Id", JetType::LongInteger);
    const int name = find("Name", JetType::Text);
    const int type = find("Type", JetType::Integer);
    const int flags = find("Flags", JetType::LongInteger);
    // The callback may skip a row, but ForEachRow still counts it, so `read` can be compared with
    // the recorded number of rows.
    const std::size_t read =
        ForEachRow(*objects, [&](const std::vector<MdbField>& fields, std::size_t) {
          // Holds Id, Name, Type and Flags in that order. A value that is null or absent from the
          // row stays empty.
          Value values[4];
          for (const MdbField& field : fields) {
            const int slot = field.colnum == id      ? 0
                             : field.colnum == name  ? 1
                             : field.colnum == type  ? 2
                             : field.colnum == flags ? 3
                                                     : -1;
            // Other catalog columns are never decoded, so damage in them does not stop the file
            // from opening. A slot of 0 or more also proves that colnum is a valid index into
            // `columns`.
            if (slot < 0) continue;
            try {
              values[slot] = Decode(columns[static_cast<std::size_t>(field.colnum)], field);
            } catch (const Error&) {
              Damaged(path, what + " cannot be read");
            }
          }
          const auto* objectId = std::get_if<std::int64_t>(&values[0]);
          const auto* objectName = std::get_if<std::string>(&values[1]);
          const auto* objectType = std::get_if<std::int64_t>(&values[2]);
          const auto* objectFlags = std::get_if<std::int64_t>(&values[3]);
          // Id, Name and Type are required. Flags may be null, and such an object counts as not
          // being a system table.
          if (!objectId || !objectName || !objectType) Damaged(path, what + " cannot be read");
          // Decode sign-extends Flags: 0x80000000 arrives as -2147483648. Its bit 31 is still set
          // in 64 bits, so the mask finds it.
          const bool system = objectFlags && (*objectFlags & kSystemObjectFlags) != 0;
          // Only the low seven bits of Type are compared. The return leaves the callback for this
          // row, not ReadCatalog.
          if ((*objectType & 0x7F) != kTableObject || system) return;
          // The low 24 bits of Id give the definition page: an Id of 0x0100002A leads to page
          // 0x2A. The entry and the name are added together to keep the two lists in step.
          userTables.push_back(
              MakeEntry(*objectName, static_cast<unsigned long>(*objectId & kObjectPage)));
          tables.push_back(*objectName);
        });
    // Fewer rows than recorded would mean tables silently missing from the list. More rows than
    // recorded are accepted.
    if (read < objects->num_rows)
      Damaged(path, what + " should hold " + std::to_string(objects->num_rows) +
                        " entries, but only " + std::to_string(read) + " could be read");
  }

  // Reads every row of `table`; `visit` receives each as libmdb cracked it. Returns the count.
  template <typename Visit>
  std::size_t ForEachRow(MdbTableDef& table, Visit visit) const {
    MdbHandle* mdb = handle.get();
    // One buffer serves all rows, so `visit` must not keep references to it. The fields are
    // offsets into pg_buf and have to be decoded before the next row is fetched.
    std::vector<MdbField> fields(table.num_cols);
    std::size_t count = 0;
    // Starts at the first row wherever an earlier read of the table stopped.
    mdb_rewind_table(&table);
    while (mdb_fetch_row(&table)) {
      // mdb_fetch_row leaves the row's page in pg_buf and steps past the row it read; crack it
      // again to learn which values are null, which libmdb's bound text cannot tell apart from
      // the empty text.
      int start = 0;
      std::size_t size = 0;
      // After a fetch cur_row is one past the row just read: 5 means row 4. A value of 0 is
      // refused first, since subtracting 1 from it would wrap round. The offset from mdb_find_row
      // may carry flag bits, hence the mask.
      if (table.cur_row == 0 ||
          mdb_find_row(mdb, static_cast<int>(table.cur_row - 1), &start, &size) != 0 ||
          mdb_crack_row(&table, start & kOffsetMask, size, fields.data()) < 0)
        Damaged(path, "a row of table '" + std::string(table.name) + "' cannot be read");
      // The ordinal passed on counts from 0.
      visit(fields, count);
      ++count;
    }
    return count;
  }

  // The bytes of a Memo or OLE value whose 12-byte header is `header`: stored in the row, on one
  // other page or in a chain of pages. Throws engine::Error (the caller adds where).
  Bytes LongValue(std::span<const std::uint8_t> header) const {
    // Must come first: taking the first 4 bytes of a shorter span is undefined behaviour.
    if (header.size() < kLongValueHeader) throw Error("a long value with a damaged header");
    const auto word = static_cast<std::uint32_t>(LittleEndian(header.first(4)));
    const std::size_t length = word & kLongValueLength;
    // The data follows the header within the field itself. With the word 0x80000005 the field must
    // be exactly 17 bytes long: 12 of header and 5 of data.
    if (word & kLongValueInline) {
      if (header.size() - kLongValueHeader != length)
        throw Error("a long value whose length does not match its data");
      return Bytes(header.begin() + kLongValueHeader, header.end());
    }
    // The second word names the page and row where the data starts.
    auto pageRow = static_cast<std::uint32_t>(LittleEndian(header.subspan(4, 4)));
    const bool onePage = word & kLongValueOnePage;
    // No value is longer than its file: this also ends a damaged chain that runs in a circle,
    // as every piece adds at least one byte.
    if (length > fileSize) throw Error("a long value longer than its file");
    Bytes data;
    // A chained value of 5000 bytes over rows of 2004 bytes takes 2000, 2000 and then 1000 bytes,
    // 4 bytes of each row being the pointer. A length of 0 reads no page and gives empty data.
    while (data.size() < length) {
      // A pointer of 0 ends the chain, so meeting it before `length` bytes are collected means
      // that pieces are missing.
      if (pageRow == 0) throw Error("a long value whose pages end early");
      const std::span<const std::uint8_t> row = PageRow(pageRow);
      const std::size_t skip = onePage ? 0 : kLongValuePointer;
      // Ensures at least one byte of progress per turn, which the loop needs in order to end. For
      // a chain it also ensures that the 4 pointer bytes read below exist.
      if (row.size() <= skip) throw Error("a long value with an empty page");
      // The last row may hold more than the value still needs; the surplus is ignored.
      const std::size_t take = std::min(row.size() - skip, length - data.size());
      data.insert(data.end(), row.begin() + static_cast<std::ptrdiff_t>(skip),
                  row.begin() + static_cast<std::ptrdiff_t>(skip + take));
      if (onePage) {
        // A value marked as one page has no pointer to follow, so it must be complete after this
        // one row.
        if (data.size() != length) throw Error("a long value whose page is too short");
        break;
      }
      // Read before the next PageRow call, which replaces the buffer `row` points into.
      pageRow = static_cast<std::uint32_t>(LittleEndian(row.first(kLongValuePointer)));
    }
    return data;
  }

  // A row of another page (its number in the high 24 bits of `pageRow`, the row in the low
  // 8), valid until the next call: libmdb reads it into its second page buffer.
  std::span<const std::uint8_t> PageRow(std::uint32_t pageRow) const {
    void* buffer = nullptr;
    int offset = 0;
    std::size_t size = 0;
    // For pageRow 0x00012305 this is row 5 of page 0x123.
    if (mdb_find_pg_row(handle.get(), static_cast<int>(pageRow), &buffer, &offset, &size) != 0 ||
        !buffer)
      throw Error("a long value whose page cannot be read");
    const auto start = static_cast<std::size_t>(offset & kOffsetMask);
    // Keeps the returned span within the page buffer, whatever offset and size the page claims.
    if (start + size > pageSize) throw Error("a long value whose page is damaged");
    return {static_cast<const std::uint8_t*>(buffer) + start, size};
  }

  // Turns one field into a Value; the row must still be in pg_buf, so call it from a ForEachRow
  // callback. An empty Value stands for null. Error messages are worded as noun phrases because
  // ReadRows puts "column ... holds" in front of them.
  Value Decode(const JetColumn& column, const MdbField& field) const {
    // Yes/No lives in the null mask: its bit set means yes, and it is never null.
    if (column.type == JetType::YesNo) return std::int64_t{field.is_null ? 0 : 1};
    // Comes after the Yes/No case, for which is_null is the value itself.
    if (field.is_null || column.type == JetType::Unsupported) return Value{};
    // Negative numbers are ruled out before the casts, which would turn them into huge sizes.
    if (field.start < 0 || field.siz < 0 ||
        static_cast<std::size_t>(field.start) + static_cast<std::size_t>(field.siz) > pageSize)
      throw Error("a value that lies outside its page");
    // A view into the page, not a copy. LongValue reads other pages into a different buffer, so
    // the remaining fields of the row can still be decoded afterwards.
    const std::span<const std::uint8_t> bytes(handle->pg_buf + field.start,
                                              static_cast<std::size_t>(field.siz));
    // The exact size is required before any bits are interpreted: a Long Integer of 3 bytes is an
    // error, not a smaller number.
    const std::size_t fixed = FixedSize(column.type);
    if (fixed != 0 && bytes.size() != fixed)
      throw Error("a value of " + std::to_string(bytes.size()) + " bytes instead of " +
                  std::to_string(fixed));
    // Replication IDs (16 bytes) and decimals (17 bytes) do not fit in 64 bits, so they are
    // decoded from `bytes` and raw stays 0.
    const std::uint64_t raw = fixed != 0 && fixed <= 8 ? LittleEndian(bytes) : 0;
    switch (column.type) {
      // A Byte is unsigned: FF gives 255.
      case JetType::Byte:
        return static_cast<std::int64_t>(raw);
      case JetType::Integer:
        // Narrowing to 16 bits first restores the sign: the bytes FF FF give raw 65535 and then
        // -1. Long Integer does the same with 32 bits.
        return std::int64_t{static_cast<std::int16_t>(raw)};
      case JetType::LongInteger:
        return std::int64_t{static_cast<std::int32_t>(raw)};
      // Returned as text, as are dates and the decimals of BCD columns, and not as a double.
      case JetType::Currency:
        return jet::CurrencyText(static_cast<std::int64_t>(raw));
      case JetType::Single:
        return double{std::bit_cast<float>(static_cast<std::uint32_t>(raw))};
      case JetType::Double:
        return std::bit_cast<double>(raw);
      case JetType::DateTime:
        return jet::DateTimeText(std::bit_cast<double>(raw));
      case JetType::ReplicationId:
        return jet::GuidText(bytes);
      case JetType::Decimal:
        // DescribeColumn chose this kind for whole numbers of fewer than 10 digits. The stored
        // value can still be larger than the declared precision allows, so it is held to the
        // 32-bit range and refused otherwise.
        if (column.kind == ColumnKind::Integer) {
          const auto whole = jet::DecimalInteger(bytes, column.scale);
          if (!whole || *whole < std::numeric_limits<std::int32_t>::min() ||
              *whole > std::numeric_limits<std::int32_t>::max())
            throw Error(jet::DecimalText(bytes, column.scale) +
                        ", which does not fit its column's precision");
          return *whole;
        }
        return jet::DecimalText(bytes, column.scale);
      case JetType::Binary:
        return Bytes(bytes.begin(), bytes.end());
      case JetType::Text:
        return Text(bytes);
      case JetType::Memo:
        // The pieces are joined before they are decoded, so a character split between two pages
        // comes out whole.
        return Text(LongValue(bytes));
      case JetType::OleObject:
        return LongValue(bytes);
      // Both types have already returned above the switch.
      case JetType::YesNo:
      case JetType::Unsupported:
        break;
    }
    return Value{};
  }

  // Only Jet 3 text depends on the file's code page.
  std::string Text(std::span<const std::uint8_t> bytes) const {
    return version == 4 ? jet::Jet4Text(bytes) : jet::Jet3Text(bytes, codePage);
  }
  // Reads a table's definition and indexes, but none of its rows. A bad column fails the whole
  // table, while an unreadable index is merely listed in leftOutIndexes.
  JetTable ReadTable(std::string_view name) {
    MdbCatalogEntry* entry = FindUserTable(name);
    if (!entry)
      throw Error("The table '" + std::string(name) + "' does not exist in the database file '" +
                  path + "'");
    const mdb::Table source =
        OpenTable(entry, "the definition of table '" + std::string(entry->object_name) + "'");
    JetTable table;
    // Takes the catalog's spelling of the name, which may differ from the one the caller passed.
    table.name = entry->object_name;
    // The count recorded in the definition; no rows are counted here.
    table.rowCount = source->num_rows;
    const std::vector<MdbColumn*> columns = Columns(*source);
    for (const MdbColumn* column : columns) {
      table.columns.push_back(DescribeColumn(*column, version));
      // This reference is valid until the next push_back, that is, for this turn of the loop.
      const JetColumn& added = table.columns.back();
      // Rules out, for example, Decimal(0,0), Decimal(29,0) and Decimal(5,7), whose scale exceeds
      // its precision.
      const bool badDecimal = added.type == JetType::Decimal &&
                              (added.precision < 1 || added.precision > kLargestDecimalPrecision ||
                               added.scale < 0 || added.scale > added.precision);
      if (badDecimal)
        Damaged(path, "column '" + added.name + "' of table '" + table.name + "' is a " +
                          added.typeName + ", which Access cannot store");
      // Access names every column, each name its own: an empty or repeated name is a
      // definition read wrong, which an index read wrong can no longer stop before here.
      const bool repeated =
          std::any_of(table.columns.begin(), table.columns.end() - 1,
                      [&](const JetColumn& c) { return SameName(c.name, added.name); });
      if (added.name.empty() || repeated)
        Damaged(path, "the columns of table '" + table.name + "' cannot be read");
    }

    // An index libmdb cannot read costs only that index: the rows do not depend on it, and
    // libmdb 1.0 misreads valid ones (after a column was deleted, with Ignore Nulls set).
    mdb_read_indices(source.get());
    // libmdb may deliver fewer indexes than the definition announces, or no array at all, so the
    // loops use the smaller count.
    const unsigned listed =
        source->indices ? std::min<unsigned>(source->num_idxs, source->indices->len) : 0;
    // An index that was not delivered has no name to report, so it is given its position counted
    // from 1. With 4 announced and 2 delivered, the list gets "number 3" and "number 4".
    for (unsigned i = listed; i < source->num_idxs; ++i)
      table.leftOutIndexes.push_back("number " + std::to_string(i + 1));
    for (unsigned i = 0; i < listed; ++i) {
      const auto* index = static_cast<const MdbIndex*>(g_ptr_array_index(source->indices, i));
      // Type 1 is the primary key; type 2 stands for the far side of a relationship.
      if (index->index_type == 2) continue;
      JetIndex kept;
      kept.name = index->name;
      kept.primaryKey = index->index_type == 1;
      // A primary key counts as unique even when its unique flag is not set.
      kept.unique = kept.primaryKey || (index->flags & MDB_IDX_UNIQUE) != 0;
      // The key count comes from the file and bounds the loop over libmdb's fixed arrays, so it is
      // checked first. An index without keys counts as unreadable.
      bool readable = index->num_keys > 0 && index->num_keys <= MDB_MAX_IDX_COLS;
      for (unsigned k = 0; readable && k < index->num_keys; ++k) {
        // libmdb gives the key's column number plus one; numbers keep their gaps where a
        // column was deleted, so the column is found by its number, not its position.
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const MdbColumn* c) {
          // With columns numbered 0, 2 and 3, a key number of 3 means column number 2, which is at
          // position 1.
          return c->col_num + 1 == index->key_col_num[k];
        });
        readable = column != columns.end();
        if (readable)
          kept.keys.push_back({static_cast<std::size_t>(column - columns.begin()),
                               index->key_col_order[k] == MDB_DESC});
      }
      // An index with one unknown key column is left out whole, as a shorter key would describe a
      // different index.
      if (readable)
        table.indexes.push_back(std::move(kept));
      else
        table.leftOutIndexes.push_back("'" + kept.name + "'");
    }
    return table;
  }

  // `table` comes from an earlier read in another process, so the table is looked up and opened
  // again here. Returned rows have one value per column, in the order of table.columns.
  std::vector<std::vector<Value>> ReadRows(const JetTable& table) {
    MdbCatalogEntry* entry = FindUserTable(table.name);
    if (!entry)
      throw Error("The table '" + table.name + "' does not exist in the database file '" + path +
                  "'");
    const mdb::Table source = OpenTable(entry, "the definition of table '" + table.name + "'");
    // Values are matched to columns by position, so a different number of columns must stop the
    // read.
    if (source->num_cols != table.columns.size())
      throw Error("The table '" + table.name + "' of the database file '" + path +
                  "' changed while it was read");
    std::vector<std::vector<Value>> rows;
    const std::size_t read =
        ForEachRow(*source, [&](const std::vector<MdbField>& fields, std::size_t ordinal) {
          // Starts with empty values, so a column for which no field arrives reads as null.
          std::vector<Value> values(table.columns.size());
          for (const MdbField& field : fields) {
            // colnum is used as an index into both `values` and table.columns, which have the same
            // size, so one check covers both.
            if (field.colnum < 0 || static_cast<std::size_t>(field.colnum) >= values.size())
              Damaged(path, "a row of table '" + table.name + "' cannot be read");
            const JetColumn& column = table.columns[static_cast<std::size_t>(field.colnum)];
            try {
              values[static_cast<std::size_t>(field.colnum)] = Decode(column, field);
            } catch (const Error& error) {
              // Adds the place to Decode's message, counting rows from 1: "Table 'Orders', row 3:
              // column 'Price' holds a value of 3 bytes instead of 8".
              throw Error("Table '" + table.name + "', row " + std::to_string(ordinal + 1) +
                          ": column '" + column.name + "' holds " + error.what());
            }
          }
          rows.push_back(std::move(values));
        });
    // More rows than recorded is what a file closed without updating the count holds; fewer
    // means pages were lost.
    if (read < source->num_rows)
      Damaged(path, "table '" + table.name + "' should hold " + std::to_string(source->num_rows) +
                        " rows, but only " + std::to_string(read) + " could be read");
    return rows;
  }
};

// The results of the reads, packed in the child and unpacked in the program.
enum class ValueTag : std::uint64_t { Null, Integer, Real, Text, Bytes };

// Writes a tag and then the payload, if there is one; UnpackValue must read them in the same
// order.
void PackValue(detail::Packer& out, const Value& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    out.Number(static_cast<std::uint64_t>(ValueTag::Integer));
    out.Number(static_cast<std::uint64_t>(*integer));
  } else if (const auto* real = std::get_if<double>(&value)) {
    out.Number(static_cast<std::uint64_t>(ValueTag::Real));
    // The bit pattern is sent, not a decimal form, so the double arrives exactly as it was.
    out.Number(std::bit_cast<std::uint64_t>(*real));
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    out.Number(static_cast<std::uint64_t>(ValueTag::Text));
    out.Text(*text);
  } else if (const auto* bytes = std::get_if<Bytes>(&value)) {
    out.Number(static_cast<std::uint64_t>(ValueTag::Bytes));
    // The view has an explicit length, so zero bytes within the data do not cut it short.
    out.Text(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  } else {
    out.Number(static_cast<std::uint64_t>(ValueTag::Null));
  }
}

// The reverse of PackValue. Integers survive the unsigned trip: -1 travels as 0xFFFFFFFFFFFFFFFF
// and is cast back to -1.
Value UnpackValue(detail::Unpacker& in) {
  switch (static_cast<ValueTag>(in.Number())) {
    case ValueTag::Null:
      return Value{};
    case ValueTag::Integer:
      return static_cast<std::int64_t>(in.Number());
    case ValueTag::Real:
      return std::bit_cast<double>(in.Number());
    case ValueTag::Text:
      return in.Text();
    case ValueTag::Bytes: {
      const std::string bytes = in.Text();
      return Bytes(bytes.begin(), bytes.end());
    }
  }
  // Reached when the tag matches no enumerator; Isolated reports it as damage.
  throw detail::UnpackError{};
}

// A number that must be below `end` (a count of enumerators, a column count).
std::uint64_t Below(detail::Unpacker& in, std::uint64_t end) {
  const std::uint64_t number = in.Number();
  // Checked before the number becomes an enumerator or an index. `end` itself is refused: in a
  // table of 3 columns, key column 3 fails.
  if (number >= end) throw detail::UnpackError{};
  return number;
}

int SmallNumber(detail::Unpacker& in) {
  // Undoes the sign extension of an int widened to 64 bits by keeping its low 32 bits, so a packed
  // -1 comes back as -1.
  return static_cast<int>(static_cast<std::int32_t>(in.Number()));
}

std::string PackNames(const std::vector<std::string>& names) {
  detail::Packer out;
  out.Number(names.size());
  for (const std::string& name : names) out.Text(name);
  return out.Bytes();
}

std::vector<std::string> UnpackNames(detail::Unpacker in) {
  const std::uint64_t count = in.Number();
  std::vector<std::string> names;
  for (std::uint64_t i = 0; i < count; ++i) names.push_back(in.Text());
  // Leftover bytes mean that packing and unpacking disagree, so the result is refused even though
  // every name was read.
  if (!in.AtEnd()) throw detail::UnpackError{};
  return names;
}

// The fields carry no labels: their order here is the format, and UnpackTable must change along
// with it. Lists are preceded by their length.
std::string PackTable(const JetTable& table) {
  detail::Packer out;
  out.Text(table.name);
  out.Number(table.rowCount);
  out.Number(table.columns.size());
  for (const JetColumn& column : table.columns) {
    out.Text(column.name);
    out.Number(static_cast<std::uint64_t>(column.type));
    out.Number(static_cast<std::uint64_t>(column.typeCode));
    out.Number(static_cast<std::uint64_t>(column.size));
    out.Number(static_cast<std::uint64_t>(column.precision));
    out.Number(static_cast<std::uint64_t>(column.scale));
    out.Number(column.autoNumber);
    out.Number(column.fixedLength);
    out.Number(static_cast<std::uint64_t>(column.kind));
    out.Text(column.typeName);
  }
  out.Number(table.indexes.size());
  for (const JetIndex& index : table.indexes) {
    out.Text(index.name);
    out.Number(index.primaryKey);
    out.Number(index.unique);
    out.Number(index.keys.size());
    for (const JetIndex::Key& key : index.keys) {
      out.Number(key.column);
      out.Number(key.descending);
    }
  }
  out.Number(table.leftOutIndexes.size());
  for (const std::string& name : table.leftOutIndexes) out.Text(name);
  return out.Bytes();
}

JetTable UnpackTable(detail::Unpacker in) {
  JetTable table;
  table.name = in.Text();
  table.rowCount = in.Number();
  const std::uint64_t columns = in.Number();
  for (std::uint64_t i = 0; i < columns; ++i) {
    JetColumn column;
    column.name = in.Text();
    // Accepts enumerator values up to and including Unsupported; kind below is bounded in the same
    // way by Variant.
    column.type =
        static_cast<JetType>(Below(in, static_cast<std::uint64_t>(JetType::Unsupported) + 1));
    column.typeCode = SmallNumber(in);
    column.size = SmallNumber(in);
    column.precision = SmallNumber(in);
    column.scale = SmallNumber(in);
    column.autoNumber = in.Number() != 0;
    column.fixedLength = in.Number() != 0;
    column.kind =
        static_cast<ColumnKind>(Below(in, static_cast<std::uint64_t>(ColumnKind::Variant) + 1));
    column.typeName = in.Text();
    table.columns.push_back(std::move(column));
  }
  const std::uint64_t indexes = in.Number();
  for (std::uint64_t i = 0; i < indexes; ++i) {
    JetIndex index;
    index.name = in.Text();
    index.primaryKey = in.Number() != 0;
    index.unique = in.Number() != 0;
    const std::uint64_t keys = in.Number();
    for (std::uint64_t k = 0; k < keys; ++k) {
      // Works because the columns were unpacked before the indexes: the key must refer to one of
      // them.
      JetIndex::Key key{static_cast<std::size_t>(Below(in, table.columns.size()))};
      key.descending = in.Number() != 0;
      index.keys.push_back(key);
    }
    table.indexes.push_back(std::move(index));
  }
  // The count is read once, when the loop starts, and then counted down.
  for (std::uint64_t i = in.Number(); i > 0; --i) table.leftOutIndexes.push_back(in.Text());
  if (!in.AtEnd()) throw detail::UnpackError{};
  return table;
}

// Writes the number of rows but not their width, so the reader must already know the column count.
std::string PackRows(const std::vector<std::vector<Value>>& rows) {
  detail::Packer out;
  out.Number(rows.size());
  for (const std::vector<Value>& row : rows) {
    for (const Value& value : row) PackValue(out, value);
  }
  return out.Bytes();
}

// `columns` must be the width the rows were packed with. A different width would shift the values,
// which the tags and the check for leftover bytes can reveal.
std::vector<std::vector<Value>> UnpackRows(detail::Unpacker in, std::size_t columns) {
  const std::uint64_t count = in.Number();
  std::vector<std::vector<Value>> rows;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::vector<Value> row;
    row.reserve(columns);
    for (std::size_t c = 0; c < columns; ++c) row.push_back(UnpackValue(in));
    rows.push_back(std::move(row));
  }
  if (!in.AtEnd()) throw detail::UnpackError{};
  return rows;
}

}  // namespace

// What the calling process keeps between reads: the facts a new Reader needs and the table names,
// but no libmdb handle.
struct JetFile::Impl {
  std::string path;
  int version = 0;
  // Measured once on opening and passed to each Reader, where it caps the length of long values.
  std::size_t fileSize = 0;
  std::chrono::milliseconds readLimit{};
  std::vector<std::string> tables;

  // Runs `read` over a fresh Reader in a child process and unpacks what it returned. libmdb
  // crashing or looping there, or a result that cannot be unpacked, is reported as damage.
  template <typename Read, typename Unpack>
  auto Isolated(Read read, Unpack unpack) const {
    // The first function does the work and returns packed bytes; the second turns a description of
    // how the child failed into the message to report.
    const std::string bytes = detail::RunIsolated(
        [&] {
          // Constructed inside the function that is run in isolation, so that opening the file and
          // reading the catalog happen in the child too.
          Reader reader(path, version, fileSize);
          return read(reader);
        },
        readLimit,
        [&](const std::string& how) { return DamagedText(path, "the old-format reader " + how); });
    // Only a result that cannot be unpacked is translated here; other exceptions pass through
    // unchanged.
    try {
      return unpack(detail::Unpacker(bytes));
    } catch (const detail::UnpackError&) {
      Damaged(path, "the old-format reader handed over a result that cannot be read");
    }
  }
};

// Checks format, version and length in the calling process first, so an unsuitable file gets a
// precise message without libmdb being started on it.
JetFile::JetFile(const std::string& path, std::chrono::milliseconds readLimit)
    : impl_(std::make_unique<Impl>()) {
  Impl& file = *impl_;
  file.path = path;
  file.readLimit = readLimit;
  const detail::FileProbe probe = detail::ProbeFile(path);
  const std::string quoted = "'" + path + "'";
  // Tested before the general format check so that newer Access files get a message of their own.
  if (probe.format == detail::FileFormat::Ace)
    throw Error(quoted +
                " is a Microsoft Access 2007 or later database file (.accdb); only SQLite "
                "database files and the older Access format (Jet 3 and Jet 4) can be opened");
  if (probe.format != detail::FileFormat::Jet)
    throw Error(quoted + " is not a Microsoft Access (Jet 3 or Jet 4) database file");
  if (probe.accessVersion != MDB_VER_JET3 && probe.accessVersion != MDB_VER_JET4)
    throw Error(quoted + " is a Microsoft Access database file of an unknown version (" +
                std::to_string(probe.accessVersion) + "); only Jet 3 and Jet 4 can be read");
  // From here on the version is 3 or 4, the numbers that Reader compares against.
  file.version = probe.accessVersion == MDB_VER_JET3 ? 3 : 4;
  // Must agree with the page size Reader derives from the same version.
  const std::size_t pageSize = file.version == 3 ? 2048 : 4096;

  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    throw Error("Could not open the file " + quoted + " (" + std::strerror(errno) + ")");
  const auto bytes = static_cast<std::size_t>(status.st_size);
  // A Jet 4 file of 12288 bytes is 3 whole pages and passes; one of 12290 bytes leaves 2 over and
  // is refused.
  if (bytes % pageSize != 0)
    Damaged(path, "its length, " + std::to_string(bytes) + " bytes, is not a whole number of " +
                      std::to_string(pageSize) + "-byte pages");
  // The least accepted is 6144 bytes for Jet 3 and 12288 for Jet 4, which makes page 2, the
  // catalog's definition, present.
  if (bytes / pageSize < kSmallestPageCount)
    Damaged(path,
            "it is only " + std::to_string(bytes) + " bytes long, too short to hold its catalog");

  // Set before the first Isolated call, which passes it to Reader.
  file.fileSize = bytes;

  // Listing the tables right away makes a file with an unreadable catalog fail on opening and not
  // at the first read.
  file.tables =
      file.Isolated([](const Reader& reader) { return PackNames(reader.tables); }, UnpackNames);
}

// Defined here because destroying the unique_ptr needs the complete Impl, which this file defines.
JetFile::~JetFile() = default;

const std::string& JetFile::Path() const {
  return impl_->path;
}
int JetFile::Version() const {
  return impl_->version;
}
// The names found on opening; later calls do not refresh them.
const std::vector<std::string>& JetFile::TableNames() const {
  return impl_->tables;
}

// Packing happens in the child and UnpackTable runs in the caller. The file is opened again for
// each call, so nothing is cached.
JetTable JetFile::ReadTable(std::string_view name) {
  return impl_->Isolated([&](Reader& reader) { return PackTable(reader.ReadTable(name)); },
                         UnpackTable);
}

// The same `table` describes the columns to decode in the child and gives the row width for
// unpacking here, so it should be passed on as ReadTable returned it.
std::vector<std::vector<Value>> JetFile::ReadRows(const JetTable& table) {
  return impl_->Isolated([&](Reader& reader) { return PackRows(reader.ReadRows(table)); },
                         [&](detail::Unpacker in) { return UnpackRows(in, table.columns.size()); });
}

}  // namespace engine
