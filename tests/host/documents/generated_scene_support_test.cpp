// What generated scenes need from the host: build flags reaching every build of an evaluation, a
// generator moving itself inside its build, InExclude lists (values, clones, scene files), render
// visibility, the document's render data, tree dumps for golden files and per-type allocation faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Builds;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::RenderSettings;
using cinema_test::TreeDumpOptions;
using cinema_test::Trees;

namespace {

constexpr Int32 kRecorder = 990301;
constexpr Int32 kInner = 990302;
constexpr Int32 kMover = 990303;
constexpr Int32 kEngineReader = 990304;
constexpr Int32 kLight = 5102;
constexpr Int32 kNull = 5140;

std::vector<Int32> g_flagsSeen;
int g_moverBuilds = 0;

// Records the build flags it is asked with; its cache holds an inner generator.
class Recorder : public ObjectData {
 public:
  static NodeData* Alloc() { return new Recorder(); }
  BaseObject* GetVirtualObjects(BaseObject*, const HierarchyHelp* hh) override {
    g_flagsSeen.push_back(hh ? hh->GetBuildFlags() : -1);
    BaseObject* root = BaseObject::Alloc(kNull);
    BaseObject::Alloc(kInner)->InsertUnder(root);
    return root;
  }
};

class Inner : public ObjectData {
 public:
  static NodeData* Alloc() { return new Inner(); }
  BaseObject* GetVirtualObjects(BaseObject*, const HierarchyHelp* hh) override {
    g_flagsSeen.push_back(hh ? hh->GetBuildFlags() : -1);
    return nullptr;
  }
};

// Rebuilds only when the host says so; on a rebuild it moves and turns itself and writes its own
// container, as an aimed generator does.
class Mover : public ObjectData {
 public:
  static NodeData* Alloc() { return new Mover(); }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    if (!op->CheckCache(hh)) return op->GetCache();
    ++g_moverBuilds;
    op->SetRelPos(op->GetRelPos() + Vector(10, 0, 0));
    op->SetRelRot(Vector(0.5, 0, 0));
    op->SetParameter(DescID(1000), GeData(g_moverBuilds));
    BaseObject* root = BaseObject::Alloc(kNull);
    root->SetRelPos(Vector(0, 0, 5));
    return root;
  }
};

std::mutex g_seenMutex;
std::vector<std::pair<Int32, Int32>> g_engineSeen;  // (render engine, build flags) per build

// Reads its document's render engine and the build flags, as a render-aware generator does, and
// turns itself; several of them build at once in worker mode.
class EngineReader : public ObjectData {
 public:
  static NodeData* Alloc() { return new EngineReader(); }
  BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) override {
    const RenderData* rd = op->GetDocument() ? op->GetDocument()->GetActiveRenderData() : nullptr;
    const Int32 engine = rd ? rd->GetDataInstance()->GetInt32(5300) : -1;
    op->SetRelRot(Vector(0.25, 0, 0));
    {
      std::lock_guard lock(g_seenMutex);
      g_engineSeen.emplace_back(engine, hh->GetBuildFlags());
    }
    return BaseObject::Alloc(kNull);
  }
};

class SceneSupport : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    g_flagsSeen.clear();
    g_moverBuilds = 0;
    g_engineSeen.clear();
    const std::pair<Int32, DataAllocator> generators[] = {
        {kRecorder, Recorder::Alloc}, {kInner, Inner::Alloc}, {kMover, Mover::Alloc},
        {kEngineReader, EngineReader::Alloc}};
    for (const auto& [id, alloc] : generators)
      ASSERT_TRUE(RegisterObjectPlugin(id, String("Generator"), OBJECT_GENERATOR, alloc, String(), nullptr, 0));
    doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
  }
  void TearDown() override { Host::Reset(); }

  BaseObject* Add(Int32 type, const char* name, BaseObject* parent = nullptr) {
    BaseObject* op = BaseObject::Alloc(type);
    op->SetName(String(name));
    if (parent) op->InsertUnderLast(parent);
    else doc->InsertObject(op);
    return op;
  }

  BaseDocument* doc = nullptr;
};

