// The viewport tests' shared set-up.
#include "viewport_fixture.h"

#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "core/command_icons.h"
#include "core/plugin_main.h"
#include "objects/openbox.h"
#include "viewport/draw_helpers.h"
#include "projector/projector_params.h"
#include "scene/cache_lookups.h"

namespace viewport_test {

using namespace cinema;

namespace {
constexpr Int32 kNullObject = 5140;  // the host's null object

// Five 16 x 16 heads-up icons in distinct colours below the plugin root's "res/icons".
void WriteHudIcons(const std::filesystem::path& root) {
  // The projector looks for its icons below the plugin path, which SetUp points at this same
  // folder.
  const std::filesystem::path folder = root / "res" / "icons";
  std::filesystem::create_directories(folder);
  // Names and colours are paired by index, so the two arrays must keep the same order and length.
  const char* names[] = {"screen-width.png", "lens-shift.png", "banking.png", "projector.png", "axis-centre.png"};
  const Int32 colours[5][3] = {{240, 80, 80}, {80, 240, 80}, {80, 80, 240}, {240, 240, 80}, {80, 240, 240}};
  for (int i = 0; i < 5; ++i) {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    // Fatal gtest assertions need a function that returns void, as this one does.
    ASSERT_EQ(bmp->Init(16, 16), IMAGERESULT_OK);
    for (Int32 y = 0; y < 16; ++y)
      for (Int32 x = 0; x < 16; ++x) bmp->SetPixel(x, y, colours[i][0], colours[i][1], colours[i][2]);
    ASSERT_EQ(bmp->Save(Filename((folder / names[i]).string()), FILTER_PNG), IMAGERESULT_OK);
    // Each bitmap is freed in its own round; the saved file is all that is needed afterwards.
    BaseBitmap::Free(bmp);
  }
}
}  // namespace

// The order matters: the host is reset first, then the icons and font are put in place and the
// plugin path set, and only then does the plugin start, so whatever it reads at start-up comes
// from this test's temporary folder.
void ViewportTest::SetUp() {
  cinema_test::Host::Reset();
  WriteHudIcons(folder_.Path());
  // The build's label font, so tile names render in the pictures.
  const std::filesystem::path font = std::filesystem::path(KESTROVE_PLUGIN_ROOT) / "res" / "fonts" / "DejaVuSans.ttf";
  // Without the font file the set-up still goes on; the label tests check for themselves that a
  // font is there.
  if (std::filesystem::exists(font)) {
    std::filesystem::create_directories(folder_.Path() / "res" / "fonts");
    std::filesystem::copy_file(font, folder_.Path() / "res" / "fonts" / "DejaVuSans.ttf");
  }
  cinema_test::Host::SetPluginPath(folder_.Path().string());
  ASSERT_TRUE(PluginStart());
  // The folder differs from test to test, so icons held from an earlier one are let go.
  ReleaseHudIcons();
  catalogue_ = folder_.Path() / vellum_core::kInstalledCatalogueRelativePath;
  // Makes only the folder. The catalogue file is missing until a test calls InstallCatalogue.
  std::filesystem::create_directories(catalogue_.parent_path());
  doc_ = BaseDocument::Alloc();
  // The view belongs to the document and is not freed separately.
  view_ = doc_->GetActiveBaseDraw();  // the document's own first view
}

// Takes things down in reverse: the document goes while the plugin is still running, because its
// projectors are plugin objects. Bitmaps and the lens prefetch follow, then the plugin ends and
// the host is reset.
void ViewportTest::TearDown() {
  BaseDocument::Free(doc_);
  ReleaseDrawBitmaps();
  ReleaseHudIcons();
  vellum_core::StopLensPrefetch();
  PluginEnd();
  cinema_test::Host::Reset();
}

BaseObject* ViewportTest::AddProjector(bool select, bool add) {
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  EXPECT_NE(op, nullptr);
  // New objects go to the front of the document, so the projector added last comes first in object
  // order. The tile tests depend on this.
  doc_->InsertObject(op);
  // Without `select` the current selection is left untouched, not cleared.
  if (select) doc_->SetActiveObject(op, add ? SELECTION_ADD : SELECTION_NEW);
  return op;
}

BaseObject* ViewportTest::AddCatalogueProjector(Int32 projectorId, Int32 lensId) {
  BaseObject* op = AddProjector();
  // Mode 0 turns off the custom default, so that the catalogue and lens ids set below are used.
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  op->GetDataInstance()->SetInt32(PROJECTOR_CATALOGUE_ID, projectorId);
  op->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, lensId);
  return op;
}

