// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/FatalError.h"
#include "platform/TApplication.h"

namespace platform_test {
namespace {

// The error report adds a full stop after a last character whose code is above '.'; the
// fatal start-up box after any last character but '.'.
struct FullStopCase {
  const char* message;
  const char* reportText;
  // Only the piece to append, "." or nothing, whereas reportText is the whole message after the
  // rule.
  const char* fatalSuffix;
};

// The rows sit on both sides of '.', code 46: "abc/" ends in 47 and gets a stop in the report,
// "abc-" ends in 45 and gets none, yet the fatal box adds one to both. An empty message has no
// last character and gets nothing from either.
TEST(FullStopRules, ReportAndFatalBoxDiffer) {
  const FullStopCase cases[] = {
      {"abc", "abc.", "."},    {"abc.", "abc.", ""},
      {"abc!", "abc!", "."},   {"abc?", "abc?.", "."},
      {"abc)", "abc)", "."},   {"", "", ""},
      {"abc ", "abc ", "."},   {"say \"x\"", "say \"x\"", "."},
      {"it's'", "it's'", "."}, {"abc-", "abc-", "."},
      {"abc,", "abc,", "."},   {"abc/", "abc/.", "."},
      {"123", "123.", "."},    {"Fehler: Größe", "Fehler: Größe.", "."},
      {"...", "...", ""},
  };
  for (const FullStopCase& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(platform::ReportText(c.message), c.reportText);
    EXPECT_EQ(platform::FatalSuffix(c.message), c.fatalSuffix);
  }
}

struct FatalCase {
  const char* className;
  const char* module;
  std::uint32_t location;
  const char* message;
  const char* text;
};

// The location is padded to eight upper-case hex digits, so 0xF reads 0000000F. "Stop!" becomes
// "Stop!." by the fatal rule, and an empty message still leaves its own blank line.
TEST(FatalErrorText, FollowsTheFixedPattern) {
  const FatalCase cases[] = {
      {"EDatabaseError", "sales", 0x1234ABCDu, "Cannot open the table",
       "Exception EDatabaseError in module sales at 1234ABCD.\r\nCannot open the table.\r\n"},
      {"EReadError", "sales", 0xFu, "Design line 3: bad.",
       "Exception EReadError in module sales at 0000000F.\r\nDesign line 3: bad.\r\n"},
      {"Exception", "a.out", 0u, "", "Exception Exception in module a.out at 00000000.\r\n\r\n"},
      {"EOleSysError", "sales", 0xFFFFFFFFu, "Stop!",
       "Exception EOleSysError in module sales at FFFFFFFF.\r\nStop!.\r\n"},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::FatalErrorText(c.className, c.module, c.location, c.message), c.text);
  }
}

TEST(FatalErrorText, NamesTheErrorClassAndAStableLocation) {
  EXPECT_STREQ(platform::ErrorClassName(platform::EDatabaseError("x")), "EDatabaseError");
  EXPECT_STREQ(platform::ErrorClassName(platform::Exception("x")), "Exception");
  EXPECT_STREQ(platform::ErrorClassName(std::runtime_error("x")), "Exception");
  // The location must read the same in every run and build: a fixed function of the error.
  EXPECT_EQ(platform::CodeLocation("EDatabaseError", "Cannot open the table"), 0x9541FC39u);
  // Class and message both feed the location, so changing either one alone has to change the
  // value.
  EXPECT_NE(platform::CodeLocation("EDatabaseError", "a"),
            platform::CodeLocation("EDatabaseError", "b"));
  EXPECT_NE(platform::CodeLocation("EReadError", "a"), platform::CodeLocation("EAbort", "a"));
  EXPECT_EQ(platform::FatalErrorText(platform::EDatabaseError("Cannot open the table"), "sales"),
            "Exception EDatabaseError in module sales at 9541FC39.\r\nCannot open the table."
            "\r\n");
  // A standard exception takes the name "Exception" for the text and for the location alike.
  EXPECT_EQ(platform::FatalErrorText(std::runtime_error("low"), "sales"),
            platform::FatalErrorText("Exception", "sales",
                                     platform::CodeLocation("Exception", "low"), "low"));
}

struct TitleCase {
  const char* path;
  const char* title;
};

// The name runs from the last slash to the first dot after it, so Sales.Report.exe gives "Sales"
// and .hidden gives nothing. Behind a capital the rest is lowered, beyond ASCII too; U+1D400 takes
// two QChars, so the first character is not simply the first QChar.
TEST(ApplicationTitle, FromTheProgramFileName) {
  const TitleCase cases[] = {
      {"/opt/shop/SALES", "Sales"},
      {"/opt/shop/SALES.EXE", "Sales"},
      {"/opt/shop/sales", "sales"},
      {"/opt/shop/sales.exe", "sales"},
      {"/opt/shop/Sales.Report.exe", "Sales"},
      {"/opt/my.shop/Sales", "Sales"},
      {"sales", "sales"},
      {"/opt/shop/ÄPFEL.bin", "Äpfel"},
      {"/opt/shop/élan", "élan"},
      {"/opt/shop/ПРОДАЖИ", "Продажи"},
      {"/opt/shop/\U0001D400BC", "\U0001D400bc"},
      {"/opt/shop/.hidden", ""},
      {"/opt/shop/", ""},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::ApplicationTitle(QString::fromUtf8(c.path)).toStdString(), c.title);
  }
}

struct ShowStateCase {
  QStringList arguments;
  Qt::WindowState state;
};

// The value is matched without regard to case. An unknown or absent value falls back to the normal
// state, and -qwindowstate overrides an earlier -iconic.
TEST(StartupShowState, FromTheStartArguments) {
  const ShowStateCase cases[] = {
      {{"sales"}, Qt::WindowNoState},
      {{"sales", "-qwindowstate", "maximized"}, Qt::WindowMaximized},
      {{"sales", "-qwindowstate", "Minimized"}, Qt::WindowMinimized},
      {{"sales", "-iconic"}, Qt::WindowMinimized},
      {{"sales", "-qwindowstate", "normal"}, Qt::WindowNoState},
      {{"sales", "-qwindowstate", "sideways"}, Qt::WindowNoState},
      {{"sales", "-qwindowstate"}, Qt::WindowNoState},
      {{"sales", "-iconic", "-qwindowstate", "maximized"}, Qt::WindowMaximized},
  };
  for (const ShowStateCase& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(platform::StartupShowState(c.arguments), c.state);
  }
}

}  // namespace
}  // namespace platform_test
