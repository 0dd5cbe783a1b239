// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// sales_startup_bench: the real program's start-up, timed to the grid's first painted rows.
// Run it in a folder holding db2.mdb (or with SALES_DATABASE naming a server) under
// QT_QPA_PLATFORM=offscreen. Prints
//   BENCH first_paint main_ms=N
// and, with BENCH_SCROLL_END=1, then presses Ctrl+End and prints
//   BENCH last_paint main_ms=N
// when the last sale has been painted. With BENCH_KEYS=1 it instead presses Down and then
// Page Down 50 times each, repainting after each press, and prints
//   BENCH down median_ms=M max_ms=X   and   BENCH page_down median_ms=M max_ms=X
// With BENCH_SAVE=1 it instead saves the first sale 20 times, each with another value in its etc
// field, and then adds 20 new sales at the end (as leaving a changed row and a new one does:
// Post, then the grid repainted), and prints
//   BENCH save_changed median_ms=M max_ms=X   and   BENCH save_new median_ms=M max_ms=X
// timing each Post with the repaint after it (the new row's Append and values are not timed).
// With BENCH_FIRST_KEY=1 it instead presses Down as soon as the first paint is done and prints
//   BENCH first_key main_ms=N
// when the moved row has been painted. With BENCH_CLOSE=1 it instead closes the window as soon
// as the first paint is done and prints
//   BENCH close main_ms=N   and, once the window and its components are gone,   BENCH closed
//   main_ms=N
// With BENCH_KEY_PAINT=1 it instead stays open and times each key the window system delivers
// to the paint that shows it (bench::KeyPaintProbe; bench/orca_keys.sh sends the keys).
// Or with BENCH_ACTION=NAME (and BENCH_AFTER_MS=N, default 0) it instead waits N ms after the first
// paint, while the product read goes on, then does one action and prints
//   BENCH action name=NAME after_ms=N ms=T   (T: from the key to the result painted)
// Actions: ctrl_end, ctrl_home (Ctrl+End, then Ctrl+Home; both are printed), page_down,
// scroll_bar (the grid's scroll bar dragged to its end), click (a click a third of the way
// down the rows),
// lookup_list (the colour list opened on the first sale; then Down, printed as
// lookup_list_down; the keys that reach the cell, Right and F2, are printed as right and
// edit), pick_list (the product list opened, and Down in it: pick_list_down),
// ctrl_end_pick_list (Ctrl+End, then the pick list on the last sale, as pick_list above), and
// close (the window closed: prints BENCH close main_ms=N epoch_ms=E, E the wall clock in ms,
// and BENCH closed when the window and its components are gone).
// Then it ends the program normally (exit code 0).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PaintMilestones.h"
#include "app/Unit1.h"
#include "data/DatabaseLocation.h"
#include "data/TField.h"
#include "platform/TApplication.h"

namespace {

// The grid's viewport, where its rows are painted.
QWidget* GridViewport(TForm1& form) {
  auto* area = qobject_cast<QAbstractScrollArea*>(form.DBGrid1->Widget());
  return area ? area->viewport() : form.DBGrid1->Widget();
}

// Reports each milestone once its paint has been done.
class PaintProbe {
 public:
  PaintProbe(TForm1& form, bool scrollEnd, bool keys, bool firstKey, bool close, bool keyPaint,
             bool save, std::string action, int afterMs)
      : form_(form),
        scrollEnd_(scrollEnd),
        keys_(keys),
        firstKey_(firstKey),
        close_(close),
        keyPaint_(keyPaint),
        save_(save),
        action_(std::move(action)),
        afterMs_(afterMs) {}

