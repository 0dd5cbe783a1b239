// The in-memory read-only clone of a result set (private to engine/).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Recordset.h"

namespace engine::detail {

// A clone of `table` over `rows` (in bookmark order); it owns the rows. Its columns report
// not updatable.
std::unique_ptr<Clone> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns,
                                       std::vector<Row> rows);

}  // namespace engine::detail
