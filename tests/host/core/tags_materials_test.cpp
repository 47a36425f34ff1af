// Polygon objects, tags, materials and shaders: ordering rules (first tag, material at the head,
// shader at the front), UVW and selection data, links to materials and shaders, clones and the
// scene file keeping all of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

class TagsAndMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    doc_ = BaseDocument::Alloc();
    // No test frees doc_ after this insertion; the fixture's cleanup is the Host::Reset in
    // TearDown.
    InsertBaseDocument(doc_);
  }
  void TearDown() override { Host::Reset(); }
  BaseDocument* doc_ = nullptr;
};

std::vector<Int32> TagTypes(const BaseObject* op) {
  std::vector<Int32> types;
  // Follows the sibling chain from the first tag, so the result lists types in front-to-back
  // order, and an object without tags gives an empty vector.
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) types.push_back(t->GetType());
  return types;
}

std::vector<std::string> MaterialNames(const BaseDocument* doc) {
  std::vector<std::string> names;
  for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) names.push_back(m->GetName().ToUtf8());
  return names;
}

}  // namespace

TEST_F(TagsAndMaterials, PolygonObjectsHoldPointsPolygonsAndTriangles) {
  PolygonObject* poly = PolygonObject::Alloc(4, 2);
  ASSERT_NE(poly, nullptr);
  EXPECT_TRUE(poly->IsInstanceOf(5100));
  EXPECT_EQ(poly->GetPointCount(), 4);
  poly->GetPointW()[3] = Vector(1, 2, 3);
  // With three indices the constructor repeats the third as d, so (0, 1, 2) is stored as (0, 1, 2,
  // 2); c equal to d is what marks a triangle.
  poly->GetPolygonW()[1] = CPolygon(0, 1, 2);
  EXPECT_TRUE(poly->GetPolygonR()[1].IsTriangle());
  EXPECT_EQ(poly->GetPolygonR()[1].d, 2);
  // Points grow from 4 to 5: the old ones keep their values and the new one is zero. Polygons
  // shrink from 2 to 1, so index 1 is no longer valid. The arrays are fetched again after the
  // resize instead of reusing earlier pointers.
  ASSERT_TRUE(poly->ResizeObject(5, 1));
  EXPECT_EQ(poly->GetPointR()[3], Vector(1, 2, 3));
  EXPECT_EQ(poly->GetPointR()[4], Vector());
  EXPECT_FALSE(poly->ResizeObject(-1, 0));
  // The generic allocator must also build a real PolygonObject for this type, starting with no
  // points, or the cast below would be invalid.
  BaseObject* plain = BaseObject::Alloc(5100);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(static_cast<PolygonObject*>(plain)->GetPointCount(), 0);
  // Free takes a reference to a base-class pointer, which a PolygonObject* cannot bind to, hence
  // the copy. poly keeps its old address afterwards and must not be used again.
  BaseObject* a = poly;
  BaseObject::Free(a);
  BaseObject::Free(plain);
  cinema_test::Faults::Arm("PolygonObject.Alloc");
  EXPECT_EQ(PolygonObject::Alloc(1, 1), nullptr);
}

TEST_F(TagsAndMaterials, TagsGoFirstUnlessAPredecessorIsGiven) {
  BaseObject* op = BaseObject::Alloc(5100);
  doc_->InsertObject(op);
  BaseTag* phong = op->MakeTag(Tphong);
  BaseTag* sel = op->MakeTag(Tpolygonselection);
  // sel was made without a predecessor and went in front of phong. Naming phong here puts tex
  // directly behind it, so the order is sel, phong, tex.
  BaseTag* tex = op->MakeTag(Ttexture, phong);
  ASSERT_TRUE(phong && sel && tex);
  EXPECT_EQ(TagTypes(op), (std::vector<Int32>{Tpolygonselection, Tphong, Ttexture}));
  EXPECT_EQ(tex->GetObject(), op);
  EXPECT_EQ(tex->GetDocument(), doc_);
  EXPECT_EQ(op->GetTag(Ttexture), tex);
  // The second argument is a zero-based index among tags of the same type; with one texture tag,
  // index 1 finds nothing.
  EXPECT_EQ(op->GetTag(Ttexture, 1), nullptr);
  EXPECT_EQ(op->MakeTag(424242), nullptr);
  // Destroys the tag, so phong is a dangling pointer from here on.
  op->KillTag(Tphong);
  EXPECT_EQ(TagTypes(op), (std::vector<Int32>{Tpolygonselection, Ttexture}));

  // Two entries make 0 and 1 the valid indices. Index 7 below is out of range: the write is
  // dropped and the read gives a default UVWStruct.
  auto* uvw = static_cast<UVWTag*>(op->MakeVariableTag(Tuvw, 2));
  ASSERT_NE(uvw, nullptr);
  uvw->SetSlow(1, Vector(0, 1, 0), Vector(1, 1, 0), Vector(1, 0, 0), Vector());
  uvw->SetSlow(7, Vector(9, 9, 9), Vector(), Vector(), Vector());  // ignored
  EXPECT_EQ(uvw->GetSlow(1).b, Vector(1, 1, 0));
  EXPECT_EQ(uvw->GetSlow(7), UVWStruct{});

  BaseSelect* bs = static_cast<SelectionTag*>(sel)->GetBaseSelect();
  // Selecting 4 twice counts once, and GetAll returns ascending indices whatever the order of
  // selection.
  bs->Select(4);
  bs->Select(2);
  bs->Select(4);
  EXPECT_EQ(bs->GetCount(), 2);
  EXPECT_EQ(bs->GetAll(), (std::vector<Int32>{2, 4}));
  EXPECT_TRUE(bs->Deselect(2));
  EXPECT_FALSE(bs->IsSelected(2));
}

