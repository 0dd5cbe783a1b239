// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The one main of every test program. It runs the tests as the program runs: the thread joins
// the component-object runtime before any database object exists and leaves it at the end,
// and a program that shows windows has its application object first, on the offscreen
// platform unless QT_QPA_PLATFORM names another. Any message box that no test expected (a
// test takes its boxes with a BoxRecorder) fails the test that caused it.
//
// Which application object the program gets is the one switch, set by the target it links:
//   test_main           none: the engine and data layers, which show no window;
//   test_main_widgets   a QApplication: the grid and the main window;
//   test_main_platform  the program's own platform::TApplication, for the platform's tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ComRuntime.h"
#include "platform/MessageBox.h"

#if defined(TEST_MAIN_WIDGETS)
#include <QApplication>
#elif defined(TEST_MAIN_PLATFORM)
#include "platform/TApplication.h"
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
#if defined(TEST_MAIN_WIDGETS)
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
#elif defined(TEST_MAIN_PLATFORM)
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::TApplication application(argc, argv);
#endif
  platform::CoInitialize();
  // Installed after the application object, which puts its own (real) boxes in place.
  platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& box) {
    ADD_FAILURE() << "unexpected message box: " << box.caption << ": " << box.text;
    return platform::MessageAnswer::Ok;
  });
  const int result = RUN_ALL_TESTS();
  platform::CoUninitialize();
  return result;
}
