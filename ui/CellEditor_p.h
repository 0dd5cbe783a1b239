// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The in-place editor: a frameless line edit laid over the current cell. It asks the grid
// before every key (the grid's keys, the drop-down list's keys) and keeps room at its right
// edge for the drop-down button of a cell that offers a list.
//
// Every change of its text passes the grid's edit check, whatever made it: typed keys, Qt's
// editing shortcuts, pasting (keys, the middle button, the context menu), undo and redo,
// input-method composition, dropping, the context menu. The editor keeps the last approved
// text (the text the grid loaded, or one the check accepted); after each of its events, and on
// each user edit made outside them (textEdited), it compares its text with it. A changed text
// is kept when the cell-changed mark is set or the check (which sets it) agrees, and otherwise
// put back as it was.
//
// Only an editor that is open and shown takes input: a key that reaches it while it is closed
// or hidden (a window system handing keys to a window's last focus widget) goes to the grid.
#pragma once

#include <QLineEdit>

namespace ui {

class GridControl;

class CellEditor : public QLineEdit {
 public:
  // The limit that stands for none (QLineEdit's default).
  static constexpr int kNoLimit = 32767;

  CellEditor(GridControl& control, QWidget* parent);

  // The most UTF-16 code units a change may bring the text to (kNoLimit: Qt's default). Load
  // takes a text within it.
  void SetLimit(int units);
  int Limit() const { return limit_; }

  // Shows the cell's text: the text later changes are checked against.
  void Load(const QString& text);
  // Selects the whole text with the caret at its start, so that the start shows.
  void SelectWhole();
  // Shows or hides the drop-down button, as wide as a vertical scroll bar; the text area
  // ends where the button begins.
  void SetButtonVisible(bool visible);
  bool ButtonVisible() const { return button_; }
  QRect ButtonRect() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Shown {
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
  };
  Shown Current() const;
  // Keeps or puts back a text an event changed from `before`.
  void CheckChange(const Shown& before);
  // Shows `before` again, with its caret and selection.
  void PutBack(const Shown& before);
  // Cuts a text that a change made longer than the limit: of the text inserted into the last
  // approved one, only the whole characters that fit stay. Beeps. `before` is what the event
  // found, shown again when nothing fits.
  void FitToLimit(const Shown& before);
  // Whether `event` is input that an open, shown editor takes.
  static bool IsInput(const QEvent& event);

  GridControl& control_;
  QString approved_;
  int limit_ = kNoLimit;
  int eventDepth_ = 0;  // events of this editor being handled
  bool button_ = false;
  bool buttonDown_ = false;
};

}  // namespace ui
