// Number texts are written in the C locale whatever the process locale, and whole at any size.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <thread>

#include "comma_locale.h"
#include "common/number_text.h"
#include "number_readback.h"

namespace {

using vellum_core::FormatInCLocale;

TEST(NumberText, NumbersHaveAPointUnderACommaLocaleAndKeepEveryDigit) {
  locale_test::ScopedCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << comma.Why();
  struct Case {
    std::string text;
    const char* shape;
    double value;
  };
  const Case cases[] = {
      {FormatInCLocale("%.1f lux", 12.5), "# lux", 12.5},
      {FormatInCLocale("%.1f lux", 1e300), "# lux", 1e300},
      {FormatInCLocale("%.3f m", -DBL_MAX), "# m", -DBL_MAX},  // 309 digits, past any small buffer
      {FormatInCLocale("%.2f mm", 5e-324), "# mm", 0},
  };
  for (const Case& c : cases) EXPECT_TRUE(number_test::ShowsValues(c.text, c.shape, {c.value}));
  EXPECT_EQ(FormatInCLocale("%.2f - %.2f", 1.5, 2.25), "1.50 - 2.25");
  EXPECT_EQ(FormatInCLocale("%.1f", 1e300).size(), 303u);
  // The process locale is left as it was: the caller's own printf still writes a comma.
  char own[16];
  std::snprintf(own, sizeof own, "%.1f", 2.5);
  EXPECT_STREQ(own, "2,5");
}

TEST(NumberText, OtherThreadsKeepTheirLocale) {
  locale_test::ScopedCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << comma.Why();
  std::string fromThread;
  std::thread([&] { fromThread = FormatInCLocale("%.1f", 0.5); }).join();
  EXPECT_EQ(fromThread, "0.5");
  char own[16];
  std::snprintf(own, sizeof own, "%.1f", 0.5);
  EXPECT_STREQ(own, "0,5");
}

}  // namespace