InExcludeData* ListAt(BaseList2D* node, Int32 id) {
  return static_cast<InExcludeData*>(node->GetDataInstance()->GetCustomDataType(id, CUSTOMDATATYPE_INEXCLUDE_LIST));
}

void SetList(BaseList2D* node, Int32 id, const std::vector<std::pair<BaseList2D*, Int32>>& entries) {
  GeData value(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE);
  auto* list = static_cast<InExcludeData*>(value.GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST));
  ASSERT_NE(list, nullptr);
  for (const auto& [op, flags] : entries) list->InsertObject(op, flags);
  node->GetDataInstance()->SetData(id, value);
}

std::vector<std::string> Names(const InExcludeData* list, const BaseDocument* doc = nullptr) {
  std::vector<std::string> out;
  for (Int32 i = 0; i < list->GetObjectCount(); ++i) {
    const BaseList2D* node = list->ObjectFromIndex(doc, i);
    out.push_back((node ? node->GetName().ToUtf8() : "null") + ":" + std::to_string(list->GetFlags(i)));
  }
  return out;
}

// Each allocates one node of the kind, frees it, and tells whether the allocation gave null.
bool ObjectFails(Int32 type) {
  BaseObject* op = BaseObject::Alloc(type);
  const bool failed = !op;
  BaseObject::Free(op);
  return failed;
}

bool PolygonFails() {
  BaseObject* op = PolygonObject::Alloc(3, 1);
  const bool failed = !op;
  BaseObject::Free(op);
  return failed;
}

bool Freed(BaseTag* tag) {
  const bool failed = !tag;
  BaseTag::Free(tag);
  return failed;
}

bool TagFails(Int32 type) { return Freed(BaseTag::Alloc(type)); }

bool ShaderFails(Int32 type) {
  BaseShader* shader = BaseShader::Alloc(type);
  const bool failed = !shader;
  BaseShader::Free(shader);
  return failed;
}

bool MaterialFails() {
  BaseMaterial* mat = Material::Alloc();
  const bool failed = !mat;
  BaseMaterial::Free(mat);
  return failed;
}

bool CustomValueFails(Int32 type) { return GeData(type, DEFAULTVALUE).GetCustomDataType(type) == nullptr; }

}  // namespace

TEST_F(SceneSupport, BuildFlagsReachEveryBuildOfAnEvaluationUntilSetAgain) {
  Add(kRecorder, "gen");
  Host::Evaluate(doc);                 // editor build: the generator, then the inner one in its cache
  Builds::SetBuildFlags(BUILDFLAGS_INTERNALRENDERER | BUILDFLAGS_EXTERNALRENDERER);
  Host::Evaluate(doc);
  Host::Evaluate(doc);
  Builds::SetBuildFlags(BUILDFLAGS_NONE);
  EXPECT_EQ(Builds::Evaluate(doc, 6), 2);  // one render evaluation, then the editor flags are back
  Host::Evaluate(doc);
  EXPECT_EQ(g_flagsSeen, (std::vector<Int32>{0, 0, 6, 6, 6, 6, 6, 6, 0, 0}));
  EXPECT_EQ(Builds::BuildFlags(), 0);
  Builds::SetBuildFlags(6);
  Host::Reset();
  EXPECT_EQ(Builds::BuildFlags(), 0);
}

