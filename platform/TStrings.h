// An ordered list of 8-bit (UTF-8) text entries; a column's PickList is one. Each entry may
// keep a value beside its text: what choosing the entry stands for (a product's number beside
// "number,colour,price"), never read back out of the text.
//
// The entries live in one block of text with their ends beside it, not as a string object
// each: 100,000 entries cost their bytes and a few words each.
//
// Entries may also come later (FillLater): a list being filled elsewhere (by a background
// read) behaves as if they had been added at that call. The first use that needs them (a
// count, an entry, an addition) waits for them; Clear drops them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class TStrings {
 public:
  void Clear() {
    pending_ = nullptr;
    text_.clear();
    ends_.clear();
    ownValue_.clear();
  }
  // Appends at the end; equal entries are all kept. Returns the new entry's index.
  std::size_t Add(std::string_view entry) {
    Settle();
    text_ += entry;
    ends_.push_back(text_.size());
    ends_.push_back(text_.size());
    ownValue_.push_back(false);
    return Count() - 1;
  }
  // Appends an entry that keeps `value` beside its text.
  std::size_t Add(std::string_view entry, std::string_view value) {
    Settle();
    text_ += entry;
    ends_.push_back(text_.size());
    text_ += value;
    ends_.push_back(text_.size());
    ownValue_.push_back(true);
    return Count() - 1;
  }
  // Room for `entries` more entries of `bytes` more text, so that filling copies nothing.
  void Reserve(std::size_t entries, std::size_t bytes) {
    ends_.reserve(ends_.size() + 2 * entries);
    ownValue_.reserve(ownValue_.size() + entries);
    text_.reserve(text_.size() + bytes);
  }
  // Appends every entry of `other` (with its value), which is left empty.
  void Append(TStrings&& other) {
    Settle();
    other.Settle();
    if (IsEmpty()) {
      text_.swap(other.text_);
      ends_.swap(other.ends_);
      ownValue_.swap(other.ownValue_);
    } else {
      for (std::size_t i = 0; i < other.Count(); ++i) {
        if (other.ownValue_[i])
          Add(other[i], other.Value(i));
        else
          Add(other[i]);
      }
    }
    other.Clear();
  }
  // Entries that come later: `fill` is called once, on the first use that needs the entries
  // (or by Settle), and appends them to this list as Add does. Entries added before stay
  // first. Clear drops a fill not yet made.
  void FillLater(std::function<void(TStrings&)> fill) {
    Settle();
    pending_ = std::move(fill);
  }
  // Whether entries are still to come from FillLater.
  bool FillPending() const { return pending_ != nullptr; }
  // Makes the pending fill, if any.
  void Settle() const {
    if (!pending_) return;
    std::function<void(TStrings&)> fill = std::move(pending_);
    pending_ = nullptr;
    fill(const_cast<TStrings&>(*this));
  }

  std::size_t Count() const {
    Settle();
    return ownValue_.size();
  }
  bool IsEmpty() const { return Count() == 0; }
  std::string_view operator[](std::size_t index) const {
    Settle();
    const std::size_t begin = index == 0 ? 0 : ends_.at(2 * index - 1);
    return std::string_view(text_).substr(begin, ends_.at(2 * index) - begin);
  }
  // Every entry's text, as copies.
  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    items.reserve(Count());
    for (std::size_t i = 0; i < Count(); ++i) items.emplace_back((*this)[i]);
    return items;
  }
  // The value entry `index` keeps: the one it was added with, else its own text.
  std::string_view Value(std::size_t index) const {
    Settle();
    if (!ownValue_.at(index)) return (*this)[index];
    const std::size_t begin = ends_[2 * index];
    return std::string_view(text_).substr(begin, ends_[2 * index + 1] - begin);
  }

 private:
  // Entry i's text is [end of entry i-1's value, ends_[2i]); its value [ends_[2i], ends_[2i+1]).
  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<bool> ownValue_;  // one per entry: whether it was added with a value
  // Settle runs on a const list too: what is to come already counts as its content.
  mutable std::function<void(TStrings&)> pending_;
};

}  // namespace platform
