// The catalogue maker's releases: revision 1 (the default) is the catalogue as it was written before
// revisions existed, byte for byte in every file form; revision 2 changes every model's brightness,
// power and label and nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "delta_maker.h"
#include "sample_catalogue.h"
#include "update_test_support.h"

namespace {

using namespace update_test;

// Runs make_catalogue with `arguments`; its exit status.
int MakeCatalogue(const std::string& arguments) {
  const std::string command = std::string(KESTROVE_MAKE_CATALOGUE) + " " + arguments + " 2>&1";
  return std::system(command.c_str());
}

TEST(CatalogueRevisionTest, ExplicitRevisionOneIsTheDefaultInEveryForm) {
  TestRoot root;
  const fs::path keyFile = root.Path() / "catalogue.key";
  for (const char* form : {"plain", "enciphered", "packed"}) {
    const fs::path byDefault = root.Path() / form / "default" / "projectors.db";
    const fs::path explicitOne = root.Path() / form / "revision1" / "projectors.db";
    const std::string common = std::string("--form ") + form + " --key-file " + keyFile.string() + " --create-key";
    ASSERT_EQ(MakeCatalogue(common + " --output " + byDefault.string()), 0) << form;
    ASSERT_EQ(MakeCatalogue(common + " --revision 1 --output " + explicitOne.string()), 0) << form;
    const std::string written = ReadFile(byDefault);
    ASSERT_FALSE(written.empty()) << form;
    EXPECT_TRUE(written == ReadFile(explicitOne)) << form;
    EXPECT_EQ(ReadFile(byDefault.parent_path() / "projectors.manifest"),
              ReadFile(explicitOne.parent_path() / "projectors.manifest"))
        << form;
  }
}

// The plain sample catalogue as the maker wrote it before it had revisions, with the two header
// fields that name the SQLite library that wrote the file (offsets 92 to 99) zeroed, so that the
// digest holds the content only. A deliberate change of the sample catalogue changes this digest.
constexpr const char* kSampleCatalogueDigest = "afe7e12d8f9dd54772cc3df6b11cba31c44dbb4430f3d0b666734e1dc18bb4a0";

TEST(CatalogueRevisionTest, RevisionOneIsTheCatalogueWrittenBeforeRevisions) {
  TestRoot root;
  const fs::path output = root.Path() / "projectors.db";
  ASSERT_EQ(MakeCatalogue("--form plain --revision 1 --output " + output.string()), 0);
  std::string bytes = ReadFile(output);
  ASSERT_GT(bytes.size(), 100u);
  bytes.replace(92, 8, std::string(8, '\0'));
  EXPECT_EQ(Sha256Hex(bytes), kSampleCatalogueDigest);
}

TEST(CatalogueRevisionTest, RevisionTwoRevisesBrightnessPowerAndLabelOfEveryModelOnly) {
  TestRoot root;
  const fs::path one = root.Path() / "one.db";
  const fs::path two = root.Path() / "two.db";
  catalogue_maker::SampleCatalogueOptions options;
  std::string error, changes;
  ASSERT_TRUE(catalogue_maker::WriteSampleCatalogue(one, options, &error)) << error;
  options.revision = 2;
  ASSERT_TRUE(catalogue_maker::WriteSampleCatalogue(two, options, &error)) << error;
  ASSERT_TRUE(delta_maker::DiffCatalogues(one, two, changes, &error)) << error;

  const std::set<std::string> revisable = {"Label",          "LumensNormalISO", "LumensNormalANSI", "LumensEcoISO",
                                           "LumensEcoANSI",  "PowerNormal220",  "PowerEco220",      "PowerStrike220"};
  std::set<int> models;
  for (const auto& change : nlohmann::json::parse(changes)) {
    ASSERT_EQ(change["table"], "projectors") << change.dump();
    ASSERT_EQ(change["action"], "update") << change.dump();
    EXPECT_TRUE(change["fields"].contains("Label")) << change.dump();
    for (const auto& [column, value] : change["fields"].items()) EXPECT_EQ(revisable.count(column), 1u) << column;
    models.insert(change["pk"].get<int>());
  }
  EXPECT_EQ(models.size(), static_cast<size_t>(options.projectorCount));
}

}  // namespace
