# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads the find bar of the running program through the accessibility bus as a screen reader
does, and types into it with xdotool: Ctrl+F focuses an editable text named by its caption, a
find's result is the name of the bar's result label and the description of the text box, Esc
gives the focus back to the sales table's cell. Every wait has a deadline.

Usage: find_reader.py WINDOW_ID   (the program's window, already started)
Exits 0 when every check passed; prints each failure otherwise.
"""
import subprocess
import sys

import pyatspi

from atspi_client import (application, check, failures, find, heard, keys, listen, set_mark,
                          wait_for)

listen(sys.argv[1],
       ("focus:",
        "object:state-changed:focused",
        "object:property-change:accessible-name"),
       key_pause=0.0)

app = wait_for("the program on the accessibility bus", application, 30)
if app is None:
    print("\n".join(failures))
    sys.exit(1)
wait_for("the sales table",
         lambda: find(app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_TABLE))

set_mark()
keys("ctrl+f")
wait_for("the find box's focus", lambda: heard(
    "object:state-changed:focused",
    lambda role, name, on: role in ("entry", "text") and name == "Find product number" and on))
box = wait_for("the find box", lambda: find(
    app, lambda a: a is not None and a.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT)
    and a.name == "Find product number"))
if box is not None:
    check("the find box editable", box.getState().contains(pyatspi.STATE_EDITABLE), True)
    check("the find box focused", box.getState().contains(pyatspi.STATE_FOCUSED), True)

subprocess.run(["xdotool", "type", "--delay", "150", "zz"], check=True, timeout=10)
said = "No sale's product number begins with \"zz\"."
result = wait_for("the result line", lambda: find(
    app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_LABEL and a.name == said))
if box is not None:
    wait_for("the find box's description", lambda: box.description == said)
    check("the find box's description", box.description, said)
    check("the find box's text", box.queryText().getText(0, -1), "zz")

set_mark()
keys("Escape")
wait_for("the focus back on the table's cell", lambda: heard(
    "object:state-changed:focused", lambda role, name, on: role == "table cell" and on))

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("all checks passed")
