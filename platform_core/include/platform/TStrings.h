// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// An ordered list of 8-bit (UTF-8) text entries; a column's PickList is one. Each entry may
// keep a value beside its text: what choosing the entry stands for (a product's number beside
// "number,colour,price"), never read back out of the text.
//
// The entries live in one block of text with their ends beside it, not as a string object
// each: 100,000 entries cost their bytes and eight more each. Copies of a list share that block
// until one of them is changed (which then takes a copy of its own), so a copy costs nothing
// and SharesEntriesWith tells in one comparison that two lists hold the same entries.
//
// Entries may also come later (FillLater): a list being filled elsewhere (by a background
// read) behaves as if they had been added at that call. The first use that needs them (a
// count, an entry, an addition) waits for them; Clear drops them. A list that grows
// (GrowLater) may also be used as it stands: TakeArrived appends the entries that have come
// so far without waiting for the rest, and whoever shows the list hears, through the watch
// that GrowLater gave the filler, when more have come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class TStrings {
 public:
  TStrings() = default;
  // A copy holds every entry: one still to come is waited for first. It shares the entries'
  // storage, never a fill still to come.
  TStrings(const TStrings& other) : storage_((other.Settle(), other.storage_)) {}
  TStrings& operator=(const TStrings& other) {
    if (this == &other) return *this;
    other.Settle();
    pending_ = nullptr;
    DropWatch();
    storage_ = other.storage_;
    return *this;
  }
  // A move takes the fill still to come along.
  TStrings(TStrings&& other) noexcept
      : storage_(std::move(other.storage_)),
        pending_(std::move(other.pending_)),
        watch_(std::move(other.watch_)) {
    other.pending_ = nullptr;
    if (watch_) watch_->owner = this;
  }
  TStrings& operator=(TStrings&& other) noexcept {
    if (this == &other) return *this;
    DropWatch();
    storage_ = std::move(other.storage_);
    pending_ = std::move(other.pending_);
    other.pending_ = nullptr;
    watch_ = std::move(other.watch_);
    if (watch_) watch_->owner = this;
    return *this;
  }
  ~TStrings() { DropWatch(); }

  void Clear() {
    pending_ = nullptr;
    DropWatch();
    storage_.reset();
  }
  // Drops every entry from `count` on (nothing when there are no more).
  void Truncate(std::size_t count) {
    if (count >= Count()) return;
    Storage& storage = Mutable();
    storage.ends.resize(count);
    storage.values.resize(count);
    storage.text.resize(count == 0 ? 0 : storage.ends.back());
  }
  // Appends at the end; equal entries are all kept. Returns the new entry's index.
  std::size_t Add(std::string_view entry) {
    Settle();
    Storage& storage = Mutable();
    storage.text += entry;
    storage.PushEnd();
    storage.values.push_back(kNoValue);
    return Count() - 1;
  }
  // Appends an entry that keeps `value` beside its text. A value the entry begins with (a
  // product's number before its colour and price) takes no bytes of its own.
  std::size_t Add(std::string_view entry, std::string_view value) {
    Settle();
    if (value.size() >= kPrefix) throw std::length_error("a list entry's value is too long");
    Storage& storage = Mutable();
    storage.text += entry;
    if (entry.starts_with(value)) {
      storage.values.push_back(kPrefix | static_cast<std::uint32_t>(value.size()));
    } else {
      storage.text += value;
      storage.values.push_back(static_cast<std::uint32_t>(value.size()));
    }
    storage.PushEnd();
    return Count() - 1;
  }
  // Appends every entry of `other` (with its value), which is left empty.
  void Append(TStrings&& other) {
    Settle();
    other.Settle();
    if (IsEmpty()) {
      storage_ = std::move(other.storage_);
    } else {
      for (std::size_t i = 0; i < other.Count(); ++i) {
        if (other.storage_->values[i] == kNoValue)
          Add(other[i]);
        else
          Add(other[i], other.Value(i));
      }
    }
    other.Clear();
  }
  // The bytes of text the entries and their values take.
  std::size_t TextBytes() const {
    Settle();
    return storage_ ? storage_->text.size() : 0;
  }
  // Room for `entries` more entries of `bytes` more text, so that filling copies nothing.
  void Reserve(std::size_t entries, std::size_t bytes) {
    Storage& storage = Mutable();
    storage.ends.reserve(storage.ends.size() + entries);
    storage.values.reserve(storage.values.size() + entries);
    storage.text.reserve(storage.text.size() + bytes);
  }
  // Whether this list and `other` share their entries' storage (a copy not changed since):
  // then they hold the same entries with the same values. Two empty lists share it too.
  bool SharesEntriesWith(const TStrings& other) const {
    Settle();
    other.Settle();
    if (IsEmpty() && other.IsEmpty()) return true;
    return storage_ == other.storage_;
  }
  // Entries that come later: `fill` is called once, on the first use that needs the entries
  // (or by Settle), and appends them to this list as Add does. Entries added before stay
  // first. Clear drops a fill not yet made.
  void FillLater(std::function<void(TStrings&)> fill) {
    Settle();
    pending_ = [fill = std::move(fill)](TStrings& list, bool) {
      fill(list);
      return false;
    };
  }
  // Entries that come in parts: `fill(list, wait)` appends to this list the entries come so
  // far and returns whether more are to come; with `wait` it appends them all, waiting for
  // them, and returns false. It is called on this list's thread only. Returns the watch to
  // tell (Tell, on that thread) when more have come.
  using Fill = std::function<bool(TStrings&, bool wait)>;
  struct Watch {
    std::function<void()> watcher;
    const TStrings* owner = nullptr;  // the list that grows from the fill
  };
  std::weak_ptr<Watch> GrowLater(Fill fill) {
    Settle();
    pending_ = std::move(fill);
    DropWatch();
    watch_ = std::make_shared<Watch>();
    watch_->owner = this;
    return watch_;
  }
  // What to call when more entries of a growing list have come (nothing: no one is told).
  void WhenMoreArrives(std::function<void()> watcher) {
    if (watch_) watch_->watcher = std::move(watcher);
  }
  // More entries have come for the list `watch` leads to, if it still grows: its watcher is
  // called, which takes them; without one the list takes what has come itself, so that it
  // never piles up elsewhere.
  static void Tell(const std::weak_ptr<Watch>& watch) {
    const std::shared_ptr<Watch> told = watch.lock();
    if (!told) return;
    if (told->watcher) {
      const std::function<void()> watcher = told->watcher;
      watcher();
    } else if (told->owner) {
      told->owner->TakeArrived();
    }
  }
  // Whether entries are still to come from FillLater or GrowLater.
  bool FillPending() const { return pending_ != nullptr; }
  // Makes the pending fill, if any, waiting for all its entries.
  void Settle() const {
    if (!pending_) return;
    Fill fill = std::move(pending_);
    pending_ = nullptr;
    DropWatch();
    fill(const_cast<TStrings&>(*this), true);
  }
  // Appends the entries of the pending fill that have come so far, without waiting for the
  // rest (a FillLater fill, which comes in one part, is waited for).
  void TakeArrived() const {
    if (!pending_) return;
    Fill fill = std::move(pending_);
    pending_ = nullptr;
    const bool more = fill(const_cast<TStrings&>(*this), false);
    if (more)
      pending_ = std::move(fill);
    else
      DropWatch();
  }
  // A copy of the entries this list holds now, without what is still to come.
  TStrings Arrived() const {
    TStrings copy;
    copy.storage_ = storage_;
    return copy;
  }

  std::size_t Count() const {
    Settle();
    return storage_ ? storage_->ends.size() : 0;
  }
  bool IsEmpty() const { return Count() == 0; }
  std::string_view operator[](std::size_t index) const {
    const std::string_view block = Block(index);
    const std::uint32_t value = storage_->values[index];
    if (value == kNoValue || (value & kPrefix)) return block;
    return block.substr(0, block.size() - value);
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
    const std::string_view block = Block(index);
    const std::uint32_t value = storage_->values[index];
    if (value == kNoValue) return block;
    if (value & kPrefix) return block.substr(0, value & ~kPrefix);
    return block.substr(block.size() - value);
  }

 private:
  // An entry's value: none, the entry's first n bytes (kPrefix | n), or n bytes of its own
  // stored after the entry's text.
  static constexpr std::uint32_t kNoValue = 0xFFFFFFFFu;
  static constexpr std::uint32_t kPrefix = 0x80000000u;

  // Entry `index`'s bytes: its text, then its own value if it has one.
  std::string_view Block(std::size_t index) const {
    Settle();
    if (!storage_) throw std::out_of_range("a list entry beyond its end");
    const std::vector<std::uint32_t>& ends = storage_->ends;
    const std::size_t begin = index == 0 ? 0 : ends.at(index - 1);
    return std::string_view(storage_->text).substr(begin, ends.at(index) - begin);
  }

  struct Storage {
    std::string text;
    std::vector<std::uint32_t> ends;    // one per entry: where its bytes end in text
    std::vector<std::uint32_t> values;  // one per entry: its value, as above
    // Ends the entry whose bytes were just appended; a list of 4 GB or more is refused, and
    // the entry left out.
    void PushEnd() {
      const std::size_t begin = ends.empty() ? 0 : ends.back();
      if (text.size() > 0xFFFFFFFFu) {
        text.resize(begin);
        if (values.size() > ends.size()) values.pop_back();
        throw std::length_error("a list's entries take 4 GB or more");
      }
      ends.push_back(static_cast<std::uint32_t>(text.size()));
    }
  };
  // The storage, this list's own: a shared one is copied first.
  Storage& Mutable() {
    if (!storage_)
      storage_ = std::make_shared<Storage>();
    else if (storage_.use_count() > 1)
      storage_ = std::make_shared<Storage>(*storage_);
    return *storage_;
  }

  void DropWatch() const {
    if (watch_) watch_->owner = nullptr;
    watch_.reset();
  }

  std::shared_ptr<Storage> storage_;  // none while empty
  // Settle runs on a const list too: what is to come already counts as its content.
  mutable Fill pending_;
  mutable std::shared_ptr<Watch> watch_;  // while the list grows
};

}  // namespace platform
