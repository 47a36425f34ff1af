// Material upkeep: the strength preferences re-applied to plugin materials, and the purge that
// removes only unneeded, marked, untagged plugin materials (tags in generated objects count).
#include <gtest/gtest.h>

#include "catalogue/catalogue_handle.h"
#include "cinema/materials.h"
#include "cinema/tags.h"
#include "core/projector_prefs.h"
#include "host_control.h"
#include "objects/plugin_materials.h"
#include "projector/material_upkeep.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

namespace {

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;

// A test generator whose cache is one polygon object carrying a texture tag of the material linked
// in its container entry 1.
constexpr Int32 kTaggingGeneratorId = 1999001;
// The tag exists only in the generated cache, not in the document's own hierarchy, so its material
// survives a purge only if the search goes into caches.
class TaggingGenerator : public ObjectData {
 public:
  static NodeData* Alloc() { return new TaggingGenerator(); }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp*) override {
    BaseObject* built = BaseObject::Alloc(5100);
    if (!built) return nullptr;
    auto* mat = static_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(1, op->GetDocument()));
    if (BaseTag* tag = built->MakeTag(Ttexture)) tag->SetMaterial(mat);
    // The caller takes over the returned object and keeps it as the generator's cache, so nothing
    // is freed here.
    return built;
  }
};

// Each test gets its own document, and the helpers put materials and objects straight into it. The
// document owns what was inserted: a test that frees something itself has to take it out first, or
// TearDown would free it again. Material kinds are 1 for a body, 2 for a part, 3 for a lens-on
// copy and 0 for a user's material.
class MaterialUpkeepTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    ProjectorTest::TearDown();
  }
  // A material with a marker (0: none), inserted after the document's last material.
  BaseMaterial* AddMaterial(const std::string& name, Int32 kind) {
    Material* mat = Material::Alloc();
    // EXPECT, as ASSERT would not compile in a method that returns a value.
    EXPECT_NE(mat, nullptr);
    mat->SetName(name);
    if (kind) mat->GetDataInstance()->SetInt32(kPluginMaterialMarkerId, kind);
    // In an empty document this stays null and the material becomes the first. Appending keeps the
    // creation order, which the name lists in the tests rely on.
    BaseMaterial* last = doc_->GetFirstMaterial();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertMaterial(mat, last);
    return mat;
  }
  // An object of the document (inserted first); not owned by the fixture's list.
  BaseObject* AddObject(BaseObject* op) {
    doc_->InsertObject(op);
    return op;
  }
  BaseObject* AddCustomProjector() {
    // Custom mode lets the projector do without a catalogue; its casing name comes from its own
    // container.
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    return AddObject(op);
  }
  std::vector<std::string> MaterialNames() const {
    std::vector<std::string> names;
    for (BaseMaterial* mat = doc_->GetFirstMaterial(); mat; mat = mat->GetNext()) names.push_back(mat->GetName().ToUtf8());
    return names;
  }
  static Float Param(BaseMaterial* mat, Int32 id) {
    GeData d;
    mat->GetParameter(DescID(id), d);
    // GetFloat also serves for the integer mixing value, which the table compares as a number.
    return d.GetFloat();
  }
  static void SetParam(BaseMaterial* mat, Int32 id, const GeData& value) { mat->SetParameter(DescID(id), value); }
  static void SetPrefs(Float textured, Float plain) {
    BaseContainer* prefs = EnsurePrefsContainer();
    ASSERT_NE(prefs, nullptr);
    prefs->SetFloat(PREF_TEXTURED_MATERIAL_STRENGTH, textured);
    prefs->SetFloat(PREF_PLAIN_MATERIAL_STRENGTH, plain);
  }

  BaseDocument* doc_ = nullptr;
};

