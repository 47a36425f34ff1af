// The host's BaseFile and MemoryFileStruct: pieces written and read back on disk, in RAM disks and
// in memory; open modes; and the faults whose effects callers must handle (a write that stops
// half way leaves a short file, a failed close is no success).
#include "cinema/base_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "host_control.h"
#include "storage_test_support.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

// Lets a unique_ptr hand the file back through BaseFile::Free, which also covers tests that an
// ASSERT leaves early.
struct FileDeleter {
  void operator()(BaseFile* f) const { BaseFile::Free(f); }
};
using FilePtr = std::unique_ptr<BaseFile, FileDeleter>;

// The result can be null when allocation fails, so WriteChunks checks it before opening.
FilePtr NewFile() { return FilePtr(BaseFile::Alloc()); }

// Makes room for n bytes and then shrinks to the number actually read, so a short read shows as a
// shorter string. justTry says that running into the end is acceptable.
std::string Read(BaseFile& file, Int64 n, Bool justTry = false) {
  std::string out(static_cast<size_t>(n), '\0');
  out.resize(static_cast<size_t>(file.ReadBytes(out.data(), n, justTry)));
  return out;
}

// Writes the chunks into a fresh file at `name`; the results of every write and of the close.
std::vector<bool> WriteChunks(const Filename& name, Int32 mode, const std::vector<std::string>& chunks) {
  std::vector<bool> results;
  FilePtr file = NewFile();
  // An empty result means the file never opened; otherwise there is one entry per chunk plus one
  // for the close.
  if (!file || !file->Open(name, mode)) return {};
  // The loop goes on after a failed write, so the results also show how later writes and the close
  // behave.
  for (const std::string& chunk : chunks) results.push_back(file->WriteBytes(chunk.data(), Int64(chunk.size())));
  results.push_back(file->Close());
  return results;
}

std::string Bytes(const Filename& name) {
  std::vector<unsigned char> bytes;
  // The marker keeps a file that cannot be read apart from one that is empty.
  if (!ReadFileBytes(name, bytes)) return "<unreadable>";
  return std::string(bytes.begin(), bytes.end());
}

class BaseFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test left in the simulated host, such as a fault still armed.
    Host::Reset();
    // The folder is named after the running test, so tests of this fixture do not meet each
    // other's files.
    folder = storage_test::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  Filename Path(const std::string& name) const { return Filename((folder / name).string()); }
  std::filesystem::path folder;
};

TEST_F(BaseFiles, WrittenBytesReadBackInPiecesWithSeeks) {
  const Filename name = Path("a.bin");
  EXPECT_EQ(WriteChunks(name, FILEOPEN_WRITE, {"hello ", "world"}), (std::vector<bool>{true, true, true}));

  FilePtr file = NewFile();
  ASSERT_TRUE(file->Open(name, FILEOPEN_READ));
  EXPECT_EQ(file->GetLength(), 11);
  EXPECT_EQ(Read(*file, 5), "hello");
  EXPECT_TRUE(file->Seek(6));
  EXPECT_EQ(Read(*file, 5), "world");
  // Reading "world" ended at 11, so three back is 8, the "r".
  EXPECT_TRUE(file->Seek(-3, FILESEEK_RELATIVE));
  EXPECT_EQ(file->GetPosition(), 8);
  // Ten bytes are asked for and three are left. Without the try flag this short read would make
  // the close below fail.
  EXPECT_EQ(Read(*file, 10, true), "rld");
  // The length is 11, so 12 lies past the end. This seek and the one to -1 are refused and leave
  // the position where it was.
  EXPECT_FALSE(file->Seek(12));
  EXPECT_FALSE(file->Seek(-1));
  EXPECT_EQ(file->GetPosition(), 11);
  // Refused seeks, unlike a short read, do not count against the close.
  EXPECT_TRUE(file->Close());
}

TEST_F(BaseFiles, ShortReadFailsTheCloseUnlessItWasOnlyATry) {
  const Filename name = Path("short.bin");
  storage_test::WriteFile(folder / "short.bin", "12345");
  for (const bool justTry : {false, true}) {
    FilePtr file = NewFile();
    ASSERT_TRUE(file->Open(name));
    // The bytes that exist are delivered in both rounds; the flag only decides whether the close
    // reports the shortage.
    EXPECT_EQ(Read(*file, 8, justTry), "12345");
    EXPECT_EQ(file->Close(), justTry);
  }
}

TEST_F(BaseFiles, WriteEmptiesTheFileAndAppendKeepsIt) {
  const Filename name = Path("modes.txt");
  storage_test::WriteFile(folder / "modes.txt", "abc");
  // The same write that extends the file under FILEOPEN_APPEND replaces it under FILEOPEN_WRITE,
  // as the next pair of checks shows.
  EXPECT_EQ(WriteChunks(name, FILEOPEN_APPEND, {"de"}), (std::vector<bool>{true, true}));
  EXPECT_EQ(Bytes(name), "abcde");
  EXPECT_EQ(WriteChunks(name, FILEOPEN_WRITE, {"x"}), (std::vector<bool>{true, true}));
  EXPECT_EQ(Bytes(name), "x");
}

