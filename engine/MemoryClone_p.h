// The in-memory read-only clone of a result set (private to engine/).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Recordset.h"

namespace engine::detail {

// A clone being filled: rows are appended in bookmark order, one at a time, so a large
// table is never held twice while the clone is made.
class CloneBuilder : public Clone {
 public:
  virtual void Append(const Row& row) = 0;
};

// An empty clone of `table` with `columns` (which should report not updatable).
std::unique_ptr<CloneBuilder> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns);
// A clone of `table` over `rows` (in bookmark order), copied in.
std::unique_ptr<Clone> MakeMemoryClone(std::string table, std::vector<ColumnInfo> columns,
                                       const std::vector<Row>& rows);

}  // namespace engine::detail
