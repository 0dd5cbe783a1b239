// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Fields: the typed, named values of a dataset's current record.
//
// A field belongs to the main window (its owner) and is attached to its dataset when the
// design is read. Data fields are bound to a table column when the dataset opens; lookup
// fields hold a value the dataset computes from another dataset and are bound to no column.
// Values are read from and written to the dataset's active record buffer (the current record,
// or the record a view has made active for painting, see TDataLink::SetActiveRecord).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/Value.h"
#include "platform/TComponent.h"

namespace data {

class TDataSet;

enum class TFieldKind { fkData, fkLookup };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TField : public platform::TComponent {
 public:
  explicit TField(platform::TComponent* owner);
  ~TField() override;  // closes an active dataset first, then detaches from it

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);  // attaches at the end of the dataset's field list

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(std::string name);
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind) { fieldKind_ = kind; }
  // Characters (wide string) or bytes (8-bit string) kept by a set; 0 for the integer kind.
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  // Characters: the size for string kinds, 10 for the integer kind.
  virtual int DisplayWidth() const;
  virtual TAlignment Alignment() const { return TAlignment::taLeftJustify; }
  // "WideString", "Integer", "String": the name used in type-mismatch messages.
  virtual const char* TypeName() const = 0;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // A required data field must not be null when its row is posted.
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  bool IsLookup() const { return fieldKind_ == TFieldKind::fkLookup; }
  // Whether the field holds text (the wide and the 8-bit string kinds), the one answer to
  // that question for every layer: a text key is compared and delimited as text.
  virtual bool IsText() const { return false; }
  // Whether a column of `kind` suits this field kind when a data field is bound (a wide
  // string field takes WideString and String columns, an integer field SmallInt, Word,
  // Integer and AutoInc, an 8-bit string field String and FixedChar).
  virtual bool AcceptsColumnKind(engine::ColumnKind kind) const = 0;

  // Lookup settings (lookup fields only), as the design spells them: KeyFields and
  // LookupKeyFields are lists of field names separated by ';'.
  std::string KeyFields, LookupKeyFields, LookupResultField;
  TDataSet* LookupDataSet = nullptr;

  // The lookup's key as the field's dataset bound it when it opened, the one reading of
  // KeyFields and LookupKeyFields that the dataset, the grid and the lists use: the fields of
  // this field's dataset that KeyFields names, and the names LookupKeyFields gives the lookup
  // dataset's fields, each trimmed of blanks and found (case aside) in its dataset. A lookup
  // matches by one key field, so a bound field holds one of each. Empty while the dataset is
  // closed or the field is not a lookup field.
  const std::vector<TField*>& KeyFieldList() const { return keyFieldList_; }
  const std::vector<std::string>& LookupKeyFieldNames() const { return lookupKeyFieldNames_; }
  // The one key field of a bound lookup field; null while it is unbound.
  TField* KeyField() const { return keyFieldList_.empty() ? nullptr : keyFieldList_.front(); }

  // The value in the active record buffer; null when the dataset holds no row.
  const Variant& Value() const;
  bool IsNull() const;
  // The value as 8-bit text (Text.h's UTF-8): empty for null; a wide string whole, up to its
  // first NUL; an integer in decimal digits with a leading '-' when negative.
  std::string AsString() const;
  std::string DisplayText() const { return AsString(); }
  // The first `characters` characters of AsString (never part of one), for a view that shows
  // no more; reads no more of a long stored text than it keeps.
  std::string TextStart(std::size_t characters) const;
  // The text of any stored value, by the rules of AsString: empty for null, text up to its
  // first NUL, integers in decimal digits.
  static std::string TextOf(const Variant& value);

  // Sets the value from text by the kind's rules (wide: cut to Size characters, "" stores
  // ""; integer: "" stores null, else the integer parser; 8-bit: cut to Size bytes at the
  // first NUL). Fails with "<dataset>: Dataset not in edit or insert mode" unless the dataset
  // is editing or inserting, with "Field '%s' cannot be modified" for a read-only field, and
  // with EConvertError "'%s' is not a valid integer value for field '%s'" for bad integer text.
  void SetAsString(std::string_view text);
  // Sets the value directly (the kind's size cut still applies).
  void SetValue(const Variant& value);
  void Clear() { SetValue(Variant{}); }

  // Whether a view may change the field: a data field not read-only on a dataset whose rows
  // the engine reports updatable; a lookup field never.
  bool CanModify() const;
  // Whether `c` (a Unicode code point) may be typed into the field.
  virtual bool IsValidChar(char32_t c) const;

  // Design settings: FieldName, Size, FieldKind, KeyFields, LookupDataSet, LookupKeyFields,
  // LookupResultField, DisplayWidth, ReadOnly, Required.
  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  void ResolveReferences(const platform::TComponent& root) override;

 protected:
  // Converts text to the value this kind stores; throws as SetAsString describes.
  virtual Variant ValueFromText(std::string_view text) const = 0;
  // Applies the kind's size cut to a value about to be stored.
  virtual Variant Normalize(const Variant& value) const = 0;

 private:
  friend class TDataSet;  // stores values it computes (lookups) through Normalize
  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  std::string lookupDataSetName_;
  // The dataset that holds this lookup field among its lookup clients (set while the field's
  // dataset is open), kept apart from LookupDataSet, which may change meanwhile.
  TDataSet* lookupSource_ = nullptr;
  std::vector<TField*> keyFieldList_;
  std::vector<std::string> lookupKeyFieldNames_;
  TFieldKind fieldKind_ = TFieldKind::fkData;
  int size_ = 0;
  int displayWidth_ = 0;
  bool readOnly_ = false;
  bool required_ = false;
};

class TWideStringField : public TField {
 public:
  explicit TWideStringField(platform::TComponent* owner);
  const char* ClassName() const override { return "TWideStringField"; }
  bool IsText() const override { return true; }
  const char* TypeName() const override { return "WideString"; }
  bool AcceptsColumnKind(engine::ColumnKind kind) const override;

 protected:
  Variant ValueFromText(std::string_view text) const override;
  Variant Normalize(const Variant& value) const override;
};

class TIntegerField : public TField {
 public:
  explicit TIntegerField(platform::TComponent* owner);
  const char* ClassName() const override { return "TIntegerField"; }
  const char* TypeName() const override { return "Integer"; }
  int DisplayWidth() const override { return 10; }
  TAlignment Alignment() const override { return TAlignment::taRightJustify; }
  bool IsValidChar(char32_t c) const override;  // '+', '-', '0'..'9'
  bool AcceptsColumnKind(engine::ColumnKind kind) const override;

 protected:
  Variant ValueFromText(std::string_view text) const override;
  Variant Normalize(const Variant& value) const override;
};

class TStringField : public TField {
 public:
  explicit TStringField(platform::TComponent* owner);
  const char* ClassName() const override { return "TStringField"; }
  bool IsText() const override { return true; }
  const char* TypeName() const override { return "String"; }
  bool AcceptsColumnKind(engine::ColumnKind kind) const override;

 protected:
  Variant ValueFromText(std::string_view text) const override;
  Variant Normalize(const Variant& value) const override;
};

// The integer text parser of the integer field: leading blanks (space only) skipped; an
// optional '+'/'-' and decimal digits, or, without a sign, hexadecimal digits behind '$',
// 'x', 'X', '0x' or '0X'. Decimal must lie in the 32-bit signed range; hexadecimal must fit
// in 32 bits (80000000..FFFFFFFF give the negatives). Returns false for anything else.
bool ParseIntegerText(std::string_view text, std::int32_t& value);

}  // namespace data
