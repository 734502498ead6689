// Qt tests run on Qt's offscreen platform unless another one is asked for,
// and in a UTF-8 locale without a language, so that Qt's own texts are its
// English ones whatever the developer's locale.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
