// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A refused change to a cell, met by the program's real message box: the box runs its own
// event loop, which must not run the grid's edit check again (see ui/LaterReport_p.h).
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "GridFixture.h"
#include "platform/QtMessageBox.h"

namespace uitest {
namespace {

// The message-box seam answered by the program's real QMessageBox, which runs its own event
// loop (delivering focus changes and the editor's events) until a timer answers it. A box asked
// for while another is on screen is recorded and answered at once, so that a cascade of boxes
// ends and shows in the count.
class RealBoxes {
 public:
  RealBoxes() {
    previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
      texts.push_back(box.text);
      if (showing_) return platform::MessageAnswer::Ok;
      showing_ = true;
      QTimer::singleShot(100, [] {
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          shown->defaultButton()->click();
      });
      const platform::MessageAnswer answer = platform::ShowQtMessageBox(box);
      showing_ = false;
      return answer;
    });
  }
  ~RealBoxes() { platform::SetMessageBoxHandler(std::move(previous_)); }
  RealBoxes(const RealBoxes&) = delete;
  RealBoxes& operator=(const RealBoxes&) = delete;
  std::vector<std::string> texts;

 private:
  platform::MessageBoxHandler previous_;
  bool showing_ = false;
};

struct RefusalCase {
  const char* name;
  bool typed;  // typed into the closed editor; otherwise made in the editor F2 opens
  std::function<void(QLineEdit& editor)> change;
};
// A case shows by its name in test output.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class GridRefusalTest : public GridTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  QLineEdit& Editor() const { return *Grid().InplaceEditor(); }
};

// On a file opened read-only, a change to the product-number cell is refused with one real
// error box, whatever made it; the box's own event loop does not run the edit check again.
TEST_P(GridRefusalTest, IsReportedOnceThroughTheRealMessageBox) {
  Open();
  const std::string bytes = testsupport::ReadFile(path);
  form->ADOConnection1->Close();
  form->ADOConnection1->SetConnectionString(form->ADOConnection1->ConnectionString() +
                                            ";Mode=Read");
  form->ADOConnection1->Open();
  form->ADOQuery1->Open();
  Sales().Open();
  ASSERT_EQ(boxes.TakeTexts().size(), 1u) << "the notice that the file is read-only";
  form->Show();
  QApplication::clipboard()->setText("Q");
  {
    RealBoxes real;
    if (GetParam().typed) {
      Type("7");
    } else {
      Key(Qt::Key_F2);
      GetParam().change(Editor());
      Settle();
    }
    EXPECT_EQ(real.texts,
              std::vector<std::string>{"ADOQuery2: Cannot modify a read-only dataset. The database "
                                       "file '" +
                                       path +
                                       "' is open read-only because the connection string asks "
                                       "for it (Mode=Read)"});
  }
  ASSERT_TRUE(QTest::qWaitForWindowActive(form->Window())) << "the window is active again";
  EXPECT_EQ(Grid().EditorText(), "P-01");
  EXPECT_FALSE(Grid().CellChanged());
  EXPECT_EQ(Sales().State(), data::TDataSetState::dsBrowse);
  // The grid goes on taking keys.
  Key(Qt::Key_Escape);
  Key(Qt::Key_Down);
  EXPECT_EQ(CurrentSale(), "S-2");
  EXPECT_EQ(testsupport::ReadFile(path), bytes);
  EXPECT_EQ(testsupport::FolderEntries(dir.Path()), std::vector<std::string>{"db2.mdb"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, GridRefusalTest,
    ::testing::Values(RefusalCase{"TypedKey", true, {}},
                      RefusalCase{"CtrlV", false,
                                  [](QLineEdit& e) {
                                    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
                                  }},
                      RefusalCase{"Drop", false, [](QLineEdit& e) { Drop(e, "Q"); }},
                      RefusalCase{"InputMethod", false, [](QLineEdit& e) { Compose(e, "Q"); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace uitest
