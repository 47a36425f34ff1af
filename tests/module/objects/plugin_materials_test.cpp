// Plugin materials on the host: casing names and tint suffixes in any numeric locale, the casing key of a projector, one
// shared casing material per key, nothing created off the main thread, catalogue materials from a
// sample catalogue, a lens-on copy per projector, and the marker rule (a user's material with the
// same name is never adopted or changed).
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "catalogue_fixture.h"
#include "comma_locale.h"
#include "catalogue/catalogue_handle.h"
#include "objects/plugin_materials.h"
#include "objects_test_support.h"
#include "shader/projectortexture_shader.h"

using namespace cinema;

namespace {

// Checks how plugin materials are named, found, created and repaired. The tests work on the base
// fixture's document doc_ and count its materials, so an unwanted creation shows as a wrong count.
// The host's main-thread answer decides whether a call may create or only look up, and tests of
// catalogue materials first install a sample database below a temporary root. Neither setting is
// held in the fixture itself, so TearDown resets both before the base fixture tears down.
class PluginMaterials : public objects_test::ObjectsTest {
 protected:
  void TearDown() override {
    // Tests set true or false here; passing no answer keeps one test's choice from carrying over
    // into the next.
    cinema_test::Host::SetMainThreadAnswer(std::nullopt);
    // The root is moved off catalogue_ while that folder still exists: the member is destroyed
    // with the fixture, after TearDown.
    vellum_core::SetPluginRootFolder("");
    objects_test::ObjectsTest::TearDown();
  }
  // The sample catalogue installed below a temporary plugin root, with `extraSql` run on it first.
  void InstallCatalogue(const std::string& extraSql = "") {
    const auto path = catalogue_.Path() / vellum_core::kInstalledCatalogueRelativePath;
    std::filesystem::create_directories(path.parent_path());
    catalogue_test::MakeSampleCatalogue(path, catalogue_maker::CatalogueFileForm::Plain, nullptr);
    // The SQL has to run before the root folder is set and the database is opened, so that the
    // first read already sees the extra rows.
    if (!extraSql.empty()) catalogue_test::ExecuteSql(path, extraSql);
    vellum_core::SetPluginRootFolder(catalogue_.Path().string());
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(vellum_core::GetDatabase(), nullptr);
  }
  // Walks the whole list, so a user's unmarked materials count as well as the plugin's own.
  int MaterialCount() const {
    int n = 0;
    for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext()) ++n;
    return n;
  }
  // The object goes into doc_, which then owns it, so tests do not free it.
  BaseObject* Projector(const char* name, const Vector& colour) {
    BaseObject* op = BaseObject::Alloc(5140);
    op->SetName(String(name));
    op->GetDataInstance()->SetVector(kProjectorColour, colour);
    doc_->InsertObject(op);
    return op;
  }
  catalogue_test::TempFolder catalogue_;
};

// Sets only the lens position, tint and branding. The sizes keep the CasingKey defaults, which the
// expected names below show as 80 x 40 x 110 with a lens of 10.
CasingKey Key(Float lensX, Float lensY, Vector colour, Bool branded = true) {
  CasingKey key;
  key.lensX = lensX;
  key.lensY = lensY;
  key.colour = colour;
  key.branded = branded;
  return key;
}

}  // namespace

