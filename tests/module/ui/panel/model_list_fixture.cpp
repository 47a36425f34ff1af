// The panel list fixtures: the list catalogue as SQL over the current schema, and the host dialog
// of one list area.
#include "model_list_fixture.h"

#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "ui/panel/panel_list_area.h"

namespace model_list_test {

namespace {

// Brands in an order that is not their label order. Lumina: Delta 15000 (Pro B), Alpha 12000
// (Pro-A), Gamma 10000 ANSI only (no series), Beta 9000 ISO with 20000 ANSI (Pro B). Zeta: three
// names at 5000 lm, a model known only by its Ref and one with neither name at 1000 lm, one of
// them with an unknown series id.
const char* kListRecordsSql = R"sql(
INSERT INTO Brands VALUES (2, 'Zeta'), (1, 'Lumina'), (5, 'Accents'), (3, 'Void'), (4, 'Mono');
INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (11, 1, 'Pro-A'), (12, 1, 'Pro B'), (41, 4, 'Solo'),
  (51, 5, 'Xé1'), (52, 5, 'Xè1');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, LumensNormalISO, LumensNormalANSI, IdSerie) VALUES
  (101, 1, 'Alpha', 'A1', 12000, -1, 11),
  (102, 1, 'Beta', 'B1', 9000, 20000, 12),
  (103, 1, 'Gamma', 'G1', -1, 10000, 0),
  (104, 1, 'Delta', 'D1', 15000, -1, 12),
  (201, 2, 'ZR-a', 'Z1', 5000, -1, 0),
  (202, 2, 'ZR-B', 'Z2', 5000, -1, 0),
  (203, 2, 'ZR', 'Z3', 5000, -1, 0),
  (204, 2, '', 'RF', 1000, -1, 0),
  (205, 2, '', '', 1000, -1, 999),
  (401, 4, 'One', 'O1', 3000, -1, 41),
  (402, 4, 'Two', 'O2', 2000, -1, 41),
  (501, 5, 'Acute', 'E1', 2000, -1, 51),
  (502, 5, 'Grave', 'E2', 1000, -1, 52);
)sql";

}  // namespace

void WriteModelListCatalogue(const std::filesystem::path& path) {
  catalogue_test::WriteCurrentCatalogue(path, kListRecordsSql);
}

std::unique_ptr<vellum_core::ProjectorDatabase> LoadModelListCatalogue() {
  return catalogue_test::LoadCurrentCatalogue(kListRecordsSql);
}

cinema::Bool ListHostDialog::CreateLayout() {
  return AddUserArea(kAreaId, cinema::BFH_SCALEFIT | cinema::BFV_SCALEFIT) && AttachUserArea(area_, kAreaId);
}

cinema::Bool ListHostDialog::Command(cinema::Int32 id, const cinema::BaseContainer& msg) {
  PostedAction posted;
  posted.gadget = id;
  posted.action = msg.GetInt32(cinema::kPanelActionKey);
  posted.value = msg.GetInt32(cinema::kPanelValueKey);
  posted.value2 = msg.GetInt32(cinema::kPanelValue2Key);
  posted.value3 = msg.GetInt32(cinema::kPanelValue3Key);
  posted.doubleClick = msg.GetBool(cinema::kPanelDoubleClickKey);
  posted.rightButton = msg.GetBool(cinema::kPanelRightButtonKey);
  for (cinema::Int32 i = 0; i < msg.GetCount(); ++i) posted.keys.push_back(msg.GetIndexId(i));
  actions.push_back(posted);
  return true;
}

}  // namespace model_list_test
