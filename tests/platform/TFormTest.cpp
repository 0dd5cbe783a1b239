// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/TForm.h"

#include <memory>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "TestComponents.h"
#include "platform/Exceptions.h"
#include "platform/FormScaling_p.h"

namespace platform_test {
namespace {

using Strings = std::vector<std::string>;

class TFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLog();
    InstallTraceSink();
  }
  void TearDown() override { platform::SetTraceSink(nullptr); }

  // The form gets no owner, so the returned pointer alone destroys it, and it does not become the
  // application's main window.
  static std::unique_ptr<TTestForm> MakeForm(std::string design = kFormDesign) {
    NextForm() = {std::move(design)};
    return std::make_unique<TTestForm>(nullptr);
  }
  // Puts the line in front of the Grid1 entry, where it is read as a setting of the form itself.
  // The caller supplies the indentation of two spaces. The design must contain the searched text,
  // otherwise insert throws std::out_of_range.
  static std::string WithSetting(const std::string& line) {
    std::string design = kFormDesign;
    design.insert(design.find("  Grid1:"), line + "\n");
    return design;
  }
};

TEST_F(TFormTest, DesignSettingsReachTheWindow) {
  auto form = MakeForm();
  QWidget* window = form->Window();
  EXPECT_EQ(window->windowTitle(), "Form1");
  EXPECT_EQ(form->DesignedFrame(), QRect(192, 114, 696, 480));
  EXPECT_EQ(window->palette().color(QPalette::Window),
            QGuiApplication::palette().color(QPalette::Button));
  EXPECT_EQ(window->font().family(), "MS Sans Serif");
  // A negative font height is a size in pixels, so -11 becomes a pixel size of 11.
  EXPECT_EQ(window->font().pixelSize(), -form->Font().height);
  EXPECT_FALSE(window->isVisible());
  // After scaling the form reports the screen's resolution and no longer the 96 of its design.
  EXPECT_EQ(form->PixelsPerInch(), form->ScreenPixelsPerInch());
  const auto* grid = form->FindAs<TTestControl>("Grid1");
  EXPECT_EQ(grid->Widget()->parentWidget(), form->ClientArea());
  EXPECT_EQ(grid->Widget()->font(), window->font()) << "controls take the window's font";
}

// Expected values are computed from the actual screen and font, so the test is not tied to one
// display or installed face.
TEST_F(TFormTest, ScalesTheDesignToTheScreen) {
  auto form = MakeForm();
  const int screen = form->ScreenPixelsPerInch();
  // The design asks for -11. At 96 dpi that equals the default and counts as unchanged; at 120 dpi
  // the default is -13, so the same design counts as changed.
  EXPECT_EQ(form->FontChangedByDesign(), platform::DefaultFontHeight(screen) != -11);
  EXPECT_EQ(form->Font().height, platform::ScaledFontHeight(-11, screen, 96, true));
  const int measured = QFontMetrics(form->Font().ToQFont()).height();
  EXPECT_EQ(form->FindAs<TTestControl>("Grid1")->Bounds(),
            platform::ScaledBounds(QRect(16, 64, 649, 353), measured, 13));
  EXPECT_EQ(form->DesignedFrame(), QRect(192, 114, 696, 480)) << "the window is never scaled";
}

// Each variant leaves the height at -11, so at 96 dpi the name, style or colour alone has to set
// the flag.
TEST_F(TFormTest, AFontOtherThanTheDefaultCountsAsChanged) {
  EXPECT_TRUE(MakeForm(WithSetting("  Font.Name = 'Arial'"))->FontChangedByDesign());
  EXPECT_TRUE(MakeForm(WithSetting("  Font.Style = [fsBold]"))->FontChangedByDesign());
  EXPECT_TRUE(MakeForm(WithSetting("  Font.Color = clRed"))->FontChangedByDesign());
}

// The font of -30 measures far more than the designed text height of 13, so the grid would grow
// visibly if scaling still took place.
TEST_F(TFormTest, ScaledFalseKeepsTheDesignAsItIs) {
  auto form = MakeForm(WithSetting("  Scaled = False\n  Font.Height = -30"));
  EXPECT_EQ(form->FindAs<TTestControl>("Grid1")->Bounds(), QRect(16, 64, 649, 353));
  EXPECT_EQ(form->PixelsPerInch(), 96);
}

TEST_F(TFormTest, RunsTheLoadedStepsInOrderAndTheCreationHandlerAfterConstruction) {
  auto form = MakeForm();
  Strings loaded;
  for (const std::string& entry : Log())
    if (entry.ends_with(" loaded")) loaded.push_back(entry);
  EXPECT_EQ(loaded, (Strings{"Form1 loaded", "Grid1 loaded", "Edit1 loaded", "Item1 loaded",
                             "Item2 loaded"}));
  // Plain construction has loaded everything, yet the handler waits for AfterConstruction.
  EXPECT_TRUE(LogWith("FormCreate").empty());
  form->AfterConstruction();
  EXPECT_EQ(LogWith("FormCreate"), Strings{"FormCreate Form1 reading=0 loading=0"});
  // Item1 refers to Item2, which is created after it, so the reference can only be resolved once
  // both exist.
  EXPECT_EQ(form->FindAs<TTestItem>("Item1")->ref, form->FindComponent("Item2"));
}

