// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/TDBGrid.h"

#include <QScrollBar>
#include <charconv>
#include <limits>

#include "Accessible_p.h"
#include "CellEditor_p.h"
#include "CellLists_p.h"
#include "GridControl_p.h"
#include "GridView_p.h"
#include "QtText_p.h"
#include "data/TDataSource.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace ui {
namespace {

// Holds the grid's design settings and passes questions about rows, cells and the editor on to the
// GridControl behind d_. A form is loaded through SetSetting, which stores just the name of the
// data source; ResolveReferences looks that name up later and links the component found.
// SetOptions, SetTitleFont and ColumnsChanged end in d_->Relayout(), so a change shows at once.
// The cell editor is closed before the data source or the drop-down is replaced.
[[noreturn]] void BadValue(const std::string& component, std::string_view setting) {
  platform::InvalidPropertyValue(component, setting);
}

// The full range of int, so that SetSetting turns no Width away for its size: a Width of -5 gets
// as far as TColumn::SetWidth, which raises it to 1.
constexpr int kMinInt = std::numeric_limits<int>::min();
constexpr int kMaxInt = std::numeric_limits<int>::max();

constexpr platform::DesignName<TDBGridOption> kOptions[] = {
    {"dgEditing", TDBGridOption::dgEditing},
    {"dgTitles", TDBGridOption::dgTitles},
    {"dgIndicator", TDBGridOption::dgIndicator},
    {"dgColumnResize", TDBGridOption::dgColumnResize},
    {"dgColLines", TDBGridOption::dgColLines},
    {"dgRowLines", TDBGridOption::dgRowLines},
    {"dgTabs", TDBGridOption::dgTabs},
    {"dgAlwaysShowSelection", TDBGridOption::dgAlwaysShowSelection},
    {"dgConfirmDelete", TDBGridOption::dgConfirmDelete},
    {"dgCancelOnExit", TDBGridOption::dgCancelOnExit},
};

constexpr platform::DesignName<TColumnButtonStyle> kButtonStyles[] = {
    {"cbsAuto", TColumnButtonStyle::cbsAuto},
    {"cbsEllipsis", TColumnButtonStyle::cbsNone},
    {"cbsNone", TColumnButtonStyle::cbsNone},
};

TDBGridOptions DesignOptions(const std::string& component, std::string_view setting,
                             const platform::DesignValue& value) {
  // Built on a fresh set rather than on Defaults(), so the default options are not mixed in with
  // those the setting names.
  TDBGridOptions options;
  for (TDBGridOption option : value.AsSet<TDBGridOption>(component, setting, kOptions))
    options.Include(option);
  return options;
}

}  // namespace

// Of the options named in kOptions, dgAlwaysShowSelection is the one left out.
TDBGridOptions TDBGridOptions::Defaults() {
  TDBGridOptions options;
  for (TDBGridOption option :
       {TDBGridOption::dgEditing, TDBGridOption::dgTitles, TDBGridOption::dgIndicator,
        TDBGridOption::dgColumnResize, TDBGridOption::dgColLines, TDBGridOption::dgRowLines,
        TDBGridOption::dgTabs, TDBGridOption::dgConfirmDelete, TDBGridOption::dgCancelOnExit})
    options.Include(option);
  return options;
}

// Returns the set itself so that calls can be chained. Including an option twice changes nothing.
TDBGridOptions& TDBGridOptions::Include(TDBGridOption option) {
  bits_ |= Bit(option);
  return *this;
}

TDBGridOptions& TDBGridOptions::Exclude(TDBGridOption option) {
  bits_ &= ~Bit(option);
  return *this;
}

TDBGrid::TDBGrid(platform::TComponent* owner)
    : platform::TWinControl(owner), columns_(*this), d_(std::make_unique<GridControl>(*this)) {
  InstallAccessibility();
  // The titles start in the view's own font, until SetTitleFont or a parent's font replaces it.
  titleFont_ = d_->view->font();
  SetDropDown(std::make_unique<CellLists>(*this));
}

