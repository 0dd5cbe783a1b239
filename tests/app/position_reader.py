# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads the status line of the running program through the accessibility bus as a screen
reader does (the status bar's name), with keys sent by xdotool and another program adding
sales to the file: the position at open, after Down, Ctrl+End, Insert, Esc, and after the
other program's sales once the rows are read again (Ctrl+Home, Ctrl+End). Every wait has a
deadline.

Usage: position_reader.py WINDOW_ID DATABASE   (the program's window, already started)
Exits 0 when every check passed; prints each failure otherwise.
"""
import subprocess
import sys

import pyatspi

from atspi_client import application, check, failures, find, keys, listen, wait_for

listen(sys.argv[1], ("object:property-change:accessible-name",), key_pause=0.5)
database = sys.argv[2]

app = wait_for("the program on the accessibility bus", application, 30)
if app is None:
    print("\n".join(failures))
    sys.exit(1)
line = wait_for("the status bar", lambda: find(
    app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_STATUS_BAR))


def reads(want, *pressed):
    keys(*pressed)
    if line is None:
        return
    wait_for("the status bar to read %r" % want, lambda: line.name == want)
    check("the status bar after %s" % " ".join(pressed), line.name, want)


if line is not None:
    wait_for("the count", lambda: line.name == "Sale 1 of 5")
    check("the status bar at open", line.name, "Sale 1 of 5")
reads("Sale 2 of 5", "Down")
reads("Sale 5 of 5", "ctrl+End")
reads("New sale", "Insert")
reads("Sale 5 of 5", "Escape")
subprocess.run(["sqlite3", database,
                "INSERT INTO Sale110 (sale_no, product_no, product_num) VALUES "
                "('S-6', 'P-01', 1), ('S-7', 'P-02', 1), ('S-8', 'P-01', 1);"],
               check=True, timeout=30)
reads("Sale 1 of 8", "ctrl+Home")
reads("Sale 8 of 8", "ctrl+End")

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("all checks passed")
