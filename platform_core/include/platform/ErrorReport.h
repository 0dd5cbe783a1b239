// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The error report: the one way a caught error is shown to the user.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text the error report shows for `message`: a full stop is added when the message is
// not empty and its last character's code is greater than that of '.'.
std::string ReportText(std::string_view message);
// The fatal start-up box's rule: a full stop after any last character but '.'.
std::string FatalSuffix(std::string_view message);

// Called before a box is shown (the application cancels a mouse capture there).
void SetBeforeErrorReport(std::function<void()> hook);
// The application title used as the report's caption.
void SetErrorReportCaption(std::string caption);
const std::string& ErrorReportCaption();

// Shows `error` in a modal box captioned with the application title, error icon, one OK
// button. EAbort shows nothing. Any std::exception is accepted; its what() is the message.
void ShowException(const std::exception& error);
// Calls `action`; an exception it throws goes to the error report and is not rethrown.
// Returns false when an error was reported.
bool ReportErrors(const std::function<void()>& action);

// Reports that must not interrupt what the program is doing (a paint, a move), such as a
// stored value that does not fit its column (the engine reports each such value once).
// QueueReport keeps the message (once, while it waits) and asks the scheduler (the
// application, which runs ShowQueuedReports once the current event is handled) to show what
// is queued. Without a scheduler the messages wait for ShowQueuedReports.
void QueueReport(std::string message);
void SetReportScheduler(std::function<void()> schedule);
// Shows every queued message in one error report (the first kShownReports of them, then how
// many more), and empties the queue.
inline constexpr std::size_t kShownReports = 10;
void ShowQueuedReports();
// The queued messages, taken from the queue without being shown.
std::vector<std::string> TakeQueuedReports();

}  // namespace platform