TDBGrid::~TDBGrid() = default;

QWidget* TDBGrid::Widget() const {
  return d_->view;
}

data::TDataSource* TDBGrid::DataSource() const {
  return d_->link.DataSource();
}

void TDBGrid::SetDataSource(data::TDataSource* source) {
  // Setting the same source again returns early, so an open editor stays open.
  if (source == d_->link.DataSource()) return;
  // The order matters: the editor closes while the old source is still linked, and ActiveChanged
  // runs once the new one is in place.
  d_->CloseEditor();
  d_->link.SetDataSource(source);
  d_->ActiveChanged();
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  options_ = options;
  // An editor that is already open must go when editing is switched off, or the user could go on
  // typing in it.
  if (!options_.Has(TDBGridOption::dgEditing)) d_->CloseEditor();
  d_->Relayout();
}

void TDBGrid::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  d_->link.SetReadOnly(readOnly);
}

void TDBGrid::SetTitleFont(const QFont& font, platform::TColor color) {
  titleFont_ = font;
  titleColor_ = color;
  d_->Relayout();
}

// Applies one setting of a form. A column setting may name an existing column or the index just
// past the last, which adds a column, so new columns must come in order: with two columns,
// Columns[2].Width adds the third, while Columns[3].Width is rejected. Names that match nothing
// here go to TWinControl.
void TDBGrid::SetSetting(std::string_view name, const platform::DesignValue& value) {
  static constexpr std::string_view kTitleFont = "TitleFont.";
  static constexpr std::string_view kColumns = "Columns[";
  if (name == "DataSource") {
    dataSourceName_ = value.AsIdentifier(name);
  } else if (name == "ReadOnly") {
    SetReadOnly(value.AsBool(name));
  } else if (name == "Options") {
    SetOptions(DesignOptions(Name(), name, value));
  } else if (name.starts_with(kTitleFont)) {
    // The title font arrives one property at a time. titleDesign_ gathers them, and the whole font
    // is built and applied again after each.
    titleDesign_.Apply(name.substr(kTitleFont.size()), value, name);
    SetTitleFont(titleDesign_.ToQFont(), titleDesign_.color);
  } else if (name.starts_with(kColumns)) {
    const std::string_view rest = name.substr(kColumns.size());
    int index = -1;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    // The tail is what follows the number: for Columns[12].Width, rest is "12].Width", index
    // becomes 12 and tail is "].Width".
    const std::string_view tail(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    // from_chars accepts a minus sign, so a negative index needs its own test; missing digits or a
    // number too large for int come back as an error.
    if (error != std::errc() || index < 0 || !tail.starts_with("].")) BadValue(Name(), name);
    if (index > columns_.Count()) BadValue(Name(), name);
    TColumn* column = index == columns_.Count() ? columns_.Add() : columns_[index];
    const std::string_view property = tail.substr(2);
    if (property == "FieldName") {
      column->SetFieldName(value.AsText(name));
    } else if (property == "Expanded") {
      column->SetExpanded(value.AsBool(name));
    } else if (property == "ReadOnly") {
      column->SetReadOnly(value.AsBool(name));
    } else if (property == "Width") {
      column->SetWidth(value.AsInt(name, kMinInt, kMaxInt));
    } else if (property == "Title.Caption") {
      column->Title().SetCaption(value.AsText(name));
    } else if (property == "ButtonStyle") {
      column->SetButtonStyle(value.AsEnum<TColumnButtonStyle>(Name(), name, kButtonStyles));
    } else if (property == "DropDownRows") {
      column->SetDropDownRows(value.AsInt(name, kMinInt, kMaxInt));
    } else {
      BadValue(Name(), name);
    }
  } else {
    platform::TWinControl::SetSetting(name, value);
  }
}

void TDBGrid::ResolveReferences(const platform::TComponent& root) {
  platform::TWinControl::ResolveReferences(root);
  // A grid without a DataSource setting is left as it is; this is not an error.
  if (dataSourceName_.empty()) return;
  // The cast gives null both for a name that is not found and for a component of another type, so
  // both end in the same error.
  auto* source = dynamic_cast<data::TDataSource*>(root.FindComponent(dataSourceName_));
  if (!source)
    throw platform::EReadError(
        platform::Format("Error reading %s.DataSource: Component %s not found", Name().c_str(),
                         dataSourceName_.c_str()));
  SetDataSource(source);
}

void TDBGrid::ParentFontChanged(const QFont& font) {
  platform::TWinControl::ParentFontChanged(font);
  // With ParentFont on, the parent's font replaces the title font too, even one set by
  // SetTitleFont; titleColor_ is kept.
  if (!ParentFont()) return;
  titleFont_ = font;
  d_->Relayout();
}

void TDBGrid::SetDropDown(std::unique_ptr<CellDropDown> dropDown) {
  // The assignment below lets go of the old drop-down, so an editor that may be using it is closed
  // first.
  d_->CloseEditor();
  d_->dropDown = std::move(dropDown);
}

bool TDBGrid::CanEditModify() {
  return d_->CanEditModify();
}
QLineEdit* TDBGrid::InplaceEditor() const {
  return d_->editor;
}
TColumn* TDBGrid::SelectedColumn() const {
  return d_->SelectedColumn();
}

int TDBGrid::VisibleRowCount() const {
  return d_->VisibleRows();
}
int TDBGrid::RowCount() const {
  return d_->RowCount();
}
int TDBGrid::Row() const {
  return d_->CurrentRow();
}
int TDBGrid::Col() const {
  return d_->Col();
}
std::string TDBGrid::CellText(int row, int col) const {
  return d_->CellText(row, col);
}
std::string TDBGrid::CellTextStart(int row, int col, std::size_t characters) const {
  return d_->CellTextStart(row, col, characters);
}
TIndicatorMark TDBGrid::Indicator(int row) const {
  return d_->Indicator(row);
}
std::optional<std::int64_t> TDBGrid::RowBookmark(int row) const {
  // The limit is the number of rows held, not RowCount(); a row outside it has no bookmark.
  if (row < 0 || row >= d_->HeldRows()) return std::nullopt;
  return d_->link.RecordBookmark(row);
}
std::string TDBGrid::CheckInvariants() const {
  return d_->CheckInvariants();
}
int TDBGrid::RowsCancelled() const {
  return d_->RowsCancelled();
}
bool TDBGrid::EditorMode() const {
  return d_->EditorOpen();
}
std::string TDBGrid::EditorText() const {
  return d_->EditorOpen() ? FromQString(d_->editor->text()) : std::string();
}
int TDBGrid::EditorMaxLength() const {
  const int length = d_->editor->Limit();
  // kNoLimit is internal to the editor; callers see 0 for a text without a limit.
  return length == CellEditor::kNoLimit ? 0 : length;
}
bool TDBGrid::CellChanged() const {
  return d_->CellChanged();
}
bool TDBGrid::EditorHasButton() const {
  return d_->EditorOpen() && d_->editor->ButtonVisible();
}
int TDBGrid::RowHeight() const {
  return d_->RowPitch();
}
int TDBGrid::TitleHeight() const {
  return d_->TitlePitch();
}
QRect TDBGrid::CellRect(int row, int col) const {
  return d_->CellRect(row, col);
}
QWidget* TDBGrid::Viewport() const {
  return d_->view->viewport();
}
QScrollBar* TDBGrid::VerticalScrollBar() const {
  return d_->view->verticalScrollBar();
}
QScrollBar* TDBGrid::HorizontalScrollBar() const {
  return d_->view->horizontalScrollBar();
}

void TDBGrid::ColumnsChanged() {
  d_->Relayout();
}

// Kept apart from ColumnsChanged because the control is told both positions here, which a plain
// relayout would not give it.
void TDBGrid::ColumnMoved(int from, int to) {
  d_->ColumnMoved(from, to);
}

}  // namespace ui
