// The projector's slide material: made, adopted or cloned, its picture shader (Test Pattern, picture
// file, flat colour) linked for the slide mode, the channels moved when camera-mapped projection
// changes, with the update messages and material updates it sends, and nothing off the main thread.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "scene/slide_material.h"
#include "scene_fixture.h"
#include "shader/testpattern_shader.h"

namespace scene_test {
namespace {

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;

// Link from the material back to its projector. Together with the projector's
// PROJECTOR_SLIDE_MATERIAL link it makes a pair, and the tests check both ends because a
// duplicated projector copies only its own end.
constexpr Int32 kOwner = 1067157;
// The picture shader hangs in one of these two links: luminance under camera-mapped projection,
// transparency otherwise.
constexpr Int32 kLuminanceLink = 8002;
constexpr Int32 kTransparencyLink = 8003;

class SlideMaterialTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The shader type has to be registered before a slide material is made, since a new material
    // gets a Test Pattern at once.
    RegisterTestPatternShader();
    SetCameraMapping(false);  // the preference's default is on; most cases here start lit
  }
  void TearDown() override {
    // Dropped before the base teardown, so that a test ending with a forced answer does not pass
    // it on to the clean-up or to the next test.
    Host::SetMainThreadAnswer(std::nullopt);
    SceneTest::TearDown();
  }

  BaseObject* Projector(const char* name) {
    BaseObject* op = AddCustomProjector();
    op->SetName(String(name));
    return op;
  }
  // Collected in list order, so front() is the material at the head of the document's list, where
  // the tests expect a newly made one.
  std::vector<BaseMaterial*> Materials() const {
    std::vector<BaseMaterial*> all;
    for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext()) all.push_back(m);
    return all;
  }
  // Material updates (preview and render texture) the host saw for materials of this name.
  static int MaterialUpdates(const BaseMaterial* material) {
    int count = 0;
    // The comparison adds 0 or 1. The log keeps growing during a test, so callers compare a count
    // taken before the step with one taken after it. Materials that share a name would be counted
    // together.
    for (const cinema_test::LogEntry& e : Host::Log("materialUpdate")) count += e.text == material->GetName().ToUtf8();
    return count;
  }
  static BaseList2D* Link(const BaseMaterial* material, Int32 id) { return material->GetDataInstance()->GetLink(id); }
  static bool Channel(const BaseMaterial* material, Int32 channel) {
    // The cast is unchecked, so this helper fits standard materials only.
    return static_cast<const Material*>(material)->GetChannelState(channel);
  }
};

// The head of the shader list, which is the latest inserted shader and not necessarily the linked
// one. Tests use it to tell a newly made shader from a reused one.
BaseShader* FirstShader(const BaseMaterial* material) { return material->GetFirstShader(); }

TEST_F(SlideMaterialTest, NewProjectorGetsAHiddenNamedMaterialWithItsTestPatternInTheModesLink) {
  struct Case { bool mapping; Int32 link, emptyLink; };
  // Both cases run in one document, hence the two projector names and the total of two materials
  // at the end. The preference must be set before the material is requested, because creation
  // picks the link and channels from it.
  for (const Case& c : {Case{false, kTransparencyLink, kLuminanceLink}, Case{true, kLuminanceLink, kTransparencyLink}}) {
    SCOPED_TRACE(c.mapping);
    SetCameraMapping(c.mapping);
    BaseObject* op = Projector(c.mapping ? "Mapped" : "Lit");
    BaseMaterial* material = GetOrCreateSlideMaterial(op, doc_);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName().ToUtf8(), c.mapping ? "Diapositive_Mapped" : "Diapositive_Lit");
    EXPECT_EQ(Materials().front(), material);
    EXPECT_TRUE(material->GetNBit(NBIT_OHIDE));
    EXPECT_EQ(Link(material, kOwner), op);
    EXPECT_EQ(op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL), material);
    BaseShader* pattern = FirstShader(material);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetType(), kTestPatternShaderId);
    EXPECT_EQ(Link(material, c.link), pattern);
    // The other mode's link has to stay empty; a shader in both would leave the channel switch
    // with a filled target.
    EXPECT_EQ(Link(material, c.emptyLink), nullptr);
    EXPECT_EQ(Channel(material, 1), c.mapping);
    EXPECT_EQ(Channel(material, 2), !c.mapping);
    EXPECT_FALSE(Channel(material, 0));
    EXPECT_FALSE(Channel(material, 3));
    const BaseContainer& bc = *material->GetDataInstance();
    EXPECT_EQ(bc.GetInt32(500), 12);
    EXPECT_EQ(bc.GetVector(2400), Vector(1, 1, 1));
    EXPECT_EQ(bc.GetInt32(2403), 3);
    // Name, links, channels and shader together cost a single update message.
    EXPECT_EQ(Nodes::UpdateMessages(material), 1u);

    // Asking again finds it and sends nothing.
    EXPECT_EQ(GetOrCreateSlideMaterial(op, doc_), material);
    EXPECT_EQ(Nodes::UpdateMessages(material), 1u);
  }
  EXPECT_EQ(Materials().size(), 2u);
}

