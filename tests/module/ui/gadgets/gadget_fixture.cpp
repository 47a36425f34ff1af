// The gadget fixture: the catalogue from SQL and the booted module over a scratch plugin root.
#include "gadget_fixture.h"

#include <algorithm>
#include <cmath>

#include <dlfcn.h>
#include <unistd.h>

#include "catalogue_fixture.h"

namespace gadget_test {

using namespace cinema;
using cinema_test::Host;

namespace {

// Gives each test its own small world: a scratch plugin root with a catalogue, the module loaded
// and booted from its shared library, and an active document. SetUp has to lay out the files
// before the boot, and TearDown takes things apart in the opposite direction. The projector and
// preference helpers then work on that booted host. The colour helpers work out the bytes expected
// for a blended colour, which ExpectAreaPixel compares with what was painted.
constexpr Int32 kProjectorType = 1067157;
constexpr Int32 kPrefsPage = 1070099;
constexpr Int32 kPrefLensLoss = 1170;

// Rows only, no tables. An INSERT without a column list must supply a value for every column of
// its table, so adding a column to one of those tables breaks it. Lens 205 is left out of
// Relations on purpose of the tests that need an unrelated lens.
const char* kRecordsSql = R"sql(
INSERT INTO Brands VALUES (1, 'Acme');
INSERT INTO Series (IdSerie, IdBrand, Label) VALUES (1, 1, 'Pro');
INSERT INTO ChipTechnology VALUES (2, 'DLP');
INSERT INTO LampType VALUES (1, 'Laser');
INSERT INTO LensType VALUES (1, 'Zoom');
INSERT INTO ChassisColor (IdChassisColor, Label) VALUES (1, 'Black');
INSERT INTO LensMounting (IdLensMounting, Label) VALUES (1, 'Bayonet');
INSERT INTO FrameType (IdFrameType, Label) VALUES (1, 'Rigging');
INSERT INTO AccessoryType VALUES (1, 'Frame');
INSERT INTO Projectors (IdProjector, IdBrand, Label, Ref, MatrixH, MatrixV, Width, Height, Depth, Model3DName,
  StackMaxWNF, IdChipTechnology, ChipSizeD, IdLampType, LumensNormalISO, LumensNormalANSI, LumensEcoISO,
  LumensEcoANSI, ImageRatioH, ImageRatioV, Weight, PowerNormal220, PowerEco220, HasQuadPixelDrive, RefreshRate,
  ContrastRatio, VInclination, HInclination, PowerStrike220, IdChassisColor, IdLensMounting, IdSerie) VALUES
  (101, 1, 'Lumen One', 'L1', 1920, 1200, 0.5, 0.2, 0.6, 'lumen_one', 3, '2', 0.67, '1', 10000, 9500, 7000, -1,
   0, 0, 23.5, 900, 600, 1, 120, 2000, 360, 20, 1000, 1, 1, 1),
  (102, 1, 'Wide', 'W', 1920, 1080, -1, -1, -1, '', 0, '', -1, '', -1, -1, -1, -1, 0, 0, -1, -1, -1, 0, -1, -1,
   -1, -1, -1, 0, 0, 0),
  (103, 1, 'Square', 'S', 1024, 768, -1, -1, -1, '', 0, '', -1, '', -1, -1, -1, -1, 0, 0, -1, -1, -1, 0, -1, -1,
   -1, -1, -1, 0, 0, 0),
  (104, 0, '', 'R', 0, 0, 0, 0, 0, '', 0, '99999999999', -1, '2x', -1, -1, -1, -1, 0, 0, 1e999, 500, 350, 0,
   -1, 0, -1, -1, -1, 0, 0, 0);
INSERT INTO Lenses (IdLens, Ref, Label, Model3DName, IdBrand, Weight, IdLensType, MinFValue, MaxFValue) VALUES
  (201, 'ZR-1', 'Zoom 1-2', '', 1, 1, 1, 1.8, 2.4), (202, 'FX', 'Fixed', '', 1, 1, 1, 2.0, 2.0),
  (203, 'TL', '', 'tele_model', 1, 1, 1, -1, -1), (204, 'RV', 'Reversed', '', 1, 1, 1, 1.9, 2.1),
  (205, 'UN', 'Unrelated', '', 1, 1, 1, 2.0, 2.2);
INSERT INTO Relations (IdProjector, IdLens, CommercialRatioMin, CommercialRatioMax, FormulaRatioLWSW,
  FormulaRatioLTSW, FormulaRatioLWL, FormulaRatioLTL, IsDefault, LuminosityLossW, LuminosityLossT) VALUES
  (101, 201, 1.0, 2.0, 'x', 'x', 'x', 'x', 1, 10, 20), (101, 202, 1.2, 1.2, 'x', 'x', 'x', 'x', 0, 12, 12),
  (101, 203, 0, 2.0, 'x', 'x', 'x', 'x', 0, 12, -1), (101, 204, 1.5, 1.2, 'x', 'x', 'x', 'x', 0, -1, -1);
INSERT INTO Accessories (IdAccessory, Label, Ref, IdAccessoryType, IdBrand) VALUES (301, 'Rig frame', 'RF-1', 1, 1);
INSERT INTO ProjectorAccessories VALUES (101, 301);
INSERT INTO AccessoryFrame (IdAccessory, IdFrameType, StackMaxTableMount, StackMaxCeilingMount, StackHeight)
  VALUES (301, 1, 3, 0, 0.1);
)sql";

}  // namespace

