// wx_testing_main.cpp  The main of GUI test binaries: wxWidgets on the main thread, the tests on
// a driver thread.
#include <gtest/gtest.h>

#include <thread>

#include "wx_app.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // Death tests (closing while a command runs ends the process) run in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!qx::wxapp::Start(argc, argv)) return 1;
  int result = 1;
  std::thread driver([&result] {
    result = RUN_ALL_TESTS();
    qx::wxapp::Stop();
  });
  qx::wxapp::RunLoop();
  driver.join();
  qx::wxapp::End();
  return result;
}
