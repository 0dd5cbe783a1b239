// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/TApplication.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "TestComponents.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/QtMessageBox.h"
#include "platform/Waiting.h"
#include "tests/support/ScriptedBoxes.h"

namespace platform_test {
namespace {

using platform::Application;
using platform::MessageAnswer;
using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;
using testsupport::ScriptedBoxes;
using Strings = std::vector<std::string>;

// The test program's file name is lower case and has no extension, so module name and title
// coincide here.
TEST(TApplication, TitleAndReportCaptionComeFromTheProgramFile) {
  ASSERT_NE(Application, nullptr);
  EXPECT_EQ(Application->ModuleName(), "platform_tests");
  EXPECT_EQ(Application->Title(), "platform_tests");
  EXPECT_EQ(platform::ErrorReportCaption(), Application->Title());
}

// The icon drawn for the desktop, rendered at the icon theme's sizes and built into the program,
// is the program's icon (its windows carry it: CreateFormTest).
TEST(TApplication, TheProgramsIconComesAtEverySizeOfTheIconTheme) {
  const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

TEST(ErrorReport, ShowsOneErrorBoxCaptionedWithTheTitle) {
  ScriptedBoxes boxes;
  // No answer is queued yet, so a box shown for EAbort would fail the test by itself as well.
  platform::ShowException(platform::EAbort("silent"));
  EXPECT_TRUE(boxes.Shown().empty()) << "EAbort shows nothing";

  boxes.Expect(MessageAnswer::Ok);
  // ReportErrors runs the callable, turns what it throws into a box and returns false, so the
  // error does not reach the caller. The '?' lies above '.', which is why the text ends in "?.".
  EXPECT_FALSE(platform::ReportErrors([] { throw platform::EDatabaseError("Row changed?"); }));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const MessageBoxRequest& box = boxes.Shown()[0];
  EXPECT_EQ(box.caption, Application->Title());
  EXPECT_EQ(box.text, "Row changed?.");
  EXPECT_EQ(box.icon, MessageIcon::Error);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_TRUE(box.ownedByApplication);

  boxes.Expect(MessageAnswer::Ok);
  // An empty message still brings up a box, unlike EAbort, and gets no full stop.
  platform::ShowException(platform::Exception(""));
  EXPECT_EQ(boxes.Shown().back().text, "");
}

// Reports queued in the middle of something (a paint, a move) wait until the event being
// handled is done, then come in one error box; a message queued twice while waiting shows once.
TEST(ErrorReport, QueuedReportsShowOnceAfterTheCurrentEvent) {
  ScriptedBoxes boxes;
  platform::QueueReport("Table 't', row 1: column 'v' holds 'x'");
  platform::QueueReport("Table 't', row 2: column 'v' holds 'y'");
  // Same text as the first report, so it is dropped and the first keeps its place in the order.
  platform::QueueReport("Table 't', row 1: column 'v' holds 'x'");
  EXPECT_TRUE(boxes.Shown().empty()) << "nothing interrupts the event being handled";
  boxes.Expect(MessageAnswer::Ok);
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "Table 't', row 1: column 'v' holds 'x'\nTable 't', row 2: column 'v' holds 'y'");
  EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Error);
  // No answer is queued for this pass: the reports must have left the queue when their box was
  // shown.
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.Shown().size(), 1u) << "each report is shown once";

  // Twelve different reports pass the limit of ten lines: "value 0" to "value 9" are listed and
  // the remaining two are only counted.
  for (int i = 0; i < 12; ++i) platform::QueueReport("value " + std::to_string(i));
  boxes.Expect(MessageAnswer::Ok);
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_TRUE(boxes.Shown()[1].text.starts_with("value 0\nvalue 1\n"));
  EXPECT_TRUE(boxes.Shown()[1].text.ends_with("value 9\n(and 2 more)")) << boxes.Shown()[1].text;
}

// The application asked for the queued reports to be shown by a posted event, which the
// wait for another program's lock delivers while it repaints, so the box came up in the middle
// of a save or a cancel, its own event loop free to reach the dataset being saved.
// Regression: a queued report's box came up in the middle of a save waiting for a lock.
TEST(ErrorReport, AQueuedReportWaitsUntilTheWaitForAnotherProgramIsOver) {
  ScriptedBoxes boxes;
  platform::QueueReport("Table 't', row 3: column 'v' holds 'z'");
  // Several passes, since a box might slip out on a later one. The report has to survive them all
  // and appear only when ordinary event handling resumes.
  for (int step = 0; step < 3; ++step) platform::WhileWaiting();
  EXPECT_TRUE(boxes.Shown().empty()) << "no box from inside the wait";
  boxes.Expect(MessageAnswer::Ok);
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Table 't', row 3: column 'v' holds 'z'");
}

