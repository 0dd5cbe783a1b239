// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LaterReport_p.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <exception>
#include <utility>

#include "platform/ErrorReport.h"

namespace ui {
namespace {

struct Report {
  QPointer<QObject> context;
  std::exception_ptr error;
  std::function<void()> afterShown;
};

struct Reports {
  std::deque<Report> waiting;
  bool showing = false;
  QPointer<QTimer> timer;
};

Reports& State() {
  static Reports reports;
  return reports;
}

void ShowWaiting() {
  Reports& reports = State();
  // A box on screen shows the rest once it is closed.
  if (reports.showing) return;
  reports.showing = true;
  struct Done {
    ~Done() { State().showing = false; }
  } done;
  while (!reports.waiting.empty()) {
    Report next = std::move(reports.waiting.front());
    reports.waiting.pop_front();
    if (!next.context) continue;
    try {
      std::rethrow_exception(next.error);
    } catch (const std::exception& error) {
      platform::ShowException(error);
    }
    if (next.context && next.afterShown) next.afterShown();
  }
}

// A timer rather than a queued call: the wait for another program's lock delivers posted
// events but no timers.
QTimer& Timer() {
  Reports& reports = State();
  if (!reports.timer) {
    reports.timer = new QTimer(QCoreApplication::instance());
    reports.timer->setSingleShot(true);
    reports.timer->setInterval(0);
    QObject::connect(reports.timer, &QTimer::timeout, [] { ShowWaiting(); });
  }
  return *reports.timer;
}

}  // namespace

bool ReportLater(QObject& context, const std::function<void()>& action,
                 std::function<void()> afterShown) {
  try {
    action();
    return true;
  } catch (const std::exception&) {
    State().waiting.push_back({&context, std::current_exception(), std::move(afterShown)});
    if (!State().showing) Timer().start();
    return false;
  }
}

bool IsReportPending() {
  const Reports& reports = State();
  return reports.showing || !reports.waiting.empty();
}

}  // namespace ui
