// Test entry point that runs under the locale of the environment (LC_ALL), so
// the same tests prove the engine gives identical text and numbers in a
// decimal-comma locale and in "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>

int main(int argc, char** argv) {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    std::fprintf(stderr, "the locale named by the environment is not available\n");
    return 2;
  }
  std::locale::global(std::locale(""));
  // A run meant for a decimal-comma locale must really be in one, or it proves nothing.
  const char* expected = std::getenv("HS_EXPECT_DECIMAL_POINT");
  const char* actual = std::localeconv()->decimal_point;
  if (expected != nullptr && std::strcmp(expected, actual) != 0) {
    std::fprintf(stderr, "decimal point is \"%s\", expected \"%s\"\n", actual, expected);
    return 2;
  }
  std::printf("locale %s, decimal point \"%s\"\n", std::setlocale(LC_ALL, nullptr), actual);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
