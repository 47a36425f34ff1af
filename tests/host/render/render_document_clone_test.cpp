// BaseDocument::GetClone, the copy a render (and the module's report frames) work on: identity kept
// under COPYFLAGS_DOCUMENT and fresh without it, links translated across the whole document, scene
// hooks through CopyTo, the original unchanged, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "cinema/cinema.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

constexpr Int32 kCloneHook = 990411;
constexpr Int32 kCameraLink = 1017;
constexpr Int32 kExclusionList = 100000;

int g_copies = 0;

// A hook whose node data holds a value outside its container, copied by CopyTo.
class ValueHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new ValueHook(); }
  Bool CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32 flags) const override {
    ++g_copies;
    static_cast<ValueHook*>(dest)->value = value;
    static_cast<ValueHook*>(dest)->flags = flags;
    return !refuse;
  }
  Int32 value = 0;
  Int32 flags = -1;
  static inline bool refuse = false;
};

// A document whose links cross top-level objects: a plane's texture tag names a material (with a
// shader in its transparency link) and a camera-mapping camera elsewhere in the tree, a light's
// exclusion list names the plane, the view looks through the camera, the second of two render
// data is active, and the hook holds a value.
struct LinkedDocument {
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* camera = BaseObject::Alloc(5103);
  BaseObject* null = BaseObject::Alloc(5140);
  PolygonObject* plane = PolygonObject::Alloc(4, 1);
  BaseObject* light = BaseObject::Alloc(5102);
  Material* material = Material::Alloc();
  BaseShader* shader = BaseShader::Alloc(5833);
  RenderData* second = RenderData::Alloc();

  LinkedDocument() {
    doc->SetName(String("Linked"));
    doc->GetDataInstance()->SetInt32(7001, 7);
    doc->InsertObject(camera);
    doc->InsertObject(light);
    doc->InsertObject(null);
    doc->InsertObject(plane, null);
    material->InsertShader(shader);
    material->GetDataInstance()->SetLink(8003, shader);
    doc->InsertMaterial(material);
    BaseTag* tag = plane->MakeTag(Ttexture);
    tag->SetMaterial(material);
    tag->GetDataInstance()->SetLink(kCameraLink, camera);
    GeData list(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE);
    static_cast<InExcludeData*>(list.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST))->InsertObject(plane, 1);
    light->GetDataInstance()->SetData(kExclusionList, list);
    second->GetDataInstance()->SetInt32(5008, 320);
    doc->InsertRenderData(second, nullptr, doc->GetFirstRenderData());
    doc->SetActiveRenderData(second);
    doc->GetRenderBaseDraw()->SetSceneCamera(camera);
    static_cast<ValueHook*>(doc->FindSceneHook(kCloneHook)->GetNodeData())->value = 42;
  }
  ~LinkedDocument() { BaseDocument::Free(doc); }
};

class DocumentClone : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    g_copies = 0;
    ValueHook::refuse = false;
    ASSERT_TRUE(RegisterSceneHookPlugin(kCloneHook, String("Value"), 0, ValueHook::Alloc, 1000, 1));
  }
  void TearDown() override { Host::Reset(); }
};

// Top-level order (each insert goes first): the null with the plane, the light, the camera.
BaseObject* PlaneOf(BaseDocument* doc) { return doc->GetFirstObject()->GetDown(); }
BaseObject* CameraOf(BaseDocument* doc) { return doc->GetFirstObject()->GetNext()->GetNext(); }

