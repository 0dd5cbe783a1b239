# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Times, for each key of a short script, how long Orca takes from the key to its first
SPEECH OUTPUT line (the time Orca stamps on the line in its debug log) for one program.

Usage: orca_keys.py NAME WINDOW_ID ORCA_LOG
Prints one line per kind of key:  BENCH orca_speech program=NAME key=K keys=N spoken=S
median_ms=M max_ms=X
"""
import datetime
import os
import re
import statistics
import subprocess
import sys
import time

KEYS = ["Down"] * 30 + ["Up"] * 10 + ["Next"] * 10 + ["Prior"] * 5
LINE = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d{6}) - SPEECH OUTPUT: '", re.M)


def stamps(path, offset):
    if not os.path.exists(path):  # Orca has not opened its log yet
        return []
    with open(path, "rb") as log:
        log.seek(offset)
        text = log.read().decode("utf-8", "replace")
    today = datetime.date.today()
    return [datetime.datetime(today.year, today.month, today.day, int(h), int(m), int(s),
                              int(us)).timestamp() for h, m, s, us in LINE.findall(text)]


def size(path):
    if not os.path.exists(path):
        return 0
    with open(path, "rb") as log:
        return log.seek(0, 2)


def first_speech(path, offset, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        heard = stamps(path, offset)
        if heard:
            time.sleep(0.6)  # the rest of what the key says, before the next key
            return heard[0]
        time.sleep(0.02)
    return None


def main():
    name, window, log = sys.argv[1:]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, timeout=10)
    if first_speech(log, 0, 60) is None:
        sys.exit("Orca said nothing after starting")
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=10)
    time.sleep(3)
    times = {}
    for key in KEYS:
        offset = size(log)
        sent = time.time()
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True, timeout=10)
        spoken = first_speech(log, offset, 5)
        times.setdefault(key, []).append(None if spoken is None else (spoken - sent) * 1000)
    for key, values in times.items():
        heard = [v for v in values if v is not None]
        print("BENCH orca_speech program=%s key=%s keys=%d spoken=%d median_ms=%s max_ms=%s" % (
            name, key, len(values), len(heard),
            "%.0f" % statistics.median(heard) if heard else "-",
            "%.0f" % max(heard) if heard else "-"))


if __name__ == "__main__":
    main()
