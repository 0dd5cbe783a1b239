// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// TFindBar: the main window's find bar, above the grid. Ctrl+F opens it; typing goes to the
// first sale, from the current one on, whose product number (the field FieldName of the
// dataset behind DataSource) begins with the text; Enter or F3 goes to the next one, Shift+F3
// to the previous one; Esc closes the bar and gives the focus back to FocusControl (the grid).
//
// The search is data::SaleFinder's: answered at once through an index, else beside the
// window, its progress shown in the bar. Going to the sale found is a move of the dataset
// (GotoBookmark), which saves a changed row first; a refused save keeps the user on that row,
// stops the find (the next keys only edit the text, until Enter or F3 asks again) and is
// reported once, as the grid reports its refusals. What the find found, or that it found
// nothing, is said in the bar's result line, never in a box.
//
// Design settings: Caption (the text box's caption, '&' marking its mnemonic), DataSource and
// FocusControl (references), FieldName, and the control's bounds.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "data/SaleFinder.h"
#include "platform/TWinControl.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace data {
class TDataSource;
}

namespace ui {

class TDBGrid;

class TFindBar : public platform::TWinControl {
 public:
  explicit TFindBar(platform::TComponent* owner);
  ~TFindBar() override;
  const char* ClassName() const override { return "TFindBar"; }
  QWidget* Widget() const override;

  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  void ResolveReferences(const platform::TComponent& root) override;
  void Loaded() override;

  // Ctrl+F: shows the bar and puts the focus in its text box, its text selected.
  void Open();
  // Esc: ends the search under way, hides the bar and focuses FocusControl.
  void Close();
  bool IsOpen() const;
  // Enter, F3 and Shift+F3.
  void FindNext();
  void FindPrevious();

  // For tests and the screen reader: the text box, its caption and the result line.
  QLineEdit* TextBox() const;
  QLabel* CaptionLabel() const;
  QLabel* ResultLabel() const;
  // Whether a search runs beside the window now; whether the last one was answered at once,
  // through the index.
  bool Searching() const;
  bool AnsweredAtOnce() const { return finder_ && finder_->LastAnsweredByIndex(); }

 private:
  class Frame;
  void Search(data::SaleFinder::Direction direction);
  void Apply(const data::SaleFinder::Outcome& outcome, const std::string& text,
             data::SaleFinder::Direction direction);
  void SetCaption(const std::string& caption);
  void ShowResult(const QString& text);
  data::SaleFinder& Finder();

  QPointer<Frame> frame_;
  std::string sourceName_;
  std::string focusName_;
  std::string fieldName_ = "product_no";
  data::TDataSource* source_ = nullptr;
  TDBGrid* focusControl_ = nullptr;
  std::unique_ptr<data::SaleFinder> finder_;
  bool stopped_ = false;  // a refused save stopped the find
};

}  // namespace ui