TEST_F(PluginMaterials, CasingNamesCarryTheSizesAndTheTintSuffix) {
  struct Case {
    CasingKey key;
    const char* name;
  };
  // Numbers are rounded to one decimal: 2.24 gives 2.2, and -0.04 gives -0.0, sign kept. Tints are
  // rounded to bytes before the white test: 0.9995 * 255 = 254.87 becomes 255, so no suffix, while
  // 0.998 * 255 = 254.49 becomes FE. Half of 255 rounds up to 80 in hex, and a NaN channel counts
  // as 00.
  const Case cases[] = {
      {Key(0, 0, Vector(1, 1, 1)), "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0"},
      {Key(2.24, -0.04, Vector(1, 0.5, 0)), "Custom Casing 80.0x40.0x110.0 lens 10.0 at 2.2,-0.0 #FF8000"},
      {Key(0, 0, Vector(1, 0, 0), false), "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0 unbranded #FF0000"},
      {Key(0, 0, Vector(0.9995, 1, 1)), "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0"},
      {Key(0, 0, Vector(0.998, 1, 1)), "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0 #FEFFFF"},
      {Key(0, 0, Vector(NAN, 1, 1)), "Custom Casing 80.0x40.0x110.0 lens 10.0 at 0.0,0.0 #00FFFF"},
  };
  // A size far beyond any casing keeps the names' old cut after 111 bytes.
  CasingKey huge = Key(0, 0, Vector(1, 1, 1));
  // This width prints 121 digits before its decimal point, which is more than the whole name may
  // hold.
  huge.width = 1e120;
  char cut[112];
  // snprintf keeps 111 characters and a terminator: the 14 of "Custom Casing " and the first 97
  // digits. The expected text is made before the loop switches the locale.
  std::snprintf(cut, sizeof cut, "Custom Casing %.1fx40.0x110.0 lens 10.0 at 0.0,0.0", huge.width);
  // The same names under a numeric locale with a decimal comma: a scene opened there finds its
  // casing materials again.
  for (bool comma : {false, true}) {
    // The optional lets only the second pass hold the comma locale, and releases it at the end of
    // that pass.
    std::optional<locale_test::ScopedCommaLocale> locale;
    if (comma) {
      locale.emplace();
      ASSERT_TRUE(locale->Active()) << locale->Why();
    }
    for (const Case& c : cases) EXPECT_EQ(CasingName(c.key).ToUtf8(), c.name) << "comma locale " << comma;
    EXPECT_EQ(CasingName(huge).ToUtf8(), cut) << "comma locale " << comma;
  }
  // Made under the normal locale and looked up under the comma one. A name with "2,2" in it would
  // miss this material and add a second, which the count of 1 rules out.
  BaseMaterial* made = GetOrCreateCasingMaterial(doc_, Key(2.24, 0, Vector(1, 1, 1)));
  {
    locale_test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << comma.Why();
    EXPECT_EQ(GetOrCreateCasingMaterial(doc_, Key(2.24, 0, Vector(1, 1, 1))), made);
  }
  EXPECT_EQ(MaterialCount(), 1);
  // Keys are compared as finely as names print them: 0.01 and 0.04 both give 0.0, whereas 0.06
  // gives 0.1 and so is another casing.
  EXPECT_TRUE(SameCasing(Key(0.01, 0, Vector(1, 1, 1)), Key(0.04, 0, Vector(1, 1, 1))));
  EXPECT_FALSE(SameCasing(Key(0, 0, Vector(1, 1, 1)), Key(0.06, 0, Vector(1, 1, 1))));
}

TEST_F(PluginMaterials, CasingKeyOfAProjectorFallsBackAndClampsTheLens) {
  BaseContainer bc;
  // The negative value is not taken over, and sizes absent from the container get their defaults,
  // so all four sizes below are the default ones.
  bc.SetFloat(5103, -5);
  // The lens must stay inside the front: 80 / 2 - 10 / 2 = 35 limits x and 40 / 2 - 10 / 2 = 15
  // limits y, on either side of the centre.
  bc.SetFloat(5204, 50);
  bc.SetFloat(5205, -50);
  CasingKey key = GetCasingKey(&bc);
  EXPECT_EQ(key.width, 80);
  EXPECT_EQ(key.height, 40);
  EXPECT_EQ(key.depth, 110);
  EXPECT_EQ(key.lensDiameter, 10);
  EXPECT_EQ(key.lensX, 35);
  EXPECT_EQ(key.lensY, -15);
  EXPECT_TRUE(key.branded);

  bc.SetBool(9040, true);
  bc.SetVector(9041, Vector(100, 0, 50));  // not settled: the custom body stays
  EXPECT_EQ(GetCasingKey(&bc).width, 80);
  bc.SetVector(9041, Vector(100, 60, 50));
  // The x component becomes lensX and the z component the diameter. A clamp would have cut 70 to
  // 100 / 2 - 12 / 2 = 44.
  bc.SetVector(9042, Vector(70, 0, 12));
  key = GetCasingKey(&bc);
  EXPECT_EQ(key.width, 100);
  EXPECT_EQ(key.lensX, 70);  // settled values are taken as they stand
  EXPECT_EQ(key.lensDiameter, 12);
}

