// The grid's test program: a QApplication on the offscreen platform, the thread joined to the
// component-object runtime as the program does, and a failure for any message box no test
// expects.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/ComRuntime.h"
#include "platform/MessageBox.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  platform::CoInitialize();
  platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& box) {
    ADD_FAILURE() << "unexpected message box: " << box.text;
    return platform::MessageAnswer::Ok;
  });
  const int result = RUN_ALL_TESTS();
  platform::CoUninitialize();
  return result;
}