TEST_F(TagsAndMaterials, MaterialsGoToTheHeadShadersToTheFrontAndLinksDieWithThem) {
  Material* a = Material::Alloc();
  Material* b = Material::Alloc();
  ASSERT_TRUE(a && b);
  a->SetName(String("same"));
  b->SetName(String("same"));
  doc_->InsertMaterial(a);
  // No predecessor is given, so b goes ahead of a although it was inserted later.
  doc_->InsertMaterial(b, nullptr, true);
  EXPECT_EQ(doc_->GetFirstMaterial(), b);
  EXPECT_EQ(MaterialNames(doc_), (std::vector<std::string>{"same", "same"}));  // names kept
  EXPECT_TRUE(a->IsInstanceOf(Mbase));

  BaseShader* s1 = BaseShader::Alloc(Xcolor);
  BaseShader* s2 = BaseShader::Alloc(Xbitmap);
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(BaseShader::Alloc(424242), nullptr);
  // Each insertion without a position goes to the front, so after both calls s2 is the first
  // shader and s1 the second.
  a->InsertShader(s1);
  a->InsertShader(s2);
  EXPECT_EQ(a->GetFirstShader(), s2);
  EXPECT_EQ(s1->GetOwner(), a);
  EXPECT_EQ(s1->GetDocument(), doc_);
  // The shader list and this container link are separate: inserting a shader does not set the
  // link. It points at s1, which is not the first shader, so a lookup that merely returned the
  // list head would fail here.
  a->GetDataInstance()->SetLink(MATERIAL_COLOR_SHADER, s1);
  EXPECT_EQ(a->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER, doc_), s1);

  BaseObject* op = BaseObject::Alloc(5140);
  doc_->InsertObject(op);
  BaseTag* tex = op->MakeTag(Ttexture);
  tex->SetMaterial(a);
  EXPECT_EQ(tex->GetMaterial(), a);

  // A clone copies channels and shaders and points its own links at the copied shaders.
  a->SetChannelState(CHANNEL_LUMINANCE, true);
  // The copy is never inserted into a document, so its link is read without one and the test has
  // to free it. Checking the owner shows that the link leads to the copy's own shader, not just to
  // some other shader.
  BaseMaterial* copy = a->GetClone(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetSerial(), a->GetSerial());
  EXPECT_TRUE(static_cast<Material*>(copy)->GetChannelState(CHANNEL_LUMINANCE));
  BaseList2D* copiedLink = copy->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER);
  ASSERT_NE(copiedLink, nullptr);
  EXPECT_NE(copiedLink, s1);
  EXPECT_EQ(static_cast<BaseShader*>(copiedLink)->GetOwner(), copy);
  BaseMaterial::Free(copy);

  // s1 is freed while still in the material's list and still linked; the link must then read null
  // instead of returning a stale pointer.
  BaseShader::Free(s1);
  EXPECT_EQ(a->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER), nullptr);
  // Freeing through a second pointer leaves a itself unchanged and dangling, so the checks below
  // go through the tag and the document. The material is still inserted when freed, and b must be
  // left as the head of the list.
  BaseMaterial* gone = a;
  BaseMaterial::Free(gone);
  EXPECT_EQ(tex->GetMaterial(), nullptr);
  EXPECT_EQ(doc_->GetFirstMaterial(), b);
}

TEST_F(TagsAndMaterials, UpdateMessagesAreCountedPerNode) {
  Material* mat = Material::Alloc();
  mat->Message(MSG_UPDATE);
  mat->Message(MSG_UPDATE);
  // A different message id must not add to the count, which stays at 2.
  mat->Message(19);
  // Read before the material is freed, since the count is looked up by node.
  EXPECT_EQ(cinema_test::Nodes::UpdateMessages(mat), 2u);
  BaseMaterial* m = mat;
  BaseMaterial::Free(m);
}

