// Catalogue connections: plain files read-only in place (a leftover hot journal ignored), the file
// layer's own refusal of what is no regular file, enciphered files decrypted once into the shared
// image, connection safety settings with the cap on a value's length and on the work and temporary
// data of a connection, and the text column reader.
#include "catalogue/catalogue_connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "catalogue_fixture.h"
#include "catalogue/catalogue_cipher.h"
#include "catalogue/projector_database.h"
#include "catalogue/schema_version.h"

namespace {

using namespace vellum_core;
using catalogue_maker::CatalogueFileForm;
using catalogue_test::TempFolder;

int64_t QueryInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  int64_t value = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return value;
}

std::vector<uint8_t> ImageOf(const std::string& sql, const std::filesystem::path& scratch) {
  catalogue_test::WriteDatabaseFromSql(scratch, sql);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(catalogue_maker::ReadFileBytes(scratch, bytes));
  return bytes;
}

class ConnectionTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  catalogue_test::ScopedCatalogueKey key_{folder_.Path()};
};

TEST_F(ConnectionTest, PlainFileOpensReadOnly) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "plain.db", "CREATE TABLE t(x); INSERT INTO t VALUES (5);");
  EXPECT_TRUE(IsPlainSqliteFile(folder_ / "plain.db"));
  auto connection = ProjectorDatabase::OpenConnection(folder_ / "plain.db");
  ASSERT_TRUE(connection);
  EXPECT_EQ(QueryInt(connection->Handle(), "SELECT x FROM t"), 5);
  EXPECT_NE(sqlite3_exec(connection->Handle(), "INSERT INTO t VALUES (6)", nullptr, nullptr, nullptr), SQLITE_OK);
}

// What a writer killed inside its transaction leaves beside a plain catalogue: a hot rollback
// journal. The catalogue is only ever replaced whole, never written in place, so its file layer
// reads the file as it is and never looks for a journal (read-only, it could not roll one back).
TEST_F(ConnectionTest, APlainCatalogueWithALeftoverHotJournalBesideItOpensAndReads) {
  const std::filesystem::path path = folder_ / "plain.db";
  const std::filesystem::path journal = path.string() + "-journal";
  catalogue_test::WriteDatabaseFromSql(
      path, "CREATE TABLE t(x); INSERT INTO t VALUES (5); CREATE TABLE filler(b); WITH RECURSIVE n(i) AS "
            "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) INSERT INTO filler SELECT zeroblob(2000) FROM n;");
  {
    // A cache of two pages makes the writer spill its changes into the file mid-transaction, which
    // it may do only once its journal is complete and marked (hot from then on).
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; BEGIN; "
                                   "UPDATE filler SET b = zeroblob(2001);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::filesystem::copy_file(journal, folder_ / "kept-journal");
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
  }
  std::filesystem::rename(folder_ / "kept-journal", journal);
  std::ifstream marked(journal, std::ios::binary);
  ASSERT_EQ(marked.get(), 0xd9);  // the first byte of a rollback journal's marked header
  std::string why;
  auto connection = ProjectorDatabase::OpenConnection(path, &why);
  ASSERT_TRUE(connection) << why;
  EXPECT_EQ(QueryInt(connection->Handle(), "SELECT x FROM t"), 5);
  EXPECT_TRUE(std::filesystem::exists(journal));
}

// The catalogue's file layer refuses what is no regular file by itself, whatever its callers
// checked before: a device would open as an empty database, a FIFO or a folder fail as I/O errors.
TEST_F(ConnectionTest, TheCataloguesFileLayerItselfOpensOnlyARegularFile) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "plain.db", "CREATE TABLE t(x); INSERT INTO t VALUES (5);");
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder_ / "folder");
  const struct {
    std::filesystem::path path;
    int result;
  } cases[] = {
      {"/dev/null", SQLITE_CANTOPEN},
      {folder_ / "fifo", SQLITE_CANTOPEN},
      {folder_ / "folder", SQLITE_CANTOPEN},
      {folder_ / "plain.db", SQLITE_OK},
  };
  ::alarm(20);  // an open that waits on the FIFO ends the test run
  for (const auto& c : cases) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(c.path.c_str(), &db, SQLITE_OPEN_READONLY, CatalogueVfsName()), c.result) << c.path;
    if (c.result == SQLITE_OK) {
      EXPECT_EQ(QueryInt(db, "SELECT x FROM t"), 5);
    }
    sqlite3_close(db);
  }
  ::alarm(0);
}

