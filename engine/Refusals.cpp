// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Refusals_p.h"

#include "engine/Value.h"

namespace engine::detail {

// The returned pointer is to a constant literal, so it stays valid for the whole run and is never
// freed.
const char* NothingDone(Change change) {
  return change == Change::Save ? kNothingSaved : kNothingDeleted;
}

void ThrowConflict(const std::string& table, bool rowExists, const char* unsaved) {
  // `unsaved` is appended as it stands, so it must not be null and must bring its own separator,
  // as the "; " of kNothingSaved does.
  throw RowConflictError(std::string("Another program ") + (rowExists ? "changed" : "deleted") +
                         " this row of '" + table + "' since it was read" + unsaved);
}

void ThrowIgnored(const std::string& table, Change change) {
  const char* what = change == Change::Save ? "this save to" : "the deletion of";
  throw Error("The database refused or ignored " + std::string(what) + " a row of '" + table +
              "': a trigger of the table dropped it" + NothingDone(change));
}

void ThrowNotKept(const std::string& table, const std::string& column, const char* unsaved) {
  throw Error("The column '" + column + "' of table '" + table +
              "' did not keep the value written: the table's triggers or rules decide it" +
              unsaved);
}

// Only builds the text and throws nothing, leaving the error type and any ending to the caller:
// table "Sale110", row 7, column "qty" and what "text" give "Table 'Sale110', row 7: column 'qty'
// holds text".
std::string BadValueText(const std::string& table, std::int64_t row, const std::string& column,
                         std::string_view what) {
  return "Table '" + table + "', row " + std::to_string(row) + ": column '" + column + "' holds " +
         std::string(what);
}

}  // namespace engine::detail
