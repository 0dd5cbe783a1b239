/*
 * Queues one message per bad cell; the set of seen cells outlives Take, so rereading a row after
 * its report was collected adds nothing.
 */
#include "BadValueReports_p.h"

namespace engine::detail {

void BadValueReports::Report(const std::string& table, Bookmark row, std::size_t column,
                             const std::string& name, const std::string& what) {
  if (!reported_.emplace(row, column).second) return;
  reports_.push_back("Table '" + table + "', row " + std::to_string(row) + ": column '" + name +
                     "' holds " + what + "; it is shown as blank");
}

}  // namespace engine::detail