TEST_F(SceneSupport, WorkerBuildsReadRenderDataAndFlagsAndTurnThemselvesAtOnce) {
  doc->GetActiveRenderData()->GetDataInstance()->SetInt32(5300, 1036219);
  std::vector<BaseObject*> gens;
  for (int i = 0; i < 8; ++i) gens.push_back(Add(kEngineReader, "gen"));
  Host::SetEvaluationWorkers(4);
  EXPECT_EQ(Builds::Evaluate(doc, 6), 8);
  EXPECT_EQ(g_engineSeen, (std::vector<std::pair<Int32, Int32>>(8, {1036219, 6})));
  for (BaseObject* gen : gens) {
    EXPECT_NEAR(gen->GetRelRot().x, 0.25, 1e-12);
    EXPECT_NE(gen->GetCache(), nullptr);
  }
  // Without render data a generator reads none.
  RenderSettings::Remove(doc);
  g_engineSeen.clear();
  Host::Evaluate(doc);
  EXPECT_EQ(g_engineSeen, (std::vector<std::pair<Int32, Int32>>(8, {-1, 0})));
}

TEST_F(SceneSupport, AGeneratorMovesItselfInsideItsBuildWithoutMakingItsCacheStale) {
  BaseObject* parent = Add(kNull, "parent");
  parent->SetRelPos(Vector(0, 100, 0));
  BaseObject* gen = Add(kMover, "gen", parent);
  const UInt32 matrixBefore = gen->GetDirty(DIRTYFLAGS_MATRIX);

  EXPECT_EQ(Host::Evaluate(doc), 1);  // one build call: moving itself does not evaluate again
  EXPECT_EQ(g_moverBuilds, 1);
  EXPECT_GT(gen->GetDirty(DIRTYFLAGS_MATRIX), matrixBefore);
  EXPECT_EQ(gen->GetRelPos(), Vector(10, 0, 0));
  EXPECT_NEAR(gen->GetRelRot().x, 0.5, 1e-12);
  EXPECT_EQ(gen->GetDataInstance()->GetInt32(1000), 1);
  // The cache hangs from the moved generator.
  const Vector cachePos = gen->GetCache()->GetMg().off;
  const Vector expected = gen->GetMg() * Vector(0, 0, 5);
  EXPECT_NEAR((cachePos - expected).GetLength(), 0, 1e-9);

  // Its own move and container write were stamped with the build: nothing is stale.
  BaseObject* cache = gen->GetCache();
  EXPECT_FALSE(gen->CheckCache(nullptr));
  Host::Evaluate(doc);
  EXPECT_EQ(g_moverBuilds, 1);
  EXPECT_EQ(gen->GetCache(), cache);
  // A change from outside is.
  gen->SetParameter(DescID(2000), GeData(1));
  Host::Evaluate(doc);
  EXPECT_EQ(g_moverBuilds, 2);
}

TEST_F(SceneSupport, InExcludeListsHoldNodesWithFlagsByIdentity) {
  BaseObject* a = Add(kNull, "a");
  BaseObject* b = Add(kNull, "b");
  BaseObject* freeNode = BaseObject::Alloc(kNull);
  freeNode->SetName(String("free"));
  BaseObject* light = Add(kLight, "light");
  SetList(light, 100000, {{a, 15}, {b, 1}, {nullptr, 3}, {a, 7}, {freeNode, 15}});
  InExcludeData* list = ListAt(light, 100000);
  ASSERT_NE(list, nullptr);
  // A node already listed keeps its place and takes the new flags; null is refused.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"a:7", "b:1", "free:15"}));
  EXPECT_EQ(Names(list, doc), (std::vector<std::string>{"a:7", "b:1", "null:15"}));  // not in the document
  EXPECT_FALSE(list->InsertObject(nullptr, 1));
  EXPECT_EQ(list->ObjectFromIndex(nullptr, 3), nullptr);
  EXPECT_EQ(list->GetFlags(-1), 0);

  // Copies are deep and compare by entries, in containers too.
  BaseContainer copy = *light->GetDataInstance();
  EXPECT_TRUE(copy == *light->GetDataInstance());
  ListAt(light, 100000)->DeleteObject(1);
  EXPECT_FALSE(copy == *light->GetDataInstance());
  EXPECT_EQ(Names(static_cast<InExcludeData*>(copy.GetCustomDataType(100000, CUSTOMDATATYPE_INEXCLUDE_LIST))),
            (std::vector<std::string>{"a:7", "b:1", "free:15"}));

  // A freed node stays counted and resolves to null.
  BaseObject::Free(freeNode);
  EXPECT_EQ(Names(ListAt(light, 100000)), (std::vector<std::string>{"a:7", "null:15"}));
}

