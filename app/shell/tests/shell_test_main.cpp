// The shell tests' main: one QApplication for them all, on the offscreen
// platform unless the environment names another, and settings of their own.
#include "core/testing/temp_folder.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return RUN_ALL_TESTS();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The settings of the tests never touch the user's own.
  CTempFolder config;
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
