# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Prints the text of each message box the running program shows, read through the
accessibility bus as a screen reader reads it: one line a box, its labels' texts joined by a
blank. Waits up to 20 s for the program to be on the bus with a box on screen.

Usage: box_texts.py
"""
import sys
import time

import pyatspi


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "sales":
            return app
    return None


def labels(root):
    found = []
    for child in root:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            found.append(child.name)
        found.extend(labels(child))
    return found


def boxes():
    app = application()
    if app is None:
        return []
    return [" ".join(labels(window)) for window in app
            if window is not None
            and window.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
            and window.getState().contains(pyatspi.STATE_SHOWING)]


deadline = time.monotonic() + 20
shown = []
while time.monotonic() < deadline:
    try:
        shown = boxes()
    except Exception:  # an object gone before it was read
        shown = []
    if shown:
        break
    time.sleep(0.1)
if not shown:
    print("no message box of the program on the accessibility bus", file=sys.stderr)
    sys.exit(1)
print("\n".join(shown))