TEST_F(PluginMaterials, HexColoursParseSixDigitsAndIgnoreAlpha) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The leading # is optional and the case of the digits is free. Whatever follows the sixth digit
  // is skipped unread, even when it is not hex, but a bad digit among the first six or too few
  // digits fail.
  const Case cases[] = {{"#1a2B3c", true}, {"1A2B3C", true}, {"#1A2B3C80", true}, {"#1A2B3CZZ", true},
                        {"#1A2B3", false}, {"#1A2G3C", false}, {"", false}};
  for (const Case& c : cases) {
    // Starts outside the colour range, so a parse that reports success without writing the vector
    // is noticed.
    Vector v(-1, -1, -1);
    EXPECT_EQ(ParseHexColour(c.text, v), c.ok) << c.text;
    if (c.ok) {
      // 1A, 2B and 3C are 26, 43 and 60, each divided by 255.
      EXPECT_EQ(v, Vector(26 / 255.0, 43 / 255.0, 60 / 255.0)) << c.text;
    }
  }
}

TEST_F(PluginMaterials, OneSharedCasingMaterialPerKey) {
  const CasingKey key = Key(0, 0, Vector(1, 1, 1));
  BaseMaterial* mat = GetOrCreateCasingMaterial(doc_, key);
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->GetName(), CasingName(key));
  EXPECT_EQ(GetPluginMaterialKind(mat), 1);
  EXPECT_TRUE(mat->GetNBit(63));
  // A new material is put at the head of the list, which matters to lookups because the first
  // match wins.
  EXPECT_EQ(doc_->GetFirstMaterial(), mat);
  const BaseContainer* bc = mat->GetDataInstance();
  EXPECT_EQ(bc->GetInt32(504), 1);
  EXPECT_EQ(bc->GetInt32(MATERIAL_PREVIEWSIZE), 11);
  EXPECT_EQ(bc->GetFloat(MATERIAL_LUMINANCE_BRIGHTNESS), 0.0);
  EXPECT_EQ(bc->GetInt32(MATERIAL_LUMINANCE_TEXTUREMIXING), 1);
  EXPECT_DOUBLE_EQ(bc->GetFloat(MATERIAL_LUMINANCE_TEXTURESTRENGTH), 0.3);
  EXPECT_TRUE(static_cast<Material*>(mat)->GetChannelState(CHANNEL_COLOR));
  EXPECT_TRUE(static_cast<Material*>(mat)->GetChannelState(CHANNEL_LUMINANCE));
  BaseList2D* colour = bc->GetLink(MATERIAL_COLOR_SHADER);
  BaseList2D* luminance = bc->GetLink(MATERIAL_LUMINANCE_SHADER);
  ASSERT_TRUE(colour && luminance);
  // Each channel has a shader object of its own; they do not share one.
  EXPECT_NE(colour, luminance);
  EXPECT_TRUE(colour->IsInstanceOf(kProjectorDbTextureShaderId));
  EXPECT_EQ(static_cast<BaseShader*>(colour)->GetOwner(), mat);
  EXPECT_DOUBLE_EQ(colour->GetDataInstance()->GetFloat(1005), 1.1);  // depth in metres
  EXPECT_FALSE(colour->GetDataInstance()->GetBool(1009));
  // Creation sends exactly one update, however many settings it writes.
  EXPECT_EQ(cinema_test::Nodes::UpdateMessages(mat), 1u);

  // The second call finds the material by its name and marker. The tinted key below has another
  // name and therefore gets another material.
  EXPECT_EQ(GetOrCreateCasingMaterial(doc_, key), mat);
  BaseMaterial* tinted = GetOrCreateCasingMaterial(doc_, Key(0, 0, Vector(0, 0, 1)));
  ASSERT_NE(tinted, nullptr);
  EXPECT_NE(tinted, mat);
  EXPECT_EQ(MaterialCount(), 2);
  EXPECT_EQ(GetOrCreateCasingMaterial(nullptr, key), nullptr);
}

