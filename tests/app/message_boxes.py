#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints the text of each message box the program "sales" has open, one box a line, read over
# the accessibility bus as a screen reader reads it (its labels' names joined by blanks).
import sys

import pyatspi


def labels(node, found):
    for child in node:
        if child is None:
            continue
        if child.getRole() == pyatspi.ROLE_LABEL and child.name:
            found.append(child.name)
        labels(child, found)
    return found


for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != "sales":
        continue
    for window in app:
        if window is not None and window.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
            print(" ".join(labels(window, [])))
sys.exit(0)
