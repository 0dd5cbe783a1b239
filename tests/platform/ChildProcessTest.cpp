// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole program's life in a process of its own: the fatal start-up error, closing the
// main window, a termination signal, the title taken from the program file.
#include <csignal>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/FatalError.h"
#include "platform/FormScaling_p.h"

namespace platform_test {
namespace {

using Strings = std::vector<std::string>;

// Starts out as a crashed run with exit code -1, so a result that was not filled in cannot pass
// for an orderly end.
struct ChildResult {
  QProcess::ExitStatus status = QProcess::CrashExit;
  int exitCode = -1;
  Strings lines;
};

// Starts the test program with one argument, its mode. It returns void because GoogleTest's ASSERT
// macros can be used only in such functions; the process is therefore passed in, and the caller
// keeps it for Finish.
void Start(QProcess& process, const QString& program, const QString& mode,
           const QString& platform = "offscreen") {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", platform);
  // A scaling switch set in the developer's own environment would be inherited by the child and
  // could alter the measurements it prints.
  environment.remove("QT_ENABLE_HIGHDPI_SCALING");
  process.setProcessEnvironment(environment);
  process.start(program, {mode});
  ASSERT_TRUE(process.waitForStarted(30000));
}

// Waits for the end, then collects the status, the exit code and the standard output. It uses
// EXPECT because it has to return a value, so a timeout is recorded while the caller goes on to
// check what there is.
ChildResult Finish(QProcess& process) {
  ChildResult result;
  EXPECT_TRUE(process.waitForFinished(60000));
  result.status = process.exitStatus();
  result.exitCode = process.exitCode();
  // The output ends with a line break, so splitting it leaves an empty last piece; empty pieces
  // are dropped to keep the lists comparable.
  for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) result.lines.push_back(line.toStdString());
  return result;
}

// Runs one mode from start to end. Tests that must act while the child is alive call Start and
// Finish themselves.
ChildResult RunChild(const QString& mode, const QString& program = PLATFORM_TEST_PROGRAM,
                     const QString& platform = "offscreen") {
  QProcess process;
  Start(process, program, mode, platform);
  return Finish(process);
}

// The lines from `first` on.
Strings From(const Strings& lines, const std::string& first) {
  // If the line never appears, the result is an empty list, and the comparison in the caller
  // fails.
  const auto it = std::find(lines.begin(), lines.end(), first);
  return Strings(it, lines.end());
}

// The order of an orderly shutdown: the window is hidden and destroyed first, then the components
// go with the later items before the earlier ones, and the form itself is last because it owns
// them.
const Strings kShutDown = {"Form1 hide",    "Form1 destroy window", "Edit1 destroy",
                           "Grid1 destroy", "Item2 destroy",        "Item1 destroy",
                           "Form1 destroy"};

TEST(ChildProcess, AFatalStartUpErrorShowsTheApplicationErrorBoxAndEndsWithOne) {
  const ChildResult child = RunChild("fatal");
  ASSERT_EQ(child.status, QProcess::NormalExit);
  EXPECT_EQ(child.exitCode, 1);
  // Built with the platform's own functions, so this test fixes how the text is passed to the box
  // and leaves its exact wording to the next one.
  const std::string text = platform::FatalErrorText(
      "EDatabaseError", "platform_test_program",
      platform::CodeLocation("EDatabaseError", "Cannot open the table"), "Cannot open the table");
  std::string escaped;
  // The child prints the message on one line with its line breaks written as \r and \n; the
  // expected text is changed the same way, or Finish would have split it.
  for (const char c : text) escaped += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  EXPECT_EQ(From(child.lines, "Form1 hide"),
            (Strings{"Form1 hide", "Form1 destroy window", "Edit1 destroy", "Grid1 destroy",
                     "Item2 destroy", "Item1 destroy", "Form1 destroy",
                     "box caption=Application Error icon=1 buttons=0 owned=0 text=" + escaped,
                     "Application leave runtime"}))
      << "the part-built window goes first, then the box, then the final clean-up";
  EXPECT_EQ(std::count_if(child.lines.begin(), child.lines.end(),
                          [](const std::string& l) { return l.starts_with("run returned"); }),
            0)
      << "the loop is never reached";
}

TEST(ChildProcess, TheFatalStartUpBoxIsARealMessageBoxWithoutOwner) {
  const ChildResult child = RunChild("fatal-qt");
  ASSERT_EQ(child.status, QProcess::NormalExit);
  EXPECT_EQ(child.exitCode, 1);
  // The text is written out in full here, with the location, so a change in the functions that
  // build it is noticed even though the test above would follow it. parent=0 is the missing owner.
  EXPECT_EQ(From(child.lines, "Form1 destroy"),
            (Strings{"Form1 destroy",
                     "qtbox title=Application Error critical=1 buttons=1 parent=0 "
                     "text=Exception EDatabaseError in module platform_test_program at 9541FC39."
                     "\\r\\nCannot open the table.\\r\\n",
                     "Application leave runtime"}));
}

TEST(ChildProcess, ClosingTheMainWindowEndsTheLoopAndShutsDownWithZero) {
  const ChildResult child = RunChild("close");
  ASSERT_EQ(child.status, QProcess::NormalExit);
  EXPECT_EQ(child.exitCode, 0);
  // After the shutdown come three more lines. "Application destroy" belongs to this orderly end
  // and is absent from the expected output after the fatal error.
  Strings expected = kShutDown;
  expected.push_back("run returned 0");
  expected.push_back("Application leave runtime");
  expected.push_back("Application destroy");
  EXPECT_EQ(From(child.lines, "Form1 hide"), expected);
}

TEST(ChildProcess, ATerminationSignalEndsTheLoopLikeClosing) {
  QProcess process;
  Start(process, PLATFORM_TEST_PROGRAM, "signal");
  std::string seen;
  // The signal must not be sent before the child reports that it is running. peek leaves the
  // output in the buffer, so Finish can still read it all later; seen serves just to search for
  // the word.
  while (seen.find("running\n") == std::string::npos && process.waitForReadyRead(30000))
    seen += process.peek(1 << 20).toStdString();
  // The loop also ends when nothing arrives in time or the child stops, so this tells the two
  // outcomes apart before a signal is sent.
  ASSERT_NE(seen.find("running\n"), std::string::npos);
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  const ChildResult child = Finish(process);
  ASSERT_EQ(child.status, QProcess::NormalExit);
  EXPECT_EQ(child.exitCode, 0);
  Strings expected = kShutDown;
  expected.push_back("run returned 0");
  expected.push_back("Application leave runtime");
  expected.push_back("Application destroy");
  EXPECT_EQ(From(child.lines, "Form1 hide"), expected);
}

// The screen's resolution as the program sees it (an offscreen screen configured to a
// logical 120 pixels per inch): the design's font grows and the controls follow the measured
// text height; the window keeps its designed frame.
TEST(ChildProcess, AScreenAt120PixelsPerInchScalesTheDesign) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile config(dir.filePath("screen.json"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  // A logical 120 against a base of 96 is a scale of 1.25, while dpr 1 keeps Qt from enlarging the
  // pixels itself. What is measured is therefore the platform's own scaling.
  config.write(R"({"screens": [{"name": "shop", "x": 0, "y": 0, "width": 1280,
                   "height": 1024, "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1}]})");
  // Closing writes out buffered data, which must be in the file before the child reads it.
  config.close();
  const ChildResult child =
      RunChild("scaling", PLATFORM_TEST_PROGRAM, "offscreen:configfile=" + config.fileName());
  ASSERT_EQ(child.exitCode, 0);
  const auto line = std::find_if(child.lines.begin(), child.lines.end(),
                                 [](const std::string& l) { return l.starts_with("ppi="); });
  ASSERT_NE(line, child.lines.end());
  int ppi = 0, font = 0, measured = 0;
  int grid[4] = {}, frame[4] = {};
  // Three single numbers and two rectangles of four make eleven conversions; a lower result means
  // that the line's format has changed.
  ASSERT_EQ(
      std::sscanf(line->c_str(), "ppi=%d font=%d measured=%d grid=%d,%d,%d,%d frame=%d,%d,%d,%d",
                  &ppi, &font, &measured, &grid[0], &grid[1], &grid[2], &grid[3], &frame[0],
                  &frame[1], &frame[2], &frame[3]),
      11)
      << *line;
  EXPECT_EQ(ppi, 120);
  EXPECT_EQ(font, -14);
  // The factor is the measured text height over the design's 13, not 120 over 96, so the
  // expectation follows whatever font the machine provides.
  const QRect expected = platform::ScaledBounds(QRect(16, 64, 649, 353), measured, 13);
  EXPECT_EQ(QRect(grid[0], grid[1], grid[2], grid[3]), expected) << *line;
  // A worked case for fonts that measure 16. The left edge 16 becomes 19.7, rounded to 20, and the
  // right edge 665 becomes 818.5, giving 818; the width is their difference, 798, where scaling
  // 649 alone would round to 799.
  if (measured == 16) {
    EXPECT_EQ(expected, QRect(20, 79, 798, 434));
  }
  EXPECT_EQ(QRect(frame[0], frame[1], frame[2], frame[3]), QRect(192, 114, 696, 480));
}

TEST(ChildProcess, TheTitleComesFromTheProgramFilesName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The name has capitals and an extension so that both steps show: the title is "Sales", without
  // the extension and with just the first letter large, while the module keeps "SALES.bin".
  const QString copy = dir.filePath("SALES.bin");
  ASSERT_TRUE(QFile::copy(PLATFORM_TEST_PROGRAM, copy));
  const ChildResult child = RunChild("title", copy);
  EXPECT_EQ(child.exitCode, 0);
  // Compares the whole output, so this mode must not create a form or enter the loop with any
  // trace of it.
  EXPECT_EQ(child.lines, (Strings{"title=Sales module=SALES.bin", "Application destroy"}));
}

}  // namespace
}  // namespace platform_test