TEST_F(PluginMaterials, NothingIsCreatedOffTheMainThread) {
  const CasingKey key = Key(0, 0, Vector(1, 1, 1));
  // From here creation is refused: the call returns null and leaves the list as it was.
  cinema_test::Host::SetMainThreadAnswer(false);
  EXPECT_EQ(GetOrCreateCasingMaterial(doc_, key), nullptr);
  EXPECT_EQ(MaterialCount(), 0);
  cinema_test::Host::SetMainThreadAnswer(true);
  BaseMaterial* mat = GetOrCreateCasingMaterial(doc_, key);
  cinema_test::Host::SetMainThreadAnswer(false);
  EXPECT_EQ(GetOrCreateCasingMaterial(doc_, key), mat);  // a lookup still finds it
  BaseObject* projector = Projector("P", Vector(1, 0, 0));
  // This call returns nothing, so the unchanged count is what shows that no copy was made.
  EnsureLensOnMaterial(projector, doc_, 3);
  EXPECT_EQ(MaterialCount(), 1);
}

// A lookup needs both the name and the marker to match at the moment of asking. Each step changes
// one of them, or the list, behind the lookup's back, so an answer remembered from an earlier call
// has to be checked again.
TEST_F(PluginMaterials, LookupsFollowRenamesRemovalsAndMaterialsMadeElsewhere) {
  const CasingKey key = Key(0, 0, Vector(1, 1, 1));
  const String name = CasingName(key);
  BaseMaterial* mat = GetOrCreateCasingMaterial(doc_, key);
  ASSERT_EQ(FindPluginMaterial(doc_, name), mat);

  mat->SetName(String("Renamed by the user"));
  EXPECT_EQ(FindPluginMaterial(doc_, name), nullptr);
  EXPECT_EQ(FindPluginMaterial(doc_, String("Renamed by the user")), mat);  // still marked
  mat->SetName(name);
  EXPECT_EQ(FindPluginMaterial(doc_, name), mat);

  // A marked material of that name made by a copy from elsewhere, behind the first in the list.
  Material* copy = Material::Alloc();
  copy->SetName(name);
  copy->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, 1);
  // The second argument is the predecessor, so the copy lands directly behind mat and mat stays
  // the first match until its marker goes.
  doc_->InsertMaterial(copy, mat);
  mat->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, 0);  // the first one loses its marker
  EXPECT_EQ(FindPluginMaterial(doc_, name), copy);

  // Free takes its pointer by reference and clears it, so it needs a variable of type
  // BaseMaterial*, which copy is not.
  BaseMaterial* copied = copy;
  mat->Remove();
  BaseMaterial::Free(mat);
  copied->Remove();
  BaseMaterial::Free(copied);
  // Both materials are freed by now; a remembered pointer would be dangling here, so the lookup
  // has to answer from the present list.
  EXPECT_EQ(FindPluginMaterial(doc_, name), nullptr);
  BaseMaterial* again = GetOrCreateCasingMaterial(doc_, key);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(FindPluginMaterial(doc_, name), again);

  // Another document has its own materials.
  BaseDocument* other = BaseDocument::Alloc();
  EXPECT_EQ(FindPluginMaterial(other, name), nullptr);
  BaseMaterial* theirs = GetOrCreateCasingMaterial(other, key);
  EXPECT_NE(theirs, again);
  EXPECT_EQ(FindPluginMaterial(doc_, name), again);
  EXPECT_EQ(FindPluginMaterial(other, name), theirs);
  // Frees the materials in it too, so theirs is not freed separately.
  BaseDocument::Free(other);
}

TEST_F(PluginMaterials, AUsersMaterialWithTheSameNameIsNeverAdopted) {
  const CasingKey key = Key(0, 0, Vector(1, 1, 1));
  Material* user = Material::Alloc();
  user->SetName(CasingName(key));
  // In the list before the first request, so a search by name alone would return it.
  doc_->InsertMaterial(user);
  BaseMaterial* mat = GetOrCreateCasingMaterial(doc_, key);
  ASSERT_NE(mat, nullptr);
  EXPECT_NE(mat, user);
  EXPECT_EQ(GetPluginMaterialKind(user), 0);
  // Without a marker the user's material is passed over and also left unchanged: no shader is
  // added to it.
  EXPECT_EQ(user->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER), nullptr);
  EXPECT_EQ(FindPluginMaterial(doc_, CasingName(key)), mat);

  InstallCatalogue();
  Material* lensBody = Material::Alloc();
  lensBody->SetName(String("LensBody"));
  doc_->InsertMaterial(lensBody);
  BaseMaterial* part = GetOrCreateCatalogueMaterial(doc_, 1, false, Vector(1, 1, 1));
  ASSERT_NE(part, nullptr);
  EXPECT_NE(part, lensBody);
  EXPECT_EQ(GetPluginMaterialKind(lensBody), 0);
  // The false argument asks for a part, which is marked as kind 2. A projector's own body, asked
  // for with true, gets kind 1 like a casing.
  EXPECT_EQ(GetPluginMaterialKind(part), 2);
}