// A FIFO swapped with the catalogue over and over while it is opened: each open either reads the
// catalogue or refuses the FIFO, and none waits for a writer. An open that hangs is ended by the
// alarm, which fails the test run.
TEST_F(ConnectionTest, AFifoSwappedOverTheCatalogueWhileItIsOpenedNeverBlocksAnOpen) {
  const std::filesystem::path path = folder_ / "plain.db";
  const std::filesystem::path other = folder_ / "other";
  catalogue_test::WriteDatabaseFromSql(path, "CREATE TABLE t(x); INSERT INTO t VALUES (5); PRAGMA user_version = 1002;");
  ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
  ::alarm(20);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load()) ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
  });
  int read = 0;
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    auto connection = ProjectorDatabase::OpenConnection(path);
    if (connection) {
      EXPECT_EQ(QueryInt(connection->Handle(), "SELECT x FROM t"), 5);
      ++read;
    } else {
      ++refused;
    }
    SchemaVersion version;
    if (ReadDatabaseSchemaVersion(path, &version, nullptr)) {
      EXPECT_EQ(version.minor, 2);
    }
  }
  stop.store(true);
  swapper.join();
  ::alarm(0);
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

// How far this process has read the file at `path` through a descriptor of its own: the largest
// read position of the descriptors open on it, 0 when none is.
uint64_t ReadPositionOn(const std::filesystem::path& path) {
  uint64_t largest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) != path || linkError) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    uint64_t position = 0;
    if (info >> key >> position && key == "pos:") largest = std::max(largest, position);
  }
  return largest;
}

// A catalogue that grows past the catalogue bound while it is deciphered is refused as too large;
// the key is not blamed. It grows once the decryption has read its first chunk (the check before it
// reads 16 bytes only), and is refused at the next chunk rather than read on to the bound.
TEST_F(ConnectionTest, ACatalogueThatGrowsPastItsBoundWhileItIsReadIsSaidToBeTooLarge) {
  const std::filesystem::path path = std::filesystem::absolute(folder_ / "growing.enc");
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, uint64_t{64} << 20);
  std::atomic<bool> done{false};
  std::atomic<bool> grown{false};
  std::thread grower([&] {
    while (!done.load()) {
      if (ReadPositionOn(path) < 65536) continue;
      std::filesystem::resize_file(path, kMaxCatalogueFileBytes + kCipherBlockBytes);
      grown.store(true);
      return;
    }
  });
  std::string why;
  auto connection = ProjectorDatabase::OpenConnection(path, &why, ImageCacheUse::Private);
  done.store(true);
  grower.join();
  ASSERT_TRUE(grown.load());
  EXPECT_FALSE(connection);
  EXPECT_EQ(why, "it is larger than " + std::to_string(kMaxCatalogueFileBytes) + " bytes");
}

TEST_F(ConnectionTest, EveryConnectionIsDefensiveWithoutTrustedSchema) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "plain.db", "CREATE TABLE t(x);");
  catalogue_test::MakeSampleCatalogue(folder_ / "packed.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  for (const char* name : {"plain.db", "packed.enc"}) {
    auto connection = ProjectorDatabase::OpenConnection(folder_ / name);
    ASSERT_TRUE(connection) << name;
    int defensive = -1;
    int trusted = -1;
    sqlite3_db_config(connection->Handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(connection->Handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 1) << name;
    EXPECT_EQ(trusted, 0) << name;
  }
}

TEST_F(ConnectionTest, EveryConnectionCapsTheLengthOfAValue) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "plain.db", "CREATE TABLE t(x);");
  catalogue_test::MakeSampleCatalogue(folder_ / "packed.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  const std::string cap = std::to_string(kCatalogueMaxValueBytes), pastCap = std::to_string(kCatalogueMaxValueBytes + 1ll);
  for (const char* name : {"plain.db", "packed.enc"}) {
    auto connection = ProjectorDatabase::OpenConnection(folder_ / name);
    ASSERT_TRUE(connection) << name;
    sqlite3* db = connection->Handle();
    EXPECT_EQ(QueryInt(db, ("SELECT length(zeroblob(" + cap + "))").c_str()), kCatalogueMaxValueBytes) << name;
    // One byte more fails as too big; a text that a few bytes of SQL would build past it is not built.
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT length(zeroblob(" + pastCap + "))").c_str(), -1, &statement, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_TOOBIG) << name;
    sqlite3_finalize(statement);
    ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT printf('%.*c', " + pastCap + ", 'x') IS NULL").c_str(), -1, &statement,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW) << name;
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1) << name;
    sqlite3_finalize(statement);
  }
}

