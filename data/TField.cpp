// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "data/TField.h"

#include <cassert>
#include <limits>
#include <variant>

#include "data/TDataSet.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace data {
namespace {

// Reads and writes the values of a dataset's columns and converts them to and from text. A TField
// keeps no value of its own: reads ask the dataset for the active value, and writes go to the
// dataset's AssignValue after ValueFromText or Normalize has fitted them to the field's type. The
// integer and string classes supply those two conversions and name the column kinds they accept.
// Design settings are stored by name first; ResolveReferences then finds the lookup dataset among
// the loaded components.
const engine::Value& NullValue() {
  // Static, because Value() hands out a reference that must outlive the call.
  static const engine::Value null;
  return null;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads digits of `base` up to the end of `text`; false when there is none, when another
// character follows, or when the magnitude passes `limit`.
bool ReadDigits(std::string_view text, int base, std::uint64_t limit, std::uint64_t& magnitude) {
  if (text.empty()) return false;
  magnitude = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    // HexDigit knows hexadecimal letters whatever the base, so the comparison with `base` is what
    // refuses 'a' (10) in a decimal number.
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so the next multiplication starts from at most `limit`; with the
    // 32-bit limits used here the 64-bit magnitude cannot overflow.
    if (magnitude > limit) return false;
  }
  return true;
}

constexpr platform::DesignName<TFieldKind> kFieldKinds[] = {{"fkData", TFieldKind::fkData},
                                                            {"fkLookup", TFieldKind::fkLookup}};

[[noreturn]] void UnknownReference(const std::string& component, std::string_view setting,
                                   const std::string& name) {
  throw platform::EReadError(platform::Format("Error reading %s.%.*s: Component '%s' not found",
                                              component.c_str(), static_cast<int>(setting.size()),
                                              setting.data(), name.c_str()));
}

}  // namespace

// Accepts decimal digits with an optional sign, or unsigned hexadecimal after $, x, X, 0x or 0X.
// Leading spaces are skipped, but trailing ones make the text invalid. `value` is written only on
// success.
bool ParseIntegerText(std::string_view text, std::int32_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty()) return false;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
  constexpr std::uint64_t kMaxHex = std::numeric_limits<std::uint32_t>::max();
  std::uint64_t magnitude = 0;
  if (text.front() == '+' || text.front() == '-') {
    const bool negative = text.front() == '-';
    // The negative range reaches one further: "-2147483648" is accepted and "+2147483648" is not.
    // Digits after a sign are decimal, so "-$10" fails.
    if (!ReadDigits(text.substr(1), 10, kMaxPositive + (negative ? 1 : 0), magnitude)) return false;
    // Negated in 64 bits, since 2147483648 does not fit an std::int32_t before the sign is
    // applied.
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
  }
  std::size_t hexStart = 0;
  if (text.front() == '$' || text.front() == 'x' || text.front() == 'X') {
    hexStart = 1;
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hexStart = 2;
  }
  // "$1F" gives 31, "$FFFFFFFF" gives -1 and "$100000000" is refused. A prefix with nothing after
  // it fails because ReadDigits wants at least one digit.
  if (hexStart > 0) {
    if (!ReadDigits(text.substr(hexStart), 16, kMaxHex, magnitude)) return false;
    // 80000000..FFFFFFFF are the negatives with the same bits.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    return true;
  }
  if (!ReadDigits(text, 10, kMaxPositive, magnitude)) return false;
  value = static_cast<std::int32_t>(magnitude);
  return true;
}

// --- TField ---

TField::TField(platform::TComponent* owner) : platform::TComponent(owner) {}

TField::~TField() {
  // Both datasets may hold a pointer to this field, the one it belongs to and the one it looks up
  // in, so it leaves each before it goes.
  if (dataSet_) dataSet_->RemoveField(*this);
  if (lookupSource_) lookupSource_->RemoveLookupClient(*this);
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveField(*this);
  if (dataSet) dataSet->AddField(*this);
}

int TField::DisplayWidth() const {
  // Zero means no width was set, and the field's size is used instead.
  return displayWidth_ > 0 ? displayWidth_ : size_;
}

const engine::Value& TField::Value() const {
  return dataSet_ ? dataSet_->ActiveValue(*this) : NullValue();
}

bool TField::IsNull() const {
  return engine::IsNull(Value());
}

std::string TField::TextOf(const engine::Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return platform::Format("%.15g", v); }
    std::string operator()(const std::string& v) const { return std::string(platform::UpToNul(v)); }
    std::string operator()(const engine::Bytes& v) const {
      return std::string(
          platform::UpToNul(std::string_view(reinterpret_cast<const char*>(v.data()), v.size())));
    }
  };
  return std::visit(Visitor{}, value);
}

void TField::SetFieldName(std::string name) {
  fieldName_ = std::move(name);
  if (dataSet_) dataSet_->ForgetFieldNames();
}

std::string TField::AsString() const {
  return TextOf(Value());
}

// Works on a view of the stored string or bytes and copies only the wanted start, where AsString
// would copy the whole value. Null and numbers have short texts, so they go through TextOf.
std::string TField::TextStart(std::size_t characters) const {
  const engine::Value& value = Value();
  std::string_view text;
  if (const auto* s = std::get_if<std::string>(&value)) {
    text = *s;
  } else if (const auto* b = std::get_if<engine::Bytes>(&value)) {
    text = std::string_view(reinterpret_cast<const char*>(b->data()), b->size());
  } else {
    return std::string(platform::FirstCharacters(TextOf(value), characters));
  }
  return std::string(platform::UpToNul(platform::FirstCharacters(text, characters)));
}

void TField::SetAsString(std::string_view text) {
  assert(dataSet_ && "a field is set only when it belongs to a dataset");
  dataSet_->AssignValue(*this, ValueFromText(text));
}

