// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// PickListContent: the pick list's copy of a column's PickList, with what an opening needs to
// be instant however long the list is.
//
// The list shown at an opening must hold exactly the PickList's entries at that moment. Making
// a new copy of 100,000 entries, folding their case and measuring their widths at every opening
// would cost far more than the opening itself, so the copy is kept between openings and
// compared with the PickList at each one (a byte comparison, about a millisecond for 100,000
// entries); only a PickList that differs is copied again. The observable result is the same
// as a fresh copy: what the list shows never lags behind the PickList.
//
// Beside each entry it keeps the entry's value (TStrings::Value: what choosing it stands for);
// a value the entry begins with (a product's number) takes no bytes of its own. Finding an equal
// entry and type-ahead compare without regard to letter case as they go (platform::SameText and
// StartsWithText), folding each entry only as far as its first difference: a folded copy of a
// million entries would take as much memory again as the entries. The content also keeps the
// width of the widest entry
// per font. That width is the largest sum of an entry's character advances, rounded up, each
// advance measured once per font: measuring 100,000 shaped strings with QFontMetrics took 0.76 s on
// the benchmark machine, summing advances 6 ms. Kerning, which the sum ignores, moves letters
// by a fraction of a pixel in the fonts the grid uses.
#pragma once

#include <QFont>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TStrings.h"

namespace ui {

class PickListContent {
 public:
  // Makes the content equal to `source`, copying only when it differs. Returns whether it
  // copied.
  bool Update(const platform::TStrings& source);

  std::size_t Count() const { return entries_.ends.size(); }
  // Entry `index` (< Count()), as held by the copy.
  std::string_view Entry(std::size_t index) const;
  // The value entry `index` stands for.
  std::string_view Value(std::size_t index) const;
  // The first entry whose value equals `text` without regard to letter case, or -1.
  int FindValue(std::string_view text) const;
  // The first entry at or after `from` that begins with `prefix` without regard to letter
  // case, or -1.
  int FindPrefix(std::string_view prefix, int from) const;
  // The width in pixels, in `font`, that the widest entry needs (0 with no entries).
  int WidestEntry(const QFont& font) const;

 private:
  bool Equals(const platform::TStrings& source) const;

  // One block of text per kind, one allocation each: piece i of a block is
  // [ends[i-1], ends[i]) (from 0 for the first).
  struct Pieces {
    std::string text;
    std::vector<std::uint32_t> ends;
    void Clear();
    void Reserve(std::size_t pieces, std::size_t bytes);
    void Append(std::string_view piece);
    std::string_view At(std::size_t index) const;
  };
  // A value: the first n bytes of its entry (kPrefix | n), or piece `n` of values_.
  static constexpr std::uint32_t kPrefix = 0x80000000u;
  Pieces entries_;
  Pieces values_;                       // the values that are not a prefix of their entry
  std::vector<std::uint32_t> valueOf_;  // per entry, its value
  struct Widest {
    QFont font;
    int width = 0;
  };
  mutable std::optional<Widest> widest_;
};

}  // namespace ui
