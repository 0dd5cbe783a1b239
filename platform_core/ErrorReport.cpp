// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ErrorReport.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

namespace platform {
namespace {
std::function<void()>& BeforeHook() {
  static std::function<void()> hook;
  return hook;
}
std::string& Caption() {
  static std::string caption;
  return caption;
}
struct Queue {
  std::vector<std::string> waiting;
  std::function<void()> schedule;
};
Queue& Reports() {
  static Queue queue;
  return queue;
}
}  // namespace

std::string ReportText(std::string_view message) {
  std::string text(message);
  // Adds a full stop only after a byte above '.', so "Failed" becomes "Failed." while "Done!"
  // stays. The cast makes UTF-8 bytes count as 128 and up instead of negative.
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
  // An EAbort stays silent: neither the hook nor the box runs.
  if (dynamic_cast<const EAbort*>(&error)) return;
  if (BeforeHook()) BeforeHook()();
  MessageBoxRequest box;
  box.caption = Caption();
  box.text = ReportText(error.what());
  box.icon = MessageIcon::Error;
  box.buttons = MessageButtons::Ok;
  ShowMessageBox(box);
}

void QueueReport(std::string message) {
  Queue& queue = Reports();
  // A message equal to one still waiting is dropped.
  if (std::find(queue.waiting.begin(), queue.waiting.end(), message) != queue.waiting.end()) return;
  queue.waiting.push_back(std::move(message));
  // Only the first waiting report schedules: queueing A, A, B leaves A and B waiting after one
  // call.
  if (queue.waiting.size() == 1 && queue.schedule) queue.schedule();
}

void SetReportScheduler(std::function<void()> schedule) {
  Reports().schedule = std::move(schedule);
}

std::vector<std::string> TakeQueuedReports() {
  return std::exchange(Reports().waiting, {});
}

void ShowQueuedReports() {
  // The queue is emptied before the box opens, so a report that arrives meanwhile starts a new
  // batch and schedules again.
  const std::vector<std::string> reports = TakeQueuedReports();
  if (reports.empty()) return;
  std::string text;
  for (std::size_t i = 0; i < reports.size() && i < kShownReports; ++i)
    text += (i ? "\n" : "") + reports[i];
  if (reports.size() > kShownReports)
    text += "\n(and " + std::to_string(reports.size() - kShownReports) + " more)";
  ShowException(std::runtime_error(text));
}

bool ReportErrors(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ShowException(error);
    // An EAbort also gives false, though nothing was shown.
    return false;
  }
}

}  // namespace platform