TEST_F(MaterialUpkeepTest, ReapplyTable) {
  struct Case {
    const char* what;
    Int32 kind;
    Float brightness, strength;
    Int32 mixing;
    Float plainPref;
    Float wantBrightness, wantStrength;
    Int32 wantMixing;
    unsigned wantUpdates;
  };
  const Float a = 0.8;  // textured strength preference
  // 0.1 and 0.1000005 differ by 5e-7, under the 1e-6 tolerance, so nothing is written; 0.102 is
  // 0.002 away and is. A part takes the plain preference as brightness, while a body wants
  // brightness 0, mixing 1 and the textured strength. However many of a body's values are off, one
  // update message is expected.
  const Case cases[] = {
      {"part within 1e-6 of the preference", 2, 0.1, 0, 0, 0.1000005, 0.1, 0, 0, 0},
      {"part off the preference", 2, 0.1, 0, 0, 0.102, 0.102, 0, 0, 1},
      {"body with the wrong mixing only", 1, 0, a, 0, 0.5, 0, a, 1, 1},
      {"body with everything off", 1, 0.7, 0.2, 3, 0.5, 0, a, 1, 1},
      {"body already in place", 1, 0, a, 1, 0.5, 0, a, 1, 0},
      {"lens-on copy untouched", 3, 0.7, 0.2, 3, 0.5, 0.7, 0.2, 3, 0},
      {"user material untouched", 0, 0.7, 0.2, 3, 0.5, 0.7, 0.2, 3, 0},
  };
  for (const Case& c : cases) {
    SetPrefs(a, c.plainPref);
    BaseMaterial* mat = AddMaterial(c.what, c.kind);
    SetParam(mat, MATERIAL_LUMINANCE_BRIGHTNESS, GeData(c.brightness));
    SetParam(mat, MATERIAL_LUMINANCE_TEXTURESTRENGTH, GeData(c.strength));
    SetParam(mat, MATERIAL_LUMINANCE_TEXTUREMIXING, GeData(c.mixing));
    const unsigned before = Nodes::UpdateMessages(mat);
    ReapplyMaterialPreferences(doc_);
    EXPECT_NEAR(Param(mat, MATERIAL_LUMINANCE_BRIGHTNESS), c.wantBrightness, 1e-12) << c.what;
    EXPECT_NEAR(Param(mat, MATERIAL_LUMINANCE_TEXTURESTRENGTH), c.wantStrength, 1e-12) << c.what;
    EXPECT_EQ(Param(mat, MATERIAL_LUMINANCE_TEXTUREMIXING), c.wantMixing) << c.what;
    EXPECT_EQ(Nodes::UpdateMessages(mat) - before, c.wantUpdates) << c.what;
    // A second pass writes nothing.
    ReapplyMaterialPreferences(doc_);
    EXPECT_EQ(Nodes::UpdateMessages(mat) - before, c.wantUpdates) << c.what;
    // Unlinked before it is freed, and gone before the next row, so each row runs with its own
    // material only.
    mat->Remove();
    BaseMaterial::Free(mat);
  }
}

TEST_F(MaterialUpkeepTest, ReapplyDoesNothingOffTheMainThread) {
  SetPrefs(0.8, 0.3);
  BaseMaterial* part = AddMaterial("Part", 2);
  // On the main thread this part would be both rewritten, as 0.1 is not the preferred 0.3, and
  // purged, as nothing uses it.
  SetParam(part, MATERIAL_LUMINANCE_BRIGHTNESS, GeData(0.1));
  Host::SetMainThreadAnswer(false);
  ReapplyMaterialPreferences(doc_);
  PurgePluginMaterials(doc_);
  // Lifted before the calls with a null document, so that those are not turned away merely for the
  // thread.
  Host::SetMainThreadAnswer(std::nullopt);
  EXPECT_DOUBLE_EQ(Param(part, MATERIAL_LUMINANCE_BRIGHTNESS), 0.1);
  EXPECT_EQ(MaterialNames(), std::vector<std::string>{"Part"});
  ReapplyMaterialPreferences(nullptr);
  PurgePluginMaterials(nullptr);
}

