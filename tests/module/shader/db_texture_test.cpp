// The Projector DB Texture shader: defaults, the bilinear lookup clamped at the edges, tiling, the
// byte table, the tint, the procedural picture winning over a texture id, and catalogue blobs.
#include <cmath>
#include <filesystem>

#include "catalogue/catalogue_handle.h"
#include "host_control.h"
#include "shader/projectortexture_shader.h"
#include "shader_fixture.h"

namespace shader_test {
namespace {

using namespace cinema;

// Drives the shader the way a render does: a test sets the container, runs InitRender directly or
// through SampleGrid, and compares the colours that Output returns. The container and the
// catalogue have to be in place before InitRender, and after FreeRender a lookup gives the plain
// colour again. Tests that need a picture call InstallCatalogue first, which also points the
// shared plugin root at the temporary folder. TearDown resets that root so the next test does not
// find this catalogue.
class DbTextureTest : public ShaderTest {
 protected:
  void TearDown() override {
    vellum_core::SetPluginRootFolder("");
    ShaderTest::TearDown();
  }
  // A sample catalogue with texture 901 (a 2 x 1 PNG: left (0, 10, 255), right (255, 0, 0)) and
  // texture 902 (bytes that are no picture).
  void InstallCatalogue() {
    const auto catalogue = folder_.Path() / "root" / vellum_core::kInstalledCatalogueRelativePath;
    std::filesystem::create_directories(catalogue.parent_path());
    catalogue_test::MakeSampleCatalogue(catalogue, catalogue_maker::CatalogueFileForm::Plain, nullptr);
    const auto png = WritePng((folder_.Path() / "tiny.png").string(), 2, 1, {0, 10, 255, 255, 255, 0, 0, 255}, false);
    std::string hex;
    for (unsigned char c : png) {
      char two[3];
      // The loop variable is unsigned, so 0xFF prints as FF. A negative char would be widened to
      // int and print eight digits, more than the two digits and terminator that fit here.
      std::snprintf(two, sizeof two, "%02X", c);
      hex += two;
    }
    catalogue_test::ExecuteSql(catalogue, "INSERT INTO Texture VALUES (901, 'tiny.png', 'image/png', X'" + hex +
                                              "'); INSERT INTO Texture VALUES (902, 'bad.png', 'image/png', X'0102030405');");
    vellum_core::SetPluginRootFolder((folder_.Path() / "root").string());
  }
  // Calls Output with no InitRender or FreeRender around it, so the result shows the state that
  // the latest of those calls left behind.
  Vector At(BaseShader* shader, double u, double v) {
    ChannelData cd;
    cd.p = Vector(u, v, 0);
    return static_cast<ShaderData*>(shader->GetNodeData())->Output(shader, &cd);
  }
};

TEST_F(DbTextureTest, DefaultsGiveTheLinearGreyAndFreeRenderKeepsIt) {
  BaseShader* shader = NewShader(kProjectorDbTextureShaderId);
  const auto grid = cinema_test::Shaders::SampleGrid(shader, 4, 4);
  ASSERT_EQ(grid.initResult, INITRENDERRESULT_OK);
  // 0.21404 is the sRGB value 0.5 made linear: ((0.5 + 0.055) / 1.055) ^ 2.4.
  for (const Vector& c : grid.colours) EXPECT_NEAR(c.x, 0.21404, 1e-5);
  EXPECT_NEAR(At(shader, 0.3, 0.3).y, 0.21404, 1e-5);  // after FreeRender
  // InitRender has to report an error when the shader has no container. The container is put back
  // before the fixture frees the shader.
  cinema_test::Nodes::SetContainerless(shader, true);
  EXPECT_EQ(cinema_test::Shaders::SampleGrid(shader, 1, 1).initResult, INITRENDERRESULT_UNKNOWNERROR);
  cinema_test::Nodes::SetContainerless(shader, false);
}

TEST_F(DbTextureTest, ColourIsClampedAndTheTintIsNot) {
  BaseShader* shader = NewShader(kProjectorDbTextureShaderId);
  shader->GetDataInstance()->SetVector(DBTEXTURE_COLOUR, Vector(1.5, -0.2, 1));
  shader->GetDataInstance()->SetVector(DBTEXTURE_TINT, Vector(2, 1, 3));
  auto* data = static_cast<ShaderData*>(shader->GetNodeData());
  ASSERT_EQ(data->InitRender(shader, InitRenderStruct()), INITRENDERRESULT_OK);
  // The colour (1.5, -0.2, 1) is clamped to (1, 0, 1) and then multiplied by the tint (2, 1, 3),
  // which gives (2, 0, 3).
  const Vector c = At(shader, 0.5, 0.5);
  EXPECT_DOUBLE_EQ(c.x, 2);
  EXPECT_DOUBLE_EQ(c.y, 0);
  EXPECT_DOUBLE_EQ(c.z, 3);
}

TEST_F(DbTextureTest, CatalogueTextureSamplesBilinearlyClampedAtTheEdgesAndTiles) {
  InstallCatalogue();
  BaseShader* shader = NewShader(kProjectorDbTextureShaderId);
  shader->GetDataInstance()->SetInt32(DBTEXTURE_TEXTURE_ID, 901);
  auto* data = static_cast<ShaderData*>(shader->GetNodeData());
  ASSERT_EQ(data->InitRender(shader, InitRenderStruct()), INITRENDERRESULT_OK);
  // Column 0 alone at u = 0 and at its centre u = 0.25; bytes 0, 10, 255.
  for (double u : {0.0, 0.25}) {
    // With two columns the centres lie at u = 0.25 and 0.75. At u = 0 the lookup is half a column
    // left of the first centre and is held there, not blended with the red column of the
    // neighbouring tile.
    const Vector c = At(shader, u, 0.5);
    EXPECT_DOUBLE_EQ(c.x, 0) << u;
    // 10 / 255 is about 0.039, below the sRGB threshold of 0.04045, so the linear segment applies:
    // a plain division by 12.92.
    EXPECT_DOUBLE_EQ(c.y, 10 / 255.0 / 12.92) << u;
    EXPECT_DOUBLE_EQ(c.z, 1) << u;
  }
  EXPECT_DOUBLE_EQ(At(shader, 0.75, 0.5).x, 1);
  EXPECT_EQ(At(shader, 1.25, 0.5), At(shader, 0.25, 0.5));
  EXPECT_EQ(At(shader, -0.25, 0.5), At(shader, 0.75, 0.5));
  // The blend works on linear values: halfway between 0 and 1 is 0.5. Blending the bytes first and
  // decoding afterwards would give about 0.21.
  EXPECT_NEAR(At(shader, 0.5, 0.5).x, 0.5, 1e-12);  // halfway between the two columns
  data->FreeRender(shader);
  EXPECT_NEAR(At(shader, 0.75, 0.5).x, 0.21404, 1e-5);
}

TEST_F(DbTextureTest, CorruptBlobMissingIdOrNoCatalogueGiveColourTimesTint) {
  InstallCatalogue();
  BaseShader* shader = NewShader(kProjectorDbTextureShaderId);
  shader->GetDataInstance()->SetVector(DBTEXTURE_TINT, Vector(1, 0.5, 1));
  // Row 902 exists but does not decode, and 12345 has no row; both have to end in the same
  // fallback colour.
  for (Int32 id : {902, 12345}) {
    shader->GetDataInstance()->SetInt32(DBTEXTURE_TEXTURE_ID, id);
    const auto grid = cinema_test::Shaders::SampleGrid(shader, 2, 2);
    EXPECT_NEAR(grid.colours[0].y, 0.21404 * 0.5, 1e-5) << id;
  }
  vellum_core::SetPluginRootFolder((folder_.Path() / "nothing here").string());
  shader->GetDataInstance()->SetInt32(DBTEXTURE_TEXTURE_ID, 901);
  EXPECT_NEAR(cinema_test::Shaders::SampleGrid(shader, 1, 1).colours[0].x, 0.21404, 1e-5);
}

TEST_F(DbTextureTest, ProceduralCasingWinsOverAValidTexture) {
  InstallCatalogue();
  BaseShader* shader = NewShader(kProjectorDbTextureShaderId);
  BaseContainer& bc = *shader->GetDataInstance();
  bc.SetInt32(DBTEXTURE_TEXTURE_ID, 901);
  bc.SetFloat(DBTEXTURE_CASING_WIDTH, 0.8);
  bc.SetFloat(DBTEXTURE_CASING_HEIGHT, 0.4);
  bc.SetFloat(DBTEXTURE_CASING_DEPTH, 1.1);
  bc.SetFloat(DBTEXTURE_LENS_DIAMETER, 0.16);
  const auto grid = cinema_test::Shaders::SampleGrid(shader, 64, 64);
  bool grey = true, varied = false;
  for (const Vector& c : grid.colours) {
    grey = grey && c.x == c.y && c.y == c.z;
    // Grey alone would also be true of the flat default colour, so some sample must differ from
    // the first one to prove that a picture was drawn.
    varied = varied || std::abs(c.x - grid.colours[0].x) > 0.01;
  }
  EXPECT_TRUE(grey);  // the chassis picture is grey; texture 901 is blue and red
  EXPECT_TRUE(varied);
}

}  // namespace
}  // namespace shader_test
