// The generated-scene tests' shared set-up.
#include "scene_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/projector_prefs.h"
#include "core/texture_ramdisk.h"
#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/openbox.h"
#include "scene/generated_hierarchy.h"
#include "scene/gobo_cache.h"

namespace scene_test {

using namespace cinema;

// The base fixture is set up first, then the object types are registered so that the generated
// objects can be allocated. A failing ASSERT returns from here at once and the test body is
// skipped, yet TearDown still runs, possibly with doc_ null.
void SceneTest::SetUp() {
  projector_test::ProjectorTest::SetUp();
  ASSERT_TRUE(RegisterOpenBox());
  ASSERT_TRUE(RegisterLensGenerator());
  ASSERT_TRUE(RegisterFrame());
  doc_ = BaseDocument::Alloc();
  ASSERT_NE(doc_, nullptr);
  // A fresh run of the gobo pictures: the RAM disk of an earlier test went with its host reset.
  GoboCache::Reset();
  ReleaseTextureRamDisk();
}

void SceneTest::TearDown() {
  // Kept roots stand outside the document, so freeing the document would not release them. The
  // base fixture goes last, the reverse of SetUp.
  for (BaseObject*& root : keptRoots_) BaseObject::Free(root);
  BaseDocument::Free(doc_);
  projector_test::ProjectorTest::TearDown();
}

BaseObject* SceneTest::KeepRoot(BaseObject* root) {
  keptRoots_.push_back(root);
  return root;
}

BaseObject* SceneTest::AddProjector(BaseObject* op) {
  // Ownership passes to the document, so the inherited list must let go of the object. An op that
  // was not listed, such as a clone, is left as it is.
  std::erase(objects_, op);
  BaseObject* last = doc_->GetFirstObject();
  while (last && last->GetNext()) last = last->GetNext();
  // In an empty document last is null; otherwise the object goes behind the last top-level one,
  // which keeps the order of the calls.
  doc_->InsertObject(op, nullptr, last);
  return op;
}

BaseObject* SceneTest::AddCustomProjector() { return AddProjector(NewCustomProjector()); }

void SceneTest::SetCameraMapping(bool on) {
  BaseContainer prefs;
  prefs.SetFloat(PREF_CAMERA_MAPPED_PROJECTION, on ? 1.0 : 0.0);
  SetWorldPluginData(kPrefsId, prefs);
}

void SceneTest::SetRedshift(bool on) {
  RenderData* render = doc_->GetActiveRenderData();
  ASSERT_NE(render, nullptr);
  // The ASSERT above leaves only this helper, so the calling test goes on with the engine
  // unchanged.
  render->GetDataInstance()->SetInt32(kRenderEngineParam, on ? kRedshiftEngineId : 0);
}

int SceneTest::Evaluate(Int32 buildFlags) { return cinema_test::Builds::Evaluate(doc_, buildFlags); }

std::string SceneTest::DumpCache(const BaseObject* op) {
  cinema_test::TreeDumpOptions options;
  // Null display, radius and orientation; OpenBox sizes, shifts, slide, inside flag, far corners and
  // scale; light kind, shadows, cone angles, aspect, brightness and exclusion list; camera lens
  // values; stack unit keys.
  options.keys = {1000, 1001, 1003, 2000, 2001, 2002, 2003, 2004, 2005, 2015, 2010, 2011, 2012, 2013, 2014,
                  90002, 90003, 90011, 90010, 90022, 90001, 100000, 100001, 1123, 1122, 1006, 500, 1118, 1119,
                  60020, 60021, 9030};
  return cinema_test::Trees::Dump(op ? op->GetCache() : nullptr, options);
}

void SceneTest::ExpectGolden(const std::string& name, const std::string& dump) {
  const std::string path = std::string(SCENE_GOLDEN_DIR) + "/" + name + ".txt";
  const char* update = std::getenv("KESTROVE_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    // An update run returns before any comparison, so it passes whatever the dump holds. Only the
    // exact value 1 switches it on.
    std::ofstream(path, std::ios::binary) << dump;
    return;
  }
  // Reading and writing are both binary, so line ends are compared byte for byte.
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "missing golden file " << path << " (run with KESTROVE_UPDATE_GOLDEN=1 to write it)";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(dump, golden.str()) << "golden " << name;
}

std::vector<std::string> ChildNames(const BaseObject* op) {
  std::vector<std::string> names;
  for (BaseObject* c = op->GetDown(); c; c = c->GetNext()) names.push_back(c->GetName().ToUtf8());
  return names;
}

void ExpectVector(const Vector& actual, const Vector& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

BaseObject* FindNamed(BaseObject* root, const char* name) {
  if (!root) return nullptr;
  if (root->GetName().ToUtf8() == name) return root;
  // Each child's subtree is searched before the next sibling: for a root with A (holding B) and C
  // the order is root, A, B, C. Siblings of the root itself are not visited.
  for (BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
    if (BaseObject* found = FindNamed(child, name)) return found;
  }
  return nullptr;
}

}  // namespace scene_test
