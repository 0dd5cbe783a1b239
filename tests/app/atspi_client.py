# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the end-to-end scripts that read the running program through the accessibility bus
share, as a screen reader reads it: the events heard since a mark, waits with deadlines, keys
sent with xdotool to the program's window, and the failures collected for the exit.

Usage: listen(WINDOW_ID, event kinds, pause after each key); then wait_for, heard, keys,
check; set_mark() before an action whose events are to be looked at; failures at the end.
"""
import subprocess
import time

import pyatspi
from gi.repository import GLib

events = []  # (kind, role name, accessible name, detail1)
sources = []  # the object of each event
failures = []
_mark = 0
_window = None
_key_pause = 0.0


def _record(event):
    try:
        source = event.source
        events.append((event.type, source.getRoleName(), source.name, event.detail1))
        sources.append(source)
    except Exception:  # an object gone before it was read
        pass


def listen(window, kinds, key_pause=0.0):
    """Starts recording the events of `kinds`; keys go to `window`, each followed by
    `key_pause` seconds of listening."""
    global _window, _key_pause
    _window = window
    _key_pause = key_pause
    for kind in kinds:
        pyatspi.Registry.registerEventListener(_record, kind)


def set_mark():
    """Later calls of heard look only at the events from here on."""
    global _mark
    _mark = len(events)


def pump(seconds):
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(what, predicate, seconds=15):
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        try:
            found = predicate()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.05)
    failures.append("timed out waiting for " + what)
    return None


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def keys(*names):
    subprocess.run(["xdotool", "windowfocus", "--sync", _window], check=False, timeout=10)
    for name in names:
        subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=10)
        if _key_pause:
            pump(_key_pause)


def heard(kind, predicate):
    """The object of the first event of `kind` since the mark whose role, name and detail the
    predicate accepts."""
    for event, source in zip(events[_mark:], sources[_mark:]):
        if event[0].startswith(kind) and predicate(event[1], event[2], event[3]):
            return source
    return None


def find(root, predicate):
    return pyatspi.findDescendant(root, predicate, True)


def application(name="sales"):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None
