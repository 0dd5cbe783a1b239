// An ordered list of 8-bit (UTF-8) text entries; a column's PickList is one. Each entry may
// keep a value beside its text: what choosing the entry stands for (a product's number beside
// "number,colour,price"), never read back out of the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TStrings {
 public:
  void Clear() {
    items_.clear();
    values_.clear();
  }
  // Appends at the end; equal entries are all kept. Returns the new entry's index.
  std::size_t Add(std::string entry) {
    items_.push_back(std::move(entry));
    values_.emplace_back();
    return items_.size() - 1;
  }
  // Appends an entry that keeps `value` beside its text.
  std::size_t Add(std::string entry, std::string value) {
    items_.push_back(std::move(entry));
    values_.emplace_back(std::move(value));
    return items_.size() - 1;
  }
  std::size_t Count() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }
  const std::string& operator[](std::size_t index) const { return items_.at(index); }
  const std::vector<std::string>& Items() const { return items_; }
  // The value entry `index` keeps: the one it was added with, else its own text.
  const std::string& Value(std::size_t index) const {
    const std::optional<std::string>& value = values_.at(index);
    return value ? *value : items_[index];
  }

 private:
  std::vector<std::string> items_;
  std::vector<std::optional<std::string>> values_;  // one per entry
};

}  // namespace platform
