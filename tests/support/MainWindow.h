// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The real main window, TForm1, built from its design over the db2.mdb of a working directory,
// as the program builds it at start-up (without showing it), and a log of the component
// model's trace. The main window's tests, the grid's tests and the reliability tests share it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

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

}  // namespace testsupport
