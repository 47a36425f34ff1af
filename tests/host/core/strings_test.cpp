// Strings, file names and the console formatter.
#include <gtest/gtest.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

TEST(Strings, Utf8RoundTripAndInvalidBytes) {
  const std::string text = "Projector \xE2\x80\x93 90\xC2\xB0 \xF0\x9F\x8E\xA5";  // en dash, degree, emoji
  const String s(text);
  // Length counts code points, not bytes or UTF-16 units: 10 for "Projector ", then dash, space,
  // two digits, degree sign, space and one for the emoji make 17.
  EXPECT_EQ(s.GetLength(), 17);
  EXPECT_EQ(s.GetCStringCopy(), text);
  EXPECT_EQ(String(s.ToUtf16()), s);
  // The literal is split because "b" would otherwise be read as a further hex digit of the escape.
  // The lone bad byte becomes U+FFFD, three bytes in UTF-8.
  EXPECT_EQ(String("a\xFF" "b").GetCStringCopy(), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(String("\xC0\x80").GetLength(), 2);  // overlong NUL is two invalid bytes
  // Five code points go in, but the embedded NUL ends the string after two.
  EXPECT_EQ(String(std::u32string(U"ab\0cd", 5)).GetCStringCopy(), "ab");
}

TEST(Strings, FilenamesJoinWithOneSeparator) {
  EXPECT_EQ((Filename("/a/b/") + Filename("/c.png")).GetPath(), "/a/b/c.png");
  EXPECT_EQ(Filename("/a/b/c.png").GetFile().GetPath(), "c.png");
  EXPECT_EQ(Filename("/a/b/c.png").GetDirectory().GetPath(), "/a/b");
  Filename f("/x/report.v1.pdf");
  EXPECT_TRUE(f.CheckSuffix(String("PDF")));
  f.SetSuffix(String("png"));
  EXPECT_EQ(f.GetPath(), "/x/report.v1.png");
  // The first character is the highest byte: 0x62414354 is 1648444244.
  EXPECT_EQ(FourCC("bACT"), 1648444244);
}

TEST(Console, PlaceholdersTakeArgumentsOnce) {
  Host::Reset();
  // The "@" inside the argument is not scanned again as a placeholder.
  ApplicationOutput("Plugin path: @", Filename("/p@th"));
  ApplicationOutput("@ of @ at @", Int32(3), Int64(-4), 0.25);
  ApplicationOutput("[Projector] missing @ and @", "one");
  const auto lines = Host::ConsoleLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Plugin path: /p@th");
  EXPECT_EQ(lines[1], "3 of -4 at 0.25");
  EXPECT_EQ(lines[2], "[Projector] missing one and @");
  EXPECT_EQ(Host::CountOf("formatError"), 1);
}
