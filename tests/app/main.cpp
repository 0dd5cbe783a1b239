/*
 * Runs the window tests inside one Qt application, with the component-object runtime joined before
 * the first test and left after the last.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ComRuntime.h"

int main(int argc, char** argv) {
  // Must precede QApplication, which chooses its platform plugin when constructed; a value already
  // set is kept.
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  platform::CoInitialize();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::CoUninitialize();
  return result;
}
