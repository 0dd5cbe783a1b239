// The server tests share one test server, made at the first test that needs it and removed
// when the program ends. The main window's tests need the widgets' application object.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ComRuntime.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  platform::CoInitialize();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::CoUninitialize();
  return result;
}