TEST_F(PluginMaterials, CatalogueMaterialsPerLabelAndTint) {
  InstallCatalogue();
  // Chassis Black (id 4): textured with picture 1, a projector's own body.
  BaseMaterial* body = GetOrCreateCatalogueMaterial(doc_, 4, true, Vector(1, 1, 1));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetName(), String("Chassis Black"));
  EXPECT_EQ(GetPluginMaterialKind(body), 1);
  const BaseContainer* bc = body->GetDataInstance();
  BaseList2D* shader = bc->GetLink(MATERIAL_COLOR_SHADER);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetDataInstance()->GetInt32(1000), 1);
  EXPECT_NE(bc->GetLink(MATERIAL_LUMINANCE_SHADER), nullptr);
  // The preview follows the picture that the shader shows, here number 1.
  EXPECT_EQ(bc->GetInt32(MATERIAL_PREVIEWSIZE), TexturePreviewSize(1));
  EXPECT_EQ(GetOrCreateCatalogueMaterial(doc_, 4, true, Vector(1, 1, 1)), body);
  // The tint is part of the name, so a blue body is a separate material beside the white one.
  BaseMaterial* blue = GetOrCreateCatalogueMaterial(doc_, 4, true, Vector(0, 0, 1));
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->GetName(), String("Chassis Black #0000FF"));

  // Frame Steel (id 6): plain colour, a part.
  BaseMaterial* steel = GetOrCreateCatalogueMaterial(doc_, 6, false, Vector(1, 1, 1));
  ASSERT_NE(steel, nullptr);
  // The catalogue colour 5A5E63, each byte divided by 255. Without a picture it is written
  // straight into both channels and no shader is made.
  const Vector expected(0x5a / 255.0, 0x5e / 255.0, 0x63 / 255.0);
  EXPECT_EQ(steel->GetDataInstance()->GetVector(MATERIAL_COLOR_COLOR), expected);
  EXPECT_EQ(steel->GetDataInstance()->GetVector(MATERIAL_LUMINANCE_COLOR), expected);
  EXPECT_DOUBLE_EQ(steel->GetDataInstance()->GetFloat(MATERIAL_LUMINANCE_BRIGHTNESS), 0.1);
  EXPECT_EQ(steel->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER), nullptr);

  // An id of zero and an id not in the catalogue both give null instead of a placeholder material.
  EXPECT_EQ(GetOrCreateCatalogueMaterial(doc_, 0, false, Vector(1, 1, 1)), nullptr);
  EXPECT_EQ(GetOrCreateCatalogueMaterial(doc_, 9999, false, Vector(1, 1, 1)), nullptr);
  // With no picture to measure, the size falls back to step 10.
  EXPECT_EQ(TexturePreviewSize(0), 10);
  EXPECT_EQ(TexturePreviewSize(9999), 10);
}

// A black 8-bit grey PNG of the given size, packed fast (a 4096 x 4096 picture in RGBA at the
// sample catalogue's best compression would cost seconds).
std::vector<uint8_t> BlackGreyPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Appends one chunk: length, type, data and checksum, with both numbers in big-endian order. The
  // length counts the data only, while the checksum covers type and data, which is why those two
  // are first joined in body.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    const auto size = static_cast<uint32_t>(data.size());
    png.insert(png.end(), {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)});
    // Takes the four letters of the type without the terminating zero of the string.
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    png.insert(png.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  };
  // After the two sizes come bit depth 8, colour type 0 for grey, and zeros for the standard
  // compression and filter methods and no interlacing.
  chunk("IHDR", {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                 uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height), 8, 0, 0, 0, 0});
  // One byte per pixel plus one per row: 4096 x 4096 needs 4097 * 4096 = 16,781,312 bytes. A zero
  // filter byte leaves the row unfiltered, so the zeros serve as both filter and black.
  const std::vector<uint8_t> raw(size_t(width + 1) * height, 0);  // a filter byte and the grey values per row
  // compressBound gives the largest size the result can have. compress2 reads packedSize as the
  // room available and overwrites it with the bytes used, to which the buffer is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED);
  packed.resize(packedSize);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return png;
}

