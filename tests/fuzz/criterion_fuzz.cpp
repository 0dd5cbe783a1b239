// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The search criterion: any text either parses or fails with engine::Error, and a parsed
// criterion evaluates against stored values of every kind. And the round trip the lookups
// rely on: the criterion built for any key text parses back to exactly that key, which
// matches the key as stored.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/LookupSearch_p.h"
#include "engine/Criterion.h"

namespace {

const engine::Value kStored[] = {
    engine::Value{},
    engine::Value{std::int64_t{0}},
    engine::Value{std::int64_t{-2147483648LL}},
    engine::Value{1.5},
    engine::Value{std::string("P-01")},
    engine::Value{std::string("O'Brien")},
    engine::Value{std::string("12")},
    engine::Value{std::string("\xC3\xA9t\xC3\xA9")},
    engine::Value{engine::Bytes{0x00, 0xFF}},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const engine::Criterion criterion = engine::Criterion::Parse(text);
    for (const engine::Value& stored : kStored) {
      engine::Matches(stored, criterion.op, criterion.literal);
      engine::CompareForSort(stored, criterion.literal);
    }
  } catch (const engine::Error&) {
  }

  // A key is read up to its first NUL.
  const std::string key(text.substr(0, text.find('\0')));
  const std::string built =
      data::LookupCriterion("product_no", engine::Value{key}, data::KeyDelimiting::Text);
  engine::Criterion parsed;
  try {
    parsed = engine::Criterion::Parse(built);
  } catch (const engine::Error&) {
    std::abort();  // the criterion of a key must always parse
  }
  const auto* literal = std::get_if<std::string>(&parsed.literal);
  if (parsed.column != "product_no" || parsed.op != engine::CompareOp::Equal || !literal ||
      *literal != key)
    std::abort();
  if (!engine::Matches(engine::Value{key}, engine::CompareOp::Equal, parsed.literal)) std::abort();
  return 0;
}
