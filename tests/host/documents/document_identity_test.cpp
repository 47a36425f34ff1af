// Document identity: the scene file's name and folder a document carries, links to documents, and
// the address-reuse mode in which a new document or bitmap lies where a freed one was.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

// Checks that a document's name and folder follow the file it was saved to or loaded from, and
// that links and allocations behave when a freed object's address is handed out again. The file
// test works in the folder made here, whose name carries the process id so that processes running
// at once don't share it, and removes it at the end. The reuse tests switch a host-wide mode, so
// they finish with a reset.
std::filesystem::path ScratchFolder() {
  auto dir = std::filesystem::temp_directory_path() / ("document_identity_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

TEST(DocumentIdentity, NameAndFolderComeFromTheFileLoadedOrSaved) {
  Host::Reset();
  const auto dir = ScratchFolder();
  BaseDocument* doc = BaseDocument::Alloc();
  EXPECT_TRUE(doc->GetDocumentName().GetPath().empty());
  EXPECT_TRUE(doc->GetDocumentPath().GetPath().empty());
  const std::string file = (dir / "hall.scene.json").string();
  ASSERT_TRUE(SaveDocument(doc, Filename(file)));
  EXPECT_EQ(doc->GetDocumentName().GetPath(), "hall.scene.json");
  EXPECT_EQ(doc->GetDocumentPath().GetPath(), dir.string());
  // The folder "missing" is never created, so this save has nowhere to write and fails.
  EXPECT_FALSE(SaveDocument(doc, Filename((dir / "missing" / "x.scene.json").string())));
  EXPECT_EQ(doc->GetDocumentName().GetPath(), "hall.scene.json");  // a failed save keeps them

  BaseDocument* loaded = LoadDocument(Filename(file));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetDocumentName().GetPath(), "hall.scene.json");
  EXPECT_EQ(loaded->GetDocumentPath().GetPath(), dir.string());
  // The clone was neither saved nor loaded itself, so its name can only come from the document it
  // copies.
  BaseDocument* copy = loaded->GetClone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetDocumentName().GetPath(), "hall.scene.json");
  BaseDocument::Free(copy);
  BaseDocument::Free(loaded);
  BaseDocument::Free(doc);
  std::filesystem::remove_all(dir);
}

TEST(DocumentIdentity, LinksToADocumentReadNullOnceItIsFreedEvenAtAReusedAddress) {
  Host::Reset();
  // Reuse must be on before the document is freed, or the equal address expected below would be
  // left to chance.
  Host::SetAddressReuse(true);
  BaseDocument* first = BaseDocument::Alloc();
  InsertBaseDocument(first);
  BaseLink* link = BaseLink::Alloc();
  link->SetLink(first);
  EXPECT_EQ(link->GetLink(nullptr), first);
  BaseDocument* const address = first;
  KillDocument(first);
  EXPECT_EQ(link->GetLink(nullptr), nullptr);
  BaseDocument* second = BaseDocument::Alloc();
  EXPECT_EQ(second, address);
  // The new document lies exactly where the linked one was, so a link that compared addresses
  // alone would now return the wrong document.
  EXPECT_EQ(link->GetLink(nullptr), nullptr);
  BaseDocument::Free(second);
  BaseLink::Free(link);
  Host::Reset();
}

TEST(DocumentIdentity, ABitmapTakesTheLastFreedBitmapsAddressWhileReuseIsOn) {
  Host::Reset();
  // Stays alive throughout, to be counted beside the last bitmap at the end.
  BaseBitmap* kept = BaseBitmap::Alloc();
  Host::SetAddressReuse(true);
  BaseBitmap* b = BaseBitmap::Alloc();
  BaseBitmap* const bAddress = b;
  BaseBitmap::Free(b);
  BaseBitmap* c = BaseBitmap::Alloc();
  EXPECT_EQ(c, bAddress);
  // A bitmap at a reused address must still initialise like a fresh one.
  ASSERT_EQ(c->Init(3, 2, 24), IMAGERESULT_OK);
  EXPECT_EQ(c->GetBw(), 3);
  Host::SetAddressReuse(false);
  BaseBitmap::Free(c);
  BaseBitmap* d = BaseBitmap::Alloc();  // off again: an ordinary allocation (address not promised)
  ASSERT_NE(d, nullptr);
  // The two are kept and d, as b and c have been freed by now.
  EXPECT_EQ(Host::LiveBitmaps(), 2);
  BaseBitmap::Free(d);
  BaseBitmap::Free(kept);
  Host::Reset();
}