TEST_F(DocumentClone, CopiesEveryPartWithLinksPointingIntoTheCopy) {
  for (Int32 flags : {static_cast<Int32>(COPYFLAGS_DOCUMENT), 0}) {
    SCOPED_TRACE(flags);
    LinkedDocument src;
    const UInt32 planeDirty = src.plane->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX | DIRTYFLAGS_CHILDREN);
    BaseDocument* copy = src.doc->GetClone(flags);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetFirstDocument() == copy, false) << "the copy is not listed";
    EXPECT_EQ(copy->GetName().ToUtf8(), "Linked");
    EXPECT_EQ(copy->GetDataInstance()->GetInt32(7001), 7);

    BaseObject* camera = CameraOf(copy);
    BaseObject* light = copy->GetFirstObject()->GetNext();
    BaseObject* plane = PlaneOf(copy);
    ASSERT_TRUE(camera && light && plane);
    EXPECT_EQ(camera->GetType(), 5103);
    EXPECT_NE(plane, src.plane);
    BaseMaterial* material = copy->GetFirstMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_NE(material, src.material);
    BaseTag* tag = plane->GetFirstTag();
    EXPECT_EQ(tag->GetMaterial(), material);
    EXPECT_EQ(tag->GetDataInstance()->GetLink(kCameraLink), camera);
    EXPECT_EQ(material->GetDataInstance()->GetLink(8003), material->GetFirstShader());
    const auto* list = static_cast<const InExcludeData*>(
        light->GetDataInstance()->GetCustomDataType(kExclusionList, CUSTOMDATATYPE_INEXCLUDE_LIST));
    ASSERT_TRUE(list && list->GetObjectCount() == 1);
    EXPECT_EQ(list->ObjectFromIndex(copy, 0), plane);
    EXPECT_EQ(copy->GetRenderBaseDraw()->GetSceneCamera(copy), camera);
    ASSERT_NE(copy->GetActiveRenderData(), nullptr);
    EXPECT_EQ(copy->GetActiveRenderData()->GetDataInstance()->GetInt32(5008), 320);
    EXPECT_EQ(copy->GetFirstRenderData()->GetNext(), copy->GetActiveRenderData());

    auto* hook = static_cast<ValueHook*>(copy->FindSceneHook(kCloneHook)->GetNodeData());
    EXPECT_EQ(hook->value, 42);
    EXPECT_EQ(hook->flags, flags);

    // Markers and GUIDs: kept for a document copy, fresh otherwise.
    const bool keep = flags == COPYFLAGS_DOCUMENT;
    EXPECT_EQ(plane->GetGUID() == src.plane->GetGUID(), keep);
    EXPECT_EQ(tag->GetGUID() == src.plane->GetFirstTag()->GetGUID(), keep);
    EXPECT_EQ(material->GetUniqueMarker() == src.material->GetUniqueMarker(), keep);
    EXPECT_EQ(material->GetFirstShader()->GetGUID() == src.shader->GetGUID(), keep);
    EXPECT_EQ(copy->GetActiveRenderData()->GetGUID() == src.second->GetGUID(), keep);

    // The original is untouched.
    EXPECT_EQ(src.plane->GetFirstTag()->GetMaterial(), src.material);
    EXPECT_EQ(src.doc->GetRenderBaseDraw()->GetSceneCamera(src.doc), src.camera);
    EXPECT_EQ(src.plane->GetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX | DIRTYFLAGS_CHILDREN), planeDirty);
    BaseDocument::Free(copy);
  }
}

TEST_F(DocumentClone, ViewsAreCopiedInOrderWithTheSameOneActive) {
  LinkedDocument src;
  BaseDraw* extra = cinema_test::Views::Add(src.doc);
  cinema_test::Views::SetFrame(extra, 0, 0, 99, 49);
  cinema_test::Views::SetActive(src.doc, 1);
  BaseDocument* copy = src.doc->GetClone();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetBaseDrawCount(), 2);
  EXPECT_EQ(copy->GetActiveBaseDraw(), copy->GetBaseDraw(1));
  Int32 l, t, r, b;
  copy->GetBaseDraw(1)->GetFrame(&l, &t, &r, &b);
  EXPECT_EQ(r, 99);
  EXPECT_EQ(b, 49);
  EXPECT_EQ(copy->GetBaseDraw(0)->GetSceneCamera(copy), CameraOf(copy));
  BaseDocument::Free(copy);

  cinema_test::Views::RemoveAll(src.doc);
  copy = src.doc->GetClone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetBaseDrawCount(), 0);
  BaseDocument::Free(copy);
}

// Any failing part fails the whole clone; leaks would show under the sanitizers.
TEST_F(DocumentClone, AFailingPartGivesNullAndLeavesTheOriginalAlone) {
  struct Case {
    const char* site;
    bool refuseHook;
  };
  for (const Case& c : {Case{"BaseDocument.GetClone", false}, Case{"BaseDocument.Alloc", false},
                        Case{"BaseMaterial.GetClone", false}, Case{"BaseObject.GetClone", false},
                        Case{"RenderData.Alloc", false}, Case{"", true}}) {
    SCOPED_TRACE(c.site);
    LinkedDocument src;
    ValueHook::refuse = c.refuseHook;
    if (*c.site) Faults::Arm(c.site);
    EXPECT_EQ(src.doc->GetClone(), nullptr);
    Faults::Clear();
    ValueHook::refuse = false;
    EXPECT_EQ(PlaneOf(src.doc)->GetFirstTag()->GetMaterial(), src.material);
    EXPECT_EQ(src.doc->GetActiveRenderData(), src.second);
  }
}

}  // namespace
