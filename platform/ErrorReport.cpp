/*
 * Shows caught exceptions in a message box, using a hook and a caption set beforehand and kept for
 * the whole process.
 */
#include "ErrorReport.h"

#include "Exceptions.h"
#include "MessageBox.h"

namespace platform {
namespace {
// A local static is built on first use, so it exists however early a setter runs.
std::function<void()>& BeforeHook() {
  static std::function<void()> hook;
  return hook;
}
std::string& Caption() {
  static std::string caption;
  return caption;
}
}  // namespace

std::string ReportText(std::string_view message) {
  std::string text(message);
  // "Failed" gains a stop, "Failed!" does not. The unsigned cast makes UTF-8 bytes above 127 count
  // as greater.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string FatalSuffix(std::string_view message) {
  return !message.empty() && message.back() != '.' ? "." : "";
}

void SetBeforeErrorReport(std::function<void()> hook) {
  BeforeHook() = std::move(hook);
}
void SetErrorReportCaption(std::string caption) {
  Caption() = std::move(caption);
}
const std::string& ErrorReportCaption() {
  return Caption();
}

void ShowException(const std::exception& error) {
  // Tested first, so an EAbort does not run the hook either.
  if (dynamic_cast<const EAbort*>(&error)) return;
  if (BeforeHook()) BeforeHook()();
  MessageBoxRequest box;
  box.caption = Caption();
  box.text = ReportText(error.what());
  box.icon = MessageIcon::Error;
  box.buttons = MessageButtons::Ok;
  ShowMessageBox(box);
}

// An EAbort also returns false, though nothing is shown.
bool ReportErrors(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ShowException(error);
    return false;
  }
}

}  // namespace platform
