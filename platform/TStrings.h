// An ordered list of 8-bit (UTF-8) text entries; a column's PickList is one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class TStrings {
 public:
  void Clear() { items_.clear(); }
  // Appends at the end; equal entries are all kept. Returns the new entry's index.
  std::size_t Add(std::string entry) {
    items_.push_back(std::move(entry));
    return items_.size() - 1;
  }
  std::size_t Count() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  const std::string& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
};

}  // namespace platform
