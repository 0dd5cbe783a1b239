// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// TypeAhead: the search text of an open drop-down list. Typed characters are added to it, up to
// kMaxLength characters (further ones are ignored); a character typed more than kRestartMs
// milliseconds after the previous one starts a new search; Backspace empties it.
//
// A list asks for the text a character would make (Candidate), looks for a match with it, and
// keeps it (Keep) only when its own rule says so: the pick list keeps every character, the
// lookup list only those that found a product.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class TypeAhead {
 public:
  // Milliseconds on a monotonic clock; tests inject their own.
  using Clock = std::function<std::int64_t()>;
  static constexpr int kMaxLength = 32;
  static constexpr std::int64_t kRestartMs = 2000;

  // The steady clock of the process, in milliseconds.
  static std::int64_t SteadyMilliseconds();

  // `clock` must be callable; it is asked once per typed character.
  explicit TypeAhead(Clock clock);

  // The search text with `character` (one UTF-8 character) added: restarts the text first when
  // more than kRestartMs have passed since the previous character. Records the time. Nothing
  // when the text already holds kMaxLength characters.
  std::optional<std::string> Candidate(std::string_view character);
  // Whether the last Candidate extended the text kept so far (rather than restarting it).
  bool Extends() const { return extends_; }
  // Keeps `text` (a value Candidate returned) as the search text.
  void Keep(std::string text);
  // Empties the search text (Backspace, a new opening).
  void Clear();
  const std::string& Text() const { return text_; }

 private:
  Clock clock_;
  std::string text_;
  int length_ = 0;  // characters in text_
  std::optional<std::int64_t> last_;
  bool extends_ = false;
};

}  // namespace ui
