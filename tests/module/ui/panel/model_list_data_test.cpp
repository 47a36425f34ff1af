// The list data of the configuration panel built directly: lumen and byte orderings, series rows
// with the "All" row, shortened series names on whole characters, selection of the model's series,
// and the rebuild from a small catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model_list_fixture.h"
#include "ui/panel/model_list_data.h"

using namespace cinema;
using namespace model_list_test;

namespace {

// Models are sorted by brightness and name, grouped into series rows, and the series labels are
// then cut down to what tells them apart. The first tests take these steps singly on rows made by
// hand. The ModelListRebuild tests run them together through RebuildFrom on a catalogue and check
// which row and models a selection shows. Row order matters throughout, because selections and
// model lists are held as indices into the sorted vectors.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

ModelListRow Model(int id, const std::string& name, double lumens, const std::string& series = "") {
  ModelListRow row;
  row.projectorId = id;
  row.name = name;
  row.lumenKey = lumens;
  row.seriesLabel = series;
  return row;
}

std::vector<std::string> Names(const ModelListData& data) {
  std::vector<std::string> out;
  for (const ModelListRow& row : data.models) out.push_back(row.name);
  return out;
}

// Includes the All row and the rows of models without series, which Shortened leaves out.
std::vector<std::string> Shown(const ModelListData& data) {
  std::vector<std::string> out;
  for (const SeriesListRow& row : data.seriesRows) out.push_back(row.displayLabel);
  return out;
}

// The displayed labels of series rows made from `labels`, one model each.
std::vector<std::string> Shortened(const std::vector<std::string>& labels) {
  ModelListData data;
  for (size_t i = 0; i < labels.size(); ++i) {
    // Falling lumens keep the series rows in the order of the labels given, since brighter series
    // sort first: three labels get 300, 200 and 100.
    data.models.push_back(Model(static_cast<int>(i) + 1, "m", 100.0 * static_cast<double>(labels.size() - i), labels[i]));
  }
  // Shortening works on the rows made here, so the order of these two calls matters.
  data.BuildSeriesRows();
  data.ShortenSeriesLabels();
  std::vector<std::string> out;
  for (const SeriesListRow& row : data.seriesRows) {
    if (row.isSeries) out.push_back(row.displayLabel);
  }
  return out;
}

// One catalogue serves the whole suite. Built returns a fresh ModelListData each time, so a test
// may change its selection without affecting another.
class ModelListRebuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = LoadModelListCatalogue().release(); }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  ModelListData Built(int brand, int model = 0) {
    ModelListData data;
    data.RebuildFrom(db_, brand, model);
    return data;
  }
  static inline vellum_core::ProjectorDatabase* db_ = nullptr;
};

}  // namespace

// An ISO value of 0 counts as known and wins over ANSI 5000, while a negative or NaN one falls
// through to ANSI. If that is negative or NaN too, the key is 0. The key must never be NaN,
// because comparisons with NaN would break the ordering std::sort relies on.
TEST(ModelListOrder, LumenKeyTakesIsoThenAnsiAndReadsNaNAsZero) {
  struct Case {
    double iso, ansi, key;
  };
  const Case cases[] = {{12000, 20000, 12000}, {0, 5000, 0},        {-1, 10000, 10000}, {-1, -5, 0},
                        {kNaN, 700, 700},      {kNaN, kNaN, 0},     {-1, kNaN, 0},      {1e300, -1, 1e300}};
  for (const Case& c : cases) EXPECT_EQ(ModelLumenKey(c.iso, c.ansi), c.key) << c.iso << " / " << c.ansi;
}

TEST(ModelListOrder, BrighterFirstThenNamesInByteOrder) {
  ModelListData data;
  data.models = {Model(1, "ZR-a", 5000), Model(2, "b", 9000), Model(3, "ZR-B", 5000), Model(4, "ZR", 5000),
                 Model(5, "c", 12000), Model(6, "d", 10000)};
  std::sort(data.models.begin(), data.models.end(), CompareModelRows);
  // Three models tie at 5000, and std::sort does not keep their input order, so the name has to
  // decide. "ZR" is a prefix and comes first, then 'B' sorts before 'a' because upper case has the
  // lower byte values.
  EXPECT_EQ(Names(data), (std::vector<std::string>{"c", "d", "b", "ZR", "ZR-B", "ZR-a"}));
}

