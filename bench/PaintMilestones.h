// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// What the two start-up benchmarks (ours and the plain Qt view) time by, so that their figures
// compare: one clock started first thing in main(), a milestone counted when the paint that
// shows it has been done, and one line per milestone in the form bench/run.sh reads.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <chrono>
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

// The time from a key the window system delivered to the paint that shows it: once the paints
// of `viewport` that follow a key press have been done, prints
//   BENCH key_paint key=K received_us=R painted_us=P
// K the key's code, R when the key reached the program's widgets and P when its paint was done,
// both in microseconds of the wall clock, so that a driver in another process can set them
// beside the time it sent the key. With a screen reader listening, Qt's bridge holds each key
// until the accessibility registry has answered that no screen reader took it, and then posts a
// copy: R is when that copy arrived. Every key press counts, so the program sends none itself.
class KeyPaintProbe : public QObject {
 public:
  explicit KeyPaintProbe(QWidget* viewport) : watcher_(viewport, [this] { Painted(); }) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The same press goes to the focus widget's parents too.
    if (pending_ && key->timestamp() == timestamp_) return false;
    pending_ = true;
    timestamp_ = key->timestamp();
    key_ = key->key();
    received_ = Now();
    return false;
  }

 private:
  static long long Now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  void Painted() {
    if (!pending_) return;
    pending_ = false;
    std::printf("BENCH key_paint key=%d received_us=%lld painted_us=%lld\n", key_, received_,
                Now());
    std::fflush(stdout);
  }

  PaintWatcher watcher_;
  bool pending_ = false;
  quint64 timestamp_ = 0;
  int key_ = 0;
  long long received_ = 0;
};

}  // namespace bench