void TField::SetValue(const engine::Value& value) {
  assert(dataSet_ && "a field is set only when it belongs to a dataset");
  // Normalize holds a value set by code to the same type and size limits as text given to
  // SetAsString.
  dataSet_->AssignValue(*this, Normalize(value));
}

bool TField::CanModify() const {
  return !IsLookup() && !readOnly_ && dataSet_ && dataSet_->CanModify();
}

bool TField::IsValidChar(char32_t) const {
  return true;
}

void TField::SetSetting(std::string_view name, const platform::DesignValue& value) {
  if (name == "FieldName") {
    fieldName_ = value.AsText(name);
  } else if (name == "Size") {
    size_ = value.AsInt(name, 0, std::numeric_limits<int>::max());
  } else if (name == "FieldKind") {
    fieldKind_ = value.AsEnum<TFieldKind>(Name(), name, kFieldKinds);
  } else if (name == "KeyFields") {
    KeyFields = value.AsText(name);
  } else if (name == "LookupKeyFields") {
    LookupKeyFields = value.AsText(name);
  } else if (name == "LookupResultField") {
    LookupResultField = value.AsText(name);
  } else if (name == "LookupDataSet") {
    // Only the name is kept, so the dataset need not exist yet when the setting is read.
    lookupDataSetName_ = value.AsIdentifier(name);
  } else if (name == "DisplayWidth") {
    displayWidth_ = value.AsInt(name, 0, std::numeric_limits<int>::max());
  } else if (name == "ReadOnly") {
    readOnly_ = value.AsBool(name);
  } else if (name == "Required") {
    required_ = value.AsBool(name);
  } else {
    platform::TComponent::SetSetting(name, value);
  }
}

void TField::ResolveReferences(const platform::TComponent& root) {
  platform::TComponent::ResolveReferences(root);
  if (lookupDataSetName_.empty()) return;
  auto* dataSet = dynamic_cast<TDataSet*>(root.FindComponent(lookupDataSetName_));
  // UnknownReference throws and does not return, so the assignment below never stores null.
  if (!dataSet) UnknownReference(Name(), "LookupDataSet", lookupDataSetName_);
  LookupDataSet = dataSet;
}

// --- TWideStringField ---

TWideStringField::TWideStringField(platform::TComponent* owner) : TField(owner) {
  SetSize(20);
}

bool TWideStringField::AcceptsColumnKind(engine::ColumnKind kind) const {
  return kind == engine::ColumnKind::WideString || kind == engine::ColumnKind::String;
}

engine::Value TWideStringField::ValueFromText(std::string_view text) const {
  return Normalize(std::string(text));
}

engine::Value TWideStringField::Normalize(const engine::Value& value) const {
  // Returned early because TextOf would turn null into an empty string.
  if (engine::IsNull(value)) return value;
  // A string is taken whole, while other kinds become text through TextOf, which stops at a NUL.
  const std::string text =
      std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : TextOf(value);
  const std::u16string wide = platform::ToWide(text);
  // Size counts 16-bit units of the wide text, not bytes of the narrow one. Text that fits is
  // returned as it came, without a conversion back.
  if (wide.size() <= static_cast<std::size_t>(Size())) return text;
  return platform::ToNarrow(platform::CutWide(wide, static_cast<std::size_t>(Size())));
}

// --- TIntegerField ---

TIntegerField::TIntegerField(platform::TComponent* owner) : TField(owner) {}

// Judges one character without its position, so "1+2" passes here character by character and is
// refused only by ValueFromText.
bool TIntegerField::IsValidChar(char32_t c) const {
  return c == '+' || c == '-' || (c >= '0' && c <= '9');
}

bool TIntegerField::AcceptsColumnKind(engine::ColumnKind kind) const {
  return engine::IsInteger32Kind(kind);
}

engine::Value TIntegerField::ValueFromText(std::string_view text) const {
  // Empty text clears the field to null; text of spaces alone is not empty and raises the
  // conversion error.
  if (text.empty()) return engine::Value{};
  std::int32_t value = 0;
  if (!ParseIntegerText(text, value)) {
    throw platform::EConvertError(
        platform::Format("'%.*s' is not a valid integer value for field '%s'",
                         static_cast<int>(text.size()), text.data(), FieldName().c_str()));
  }
  return std::int64_t{value};
}

// A 32-bit integer passes unchanged. A double of 12.0 becomes the text "12" and is stored as the
// integer 12, while 12.5 or an integer beyond 32 bits throws EConvertError. An empty string
// becomes null.
engine::Value TIntegerField::Normalize(const engine::Value& value) const {
  if (engine::IsNull(value)) return value;
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    if (*number >= std::numeric_limits<std::int32_t>::min() &&
        *number <= std::numeric_limits<std::int32_t>::max()) {
      return value;
    }
  }
  // Any other value goes through the text rules, which accept exactly the 32-bit integers.
  return ValueFromText(TextOf(value));
}

// --- TStringField ---

TStringField::TStringField(platform::TComponent* owner) : TField(owner) {
  SetSize(20);
}

bool TStringField::AcceptsColumnKind(engine::ColumnKind kind) const {
  return kind == engine::ColumnKind::String || kind == engine::ColumnKind::FixedChar;
}

// Size limits bytes here, unlike in TWideStringField, where it limits 16-bit units.
engine::Value TStringField::ValueFromText(std::string_view text) const {
  return platform::CutBytes(text, static_cast<std::size_t>(Size()));
}

engine::Value TStringField::Normalize(const engine::Value& value) const {
  // Null must skip the text conversion to stay null. Other values are stored as text, so the
  // integer 42 becomes "42".
  if (engine::IsNull(value)) return value;
  return ValueFromText(TextOf(value));
}

}  // namespace data
