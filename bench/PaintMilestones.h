// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the two start-up benchmarks (ours and the plain Qt view) time by, so that their figures
// compare: one clock started first thing in main(), a milestone counted when the paint that
// shows it has been done, and one line per milestone in the form bench/run.sh reads.
#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <utility>

namespace bench {

// The program's clock: main() starts it before anything else.
inline QElapsedTimer& Clock() {
  static QElapsedTimer clock;
  return clock;
}

// Prints "BENCH <milestone> main_ms=N", N the milliseconds since the clock started.
inline void PrintMilestone(const char* milestone) {
  std::printf("BENCH %s main_ms=%lld\n", milestone, static_cast<long long>(Clock().elapsed()));
  std::fflush(stdout);
}

// Calls `painted` once the paints of `viewport` in one pass of the event loop have been done,
// from the event loop, so that the frame they make is complete.
class PaintWatcher : public QObject {
 public:
  PaintWatcher(QWidget* viewport, std::function<void()> painted)
      : viewport_(viewport), painted_(std::move(painted)) {
    viewport_->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == viewport_ && event->type() == QEvent::Paint && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        painted_();
      });
    }
    return false;
  }

 private:
  QWidget* viewport_;
  std::function<void()> painted_;
  bool pending_ = false;
};

}  // namespace bench
