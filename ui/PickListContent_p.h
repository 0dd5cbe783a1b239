// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// PickListContent: the pick list's copy of a column's PickList, with what an opening needs to
// be instant however long the list is.
//
// The list shown at an opening must hold exactly the PickList's entries at that moment. The
// content is a copy of the PickList, which shares the PickList's storage until either changes
// (TStrings), so keeping it costs no memory and telling at an opening that it is still the
// same is one comparison; a PickList that was changed, or made again, is compared entry by entry
// and copied (again, without copying its text) when it differs. What the list shows never lags
// behind the PickList.
//
// Finding an equal entry and type-ahead compare without regard to letter case as they go
// (platform::SameText and StartsWithText), folding each entry only as far as its first
// difference: a folded copy of a million entries would take as much memory again as the
// entries. The content also keeps the width of the widest entry per font. That width is the
// largest sum of an entry's character advances, rounded up, each advance measured once per
// font: measuring 100,000 shaped strings with QFontMetrics took 0.76 s on the benchmark
// machine, summing advances 6 ms. Kerning, which the sum ignores, moves letters by a fraction
// of a pixel in the fonts the grid uses.
#pragma once

#include <QFont>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TStrings.h"

namespace ui {

class PickListContent {
 public:
  // Makes the content equal to `source`. Returns whether it differed.
  bool Update(const platform::TStrings& source);
  // As Update, for a source that may still grow (TStrings::GrowLater): takes the entries come
  // so far, without waiting for the rest, and holds them. A source that grows is taken to
  // extend what the content held from it (or to have started over, holding fewer), so the
  // widest entry is measured only over the new entries; the content lets go of the source's
  // storage before the source grows, so that growing never copies what is there.
  bool UpdateArrived(const platform::TStrings& source);
  // Lets go of the source's storage while it still grows (the list closed), so that its
  // growth copies nothing; the next UpdateArrived takes it again.
  void Release() {
    if (filling_) entries_.Clear();
  }
  // Whether the source was still growing at the last UpdateArrived.
  bool Filling() const { return filling_; }

  std::size_t Count() const { return entries_.Count(); }
  // Entry `index` (< Count()), as held by the copy.
  std::string_view Entry(std::size_t index) const;
  // The value entry `index` stands for.
  std::string_view Value(std::size_t index) const;
  // The first entry whose value equals `text` without regard to letter case, or -1.
  int FindValue(std::string_view text, int from = 0) const;
  // The first entry at or after `from` that begins with `prefix` without regard to letter
  // case, or -1.
  int FindPrefix(std::string_view prefix, int from) const;
  // The width in pixels, in `font`, that the widest entry needs (0 with no entries).
  int WidestEntry(const QFont& font) const;

 private:
  bool Equals(const platform::TStrings& source) const;

  platform::TStrings entries_;
  struct Widest {
    QFont font;
    int width = 0;
    std::size_t measured = 0;  // the entries measured: the first ones
  };
  bool filling_ = false;
  mutable std::optional<Widest> widest_;
};

}  // namespace ui
