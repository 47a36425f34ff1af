// The Projector Builder on the host: its live hierarchy and cache, the casing material it needs and
// the visibility of the lens lengths.
#include <filesystem>

#include "builder_test_fixture.h"
#include "objects/lens_generator.h"
#include "objects/plugin_materials.h"

using namespace cinema;
using cinema_test::Am;
using cinema_test::Host;
using Builder = objects_test::BuilderTest;

TEST_F(Builder, HierarchyPutsTheLightExitAtTheOriginAndReusesItsCache) {
  EXPECT_EQ(Host::Evaluate(doc_), 2);  // the builder and the Lens Generator in its cache
  BaseObject* root = builder_->GetCache();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetType(), 5140);
  EXPECT_EQ(root->GetName(), String("Custom Projector"));
  EXPECT_EQ(root->GetDataInstance()->GetInt32(1000), 14);
  BaseObject* lens = root->GetDown();
  ASSERT_NE(lens, nullptr);
  BaseObject* body = lens->GetNext();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(lens->GetType(), kLensGeneratorObjectId);
  EXPECT_EQ(lens->GetName(), String("Custom Lens"));
  EXPECT_NE(lens->GetCache(), nullptr);
  EXPECT_EQ(body->GetType(), 5100);
  EXPECT_EQ(body->GetName(), String("Body"));
  // Straight lens 15 cm long: the light leaves at z = -15, so everything moves by +15.
  EXPECT_EQ(body->GetMl().off, Vector(0, 0, 15));
  EXPECT_EQ(lens->GetMl().off, Vector(0, 0, 15));
  EXPECT_DOUBLE_EQ(lens->GetDataInstance()->GetFloat(kLensGenDiameter), 16);
  EXPECT_DOUBLE_EQ(lens->GetDataInstance()->GetFloat(kLensGenLength1), 15);

  // The body wears the unbranded casing material, created on the main thread.
  BaseTag* tex = body->GetTag(Ttexture);
  ASSERT_NE(tex, nullptr);
  String name;
  ASSERT_TRUE(GetBuilderCasingName(builder_, name));
  EXPECT_EQ(name, String("Custom Casing 80.0x40.0x110.0 lens 16.0 at 0.0,0.0 unbranded"));
  ASSERT_NE(tex->GetMaterial(), nullptr);
  EXPECT_EQ(tex->GetMaterial()->GetName(), name);

  Host::Evaluate(doc_);
  EXPECT_EQ(builder_->GetCache(), root);
  builder_->SetParameter(DescID(kBuilderWidth), GeData(100.0));
  Host::Evaluate(doc_);
  EXPECT_NE(builder_->GetCache(), nullptr);
  EXPECT_NE(builder_->GetCache(), root);
}

TEST_F(Builder, OffTheMainThreadTheBodyIsWhiteUntilTheMaterialExists) {
  Host::SetMainThreadAnswer(false);
  Host::Evaluate(doc_);
  BaseObject* body = builder_->GetCache()->GetDown()->GetNext();
  EXPECT_EQ(body->GetTag(Ttexture), nullptr);
  EXPECT_EQ(body->GetDataInstance()->GetInt32(907), 2);
  EXPECT_EQ(body->GetDataInstance()->GetVector(908), Vector(1, 1, 1));
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
  // An edit on the main thread makes the material for the next build.
  Am::Set(builder_, kBuilderWidth, GeData(90.0));  // still off the main thread: nothing
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
  Host::SetMainThreadAnswer(true);
  Am::Set(builder_, kBuilderWidth, GeData(90.0));
  ASSERT_NE(doc_->GetFirstMaterial(), nullptr);
  Host::SetMainThreadAnswer(false);
  Host::Evaluate(doc_);
  EXPECT_NE(builder_->GetCache()->GetDown()->GetNext()->GetTag(Ttexture), nullptr);
}

TEST_F(Builder, CreationFromTheMenuMakesTheCasingMaterial) {
  builder_->Message(MSG_MENUPREPARE, doc_);
  String name;
  GetBuilderCasingName(builder_, name);
  EXPECT_NE(FindPluginMaterial(doc_, name), nullptr);
  String untouched("x");
  EXPECT_FALSE(GetBuilderCasingName(nullptr, untouched));
  BaseObject* other = BaseObject::Alloc(5140);
  EXPECT_FALSE(GetBuilderCasingName(other, untouched));
  EXPECT_EQ(untouched, String("x"));
  BaseObject::Free(other);
}

TEST_F(Builder, LensLengthsShowOnlyForTheirLensType) {
  struct Case {
    Int32 type;
    bool l2Hidden, l3Hidden, rotationHidden;
  };
  const Case cases[] = {{0, true, true, true}, {1, false, true, false}, {2, false, false, false}};
  for (const Case& c : cases) {
    builder_->SetParameter(DescID(kBuilderLensType), GeData(c.type));
    EXPECT_EQ(Am::Hidden(builder_, kBuilderLensL2), c.l2Hidden) << c.type;
    EXPECT_EQ(Am::Hidden(builder_, kBuilderLensL3), c.l3Hidden) << c.type;
    EXPECT_EQ(Am::Hidden(builder_, kBuilderLensRotation), c.rotationHidden) << c.type;
  }
}