// A widget that kept the mouse grab would take the clicks meant for the box, so the grab has to be
// gone by the time the handler is called.
TEST(ErrorReport, CancelsAMouseCaptureFirst) {
  QWidget widget;
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  widget.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &widget);
  // Starts as the widget, not null, so the final check also fails if the handler is never called.
  QWidget* grabberDuringBox = &widget;
  const auto previous = platform::SetMessageBoxHandler([&](const MessageBoxRequest&) {
    grabberDuringBox = QWidget::mouseGrabber();
    return MessageAnswer::Ok;
  });
  platform::ShowException(platform::EDatabaseError("x"));
  // Put back before the check, because the handler is global and this one refers to locals of the
  // test.
  platform::SetMessageBoxHandler(previous);
  EXPECT_EQ(grabberDuringBox, nullptr);
}

// The Qt handler: the box is found while it runs, checked, and answered as a person would.
struct QtBoxCase {
  const char* name;
  MessageButtons buttons;
  MessageIcon icon;
  QMessageBox::Icon qtIcon;
  int key;  // Qt::Key_Escape, Qt::Key_Return, or 0 to click Cancel
  MessageAnswer answer;
};

TEST(QtMessageBox, ShowsTheRequestAndReturnsTheAnswer) {
  const QtBoxCase cases[] = {
      {"OK by Enter", MessageButtons::Ok, MessageIcon::Error, QMessageBox::Critical, Qt::Key_Return,
       MessageAnswer::Ok},
      {"OK alone, Esc", MessageButtons::Ok, MessageIcon::Information, QMessageBox::Information,
       Qt::Key_Escape, MessageAnswer::Ok},
      {"OK is the default", MessageButtons::OkCancel, MessageIcon::Question, QMessageBox::Question,
       Qt::Key_Return, MessageAnswer::Ok},
      {"Esc cancels", MessageButtons::OkCancel, MessageIcon::Warning, QMessageBox::Warning,
       Qt::Key_Escape, MessageAnswer::Cancel},
      {"Cancel clicked", MessageButtons::OkCancel, MessageIcon::None, QMessageBox::NoIcon, 0,
       MessageAnswer::Cancel},
  };
  for (const QtBoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool inspected = false;
    // ShowQtMessageBox does not return until the box is answered, so the checks are scheduled
    // first and run from the box's own event loop. The references captured here stay valid because
    // the call ends within the same pass of the loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Inside the lambda a failed ASSERT leaves only the lambda; the test itself goes on.
      ASSERT_NE(box, nullptr);
      inspected = true;
      EXPECT_EQ(box->windowTitle(), "Caption");
      EXPECT_EQ(box->text(), "Delete record?\n<b>not bold</b>");
      // Plain text keeps the tags in the message visible as typed; with automatic detection Qt
      // could render them as markup.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->icon(), c.qtIcon);
      EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
      EXPECT_EQ(box->buttons().size(), c.buttons == MessageButtons::Ok ? 1 : 2);
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
      if (c.key) {
        QTest::keyClick(box, static_cast<Qt::Key>(c.key));
      } else {
        box->button(QMessageBox::Cancel)->click();
      }
    });
    MessageBoxRequest request;
    request.caption = "Caption";
    request.text = "Delete record?\n<b>not bold</b>";
    request.icon = c.icon;
    request.buttons = c.buttons;
    EXPECT_EQ(platform::ShowQtMessageBox(request), c.answer);
    // Without this a callback that stopped early, or never ran, could go unnoticed.
    EXPECT_TRUE(inspected);
  }
}

// Gives each test an empty log and a null Form1, the reference that CreateForm fills.
class CreateFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLog();
    InstallTraceSink();
    Form1 = nullptr;
  }
  void TearDown() override {
    // The sink goes first, so deleting a leftover form is not traced. Form1 must be null or a live
    // form here, since it is deleted.
    platform::SetTraceSink(nullptr);
    delete Form1;
    Form1 = nullptr;
  }
};

