// Schema version text, stored user version, and the schema check of the catalogue search.
#include "catalogue/schema_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <vector>

#include "catalogue_fixture.h"
#include "catalogue/catalogue_cipher.h"
#include "catalogue/catalogue_log.h"

namespace {

using namespace vellum_core;
using catalogue_test::TempFolder;

// Leading spaces, a space after the dot and trailing text are accepted. Text without a dot, a
// negative part, a major of 0 or a number too large for 32 bits gives 1.0 as a whole: "1.-1" does
// not keep its major alone.
TEST(SchemaVersion, ParsesMajorDotMinorAndFallsBackToOneZero) {
  const struct {
    const char* text;
    int32_t major, minor;
  } cases[] = {{"2.5", 2, 5},   {" 1.10 trailing", 1, 10}, {"0.9", 1, 0}, {"1", 1, 0},          {"abc", 1, 0},
               {"1.-1", 1, 0},  {"", 1, 0},                {"3. 4", 3, 4}, {"99999999999.1", 1, 0}, {"-2.0", 1, 0}};
  for (const auto& c : cases) {
    const SchemaVersion v = ParseSchemaVersion(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
  }
}

// The number is split by 1000, so 2003 gives 2 and 3. Zero and negative numbers count as 1.0, but
// 999 stays 0.999, unlike the text "0.9", which falls back to 1.0.
TEST(SchemaVersion, UserVersionSplitsIntoMajorAndMinor) {
  const struct {
    int64_t stored;
    int32_t major, minor;
  } cases[] = {{2003, 2, 3}, {0, 1, 0}, {-5, 1, 0}, {1000, 1, 0}, {1010, 1, 10}, {999, 0, 999}};
  for (const auto& c : cases) {
    const SchemaVersion v = SchemaVersionFromUserVersion(c.stored);
    EXPECT_EQ(v.major, c.major) << c.stored;
    EXPECT_EQ(v.minor, c.minor) << c.stored;
  }
}

TEST(SchemaVersion, ReadsUserVersionOfAPlainFile) {
  TempFolder folder;
  catalogue_test::WriteDatabaseFromSql(folder / "a.db", "CREATE TABLE t(x); PRAGMA user_version = 2003;");
  // Starts at a value the file does not contain, so a call that left it untouched would be
  // noticed.
  SchemaVersion version{7, 7};
  std::string error;
  ASSERT_TRUE(ReadDatabaseSchemaVersion(folder / "a.db", &version, &error));
  EXPECT_EQ(version.major, 2);
  EXPECT_EQ(version.minor, 3);
}

TEST(SchemaVersion, UnreadableVersionKeepsTheCallersValueAndSaysWhy) {
  TempFolder folder;
  {
    std::ofstream out(folder / "cipher.enc", std::ios::binary);
    out << std::string(4096, '\x5a');
  }
  SchemaVersion version{7, 7};
  std::string error;
  EXPECT_FALSE(ReadDatabaseSchemaVersion(folder / "cipher.enc", &version, &error));
  // SQLite opens a file without reading it, so foreign content is noticed only at the first query.
  // A missing parent folder fails at the open itself, hence the other message below.
  EXPECT_EQ(error, "unable to read PRAGMA user_version");
  EXPECT_EQ(version.major, 7);
  EXPECT_FALSE(ReadDatabaseSchemaVersion(folder / "missing" / "x.db", &version, &error));
  EXPECT_EQ(error, "unable to open database file");
}

// Reading a FIFO could block and /dev/zero never ends, so the file type and size must be checked
// before SQLite gets the path.
TEST(SchemaVersion, AFileThatIsNoRegularCatalogueNeverReachesSqlite) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "folder.db");
  ASSERT_EQ(::mkfifo((folder / "fifo.db").c_str(), 0600), 0);
  { std::ofstream(folder / "huge.db", std::ios::binary); }
  std::filesystem::resize_file(folder / "huge.db", kMaxCatalogueFileBytes + 1);
  const struct {
    std::filesystem::path path;
    std::string error;
  } cases[] = {
      {folder / "folder.db", "unable to open database file: a folder, not a file"},
      {folder / "fifo.db", "unable to open database file: a FIFO, not a regular file"},
      {"/dev/zero", "unable to open database file: a device, not a regular file"},
      {folder / "huge.db",
       "unable to open database file: larger than " + std::to_string(kMaxCatalogueFileBytes) + " bytes"},
  };
  for (const auto& c : cases) {
    SchemaVersion version{7, 7};
    std::string error;
    EXPECT_FALSE(ReadDatabaseSchemaVersion(c.path, &version, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(version.major, 7) << c.path;
    // The search passes it on, as any file whose version cannot be read; its load says why.
    EXPECT_TRUE(CheckDatabaseSchema(c.path)) << c.path;
  }
}

// The warning is given once per process while the refusal is repeated for each file, so only the
// return values are sure to show on both calls.
TEST(SchemaVersion, ForeignMajorIsRefusedEveryTimeAndWarnedOnce) {
  TempFolder folder;
  catalogue_test::WriteDatabaseFromSql(folder / "a.db", "CREATE TABLE t(x); PRAGMA user_version = 2000;");
  catalogue_test::WriteDatabaseFromSql(folder / "b.db", "CREATE TABLE t(x); PRAGMA user_version = 2001;");
  catalogue_test::WriteDatabaseFromSql(folder / "ok.db", "CREATE TABLE t(x); PRAGMA user_version = 1010;");
  std::mutex mutex;
  std::vector<std::string> lines;
  SetCatalogueLogSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  const bool first = CheckDatabaseSchema(folder / "a.db");
  const bool second = CheckDatabaseSchema(folder / "b.db");
  // The sink refers to local variables of this test, so it is removed before any ASSERT can return
  // early and leave it dangling. That is why the two results are stored first and checked
  // afterwards.
  SetCatalogueLogSink(nullptr);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(CheckDatabaseSchema(folder / "ok.db"));
  // A file whose version cannot be read passes this check; only a version that was read and does
  // not fit is refused.
  EXPECT_TRUE(CheckDatabaseSchema(folder / "not-there.db"));
  // The process-wide warning may have been spent by an earlier test; never more than once.
  ASSERT_LE(lines.size(), 1u);
  if (!lines.empty()) {
    // If there is a line it must name a.db, the first file checked; b.db adds none. The escaped
    // bytes are a dash in UTF-8.
    EXPECT_EQ(lines[0], "[Projector] database " + (folder / "a.db").string() +
                            " uses schema 2.0 but this plugin supports schema 1.x \xE2\x80\x94 update the plugin");
  }
}

}  // namespace
