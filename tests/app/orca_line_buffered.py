# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs Orca (/usr/bin/orca) with the given arguments, its debug file written line by line.

Orca writes its debug file through an ordinary buffered Python file, so its SPEECH OUTPUT
lines would reach the file only some kilobytes later, long after the key that caused them;
the tests read the speech of each key as it comes.
Usage: orca_line_buffered.py ORCA_ARGUMENTS...   (one of them --debug-file=FILE)
"""
import builtins
import runpy
import sys

_open = builtins.open
_debug_file = next(a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--debug-file="))


def _line_buffered_open(file, mode="r", buffering=-1, *args, **kwargs):
    if file == _debug_file and "w" in mode:
        buffering = 1
    return _open(file, mode, buffering, *args, **kwargs)


builtins.open = _line_buffered_open
sys.argv = ["orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