TEST_F(SceneSupport, ClonesTranslateListEntriesInsideTheCopiedSetAndKeepRenderVisibility) {
  BaseObject* outside = Add(kNull, "outside");
  BaseObject* root = Add(kNull, "root");
  BaseObject* body = Add(kNull, "body", root);
  BaseObject* light = Add(kLight, "light", root);
  light->SetRenderMode(MODE_ON);
  light->SetEditorMode(MODE_OFF);
  body->SetRenderMode(MODE_OFF);
  SetList(light, 100000, {{body, 15}, {outside, 15}, {root, 2}});
  BaseTag* tag = light->MakeTag(Tprotection);
  tag->GetDataInstance()->SetLink(1000, body);

  BaseObject* copy = root->GetClone();
  ASSERT_NE(copy, nullptr);
  BaseObject* copyBody = copy->GetDown();
  BaseObject* copyLight = copyBody->GetNext();
  InExcludeData* list = ListAt(copyLight, 100000);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ObjectFromIndex(nullptr, 0), copyBody);
  EXPECT_EQ(list->ObjectFromIndex(nullptr, 1), outside);
  EXPECT_EQ(list->ObjectFromIndex(nullptr, 2), copy);
  EXPECT_EQ(list->GetFlags(2), 2);
  EXPECT_EQ(copyLight->GetFirstTag()->GetDataInstance()->GetLink(1000), copyBody);
  // The original's list is untouched.
  EXPECT_EQ(ListAt(light, 100000)->ObjectFromIndex(nullptr, 0), body);
  EXPECT_EQ(copyLight->GetRenderMode(), MODE_ON);
  EXPECT_EQ(copyLight->GetEditorMode(), MODE_OFF);
  EXPECT_EQ(copyBody->GetRenderMode(), MODE_OFF);
  EXPECT_EQ(copy->GetRenderMode(), MODE_UNDEF);
  BaseObject::Free(copy);
}

TEST_F(SceneSupport, RenderVisibilityRaisesDataAndComesBackWithUndo) {
  BaseObject* op = Add(kNull, "op");
  EXPECT_EQ(op->GetRenderMode(), MODE_UNDEF);
  const UInt32 before = op->GetDirty(DIRTYFLAGS_DATA);
  op->SetRenderMode(MODE_OFF);
  op->SetRenderMode(MODE_OFF);  // no change, no raise
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), before + 1);
  doc->StartUndo();
  doc->AddUndo(UNDOTYPE_CHANGE, op);
  doc->EndUndo();
  op->SetRenderMode(MODE_ON);
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_EQ(op->GetRenderMode(), MODE_OFF);
}

TEST_F(SceneSupport, SceneFilesKeepListsAndRenderVisibility) {
  BaseObject* body = Add(kNull, "body");
  BaseObject* light = Add(kLight, "light");
  light->SetRenderMode(MODE_OFF);
  BaseObject* gone = BaseObject::Alloc(kNull);  // never saved: its entry loads as null
  SetList(light, 100000, {{body, 15}, {gone, 4}});
  const auto path = std::filesystem::temp_directory_path() / ("lists_" + std::to_string(getpid()) + ".scene.json");
  ASSERT_TRUE(SaveDocument(doc, Filename(path.string())));
  BaseObject::Free(gone);
  BaseDocument* loaded = LoadDocument(Filename(path.string()));
  std::filesystem::remove(path);
  ASSERT_NE(loaded, nullptr);
  BaseObject* loadedLight = loaded->GetFirstObject();
  ASSERT_EQ(loadedLight->GetName().ToUtf8(), "light");
  EXPECT_EQ(loadedLight->GetRenderMode(), MODE_OFF);
  InExcludeData* list = ListAt(loadedLight, 100000);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Names(list, loaded), (std::vector<std::string>{"body:15", "null:4"}));
  EXPECT_EQ(list->ObjectFromIndex(loaded, 0), loadedLight->GetNext());
  BaseDocument::Free(loaded);
}