TEST_F(MaterialUpkeepTest, PurgeRemovesOnlyUnneededMarkedUntaggedMaterials) {
  // Must come before the generator is allocated by this id further down.
  ASSERT_TRUE(RegisterObjectPlugin(kTaggingGeneratorId, String("Tagging"), OBJECT_GENERATOR, TaggingGenerator::Alloc,
                                   String("tagging"), nullptr, 0));
  BaseObject* first = AddCustomProjector();
  BaseObject* second = AddCustomProjector();  // same casing: one shared material
  const String casing = CasingName(GetCasingKey(first->GetDataInstance()));

  AddMaterial(casing.ToUtf8(), 1);
  AddMaterial("Orphan Part", 2);
  AddMaterial("User Material", 0);
  BaseMaterial* lensOnAlive = AddMaterial("LensOn_First", 3);
  // A lens-on copy is needed for as long as its owner link still leads to a projector.
  lensOnAlive->GetDataInstance()->SetLink(kLensOnOwnerLinkId, first);
  BaseMaterial* lensOnDead = AddMaterial("LensOn_Gone", 3);
  {
    // The link is made while the projector exists and then loses its target, which is how a copy
    // gets orphaned.
    BaseObject* gone = AddCustomProjector();
    lensOnDead->GetDataInstance()->SetLink(kLensOnOwnerLinkId, gone);
    gone->Remove();
    BaseObject::Free(gone);
  }
  BaseMaterial* taggedBody = AddMaterial("Old Casing", 1);
  BaseObject* plain = AddObject(BaseObject::Alloc(5100));
  plain->MakeTag(Ttexture)->SetMaterial(taggedBody);
  BaseMaterial* cacheTagged = AddMaterial("Generated Part", 2);
  BaseObject* generator = AddObject(BaseObject::Alloc(kTaggingGeneratorId));
  ASSERT_NE(generator, nullptr);
  generator->GetDataInstance()->SetLink(1, cacheTagged);
  // Builds the generator's cache; without it the tag on the generated object would not exist and
  // its material would be purged.
  ASSERT_GE(Host::Evaluate(doc_), 1);
  ASSERT_NE(generator->GetCache(), nullptr);

  PurgePluginMaterials(doc_);
  // The evaluation made both projectors' slide materials; the purge never takes those.
  const std::vector<std::string> kept = {"Diapositive_", "Diapositive_", casing.ToUtf8(), "User Material",
                                         "LensOn_First", "Old Casing", "Generated Part"};
  // Orphan Part and LensOn_Gone are the two that went; the rest keep their order.
  EXPECT_EQ(MaterialNames(), kept);
  PurgePluginMaterials(doc_);  // idempotent
  EXPECT_EQ(MaterialNames(), kept);

  // One of the two projectors gone: the casing is still needed.
  second->Remove();
  BaseObject::Free(second);
  PurgePluginMaterials(doc_);
  EXPECT_EQ(MaterialNames(), kept);
  // Both gone: the casing and the first projector's lens-on copy go; the tags still hold theirs.
  first->Remove();
  // With its owner freed, LensOn_First falls under the same rule as LensOn_Gone did.
  BaseObject::Free(first);
  PurgePluginMaterials(doc_);
  EXPECT_EQ(MaterialNames(),
            (std::vector<std::string>{"Diapositive_", "Diapositive_", "User Material", "Old Casing", "Generated Part"}));
  // Once no tag refers to them, the tagged ones go too.
  plain->KillTag(Ttexture);
  // The generated cache goes with its generator, and with it the last tag on Generated Part.
  generator->Remove();
  BaseObject::Free(generator);
  PurgePluginMaterials(doc_);
  EXPECT_EQ(MaterialNames(), (std::vector<std::string>{"Diapositive_", "Diapositive_", "User Material"}));
}