// An INSERT of a black picture of the given size as texture `id`.
std::string InsertTextureSql(int id, uint32_t width, uint32_t height) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string sql = "INSERT INTO Texture VALUES (" + std::to_string(id) + ", 'size.png', 'image/png', X'";
  for (uint8_t b : BlackGreyPng(width, height)) {
    sql += kHex[b >> 4];
    sql += kHex[b & 15];
  }
  return sql + "');";
}

TEST_F(PluginMaterials, TexturePreviewSizeIsTheSmallestStepThatHoldsThePicture) {
  struct Case {
    uint32_t width, height;
    int step;
  };
  // The step is the smallest power of two that is not below the longer side: 64 fits 2^6, 65 needs
  // 2^7, and 2049 needs 2^12 although its other side is 1. The value 4097 shows that step 12 is
  // not the top.
  const Case cases[] = {{64, 10, 6}, {65, 65, 7}, {2048, 100, 11}, {2049, 1, 12}, {4096, 4096, 12}, {4097, 1, 13}};
  std::string sql;
  for (size_t i = 0; i < std::size(cases); ++i) {
    sql += InsertTextureSql(100 + static_cast<int>(i), cases[i].width, cases[i].height);
  }
  // All pictures go in at once, because the rows must be there before the database is opened.
  InstallCatalogue(sql);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(TexturePreviewSize(100 + static_cast<Int32>(i)), cases[i].step)
        << cases[i].width << " x " << cases[i].height;
  }
}

TEST_F(PluginMaterials, ABrokenTexturedMaterialIsRepairedOnlyOnTheMainThread) {
  InstallCatalogue();
  BaseMaterial* mat = GetOrCreateCatalogueMaterial(doc_, 5, false, Vector(1, 1, 1));
  ASSERT_NE(mat, nullptr);
  BaseShader* old = static_cast<BaseShader*>(mat->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER));
  ASSERT_NE(old, nullptr);
  // Breaks the material as a lost shader would. The link then reads as null, which the next line
  // confirms before the repair is tried.
  BaseShader::Free(old);
  ASSERT_EQ(mat->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER), nullptr);

  cinema_test::Host::SetMainThreadAnswer(false);
  // Off the main thread the material is still found and returned, but it stays without its shader.
  EXPECT_EQ(GetOrCreateCatalogueMaterial(doc_, 5, false, Vector(1, 1, 1)), mat);
  EXPECT_EQ(mat->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER), nullptr);
  cinema_test::Host::SetMainThreadAnswer(true);
  // The repair keeps the material and gives it a new shader, so tags that point to the material
  // stay valid.
  EXPECT_EQ(GetOrCreateCatalogueMaterial(doc_, 5, false, Vector(1, 1, 1)), mat);
  BaseList2D* repaired = mat->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER);
  ASSERT_NE(repaired, nullptr);
  // The new shader shows picture 3 again, and the preview size is taken from the same picture.
  EXPECT_EQ(repaired->GetDataInstance()->GetInt32(1000), 3);
  EXPECT_EQ(mat->GetDataInstance()->GetInt32(MATERIAL_PREVIEWSIZE), TexturePreviewSize(3));
}