// Stands in for a full evaluation: tests that need only the named parts can draw without building
// a projector.
BaseObject* ViewportTest::GiveGeneratedTree(BaseObject* op) {
  BaseObject* root = BaseObject::Alloc(kNullObject);
  root->SetName("Projector Root");
  BaseObject* camera = BaseObject::Alloc(kCameraObjectId);
  camera->SetName("ProjectorCamera");
  Matrix look;  // the camera looks along +Z of its own frame: the lens's -Z
  // Half a turn about Y. Two axes are negated and v2 stays +Y, so the frame keeps its handedness
  // and the picture stays upright.
  look.v1 = Vector(-1, 0, 0);
  look.v3 = Vector(0, 0, -1);
  camera->SetMl(look);
  // The camera is the first child and the others are appended, so the light is its next sibling,
  // which a draw test relies on.
  camera->InsertUnder(root);
  BaseObject* light = BaseObject::Alloc(kNullObject);
  light->SetName("ProjectionLight");
  light->InsertUnderLast(root);
  BaseObject* box = BaseObject::Alloc(kOpenBoxObjectId);
  if (box) box->InsertUnderLast(root);
  // Eight points and six polygons, the counts of a plain box.
  BaseObject* body = PolygonObject::Alloc(8, 6);
  if (body) {
    body->SetName("Body");
    body->InsertUnderLast(root);
  }
  // The tree hangs in the projector's cache and not in the document, which is where generated
  // objects are looked up.
  cinema_test::Nodes::SetCache(op, root);
  return camera;
}

void ViewportTest::AimEditorCamera(const Vector& position, const Vector& target) {
  Matrix m;
  m.off = position;
  m.v3 = (target - position).GetNormalized();
  // Right is up x forward. Looking along +Z this gives (0,1,0) x (0,0,1) = (1,0,0), and the cross
  // product below then gives up as (0,1,0).
  m.v1 = Cross(Vector(0, 1, 0), m.v3).GetNormalized();
  // Looking straight up or down, forward is parallel to +Y and the cross product vanishes. World X
  // is used instead, so the matrix keeps three proper axes.
  if (m.v1.GetSquaredLength() < 1e-12) m.v1 = Vector(1, 0, 0);
  m.v2 = Cross(m.v3, m.v1).GetNormalized();
  view_->GetEditorCamera()->SetMl(m);
}

void ViewportTest::InstallCatalogue() {
  catalogue_test::MakeSampleCatalogue(catalogue_, catalogue_maker::CatalogueFileForm::Plain, nullptr);
}

std::vector<cinema_test::DrawOp> ViewportTest::DrawOnce(BaseDraw* view) {
  // Null means the fixture's own view.
  if (!view) view = view_;
  cinema_test::Viewport::Draw(doc_, view);
  return cinema_test::Viewport::DisplayList(view);
}

std::vector<cinema_test::DrawOp> ViewportTest::OfKind(const std::vector<cinema_test::DrawOp>& ops,
                                                      const std::string& kind) {
  std::vector<cinema_test::DrawOp> out;
  for (const auto& op : ops)
    if (op.kind == kind) out.push_back(op);
  return out;
}

// The index chooses the point. One past the end reads as the origin instead of failing, so tests
// that expect points at the origin should also check how many ops they found. Screen points stay
// in pixels, as the matrix is not applied to them.
Vector ViewportTest::WorldPoint(const cinema_test::DrawOp& op, size_t index) {
  if (index >= op.points.size()) return Vector();
  return op.screen ? op.points[index] : op.matrix * op.points[index];
}

std::filesystem::path ViewportTest::OutputFolder() {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "viewport";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace viewport_test
