// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The connection string: any text either parses or fails with engine::Error; a parsed
// string finds, for every key it holds, the value of that key's first occurrence (letter case
// ignored as the text module folds it, so a key spelled with other letters than English ones
// finds its first spelling in any case too); any value resolves to a path without
// failing. Written back as text, the pairs parse to themselves, also after any text is set as
// the Data Source (a database file chosen on the command line).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/ConnectionString.h"
#include "engine/Value.h"
#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::ConnectionString settings;
  try {
    settings = engine::ConnectionString::Parse(text);
  } catch (const engine::Error&) {
    return 0;
  }
  const auto& pairs = settings.Pairs();
  for (const auto& [key, value] : pairs) {
    const std::optional<std::string> found = settings.Get(key);
    if (!found) std::abort();
    for (const auto& [firstKey, firstValue] : pairs) {
      if (platform::FoldCase(firstKey) != platform::FoldCase(key)) continue;
      if (*found != firstValue) std::abort();
      break;
    }
    engine::ResolveDataSource(value, "/work/folder");
  }
  if (engine::ConnectionString::Parse(settings.Text()).Pairs() != pairs) std::abort();
  settings.Set("Data Source", std::string(text));
  if (engine::ConnectionString::Parse(settings.Text()).Pairs() != settings.Pairs()) std::abort();
  if (settings.Get("data source") != std::string(text)) std::abort();
  return 0;
}
