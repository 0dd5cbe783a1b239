// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A db2.mdb that the person at the till may only read, met by the real main window: the
// file's permissions forbid writing it, its folder's forbid the journal beside it, or it lies
// on a file system mounted read-only. The program says so once at start-up, with the reason;
// each attempt to change a row (typing into a cell, Insert, Down past the last row,
// Ctrl+Delete, picking from the product list) is refused with a message saying why; the file
// keeps every byte and nothing appears beside it.
//
// Root may write any file, so the session runs in a child copy of this test program: as the
// user nobody (setpriv) for the permission cases, and in a mount namespace of its own, over a
// tmpfs remounted read-only, for the mount. A developer who is not root runs it as himself
// (and in a user namespace for the mount).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "data/TADOQuery.h"
#include "tests/reliability/SalesFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MainWindow.h"
#include "ui/TDBGrid.h"

namespace reliability {
namespace {

using testsupport::ChildProcess;

namespace fs = std::filesystem;
using testsupport::TempDir;

// Set in the child: the folder holding the db2.mdb the session opens.
constexpr const char* kSessionFolder = "SALES_READ_ONLY_SESSION";

enum class Bar { File, Folder, Mount };

struct ReadOnlyCase {
  const char* name;
  Bar bar;              // what may not be written
  const char* journal;  // the file's journal mode: "delete" or "wal"
  // Why the file opens read-only, as the messages word it, for the folder `folder`.
  std::function<std::string(const std::string& folder)> because;
};
void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
  *os << c.name;
}

using testsupport::FolderEntries;
using testsupport::ReadFile;

// Sends a key to the widget that has the focus (the grid or its cell editor), then lets the
// event loop run what the key left for after its handler (a refusal's report).
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// What the child does: start the program's window over the file and try every kind of edit.
void RunSession(const std::string& folder, const ReadOnlyCase& c) {
  const std::string path = folder + "/db2.mdb";
  const std::string bytes = ReadFile(path);
  ASSERT_FALSE(bytes.empty());
  ASSERT_FALSE(::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK) == 0)
      << "the session may write " << path << "; nothing would be tested";
  const std::string because = c.because(folder);
  const std::string refusal = "ADOQuery2: Cannot modify a read-only dataset. The database file '" +
                              path + "' is open read-only because " + because;
  testsupport::BoxRecorder boxes;
  {
    testsupport::MainWindow window(folder);
    window->Show(Qt::WindowNoState);
    QApplication::setActiveWindow(window->Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->Window()));
    window->DBGrid1->Widget()->setFocus();
    QApplication::processEvents();

    // Once at start-up: the notice, as information.
    const std::vector<platform::MessageBoxRequest> notice = boxes.Take();
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].text, "The database file '" + path +
                                  "' has been opened read-only because " + because +
                                  ". You can see its data, but no change can be saved.");
    EXPECT_EQ(notice[0].icon, platform::MessageIcon::Information);
    ASSERT_TRUE(window->ADOQuery2->Active());
    const std::string firstSale = window->ADOQuery2->FieldByName("sale_no")->AsString();

    struct Attempt {
      const char* name;
      std::function<void()> act;
    };
    const Attempt attempts[] = {
        {"typing into a cell", [] { Key(Qt::Key_7); }},
        {"Insert", [] { Key(Qt::Key_Insert); }},
        {"Ctrl+Delete", [] { Key(Qt::Key_Delete, Qt::ControlModifier); }},
        {"Down past the last row",
         [&] {
           Key(Qt::Key_End, Qt::ControlModifier);
           EXPECT_TRUE(boxes.Take().empty()) << "moving to the last row is no edit";
           Key(Qt::Key_Down);
         }},
        {"picking from the product list",
         [&] {
           Key(Qt::Key_Home, Qt::ControlModifier);
           Key(Qt::Key_Home);
           Key(Qt::Key_F2);
           Key(Qt::Key_Down, Qt::AltModifier);
           Key(Qt::Key_Down);
           Key(Qt::Key_Return);
         }},
    };
    for (const Attempt& attempt : attempts) {
      SCOPED_TRACE(attempt.name);
      attempt.act();
      const std::vector<platform::MessageBoxRequest> shown = boxes.Take();
      ASSERT_EQ(shown.size(), 1u) << "one refusal, and no delete confirmation before it";
      // The error report ends a message with a full stop.
      EXPECT_EQ(shown[0].text, refusal + ".");
      EXPECT_EQ(shown[0].icon, platform::MessageIcon::Error);
      EXPECT_EQ(window->ADOQuery2->State(), data::TDataSetState::dsBrowse);
      Key(Qt::Key_Escape);
    }
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(window->ADOQuery2->FieldByName("sale_no")->AsString(), firstSale);
    EXPECT_TRUE(boxes.Take().empty());
  }
  EXPECT_EQ(ReadFile(path), bytes) << "the file changed";
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"db2.mdb"});
}