TEST_F(SlideMaterialTest, UnownedMatriceMaterialIsAdoptedByTheFirstProjectorOnly) {
  BaseMaterial* matrice = BaseMaterial::Alloc(Mmaterial);
  matrice->SetName(String("Diapositive_Matrice_RS"));
  // Neither an owner link nor a projector points to this material, so it can only be reached
  // through the document's list.
  doc_->InsertMaterial(matrice);
  BaseObject* first = Projector("First");
  BaseObject* second = Projector("Second");

  // Adoption writes both ends of the link pair but leaves the name alone.
  EXPECT_EQ(GetOrCreateSlideMaterial(first, doc_), matrice);
  EXPECT_EQ(Link(matrice, kOwner), first);
  EXPECT_EQ(first->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL), matrice);
  EXPECT_EQ(matrice->GetName().ToUtf8(), "Diapositive_Matrice_RS");  // renamed by the pattern's synchronisation

  BaseMaterial* own = GetOrCreateSlideMaterial(second, doc_);
  ASSERT_NE(own, nullptr);
  // The first projector's claim filled the owner link, so the material is no longer free and the
  // second projector gets one of its own.
  EXPECT_NE(own, matrice);
  EXPECT_EQ(own->GetName().ToUtf8(), "Diapositive_Second");
  EXPECT_EQ(Link(matrice, kOwner), first);
}

TEST_F(SlideMaterialTest, DuplicatedProjectorGetsAHiddenCloneAndTheSourceKeepsItsMaterial) {
  BaseObject* source = Projector("Source");
  BaseMaterial* material = GetOrCreateSlideMaterial(source, doc_);
  ASSERT_NE(material, nullptr);
  material->ChangeNBit(NBIT_OHIDE, false);  // the clone is hidden by the copy, not by the source's bit
  // Cloning copies the container with its material link, so two projectors now point to one
  // material. Its owner link still names the source, which is what sets the copy apart.
  BaseObject* copy = AddProjector(source->GetClone(0, nullptr));
  ASSERT_EQ(copy->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_), material);

  // Off the main thread the shared material is not handed out and nothing is cloned.
  Host::SetMainThreadAnswer(false);
  // The answer is null and not the shared material, since a caller that changed it would alter the
  // source's slide too.
  EXPECT_EQ(GetOrCreateSlideMaterial(copy, doc_), nullptr);
  Host::SetMainThreadAnswer(std::nullopt);
  EXPECT_EQ(Materials().size(), 1u);

  BaseMaterial* clone = GetOrCreateSlideMaterial(copy, doc_);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, material);
  EXPECT_EQ(Materials().front(), clone);
  EXPECT_TRUE(clone->GetNBit(NBIT_OHIDE));
  EXPECT_EQ(Link(clone, kOwner), copy);
  EXPECT_EQ(copy->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL), clone);
  ASSERT_NE(FirstShader(clone), nullptr);
  // A link copied as it stood would still lead to the source's shader; it has to point into the
  // clone's own shader list.
  EXPECT_EQ(Link(clone, kTransparencyLink), FirstShader(clone));  // the clone's own Test Pattern

  // Asking for the source after the cloning shows that its owner link, its projector link and its
  // shader were left untouched.
  EXPECT_EQ(GetOrCreateSlideMaterial(source, doc_), material);
  EXPECT_EQ(Link(material, kOwner), source);
  EXPECT_EQ(Link(material, kTransparencyLink), FirstShader(material));
}

