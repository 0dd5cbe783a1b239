# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""Times, for each key of a short script, how long Orca takes from the key to its first
SPEECH OUTPUT line (the time Orca stamps on the line in its debug log), and how long the
program takes from the same key to the paint that shows it (the BENCH key_paint lines the
program writes to PAINT_LOG, bench/PaintMilestones.h), for one program.

Usage: orca_keys.py NAME WINDOW_ID ORCA_LOG PAINT_LOG
Prints one line per kind of key and measure:
  BENCH orca_speech program=NAME key=K keys=N spoken=S median_ms=M max_ms=X
  BENCH orca_paint program=NAME key=K keys=N painted=P median_ms=M max_ms=X in_program_median_ms=I
(in_program: from the key reaching the program to its paint, without the time xdotool takes to
start and send it).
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


PAINT = re.compile(r"^BENCH key_paint key=\d+ received_us=(\d+) painted_us=(\d+)$", re.M)


def paints(path, offset):
    """(received, painted) in seconds of the wall clock, of the key_paint lines after offset."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as out:
        out.seek(offset)
        text = out.read().decode("utf-8", "replace")
    return [(int(r) / 1e6, int(p) / 1e6) for r, p in PAINT.findall(text)]


def summary(values, form="%.0f"):
    heard = [v for v in values if v is not None]
    return len(heard), (form % statistics.median(heard) if heard else "-",
                        form % max(heard) if heard else "-")


def main():
    name, window, log, paint_log = sys.argv[1:]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False, timeout=10)
    if first_speech(log, 0, 60) is None:
        sys.exit("Orca said nothing after starting")
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=10)
    time.sleep(3)
    times, painted, inside = {}, {}, {}
    for key in KEYS:
        offset, paint_offset = size(log), size(paint_log)
        sent = time.time()
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True, timeout=10)
        spoken = first_speech(log, offset, 5)
        times.setdefault(key, []).append(None if spoken is None else (spoken - sent) * 1000)
        # The paint came long before the speech; a key without speech waited 5 s for it.
        shown = paints(paint_log, paint_offset)
        painted.setdefault(key, []).append((shown[0][1] - sent) * 1000 if shown else None)
        inside.setdefault(key, []).append((shown[0][1] - shown[0][0]) * 1000 if shown else None)
    for key, values in times.items():
        spoken, (median, worst) = summary(values)
        print("BENCH orca_speech program=%s key=%s keys=%d spoken=%d median_ms=%s max_ms=%s" % (
            name, key, len(values), spoken, median, worst))
    for key, values in painted.items():
        shown, (median, worst) = summary(values, "%.1f")
        _, (in_median, _) = summary(inside[key], "%.1f")
        print("BENCH orca_paint program=%s key=%s keys=%d painted=%d median_ms=%s max_ms=%s "
              "in_program_median_ms=%s" % (name, key, len(values), shown, median, worst,
                                           in_median))


if __name__ == "__main__":
    main()
