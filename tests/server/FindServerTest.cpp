// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The find bar of the real main window over a server: the same keys as on a file, with an
// index of the server's on the product numbers (answered at once) and without (beside the
// window).
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QTest>
#include <string>

#include "platform/MainThread.h"
#include "tests/server/ServerFixture.h"
#include "tests/server/Till.h"
#include "tests/support/TestSupport.h"
#include "ui/TFindBar.h"

namespace servertest {
namespace {

// The parameter says whether the server has an index on product_no. The same keys must find the
// same sales either way; only AnsweredAtOnce() may differ.
class FindServerTest : public ServerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // Work handed to the main thread is queued on Qt's event loop, so it runs only while a test
    // pumps events, as Settle and Finish do. The poster set before is kept for TearDown to put
    // back.
    previous_ = platform::SetMainThreadPoster([](std::function<void()> work) {
      QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    });
    // Sales S-1, S-3, S-4 and S-7 begin with "c-11" when case is ignored. The rest must be passed
    // by: S-5 differs in its fourth character and S-6 has no product number at all.
    admin->Exec(
        "INSERT INTO \"Sale110\" (sale_no, product_no, product_num) VALUES "
        "('S-1', 'C-111', 1), ('S-2', 'P-01', 1), ('S-3', 'c-112', 1), ('S-4', 'C-11%', 1), "
        "('S-5', 'C-121', 1), ('S-6', NULL, 1), ('S-7', 'C-113', 1), ('S-8', 'P-01s', 1)");
    if (GetParam()) admin->Exec("CREATE INDEX sale_product ON \"Sale110\" (product_no)");
  }
  void TearDown() override {
    platform::SetMainThreadPoster(std::move(previous_));
    ServerTest::TearDown();
  }

  // Several rounds, because work run in one round may queue more for the next.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Has no time limit of its own: a search that never ended would hang the test here.
  static void Finish(ui::TFindBar& bar) {
    while (bar.Searching()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Settle();
  }
  // The key goes to whichever widget has the focus, so Ctrl+F reaches the grid and later keys the
  // bar's text box. It returns only when the search the key started is over.
  static void Key(ui::TFindBar& bar, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    Settle();
    Finish(bar);
  }
  // Each character's search ends before the next is typed, so every prefix is searched for in
  // turn.
  static void Type(ui::TFindBar& bar, const std::string& text) {
    for (char c : text) {
      QTest::keyClick(QApplication::focusWidget(), c);
      Settle();
      Finish(bar);
    }
  }

  testsupport::BoxRecorder boxes;

 private:
  platform::MainThreadPoster previous_;
};

TEST_P(FindServerTest, TypingF3ShiftF3AndEscFindTheSalesOnTheServer) {
  Till till(Location());
  till->Show(Qt::WindowNoState);
  QWidget* window = till->DBGrid1->Widget()->window();
  QApplication::setActiveWindow(window);
  // Without an active window QApplication::focusWidget() is null, and Key and Type would have no
  // target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  till->DBGrid1->Widget()->setFocus();
  auto* bar = dynamic_cast<ui::TFindBar*>(till->FindComponent("FindBar1"));
  ASSERT_NE(bar, nullptr);

  // A changed row is saved before the find leaves it.
  till->ADOQuery2->Edit();
  till->ADOQuery2->FieldByName("etc")->SetAsString("changed");
  Key(*bar, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(QApplication::focusWidget(), bar->TextBox());
  Type(*bar, "c-11");  // S-1 matches and stays: nothing to save yet
  EXPECT_EQ(till.Field("sale_no"), "S-1");
  // "c-112" no longer fits S-1, so the find moves to S-3, and leaving S-1 posts its edit, which
  // the other connection then reads.
  Type(*bar, "2");
  EXPECT_EQ(till.Field("sale_no"), "S-3");
  EXPECT_EQ(bar->AnsweredAtOnce(), GetParam());
  EXPECT_EQ(admin->Rows("SELECT etc FROM \"Sale110\" WHERE sale_no = 'S-1'"),
            (std::vector<std::vector<std::string>>{{"changed"}}));
  // Back to "c-11", which S-3 still fits, so the steps below start from S-3.
  Key(*bar, Qt::Key_Backspace);
  // The matches form a ring, S-1, S-3, S-4, S-7: F3 on S-7 wraps to S-1, Shift+F3 on S-1 wraps
  // back to S-7, and Return goes forward as F3 does.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* sale;
  } steps[] = {{Qt::Key_F3, Qt::NoModifier, "S-4"},
               {Qt::Key_F3, Qt::NoModifier, "S-7"},
               {Qt::Key_F3, Qt::NoModifier, "S-1"},
               {Qt::Key_F3, Qt::ShiftModifier, "S-7"},
               {Qt::Key_Return, Qt::NoModifier, "S-1"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.sale);
    Key(*bar, step.key, step.modifiers);
    EXPECT_EQ(till.Field("sale_no"), step.sale);
  }
  EXPECT_NE(bar->ResultLabel()->text().toStdString().find("Passed the last sale"),
            std::string::npos);
  // In a LIKE pattern a bare underscore stands for any one character and would match "C-111"; here
  // it must be taken literally, so nothing is found and the row stays.
  Type(*bar, "_");
  EXPECT_EQ(bar->ResultLabel()->text().toStdString(),
            "No sale's product number begins with \"c-11_\".");
  EXPECT_EQ(till.Field("sale_no"), "S-1");
  // A text ending in s, which 'ſ' folds as: one of its spellings ends in a character of two
  // bytes.
  bar->TextBox()->clear();
  // S-2's "P-01" fits until the last letter, which only S-8 has.
  Type(*bar, "p-01s");
  EXPECT_EQ(till.Field("sale_no"), "S-8");
  EXPECT_EQ(bar->AnsweredAtOnce(), GetParam());
  Key(*bar, Qt::Key_Escape);
  EXPECT_FALSE(bar->IsOpen());
  EXPECT_EQ(QApplication::focusWidget(), till->DBGrid1->Widget());
  EXPECT_TRUE(boxes.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(, FindServerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Indexed") : std::string("Scanned");
                         });

}  // namespace
}  // namespace servertest