TEST_F(SlideMaterialTest, PictureFileIsLinkedThroughSlideImageAndClearingItLinksTheTestPatternAgain) {
  BaseObject* op = Projector("P");
  BaseMaterial* material = GetOrCreateSlideMaterial(op, doc_);
  ASSERT_NE(material, nullptr);
  BaseShader* pattern = FirstShader(material);

  op->GetDataInstance()->SetFilename(PROJECTOR_SLIDE_FILE, Filename("/slides/stage.png"));
  // Creating the material has already logged updates, so the count is taken here and only the
  // difference is checked.
  const int updatesBefore = MaterialUpdates(material);
  RefreshSlideShader(op);
  BaseShader* image = FirstShader(material);
  // The picture shader is added at the head of the list and the Test Pattern stays behind it,
  // ready to be linked again.
  ASSERT_NE(image, pattern);
  EXPECT_EQ(image->GetType(), Xbitmap);
  EXPECT_EQ(image->GetName().ToUtf8(), "Slide image");
  EXPECT_EQ(image->GetDataInstance()->GetFilename(1000).GetString().ToUtf8(), "/slides/stage.png");
  EXPECT_EQ(Link(material, kTransparencyLink), image);
  EXPECT_EQ(Nodes::UpdateMessages(image), 1u);
  EXPECT_EQ(MaterialUpdates(material), updatesBefore + 1);

  // Nothing changed: the shader stays without messages, also through a full set-up.
  RefreshSlideShader(op);
  SetupSlideShader(op, material);
  EXPECT_EQ(Nodes::UpdateMessages(image), 1u);
  EXPECT_EQ(MaterialUpdates(material), updatesBefore + 1);

  // Another file in the same shader relinks it with force.
  op->GetDataInstance()->SetFilename(PROJECTOR_SLIDE_FILE, Filename("/slides/other.png"));
  RefreshSlideShader(op);
  // The shader is reused: only its path changes while the link target stays the same. Without a
  // forced relink the link would look up to date and no second message would go out.
  EXPECT_EQ(FirstShader(material), image);
  EXPECT_EQ(image->GetDataInstance()->GetFilename(1000).GetString().ToUtf8(), "/slides/other.png");
  EXPECT_EQ(Nodes::UpdateMessages(image), 2u);

  // An empty file name counts as no picture, so the existing pattern is linked again instead of a
  // new one being made.
  op->GetDataInstance()->SetFilename(PROJECTOR_SLIDE_FILE, Filename());
  RefreshSlideShader(op);
  EXPECT_EQ(Link(material, kTransparencyLink), pattern);
  EXPECT_EQ(image->GetNext(), pattern);  // the unlinked image stays in the list
}

TEST_F(SlideMaterialTest, SlideOffLinksSlideColourAndANewFlatColourIsWrittenAndRelinkedWithForce) {
  BaseObject* op = Projector("P");
  BaseMaterial* material = GetOrCreateSlideMaterial(op, doc_);
  ASSERT_NE(material, nullptr);
  // With the slide off, the flat colour takes the place of the Test Pattern in the same link.
  SetProjectorFlag(op, PROJECTOR_STATE_SHOW_SLIDE, false);
  const Float red[3] = {0.8, 0.1, 0.1};
  SetProjectorColour(op, red);
  RefreshSlideShader(op);

  BaseShader* flat = FirstShader(material);
  ASSERT_EQ(flat->GetType(), Xcolor);
  EXPECT_EQ(flat->GetName().ToUtf8(), "Slide colour");
  EXPECT_EQ(flat->GetDataInstance()->GetVector(1000), Vector(0.8, 0.1, 0.1));
  EXPECT_EQ(flat->GetDataInstance()->GetFloat(1001), 1.0);
  EXPECT_EQ(Link(material, kTransparencyLink), flat);
  EXPECT_EQ(Nodes::UpdateMessages(flat), 1u);

  // The brightness of the colour shader plays no part in the refresh's test.
  flat->GetDataInstance()->SetFloat(1001, 0.5);
  RefreshSlideShader(op);
  EXPECT_EQ(Nodes::UpdateMessages(flat), 1u);

  const Float blue[3] = {0.1, 0.2, 0.9};
  SetProjectorColour(op, blue);
  // Read after the first relink, so the one extra message expected below belongs to the blue
  // colour alone.
  const unsigned materialMessages = Nodes::UpdateMessages(material);
  RefreshSlideShader(op);
  // A changed colour goes into the existing shader, so repeated changes do not pile up shaders in
  // the material.
  EXPECT_EQ(FirstShader(material), flat);
  EXPECT_EQ(flat->GetDataInstance()->GetVector(1000), Vector(0.1, 0.2, 0.9));
  EXPECT_EQ(flat->GetDataInstance()->GetFloat(1001), 1.0);
  EXPECT_EQ(Link(material, kTransparencyLink), flat);
  EXPECT_EQ(Nodes::UpdateMessages(flat), 2u);
  EXPECT_EQ(Nodes::UpdateMessages(material), materialMessages + 1);
}

