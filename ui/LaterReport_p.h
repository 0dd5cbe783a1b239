// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The error report of the grid, its cell editor and its drop-down lists, shown once the event
// that met the error has been handled.
//
// An error report is a modal box with an event loop of its own. Shown from inside a handler,
// that loop delivers what re-enters the handler: the focus moving to the box and back, the
// editor's own events, input already queued. The editor's check of a changed text ran again
// for each of them while the refused text was still in the editor, and every run opened one
// more box on top of the last. So these handlers only note the error; the box comes from a
// zero timer once control is back in the event loop that delivered the event (the wait for
// another program's lock runs no timers, so it never comes up during a save).
//
// While a report waits or is on screen, the grid and its editor take no input (it was given
// before the user could read the report, as a modal box takes the input given while it is up)
// and run no edit check: one key, paste, drop or input-method commit gives one report.
#pragma once

#include <QObject>
#include <functional>

namespace ui {

// Calls `action`. An error it raises goes to the error report (platform::ShowException) after
// the current event has been handled; `afterShown` runs once its box has been closed. Both are
// dropped when `context` is destroyed before then. Reports made while one is on screen follow
// it, one box at a time. Returns false when `action` raised.
bool ReportLater(QObject& context, const std::function<void()>& action,
                 std::function<void()> afterShown = {});

// Whether a report made by ReportLater waits to be shown or is on screen.
bool IsReportPending();

}  // namespace ui
