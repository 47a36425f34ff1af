// Shared set-up of the projector tests: a fresh host with the projector object registered, projector
// objects of type 1067157 with their parameters, and a plain sample catalogue installed below a
// temporary plugin root (it may be edited with SQL before its first use).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "catalogue_fixture.h"
#include "cinema/cinema.h"
#include "projector/model_record.h"
#include "projector/projector_generator.h"

namespace projector_test {

class ProjectorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new projector object owned by the fixture (freed at the end).
  cinema::BaseObject* NewProjector();
  // A catalogue projector: ids 1002 and 1003 set.
  cinema::BaseObject* NewCatalogueProjector(cinema::Int32 projectorId, cinema::Int32 lensId);
  // A custom projector (5000 = 1) at 1920 x 1080.
  cinema::BaseObject* NewCustomProjector();

  // Writes the sample catalogue below the plugin root (plain file in the installed place).
  void InstallCatalogue();
  const std::filesystem::path& CataloguePath() const { return catalogue_; }
  // A snapshot of the installed file read on its own (not the shared one), for picking test data.
  std::unique_ptr<vellum_core::ProjectorDatabase> ReadCatalogue() const;
  // Installs the sample catalogue with projector 1 keeping two lenses: A (0.8 to 1.5, default,
  // priority 1, losses 2 and 10 %) and B (2.0 to 3.0, priority 2), without formulas;
  // `lensBFormulas` sets B's four formula texts (SQL values). Their ids go to lensA_ and lensB_.
  void InstallTwoLensCatalogue(const std::string& lensBFormulas = "'', '', '', ''");

  catalogue_test::TempFolder folder_;
  std::filesystem::path catalogue_;
  std::vector<cinema::BaseObject*> objects_;
  cinema::Int32 lensA_ = 0;
  cinema::Int32 lensB_ = 0;
};

// The first projector and lens of the snapshot that satisfy `accept`; false when none does.
bool FindProjectorLens(const vellum_core::ProjectorDatabase& db,
                       const std::function<bool(const vellum_core::ProjectorRecord&, const vellum_core::RelationRecord&)>& accept,
                       cinema::Int32& projectorId, cinema::Int32& lensId);

}  // namespace projector_test
