// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A small program built like the real one, for the tests that need a process of their own.
// Its first argument picks what it does:
//   fatal     the main window's construction fails (fatal start-up box, exit code 1)
//   fatal-qt  the same with the real Qt box, which a timer inspects, prints and answers
//   close     the main window is closed by a close event once the loop runs
//   signal    prints "running" once the loop runs and waits for a termination signal
//   scaling   prints the main window's resolution, font and control bounds after creation
//   title     prints the application title and the module name
// Message boxes are printed ("box ...") and answered OK; life-cycle events are printed as
// "<component> <event>".
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "TestComponents.h"
#include "platform/MessageBox.h"
#include "platform/TApplication.h"

namespace {

void Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Rect(const QRect& r) {
  return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
         std::to_string(r.width()) + "," + std::to_string(r.height());
}

platform::MessageAnswer PrintBox(const platform::MessageBoxRequest& box) {
  Print("box caption=" + box.caption + " icon=" + std::to_string(static_cast<int>(box.icon)) +
        " buttons=" + std::to_string(static_cast<int>(box.buttons)) +
        " owned=" + std::to_string(box.ownedByApplication ? 1 : 0) + " text=" + Escape(box.text));
  return platform::MessageAnswer::Ok;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  platform::TApplication application(argc, argv);
  if (mode == "fatal-qt") {
    // The first event loop to run is the box's own.
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return Print("no box");
      Print("qtbox title=" + box->windowTitle().toStdString() +
            " critical=" + std::to_string(box->icon() == QMessageBox::Critical ? 1 : 0) +
            " buttons=" + std::to_string(box->buttons().size()) +
            " parent=" + std::to_string(box->parentWidget() ? 1 : 0) +
            " text=" + Escape(box->text().toStdString()));
      box->button(QMessageBox::Ok)->click();
    });
  } else {
    platform::SetMessageBoxHandler(PrintBox);
  }
  platform::SetTraceSink([](std::string_view name, std::string_view event) {
    Print(std::string(name) + " " + std::string(event));
  });
  if (mode == "title") {
    Print("title=" + application.Title() + " module=" + application.ModuleName());
    return 0;
  }

  application.Initialize();
  platform_test::NextForm() = {platform_test::kFormDesign, mode.starts_with("fatal")};
  application.CreateForm(platform_test::Form1);
  if (mode == "scaling") {
    const platform_test::TTestForm& form = *platform_test::Form1;
    const QRect grid = form.FindAs<platform_test::TTestControl>("Grid1")->Bounds();
    const QRect frame = form.DesignedFrame();
    Print("ppi=" + std::to_string(form.PixelsPerInch()) +
          " font=" + std::to_string(form.Font().height) +
          " measured=" + std::to_string(QFontMetrics(form.Font().ToQFont()).height()) +
          " grid=" + Rect(grid) + " frame=" + Rect(frame));
    return 0;
  }
  if (mode == "close") QTimer::singleShot(0, [] { platform_test::Form1->Window()->close(); });
  if (mode == "signal") QTimer::singleShot(0, [] { Print("running"); });
  Print("run returned " + std::to_string(application.Run()));
  return 0;
}
