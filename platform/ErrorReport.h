// The error report: the one way a caught error is shown to the user.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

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

}  // namespace platform