void WriteGadgetCatalogue(const std::filesystem::path& path) { catalogue_test::WriteCurrentCatalogue(path, kRecordsSql); }

void BootedGadgetTest::SetUp() {
  Host::Reset();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  // The process id keeps test programs running side by side apart. Tests within one process share
  // the path, hence the removal before use.
  root_ = std::filesystem::temp_directory_path() / ("gadgets_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
  // Linked rather than copied. remove_all deletes the link itself and doesn't follow it, so the
  // real resources survive the cleanup.
  std::filesystem::create_directory_symlink(std::filesystem::path(KESTROVE_PLUGIN_ROOT) / "res", root_ / "res");
  WriteGadgetCatalogue(root_ / "modules/vellum_core/data/db/projectors.db.enc");
  // Set after Reset and before Boot, so the path is in place when the module's entry runs.
  Host::SetPluginPath(root_.string());
  // RTLD_NOW resolves the symbols at load, so a missing one fails here with dlerror's text instead
  // of in the middle of a test; RTLD_LOCAL keeps the module's symbols from libraries loaded later.
  handle_ = dlopen(KESTROVE_PLUGIN_ROOT "/kestrove.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle_, nullptr) << dlerror();
  entry_ = reinterpret_cast<cinema_test::EntryPoint>(dlsym(handle_, "c4d_main"));
  ASSERT_NE(entry_, nullptr);
  ASSERT_TRUE(Host::Boot(entry_, {"host"}));
  doc_ = BaseDocument::Alloc();
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
}

// gtest calls this even when an ASSERT in SetUp stopped halfway, so the entry and the handle are
// tested first. The library is unloaded only after the GUIs are closed and the host is shut down,
// since both may still run its code.
void BootedGadgetTest::TearDown() {
  cinema_test::Am::Close();
  if (entry_) Host::Shutdown(entry_);
  Host::Reset();
  if (handle_) dlclose(handle_);
  std::filesystem::remove_all(root_);
}

BaseObject* BootedGadgetTest::NewProjector(int model, int lens, bool select) {
  BaseObject* op = BaseObject::Alloc(kProjectorType);
  EXPECT_NE(op, nullptr);
  if (!op) return nullptr;
  // Inserted before any parameter is set, so the settings below reach an object that already
  // belongs to the document.
  doc_->InsertObject(op);
  // A catalogue model, not a custom projector; set as the Attribute Manager sets parameters.
  cinema_test::Am::Set(op, 5000, GeData(static_cast<Int32>(0)));
  cinema_test::Am::Set(op, 1002, GeData(static_cast<Int32>(model)));
  cinema_test::Am::Set(op, 1003, GeData(static_cast<Int32>(lens)));
  // SELECTION_ADD keeps earlier objects selected, so repeated calls build up a multiple selection.
  if (select) doc_->SetActiveObject(op, SELECTION_ADD);
  return op;
}

void BootedGadgetTest::SetLossPreference(bool on) {
  BaseContainer* prefs = GetWorldPluginData(kPrefsPage);
  if (!prefs) {
    // With no page stored yet, an empty one is put in and fetched again, because the value must be
    // written into the host's container and not into the temporary.
    SetWorldPluginData(kPrefsPage, BaseContainer());
    prefs = GetWorldPluginData(kPrefsPage);
  }
  ASSERT_NE(prefs, nullptr);
  prefs->SetFloat(kPrefLensLoss, on ? 1 : 0);
}

// If several mounted GUIs share the id, the first in Mounted() order is returned.
iCustomGui* BootedGadgetTest::MountedGui(Int32 elementId) {
  for (const cinema_test::AmGui& mounted : cinema_test::Am::Mounted())
    if (mounted.elementId == elementId) return mounted.gui;
  return nullptr;
}

// This folder lies apart from the scratch root, so files written here remain after TearDown.
std::string BootedGadgetTest::OutputPath(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "gadgets";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

GadgetColour GuiColour(cinema::Int32 id) {
  const cinema::Vector c = cinema::GetGuiWorldColor(id);
  return {c.x, c.y, c.z};
}

// t is the share of a: 1 gives a, 0 gives b, and 0.25 between channels 1 and 0 gives 0.25. Nothing
// is clamped here.
GadgetColour MixColour(const GadgetColour& a, const GadgetColour& b, double t) {
  return {t * a.r + (1 - t) * b.r, t * a.g + (1 - t) * b.g, t * a.b + (1 - t) * b.b};
}

cinema::Int32 ColourByte(double c) {
  return std::clamp(static_cast<cinema::Int32>(std::floor(255.0 * c + 0.5)), 0, 255);
}

void ExpectAreaPixel(const cinema::GeUserArea& area, cinema::Int32 x, cinema::Int32 y, const GadgetColour& c,
                     const char* what) {
  cinema::Int32 r = 0, g = 0, b = 0;
  // Stops when there is no such pixel, so the zeros above are never compared as if painted. The
  // ASSERT leaves this helper only; the calling test goes on.
  ASSERT_TRUE(cinema_test::UserAreas::Pixel(area, x, y, r, g, b)) << what;
  EXPECT_EQ(r, ColourByte(c.r)) << what << " at " << x << ", " << y;
  EXPECT_EQ(g, ColourByte(c.g)) << what << " at " << x << ", " << y;
  EXPECT_EQ(b, ColourByte(c.b)) << what << " at " << x << ", " << y;
}

}  // namespace gadget_test
