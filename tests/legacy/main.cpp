// The legacy file tests' program: the thread joins the component-object runtime first, as the
// program does, and any message box no test expects fails the test that caused it.
#include <gtest/gtest.h>

#include "platform/ComRuntime.h"
#include "platform/MessageBox.h"

int main(int argc, char** argv) {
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