TEST_F(SceneSupport, EveryDocumentHasRenderDataUntilATestRemovesIt) {
  RenderData* rd = doc->GetActiveRenderData();
  ASSERT_NE(rd, nullptr);
  EXPECT_EQ(rd->GetDocument(), doc);
  EXPECT_EQ(rd->GetDataInstance()->GetInt32(5300, -1), 0);  // the default: the standard renderer
  rd->GetDataInstance()->SetInt32(5300, 1036219);
  EXPECT_EQ(doc->GetActiveRenderData()->GetDataInstance()->GetInt32(5300), 1036219);

  // A link to the render data dies with it.
  BaseObject* op = Add(kNull, "op");
  op->GetDataInstance()->SetLink(1, rd);
  RenderSettings::Remove(doc);
  EXPECT_EQ(doc->GetActiveRenderData(), nullptr);
  EXPECT_EQ(op->GetDataInstance()->GetLink(1), nullptr);
  RenderData* fresh = RenderSettings::Restore(doc);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(doc->GetActiveRenderData(), fresh);
  EXPECT_EQ(fresh->GetDataInstance()->GetInt32(5300, -1), 0);
  EXPECT_EQ(RenderSettings::Restore(doc), fresh);  // one at a time
}

TEST_F(SceneSupport, TreeDumpShowsPlacementVisibilityBitsKeysTagsAndLists) {
  BaseObject* root = BaseObject::Alloc(kNull);
  root->SetName(String("BoxOrigin"));
  root->SetRelPos(Vector(1.23456789, -0.00001, 2));
  root->SetRelRot(Vector(0.1234567891, 0, -0.0000001));
  root->GetDataInstance()->SetInt32(60021, 2);  // chosen keys appear in the options' order
  root->GetDataInstance()->SetInt32(60020, 1);
  root->GetDataInstance()->SetFloat(1000, 4);   // not chosen: not shown
  root->ChangeNBit(NBIT_OHIDE, true);
  root->ChangeNBit(NBIT_EHIDE, true);
  BaseObject* body = BaseObject::Alloc(kNull);
  body->SetName(String("Body"));
  body->InsertUnder(root);
  BaseObject* light = BaseObject::Alloc(kLight);
  light->SetName(String("ProjectionLight"));
  light->SetEditorMode(MODE_ON);
  light->SetRenderMode(MODE_OFF);
  light->InsertUnder(root);  // first child
  SetList(light, 100000, {{body, 15}});
  Material* mat = Material::Alloc();
  mat->SetName(String("Lens On"));
  doc->InsertMaterial(mat);
  BaseTag* texture = body->MakeTag(Ttexture);
  texture->SetMaterial(mat);
  texture->GetDataInstance()->SetString(TEXTURETAG_RESTRICTION, String("MaterialZone 1"));
  auto* selection = static_cast<SelectionTag*>(body->MakeTag(Tpolygonselection, texture));
  selection->SetName(String("MaterialZone 1"));
  selection->GetBaseSelect()->Select(4);
  selection->GetBaseSelect()->Select(2);
  BaseTag* phong = body->MakeTag(Tphong, selection);
  phong->GetDataInstance()->SetFloat(1002, 0.6981317008);
  phong->GetDataInstance()->SetVector(1, Vector(0.5, -0.0000001, 1e-7));

  TreeDumpOptions options;
  options.keys = {60020, 60021, 9030, 100000};
  EXPECT_EQ(Trees::Dump(root, options),
            "5140 \"BoxOrigin\" pos=(1.2346, 0, 2) hpb=(0.123457, 0, 0) editor=undef render=undef nbits=63,78"
            " keys={60020=1, 60021=2}\n"
            "  5102 \"ProjectionLight\" pos=(0, 0, 0) hpb=(0, 0, 0) editor=on render=off"
            " keys={100000=[\"Body\":15]}\n"
            "  5140 \"Body\" pos=(0, 0, 0) hpb=(0, 0, 0) editor=undef render=undef\n"
            "    tag 5616 \"\" {1010=->\"Lens On\", 1006=\"MaterialZone 1\"}\n"
            "    tag 5673 \"MaterialZone 1\" {} sel=2,4\n"
            "    tag 5612 \"\" {1002=0.698132, 1=(0.5, 0, 0)}\n");
  EXPECT_EQ(Trees::Dump(nullptr), "");
  BaseObject::Free(root);
}

