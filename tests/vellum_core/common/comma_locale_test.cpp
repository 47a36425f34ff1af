// The tests' comma locale really changes what printf writes, so the tests that use it can fail.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "comma_locale.h"

namespace {

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

TEST(CommaLocale, PrintfWritesACommaWhileItIsActiveAndAPointAfter) {
  {
    locale_test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << comma.Why();
    EXPECT_EQ(OneDecimal(80), "80,0");
  }
  EXPECT_EQ(OneDecimal(80), "80.0");
}

}  // namespace