TEST_F(BaseFiles, OpenFailsCleanly) {
  storage_test::WriteFile(folder / "keep.txt", "keep me");
  std::filesystem::create_directories(folder / "dir");
  struct Case {
    const char* what;
    Filename name;
    Int32 mode;
    const char* fault;
  };
  const std::vector<Case> cases = {
      {"missing file", Path("missing.txt"), FILEOPEN_READ, nullptr},
      {"missing folder", Path("nowhere/new.txt"), FILEOPEN_WRITE, nullptr},
      {"a folder", Path("dir"), FILEOPEN_READ, nullptr},
      {"no name", Filename(), FILEOPEN_WRITE, nullptr},
      {"unknown mode", Path("keep.txt"), 9, nullptr},
      {"RAM disk that does not exist", Filename("ramdisk://absent/a.bin"), FILEOPEN_WRITE, nullptr},
      {"injected", Path("keep.txt"), FILEOPEN_WRITE, "BaseFile.Open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fault) Faults::Arm(c.fault);
    FilePtr file = NewFile();
    EXPECT_FALSE(file->Open(c.name, c.mode));
    // A file that did not open reports the length -1, not 0, and refuses both writing and closing.
    EXPECT_EQ(file->GetLength(), -1);
    EXPECT_FALSE(file->WriteBytes("x", 1));
    EXPECT_FALSE(file->Close());
    // Disarms the fault so that it cannot reach into the next case or the checks after the loop.
    Faults::Clear();
  }
  // One case failed to open this file for writing; its contents survive because the failure comes
  // before the file is emptied.
  EXPECT_EQ(Bytes(Path("keep.txt")), "keep me");
  // Opening for writing does not create folders that are not there.
  EXPECT_FALSE(GeFExist(Path("nowhere/new.txt")));
}

TEST_F(BaseFiles, SecondOpenIsRefusedWhileOneIsOpen) {
  FilePtr file = NewFile();
  ASSERT_TRUE(file->Open(Path("one.txt"), FILEOPEN_WRITE));
  // The refusal leaves the first file open and usable, and the second name is not created.
  EXPECT_FALSE(file->Open(Path("two.txt"), FILEOPEN_WRITE));
  EXPECT_TRUE(file->WriteBytes("1", 1));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(Bytes(Path("one.txt")), "1");
  EXPECT_FALSE(GeFExist(Path("two.txt")));
}

TEST_F(BaseFiles, AllocCanFail) {
  Faults::Arm("BaseFile.Alloc");
  EXPECT_EQ(BaseFile::Alloc(), nullptr);
  // An armed fault fires once, so the next allocation succeeds without clearing it.
  EXPECT_NE(NewFile(), nullptr);
}

// Arm("BaseFile.Write", k + 1): k bytes reach the file, the write carrying byte k + 1 fails, and
// the target is left short, old contents gone; the close then reports no success.
TEST_F(BaseFiles, WriteFaultLeavesAShortFileBehind) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    int k;
    std::vector<bool> results;
  };
  // Two letters make it visible which write a byte came from: the first 600 bytes are "a", the
  // next 600 "b".
  const std::string a(600, 'a'), b(600, 'b');
  const std::vector<Case> cases = {
      {"inside one write", {a + b}, 1000, {false, false}},
      {"inside the second write", {a, b}, 1000, {true, false, false}},
      {"at the start", {a}, 0, {false, false}},
      {"just after the last byte", {a, b}, 1200, {true, true, true}},
  };
  // With k = 1000 and two chunks, the first write takes 600 bytes and the second stops after 400.
  // With k = 1200 the fault waits for byte 1201, which is never written, so everything succeeds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restored for each case, so the comparison below also shows that the old bytes are gone, even
    // when no new byte arrived.
    storage_test::WriteFile(folder / "target.pdf", "old contents");
    Faults::Arm("BaseFile.Write", c.k + 1);
    EXPECT_EQ(WriteChunks(Path("target.pdf"), FILEOPEN_WRITE, c.chunks), c.results);
    const std::string onDisk = Bytes(Path("target.pdf"));
    // What is left is a plain prefix of the intended bytes: the failing write keeps the part
    // before the fault.
    EXPECT_EQ(onDisk, (a + b).substr(0, std::min<size_t>(c.k, 1200)));
    // Needed after the last case above all, where the fault never fired and is still armed.
    Faults::Clear();
  }
}

TEST_F(BaseFiles, CloseFaultKeepsTheBytesButIsNoSuccess) {
  Faults::Arm("BaseFile.Close");
  // The write itself succeeded, so only the result of the close tells the caller that something
  // went wrong.
  EXPECT_EQ(WriteChunks(Path("closed.txt"), FILEOPEN_WRITE, {"all here"}), (std::vector<bool>{true, false}));
  EXPECT_EQ(Bytes(Path("closed.txt")), "all here");
}