TEST_F(ConnectionTest, ShortOrEmptyFilesGiveNoConnection) {
  catalogue_maker::WriteFileBytes(folder_ / "short.bin", {'S', 'Q', 'L'});
  EXPECT_FALSE(IsPlainSqliteFile(folder_ / "short.bin"));
  EXPECT_FALSE(ProjectorDatabase::OpenConnection(folder_ / "short.bin"));
  EXPECT_FALSE(ProjectorDatabase::OpenConnection(folder_ / "absent.enc"));
  // A correctly enciphered file whose plaintext is empty: an image of zero bytes.
  catalogue_test::WriteEnciphered(folder_ / "empty.enc", {}, key_.Keys());
  EXPECT_FALSE(ProjectorDatabase::OpenConnection(folder_ / "empty.enc"));
}

TEST_F(ConnectionTest, WithoutKeyMaterialAnEncipheredFileDoesNotOpen) {
  catalogue_test::MakeSampleCatalogue(folder_ / "c.enc", CatalogueFileForm::Enciphered, &key_.Keys());
  unsetenv(kCatalogueKeyFileVariable);
  EXPECT_FALSE(ProjectorDatabase::OpenConnection(folder_ / "c.enc"));
}

TEST_F(ConnectionTest, UnchangedFileIsDecryptedOnceForManyConnections) {
  catalogue_test::MakeSampleCatalogue(folder_ / "c.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  const uint64_t before = CatalogueDecryptionCount();
  std::vector<std::unique_ptr<CatalogueConnection>> connections;
  for (int i = 0; i < 5; ++i) {
    connections.push_back(ProjectorDatabase::OpenConnection(folder_ / "c.enc"));
    ASSERT_TRUE(connections.back());
    EXPECT_GT(QueryInt(connections.back()->Handle(), "SELECT COUNT(*) FROM Projectors"), 0);
  }
  EXPECT_EQ(CatalogueDecryptionCount(), before + 1);
}

TEST_F(ConnectionTest, ReplacedFileIsDecryptedAgainWhileOldConnectionsKeepTheOldImage) {
  const auto path = folder_ / "c.enc";
  catalogue_test::WriteEnciphered(path, ImageOf("CREATE TABLE t(x); INSERT INTO t VALUES (1);", folder_ / "a.db"),
                                  key_.Keys());
  auto old = ProjectorDatabase::OpenConnection(path);
  ASSERT_TRUE(old);
  const uint64_t before = CatalogueDecryptionCount();

  catalogue_test::WriteEnciphered(path, ImageOf("CREATE TABLE t(x); INSERT INTO t VALUES (2);", folder_ / "b.db"),
                                  key_.Keys());
  catalogue_test::BumpWriteTime(path);
  auto fresh = ProjectorDatabase::OpenConnection(path);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(CatalogueDecryptionCount(), before + 1);
  EXPECT_EQ(QueryInt(fresh->Handle(), "SELECT x FROM t"), 2);
  EXPECT_EQ(QueryInt(old->Handle(), "SELECT x FROM t"), 1);
}

TEST_F(ConnectionTest, ConcurrentFirstOpensDecryptOnce) {
  catalogue_test::MakeSampleCatalogue(folder_ / "c.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  const uint64_t before = CatalogueDecryptionCount();
  std::vector<std::thread> threads;
  std::atomic<int> opened{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      if (ProjectorDatabase::OpenConnection(folder_ / "c.enc")) opened.fetch_add(1);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(opened.load(), 6);
  EXPECT_EQ(CatalogueDecryptionCount(), before + 1);
}

// Steps the statement to its end; the last status.
int StepAll(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  sqlite3_finalize(statement);
  return rc;
}

TEST_F(ConnectionTest, AConnectionStopsWorkingOnceItsStepBudgetIsSpent) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "plain.db", "CREATE TABLE t(x);");
  catalogue_test::WriteEnciphered(folder_ / "image.enc", ImageOf("CREATE TABLE t(x);", folder_ / "image.db"),
                                  key_.Keys());
  for (const char* name : {"plain.db", "image.enc"}) {
    auto connection = ProjectorDatabase::OpenConnection(folder_ / name);
    ASSERT_TRUE(connection) << name;
    EXPECT_EQ(StepAll(connection->Handle(), "SELECT count(*) FROM t"), SQLITE_DONE) << name;
    EXPECT_FALSE(connection->WorkBudgetSpent()) << name;
    const char* endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    EXPECT_EQ(StepAll(connection->Handle(), endless), SQLITE_INTERRUPT) << name;
    EXPECT_TRUE(connection->WorkBudgetSpent()) << name;
    // Spent for good: the next statement that runs longer is interrupted at once.
    EXPECT_EQ(StepAll(connection->Handle(), "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 5000) "
                                            "SELECT count(*) FROM c"),
              SQLITE_INTERRUPT)
        << name;
  }
}

// Sorts and transient tables past a two-page cache spill into temporary files, which the catalogue's
// file layer holds in memory: each query below gives its whole, ordered answer, gives back all the
// memory it held, and fails with SQLITE_FULL once the temporary-data limit is lowered below its need.
TEST_F(ConnectionTest, TemporaryDataIsHeldInMemoryWithinItsLimit) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "plain.db", "CREATE TABLE t(x);");
  // 300000 rows of about 100 bytes: about 30 MB to sort, or to hold in a transient table.
  const std::string rows = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 300000) ";
  const struct {
    const char* what;
    std::string sql;
    int64_t rows;  // the whole answer's rows, each key above the one before
  } cases[] = {
      {"sort", rows + "SELECT hex(randomblob(50)) AS k FROM c ORDER BY k", 300000},
      {"distinct", rows + "SELECT DISTINCT printf('%090d', (x - 1) % 100000) AS k FROM c", 100000},
      {"group", rows + "SELECT printf('%090d', x % 70000) AS k, count(*) FROM c GROUP BY k", 70000},
  };
  for (const auto& c : cases) {
    auto connection = ProjectorDatabase::OpenConnection(folder_ / "plain.db");
    ASSERT_TRUE(connection);
    sqlite3_exec(connection->Handle(), "PRAGMA cache_size = 2", nullptr, nullptr, nullptr);
    const uint64_t filesBefore = CatalogueTemporaryFileCount();
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(connection->Handle(), c.sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << c.what;
    int64_t count = 0;
    std::string previous;
    bool ordered = true;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      const std::string key = ReadTextColumn(statement, 0);
      if (count++ > 0 && !(previous < key)) ordered = false;
      previous = key;
    }
    EXPECT_EQ(rc, SQLITE_DONE) << c.what << ": " << sqlite3_errmsg(connection->Handle());
    EXPECT_EQ(count, c.rows) << c.what;
    EXPECT_TRUE(ordered) << c.what;
    EXPECT_GT(CatalogueTemporaryFileCount(), filesBefore) << c.what << " spilled nothing";
    sqlite3_finalize(statement);
    EXPECT_EQ(CatalogueTemporaryDataHeld(), 0u) << c.what;

    const uint64_t limit = SetCatalogueTemporaryDataLimit(256 * 1024);
    const int cappedResult = StepAll(connection->Handle(), c.sql.c_str());
    SetCatalogueTemporaryDataLimit(limit);
    EXPECT_EQ(cappedResult, SQLITE_FULL) << c.what;
    EXPECT_EQ(CatalogueTemporaryDataHeld(), 0u) << c.what;
  }
}

TEST_F(ConnectionTest, TextColumnStopsAtTheFirstZeroByteAndNullIsEmpty) {
  catalogue_test::WriteDatabaseFromSql(folder_ / "t.db", "CREATE TABLE t(a, b); INSERT INTO t VALUES (CAST(X'41420043' AS TEXT), NULL);");
  auto connection = ProjectorDatabase::OpenConnection(folder_ / "t.db");
  ASSERT_TRUE(connection);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(connection->Handle(), "SELECT a, b FROM t", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(ReadTextColumn(statement, 0), "AB");
  EXPECT_EQ(ReadTextColumn(statement, 1), "");
  sqlite3_finalize(statement);
}

}  // namespace
