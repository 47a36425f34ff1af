// Catalogue writer and change application on small files: migrations of a new and an old schema,
// binding rules, record checks, all-or-nothing application with a reason for every refused change
// (an unknown table, update fields that are no object or name no writable column), kept ids and
// kept columns, upserts that keep an accessory's frame and conflicts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "delta_test_support.h"
#include "update/database_writer.h"
#include "update/delta_apply.h"

namespace {

using namespace update_test;
using vellum_core::DatabaseWriter;
using vellum_core::DeltaDocument;

// The first column of the first row of `sql`, as text ("NULL" for NULL, "none" without a row).
std::string Query(const fs::path& database, const std::string& sql) {
  // The database opens read-only, so a query cannot create a missing file or change what the test
  // is checking.
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  // This value stays when the statement does not compile, for example because a table or column is
  // missing, so the comparison in the test fails with a telling text.
  std::string out = "error";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
    // Every step result other than a row ends as "none", a failed step included.
    if (sqlite3_step(s) == SQLITE_ROW) {
      // SQLite converts the value to text, so a REAL column holding 12345 reads as "12345.0". The
      // pointer belongs to the statement, hence the copy into `out` before it is finalized.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      out = text ? text : "NULL";
    } else {
      out = "none";
    }
  }
  // The statement must go before the connection, since sqlite3_close refuses to close while a
  // statement is still open. Finalizing null after a failed prepare does nothing.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// Runs all statements of `sql` in order and stops at the first that fails. The check is an EXPECT,
// so the test goes on after a failure.
void Exec(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  // Opening this way creates a missing file, which is how the tests with an old schema get their
  // database.
  sqlite3_open(database.c_str(), &db);
  char* message = nullptr;
  // `message` stays null on success, so it is replaced by an empty text before it is streamed.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Wraps a JSON array of changes in the smallest document the parser takes. Bodies with wrong value
// types have to pass here, because the tests expect ApplyDeltaChanges to refuse them.
DeltaDocument Changes(const std::string& changes) {
  DeltaDocument document;
  std::string error;
  EXPECT_TRUE(vellum_core::ParseDeltaDocument("{\"changes\":" + changes + "}", document, &error)) << error;
  return document;
}

// GoogleTest builds a new fixture for each test, so files made through `root_` are not shared
// between tests.
class WriterTest : public ::testing::Test {
 protected:
  fs::path File(const std::string& name) const { return root_.Path() / name; }
  // A copy of the small sample catalogue of release 1.
  fs::path Catalogue() const {
    // The name is fixed, so a second call in one test would target the same file; each test calls
    // this once and keeps the path.
    const fs::path file = File("catalogue.db");
    WriteFile(file, PlainReleaseOne().plain);
    return file;
  }
  TestRoot root_;
};

// The first pass creates the file and the second opens what the first left. The queries run after
// both, so a schema or seed row written twice would show in the counts and lists.
TEST_F(WriterTest, NewFileGetsTheSchemaAndASecondOpenChangesNothing) {
  const fs::path file = File("new.db");
  for (int pass = 0; pass < 2; ++pass) {
    DatabaseWriter writer(file);
    std::string error;
    ASSERT_TRUE(writer.Open(&error)) << error;
  }
  for (const char* table : {"ChassisColor", "LensMounting", "Series", "Model3DMaterial", "FrameType", "AccessoryFrame",
                            "RelationAccessoryConflict", "SchemaMetadata"})
    EXPECT_EQ(Query(file, std::string("SELECT count(*) FROM sqlite_master WHERE name='") + table + "'"), "1") << table;
  // The whole list is compared, not just a count, so wrong or repeated seed labels both fail.
  EXPECT_EQ(Query(file, "SELECT group_concat(Label) FROM ChassisColor"), "Black,White");
  // Joining the id to the label also fixes the ids: 1 is "Full frame" and 2 is "Half frame".
  EXPECT_EQ(Query(file, "SELECT group_concat(IdFrameType || Label) FROM FrameType"), "1Full frame,2Half frame");
  EXPECT_EQ(Query(file, "SELECT count(*) FROM LensMounting"), "2");
}

TEST_F(WriterTest, OldSchemaIsMigrated) {
  const fs::path file = File("old.db");
  // Each table carries one trait of the old schema, and the rows are picked so that each
  // conversion rule gives a different result. Relations has three cases: a lens with loss 0, a
  // lens with loss 0.2, and a row with its own value 0.5.
  Exec(file,
       "CREATE TABLE Brands (IdBrand INTEGER PRIMARY KEY, Label TEXT);"
       "CREATE TABLE ProjectorColor (IdProjectorColor INTEGER PRIMARY KEY, Label TEXT NOT NULL UNIQUE);"
       "INSERT INTO ProjectorColor VALUES (7, 'Grey');"
       "CREATE TABLE Projectors (IdProjector INTEGER PRIMARY KEY, IdProjectorColor INTEGER);"
       "CREATE TABLE Accessories (IdAccessory INTEGER PRIMARY KEY, Label TEXT, Width REAL);"
       "INSERT INTO Accessories VALUES (1, 'a', 1), (2, 'b', 1), (3, 'c', 1);"
       "CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, FrameType INTEGER, StackMax INTEGER, "
       "StackHeight REAL);"
       "INSERT INTO AccessoryFrame VALUES (1, 2, 4, 0.3), (2, 1, 3, 0.2), (3, 3, 2, 0.1);"
       "CREATE TABLE Lenses (IdLens INTEGER PRIMARY KEY, LuminosityLoss REAL);"
       "INSERT INTO Lenses VALUES (1, 0), (2, 0.2);"
       "CREATE TABLE Relations (IdProjector INTEGER, IdLens INTEGER, LuminosityLossW REAL, "
       "PRIMARY KEY (IdProjector, IdLens));"
       "INSERT INTO Relations VALUES (1, 1, NULL), (1, 2, NULL), (2, 2, 0.5);");
  DatabaseWriter writer(file);
  // Open does the migration itself, so no further call is needed. It takes null when the caller
  // wants no error text.
  ASSERT_TRUE(writer.Open(nullptr));
  writer.Close();
  // The colour keeps its id 7 on the way from ProjectorColor to ChassisColor, so references by id
  // still match.
  EXPECT_EQ(Query(file, "SELECT Label FROM ChassisColor WHERE IdChassisColor=7"), "Grey");
  EXPECT_EQ(Query(file, "SELECT count(*) FROM pragma_table_info('Projectors') WHERE name='IdChassisColor'"), "1");
  // Frame types are renumbered: old 2 becomes 1, while old 1 and old 3 both become 2. The single
  // StackMax fills both mount columns, so accessory 1 with type 2 and StackMax 4 reads as "1:4:4".
  EXPECT_EQ(Query(file, "SELECT group_concat(IdFrameType || ':' || StackMaxTableMount || ':' || StackMaxCeilingMount) "
                        "FROM AccessoryFrame"),
            "1:4:4,2:3:3,2:2:2");
  EXPECT_EQ(Query(file, "SELECT count(*) FROM pragma_table_info('Accessories') WHERE name='Width'"), "0");
  // Lens 1 has a loss of 0, which is not carried into the relation; its value stays NULL.
  EXPECT_EQ(Query(file, "SELECT LuminosityLossW FROM Relations WHERE IdLens=1"), "NULL");
  // The relation had no loss of its own, so the 0.2 of lens 2 fills both the W and the T column.
  EXPECT_EQ(Query(file, "SELECT LuminosityLossW || ',' || LuminosityLossT FROM Relations WHERE IdProjector=1 AND IdLens=2"),
            "0.2,0.2");
  // A relation with its own W value keeps 0.5 and gets nothing from the lens, so T stays NULL. The
  // ifnull is needed because joining with NULL would turn the whole text into NULL.
  EXPECT_EQ(Query(file, "SELECT LuminosityLossW || ',' || ifnull(LuminosityLossT, 'NULL') FROM Relations WHERE "
                        "IdProjector=2"),
            "0.5,NULL");
  // The lens column is gone once its values have moved to the relations.
  EXPECT_EQ(Query(file, "SELECT count(*) FROM pragma_table_info('Lenses') WHERE name='LuminosityLoss'"), "0");
}

// The old frame table here has neither FrameType nor StackHeight. Open must still succeed and
// leave the table and its row as they are, instead of converting them.
TEST_F(WriterTest, FrameWithoutStackHeightKeepsItsTable) {
  const fs::path file = File("noheight.db");
  Exec(file,
       "CREATE TABLE AccessoryFrame (IdAccessory INTEGER PRIMARY KEY, StackMax INTEGER);"
       "INSERT INTO AccessoryFrame VALUES (1, 4);");
  DatabaseWriter writer(file);
  ASSERT_TRUE(writer.Open(nullptr));
  writer.Close();
  EXPECT_EQ(Query(file, "SELECT StackMax FROM AccessoryFrame"), "4");
  // No table under this second name may remain beside AccessoryFrame after Open.
  EXPECT_EQ(Query(file, "SELECT count(*) FROM sqlite_master WHERE name='AccessoryFrame_19'"), "0");
}

TEST_F(WriterTest, BindingRulesAndRecordChecks) {
  const fs::path file = Catalogue();
  DatabaseWriter writer(file);
  std::string error;
  // Before Open, calls fail with an error text: those that return a bool give false, those that
  // return an id give -1.
  EXPECT_FALSE(writer.DeleteBrand(1, &error));
  EXPECT_EQ(error, "database not open");
  EXPECT_EQ(writer.AddLens({}, &error), -1);
  ASSERT_TRUE(writer.Open(&error)) << error;

  // The text is read as a leading integer: " 7a" skips the space, stops at the letter and stores
  // 7. Text without leading digits stores NULL, and so does 12345678901, which is above the 32-bit
  // maximum of 2147483647.
  const std::pair<const char*, const char*> chips[] = {{"12", "12"}, {" 7a", "7"}, {"ab", "NULL"}, {"", "NULL"},
                                                       {"12345678901", "NULL"}};
  int id = 7000;
  // The ids run from 7001 to 7005, one row for each text.
  for (const auto& [text, stored] : chips) {
    vellum_core::ProjectorRecord record;
    record.IdProjector = ++id;
    record.IdBrand = 1;
    record.IdChipTechnology = text;
    ASSERT_EQ(writer.AddProjector(record, &error), id) << error;
    // The writer is still open here. Query uses its own connection and sees committed data only,
    // so the row must be committed when AddProjector returns.
    EXPECT_EQ(Query(file, "SELECT ifnull(IdChipTechnology, 'NULL') FROM Projectors WHERE IdProjector=" +
                              std::to_string(id)),
              stored)
        << text;
  }
  // Neither record sets Ref, yet a projector stores an empty text and a lens stores NULL. quote()
  // keeps the two apart, giving '' for the first and NULL for the second.
  EXPECT_EQ(Query(file, "SELECT quote(Ref) FROM Projectors WHERE IdProjector=7001"), "''");
  vellum_core::LensRecord lens;
  lens.IdLens = 8000;
  ASSERT_EQ(writer.AddLens(lens, &error), 8000) << error;
  EXPECT_EQ(Query(file, "SELECT quote(Ref) FROM Lenses WHERE IdLens=8000"), "NULL");

  // The cases also fix the order of the checks. In the second both stack values are 0 and the
  // error names the table mount; the third needs a valid table value of 2 to reach the ceiling
  // check.
  struct FrameCase {
    int frameType, table, ceiling;
    std::string text;
  } frames[] = {{-3, 2, 2, "IdFrameType must name a FrameType row, got -3"},
                {1, 0, 0, "StackMaxTableMount must be at least 1, or -1 when unknown, got 0"},
                {1, 2, 0, "StackMaxCeilingMount must be at least 1, or -1 when unknown, got 0"}};
  for (const FrameCase& c : frames) {
    vellum_core::AccessoryFrameRecord frame;
    frame.IdAccessory = 1;
    frame.IdFrameType = c.frameType;
    frame.StackMaxTableMount = c.table;
    frame.StackMaxCeilingMount = c.ceiling;
    EXPECT_FALSE(writer.UpsertAccessoryFrame(frame, &error));
    EXPECT_EQ(error, c.text);
  }
  // The values 0 and 3 lie just outside the accepted range of 1 to 2.
  for (int type : {0, 3}) {
    vellum_core::AccessoryConflictRecord conflict;
    conflict.ConflictType = type;
    EXPECT_FALSE(writer.UpsertAccessoryConflict(conflict, &error));
    EXPECT_EQ(error, "ConflictType must be 1 (shadow) or 2 (body), got " + std::to_string(type));
  }
}

TEST_F(WriterTest, ApplyIsAllOrNothing) {
  const fs::path file = Catalogue();
  std::string error = "untouched";
  // The result is the number of changes applied, so an empty list gives 0, which is distinct from
  // the -1 of a refusal.
  EXPECT_EQ(vellum_core::ApplyDeltaChanges(Changes("[]"), file, &error), 0);

  // `text` is the full error, or its start when it ends in "JSON: ". The first case puts the bad
  // change between two good ones: Ref gets a number, so the brand insert before it must be undone
  // and the delete after it must not run. The second shows that table names are case-sensitive, as
  // "Brands" is unknown while "brands" is not.
  struct Case {
    std::string changes;
    std::string text;
  } cases[] = {
      {R"([{"table":"brands","action":"insert","pk":90,"row":{"Label":"New"}},
           {"table":"lenses","action":"update","pk":1,"fields":{"Ref":5}},
           {"table":"projectors","action":"delete","pk":1}])",
       "Failed to apply change [lenses/update]: JSON: "},
      {R"([{"table":"Brands","action":"insert","pk":91,"row":{}}])",
       "Failed to apply change [Brands/insert]: unknown table"},
      {R"([{"table":"nosuchtable","action":"update","pk":1,"fields":{"Label":"x"}}])",
       "Failed to apply change [nosuchtable/update]: unknown table"},
      // An update must name columns it writes, in an object.
      {R"([{"table":"brands","action":"update","pk":1,"fields":["Label","x"]}])",
       "Failed to apply change [brands/update]: fields must be an object, not array"},
      {R"([{"table":"brands","action":"update","pk":1,"fields":null}])",
       "Failed to apply change [brands/update]: fields must be an object, not null"},
      {R"([{"table":"brands","action":"update","pk":1,"fields":{"rowid":5}}])",
       "Failed to apply change [brands/update]: fields name rowid, which an update of brands cannot write"},
      {R"([{"table":"projectors","action":"update","pk":1,"fields":{"LumensNormalISO":5,"Lumens":7}}])",
       "Failed to apply change [projectors/update]: fields name Lumens, which an update of projectors cannot write"},
      {R"([{"table":"relation_accessories","action":"update","pk":{"IdProjector":1,"IdLens":1,"IdAccessory":1},
           "fields":{"IdLens":2}}])",
       "Failed to apply change [relation_accessories/update]: fields name IdLens, which an update of "
       "relation_accessories cannot write"},
      {R"([{"table":"brands","action":"insert","pk":92}])", "Failed to apply change [brands/insert]: JSON: "},
      {R"([{"table":"relations","action":"delete","pk":{"IdProjector":1}}])",
       "Failed to apply change [relations/delete]: the key has no column IdLens"},
      {R"([{"table":"projectors","action":"insert","pk":9100,"row":{"IdProjector":5}}])",
       "Failed to apply change [projectors/insert]: IdProjector 5 differs from the key 9100"},
      {R"([{"table":"projectors","action":"update","pk":1,"fields":{"MatrixH":1.5}}])",
       "Failed to apply change [projectors/update]: JSON: "},
      // Rows that do not exist: the fields are checked all the same.
      {R"([{"table":"lenses","action":"update","pk":77,"fields":{"Ref":4}}])",
       "Failed to apply change [lenses/update]: JSON: "},
      {R"([{"table":"relations","action":"update","pk":{"IdProjector":77,"IdLens":77},"fields":{"IsDefault":"yes"}}])",
       "Failed to apply change [relations/update]: JSON: "},
      {R"([{"table":"accessories","action":"update","pk":77,"fields":{"Label":false}}])",
       "Failed to apply change [accessories/update]: JSON: "},
  };
  // One snapshot serves all cases, which run on the same file one after another, so a row left
  // behind by any of them shows in the comparison after the loop.
  const std::string before = CatalogueRowsText(file);
  for (const Case& c : cases) {
    EXPECT_EQ(vellum_core::ApplyDeltaChanges(Changes(c.changes), file, &error), -1) << c.changes;
    EXPECT_EQ(error.substr(0, c.text.size()), c.text) << error;
    // What follows "JSON: " is the detail of the JSON failure, so only the other errors are
    // compared in full.
    if (c.text.find("JSON: ") == std::string::npos) {
      EXPECT_EQ(error, c.text);
    }
  }
  EXPECT_EQ(CatalogueRowsText(file), before);

  // Well-formed updates and deletes of rows that are not there are applied and write nothing.
  const std::string absent = R"([
    {"table":"lenses","action":"update","pk":77,"fields":{"Ref":"L77"}},
    {"table":"relations","action":"update","pk":{"IdProjector":77,"IdLens":77},"fields":{"IsDefault":1}},
    {"table":"accessories","action":"update","pk":77,"fields":{"Label":"A77"}},
    {"table":"lenses","action":"delete","pk":77}
  ])";
  // The count is of changes, not of rows touched: all four count although no row matches.
  EXPECT_EQ(vellum_core::ApplyDeltaChanges(Changes(absent), file, &error), 4) << error;
  EXPECT_EQ(CatalogueRowsText(file), before);
}

