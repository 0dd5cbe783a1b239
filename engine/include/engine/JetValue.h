// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// How the values stored in a legacy Microsoft Access file (Jet 3 or Jet 4, "*.mdb") become
// engine values. Pure functions over the stored bytes, shared by the read-only provider for
// such files and by the import that converts them, so both give a value the same form.
//
// Every function throws engine::Error whose text completes "the column holds ..." ("text that
// is not valid UTF-16"): the caller adds the table, column and row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace engine::jet {

// Date/Time. The stored double counts days from 1899-12-30: its whole part is the day (negative
// before that date) and the absolute value of its fraction the time of day, so -1.25 is
// 1899-12-29 06:00. Gives "YYYY-MM-DD HH:MM:SS" (ISO 8601 with a blank), followed by ".mmm"
// when the time has milliseconds; the time is rounded to the millisecond. Throws for a value
// that is not finite or lies outside the years 100 to 9999, which Jet cannot store.
std::string DateTimeText(double stored);

// Currency: a signed 64-bit count of ten-thousandths. Gives every one of the four decimals:
// "3.5000", "-0.0001", "-922337203685477.5808".
std::string CurrencyText(std::int64_t stored);

// Decimal: 17 bytes, a sign byte (0x80 for negative) and the unscaled magnitude as four 32-bit
// little-endian words, the most significant first. DecimalText gives exactly `scale` digits
// after the point ("-0.05" for magnitude 5, scale 2; "12" for scale 0); a negative zero reads
// "0". DecimalInteger gives the value when `scale` is 0 and it fits in 64 bits, else nothing.
// Both throw for another size, a scale outside 0 to 28 or a sign byte other than 0 or 0x80.
std::string DecimalText(std::span<const std::uint8_t> stored, int scale);
std::optional<std::int64_t> DecimalInteger(std::span<const std::uint8_t> stored, int scale);

// Replication ID (GUID): 16 bytes in the Windows layout (three little-endian fields, then
// eight bytes). Gives "{6B29FC40-CA47-1067-B31D-00DD010662DA}". Throws for another size.
std::string GuidText(std::span<const std::uint8_t> stored);

// Jet 4 text (Text and Memo): UTF-16 little-endian, or "compressed" when it begins with the
// bytes FF FE: from there each byte is one character U+0001..U+00FF, and a 00 byte switches
// between one-byte characters and two-byte units. Gives UTF-8, embedded NUL characters kept.
// Throws for an odd number of bytes in a two-byte run and for an unpaired surrogate, which no
// UTF-8 text can hold.
std::string Jet4Text(std::span<const std::uint8_t> stored);

// Jet 3 text: bytes in the file's Windows code page (1252 when the file names none). Code page
// 1252 is decoded as Windows does, its five unassigned bytes as the control characters of the
// same number; other code pages go through the system's iconv. Throws for a code page the
// system cannot convert and for bytes that are not text in it.
std::string Jet3Text(std::span<const std::uint8_t> stored, int codePage);

}  // namespace engine::jet
