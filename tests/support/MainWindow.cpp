// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/MainWindow.h"

#include <algorithm>

#include "platform/TComponent.h"

namespace testsupport {

// cwd_ is initialised before this body runs, so the form is built with the working directory in
// place. Form1 is set before AfterConstruction, so the global already names this window while that
// runs.
MainWindow::MainWindow(const std::filesystem::path& directory) : cwd_(directory) {
  form_ = new TForm1(nullptr);
  Form1 = form_;
  form_->AfterConstruction();
}

MainWindow::~MainWindow() {
  Destroy();
}

// Clearing form_ lets the destructor call this again after an explicit Destroy, as deleting null
// does nothing.
void MainWindow::Destroy() {
  delete form_;
  form_ = nullptr;
  Form1 = nullptr;
}

TraceLog::TraceLog() {
  platform::SetTraceSink([this](std::string_view component, std::string_view event) {
    events.push_back(std::string(component) + " " + std::string(event));
  });
}

TraceLog::~TraceLog() {
  platform::SetTraceSink(nullptr);
}

std::vector<std::string> TraceLog::Only(const std::vector<std::string>& kinds) const {
  std::vector<std::string> out;
  for (const auto& e : events) {
    // The kind is what follows the first space: "ADOQuery1 open" gives "open".
    const std::string kind = e.substr(e.find(' ') + 1);
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) out.push_back(e);
  }
  return out;
}

}  // namespace testsupport
