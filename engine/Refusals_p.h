// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The texts of a change the engine refused (private to engine/), written once for every
// provider: the table cursors of SQLite and of a PostgreSQL server, the file's own checks, the
// read-only cursors. Each message of a refused change ends by saying that nothing of the
// change reached the database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::detail {

// How a refused save's message ends.
inline constexpr const char* kNothingSaved = "; nothing was saved";
// How a refused deletion's message ends.
inline constexpr const char* kNothingDeleted = "; nothing was deleted";

// The change a refusal is about.
enum class Change { Save, Deletion };
// The end of the refusal's message for `change`: kNothingSaved or kNothingDeleted.
const char* NothingDone(Change change);

// Throws RowConflictError "Another program changed this row of '<table>' since it was
// read<unsaved>" ("deleted" when the row no longer exists).
[[noreturn]] void ThrowConflict(const std::string& table, bool rowExists, const char* unsaved);
// Throws Error "The database refused or ignored this save to a row of '<table>': a trigger of
// the table dropped it; nothing was saved" ("the deletion of", "deleted" for a deletion).
[[noreturn]] void ThrowIgnored(const std::string& table, Change change);
// Throws Error "The column '<column>' of table '<table>' did not keep the value written: the
// table's triggers or rules decide it<unsaved>".
[[noreturn]] void ThrowNotKept(const std::string& table, const std::string& column,
                               const char* unsaved);
// "Table '<table>', row <row>: column '<column>' holds <what>": the start of the report of a
// stored value that does not fit its column, and of the refusal of a save that would keep one.
std::string BadValueText(const std::string& table, std::int64_t row, const std::string& column,
                         std::string_view what);

}  // namespace engine::detail