TEST_F(MaterialUpkeepTest, ATextureTagInADeformCacheKeepsItsMaterial) {
  // Tagged on the deform cache's root and on an object below it: both count as uses.
  BaseMaterial* onRoot = AddMaterial("Deformed Casing", 1);
  BaseMaterial* below = AddMaterial("Deformed Part", 2);
  AddMaterial("Unused Part", 2);
  // Carries no tag itself, so only its deform cache can speak for the two materials.
  BaseObject* deformed = AddObject(BaseObject::Alloc(5100));
  BaseObject* cache = BaseObject::Alloc(5100);
  BaseObject* child = BaseObject::Alloc(5100);
  child->InsertUnder(cache);
  cache->MakeTag(Ttexture)->SetMaterial(onRoot);
  child->MakeTag(Ttexture)->SetMaterial(below);
  Nodes::SetDeformCache(deformed, cache);

  PurgePluginMaterials(doc_);
  EXPECT_EQ(MaterialNames(), (std::vector<std::string>{"Deformed Casing", "Deformed Part"}));
  // Without the deform cache nothing holds them any more.
  Nodes::SetDeformCache(deformed, nullptr);
  PurgePluginMaterials(doc_);
  EXPECT_TRUE(MaterialNames().empty());
}

TEST_F(MaterialUpkeepTest, CatalogueProjectorNeedsItsTintedBodyAndEveryCatalogueSlotMaterial) {
  InstallCatalogue();
  auto db = ReadCatalogue();
  const vellum_core::ProjectorRecord* projector = nullptr;
  // Takes the first projector whose body material has a label, since the casing's name is built
  // from it. The pointer kept leads into db, which has to stay alive while it is used.
  for (const auto& p : db->GetProjectors()) {
    const auto* m = db->FindPbrMaterial(p.IdPbrMaterial);
    if (m && !m->Label.empty()) {
      projector = &p;
      break;
    }
  }
  ASSERT_NE(projector, nullptr);
  const std::string label = db->FindPbrMaterial(projector->IdPbrMaterial)->Label;
  // The first slot of the whole table, picked without asking whether the chosen projector's model
  // uses it.
  const std::string slotLabel = db->FindPbrMaterial(db->GetModel3DMaterials().front().IdPbrMaterial)->Label;

  BaseObject* op = AddObject(BaseObject::Alloc(kProjectorId));
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  op->GetDataInstance()->SetInt32(PROJECTOR_CATALOGUE_ID, projector->IdProjector);
  // Red gives the suffix #FF0000, so the blue casing added below is one that no projector needs.
  op->GetDataInstance()->SetVector(PROJECTOR_COLOUR, Vector(1, 0, 0));
  AddMaterial(label + " #FF0000", 1);
  AddMaterial(slotLabel, 2);
  AddMaterial(label + " #0000FF", 1);
  AddMaterial("Not In The Catalogue", 2);

  PurgePluginMaterials(doc_);
  EXPECT_EQ(MaterialNames(), (std::vector<std::string>{label + " #FF0000", slotLabel}));

  op->GetDataInstance()->SetVector(PROJECTOR_COLOUR, Vector(0, 0, 1));
  PurgePluginMaterials(doc_);
  // The blue casing went in the first purge and a purge makes no materials, so after the change of
  // colour only the slot material is left.
  EXPECT_EQ(MaterialNames(), std::vector<std::string>{slotLabel});
}

TEST_F(MaterialUpkeepTest, WithoutCatalogueCasingsStayAndCatalogueMaterialsGo) {
  BaseObject* custom = AddCustomProjector();
  const String casing = CasingName(GetCasingKey(custom->GetDataInstance()));
  AddMaterial(casing.ToUtf8(), 1);
  // Marked as a part, but without a catalogue nothing names it as needed.
  AddMaterial("Chassis Black", 2);
  PurgePluginMaterials(doc_);
  EXPECT_EQ(MaterialNames(), std::vector<std::string>{casing.ToUtf8()});
}

}  // namespace
