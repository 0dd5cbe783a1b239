// The reports a table cursor keeps of stored values that do not fit their column (private to
// engine/). Each cell is reported once, however often its row is read again, and the reports
// wait until the dataset takes them (Recordset::TakeValueReports).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Recordset.h"

namespace engine::detail {

class BadValueReports {
 public:
  // Keeps "Table '<table>', row <row>: column '<name>' holds <what>; it is shown as blank",
  // unless the cell (`row`, column number `column`) was reported before.
  void Report(const std::string& table, Bookmark row, std::size_t column, const std::string& name,
              const std::string& what);
  // The reports kept since the last call, in the order they were made.
  std::vector<std::string> Take() { return std::exchange(reports_, {}); }

 private:
  std::set<std::pair<Bookmark, std::size_t>> reported_;  // cells whose bad value was reported
  std::vector<std::string> reports_;                     // not yet taken
};

}  // namespace engine::detail
