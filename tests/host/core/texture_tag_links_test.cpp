// Texture tags as camera-mapped projection uses them: clones keep their links and marks with a
// fresh identity, removal hands the tag to the caller, and a camera link never outlives its camera.
#include <gtest/gtest.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

class TextureTagLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    doc_ = BaseDocument::Alloc();
    camera_ = BaseObject::Alloc(Ocamera);
    doc_->InsertObject(camera_);
    target_ = BaseObject::Alloc(Onull);
    doc_->InsertObject(target_);
    material_ = Material::Alloc();
    doc_->InsertMaterial(material_);
  }
  void TearDown() override {
    BaseDocument::Free(doc_);
    Host::Reset();
  }
  // A texture tag projecting through the camera, marked and hidden as the module makes them.
  BaseTag* MakeTemplate() {
    BaseTag* tag = BaseTag::Alloc(Ttexture);
    BaseContainer* bc = tag->GetDataInstance();
    bc->SetLink(TEXTURETAG_MATERIAL, material_);
    bc->SetInt32(TEXTURETAG_PROJECTION, TEXTURETAG_PROJECTION_CAMERA);
    bc->SetLink(TEXTURETAG_CAMERA, camera_);
    bc->SetFloat(TEXTURETAG_ASPECT, 16.0 / 9.0);
    bc->SetInt32(1067157, 1);
    tag->ChangeNBit(NBIT_EHIDE, true);
    tag->ChangeNBit(NBIT_OHIDE, true);
    return tag;
  }
  BaseDocument* doc_ = nullptr;
  BaseObject* camera_ = nullptr;
  BaseObject* target_ = nullptr;
  Material* material_ = nullptr;
};

}  // namespace

TEST_F(TextureTagLinks, CloneKeepsLinksValuesAndBitsWithAFreshIdentity) {
  BaseTag* source = MakeTemplate();
  BaseTag* copy = source->GetClone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetType(), Ttexture);
  EXPECT_EQ(copy->GetObject(), nullptr);  // free until inserted
  const BaseContainer* bc = copy->GetDataInstance();
  EXPECT_EQ(bc->GetLink(TEXTURETAG_CAMERA, doc_), camera_);
  EXPECT_EQ(copy->GetMaterial(), material_);
  EXPECT_EQ(bc->GetInt32(TEXTURETAG_PROJECTION), TEXTURETAG_PROJECTION_CAMERA);
  EXPECT_DOUBLE_EQ(bc->GetFloat(TEXTURETAG_ASPECT), 16.0 / 9.0);
  EXPECT_EQ(bc->GetInt32(1067157), 1);
  EXPECT_TRUE(copy->GetNBit(NBIT_EHIDE));
  EXPECT_TRUE(copy->GetNBit(NBIT_OHIDE));
  EXPECT_NE(copy->GetSerial(), source->GetSerial());
  EXPECT_NE(copy->GetUniqueMarker(), source->GetUniqueMarker());
  EXPECT_NE(copy->GetGUID(), source->GetGUID());

  // Inserted after the object's last tag, it answers the object and its document.
  BaseTag* first = target_->MakeTag(Tphong);
  target_->InsertTag(copy, first);
  EXPECT_EQ(first->GetNext(), copy);
  EXPECT_EQ(copy->GetDocument(), doc_);
  BaseTag::Free(source);
}

TEST_F(TextureTagLinks, CloneFailsAtItsFaultSiteAndLeavesNothingBehind) {
  BaseTag* source = MakeTemplate();
  for (const char* site : {"BaseTag.GetClone", "BaseTag.Alloc"}) {
    Faults::Arm(site);
    EXPECT_EQ(source->GetClone(), nullptr) << site;
    Faults::Clear();
  }
  BaseTag* copy = source->GetClone();
  EXPECT_NE(copy, nullptr);
  BaseTag::Free(copy);
  BaseTag::Free(source);
}

TEST_F(TextureTagLinks, RemovedTagBelongsToTheCallerAndFreeingAnInsertedTagUnlinksIt) {
  BaseTag* a = target_->MakeTag(Ttexture);
  BaseTag* b = target_->MakeTag(Ttexture, a);
  BaseTag* c = target_->MakeTag(Ttexture, b);
  const UInt32 data = target_->GetDirty(DIRTYFLAGS_DATA);
  b->Remove();
  EXPECT_EQ(b->GetObject(), nullptr);
  EXPECT_EQ(a->GetNext(), c);
  EXPECT_GT(target_->GetDirty(DIRTYFLAGS_DATA), data);
  BaseTag::Free(b);
  EXPECT_EQ(b, nullptr);
  BaseTag::Free(c);  // still on the object: taken off first
  EXPECT_EQ(a->GetNext(), nullptr);
  EXPECT_EQ(target_->GetFirstTag(), a);
}

TEST_F(TextureTagLinks, CameraLinkReadsNullOnceTheCameraIsGoneOrElsewhere) {
  BaseTag* tag = MakeTemplate();
  target_->InsertTag(tag);
  const BaseContainer* bc = tag->GetDataInstance();
  ASSERT_EQ(bc->GetLink(TEXTURETAG_CAMERA, doc_, Ocamera), camera_);
  EXPECT_EQ(bc->GetLink(TEXTURETAG_CAMERA, doc_, Onull), nullptr);  // not of that type

  // Moved to another document: null when asked for this one.
  BaseDocument* other = BaseDocument::Alloc();
  camera_->Remove();
  other->InsertObject(camera_);
  EXPECT_EQ(bc->GetLink(TEXTURETAG_CAMERA, doc_), nullptr);
  EXPECT_EQ(bc->GetLink(TEXTURETAG_CAMERA, other), camera_);

  // Freed: null, also when new cameras take the freed memory.
  BaseDocument::Free(other);
  std::vector<BaseObject*> fresh;
  for (int i = 0; i < 64; ++i) {
    fresh.push_back(BaseObject::Alloc(Ocamera));
    doc_->InsertObject(fresh.back());
  }
  EXPECT_EQ(bc->GetLink(TEXTURETAG_CAMERA, doc_), nullptr);
  EXPECT_EQ(bc->GetLink(TEXTURETAG_CAMERA, nullptr), nullptr);
}

TEST_F(TextureTagLinks, CameraLensValuesAreContainerEntriesTheViewReads) {
  BaseContainer* bc = camera_->GetDataInstance();
  bc->SetFloat(CAMERA_FOCUS, 72);
  bc->SetFloat(CAMERAOBJECT_APERTURE, 36);
  bc->SetFloat(CAMERAOBJECT_FILM_OFFSET_X, 0.1);
  bc->SetFloat(CAMERAOBJECT_FILM_OFFSET_Y, -0.2);
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  view->SetSceneCamera(camera_);
  EXPECT_EQ(view->GetSceneCamera(doc_), camera_);
  // Twice the focal length of the default lens: a point at depth 100 and x 10 lands 2 x 640 x 10/100
  // right of the centre.
  const Vector screen = view->WS(Vector(10, 0, 100));
  EXPECT_NEAR(screen.x, 320 + 2 * 640 * 0.1, 1e-9);
  BaseObject::Free(camera_);
  EXPECT_EQ(view->GetSceneCamera(doc_), nullptr);
}
