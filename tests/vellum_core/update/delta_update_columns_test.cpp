// Updates through the change application write the columns they carry and leave every stored value
// of the others exactly as it was (negative measures, empty texts, ids kept as text), and one that
// names a column it cannot write is refused; statements are reused across changes, also past the
// writer's cache of them; opening an up-to-date catalogue writes nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "delta_test_support.h"
#include "update/database_writer.h"
#include "update/delta_apply.h"

namespace {

using namespace update_test;

// The first column of the first row of `sql` as text ("NULL" for NULL).
std::string QueryColumns(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  std::string out = "error";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    out = text ? text : "NULL";
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

void ExecColumns(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(database.c_str(), &db);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

int Apply(const fs::path& database, const std::string& changes, std::string* error) {
  vellum_core::DeltaDocument document;
  EXPECT_TRUE(vellum_core::ParseDeltaDocument("{\"changes\":" + changes + "}", document, error)) << *error;
  return vellum_core::ApplyDeltaChanges(document, database, error);
}

// Every column of projector 1 but `except`, with its storage class, in one text.
std::string ProjectorRowWithout(const fs::path& database, const std::string& except) {
  std::string columns;
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('Projectors')", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    if (name == except) continue;
    columns += (columns.empty() ? "" : " || '|' || ") + std::string("typeof(") + name + ") || ':' || quote(" + name + ")";
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return QueryColumns(database, "SELECT " + columns + " FROM Projectors WHERE IdProjector=1");
}

class UpdateColumnsTest : public ::testing::Test {
 protected:
  fs::path Catalogue() const {
    const fs::path file = root_.Path() / "catalogue.db";
    WriteFile(file, PlainReleaseOne().plain);
    return file;
  }
  TestRoot root_;
};

TEST_F(UpdateColumnsTest, AnUpdateLeavesEveryColumnItDoesNotCarryAsStored) {
  const fs::path file = Catalogue();
  // Values the writer's binding rules would not give back as they are: a negative inclination, an
  // empty model name, an id stored as text with a leading zero.
  ExecColumns(file, "UPDATE Projectors SET VInclination=-4.5, Model3DName='', IdChipTechnology='07' WHERE IdProjector=1");
  const struct {
    const char* fields;
    const char* column;    // the column the update carries, "" for none
    const char* written;   // its value afterwards
  } cases[] = {
      {R"({"Label":"Renamed"})", "Label", "Renamed"},
      {R"({"LumensNormalISO":12345})", "LumensNormalISO", "12345.0"},
      {R"({"IdSerie":null})", "IdSerie", nullptr},  // a null optional id keeps the stored one
  };
  for (const auto& c : cases) {
    const std::string before = ProjectorRowWithout(file, c.column);
    const std::string carriedBefore = *c.column ? QueryColumns(file, std::string("SELECT ") + c.column + " FROM Projectors WHERE IdProjector=1") : "";
    std::string error;
    ASSERT_EQ(Apply(file, std::string(R"([{"table":"projectors","action":"update","pk":1,"fields":)") + c.fields + "}]",
                    &error),
              1)
        << c.fields << ": " << error;
    EXPECT_EQ(ProjectorRowWithout(file, c.column), before) << c.fields;
    if (*c.column) {
      EXPECT_EQ(QueryColumns(file, std::string("SELECT ") + c.column + " FROM Projectors WHERE IdProjector=1"),
                c.written ? c.written : carriedBefore)
          << c.fields;
    }
  }
  // A column the update cannot write refuses the change: it would change nothing.
  const std::string before = ProjectorRowWithout(file, "");
  std::string error;
  EXPECT_EQ(Apply(file, R"([{"table":"projectors","action":"update","pk":1,"fields":{"Label":"X","NoSuchColumn":1}}])",
                  &error),
            -1);
  EXPECT_EQ(error, "Failed to apply change [projectors/update]: fields name NoSuchColumn, which an update of "
                   "projectors cannot write");
  EXPECT_EQ(ProjectorRowWithout(file, ""), before);
}

TEST_F(UpdateColumnsTest, ManyDifferentColumnSetsInOneApplyAreAllWritten) {
  const fs::path file = Catalogue();
  // 70 updates of one model, each carrying the label and another set of seven measures: more
  // distinct statements than the writer keeps prepared at once.
  const char* const measures[] = {"LumensNormalISO", "LumensNormalANSI", "LumensEcoISO", "LumensEcoANSI",
                                  "PowerNormal220",  "PowerEco220",      "Weight"};
  std::string changes = "[";
  int last[7] = {-1, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < 70; ++i) {
    const int set = (i * 37 + 1) % 128;
    std::string fields = "\"Label\":\"L" + std::to_string(i) + "\"";
    for (int m = 0; m < 7; ++m) {
      if (!(set & (1 << m))) continue;
      fields += ",\"" + std::string(measures[m]) + "\":" + std::to_string(1000 + i);
      last[m] = i;
    }
    changes += std::string(i ? "," : "") + R"({"table":"projectors","action":"update","pk":1,"fields":{)" + fields + "}}";
  }
  changes += "]";
  std::string error;
  ASSERT_EQ(Apply(file, changes, &error), 70) << error;
  EXPECT_EQ(QueryColumns(file, "SELECT Label FROM Projectors WHERE IdProjector=1"), "L69");
  for (int m = 0; m < 7; ++m) {
    ASSERT_GE(last[m], 0);
    EXPECT_EQ(QueryColumns(file, std::string("SELECT ") + measures[m] + " FROM Projectors WHERE IdProjector=1"),
              std::to_string(1000 + last[m]) + ".0")
        << measures[m];
  }
}

TEST_F(UpdateColumnsTest, OpeningAnUpToDateCatalogueWritesNothing) {
  const fs::path file = Catalogue();
  const std::string before = ReadFile(file);
  vellum_core::DatabaseWriterOptions options;
  options.rollbackJournal = true;
  {
    vellum_core::DatabaseWriter writer(file, options);
    std::string error;
    ASSERT_TRUE(writer.Open(&error)) << error;
  }
  EXPECT_TRUE(ReadFile(file) == before);
  EXPECT_EQ(QueryColumns(file, "SELECT group_concat(name || seq) FROM sqlite_sequence WHERE name IN ('ChassisColor', "
                        "'LensMounting')"),
            "ChassisColor2,LensMounting2");
}

}  // namespace
