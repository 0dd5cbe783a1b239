// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PickListContent_p.h"

#include <QFontMetricsF>
#include <QString>
#include <array>
#include <cmath>
#include <unordered_map>

#include "platform/Text.h"

namespace ui {
namespace {

// Advances of a font's characters, each measured once.
class Advances {
 public:
  // The 128 ASCII advances are measured up front, so that most lookups in plain text are an array
  // access; other characters are measured when first met.
  explicit Advances(const QFont& font) : metrics_(font) {
    for (char32_t c = 0; c < ascii_.size(); ++c)
      ascii_[c] = metrics_.horizontalAdvance(QChar(static_cast<char16_t>(c)));
  }

  // The summed advances of UTF-8 `text`; a byte that starts no valid sequence counts as the
  // replacement character, as QString::fromUtf8 shows it.
  qreal Of(std::string_view text) {
    qreal width = 0;
    for (std::size_t i = 0; i < text.size();) {
      // Taken as unsigned because a plain char may be signed, and a byte from 0x80 up would then
      // pass the ASCII test with a negative index.
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80) {
        width += ascii_[byte];
        ++i;
        continue;
      }
      width += Other(Decode(text, i));
    }
    return width;
  }

 private:
  // Returns the character at `i` and moves `i` past it, by at least one byte, so the loop in Of
  // ends on malformed text too.
  static char32_t Decode(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A stray continuation byte, or a sequence cut off by the end of the text, uses up one byte.
    if (length == 1 || i + static_cast<std::size_t>(length) > text.size()) {
      ++i;
      return 0xFFFD;
    }
    // Keeps the lead byte's payload bits. For E2 82 AC the length is 3 and the mask 0x0F, giving
    // 2; the next bytes make it 0x82 and then 0x20AC, the euro sign.
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        // Skips only the lead byte, so what follows is read afresh: C3 41 counts as a replacement
        // character and then "A".
        ++i;
        return 0xFFFD;
      }
      c = (c << 6) | (next & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    return c;
  }

  qreal Other(char32_t c) {
    const auto found = other_.find(c);
    if (found != other_.end()) return found->second;
    const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
    other_.emplace(c, advance);
    return advance;
  }

  QFontMetricsF metrics_;
  std::array<qreal, 128> ascii_{};
  std::unordered_map<char32_t, qreal> other_;
};

}  // namespace

bool PickListContent::Update(const platform::TStrings& source) {
  if (entries_.SharesEntriesWith(source)) return false;
  // Compared before the assignment below, which replaces the old entries.
  const bool same = Equals(source);
  // Held as a copy that shares the source's storage, whether or not the entries differ.
  entries_ = source;
  if (same) return false;
  widest_.reset();
  return true;
}

bool PickListContent::UpdateArrived(const platform::TStrings& source) {
  // filling_ is still true on the first call after the source has finished, so that call takes the
  // last entries below and clears the flag; later calls go through Update.
  if (!source.FillPending() && !filling_) {
    filling_ = false;
    return Update(source);
  }
  // Taken before the entries are let go. After a Release it is 0, so any entries that arrive count
  // as a change.
  const std::size_t before = Count();
  entries_.Clear();
  source.TakeArrived();
  filling_ = source.FillPending();
  entries_ = source.Arrived();
  // Started over: what was measured may be gone.
  if (Count() < before) widest_.reset();
  return Count() != before;
}

// Values are compared as well as texts, since FindValue searches them; the count is checked first
// because it is cheapest.
bool PickListContent::Equals(const platform::TStrings& source) const {
  if (source.Count() != Count()) return false;
  for (std::size_t i = 0; i < source.Count(); ++i)
    if (source[i] != Entry(i) || source.Value(i) != Value(i)) return false;
  return true;
}

std::string_view PickListContent::Entry(std::size_t index) const {
  return entries_[index];
}

std::string_view PickListContent::Value(std::size_t index) const {
  return entries_.Value(index);
}

// A negative `from` starts at the first entry, and one at or past the end finds nothing.
int PickListContent::FindValue(std::string_view text, int from) const {
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < Count(); ++i)
    if (platform::SameText(Value(i), text)) return static_cast<int>(i);
  return -1;
}

int PickListContent::FindPrefix(std::string_view prefix, int from) const {
  for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < Count(); ++i)
    if (platform::StartsWithText(Entry(i), prefix)) return static_cast<int>(i);
  return -1;
}

int PickListContent::WidestEntry(const QFont& font) const {
  if (widest_ && widest_->font == font && widest_->measured == Count()) return widest_->width;
  // Entries that came since the last measure are measured alone.
  const bool more = widest_ && widest_->font == font && widest_->measured < Count();
  Advances advances(font);
  // If 1000 entries gave a width of 80 and there are now 1500, the loop starts at entry 1000 with
  // 80 to beat.
  qreal widest = more ? widest_->width : 0;
  for (std::size_t i = more ? widest_->measured : 0; i < Count(); ++i)
    widest = std::max(widest, advances.Of(Entry(i)));
  // Rounded up, so that a sum of 80.2 reserves 81 pixels. The count is stored with it to show
  // later which entries are covered.
  widest_ = Widest{font, static_cast<int>(std::ceil(widest)), Count()};
  return widest_->width;
}

}  // namespace ui