TEST_F(PluginMaterials, EachProjectorGetsItsOwnLensOnCopy) {
  InstallCatalogue();
  BaseObject* a = Projector("A", Vector(1, 0, 0));
  BaseObject* b = Projector("B", Vector(0, 1, 0));
  // The first call brings in the shared catalogue material and makes a copy of it for a. The call
  // for b reuses the shared one and adds only its own copy, hence three materials in all.
  EnsureLensOnMaterial(a, doc_, 3);
  EnsureLensOnMaterial(b, doc_, 3);
  auto* copyA = static_cast<BaseMaterial*>(a->GetDataInstance()->GetLink(kProjectorLensOnMaterial));
  auto* copyB = static_cast<BaseMaterial*>(b->GetDataInstance()->GetLink(kProjectorLensOnMaterial));
  ASSERT_TRUE(copyA && copyB);
  EXPECT_NE(copyA, copyB);
  EXPECT_EQ(copyA->GetName(), String("LensOn_A"));
  EXPECT_EQ(GetPluginMaterialKind(copyA), 3);
  // The copy links back to its projector. This is how a copy that belongs to another projector can
  // be told apart later.
  EXPECT_EQ(copyA->GetDataInstance()->GetLink(kLensOnOwnerLinkId), a);
  EXPECT_EQ(copyA->GetDataInstance()->GetVector(MATERIAL_COLOR_COLOR), Vector(1, 0, 0));
  EXPECT_EQ(copyB->GetDataInstance()->GetVector(MATERIAL_LUMINANCE_COLOR), Vector(0, 1, 0));
  EXPECT_EQ(copyA->GetDataInstance()->GetFloat(MATERIAL_LUMINANCE_BRIGHTNESS), 1.0);
  EXPECT_NE(FindPluginMaterial(doc_, String("LensOn")), nullptr);  // the shared catalogue material
  EXPECT_EQ(MaterialCount(), 3);

  // A rename follows without an update; a colour change sends one.
  const unsigned updates = cinema_test::Nodes::UpdateMessages(copyA);
  a->SetName(String("A2"));
  EnsureLensOnMaterial(a, doc_, 3);
  EXPECT_EQ(copyA->GetName(), String("LensOn_A2"));
  EXPECT_EQ(cinema_test::Nodes::UpdateMessages(copyA), updates);
  a->GetDataInstance()->SetVector(kProjectorColour, Vector(0, 0, 1));
  EnsureLensOnMaterial(a, doc_, 3);
  EXPECT_EQ(cinema_test::Nodes::UpdateMessages(copyA), updates + 1);
  EXPECT_EQ(MaterialCount(), 3);

  // A duplicated projector still links the other's copy: it makes its own.
  BaseObject* c = Projector("C", Vector(1, 1, 1));
  // Sets up the state after duplication: c links a copy whose owner link names a. The mismatch
  // makes c take a new copy, and a keeps the old one with its owner unchanged.
  c->GetDataInstance()->SetLink(kProjectorLensOnMaterial, copyA);
  EnsureLensOnMaterial(c, doc_, 3);
  BaseList2D* copyC = c->GetDataInstance()->GetLink(kProjectorLensOnMaterial);
  ASSERT_NE(copyC, nullptr);
  EXPECT_NE(copyC, copyA);
  EXPECT_EQ(copyA->GetDataInstance()->GetLink(kLensOnOwnerLinkId), a);
}

