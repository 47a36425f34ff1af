// Loading a catalogue snapshot: the three file forms, load statuses and the console line of a failed
// load, checking a file without one, schema versions, the statements of older schema generations,
// record tables refused for being views, virtual tables or tables with generated columns,
// image-circle points and the column rules.
#include "catalogue/projector_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

#include "catalogue/catalogue_cipher.h"
#include "catalogue_fixture.h"
#include "catalogue_key_file.h"

namespace {

using namespace vellum_core;
using catalogue_maker::CatalogueFileForm;
using catalogue_test::TempFolder;

// The column list is left open, with no closing parenthesis, so each test ends it itself: with
// ");" for a table of an older generation, or with the priority and loss columns first. Those
// columns are left out here on purpose of the tests that need them absent, so adding them would
// change what those tests read.
const char* const kRelationsHead =
    "CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, CommercialRatioMin REAL, CommercialRatioMax REAL, "
    "FormulaRatioLWSW TEXT, FormulaRatioLTSW TEXT, FormulaRatioLWL TEXT, FormulaRatioLTL TEXT, "
    "ImageCirclePolygon TEXT, IsDefault INTEGER, CenterLensX REAL, CenterLensY REAL";

// Gives each test its own temporary folder and its own key material, so files and keys of one test
// are not seen by the next. Tests put their files in folder_, encipher with key_.Keys() and load
// through the helpers of catalogue_test.
class DatabaseTest : public ::testing::Test {
 protected:
  // Builds a plain database from SQL text under a name not used before in this test. The counter
  // moves on with each call, so a test can hold several databases at once (db0.db, db1.db) without
  // one overwriting another.
  std::filesystem::path Plain(const std::string& sql) {
    const auto path = folder_ / ("db" + std::to_string(counter_++) + ".db");
    catalogue_test::WriteDatabaseFromSql(path, sql);
    return path;
  }
  TempFolder folder_;
  // Must stay declared after folder_: members are initialised in declaration order, and this one
  // takes its path from the folder. Destruction runs the other way round, so the key goes before
  // the folder does.
  catalogue_test::ScopedCatalogueKey key_{folder_.Path()};
  int counter_ = 0;
};

// The plain file is the reference: its fingerprint is taken once, and the two enciphered forms
// must give the same text. A difference therefore points at deciphering or unpacking, not at the
// sample data.
TEST_F(DatabaseTest, EveryFileFormGivesTheSameRecords) {
  catalogue_test::MakeSampleCatalogue(folder_ / "plain.db", CatalogueFileForm::Plain, nullptr);
  catalogue_test::MakeSampleCatalogue(folder_ / "cipher.enc", CatalogueFileForm::Enciphered, &key_.Keys());
  catalogue_test::MakeSampleCatalogue(folder_ / "packed.enc", CatalogueFileForm::PackedEnciphered, &key_.Keys());
  bool loaded = false;
  auto plain = catalogue_test::LoadSnapshot(folder_ / "plain.db", &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(plain->GetSchema().major, 1);
  EXPECT_EQ(plain->GetSchema().minor, 10);
  EXPECT_EQ(plain->GetProjectors().size(), 48u);
  // These tables must hold rows, otherwise equal fingerprints below could come from tables that
  // were empty in all three forms.
  EXPECT_FALSE(plain->GetRelations().empty());
  EXPECT_FALSE(plain->GetAccessoryFrames().empty());
  EXPECT_FALSE(plain->GetAllConflicts().empty());
  const std::string expected = catalogue_test::SnapshotFingerprint(*plain);
  for (const char* name : {"cipher.enc", "packed.enc"}) {
    auto other = catalogue_test::LoadSnapshot(folder_ / name, &loaded);
    ASSERT_TRUE(loaded) << name;
    EXPECT_EQ(other->GetStatus(), kDatabaseStatusOk);
    EXPECT_EQ(catalogue_test::SnapshotFingerprint(*other), expected) << name;
  }
}

// Builds one file for each way a load can fail, then runs them all through the same loop. Most
// files are made so that they pass the earlier checks and fail at one chosen step, which is what
// ties each reason to its status.
TEST_F(DatabaseTest, LoadStatusesSayWhyALoadFailed) {
  // Another key's catalogue: the configured key fails the padding of about 255 in 256 other keys'
  // files, so a few tries find one it cannot decipher at all.
  bool wrongKeyFails = false;
  // Each attempt overwrites the same file and the loop stops at the first one the configured key
  // fails on, so the wrongkey.enc left on disk is the one that was proven undecipherable. The
  // limit of 64 only keeps a broken cipher from looping forever.
  for (int attempt = 0; attempt < 64 && !wrongKeyFails; ++attempt) {
    CatalogueKeyMaterial otherKey;
    ASSERT_TRUE(catalogue_maker::GenerateKeyMaterial(otherKey));
    catalogue_test::MakeSampleCatalogue(folder_ / "wrongkey.enc", CatalogueFileForm::PackedEnciphered, &otherKey);
    std::vector<uint8_t> plain;
    std::string error;
    // This calls the cipher directly with the test's own key, not the key that wrote the file. A
    // wrong key that happens to give valid padding returns true here, and the loop then tries a
    // new one.
    wrongKeyFails = !DecryptFileToMemory(folder_ / "wrongkey.enc", key_.Keys().key, key_.Keys().iv, &plain, &error);
  }
  ASSERT_TRUE(wrongKeyFails);
  // 8192 is a multiple of the 16-byte cipher block (512 blocks). Dropping one byte leaves 8191,
  // which is 511 blocks and 15 bytes over, so the same noise serves both for a cut file and for a
  // valid one with useless content.
  std::vector<uint8_t> noise(8192);
  // A fixed formula instead of random numbers keeps the content the same on each run. It starts
  // with bytes 0 and 221, so it cannot be taken for a database, whose file begins with readable
  // text.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7919) >> 3);
  // Not a whole number of cipher blocks, so no key deciphers it.
  catalogue_maker::WriteFileBytes(folder_ / "noise.enc", std::vector<uint8_t>(noise.begin(), noise.end() - 1));
  // A plaintext that is not a database image, correctly enciphered (its padding is valid).
  catalogue_test::WriteEnciphered(folder_ / "notadb.enc", noise, key_.Keys());
  // A packed container whose stream does not inflate.
  std::vector<uint8_t> badPack = catalogue_maker::PackDatabaseImage(std::vector<uint8_t>(5000, 3));
  // XOR with a non-zero mask is sure to change the byte, whatever the packer wrote there. The
  // damage is done before enciphering, so deciphering still succeeds and the failure comes from
  // inflating.
  badPack[18] ^= 0x55;
  badPack[19] ^= 0x55;
  catalogue_test::WriteEnciphered(folder_ / "badpack.enc", badPack, key_.Keys());

  catalogue_maker::WriteFileBytes(folder_ / "empty.enc", {});
  // A plain catalogue cut inside its 100-byte database header.
  std::vector<uint8_t> plainHead(40, 0);
  // The count of 16 takes in the terminating zero of the literal, which belongs to the 16-byte
  // signature of an SQLite file. The other 24 of the 40 bytes stay zero.
  std::memcpy(plainHead.data(), "SQLite format 3", 16);
  catalogue_maker::WriteFileBytes(folder_ / "plainhead.db", plainHead);
  std::filesystem::create_directory(folder_ / "folder.enc");
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
  // loader has to decide from the file type, or this test would hang.
  ASSERT_EQ(::mkfifo((folder_ / "fifo.enc").c_str(), 0600), 0);
  // Sparse: refused from its size, none of its bytes read.
  catalogue_maker::WriteFileBytes(folder_ / "huge.enc", {});
  // One byte above the limit is the smallest size that must be refused, so this also pins the
  // comparison: a file of exactly the limit is not covered by the reason given.
  std::filesystem::resize_file(folder_ / "huge.enc", kMaxCatalogueFileBytes + 1);

  // Each failed load puts one line on the console that names the file and starts its reason so.
  const struct {
    std::filesystem::path path;
    int32_t status;
    // Only the start of the reason. The inflate case ends in a colon because further detail may
    // follow it, which the test leaves open.
    std::string reason;
  } cases[] = {
      {folder_ / "absent.db", kDatabaseStatusNotFound, "the file does not exist"},
      {folder_ / "no-folder" / "absent.enc", kDatabaseStatusNotFound, "the file does not exist"},
      {folder_ / "empty.enc", kDatabaseStatusUnreadable, "the file is empty"},
      {folder_ / "noise.enc", kDatabaseStatusUnreadable,
       "it is cut short: its 8191 bytes are not a whole number of 16-byte cipher blocks"},
      {folder_ / "plainhead.db", kDatabaseStatusNotFound,
       "it is cut short: its 40 bytes do not hold the 100-byte database header"},
      {folder_ / "folder.enc", kDatabaseStatusUnreadable, "it is a folder, not a file"},
      {folder_ / "fifo.enc", kDatabaseStatusUnreadable, "it is a FIFO, not a regular file"},
      {"/dev/null", kDatabaseStatusUnreadable, "it is a device, not a regular file"},
      {folder_ / "huge.enc", kDatabaseStatusUnreadable,
       "it is larger than " + std::to_string(kMaxCatalogueFileBytes) + " bytes"},
      {folder_ / "wrongkey.enc", kDatabaseStatusUnreadable,
       "it cannot be deciphered with the configured key: AES decryption failed"},
      {folder_ / "notadb.enc", kDatabaseStatusUnreadable, "it is not a readable catalogue database (file is not a database)"},
      {folder_ / "badpack.enc", kDatabaseStatusUnreadable,
       "its packed content is refused: cannot inflate the database container: "},
  };
  // Each round has its own log capture, so the count of one line belongs to that load alone. The
  // loaded flag starts out true, so it can only end up false if the load really reports failure.
  for (const auto& c : cases) {
    catalogue_test::CapturedCatalogueLog log;
    bool loaded = true;
    auto database = catalogue_test::LoadSnapshot(c.path, &loaded);
    EXPECT_FALSE(loaded) << c.path;
    EXPECT_FALSE(database->IsLoaded()) << c.path;
    EXPECT_EQ(database->GetStatus(), c.status) << c.path;
    EXPECT_TRUE(database->GetProjectors().empty());
    const std::vector<std::string> lines = log.Lines();
    // An ASSERT, because the next check reads lines[0] and would go past the end of an empty
    // vector.
    ASSERT_EQ(lines.size(), 1u) << c.path;
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the line begins with the expected text.
    EXPECT_EQ(lines[0].rfind("[Projector] database " + c.path.string() + " cannot be read: " + c.reason, 0), 0u)
        << lines[0];
  }
}

TEST_F(DatabaseTest, WithoutKeyMaterialAnEncipheredCatalogueIsRefusedForThat) {
  catalogue_test::MakeSampleCatalogue(folder_ / "cipher.enc", CatalogueFileForm::Enciphered, &key_.Keys());
  // Declared after the sample is written and alive until the end of the test, so both the load and
  // the later CheckFile run under it, while the file itself was enciphered with the fixture's key.
  catalogue_test::ScopedCatalogueKeyFile noKey("");
  catalogue_test::CapturedCatalogueLog log;
  bool loaded = true;
  auto database = catalogue_test::LoadSnapshot(folder_ / "cipher.enc", &loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(database->GetStatus(), kDatabaseStatusUnreadable);
  // Comparing the whole vector checks the text and also that there is exactly one line. It is read
  // before CheckFile is called, so it covers the load only.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"[Projector] database " + (folder_ / "cipher.enc").string() +
                                                  " cannot be read: no catalogue key material is available to "
                                                  "decipher it"});
  std::string why;
  // CheckFile hands back the bare reason, without the "[Projector] database ... cannot be read:"
  // part that the load puts in front of it on the console.
  EXPECT_FALSE(ProjectorDatabase::CheckFile(folder_ / "cipher.enc", &why));
  EXPECT_EQ(why, "no catalogue key material is available to decipher it");
}

TEST_F(DatabaseTest, CheckingAFileGivesTheReasonWithoutAConsoleLine) {
  catalogue_test::MakeSampleCatalogue(folder_ / "cipher.enc", CatalogueFileForm::Enciphered, &key_.Keys());
  catalogue_maker::WriteFileBytes(folder_ / "empty.enc", {});
  // One capture spans all three checks below, the passing one and the two refused ones, and must
  // still be empty at the end.
  catalogue_test::CapturedCatalogueLog log;
  std::string why;
  EXPECT_TRUE(ProjectorDatabase::CheckFile(folder_ / "cipher.enc", &why)) << why;
  EXPECT_FALSE(ProjectorDatabase::CheckFile(folder_ / "empty.enc", &why));
  EXPECT_EQ(why, "the file is empty");
  // The stored user version holds major * 1000 + minor, so 2000 is schema 2.0. The file is
  // otherwise well formed, which leaves the version as the only ground for refusal.
  const auto schema2 = Plain("CREATE TABLE Brands (IdBrand INTEGER, Label TEXT); PRAGMA user_version = 2000;");
  EXPECT_FALSE(ProjectorDatabase::CheckFile(schema2, &why));
  EXPECT_EQ(why, "it uses schema 2.0 but this plugin supports schema 1.x");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

// The version is major * 1000 + minor: 1010 gives 1.10 and loads, 2000 gives 2.0 and 999 gives
// 0.999, and both are refused, so a lower major is turned away as well as a higher one. 0, the
// value SQLite gives a database that never set it, counts as 1.0. A refused snapshot keeps the
// version so that it can be reported, but no records.
TEST_F(DatabaseTest, NewerSchemaIsRefusedAndItsVersionKept) {
  const struct {
    int userVersion;
    bool loads;
    int32_t major, minor;
  } cases[] = {{0, true, 1, 0}, {1010, true, 1, 10}, {2000, false, 2, 0}, {999, false, 0, 999}};
  for (const auto& c : cases) {
    const auto path = Plain("CREATE TABLE Brands (IdBrand INTEGER, Label TEXT); INSERT INTO Brands VALUES (1, 'A');"
                            "PRAGMA user_version = " + std::to_string(c.userVersion) + ";");
    bool loaded = false;
    auto database = catalogue_test::LoadSnapshot(path, &loaded);
    EXPECT_EQ(loaded, c.loads) << c.userVersion;
    EXPECT_EQ(database->GetStatus(), c.loads ? kDatabaseStatusOk : kDatabaseStatusSchemaRefused);
    EXPECT_EQ(database->GetSchema().major, c.major) << c.userVersion;
    EXPECT_EQ(database->GetSchema().minor, c.minor) << c.userVersion;
    EXPECT_EQ(database->GetBrands().size(), c.loads ? 1u : 0u);
  }
}

// Damages one table while the schema stays readable, so the file still opens as a database and the
// error shows up only when rows are read. Such an error must fail the whole load, not pass for a
// table without rows.
TEST_F(DatabaseTest, CorruptPageIsAFailedLoadNotAnEmptyCatalogue) {
  catalogue_test::MakeSampleCatalogue(folder_ / "plain.db", CatalogueFileForm::Plain, nullptr);
  // Overwrite the root page of the Projectors table.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(std::string((folder_ / "plain.db").string()).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  // The root page is looked up, not assumed, because its number depends on the order in which the
  // sample creates its tables and indexes.
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'Projectors'", -1, &statement, nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  const int rootPage = sqlite3_column_int(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(catalogue_maker::ReadFileBytes(folder_ / "plain.db", bytes));
  const size_t pageSize = 4096;
  // SQLite numbers pages from 1, so page n starts at byte (n - 1) * 4096; root page 5, for
  // example, starts at byte 16384. This holds only while the sample uses 4096-byte pages, so a
  // change of page size there has to be followed here.
  for (size_t i = 0; i < pageSize; ++i) bytes[(rootPage - 1) * pageSize + i] = 0xA5;
  catalogue_maker::WriteFileBytes(folder_ / "corrupt.db", bytes);
  // The same damaged bytes are loaded in both forms, since a plain and an enciphered catalogue
  // must end in the same status.
  catalogue_test::WriteEnciphered(folder_ / "corrupt.enc", bytes, key_.Keys());

  for (const char* name : {"corrupt.db", "corrupt.enc"}) {
    bool loaded = true;
    auto database = catalogue_test::LoadSnapshot(folder_ / name, &loaded);
    EXPECT_FALSE(loaded) << name;
    EXPECT_EQ(database->GetStatus(), kDatabaseStatusUnreadable) << name;
    // The pages of Brands were not touched, so an empty list here shows that a failed load keeps
    // nothing of what could still be read.
    EXPECT_TRUE(database->GetBrands().empty()) << name;
  }
}

// Views, virtual tables and generated columns run expressions or module code when they are read,
// so a tiny file could cost unbounded time or memory. The load has to refuse them from the schema,
// before it reads a row; the endless view and the 100 MB values would otherwise make this test
// stall.
TEST_F(DatabaseTest, RecordTablesThatAreNotPlainTablesOfStoredColumnsAreRefusedWithAConsoleLine) {
  // A few bytes of schema that would build a 100 MB label on every read of a row.
  const std::string hugeLabel = "Label TEXT GENERATED ALWAYS AS (printf('%.*c', 100000000, 'x'))";
  // Names such as relations and lenstype are in lower case because SQLite matches table names
  // without regard to case, so the check must too. The reason repeats the name as the file spells
  // it. The Lenses case needs an SQLite built with FTS5.
  const struct {
    std::string sql;
    std::string reason;
  } cases[] = {
      // Endless: every read of it would run and grow temporary storage forever.
      {"CREATE VIEW Brands AS WITH RECURSIVE c(IdBrand, Label) AS (SELECT 1, 'x' UNION ALL "
       "SELECT IdBrand + 1, Label || 'x' FROM c) SELECT IdBrand, Label FROM c;",
       "its record table Brands is not a plain table"},
      {"CREATE TABLE t(a, b); CREATE VIEW relations AS SELECT a AS IdProjector FROM t;",
       "its record table relations is not a plain table"},
      {"CREATE VIRTUAL TABLE Lenses USING fts5(Label);", "its record table Lenses is not a plain table"},
      {"CREATE TABLE Brands (IdBrand INTEGER, " + hugeLabel + " VIRTUAL); INSERT INTO Brands (IdBrand) VALUES (1);",
       "its record table Brands has generated or hidden columns"},
      {"CREATE TABLE lenstype (IdLensType INTEGER, Label TEXT, Extra GENERATED ALWAYS AS (Label || Label) STORED);",
       "its record table lenstype has generated or hidden columns"},
      // Tables read on demand count too.
      {"CREATE TABLE Model3D (Model3DName TEXT, FileFormat TEXT, ModelFile GENERATED ALWAYS AS "
       "(zeroblob(100000000)) VIRTUAL);",
       "its record table Model3D has generated or hidden columns"},
      {"CREATE TABLE t(a); CREATE VIEW Texture AS SELECT a AS IdTexture FROM t;",
       "its record table Texture is not a plain table"},
  };
  for (const auto& c : cases) {
    const auto path = Plain(std::string("CREATE TABLE Unrelated (x); ") + c.sql);
    std::vector<uint8_t> image;
    ASSERT_TRUE(catalogue_maker::ReadFileBytes(path, image));
    // Takes the next number from the counter that Plain uses, so the enciphered copy does not
    // share its stem with a plain file.
    const auto enciphered = folder_ / ("db" + std::to_string(counter_++) + ".enc");
    catalogue_test::WriteEnciphered(enciphered, image, key_.Keys());
    for (const auto& file : {path, enciphered}) {
      catalogue_test::CapturedCatalogueLog log;
      bool loaded = true;
      auto database = catalogue_test::LoadSnapshot(file, &loaded);
      EXPECT_FALSE(loaded) << c.sql;
      EXPECT_EQ(database->GetStatus(), kDatabaseStatusUnreadable) << c.sql;
      EXPECT_TRUE(database->GetBrands().empty()) << c.sql;
      EXPECT_EQ(log.Lines(), std::vector<std::string>{"[Projector] database " + file.string() + " cannot be read: " +
                                                      c.reason});
      EXPECT_TRUE(std::filesystem::exists(file));  // refused, not removed
    }
  }
  // An unrelated view or generated column is none of the snapshot's business.
  bool loaded = false;
  // The returned snapshot is dropped because only the flag matters. The names Extra and Notes are
  // not record tables, so the rule must not reach them even though they have just the forms
  // refused above.
  catalogue_test::LoadSnapshot(Plain("CREATE TABLE Brands (IdBrand, Label); CREATE VIEW Extra AS SELECT 1; "
                                     "CREATE TABLE Notes (a, b GENERATED ALWAYS AS (a || a));"),
                               &loaded);
  EXPECT_TRUE(loaded);
}

// A missing table or column is a normal state of a catalogue, not a failure: the load succeeds and
// the record list stays empty. This differs from a damaged table, which fails the load.
TEST_F(DatabaseTest, MissingTablesAndColumnsReadAsEmpty) {
  bool loaded = false;
  auto empty = catalogue_test::LoadSnapshot(Plain("CREATE TABLE Unrelated (x);"), &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(empty->IsLoaded());
  EXPECT_TRUE(empty->GetProjectors().empty());
  // Brands without a Label column: that table stays empty, the others load.
  auto partial = catalogue_test::LoadSnapshot(
      Plain("CREATE TABLE Brands (IdBrand INTEGER); INSERT INTO Brands VALUES (1);"
            "CREATE TABLE LampType (IdLampType INTEGER, Label TEXT); INSERT INTO LampType VALUES (4, 'LED');"),
      &loaded);
  EXPECT_TRUE(loaded);
  // The table does hold a row with id 1, but without its Label column no record is made from it.
  EXPECT_TRUE(partial->GetBrands().empty());
  ASSERT_EQ(partial->GetLampTypes().size(), 1u);
  EXPECT_EQ(partial->FindLampType(4)->Label, "LED");
}

// Each case has one column fewer than the one before it, and a column that is absent reads as 0.
// The row is inserted with the common columns only and the extra ones are set by the update, so
// one insert fits all four tables.
TEST_F(DatabaseTest, ProjectorColumnSetsOfOlderGenerations) {
  const std::string row = "INSERT INTO Projectors (IdProjector, Ref, Label) VALUES (1, 'R1', 'One');";
  const struct {
    std::string table;
    std::string update;
    int32_t chassis, mounting, serie;
  } cases[] = {
      {catalogue_test::ProjectorsTableSql(", IdChassisColor INTEGER, IdLensMounting INTEGER, IdSerie INTEGER"),
       "UPDATE Projectors SET IdChassisColor = 2, IdLensMounting = 1, IdSerie = 7;", 2, 1, 7},
      {catalogue_test::ProjectorsTableSql(", IdChassisColor INTEGER, IdLensMounting INTEGER"),
       "UPDATE Projectors SET IdChassisColor = 2, IdLensMounting = 1;", 2, 1, 0},
      {catalogue_test::ProjectorsTableSql(", IdLensMounting INTEGER"), "UPDATE Projectors SET IdLensMounting = 2;", 0, 2, 0},
      {catalogue_test::ProjectorsTableSql(""), "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto database = catalogue_test::LoadSnapshot(Plain(c.table + row + c.update));
    ASSERT_EQ(database->GetProjectors().size(), 1u) << c.table;
    const ProjectorRecord& p = database->GetProjectors()[0];
    EXPECT_EQ(p.IdChassisColor, c.chassis);
    EXPECT_EQ(p.IdLensMounting, c.mounting);
    EXPECT_EQ(p.IdSerie, c.serie);
    EXPECT_EQ(p.Label, "One");
    // The insert gives no value for these three. What then stands in the record depends on the
    // field: -1 for the lumens and the contrast ratio, 0 for the image ratio.
    EXPECT_EQ(p.LumensNormalISO, -1);
    EXPECT_EQ(p.ImageRatioH, 0);
    EXPECT_EQ(p.ContrastRatio, -1);
  }
}

// The second argument selects a table with the older names StackMax and HauteurStackSF. Their
// values, 4 and 0.31, must arrive in StackMaxWNF and StackHeightWNF.
TEST_F(DatabaseTest, OldestProjectorColumnsFillTheStackFields) {
  auto database = catalogue_test::LoadSnapshot(
      Plain(catalogue_test::ProjectorsTableSql("", true) +
            "INSERT INTO Projectors (IdProjector, Ref, StackMax, HauteurStackSF) VALUES (3, 'R', 4, 0.31);"));
  ASSERT_EQ(database->GetProjectors().size(), 1u);
  EXPECT_EQ(database->GetProjectors()[0].StackMaxWNF, 4);
  EXPECT_DOUBLE_EQ(database->GetProjectors()[0].StackHeightWNF, 0.31);
}

TEST_F(DatabaseTest, RelationsTakeLossesFromLensesOfOlderGenerations) {
  // The relations have no loss columns of their own, so their losses have to come from the lens.
  // Lens 13 is left out of the Lenses table, to cover a relation whose lens does not exist.
  const std::string relations = std::string(kRelationsHead) + ");" +
                                "INSERT INTO Relations (IdProjector, IdLens) VALUES (1, 10), (1, 11), (1, 12), (1, 13);";
  // Lenses with only the single older loss value.
  auto older = catalogue_test::LoadSnapshot(Plain(
      "CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL, "
      "IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL, LuminosityLoss REAL);"
      "INSERT INTO Lenses (IdLens, Ref, LuminosityLoss) VALUES (10, 'a', 0.2), (11, 'b', 0), (12, 'c', NULL);" +
      relations));
  ASSERT_EQ(older->GetRelations().size(), 4u);
  const struct {
    int32_t lens;
    // The single older value serves for both ends, so 0.2 gives 0.2 and 0.2. A stored 0 counts as
    // not known, like NULL or a missing lens, and reads as -1.
    double w, t;
  } expected[] = {{10, 0.2, 0.2}, {11, -1, -1}, {12, -1, -1}, {13, -1, -1}};
  for (const auto& e : expected) {
    const RelationRecord* r = older->FindRelation(1, e.lens);
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->LuminosityLossW, e.w) << e.lens;
    EXPECT_DOUBLE_EQ(r->LuminosityLossT, e.t) << e.lens;
    EXPECT_EQ(r->PriorityLensesRange, 0);
  }
  EXPECT_DOUBLE_EQ(older->FindLens(10)->LuminosityLoss, 0.2);
  // Lenses with per-end values and no f-number columns at all.
  auto perEnd = catalogue_test::LoadSnapshot(Plain(
      "CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL, "
      "IdPbrMaterial INTEGER, LuminosityLossW REAL, LuminosityLossT REAL);"
      "INSERT INTO Lenses (IdLens, Ref, LuminosityLossW) VALUES (10, 'a', 0.05);" +
      relations));
  // This table lacks IdLensType, MinFValue and MaxFValue, so the statements that name them cannot
  // be used. The one that fits reads no losses, and the stored 0.05 is not seen. The table further
  // down adds those columns, and its two values come through separately.
  EXPECT_DOUBLE_EQ(perEnd->FindRelation(1, 10)->LuminosityLossW, -1);  // attempt 5 reads no loss columns
  auto withTypes = catalogue_test::LoadSnapshot(Plain(
      "CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL, "
      "IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL, LuminosityLossW REAL, "
      "LuminosityLossT REAL);"
      "INSERT INTO Lenses (IdLens, Ref, IdLensType, LuminosityLossW, LuminosityLossT) VALUES (10, 'a', 3, 0.05, 0.1);" +
      relations));
  EXPECT_EQ(withTypes->FindLens(10)->IdLensType, 3);
  EXPECT_DOUBLE_EQ(withTypes->FindRelation(1, 10)->LuminosityLossW, 0.05);
  EXPECT_DOUBLE_EQ(withTypes->FindRelation(1, 10)->LuminosityLossT, 0.1);
}

// Once Relations has its own loss columns, the lens no longer fills gaps: relation 10 stores NULL
// and reads -1, although its lens has 0.3. A negative priority is raised to 0, so -3 reads 0 while
// 4 stays 4.
TEST_F(DatabaseTest, RelationOwnLossesStandAndLowPrioritiesReadZero) {
  auto database = catalogue_test::LoadSnapshot(Plain(
      "CREATE TABLE Lenses (IdLens INTEGER, Ref TEXT, Label TEXT, Model3DName TEXT, IdBrand INTEGER, Weight REAL, "
      "IdPbrMaterial INTEGER, IdLensType INTEGER, MinFValue REAL, MaxFValue REAL, LuminosityLoss REAL);"
      "INSERT INTO Lenses (IdLens, Ref, LuminosityLoss) VALUES (10, 'a', 0.3);" +
      std::string(kRelationsHead) + ", PriorityLensesRange INTEGER, LuminosityLossW REAL, LuminosityLossT REAL);" +
      "INSERT INTO Relations (IdProjector, IdLens, PriorityLensesRange, LuminosityLossW) VALUES (1, 10, -3, NULL),"
      " (1, 11, 4, 0.07);"));
  EXPECT_EQ(database->FindRelation(1, 10)->PriorityLensesRange, 0);
  EXPECT_DOUBLE_EQ(database->FindRelation(1, 10)->LuminosityLossW, -1);
  EXPECT_EQ(database->FindRelation(1, 11)->PriorityLensesRange, 4);
  EXPECT_DOUBLE_EQ(database->FindRelation(1, 11)->LuminosityLossW, 0.07);
}

// In the first row the middle point has no y and is dropped, which leaves two of three points in
// their order. Text cut off in the middle gives no points at all, not the part before the cut. A
// lone point is kept.
TEST_F(DatabaseTest, ImageCirclePointsSkipIncompletePointsAndMalformedText) {
  auto database = catalogue_test::LoadSnapshot(Plain(
      std::string(kRelationsHead) + ");" +
      "INSERT INTO Relations (IdProjector, IdLens, ImageCirclePolygon) VALUES "
      "(1, 1, '[{\"x\":0.5,\"y\":-0.25},{\"x\":1},{\"x\":-0.5,\"y\":0.75}]'), (1, 2, '[{\"x\":1,'), (1, 3, ''),"
      "(1, 4, '[{\"x\":0.1,\"y\":0.2}]'), (1, 5, NULL);"));
  // All five relations must be there: bad polygon text costs a relation its points, not its place
  // in the list.
  ASSERT_EQ(database->GetRelations().size(), 5u);
  // The reference points into the snapshot and stays usable only while database is alive and not
  // cleared.
  const auto& points = database->FindRelation(1, 1)->ImageCirclePoints;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_DOUBLE_EQ(points[0][0], 0.5);
  EXPECT_DOUBLE_EQ(points[0][1], -0.25);
  EXPECT_DOUBLE_EQ(points[1][0], -0.5);
  EXPECT_TRUE(database->FindRelation(1, 2)->ImageCirclePoints.empty());
  EXPECT_TRUE(database->FindRelation(1, 3)->ImageCirclePoints.empty());
  EXPECT_EQ(database->FindRelation(1, 4)->ImageCirclePoints.size(), 1u);
}

// With IdFrameType the code is taken as it stands. The older FrameType column uses other codes: 2
// becomes 1, 1 becomes 2, and NULL also becomes 2. The single StackMax fills both the table and
// the ceiling value, so 3 gives 3 and 3, and NULL gives -1.
TEST_F(DatabaseTest, OlderFrameTablesMapTheirCodes) {
  auto newer = catalogue_test::LoadSnapshot(Plain(
      "CREATE TABLE AccessoryFrame (IdAccessory INTEGER, IdFrameType INTEGER, StackMax INTEGER, StackHeight REAL);"
      "INSERT INTO AccessoryFrame VALUES (5, 2, 3, NULL);"));
  ASSERT_NE(newer->FindAccessoryFrame(5), nullptr);
  EXPECT_EQ(newer->FindAccessoryFrame(5)->IdFrameType, 2);
  EXPECT_EQ(newer->FindAccessoryFrame(5)->StackMaxTableMount, 3);
  EXPECT_EQ(newer->FindAccessoryFrame(5)->StackMaxCeilingMount, 3);
  EXPECT_EQ(newer->FindAccessoryFrame(5)->StackHeight, -1);
  auto oldest = catalogue_test::LoadSnapshot(Plain(
      "CREATE TABLE AccessoryFrame (IdAccessory INTEGER, FrameType INTEGER, StackMax INTEGER, StackHeight REAL);"
      "INSERT INTO AccessoryFrame VALUES (1, 2, 2, 0.3), (2, 1, NULL, 0.3), (3, NULL, 2, 0.3);"));
  EXPECT_EQ(oldest->FindAccessoryFrame(1)->IdFrameType, 1);
  EXPECT_EQ(oldest->FindAccessoryFrame(2)->IdFrameType, 2);
  EXPECT_EQ(oldest->FindAccessoryFrame(2)->StackMaxTableMount, -1);
  EXPECT_EQ(oldest->FindAccessoryFrame(3)->IdFrameType, 2);
}

// A value that does not fit its field is treated like NULL, and what NULL reads as is set per
// field. 5000000000 is beyond 2147483647, so MatrixH reads 0, while 3e9 leaves ContrastRatio at
// -1. SQLite takes 9e999 as infinity, so Width reads 0. 1080.9 fits after losing its fraction.
TEST_F(DatabaseTest, NullAndUnfittingValuesReadAsTheFieldsNullValue) {
  auto database = catalogue_test::LoadSnapshot(Plain(
      catalogue_test::ProjectorsTableSql(", IdChassisColor INTEGER, IdLensMounting INTEGER, IdSerie INTEGER") +
      "INSERT INTO Projectors (IdProjector, Ref, MatrixH, MatrixV, Width, ContrastRatio, HasQuadPixelDrive, "
      "IdChipTechnology) VALUES ('12', 'A', 5000000000, 1080.9, 9e999, 3e9, 2, 3);"
      "CREATE TABLE PbrMaterial (IdPbrMaterial INTEGER, Label TEXT, AlbedoTextureId INTEGER, AlbedoColor TEXT,"
      " NormalTextureId INTEGER, RoughnessTextureId INTEGER, RoughnessValue REAL, MetalnessTextureId INTEGER,"
      " MetalnessValue REAL, OcclusionTextureId INTEGER, EmissiveTextureId INTEGER, EmissiveColor TEXT,"
      " EmissiveIntensity REAL);"
      "INSERT INTO PbrMaterial (IdPbrMaterial, Label) VALUES (1, 'M');"));
  // The id was written as the text '12' and is found as the number 12. In the same way the flag
  // value 2 reads as true, and the number 3 reads as text in IdChipTechnology.
  const ProjectorRecord* p = database->FindProjector(12);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->MatrixH, 0);
  EXPECT_EQ(p->MatrixV, 1080);
  EXPECT_EQ(p->Width, 0);
  EXPECT_EQ(p->ContrastRatio, -1);
  EXPECT_TRUE(p->HasQuadPixelDrive);
  EXPECT_EQ(p->IdChipTechnology, "3");
  const PbrMaterialRecord* m = database->FindPbrMaterial(1);
  ASSERT_NE(m, nullptr);
  // Three null values in one record: 1 for the emissive intensity, -1 for the roughness value and
  // 0 for a texture id.
  EXPECT_EQ(m->EmissiveIntensity, 1);
  EXPECT_EQ(m->RoughnessValue, -1);
  EXPECT_EQ(m->AlbedoTextureId, 0);
}

// Row B is inserted first, yet A comes first in the vector, so the order is not that of insertion.
// Both rows stay there, but a lookup by id gives only one: the later in vector order, here B with
// the label "second".
TEST_F(DatabaseTest, DuplicateIdsStayInTheVectorAndTheLaterRowAnswers) {
  auto database = catalogue_test::LoadSnapshot(
      Plain(catalogue_test::ProjectorsTableSql("") +
            "INSERT INTO Projectors (IdProjector, Ref, Label) VALUES (7, 'B', 'second'), (7, 'A', 'first');"));
  ASSERT_EQ(database->GetProjectors().size(), 2u);
  EXPECT_EQ(database->GetProjectors()[0].Ref, "A");
  EXPECT_EQ(database->FindProjector(7)->Label, "second");
}

TEST_F(DatabaseTest, ClearEmptiesTheSnapshot) {
  catalogue_test::MakeSampleCatalogue(folder_ / "plain.db", CatalogueFileForm::Plain, nullptr);
  auto database = catalogue_test::LoadSnapshot(folder_ / "plain.db");
  // Proves that projector 1 exists before the clear; without it, the null result afterwards would
  // show nothing.
  ASSERT_NE(database->FindProjector(1), nullptr);
  database->Clear();
  EXPECT_FALSE(database->IsLoaded());
  EXPECT_EQ(database->FindProjector(1), nullptr);
  EXPECT_TRUE(database->GetRelations().empty());
  // The sample has schema 1.10, so a minor of 0 shows that the version is reset along with the
  // records.
  EXPECT_EQ(database->GetSchema().minor, 0);
}

// Which check is compiled depends on the build's KESTROVE_DEV_FALLBACKS setting, so one build
// exercises only one of the two outcomes. It needs no files or key and so does without the
// fixture.
TEST(DefaultDatabasePath, IsEmptyWithoutTheDevelopmentFallbacks) {
#if defined(KESTROVE_DEV_FALLBACKS)
  EXPECT_FALSE(DefaultDatabasePath().empty());
#else
  EXPECT_TRUE(DefaultDatabasePath().empty());
#endif
}

}  // namespace