TEST(ModelListOrder, SeriesRowsWithoutSeriesFirstThenBrightestThenLabel) {
  SeriesListRow lone, bright, dim, dimB;
  // Only the label is set, so isSeries stays false. This row goes ahead of one with 9000 lumens,
  // which shows that having no series outranks brightness.
  lone.keyLabel = "Lone";
  bright = SeriesListRow{"S1", "", true, 9000, {}};
  dim = SeriesListRow{"S2b", "", true, 100, {}};
  dimB = SeriesListRow{"S2a", "", true, 100, {}};
  EXPECT_TRUE(CompareSeriesRows(lone, bright));
  EXPECT_FALSE(CompareSeriesRows(bright, lone));
  EXPECT_TRUE(CompareSeriesRows(bright, dim));
  EXPECT_TRUE(CompareSeriesRows(dimB, dim));
  // A row must not sort before itself: std::sort requires a strict ordering.
  EXPECT_FALSE(CompareSeriesRows(dim, dim));
}

TEST(ModelListSeries, ShortenedNamesTable) {
  struct Case {
    std::vector<std::string> labels, shown;
  };
  // The common start and end are removed, then any separators left at the edges. "AX-990",
  // "AX-120" and "AX-660" share "AX-" and a final "0", leaving 99, 12 and 66. "Pro-A" and "Pro B"
  // share only "Pro", and the dash and space go as separators. If a label would end up empty, as
  // "Alpha" would beside "Alpha Pro", the full labels stay. The accented letters in "Xé1" and
  // "Xè1" share their first UTF-8 byte, which must stay with its second.
  const Case cases[] = {
      {{"AX-990", "AX-120", "AX-660"}, {"99", "12", "66"}},
      {{"Pro-A", "Pro B"}, {"A", "B"}},
      {{"Alpha", "Alpha Pro"}, {"Alpha", "Alpha Pro"}},
      {{"Alpha Pro", "Alpha Max"}, {"Pro", "Max"}},
      {{"X-100 Pro", "X-200 Pro"}, {"1", "2"}},
      {{"Xé1", "Xè1"}, {"é", "è"}},
      {{"a\xC3\xA9", "b\xC4\xA9"}, {"a\xC3\xA9", "b\xC4\xA9"}},  // the shared last byte is half a character
      {{"Pro-", "Pro_"}, {"Pro-", "Pro_"}},                      // nothing but separators left
      {{"Solo", "Duet"}, {"Solo", "Duet"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Shortened(c.labels), c.shown) << c.labels[0];
}

TEST(ModelListSeries, OnlySeriesRowsAreShortened) {
  ModelListData data;
  // The lone model also starts with "AX-" but must not take part in the comparison. Its label does
  // not end in "0", so counting it would leave 990 and 120 instead of 99 and 12.
  data.models = {Model(1, "AX-1 lone", 9000), Model(2, "a", 500, "AX-990"), Model(3, "b", 400, "AX-120")};
  data.BuildSeriesRows();
  data.ShortenSeriesLabels();
  EXPECT_EQ(Shown(data), (std::vector<std::string>{"All", "AX-1 lone", "99", "12"}));
}

TEST_F(ModelListRebuild, TwoSeriesAndALoneModelGiveAllTheModelThenTheSeries) {
  ModelListData data = Built(kLumina);
  EXPECT_EQ(Names(data), (std::vector<std::string>{"Delta", "Alpha", "Gamma", "Beta"}));
  // Gamma comes before the series although it is dimmer than both. Pro B precedes Pro-A because
  // its brightest model, Delta, has 15000 lumens against Alpha's 12000.
  EXPECT_EQ(Shown(data), (std::vector<std::string>{"All", "Gamma", "B", "A"}));
  EXPECT_EQ(data.firstSeries, 1);
  EXPECT_EQ(data.SeriesCount(), 2);
  // The All row lists positions in the sorted models, not projector ids.
  EXPECT_EQ(data.seriesRows[0].modelIndices, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(data.VisibleModels().size(), 4u);
}

TEST_F(ModelListRebuild, BrandsWithoutSeriesOrWithOneSeriesShowNoSeriesRows) {
  // Zeta has no known series and Mono has just one, so grouping would offer no choice. Without
  // series rows the whole brand is visible.
  for (int brand : {kZeta, kMono}) {
    ModelListData data = Built(brand);
    EXPECT_TRUE(data.seriesRows.empty()) << brand;
    EXPECT_EQ(data.firstSeries, 0);
    EXPECT_EQ(data.VisibleModels().size(), data.models.size());
  }
}

TEST_F(ModelListRebuild, EqualLumensByByteOrderAndNameFallbacks) {
  // 205 has an unknown series id, which counts as none.
  ModelListData data = Built(kZeta);
  // Model 204 has no label and shows its Ref, "RF". Model 205 has neither and shows "Projector".
  // Both have 1000 lumens, so byte order puts "Projector" first.
  EXPECT_EQ(Names(data), (std::vector<std::string>{"ZR", "ZR-B", "ZR-a", "Projector", "RF"}));
}

TEST_F(ModelListRebuild, NoCatalogueBrandZeroOrUnknownBrandGiveEmptyLists) {
  ModelListData data;
  data.RebuildFrom(nullptr, kLumina, 101);
  EXPECT_TRUE(data.models.empty());
  // The requested id is kept even when there are no models to find it in.
  EXPECT_EQ(data.selectedModelId, 101);
  // Void exists but has no models, and it must give the same empty result as the ids that match no
  // brand.
  for (int brand : std::vector<int>{0, -4, kVoid, 77}) {
    ModelListData built = Built(brand, 0);
    EXPECT_TRUE(built.models.empty() && built.seriesRows.empty()) << brand;
    EXPECT_TRUE(built.VisibleModels().empty());
  }
}

TEST_F(ModelListRebuild, TheSelectedModelHighlightsItsSeriesNeverAll) {
  struct Case {
    int model;
    int series;
  };
  // Rows: All, Gamma (103), Pro B (104, 102), Pro-A (101); a model of another brand selects none.
  const Case cases[] = {{101, 3}, {102, 2}, {103, 1}, {0, 0}, {201, 0}};
  // The id is stored as given even when it matches no row: 201 belongs to Zeta, so row 0, All, is
  // selected while selectedModelId stays 201.
  for (const Case& c : cases) {
    ModelListData data = Built(kLumina, c.model);
    EXPECT_EQ(data.selectedSeries, c.series) << c.model;
    EXPECT_EQ(data.selectedModelId, c.model);
  }
  ModelListData data = Built(kLumina, 102);
  std::vector<std::string> visible;
  // VisibleModels yields indices into models, so each has to be looked up. For Pro B they are 0
  // and 3, Delta and Beta.
  for (int32_t i : data.VisibleModels()) visible.push_back(data.models[static_cast<size_t>(i)].name);
  EXPECT_EQ(visible, (std::vector<std::string>{"Delta", "Beta"}));
}

TEST_F(ModelListRebuild, ABrandChangeSelectsTheFirstModel) {
  struct Case {
    int brand, model, series;
  };
  // The first model is the brightest, with ties going to the name: 104 for Lumina, and 203 for
  // Zeta, where "ZR" leads three equals. Void has none, so the id is 0. In Accents, 501 is in the
  // brighter series, which takes row 1 directly after All.
  const Case cases[] = {{kLumina, 104, 2}, {kZeta, 203, 0}, {kVoid, 0, 0}, {kAccents, 501, 1}};
  for (const Case& c : cases) {
    ModelListData data = Built(c.brand);
    // Built starts with model 0 and so with row 0. SelectModel has to move the highlighted series
    // along with the model id.
    data.SelectModel(data.FirstModelId());
    EXPECT_EQ(data.selectedModelId, c.model) << c.brand;
    EXPECT_EQ(data.selectedSeries, c.series) << c.brand;
  }
}
