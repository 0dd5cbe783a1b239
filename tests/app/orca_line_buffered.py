# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs Orca (/usr/bin/orca) with the given arguments, its debug file written line by line.

Orca writes its debug file through an ordinary buffered Python file, so its SPEECH OUTPUT
lines would reach the file only some kilobytes later, long after the key that caused them;
the tests read the speech of each key as it comes.

Orca also refuses to start while any other Orca of the same user runs anywhere on the machine
(it looks for processes named orca, the name it gives itself), so a test's Orca failed to start
while another test or program had one on its own display. Each test gives Orca a display,
session bus and accessibility bus of its own: the search for other Orcas finds none.
Usage: orca_line_buffered.py ORCA_ARGUMENTS...   (one of them --debug-file=FILE)
"""
import builtins
import os
import runpy
import subprocess
import sys

_open = builtins.open
_debug_file = next(a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--debug-file="))


def _line_buffered_open(file, mode="r", buffering=-1, *args, **kwargs):
    if file == _debug_file and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = _line_buffered_open


class _OwnSessionPopen(subprocess.Popen):
    def __init__(self, args, *rest, **kwargs):
        if args == "pgrep -u %s -x orca" % os.getuid():  # Orca's search for other Orcas
            args = "true"
        super().__init__(args, *rest, **kwargs)


subprocess.Popen = _OwnSessionPopen
sys.argv = ["orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