TEST_F(SceneSupport, TreeDumpFollowsGeneratedCachesOnlyWhenAsked) {
  BaseObject* gen = Add(kRecorder, "gen");
  Host::Evaluate(doc);
  TreeDumpOptions options;
  const std::string plain = "990301 \"gen\" pos=(0, 0, 0) hpb=(0, 0, 0) editor=undef render=undef\n";
  EXPECT_EQ(Trees::Dump(gen), plain);
  options.caches = true;
  EXPECT_EQ(Trees::Dump(gen, options), plain +
                                           "  cache:\n"
                                           "    5140 \"\" pos=(0, 0, 0) hpb=(0, 0, 0) editor=undef render=undef\n"
                                           "      990302 \"\" pos=(0, 0, 0) hpb=(0, 0, 0) editor=undef render=undef\n");
}

TEST_F(SceneSupport, EachAllocationHasASiteForAllCallsAndOneForItsType) {
  struct Case {
    const char* site;
    bool (*failsTyped)();  // the call the typed site breaks; true when it gave null
    bool (*otherType)();   // a call of another type of the same kind; true when it gave null
  };
  const Case cases[] = {
      {"BaseObject.Alloc:5102", [] { return ObjectFails(5102); }, [] { return ObjectFails(5140); }},
      {"BaseObject.Alloc:5100", [] { return PolygonFails(); }, [] { return ObjectFails(5103); }},
      {"BaseTag.Alloc:5616", [] { return TagFails(Ttexture); }, [] { return TagFails(Tphong); }},
      {"BaseTag.Alloc:5671", [] { return Freed(UVWTag::Alloc(4)); }, [] { return TagFails(Tpolygonselection); }},
      {"BaseMaterial.Alloc:5703", [] { return MaterialFails(); }, [] { return ShaderFails(5832); }},
      {"BaseShader.Alloc:5833", [] { return ShaderFails(5833); }, [] { return ShaderFails(5832); }},
      {"CustomData.Alloc:1009290", [] { return CustomValueFails(CUSTOMDATATYPE_INEXCLUDE_LIST); },
       [] { return CustomValueFails(CUSTOMDATATYPE_GRADIENT); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    Faults::Clear();
    Faults::Arm(c.site, 1, 100);
    EXPECT_TRUE(c.failsTyped());
    EXPECT_FALSE(c.otherType());
    EXPECT_TRUE(c.failsTyped());  // every hit in the armed range
    EXPECT_EQ(Faults::Hits(c.site), 2);
  }
  // The site of every object breaks all kinds of object but leaves polygon objects' own count alone.
  Faults::Clear();
  Faults::Arm("BaseObject.Alloc", 2);
  EXPECT_FALSE(ObjectFails(5140));
  EXPECT_FALSE(PolygonFails());
  EXPECT_TRUE(ObjectFails(5102));
  EXPECT_FALSE(ObjectFails(5102));
  EXPECT_EQ(Faults::Hits("BaseObject.Alloc"), 3);
  EXPECT_EQ(Faults::Hits("BaseObject.Alloc:5102"), 2);
  // A tag made on an object goes through the same sites.
  Faults::Arm("BaseTag.Alloc:5629");
  BaseObject* op = Add(kNull, "op");
  EXPECT_EQ(op->MakeTag(Tprotection), nullptr);
  EXPECT_NE(op->MakeTag(Tprotection), nullptr);
}