// Off the main thread (a body build on an evaluation thread), inside a lookup scope the index answers
// as reading the whole list does, through every change the list may see: a material made while the
// scope is open (at the head), and between scopes renames, removals, a marked duplicate further down,
// a marker cleared in place, a material moved.
TEST_F(PluginMaterials, LookupScopeOffTheMainThreadAnswersAsReadingTheWholeList) {
  const auto casing = [](Float lensX) { return CasingName(Key(lensX, 0, Vector(1, 1, 1))); };
  // Switches the main-thread answer on for the creation alone and leaves it off afterwards, so the
  // rest of the test runs as on an evaluation thread.
  const auto make = [&](Float lensX) {
    cinema_test::Host::SetMainThreadAnswer(true);
    BaseMaterial* made = GetOrCreateCasingMaterial(doc_, Key(lensX, 0, Vector(1, 1, 1)));
    cinema_test::Host::SetMainThreadAnswer(false);
    return made;
  };
  BaseMaterial* a = make(1);
  BaseMaterial* b = make(2);
  Material* user = Material::Alloc();  // unmarked, with a's name
  user->SetName(casing(1));
  // Goes in at the head, in front of a, so a correct lookup must step over an unmarked match to
  // reach a.
  doc_->InsertMaterial(user);
  ASSERT_TRUE(a && b);
  // Some of these names belong to no material at first, so misses are compared as well as hits.
  const String names[] = {casing(1), casing(2), casing(3), String("Renamed"), String("")};
  // Every name, in a scope and by a plain read of the list outside any scope.
  const auto expectSameAnswers = [&](const char* when) {
    std::vector<BaseMaterial*> read;
    // These answers must be collected before the scope opens; inside it the index would answer and
    // be compared with itself.
    for (const String& name : names) read.push_back(FindPluginMaterial(doc_, name));
    const PluginMaterialLookupScope scope(doc_);
    for (size_t i = 0; i < std::size(names); ++i)
      EXPECT_EQ(FindPluginMaterial(doc_, names[i]), read[i]) << when << ": " << names[i].ToUtf8();
  };
  expectSameAnswers("start");
  BaseMaterial* c = nullptr;
  {
    const PluginMaterialLookupScope scope(doc_);
    EXPECT_EQ(FindPluginMaterial(doc_, casing(1)), a);
    EXPECT_EQ(FindPluginMaterial(doc_, casing(3)), nullptr);
    // The miss just above may already be recorded in the open scope's index, so the new material
    // has to replace that answer.
    c = make(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(FindPluginMaterial(doc_, casing(3)), c);
    EXPECT_EQ(GetOrCreateCasingMaterial(doc_, Key(3, 0, Vector(1, 1, 1))), c);  // found, nothing made
    // The four are a, b, the user's material and c.
    EXPECT_EQ(MaterialCount(), 4);
  }
  b->SetName(String("Renamed"));
  expectSameAnswers("renamed");
  EXPECT_EQ(FindPluginMaterial(doc_, String("Renamed")), b);
  c->SetName(casing(1));  // c, first in the list, now has a's name: c answers
  expectSameAnswers("renamed to a marked name");
  EXPECT_EQ(FindPluginMaterial(doc_, casing(1)), c);
  // Changes a value in the container only; name and list order stay as they were. The index must
  // still drop c and fall through to a further down.
  c->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, 0);
  expectSameAnswers("marker of the first cleared");
  EXPECT_EQ(FindPluginMaterial(doc_, casing(1)), a);
  a->Remove();
  BaseMaterial::Free(a);
  expectSameAnswers("removed");
  b->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, 0);
  expectSameAnswers("marker of the only one cleared");
  EXPECT_EQ(FindPluginMaterial(doc_, String("Renamed")), nullptr);
  // The marker is put back before cloning, because the clone takes it over with the rest of the
  // data.
  b->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, 1);
  // A marked copy of b at the end of the list, then b's marker cleared in place: the copy answers.
  BaseMaterial* copy = b->GetClone(0);
  BaseMaterial* last = doc_->GetFirstMaterial();
  while (last->GetNext()) last = last->GetNext();
  doc_->InsertMaterial(copy, last);
  expectSameAnswers("marked duplicate");
  // Both carry the name and the marker; b answers because it comes first.
  EXPECT_EQ(FindPluginMaterial(doc_, String("Renamed")), b);
  b->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, 0);
  expectSameAnswers("marker cleared");
  EXPECT_EQ(FindPluginMaterial(doc_, String("Renamed")), copy);
  // Both are marked again, so after the move only their order in the list decides.
  b->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, 1);
  b->Remove();
  doc_->InsertMaterial(b, copy);  // moved behind its copy: the copy is now first
  expectSameAnswers("moved");
  EXPECT_EQ(FindPluginMaterial(doc_, String("Renamed")), copy);
}

TEST_F(PluginMaterials, TextureTagsAndDisplayColours) {
  BaseObject* op = BaseObject::Alloc(5100);
  doc_->InsertObject(op);
  BaseMaterial* mat = GetOrCreateCasingMaterial(doc_, Key(0, 0, Vector(1, 1, 1)));
  // Without a predecessor the tag becomes the object's first. Passing first in the next call puts
  // the glass tag behind it.
  BaseTag* first = AddTextureTag(op, mat, String(), nullptr);
  BaseTag* glass = AddTextureTag(op, mat, String("Glass"), first);
  ASSERT_TRUE(first && glass);
  EXPECT_EQ(op->GetFirstTag(), first);
  EXPECT_EQ(first->GetNext(), glass);
  EXPECT_EQ(glass->GetMaterial(), mat);
  EXPECT_EQ(glass->GetDataInstance()->GetInt32(TEXTURETAG_PROJECTION), 6);
  EXPECT_EQ(glass->GetDataInstance()->GetString(TEXTURETAG_RESTRICTION), String("Glass"));
  // An empty restriction is not stored at all: the entry is absent, not an empty string.
  EXPECT_EQ(first->GetDataInstance()->GetData(TEXTURETAG_RESTRICTION), nullptr);
  SetDisplayColour(op, Vector(1, 0.5, 0));
  EXPECT_EQ(op->GetDataInstance()->GetInt32(907), 2);
  EXPECT_EQ(op->GetDataInstance()->GetVector(908), Vector(1, 0.5, 0));
}
