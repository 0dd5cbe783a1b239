// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The integer field's text parser against a plain reference written from its contract, and
// the round trip of every 32-bit integer through its decimal and hexadecimal texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "data/TField.h"

namespace {

int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The digits of `text` in `base`, or nothing when there are none, another character
// follows, or the value passes `limit`.
std::optional<std::uint64_t> Digits(std::string_view text, int base, std::uint64_t limit) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  return value;
}

// Leading spaces; then a sign and decimal digits, or a hexadecimal prefix ($, x, X, 0x, 0X)
// and hexadecimal digits, or decimal digits.
std::optional<std::int32_t> Reference(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  if (text[0] == '-') {
    const auto magnitude = Digits(text.substr(1), 10, 2147483648u);
    if (!magnitude) return std::nullopt;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
  }
  if (text[0] == '+') {
    const auto magnitude = Digits(text.substr(1), 10, 2147483647u);
    if (!magnitude) return std::nullopt;
    return static_cast<std::int32_t>(*magnitude);
  }
  std::size_t hex = 0;
  if (text[0] == '$' || text[0] == 'x' || text[0] == 'X') hex = 1;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) hex = 2;
  if (hex > 0) {
    const auto bits = Digits(text.substr(hex), 16, 0xFFFFFFFFu);
    if (!bits) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*bits));
  }
  const auto magnitude = Digits(text, 10, 2147483647u);
  if (!magnitude) return std::nullopt;
  return static_cast<std::int32_t>(*magnitude);
}

void Check(std::string_view text, std::optional<std::int32_t> expected) {
  std::int32_t value = 0;
  const bool parsed = data::ParseIntegerText(text, value);
  if (parsed != expected.has_value() || (parsed && value != *expected)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, Reference(text));
  if (size >= 4) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    const auto number = static_cast<std::int32_t>(bits);
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", bits);
    Check(std::to_string(number), number);
    Check(" " + std::to_string(number), number);
    Check(hex, number);
  }
  return 0;
}
