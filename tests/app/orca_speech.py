# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Drives a program under Orca with one key script and keeps what Orca said after each key (the
SPEECH OUTPUT lines of its debug log); then compares what it said for the sales program with
what it said for a plain Qt table view on the same keys.

Usage: orca_speech.py drive NAME WINDOW_ID ORCA_LOG OUT.json   (NAME: sales or peer)
       orca_speech.py compare SALES.json PEER.json
Every wait has a deadline; a key Orca says nothing about costs the deadline, not a failure
of the wait. Exits 0 when every check passed; prints each failure otherwise.
"""
import json
import os
import re
import subprocess
import sys
import time

# (keys, on the Qt table view too, what the sales program's speech must hold: a text or a
# regular expression, checked as a search). "cell" means: the text of a product number,
# price or colour, any row's.
CELL = r"P-\d{3}|10\d\d|1[1-3]\d\d|colour\d{3}"
STEPS = (
    [("Down", True, CELL)] * 22
    + [("Up", True, CELL)] * 22
    + [("Next", True, CELL)] * 4
    + [("Prior", True, CELL)] * 4
    + [("ctrl+End", True, "P-320"), ("ctrl+Home", True, "P-001"),
       ("Right", True, "suggest_price.*1001|1001.*suggest_price"), ("Left", True, "P-001"),
       # The editor's place is the cell it edits; typing in it begins editing the row, which is
       # heard as a notification.
       ("F2", False, r"^(?!.*\brow (?!1\b)\d).*P-001"), ("BackSpace", False, r"1.*editing"),
       ("Escape", False, "editing"),
       ("Escape", False, "changes cancelled"),
       ("Insert", False, "inserting"), ("Escape", False, "new row cancelled"),
       ("ctrl+End", True, "P-320"), ("Down", False, "inserting"),
       ("Escape", False, "new row cancelled"),
       ("ctrl+Home", True, "P-001"),
       ("F2", False, "P-001"), ("alt+Down", False, "P-001"),
       ("Down", False, "P-002"), ("Down", False, "P-003"), ("Down", False, "P-004"),
       ("Down", False, "P-005"), ("Down", False, "P-006"), ("Down", False, "P-007"),
       ("Down", False, "P-008"), ("Down", False, "P-009"), ("Down", False, "P-010"),
       ("Down", False, "P-011"), ("Down", False, "P-012"),
       ("Escape", False, "product_no"), ("Escape", False, "P-001"),
       ("Right", True, "1001"), ("Right", True, "colour001"),
       ("F2", False, "colour001"), ("alt+Down", False, "colour001"),
       ("Down", False, "colour002"), ("Down", False, "colour003"),
       ("Down", False, "colour004"), ("Down", False, "colour005"),
       ("Down", False, "colour006"), ("Down", False, "colour007"),
       ("Down", False, "colour008"), ("Down", False, "colour009"),
       ("Escape", False, "color"), ("Escape", False, "colour001"),
       ("Down", True, "colour002"), ("Down", True, "colour003"),
       # The editor opened on another row names no other row; after the delete confirmation it
       # is heard again with its place, the cell it edits.
       ("F2", False, r"^(?!.*\brow (?!3\b)\d).*colour003"),
       ("ctrl+Delete", False, "Delete record"),
       ("Escape", False, r"row 3\b.*column 3\b.*colour003"), ("Escape", False, "colour003")]
)


def speech_lines(path, offset):
    if not os.path.exists(path):  # Orca has not opened its log yet
        return []
    with open(path, "rb") as log:
        log.seek(offset)
        text = log.read().decode("utf-8", "replace")
    return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)'", text)]


def size(path):
    try:
        with open(path, "rb") as log:
            return log.seek(0, 2)
    except OSError:
        return 0


def wait_speech(path, offset, seconds):
    """The speech after `offset` once some came and then none for a moment, or [] at the
    deadline."""
    deadline = time.monotonic() + seconds
    heard, quiet_since = [], None
    while time.monotonic() < deadline:
        now = speech_lines(path, offset)
        if now != heard:
            heard, quiet_since = now, time.monotonic()
        elif heard and time.monotonic() - quiet_since > 0.8:
            break
        time.sleep(0.1)
    return heard


def drive(name, window, log):
    # Orca is ready once it has spoken (its welcome, or the window it found focused).
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, timeout=10)
    if not wait_speech(log, 0, 60):
        sys.exit("Orca said nothing after starting")
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, timeout=10)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=10)
    wait_speech(log, size(log), 5)
    heard = []
    for keys, both, _ in STEPS:
        if name == "peer" and not both:
            heard.append(None)
            continue
        offset = size(log)
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=10)
        heard.append(wait_speech(log, offset, 5))
    return heard


def compare(ours, peers):
    failures = []
    figures = {"keys": 0, "ours spoken": 0, "peer keys": 0, "peer spoken": 0,
               "peer cell": 0, "ours cell where peer cell": 0}
    for i, (keys, both, want) in enumerate(STEPS):
        said = " | ".join(ours[i])
        figures["keys"] += 1
        if ours[i]:
            figures["ours spoken"] += 1
        if not re.search(want, said):
            failures.append("key %d (%s): Orca said %r, which lacks %r" % (i + 1, keys, said, want))
        if not both:
            continue
        figures["peer keys"] += 1
        theirs = " | ".join(peers[i])
        if peers[i]:
            figures["peer spoken"] += 1
        if re.search(CELL, theirs):
            figures["peer cell"] += 1
            if re.search(CELL, said):
                figures["ours cell where peer cell"] += 1
            else:
                failures.append("key %d (%s): the Qt view's speech %r holds the cell's text, "
                                "ours %r does not" % (i + 1, keys, theirs, said))
    print(json.dumps(figures))
    for failure in failures:
        print("FAIL:", failure)
    return not failures


def main():
    if sys.argv[1] == "drive":
        _, _, name, window, log, out = sys.argv
        with open(out, "w") as f:
            json.dump(drive(name, window, log), f, indent=1)
        return 0
    with open(sys.argv[2]) as f:
        ours = json.load(f)
    with open(sys.argv[3]) as f:
        peers = json.load(f)
    return 0 if compare(ours, peers) else 1


if __name__ == "__main__":
    sys.exit(main())
