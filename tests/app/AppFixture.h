// The real main window, TForm1, built from its design over a db2.mdb in a temporary working
// directory, as the program builds it at start-up (without showing it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "tests/support/TestSupport.h"

namespace apptest {

class MainWindow {
 public:
  // Builds the window in `directory` (which holds db2.mdb, or not) and runs its creation
  // handler, as TApplication::CreateForm does.
  explicit MainWindow(const std::filesystem::path& directory);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  TForm1& operator*() const { return *form_; }
  TForm1* operator->() const { return form_; }
  // Destroys the window now, as the shut-down does.
  void Destroy();

 private:
  testsupport::WorkingDirectory cwd_;
  TForm1* form_ = nullptr;
};

// Collects platform::Trace events as "component event".
class TraceLog {
 public:
  TraceLog();
  ~TraceLog();
  std::vector<std::string> events;
  // The events whose kind is one of `kinds` ("loaded", "open", ...), in order.
  std::vector<std::string> Only(const std::vector<std::string>& kinds) const;
};

}  // namespace apptest