TEST_F(SlideMaterialTest, CameraMappingMovesThePictureToLuminanceAndBackKeepingPreviewAndBrightness) {
  BaseObject* op = Projector("P");
  BaseMaterial* material = GetOrCreateSlideMaterial(op, doc_);
  ASSERT_NE(material, nullptr);
  BaseShader* pattern = FirstShader(material);
  // Set while the material is still in transparency mode; the refresh that moves the channels
  // carries it into the material as 0.4.
  op->GetDataInstance()->SetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 0.4);

  SetCameraMapping(true);
  const unsigned messages = Nodes::UpdateMessages(material);
  RefreshSlideShader(op);
  EXPECT_EQ(Link(material, kLuminanceLink), pattern);
  EXPECT_EQ(Link(material, kTransparencyLink), nullptr);
  EXPECT_TRUE(Channel(material, 1));
  EXPECT_FALSE(Channel(material, 2));
  // Creation wrote 12 in either mode. The move to luminance writes 11, and moving back leaves it
  // at 11, so the value does not tell which mode is active.
  EXPECT_EQ(material->GetDataInstance()->GetInt32(500), 11);
  EXPECT_DOUBLE_EQ(material->GetDataInstance()->GetFloat(2301), 0.4);
  EXPECT_EQ(Nodes::UpdateMessages(material), messages + 1);  // one for the channels; the pattern fits

  // A projector that keeps its real light stays in transparency mode under camera mapping.
  op->GetDataInstance()->SetBool(PROJECTOR_KEEP_REAL_LIGHT, true);
  // The preference is still on here; the projector's own flag outweighs it and sends the same
  // shader back to the transparency link.
  RefreshSlideShader(op);
  EXPECT_EQ(Link(material, kTransparencyLink), pattern);
  EXPECT_EQ(Link(material, kLuminanceLink), nullptr);
  EXPECT_FALSE(Channel(material, 1));
  EXPECT_TRUE(Channel(material, 2));
  EXPECT_EQ(material->GetDataInstance()->GetInt32(500), 11);
  // Going back to transparency does not reset the brightness written in luminance mode.
  EXPECT_DOUBLE_EQ(material->GetDataInstance()->GetFloat(2301), 0.4);

  op->GetDataInstance()->SetBool(PROJECTOR_KEEP_REAL_LIGHT, false);
  op->GetDataInstance()->SetFloat(PROJECTOR_SLIDE_BRIGHTNESS, 3.0);  // clamped to 1
  // The flag is off again, so this refresh returns to luminance mode, where the brightness is
  // written: 3.0 goes in and 1.0 is stored.
  RefreshSlideShader(op);
  EXPECT_DOUBLE_EQ(material->GetDataInstance()->GetFloat(2301), 1.0);
  SetCameraMapping(false);
  RefreshSlideShader(op);
  EXPECT_EQ(Link(material, kTransparencyLink), pattern);
  EXPECT_DOUBLE_EQ(material->GetDataInstance()->GetFloat(2301), 1.0);
}

TEST_F(SlideMaterialTest, WithBothLinksFilledTheOldLinkIsDroppedAndTheTargetKeepsItsShader) {
  BaseObject* op = Projector("P");
  BaseMaterial* material = GetOrCreateSlideMaterial(op, doc_);
  ASSERT_NE(material, nullptr);
  BaseShader* pattern = FirstShader(material);
  BaseShader* other = BaseShader::Alloc(Xcolor);
  material->InsertShader(other);
  // Sets up the conflict: the pattern is in the transparency link from creation, and the luminance
  // link, the target of the coming move, is already taken.
  material->GetDataInstance()->SetLink(kLuminanceLink, other);

  // Normally the move carries the shader across. With the target taken, the old link is only
  // cleared, so the shader already there is not overwritten.
  SetSlideChannels(material, true, 1.0);
  EXPECT_EQ(Link(material, kLuminanceLink), other);
  EXPECT_EQ(Link(material, kTransparencyLink), nullptr);
  // The pattern loses its link but not its place in the material's shader list.
  EXPECT_EQ(other->GetNext(), pattern);

  // Unchanged afterwards: no message and no material update.
  const unsigned messages = Nodes::UpdateMessages(material);
  const int updates = MaterialUpdates(material);
  SetSlideChannels(material, true, 1.0);
  EXPECT_EQ(Nodes::UpdateMessages(material), messages);
  EXPECT_EQ(MaterialUpdates(material), updates);
}