// The form can already be reached through Form1 while it is being built, so the log starts with
// "reference set". The creation handler runs after reading and loading have ended, shown by both
// flags being 0.
TEST_F(CreateFormTest, SetsTheReferenceFirstRunsTheHandlerAndCreatesTheHiddenNativeWindow) {
  NextForm() = {kFormDesign};
  Application->CreateForm(Form1);
  ASSERT_NE(Form1, nullptr);
  EXPECT_EQ(Log().front(), "reference set");
  EXPECT_EQ(LogWith("FormCreate"), Strings{"FormCreate Form1 reading=0 loading=0"});
  // internalWinId() only reports an existing native window, whereas winId() would create one and
  // make the check pass by itself.
  EXPECT_NE(Form1->Window()->internalWinId(), 0u);
  EXPECT_FALSE(Form1->Window()->isVisible());
  EXPECT_EQ(Application->MainForm(), Form1) << "the first window created is the main window";
  EXPECT_EQ(Form1->Owner(), Application);
  EXPECT_EQ(Form1->Window()->windowTitle(), "Form1");
  // The window title comes from the design, but the icon text is the application's title.
  EXPECT_EQ(Form1->Window()->windowIconText().toStdString(), Application->Title());
  EXPECT_FALSE(Form1->Window()->windowIcon().isNull());
  EXPECT_EQ(Form1->Window()->windowIcon().availableSizes(),
            QApplication::windowIcon().availableSizes());
}

// The second value of NextForm() makes construction fail. The error must reach the caller, and
// neither the reference, the component list nor the main form may still point at the destroyed
// window.
TEST_F(CreateFormTest, AFailingConstructionDestroysThePartWindowAndClearsTheReference) {
  NextForm() = {kFormDesign, true};
  ClearLog();
  EXPECT_THROW(Application->CreateForm(Form1), platform::EDatabaseError);
  EXPECT_EQ(Form1, nullptr);
  EXPECT_TRUE(Application->Components().empty());
  EXPECT_EQ(Application->MainForm(), nullptr);
  // Construction has logged entries of its own, so the comparison starts where the destruction
  // begins. The window goes first, then the controls and the other components, each group in
  // reverse order of creation.
  const auto hide = std::find(Log().begin(), Log().end(), "Form1 hide");
  ASSERT_NE(hide, Log().end());
  EXPECT_EQ(Strings(hide, Log().end()),
            (Strings{"Form1 hide", "Form1 destroy window", "destroy widget of Edit1",
                     "Edit1 destroy", "destroy widget of Grid1", "Grid1 destroy", "Item2 destroy",
                     "Item1 destroy", "Form1 destroy"}));
}

// The third value makes only the creation handler fail. By then the form is complete, so the error
// is shown in a box and CreateForm returns normally with the window kept.
TEST_F(CreateFormTest, AnErrorOfTheCreationHandlerIsReportedAndCreationGoesOn) {
  ScriptedBoxes boxes;
  boxes.Expect(MessageAnswer::Ok);
  NextForm() = {kFormDesign, false, true};
  Application->CreateForm(Form1);
  ASSERT_NE(Form1, nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Creation failed?.");
  EXPECT_NE(Form1->Window()->internalWinId(), 0u);
}

TEST_F(CreateFormTest, RunReportsErrorsOfEventsAndEndsWhenTheMainWindowIsClosed) {
  ScriptedBoxes boxes;
  boxes.Expect(MessageAnswer::Ok);
  NextForm() = {kFormDesign};
  Application->CreateForm(Form1);
  bool visibleAfterClose = false;
  // Thrown from an event inside Run, the error must end up in a box and leave the loop running, so
  // that the next timer can still close the window.
  QTimer::singleShot(0, [] { throw platform::EDatabaseError("Save refused"); });
  QTimer::singleShot(0, [&] {
    // CreateForm left the window hidden, so Run must have shown it.
    EXPECT_TRUE(Form1->Window()->isVisible());
    Form1->Window()->close();
    visibleAfterClose = Form1->Window()->isVisible();
    // Drops the entries made so far, leaving just those of the shut-down that Run performs before
    // it returns. Without the reset to null after Run, TearDown would delete the form a second
    // time.
    ClearLog();
  });
  EXPECT_EQ(Application->Run(), 0);
  Form1 = nullptr;  // destroyed by Run's shut-down
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(visibleAfterClose) << "closing neither hides nor destroys the window";
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Save refused.");
  EXPECT_EQ(Log(), (Strings{"Form1 hide", "Form1 destroy window", "destroy widget of Edit1",
                            "Edit1 destroy", "destroy widget of Grid1", "Grid1 destroy",
                            "Item2 destroy", "Item1 destroy", "Form1 destroy"}));
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_TRUE(Application->Components().empty());
}

}  // namespace
}  // namespace platform_test
