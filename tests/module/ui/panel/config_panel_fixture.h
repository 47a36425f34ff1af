// Fixtures of the configuration panel tests: a small catalogue with the card's cases (a full model,
// one lacking three values, a model without series, a brand without models; Full and Gaps each
// with a default lens of its own), and a host with the projector object registered, a document and
// that catalogue below a temporary plugin root.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "catalogue_fixture.h"
#include "cinema/cinema.h"
#include "catalogue/projector_database.h"

namespace config_panel_test {

enum : int {
  kNova = 1,       // brand with series "AX-990", "AX-120" and a model without series
  kEmpty = 2,      // brand without models
  kFull = 301,     // every card value present; Weight 0, eco ISO missing
  kGaps = 302,     // chip "2a", contrast 0 and weight -1: three N.C
  kLoose = 303,    // no series
  kFullLens = 51,  // Full's default lens, throw ratio 1.2-2.0
  kGapsLens = 52,  // Gaps' default lens, throw ratio 1.4-2.2
};

// Writes the catalogue as a plain database file at `path` (folders made).
void WriteCardCatalogue(const std::filesystem::path& path);
// The catalogue loaded from a temporary file.
std::unique_ptr<vellum_core::ProjectorDatabase> LoadCardCatalogue();

// A fresh host with the projector object, the card catalogue installed as the shared catalogue,
// the fixed-metrics font at advance 7 and an active document.
class PanelHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A projector inserted into the document (catalogue mode unless `custom`).
  cinema::BaseObject* AddProjector(const std::string& name, bool custom = false);
  // Makes exactly these objects the selection; the first becomes the active object.
  void Select(std::initializer_list<cinema::BaseObject*> objects);

  catalogue_test::TempFolder folder_;
  cinema::BaseDocument* doc_ = nullptr;
};

}  // namespace config_panel_test
