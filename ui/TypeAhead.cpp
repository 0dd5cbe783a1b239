// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TypeAhead_p.h"

#include <cassert>
#include <chrono>

namespace ui {
namespace {

// Builds the search text from typed characters and measures it in characters, not bytes, by
// skipping UTF-8 continuation bytes: "né" is three bytes but counts as 2. Candidate just proposes
// a longer text; the kept one grows when Keep stores it.
int CharacterCount(std::string_view text) {
  int count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

std::int64_t TypeAhead::SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TypeAhead::TypeAhead(Clock clock) : clock_(std::move(clock)) {
  assert(clock_ && "a type-ahead search needs a clock");
}

std::optional<std::string> TypeAhead::Candidate(std::string_view character) {
  const std::int64_t now = clock_();
  // A character exactly 2000 ms after the last still extends the text.
  if (last_ && now - *last_ > kRestartMs) Clear();
  last_ = now;
  extends_ = !text_.empty();
  if (length_ >= kMaxLength) return std::nullopt;
  return text_ + std::string(character);
}

void TypeAhead::Keep(std::string text) {
  text_ = std::move(text);
  length_ = CharacterCount(text_);
}

void TypeAhead::Clear() {
  text_.clear();
  length_ = 0;
}

}  // namespace ui