TEST_F(BaseFiles, RamDiskFilesWorkLikeOsFiles) {
  auto disk = RamDisk::Create("basefile.test");
  ASSERT_TRUE(disk);
  // The name is built from the disk's own root URL, so the file is addressed through the same
  // Filename type as one on disk.
  const Filename name = UrlToFilename(disk.GetValue()->GetRoot().GetValue() + String("a.bin"));
  EXPECT_EQ(WriteChunks(name, FILEOPEN_WRITE, {"abc", "def"}), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(Host::RamDiskFiles("basefile.test"), std::vector<std::string>{"a.bin"});
  EXPECT_EQ(WriteChunks(name, FILEOPEN_APPEND, {"g"}), (std::vector<bool>{true, true}));

  FilePtr file = NewFile();
  ASSERT_TRUE(file->Open(name));
  // Three bytes each from the two writes and one from the append.
  EXPECT_EQ(file->GetLength(), 7);
  EXPECT_TRUE(file->Seek(2));
  EXPECT_EQ(Read(*file, 3), "cde");
  EXPECT_TRUE(file->Close());

  Faults::Arm("BaseFile.Write", 3);
  EXPECT_EQ(WriteChunks(name, FILEOPEN_WRITE, {"xyz"}), (std::vector<bool>{false, false}));
  // Opening for writing had already dropped the seven old bytes; two new ones got through before
  // the fault at the third.
  EXPECT_EQ(Bytes(name), "xy");
  // The file was closed above, so the refusal comes from the folder "sub", which does not exist on
  // the disk.
  EXPECT_FALSE(file->Open(UrlToFilename(disk.GetValue()->GetRoot().GetValue() + String("sub/b.bin")), FILEOPEN_WRITE));
}

TEST_F(BaseFiles, MemoryFileCollectsWhatIsWrittenToItsName) {
  MemoryFileStruct* memory = MemoryFileStruct::Alloc();
  ASSERT_NE(memory, nullptr);
  Filename name;
  // Turns the empty name into one that leads to this memory file; the calls below reach it through
  // the name alone.
  SetMemoryWriteMode(name, memory);
  ASSERT_TRUE(name.IsPopulated());

  // Starts from values that are neither null nor zero, to prove that GetData sets both even when
  // nothing was written.
  void* data = reinterpret_cast<void*>(1);
  Int64 size = -1;
  memory->GetData(data, size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);

  EXPECT_EQ(WriteChunks(name, FILEOPEN_WRITE, {"abc"}), (std::vector<bool>{true, true}));
  EXPECT_EQ(WriteChunks(name, FILEOPEN_APPEND, {"def"}), (std::vector<bool>{true, true}));
  // Without the release flag the bytes still belong to the memory file, so they are not freed
  // here.
  memory->GetData(data, size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), "abcdef");

  // A whole-file write replaces the bytes; with release the caller takes them and the file is empty.
  ASSERT_TRUE(WriteFileBytes(name, "xy", 2));
  memory->GetData(data, size, true);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), "xy");
  // Released bytes are the caller's to free. DeleteMem also sets the pointer to null.
  DeleteMem(data);
  EXPECT_EQ(data, nullptr);
  memory->GetData(data, size);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);

  // Writes fail like any whole-file write at the layer's fault site.
  Faults::Arm("File.Write");
  EXPECT_FALSE(WriteFileBytes(name, "zz", 2));
  memory->GetData(data, size);
  // The memory file was empty before the failed write and stays so: none of the two bytes was
  // stored.
  EXPECT_EQ(size, 0);

  MemoryFileStruct::Free(memory);
  EXPECT_EQ(memory, nullptr);
  // The name outlives the memory file but leads nowhere: nothing exists under it, and writing to
  // it fails instead of creating a file.
  EXPECT_FALSE(GeFExist(name));
  EXPECT_FALSE(WriteFileBytes(name, "late", 4));
}

TEST_F(BaseFiles, EachMemoryFileIsItsOwn) {
  MemoryFileStruct* one = MemoryFileStruct::Alloc();
  MemoryFileStruct* two = MemoryFileStruct::Alloc();
  ASSERT_TRUE(one && two);
  Filename a, b;
  SetMemoryWriteMode(a, one);
  SetMemoryWriteMode(b, two);
  // The names differ although both were set from empty ones, so a write through one cannot land in
  // the other.
  EXPECT_NE(a, b);
  ASSERT_TRUE(WriteFileBytes(a, "1", 1));
  void* data = nullptr;
  Int64 size = 0;
  two->GetData(data, size);
  EXPECT_EQ(size, 0);
  MemoryFileStruct::Free(one);
  MemoryFileStruct::Free(two);
}

TEST_F(BaseFiles, MemoryFileAllocCanFail) {
  Faults::Arm("MemoryFileStruct.Alloc");
  EXPECT_EQ(MemoryFileStruct::Alloc(), nullptr);
  Filename name("kept");
  SetMemoryWriteMode(name, nullptr);
  // Passing null, as after a failed allocation, clears the name instead of leaving "kept", which
  // would otherwise send the writing to a file of that name.
  EXPECT_TRUE(name.IsEmpty());
}

}  // namespace
