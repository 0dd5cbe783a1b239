// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The seam between the grid's cell editor and a drop-down list (the pick list or the lookup
// list). The grid owns at most one CellDropDown (TDBGrid::SetDropDown) and calls it as below;
// without one, no cell offers a list and the editor shows no button.
//
// Call order, for one opening of the cell editor:
//   EditorOpened(column) -> [ButtonPressed() | Key(event)]* -> EditorClosing()
// While IsOpen() is true every key of the editor goes to Key() first; while the editor is open
// on a cell that offers a list, Alt+Up, Alt+Down, Enter and Esc go to Key() first. Key()
// returns true when it consumed the key; false lets the grid act on it as usual (so Enter that
// applied a choice also closes the editor).
//
// To apply a choice the list uses the grid's public test TDBGrid::CanEditModify() (which may
// begin editing and sets the cell-changed mark) and sets the field; the grid then reloads its
// editor from the field on the dataset's field-changed notice. Errors raised while applying go
// to the caller's error report; the list must be closed by then.
#pragma once

#include <string>

class QKeyEvent;

namespace ui {

class TColumn;

class CellDropDown {
 public:
  virtual ~CellDropDown() = default;

  // The editor opened on a cell of `column`. Returns whether that cell offers a list; the
  // editor then shows its drop-down button.
  virtual bool EditorOpened(TColumn& column) = 0;
  // The editor is about to close (or to leave its cell): close the list without applying.
  virtual void EditorClosing() = 0;
  virtual bool IsOpen() const = 0;
  // A key pressed in the editor, routed as described above.
  virtual bool Key(QKeyEvent& event) = 0;
  // The editor's drop-down button was pressed.
  virtual void ButtonPressed() = 0;
  // The first of the list's own invariants that does not hold, described; empty when all hold
  // (platform/Invariants.h). The grid checks it with its own.
  virtual std::string CheckInvariants() const { return {}; }
};

}  // namespace ui
