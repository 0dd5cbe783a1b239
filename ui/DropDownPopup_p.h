// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// DropDownPopup: what the pick list and the lookup list share as windows. A frameless Qt::Popup
// top-level widget, custom painted: a 2-pixel frame around rows of text as high as a line of
// the editor's font, the highlighted row in the selection colours, and an optional vertical
// scroll bar at the right.
//
// It never takes the keyboard focus: Qt delivers the keys of a popup's session to the popup,
// which hands them to the cell editor, so they take the grid's route to the list
// (CellDropDown::Key) like every other key typed in the editor.
//
// Mouse (a press always goes to the open popup while it is shown):
//   press on a row ............ highlights it (PressRow); the press is now tracked in the list
//   drag while tracked ........ highlights the row under the pointer
//   release while tracked ..... inside the list: closeUp(true); outside: closeUp(false)
//   press outside the list .... closeUp(false), then the list hands the press to the window
//                               under the pointer, so that one click closes the list and acts
//                               there (another cell becomes current, another control takes
//                               the focus); a press on the editor's own drop-down button only
//                               closes the list. Qt's own replay of such a press, which only
//                               some window systems give, is switched off.
// A press on the editor's drop-down button that opened the list (TrackFromButton) goes on:
// dragging into the list starts tracking there; its release calls buttonReleased, and a
// release before the pointer entered the list leaves the list open.
//
// Hiding the popup for any reason the owner did not ask for (the window system or Qt closing
// it) calls closeUp(false).
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollBar;

namespace ui {

class DropDownPopup : public QWidget {
 public:
  struct Hooks {
    // The user ended the list: apply the choice or not. The owner hides the popup.
    std::function<void(bool apply)> closeUp;
    // The mouse button pressed on the editor's drop-down button went up.
    std::function<void()> buttonReleased;
  };
  static constexpr int kFrame = 2;

  // `editor` is the cell editor the list drops down from; it must outlive the popup, which is
  // its child (so it goes with it).
  DropDownPopup(QLineEdit& editor, Hooks hooks);

  // Rows shown, at least 1.
  virtual int RowSlots() const = 0;
  // The text of row `row` (< RowSlots()) as shown: cut to what fits in the rows' width, however
  // long the entry; empty for a blank row.
  virtual QString RowText(int row) const = 0;
  // The text of row `row` however narrow the list (up to kLongestToldText characters); empty
  // for a blank row.
  virtual QString RowEntry(int row) const = 0;
  virtual bool IsRowHighlighted(int row) const = 0;

  // Height of one row: a line of text in the editor's font.
  int RowHeight() const;
  QScrollBar* ScrollBar() const { return scrollBar_; }
  QLineEdit& Editor() const { return editor_; }
  // Whether a press on the editor's button or in the list is being followed.
  bool Tracking() const { return track_ != Track::None; }

  // Takes the editor's font and colours, then shows the list, `width` wide, just below the
  // editor and aligned with its left edge, or just above it when it would pass the bottom of
  // the screen.
  void Popup(int width, bool scrollBar);
  // Sizes the shown list again (its rows or width changed), in the same place.
  void Reshape(int width, bool scrollBar);
  // A line below the rows that says how the list stands ("still filling"), also its
  // accessible description; empty: no such line.
  void SetStatus(const QString& status);
  const QString& Status() const { return status_; }
  // Hides the list; no hook is called.
  void Close();
  // The press on the editor's drop-down button that opened the list continues as a drag.
  void TrackFromButton();

 protected:
  // A press on, or a drag over, row `row` (< RowSlots()).
  virtual void PressRow(int row) = 0;
  // The wheel turned by `lines` rows (negative: up).
  virtual void WheelLines(int lines) = 0;

  // Repaints the list and tells assistive technology what changed (the highlight, an entry).
  void Redraw();
  // The row at `point` (widget coordinates), or -1 outside the rows.
  int RowAt(QPoint point) const;
  // The rows' width: the inside of the frame less the scroll bar.
  int RowsWidth() const;
  QString status_;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Track { None, FromButton, InList };
  // Whether the global point lies on the editor's drop-down button (its right edge, as wide
  // as a vertical scroll bar).
  bool OnEditorButton(QPoint global) const;
  // Hands a press outside the closed list to the window under the pointer.
  void PassOn(const QMouseEvent& press);
  void HighlightAt(QPoint point);

  QLineEdit& editor_;
  Hooks hooks_;
  QScrollBar* scrollBar_;  // a child
  Track track_ = Track::None;
  bool fromButton_ = false;  // the tracked press began on the editor's button
  bool closing_ = false;     // Close() is hiding the popup
};

}  // namespace ui