TEST_F(TFormTest, OldCreateOrderRunsTheCreationHandlerInsideConstruction) {
  std::string design = kFormDesign;
  // 22 is the length of "OldCreateOrder = False", so exactly that setting is replaced.
  design.replace(design.find("OldCreateOrder = False"), 22, "OldCreateOrder = True");
  auto form = MakeForm(design);
  ASSERT_EQ(LogWith("FormCreate").size(), 1u);
  // Both iterators point into the same log, so the greater one is the later entry: the handler
  // runs after the last component has loaded. The size check before it rules out a missing handler
  // entry, whose end iterator would also compare greater.
  EXPECT_GT(std::find(Log().begin(), Log().end(), "FormCreate Form1 reading=0 loading=0"),
            std::find(Log().begin(), Log().end(), "Item2 loaded"));
  form->AfterConstruction();
  EXPECT_EQ(LogWith("FormCreate").size(), 1u) << "the handler runs once";
}

// Covers values out of range, values of the wrong kind, unknown names and properties that a form
// does not have. The bounds differ by setting: Left may be negative, Width may not, and TextHeight
// starts at 1 because scaling divides by it.
TEST_F(TFormTest, RefusesBadWindowSettings) {
  struct Case {
    const char* setting;
    const char* message;
  } cases[] = {
      {"  OnCreate = FormDestroy", "Invalid value for OnCreate: no handler named FormDestroy"},
      {"  Left = 99999", "Invalid value for Left: 99999 is outside -32768..32767"},
      {"  Width = -1", "Invalid value for Width: -1 is outside 0..32767"},
      {"  Caption = Form1", "Invalid value for Caption: a quoted text expected"},
      {"  Color = clPlaid", "Invalid value for Color: clPlaid is not a colour"},
      {"  Font.Height = 0", "Invalid value for Font.Height: a font height is -4096 to 4096"},
      {"  Font.Style = [fsWavy]", "Invalid value for Font.Style: fsWavy is not a font style"},
      {"  Font.Charset = KLINGON_CHARSET", "KLINGON_CHARSET is not a character set"},
      {"  Font.Size = 8", "Error reading Font.Size: Property Size does not exist"},
      {"  Visible = True", "Error reading Form1.Visible: Property Visible does not exist"},
      {"  TextHeight = 0", "Invalid value for TextHeight: 0 is outside 1..10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    try {
      // The constructor must throw EReadError; another exception type is not caught here and fails
      // the test.
      MakeForm(WithSetting(c.setting));
      ADD_FAILURE() << "no error";
    } catch (const platform::EReadError& error) {
      // 17 is where WithSetting's line lands in kFormDesign, so adding or removing design lines
      // above Grid1 changes this number.
      EXPECT_TRUE(error.Message().starts_with("Design line 17: ")) << error.Message();
      EXPECT_NE(error.Message().find(c.message), std::string::npos) << error.Message();
    }
  }
}

TEST_F(TFormTest, DestroysTheWindowThenControlsThenComponentsInReverse) {
  auto form = MakeForm();
  form->Show(Qt::WindowNoState);
  // Drops the entries of building and showing, so the list holds the destruction alone.
  ClearLog();
  form.reset();
  EXPECT_EQ(Log(), (Strings{"Form1 hide", "Form1 destroy window", "destroy widget of Edit1",
                            "Edit1 destroy", "destroy widget of Grid1", "Grid1 destroy",
                            "Item2 destroy", "Item1 destroy", "Form1 destroy"}));
}

TEST_F(TFormTest, OpensAtTheDesignedFrameWithTheFirstControlInTabOrderFocused) {
  auto form = MakeForm();
  form->Show(Qt::WindowNoState);
  QWidget* window = form->Window();
  // Keyboard focus exists only in the active window, so hasFocus() cannot be relied on before this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // frameGeometry() includes the title bar and borders, so the designed position and size apply to
  // the whole frame and not to the client area.
  EXPECT_EQ(window->frameGeometry(), QRect(192, 114, 696, 480));
  EXPECT_TRUE(form->FindAs<TTestControl>("Edit1")->Widget()->hasFocus())
      << "Edit1 has TabOrder 0 although Grid1 was created first";
}

TEST_F(TFormTest, ShowsMaximisedOrMinimisedWhenStartedSo) {
  auto maximised = MakeForm();
  maximised->Show(Qt::WindowMaximized);
  // windowState() is a set of flags, so one bit is tested instead of comparing the whole value.
  EXPECT_TRUE(maximised->Window()->windowState() & Qt::WindowMaximized);
  auto minimised = MakeForm();
  minimised->Show(Qt::WindowMinimized);
  EXPECT_TRUE(minimised->Window()->windowState() & Qt::WindowMinimized);
}

TEST_F(TFormTest, ScrollsWhenTheClientAreaIsSmallerThanTheControls) {
  auto form = MakeForm();
  form->Show(Qt::WindowNoState);
  auto* scroll = form->Window()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Unscaled, the grid reaches to x = 665 and y = 417, well past 300 x 200 in both directions.
  form->Window()->resize(300, 200);
  // Lets pending resize and layout events run, so the scroll bars have their new ranges before
  // they are read.
  QCoreApplication::processEvents();
  EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

  // The scroll area is still there with AutoScroll off, but its ranges must stay at 0 and the
  // controls are simply cut off.
  auto fixed = MakeForm(WithSetting("  AutoScroll = False"));
  fixed->Show(Qt::WindowNoState);
  auto* noScroll = fixed->Window()->findChild<QScrollArea*>();
  fixed->Window()->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(noScroll->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(noScroll->verticalScrollBar()->maximum(), 0);
}

// The main window, by contrast, stays visible when closed and ends Run instead.
TEST_F(TFormTest, ClosingAWindowThatIsNotTheMainWindowHidesIt) {
  auto form = MakeForm();
  form->Show(Qt::WindowNoState);
  form->Close();
  EXPECT_FALSE(form->Window()->isVisible());
}

}  // namespace
}  // namespace platform_test
