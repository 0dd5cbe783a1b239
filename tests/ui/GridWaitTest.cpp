// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The grid while the program waits for another program's lock on the file: the window keeps
// painting, and what the user types and presses meanwhile is applied after the wait, in its
// order. The user's input reaches the program as the window system delivers it, queued
// (QWindowSystemInterface with asynchronous delivery), so the wait decides when it is handled.
#include <qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include "GridFixture.h"
#include "platform/TApplication.h"
#include "platform/Waiting.h"

namespace uitest {
namespace {

struct WaitCase {
  const char* name;
  const char* lock;   // what the other program holds during the wait
  const char* typed;  // typed into the first row before the action
  int key;            // the action that waits
  Qt::KeyboardModifiers modifiers;
  int queuedKey;        // pressed during the wait, then "P-01" typed
  std::string endSale;  // the sale the typed text ends on
};
// A case shows by its name in test output.
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class GridWaitTest : public GridTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  // Counts what the window handles while the wait handler runs: exposures (the window system
  // asking for the picture again), repaints of the grid's cells and key presses.
  class DuringWait : public QObject {
   public:
    DuringWait(const bool& waiting, const QWidget& cells) : waiting_(waiting), cells_(cells) {}
    int exposures = 0;
    int cellPaints = 0;
    int keys = 0;

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (!waiting_) return false;
      if (event->type() == QEvent::Expose) ++exposures;
      if (event->type() == QEvent::Paint && watched == &cells_) ++cellPaints;
      if (event->type() == QEvent::KeyPress) ++keys;
      return false;
    }

   private:
    const bool& waiting_;
    const QWidget& cells_;
  };

  // A key pressed and released at the keyboard, queued by the window system.
  void QueueKey(int key, const QString& text = {}) {
    QWindow* window = form->Window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QEvent::KeyPress, key, Qt::NoModifier, text);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QEvent::KeyRelease, key, Qt::NoModifier, text);
  }
};

// The wait for the lock ran on the main thread without painting, so the window stayed
// blank or stale for seconds (in rollback-journal mode also on a move such as Ctrl+End).
// Regression: the window froze while waiting for another program's lock.
TEST_P(GridWaitTest, TheWindowPaintsWhileWaitingAndInputFollowsInOrder) {
  const WaitCase& c = GetParam();
  Open(300);
  Type(c.typed);
  Sqlite other(path);
  other.Exec(c.lock);
  constexpr int kSteps = 20;  // the other program holds on for this many steps of the wait
  int steps = 0;
  bool waiting = false;
  DuringWait during(waiting, *Grid().Viewport());
  QApplication::instance()->installEventFilter(&during);
  const platform::WaitHandler previous = platform::SetWaitHandler([&] {
    ++steps;
    if (steps == 1) {
      // The window is uncovered, its cells need drawing again, and the user goes on working
      // while the program waits.
      QWindow* window = form->Window()->windowHandle();
      QWindowSystemInterface::handleExposeEvent<QWindowSystemInterface::AsynchronousDelivery>(
          window, QRect(QPoint(0, 0), window->size()));
      Grid().Viewport()->update();
      QueueKey(c.queuedKey);
      for (const char ch : std::string("P-01")) QueueKey(ch, QString(QChar(ch)));
    }
    waiting = true;
    platform::PaintWhileWaiting();
    waiting = false;
    if (steps == kSteps) other.Exec("COMMIT");
  });
  Key(c.key, c.modifiers);
  platform::SetWaitHandler(previous);
  EXPECT_GE(steps, kSteps) << "the action waited for the other program";
  EXPECT_GT(during.exposures, 0) << "the window was shown again while waiting";
  EXPECT_GT(during.cellPaints, 0) << "the cells were painted while waiting";
  EXPECT_EQ(during.keys, 0) << "no input was handled while waiting";
  EXPECT_TRUE(boxes.TakeTexts().empty()) << "the wait ended in time";
  // Now the queued keys, in their order.
  QCoreApplication::processEvents();
  QApplication::instance()->removeEventFilter(&during);
  EXPECT_EQ(CurrentSale(), c.endSale);
  EXPECT_EQ(Grid().EditorText(), "P-01");
  EXPECT_EQ(File("SELECT product_no FROM Sale110 WHERE sale_no IN ('S-1', 'S-2', 'S-3')"
                 " ORDER BY sale_no"),
            (std::vector<std::string>{c.typed[0] ? c.typed : "P-01", "P-02", "P-03"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GridWaitTest,
                         ::testing::Values(
                             // Leaving the row saves it; the other program holds the write lock.
                             WaitCase{"ASaveWaitsForTheWriteLock", "BEGIN IMMEDIATE", "P-02",
                                      Qt::Key_Down, Qt::NoModifier, Qt::Key_Down, "S-3"},
                             // In rollback-journal mode an exclusive lock keeps even readers out.
                             WaitCase{"AMoveWaitsForAnExclusiveLock", "BEGIN EXCLUSIVE", "",
                                      Qt::Key_End, Qt::ControlModifier, Qt::Key_Up, "S-299"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace uitest
