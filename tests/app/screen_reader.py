# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads the running program through the accessibility bus as a screen reader does, and types
into it with xdotool: the sales table's headers and cells, the focused cell after Down, the
editor's text after F2, the highlighted entry of the pick list, the looked-up values after
picking from it and from the colour list, the delete confirmation as an alert. Every wait has a deadline.

Usage: screen_reader.py WINDOW_ID   (the program's window, already started)
Exits 0 when every check passed; prints each failure otherwise.
"""
import sys

import pyatspi

from atspi_client import (application, check, events, failures, find, heard, keys, listen,
                          set_mark, wait_for)

listen(sys.argv[1],
       ("focus:",
        "object:state-changed:focused",
        "object:property-change:accessible-name",
        "object:property-change:accessible-description",
        "object:text-changed"),
       key_pause=0.3)

app = wait_for("the program on the accessibility bus", application, 30)
if app is None:
    print("\n".join(failures))
    sys.exit(1)
table = wait_for("the sales table",
                 lambda: find(app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_TABLE))
if table is None:
    print("\n".join(failures))
    sys.exit(1)

grid = table.queryTable()
check("columns", grid.nColumns, 3)
check("rows", grid.nRows, 5)
check("column headers", [grid.getColumnHeader(c).name for c in range(grid.nColumns)],
      ["product_no", "suggest_price", "color"])
check("rows' cells", [[grid.getAccessibleAt(r, c).name for c in range(3)] for r in range(2)],
      [["P-01", "1500", "red"], ["P-02", "25", "blue"]])
check("first cell's role", grid.getAccessibleAt(0, 0).getRole(), pyatspi.ROLE_TABLE_CELL)

set_mark()
keys("Down")
wait_for("the focus on the second row's product number",
         lambda: heard("object:state-changed:focused",
                       lambda role, name, on: role == "table cell" and name == "P-02" and on))
second = grid.getAccessibleAt(1, 0)
check("second row's cell focused", second.getState().contains(pyatspi.STATE_FOCUSED), True)
check("second row's cell selected", second.getState().contains(pyatspi.STATE_SELECTED), True)
check("first row's cell focused",
      grid.getAccessibleAt(0, 0).getState().contains(pyatspi.STATE_FOCUSED), False)

set_mark()
keys("F2")
editor_event = wait_for("the editor's focus",
                        lambda: heard("object:state-changed:focused",
                                      lambda role, name, on: role in ("entry", "text") and on))
editor = wait_for("the editor in the current cell",
                  lambda: second.childCount == 1 and second.getChildAtIndex(0))
if editor is not None:
    text = editor.queryText()
    check("editor's text", text.getText(0, -1), "P-02")
    check("editor's caret", text.caretOffset, 4)
    check("editor's name", editor.name, "product_no")
    check("editor editable", editor.getState().contains(pyatspi.STATE_EDITABLE), True)

set_mark()
keys("alt+Down")
wait_for("the pick list's highlighted entry",
         lambda: heard("object:state-changed:focused",
                       lambda role, name, on: role == "list item" and name == "P-02,blue,25"
                       and on))
set_mark()
keys("Up")
entry = wait_for("the entry above",
                 lambda: heard("object:state-changed:focused",
                               lambda role, name, on: role == "list item"
                               and name == "P-01,red,1500" and on))
if entry is not None:
    items = entry.parent
    check("the list's role", items.getRole(), pyatspi.ROLE_LIST)
    check("the list's entries", [items.getChildAtIndex(i).name for i in range(items.childCount)],
          ["P-01,red,1500", "P-02,blue,25"])
    check("the list below the editor", items.parent.getRole() in (pyatspi.ROLE_ENTRY,
                                                                  pyatspi.ROLE_TEXT), True)
    check("the highlighted entry selected", entry.getState().contains(pyatspi.STATE_SELECTED),
          True)

set_mark()
keys("Return")
wait_for("the looked-up price", lambda: heard(
    "object:property-change:accessible-name", lambda role, name, on: name == "1500"))
wait_for("the looked-up colour", lambda: heard(
    "object:property-change:accessible-name", lambda role, name, on: name == "red"))
wait_for("the focus back on the cell", lambda: heard(
    "object:state-changed:focused",
    lambda role, name, on: role == "table cell" and name == "P-01" and on))
check("second row after picking", [grid.getAccessibleAt(1, c).name for c in range(3)],
      ["P-01", "1500", "red"])
check("the row's state", grid.getRowDescription(1), "editing")
check("what the focused cell tells", grid.getAccessibleAt(1, 0).description,
      "editing, suggest_price 1500, color red")

set_mark()
keys("Tab", "Tab", "F2", "alt+Down")
wait_for("the colour list's highlighted entry",
         lambda: heard("object:state-changed:focused",
                       lambda role, name, on: role == "list item" and name == "red" and on))
set_mark()
keys("Down")
wait_for("the next colour",
         lambda: heard("object:state-changed:focused",
                       lambda role, name, on: role == "list item" and name == "blue" and on))
set_mark()
keys("Return")
wait_for("the product number of the picked colour", lambda: heard(
    "object:property-change:accessible-name", lambda role, name, on: name == "P-02"))
wait_for("the price of the picked colour", lambda: heard(
    "object:property-change:accessible-name", lambda role, name, on: name == "25"))
check("second row after picking a colour", [grid.getAccessibleAt(1, c).name for c in range(3)],
      ["P-02", "25", "blue"])

set_mark()
keys("Down", "Up", "ctrl+Delete")
alert = wait_for("the delete confirmation", lambda: find(
    app, lambda a: a is not None and a.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
    and a.getState().contains(pyatspi.STATE_SHOWING)))
if alert is not None:
    label = find(alert, lambda a: a is not None and a.name == "Delete record?")
    check("the confirmation's question", label is not None, True)
    keys("Escape")

print("events heard: %d" % len(events))
for event in events:
    print("  %s %s %r %d" % event)
if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("all checks passed")
