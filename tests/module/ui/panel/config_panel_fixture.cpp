// The configuration panel fixtures: the card catalogue as SQL over the current schema, and the host.
#include "config_panel_fixture.h"

#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "ui/panel/config_panel.h"

using namespace cinema;

namespace config_panel_test {

namespace {

// Holds one set of records and offers it in two ways: written to a file for the host tests, or
// loaded straight into a database object. The ids must match the constants in the fixture's
// header, since the tests name brands, models and lenses by those. SetUp puts the file below a
// temporary plugin root and makes a document active; TearDown takes the panel, the prefetch, the
// root and the host down again.
const char* kCardRecordsSql = R"sql(
INSERT INTO Brands VALUES (1, 'Nova'), (2, 'Empty');
INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (11, 1, 'AX-990'), (12, 1, 'AX-120');
INSERT INTO ChipTechnology VALUES (1, '3LCD'), (2, 'DLP');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, StackMaxWNF,
  IdChipTechnology, LumensNormalISO, LumensNormalANSI, LumensEcoISO, LumensEcoANSI, ImageRatioH, ImageRatioV,
  Weight, PowerNormal220, RefreshRate, ContrastRatio, VInclination, IdSerie) VALUES
  (301, 1, 'Full', 'F1', 1920, 1080, 0.6, 0.25, 0.55, 2, '2', 5000, 4800, -1, 4800, 16, 9, 0, 400, 60, 2000000, 15, 11),
  (302, 1, 'Gaps', 'G1', 1280, 800, 0.4, 0.2, 0.3, 2, '2a', 5000, -1, 3000, 2800, 16, 10, -1, 300, 60, 0, 10, 12),
  (303, 1, 'Loose', 'L1', 1920, 1200, 0.5, 0.2, 0.4, 1, '1', 7000, -1, -1, -1, 16, 10, 12, 500, 120, 5000, 20, 0);
INSERT INTO Lenses (IdLens, Ref, Label, IdBrand) VALUES (51, 'ZL1', 'Zoom 1', 1), (52, 'ZL2', 'Zoom 2', 1);
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, IsDefault) VALUES
  (301, 51, 1.2, 2.0, 1), (302, 52, 1.4, 2.2, 1);
)sql";

}  // namespace

void WriteCardCatalogue(const std::filesystem::path& path) {
  catalogue_test::WriteCurrentCatalogue(path, kCardRecordsSql);
}

std::unique_ptr<vellum_core::ProjectorDatabase> LoadCardCatalogue() {
  return catalogue_test::LoadCurrentCatalogue(kCardRecordsSql);
}

// The host is reset before the projector object is registered, so the registration lands in the
// fresh host. The catalogue is written before the root points at its folder.
void PanelHostTest::SetUp() {
  cinema_test::Host::Reset();
  ASSERT_TRUE(RegisterProjectorGenerator());
  WriteCardCatalogue(folder_.Path() / vellum_core::kInstalledCatalogueRelativePath);
  vellum_core::SetPluginRootFolder(folder_.Path().string());
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  // Every character is 7 pixels wide, which lets the tests work out text positions: ten characters
  // take 70.
  cinema_test::Fonts::SetFixedAdvance(7);
  doc_ = BaseDocument::Alloc();
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
}

// ConfigPanel() hands out the same panel to each test, so it is closed and unbound here; otherwise
// the next test would start with this one's projector. The prefetch is stopped before the plugin
// root is cleared.
void PanelHostTest::TearDown() {
  ProjectorConfigDialog& panel = ConfigPanel();
  if (panel.IsOpen()) panel.Close();
  panel.BindProjector(nullptr);
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  cinema_test::Host::Reset();
}

BaseObject* PanelHostTest::AddProjector(const std::string& name, bool custom) {
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  op->SetName(String(name));
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, custom ? 1 : 0);
  doc_->InsertObject(op);
  return op;
}

void PanelHostTest::Select(std::initializer_list<BaseObject*> objects) {
  // Clears the selection first, so an empty list leaves nothing selected.
  doc_->SetActiveObject(nullptr, SELECTION_NEW);
  bool first = true;
  for (BaseObject* op : objects) {
    doc_->SetActiveObject(op, first ? SELECTION_NEW : SELECTION_ADD);
    first = false;
  }
}

}  // namespace config_panel_test
