// Card preferences reaching every projector's slide Test Pattern.
#include "core/projector_prefs.h"
#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "shader/test_pattern_ids.h"
#include "shader_fixture.h"

namespace shader_test {
namespace {

using namespace cinema;

// Builds the chain a refresh has to follow: from the projector through its slide material link to
// the material and the Test Pattern in it. The new values go in through the preference page, not
// directly into a pattern.
class RefreshTest : public ShaderTest {
 protected:
  // A projector (nested under another when `parent` is given) whose slide material carries a
  // Test Pattern; the pattern.
  BaseShader* AddProjector(BaseObject* parent, BaseObject** made = nullptr) {
    // The first call makes the document and later calls reuse it, so all projectors of a test sit
    // in one object tree.
    if (!document_) document_ = BaseDocument::Alloc();
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    document_->InsertObject(op, parent);
    BaseShader* pattern = NewShader(kTestPatternShaderId);
    BaseMaterial* material = PutInMaterial(pattern);
    op->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, material);
    if (made) *made = op;
    return pattern;
  }
  void SetPreferences(const char* logo, double size, double scale) {
    BaseList2D* page = FindPreferencePage(kPrefsId);
    ASSERT_NE(page, nullptr);
    page->SetParameter(DescID(PREF_PATTERN_LOGO_FILE), GeData(Filename(logo)));
    page->SetParameter(DescID(PREF_PATTERN_LOGO_SIZE), GeData(size));
    page->SetParameter(DescID(PREF_PATTERN_SCALE), GeData(scale));
  }
};

TEST_F(RefreshTest, ChangedPreferencesReachEveryProjectorsCardOnceAndOnlyOnTheMainThread) {
  BaseObject* outer = nullptr;
  BaseShader* first = AddProjector(nullptr, &outer);
  BaseShader* nested = AddProjector(outer);
  BaseObject* bare = BaseObject::Alloc(kProjectorId);
  document_->InsertObject(bare);  // no slide material: left alone
  SetPreferences("/logos/house.png", 0.2, 1.5);
  // The first refresh runs while the host denies being on the main thread and must leave the card
  // alone. Passing nullopt then takes the forced answer away, and the same call goes through.
  cinema_test::Host::SetMainThreadAnswer(false);
  RefreshAllTestPatterns(document_);
  cinema_test::Host::SetMainThreadAnswer(std::nullopt);
  EXPECT_NE(first->GetDataInstance()->GetFilename(TESTPATTERN_PICTURE_FILE).GetPath(), "/logos/house.png");
  RefreshAllTestPatterns(document_);
  // The nested projector is a child of the outer one, so a refresh that walked only the top level
  // would miss it.
  for (BaseShader* pattern : {first, nested}) {
    const BaseContainer& bc = *pattern->GetDataInstance();
    EXPECT_EQ(bc.GetFilename(TESTPATTERN_PICTURE_FILE).GetPath(), "/logos/house.png");
    EXPECT_DOUBLE_EQ(bc.GetFloat(TESTPATTERN_PICTURE_WIDTH), 0.2);
    EXPECT_DOUBLE_EQ(bc.GetFloat(TESTPATTERN_LABEL_HEIGHT_FACTOR), 1.5);
  }
  // The count is taken after the refresh that changed the card. The next one finds equal values
  // and must not send another update message.
  const unsigned updates = cinema_test::Nodes::UpdateMessages(first);
  RefreshAllTestPatterns(document_);  // nothing changed: no update
  EXPECT_EQ(cinema_test::Nodes::UpdateMessages(first), updates);
}

}  // namespace
}  // namespace shader_test
