// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// TStatusLine: the main window's status line, under the grid. It tells where the current
// sale of the dataset behind DataSource stands: "Sale 5,123 of 1,000,000"; "Sale 5,123" while
// the sales are still being counted; "New sale" on a new row not yet saved; "Sale number not
// known" (with the count beside it when known) when the sale's number would take longer to
// count than a move may wait. Over a table that cannot count (a server's) the line is empty.
//
// The numbers are data::RecordPosition's: the count read beside the window (again after every
// save, delete and reading of the rows), the sale's number read at each move.
//
// What a screen reader sees: a status bar, the position its name.
//
// Design settings: DataSource (a reference) and the control's bounds.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/TWinControl.h"

class QLabel;
class QWidget;

namespace data {
class RecordPosition;
class TDataSource;
}  // namespace data

namespace ui {

class StatusLineWidget;

class TStatusLine : public platform::TWinControl {
 public:
  explicit TStatusLine(platform::TComponent* owner);
  ~TStatusLine() override;
  const char* ClassName() const override { return "TStatusLine"; }
  QWidget* Widget() const override;

  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  void ResolveReferences(const platform::TComponent& root) override;

  // The line's text as shown and told.
  QString Text() const;
  // Whether the sales are being counted now.
  bool Counting() const;

  // "5,123": a number with its thousands grouped.
  static QString Grouped(std::uint64_t number);

 private:
  class Link;
  void Show();
  void Recount();
  data::RecordPosition* Position();

  QPointer<StatusLineWidget> widget_;
  std::unique_ptr<Link> link_;
  std::unique_ptr<data::RecordPosition> position_;
  std::string sourceName_;
};

}  // namespace ui