TEST_F(WriterTest, ApplyKeepsIdsColumnsAndDependentRows) {
  const fs::path file = Catalogue();
  // The id is spliced into the SQL and JSON below, so the test needs an accessory that really has
  // a conflict row and stops without one.
  const std::string accessory = Query(file, "SELECT IdAccessory FROM RelationAccessoryConflict LIMIT 1");
  ASSERT_NE(accessory, "none");
  const std::string conflictsBefore =
      Query(file, "SELECT count(*) FROM RelationAccessoryConflict WHERE IdAccessory=" + accessory);
  // Makes sure the accessory has a frame before the changes run, so that its insert below meets an
  // existing row. A frame already in the sample is kept.
  Exec(file, "INSERT OR IGNORE INTO AccessoryFrame (IdAccessory, IdFrameType, StackMaxTableMount) VALUES (" +
                 accessory + ", 1, 3);");
  // These columns are not named by the update of projector 1, so they must read the same
  // afterwards.
  const std::string before1 = Query(file, "SELECT PowerNormal220 || '/' || IdSerie || '/' || RefreshRate FROM Projectors "
                                          "WHERE IdProjector=1");
  // The relation of projector 9001 comes before the projector itself, so the list must apply even
  // when a row precedes the one it refers to. Projector 9001 is inserted twice and the accessory
  // exists already, so these inserts must work as updates of the present row.
  const std::string changes = R"([
    {"table":"relations","action":"insert","pk":{"IdProjector":9001,"IdLens":1},"row":{"CommercialRatioMin":1}},
    {"table":"projectors","action":"insert","pk":9001,"row":{"IdProjector":9001,"IdBrand":1,"Label":"New"}},
    {"table":"projectors","action":"insert","pk":9001,"row":{"IdBrand":1,"Label":"New again"}},
    {"table":"projectors","action":"update","pk":1,"fields":{"LumensNormalISO":12345}},
    {"table":"accessory_frames","action":"insert","pk":)" + accessory + R"(,"row":{"StackMax":4,"StackMaxCeilingMount":2}},
    {"table":"accessories","action":"insert","pk":)" + accessory + R"(,"row":{"Label":"Renamed"}},
    {"table":"relation_accessory_conflicts","action":"insert","pk":{"IdProjector":9001,"IdLens":1,"IdAccessory":)" +
                              accessory + R"(},"row":{}}
  ])";
  std::string error;
  ASSERT_EQ(vellum_core::ApplyDeltaChanges(Changes(changes), file, &error), 7) << error;
  // The count and the label are joined: one row is left, and it carries the label of the second
  // insert.
  EXPECT_EQ(Query(file, "SELECT count(*) || Label FROM Projectors WHERE IdProjector=9001"), "1New again");
  // The second insert of projector 9001 must not take the relation written before it along.
  EXPECT_EQ(Query(file, "SELECT count(*) FROM Relations WHERE IdProjector=9001"), "1");
  EXPECT_EQ(Query(file, "SELECT LumensNormalISO FROM Projectors WHERE IdProjector=1"), "12345.0");
  EXPECT_EQ(Query(file, "SELECT PowerNormal220 || '/' || IdSerie || '/' || RefreshRate FROM Projectors WHERE "
                        "IdProjector=1"),
            before1);
  // StackMax 4 fills the table mount, while the ceiling mount named in the same row keeps its own
  // value 2.
  EXPECT_EQ(Query(file, "SELECT StackMaxTableMount || ',' || StackMaxCeilingMount FROM AccessoryFrame WHERE "
                        "IdAccessory=" + accessory),
            "4,2");
  // The inserted row is empty, so the type comes from the default, 1.
  EXPECT_EQ(Query(file, "SELECT ConflictType FROM RelationAccessoryConflict WHERE IdProjector=9001"), "1");
  // The accessory's earlier conflicts outlive its renaming insert, and the new one adds exactly
  // one.
  EXPECT_EQ(Query(file, "SELECT count(*) FROM RelationAccessoryConflict WHERE IdAccessory=" + accessory),
            std::to_string(std::stoi(conflictsBefore) + 1));
}

}  // namespace