// The arguments that run this test alone in a child, as the case needs.
std::vector<std::string> ChildCommand(const ReadOnlyCase& c, const std::string& folder,
                                      const std::string& source) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  const bool root = ::geteuid() == 0;
  if (c.bar == Bar::Mount) {
    // $0 the mount point, $1 the file, $2 this program, $3 the filter.
    std::vector<std::string> command{"/usr/bin/unshare", "--mount", "--propagation", "private"};
    if (!root) command.insert(command.begin() + 1, "--map-root-user");
    for (const char* word :
         {"/bin/sh", "-c",
          "mount -t tmpfs -o size=4m tmpfs \"$0\" && cp \"$1\" \"$0/db2.mdb\" && "
          "mount -o remount,ro \"$0\" && exec \"$2\" \"$3\""})
      command.emplace_back(word);
    for (const std::string& word : {folder, source, self, filter}) command.push_back(word);
    return command;
  }
  if (!root) return {self, filter};
  return {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", self, filter};
}

class ReadOnlyUserTest : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyUserTest, IsAnnouncedOnceAndEveryEditIsRefusedWithTheReason) {
  const ReadOnlyCase& c = GetParam();
  if (const char* folder = std::getenv(kSessionFolder)) {
    RunSession(folder, c);
    return;
  }
  TempDir dir;
  const bool mount = c.bar == Bar::Mount;
  const std::string folder = mount ? dir.File("mount") : dir.File("shop");
  const std::string source = dir.File("source.mdb");
  CreateSalesFile(source, 3, c.journal);
  fs::create_directory(folder);
  if (!mount) fs::copy_file(source, folder + "/db2.mdb");
  // The child must reach the folder; what it may not do is write the file or the folder.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto reachable =
      readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if (c.bar == Bar::File) fs::permissions(folder + "/db2.mdb", readable);
  if (c.bar == Bar::Folder) {
    fs::permissions(folder + "/db2.mdb", readable | fs::perms::owner_write |
                                             fs::perms::group_write | fs::perms::others_write);
  }
  fs::permissions(folder, reachable);
  const std::string before = mount ? "" : ReadFile(folder + "/db2.mdb");

  ::setenv(kSessionFolder, folder.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<std::string> output;
  int status = -1;
  {
    ChildProcess child(ChildCommand(c, folder, source));
    ::unsetenv(kSessionFolder);
    output = child.Read(std::chrono::seconds(120));
    const std::vector<std::string> rest = child.ReadToEnd();
    output.insert(output.end(), rest.begin(), rest.end());
    status = child.Wait();
  }
  std::string text;
  for (const std::string& line : output) text += line + "\n";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
  if (!mount) {
    EXPECT_EQ(ReadFile(folder + "/db2.mdb"), before);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"db2.mdb"});
  }
  fs::permissions(folder, fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ReadOnlyUserTest,
    testing::Values(ReadOnlyCase{"File", Bar::File, "delete",
                                 [](const std::string&) {
                                   return std::string("you do not have permission to write it");
                                 }},
                    ReadOnlyCase{"Folder", Bar::Folder, "delete",
                                 [](const std::string& folder) {
                                   return "you do not have permission to write in its folder '" +
                                          folder + "', where saving makes its journal file";
                                 }},
                    ReadOnlyCase{"Mount", Bar::Mount, "delete",
                                 [](const std::string&) {
                                   return std::string(
                                       "it lies on a file system that is mounted read-only");
                                 }},
                    // A file in write-ahead-log mode needs a -shm file beside it even to be
                    // read; where none can be made, it is read as it stands.
                    ReadOnlyCase{"FolderWriteAheadLog", Bar::Folder, "wal",
                                 [](const std::string& folder) {
                                   return "you do not have permission to write in its folder '" +
                                          folder + "', where saving makes its journal file";
                                 }},
                    ReadOnlyCase{"MountWriteAheadLog", Bar::Mount, "wal",
                                 [](const std::string&) {
                                   return std::string(
                                       "it lies on a file system that is mounted read-only");
                                 }}),
    [](const testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