TEST_F(TagsAndMaterials, SceneFileKeepsPolygonsTagsMaterialsAndTheirLinks) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  const auto dir = std::filesystem::temp_directory_path() / ("tags_materials_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const Filename file((dir / "scene.json").string());

  PolygonObject* poly = PolygonObject::Alloc(3, 1);
  poly->GetPointW()[1] = Vector(1, 0, 0);
  poly->GetPolygonW()[0] = CPolygon(0, 1, 2);
  doc_->InsertObject(poly);
  auto* uvw = static_cast<UVWTag*>(poly->MakeVariableTag(Tuvw, 1));
  uvw->SetSlow(0, Vector(0, 1, 0), Vector(1, 1, 0), Vector(1, 0, 0), Vector(1, 0, 0));
  // Naming uvw here and sel for the texture tag below builds the order uvw, selection, texture.
  // Without predecessors each tag would go first and the order checked after loading would be
  // reversed.
  auto* sel = static_cast<SelectionTag*>(poly->MakeTag(Tpolygonselection, uvw));
  sel->SetName(String("Glass"));
  sel->GetBaseSelect()->Select(0);
  Material* user = Material::Alloc();
  user->SetName(String("user"));
  doc_->InsertMaterial(user);
  Material* marked = Material::Alloc();
  marked->SetName(String("plugin"));
  marked->SetChannelState(CHANNEL_COLOR, true);
  // A raw container entry and a high bit stand in for marks that a module puts on its materials;
  // both have to survive saving and loading.
  marked->GetDataInstance()->SetInt32(1070099, 2);
  marked->ChangeNBit(63, true);
  BaseShader* shader = BaseShader::Alloc(Xcolor);
  // Inserting makes the material own the shader; the link on the next line only refers to it. The
  // file has to keep both for the loaded link to find the loaded shader.
  marked->InsertShader(shader);
  marked->GetDataInstance()->SetLink(MATERIAL_COLOR_SHADER, shader);
  // Inserted after "user" and so placed ahead of it, which gives the order "plugin", "user" that
  // the file must preserve.
  doc_->InsertMaterial(marked);
  BaseTag* tex = poly->MakeTag(Ttexture, sel);
  tex->SetMaterial(marked);
  tex->GetDataInstance()->SetString(TEXTURETAG_RESTRICTION, String("Glass"));
  ASSERT_TRUE(SaveDocument(doc_, file));

  String error;
  BaseDocument* loaded = LoadDocument(file, 3, nullptr, &error);
  ASSERT_NE(loaded, nullptr) << error.ToUtf8();
  // The loaded document is inserted as a separate step, as SetUp does with doc_.
  InsertBaseDocument(loaded);
  EXPECT_EQ(MaterialNames(loaded), (std::vector<std::string>{"plugin", "user"}));
  BaseMaterial* lm = loaded->GetFirstMaterial();
  EXPECT_EQ(lm->GetDataInstance()->GetInt32(1070099), 2);
  EXPECT_TRUE(lm->GetNBit(63));
  EXPECT_TRUE(static_cast<Material*>(lm)->GetChannelState(CHANNEL_COLOR));
  // Checked first because the comparison below would also pass if both the link and the shader
  // were null.
  ASSERT_NE(lm->GetFirstShader(), nullptr);
  EXPECT_EQ(lm->GetDataInstance()->GetLink(MATERIAL_COLOR_SHADER), lm->GetFirstShader());

  auto* lp = static_cast<PolygonObject*>(loaded->GetFirstObject());
  // The cast above is unchecked, so the type is asserted before the point and polygon arrays are
  // read.
  ASSERT_EQ(lp->GetType(), 5100);
  EXPECT_EQ(lp->GetPointR()[1], Vector(1, 0, 0));
  // Spelling out the fourth index checks that the triangle form written as (0, 1, 2) comes back
  // with d equal to c.
  EXPECT_EQ(lp->GetPolygonR()[0], CPolygon(0, 1, 2, 2));
  EXPECT_EQ(TagTypes(lp), (std::vector<Int32>{Tuvw, Tpolygonselection, Ttexture}));
  EXPECT_EQ(static_cast<UVWTag*>(lp->GetTag(Tuvw))->GetSlow(0).b, Vector(1, 1, 0));
  auto* ls = static_cast<SelectionTag*>(lp->GetTag(Tpolygonselection));
  EXPECT_EQ(ls->GetName(), String("Glass"));
  EXPECT_TRUE(ls->GetBaseSelect()->IsSelected(0));
  BaseTag* lt = lp->GetTag(Ttexture);
  EXPECT_EQ(lt->GetMaterial(), lm);  // resolved inside the loaded document, not the source
  EXPECT_EQ(lt->GetDataInstance()->GetString(TEXTURETAG_RESTRICTION), String("Glass"));
  std::filesystem::remove_all(dir);
}