 private:
  void Painted() {
    if (stage_ == 0) {
      bench::PrintMilestone("first_paint");
      stage_ = 1;
      if (keyPaint_) {
        keyProbe_ = std::make_unique<bench::KeyPaintProbe>(viewport_);
        return;
      }
      if (!action_.empty()) {
        stage_ = 2;
        QTimer::singleShot(afterMs_, [this] { Act(); });
        return;
      }
      if (close_) {
        bench::PrintMilestone("close");
        form_.Window()->close();
        return;
      }
      if (keys_) {
        TimeKey(Qt::Key_Down, "down");
        TimeKey(Qt::Key_PageDown, "page_down");
      }
      if (save_) {
        TimeSaves();
        return Finish();
      }
      if (firstKey_) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(form_.DBGrid1->Widget(), &press);
        viewport_->update();
        return;
      }
      if (!scrollEnd_) return Finish();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
      QApplication::sendEvent(form_.DBGrid1->Widget(), &press);
      viewport_->update();
      return;
    }
    if (stage_ == 1 && firstKey_) {
      bench::PrintMilestone("first_key");
      stage_ = 2;
      return Finish();
    }
    if (stage_ == 1 && scrollEnd_) {
      bench::PrintMilestone("last_paint");
      stage_ = 2;
      Finish();
    }
  }
  // Times `step` (a key or a click) to its result painted on `painted`, and prints it.
  template <typename Step>
  void Timed(const char* name, QWidget* painted, Step step) {
    QElapsedTimer t;
    t.start();
    step();
    if (QWidget* shown = painted ? painted : QApplication::activePopupWidget()) shown->repaint();
    std::printf("BENCH action name=%s after_ms=%d ms=%.2f\n", name, afterMs_,
                static_cast<double>(t.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
  }
  void Send(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
  }
  // Opens the list of column `col` on the first sale, then presses Down in it.
  void OpenList(int col, const char* name, const char* down) {
    QWidget* grid = form_.DBGrid1->Widget();
    Timed("right", viewport_, [&] {
      for (int i = 0; i < col; ++i) Send(grid, Qt::Key_Right);
    });
    Timed("edit", viewport_, [&] { Send(grid, Qt::Key_F2); });
    QLineEdit* editor = form_.DBGrid1->InplaceEditor();
    Timed(name, nullptr, [&] { Send(editor, Qt::Key_Down, Qt::AltModifier); });
    if (!QApplication::activePopupWidget()) {
      std::printf("BENCH action name=%s no list opened\n", name);
      return;
    }
    Timed(down, nullptr, [&] { Send(editor, Qt::Key_Down); });
    Send(editor, Qt::Key_Escape);
  }
  void Act() {
    QWidget* grid = form_.DBGrid1->Widget();
    if (action_ == "close") {
      const auto epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
      std::printf("BENCH close main_ms=%lld epoch_ms=%lld\n",
                  static_cast<long long>(bench::Clock().elapsed()), static_cast<long long>(epoch));
      std::fflush(stdout);
      form_.Window()->close();
      return;
    }
    if (action_ == "ctrl_end" || action_ == "ctrl_home" || action_ == "ctrl_end_pick_list") {
      Timed("ctrl_end", viewport_, [&] { Send(grid, Qt::Key_End, Qt::ControlModifier); });
      if (action_ == "ctrl_home")
        Timed("ctrl_home", viewport_, [&] { Send(grid, Qt::Key_Home, Qt::ControlModifier); });
      if (action_ == "ctrl_end_pick_list") OpenList(0, "pick_list", "pick_list_down");
    } else if (action_ == "page_down") {
      Timed("page_down", viewport_, [&] { Send(grid, Qt::Key_PageDown); });
    } else if (action_ == "scroll_bar") {
      auto* area = qobject_cast<QAbstractScrollArea*>(grid);
      QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
      if (!bar) std::abort();
      Timed("scroll_bar", viewport_, [&] {
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
      });
    } else if (action_ == "click") {
      const QPoint at(viewport_->width() / 3, viewport_->height() / 3);
      Timed("click", viewport_, [&] {
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport_->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport_->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport_, &press);
        QApplication::sendEvent(viewport_, &release);
      });
    } else if (action_ == "lookup_list") {
      OpenList(2, "lookup_list", "lookup_list_down");
    } else if (action_ == "pick_list") {
      OpenList(0, "pick_list", "pick_list_down");
    } else {
      std::fprintf(stderr, "unknown BENCH_ACTION %s\n", action_.c_str());
      std::abort();
    }
    Finish();
  }
  // Presses `key` 50 times, each followed by a synchronous repaint of the grid.
  void TimeKey(Qt::Key key, const char* name) {
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
      QElapsedTimer t;
      t.start();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(form_.DBGrid1->Widget(), &press);
      viewport_->repaint();
      times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    PrintTimes(name, std::move(times));
  }
  // Prints the median and the longest of `times` (milliseconds) as "BENCH <name> ...".
  static void PrintTimes(const char* name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("BENCH %s median_ms=%.3f max_ms=%.3f\n", name, times[times.size() / 2],
                times.back());
    std::fflush(stdout);
  }
  // Saves a changed first sale, then new sales at the end, each Post timed with its repaint.
  void TimeSaves() {
    data::TDataSet& sales = *form_.ADOQuery2;
    std::vector<double> changed;
    for (int i = 0; i < 20; ++i) {
      sales.Edit();
      sales.FieldByName("etc")->SetAsString("bench " + std::to_string(i));
      QElapsedTimer t;
      t.start();
      sales.Post();
      viewport_->repaint();
      changed.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    PrintTimes("save_changed", changed);
    std::vector<double> added;
    const std::string product = sales.FieldByName("product_no")->AsString();
    for (int i = 0; i < 20; ++i) {
      sales.Append();
      sales.FieldByName("sale_no")->SetAsString("B-" + std::to_string(i));
      sales.FieldByName("product_no")->SetAsString(product);
      QElapsedTimer t;
      t.start();
      sales.Post();
      viewport_->repaint();
      added.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    PrintTimes("save_new", added);
  }
  // The pick list is used before the end, so that the peak memory counts the products read
  // in the background (the lookups' copy and the pick list) whatever the timings.
  void Finish() const {
    form_.DBGrid1->Columns()[0]->PickList().Settle();
    QTimer::singleShot(0, [] { platform::Application->Terminate(); });
  }

  TForm1& form_;
  QWidget* viewport_ = GridViewport(form_);
  bool scrollEnd_;
  bool keys_;
  bool firstKey_;
  bool close_;
  bool keyPaint_;
  bool save_;
  std::unique_ptr<bench::KeyPaintProbe> keyProbe_;
  std::string action_;
  int afterMs_;
  int stage_ = 0;
  bench::PaintWatcher watcher_{viewport_, [this] { Painted(); }};
};

}  // namespace

int main(int argc, char* argv[]) {
  bench::Clock().start();
  // As the program does: SALES_DATABASE names a server (or another file) in place of db2.mdb,
  // and a server is connected to while the window is made.
  if (const char* location = std::getenv("SALES_DATABASE"); location && *location)
    data::UseDatabaseLocation(std::string(location));
  data::ConnectAheadToChosenDatabase();
  platform::TApplication application(argc, argv);
  application.Initialize();
  application.CreateForm(Form1);
  const auto flag = [](const char* name) {
    const char* value = std::getenv(name);
    return value && std::string(value) == "1";
  };
  const char* action = std::getenv("BENCH_ACTION");
  const char* after = std::getenv("BENCH_AFTER_MS");
  PaintProbe probe(*Form1, flag("BENCH_SCROLL_END"), flag("BENCH_KEYS"), flag("BENCH_FIRST_KEY"),
                   flag("BENCH_CLOSE"), flag("BENCH_KEY_PAINT"), flag("BENCH_SAVE"),
                   action ? action : "", after ? std::atoi(after) : 0);
  application.Run();
  if (flag("BENCH_CLOSE") || (action && std::string(action) == "close"))
    bench::PrintMilestone("closed");
  return 0;
}
