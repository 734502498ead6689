// Qt tests run on Qt's offscreen platform unless another one is asked for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