TEST_F(SlideMaterialTest, OffTheMainThreadNothingChanges) {
  BaseObject* op = Projector("P");
  // Made while the main thread is still reported, so that there is a complete material to leave
  // unchanged.
  BaseMaterial* material = GetOrCreateSlideMaterial(op, doc_);
  ASSERT_NE(material, nullptr);
  BaseObject* fresh = Projector("Fresh");
  BaseMaterial* unowned = BaseMaterial::Alloc(Mmaterial);
  doc_->InsertMaterial(unowned);
  BaseObject* claimer = Projector("Claimer");
  // A half-made pair: the projector points to the material, whose owner link is empty. On the main
  // thread this call could complete it.
  claimer->GetDataInstance()->SetLink(PROJECTOR_SLIDE_MATERIAL, unowned);
  op->GetDataInstance()->SetFilename(PROJECTOR_SLIDE_FILE, Filename("/slides/stage.png"));
  // The new file and the changed preference both leave work pending. Without them the calls below
  // would have nothing to do and the test would prove little.
  SetCameraMapping(true);
  const unsigned messages = Nodes::UpdateMessages(material);
  const int log = static_cast<int>(Host::Log("materialUpdate").size());

  Host::SetMainThreadAnswer(false);
  EXPECT_EQ(GetOrCreateSlideMaterial(op, doc_), material);
  // With no linked material there is nothing to hand out, and none may be made from this thread.
  EXPECT_EQ(GetOrCreateSlideMaterial(fresh, doc_), nullptr);
  EXPECT_EQ(GetOrCreateSlideMaterial(claimer, doc_), unowned);  // handed out, not claimed
  RefreshSlideShader(op);
  SetupSlideShader(op, material);
  SetSlideChannels(material, true, 0.5);
  ShaderLinkSlot{material, true}.Assign(FirstShader(material), true);
  // Had this taken effect, the owner link would name fresh instead of op and fresh would hold a
  // material link; both are checked below.
  ClaimSlideMaterial(fresh, material);
  Host::SetMainThreadAnswer(std::nullopt);

  // These are op's material and the unowned one; fresh did not add a third.
  EXPECT_EQ(Materials().size(), 2u);
  EXPECT_EQ(Link(unowned, kOwner), nullptr);
  EXPECT_EQ(Link(material, kOwner), op);
  EXPECT_EQ(fresh->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL), nullptr);
  EXPECT_EQ(FirstShader(material)->GetType(), kTestPatternShaderId);
  // The picture file was set, yet no picture shader joined the list.
  EXPECT_EQ(FirstShader(material)->GetNext(), nullptr);
  EXPECT_EQ(Link(material, kTransparencyLink), FirstShader(material));
  EXPECT_EQ(Link(material, kLuminanceLink), nullptr);
  EXPECT_FALSE(Channel(material, 1));
  EXPECT_EQ(Nodes::UpdateMessages(material), messages);
  // The whole log is compared, not only the entries with this material's name, so an update to the
  // unowned one would show as well.
  EXPECT_EQ(static_cast<int>(Host::Log("materialUpdate").size()), log);
}

TEST_F(SlideMaterialTest, MissingPiecesGiveNullOrNothing) {
  BaseObject* op = Projector("P");
  EXPECT_EQ(GetOrCreateSlideMaterial(nullptr, doc_), nullptr);
  EXPECT_EQ(GetOrCreateSlideMaterial(op, nullptr), nullptr);
  RefreshSlideShader(op);  // no linked material yet: nothing made
  EXPECT_TRUE(Materials().empty());
  EXPECT_EQ(SlideMaterialName(op).ToUtf8(), "Diapositive_P");

  // Without a container there are no links or values to read, so the getters fall back to white
  // and an empty path instead of failing.
  Nodes::SetContainerless(op, true);
  EXPECT_EQ(GetOrCreateSlideMaterial(op, doc_), nullptr);
  EXPECT_EQ(GetProjectorColour(op), Vector(1, 1, 1));
  EXPECT_TRUE(GetSlideImagePath(op).GetString().ToUtf8().empty());
  // The container is back before the fault is armed, so the null below comes from the failed
  // allocation alone.
  Nodes::SetContainerless(op, false);

  cinema_test::Faults::Arm("BaseMaterial.Alloc");
  EXPECT_EQ(GetOrCreateSlideMaterial(op, doc_), nullptr);
  // A failed allocation leaves no half-made entry in the document.
  EXPECT_TRUE(Materials().empty());
}

}  // namespace
}  // namespace scene_test
