// The platform tests run inside one application object, as the program does.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/TApplication.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  platform::TApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
