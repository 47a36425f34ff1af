// The key file named by KESTROVE_CATALOGUE_KEY_FILE.
#include "catalogue/catalogue_key_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "catalogue_fixture.h"

namespace {

using namespace vellum_core;

// Two hex digits make one byte, so 64 digits of 'a' give 32 bytes of 0xaa, and the IV's closing
// "0F" gives 0x0f. The text also mixes a CRLF and an LF line end and uses upper-case digits, all
// of which must parse.
TEST(CatalogueKeySource, KeyFileGivesKeyAndIv) {
  CatalogueKeyMaterial keys;
  const std::string key(64, 'a');
  const std::string iv = "000102030405060708090A0B0C0D0E0F";
  ASSERT_TRUE(ParseCatalogueKeyFile(key + "\r\n" + iv + "\n", keys));
  ASSERT_EQ(keys.key.size(), 32u);
  ASSERT_EQ(keys.iv.size(), 16u);
  EXPECT_EQ(keys.key[0], 0xaa);
  EXPECT_EQ(keys.iv[15], 0x0f);
}

TEST(CatalogueKeySource, MalformedKeyFilesGiveNoKeyMaterial) {
  const std::string key(64, 'a');
  const std::string iv(32, 'b');
  // In order: empty text, no IV line, an IV of 31 digits, a key of 62, a last IV character that is
  // not hex, and both values run together without a line break.
  for (const std::string& text : {std::string(), key, key + "\n" + iv.substr(1), key.substr(2) + "\n" + iv,
                                  key + "\n" + std::string(31, 'b') + "g", key + iv}) {
    CatalogueKeyMaterial keys;
    EXPECT_FALSE(ParseCatalogueKeyFile(text, keys)) << text;
    EXPECT_TRUE(keys.key.empty());
  }
}

TEST(CatalogueKeySource, VariableNamesTheKeyFile) {
  catalogue_test::TempFolder folder;
  {
    catalogue_test::ScopedCatalogueKey scoped(folder.Path());
    CatalogueKeyMaterial keys;
    ASSERT_TRUE(LoadCatalogueKeyMaterial(keys));
    EXPECT_EQ(keys.key, scoped.Keys().key);
    EXPECT_EQ(keys.iv, scoped.Keys().iv);
    // `keys` still holds the material of the load before, so success has to be judged by the
    // return value.
    setenv(kCatalogueKeyFileVariable, (folder / "absent.key").c_str(), 1);
    EXPECT_FALSE(LoadCatalogueKeyMaterial(keys));
  }
  // Unset only after the block, because the destructor of `scoped` puts the variable's earlier
  // value back.
  unsetenv(kCatalogueKeyFileVariable);
  CatalogueKeyMaterial keys;
  EXPECT_FALSE(LoadCatalogueKeyMaterial(keys));
}

TEST(CatalogueKeySource, AKeyFileThatCannotBeUsedIsNamedOnTheConsoleOnceWithoutItsContent) {
  catalogue_test::TempFolder folder;
  const std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  // The first line is a well-formed key, so there is real key text that a careless message could
  // repeat.
  std::ofstream(folder / "malformed.key") << key << "\n" << "not an iv\n";
  std::ofstream(folder / "large.key") << std::string(5000, '0');
  // Exactly 4096 bytes passes the size limit and is refused for its form, while the 5000 bytes
  // above are refused for size.
  std::ofstream(folder / "largest.key") << std::string(4096, '0');
  std::filesystem::create_directories(folder / "folder.key");
  // Opening a FIFO for reading normally blocks until a writer comes, so a loader that did so would
  // hang here.
  ASSERT_EQ(::mkfifo((folder / "fifo.key").c_str(), 0600), 0);
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"absent.key", "it does not exist"},
      {"folder.key", "it is a folder, not a file"},
      {"fifo.key", "it is a FIFO, not a regular file"},
      {"malformed.key", "it is not a line of 64 hex digits followed by a line of 32 hex digits"},
      {"largest.key", "it is not a line of 64 hex digits followed by a line of 32 hex digits"},
      {"large.key", "it is larger than 4096 bytes"},
  };
  for (const auto& c : cases) {
    const auto path = folder / c.file;
    catalogue_test::ScopedCatalogueKeyFile keyFile(path);
    // A new log for each case, so the comparison below sees that case's line alone; two failed
    // loads must give one line.
    catalogue_test::CapturedCatalogueLog log;
    CatalogueKeyMaterial keys;
    EXPECT_FALSE(LoadCatalogueKeyMaterial(keys)) << c.file;
    EXPECT_FALSE(LoadCatalogueKeyMaterial(keys)) << c.file;
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[Projector] catalogue key file " + path.string() +
                                                    " cannot be used: " + c.reason});
    // The first 16 digits are enough to reveal even a shortened copy of the key's beginning.
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(key.substr(0, 16)), std::string::npos);
  }
}

TEST(CatalogueKeySource, NoVariableMeansNoKeyMaterialWithoutAConsoleLine) {
  catalogue_test::CapturedCatalogueLog log;
  const char* previous = std::getenv(kCatalogueKeyFileVariable);
  const std::string saved = previous ? previous : "";
  unsetenv(kCatalogueKeyFileVariable);
  CatalogueKeyMaterial keys;
  EXPECT_FALSE(LoadCatalogueKeyMaterial(keys));
  // If the variable was not set before, the unsetenv above has already left it as it was.
  if (previous) setenv(kCatalogueKeyFileVariable, saved.c_str(), 1);
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
