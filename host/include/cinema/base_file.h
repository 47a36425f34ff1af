// Byte files and memory files of the host: BaseFile reads and writes one file (OS path, RAM-disk
// URL or memory file) piece by piece; MemoryFileStruct collects what is written to a memory-mode
// file name, so a picture can be saved into memory. Both go through the virtual file layer.
#pragma once

#include <string>

#include "cinema/types.h"

namespace cinema {

// Open modes of BaseFile::Open (our values; write is 2 as callers pass it).
enum : Int32 {
  FILEOPEN_READ = 1,
  FILEOPEN_WRITE = 2,   // creates the file or empties an existing one
  FILEOPEN_APPEND = 3,  // creates the file or keeps its bytes; writes go to the end
};

// No error dialog: the only form the stand-in has (it never shows one).
enum : Int32 { FILEDIALOG_NONE = 0 };

// Byte orders of multi-byte values; accepted and ignored, BaseFile moves raw bytes only.
enum : Int32 { BYTEORDER_MOTOROLA = 1, BYTEORDER_INTEL = 2 };

// Origins of BaseFile::Seek.
enum : Int32 { FILESEEK_START = 0, FILESEEK_RELATIVE = 1 };

// A growing block of memory that a memory-mode file name writes into. Created empty.
class MemoryFileStruct {
 public:
  // Null when allocation fails (fault site "MemoryFileStruct.Alloc").
  static MemoryFileStruct* Alloc();
  // Frees and nulls; null is fine. A pointer from GetData without release dies with it.
  static void Free(MemoryFileStruct*& file);

  // A copy of the bytes written so far; data null and size 0 when it holds none. Without release
  // the copy stays owned by the memory file, valid until the next GetData or Free. With release
  // the caller owns it (free it with DeleteMem) and the memory file is empty afterwards.
  void GetData(void*& data, Int64& size, Bool release = false);

  MemoryFileStruct(const MemoryFileStruct&) = delete;
  MemoryFileStruct& operator=(const MemoryFileStruct&) = delete;

 private:
  friend void SetMemoryWriteMode(Filename& name, MemoryFileStruct* file);
  MemoryFileStruct() = default;
  ~MemoryFileStruct();
  std::string diskId_;      // the host keeps the bytes as the one file of a private RAM disk
  UInt64 generation_ = 0;
  void* handed_ = nullptr;  // the last buffer handed out without release
};

// Makes `name` write into the memory file: whatever the host writes to that name (a bitmap's
// Save, BaseFile, WriteFileBytes) replaces the memory file's bytes, BaseFile in APPEND mode adds
// to them, and the name also reads back what was written. A null file leaves the name empty.
// Whole-file writes to it fail like any write at the fault site "File.Write".
void SetMemoryWriteMode(Filename& name, MemoryFileStruct* file);

// Frees memory that GetData(..., true) handed over and nulls the pointer; null is fine.
void DeleteMem(void*& data);

// One file opened for reading or writing. Main-thread or one thread at a time per object.
//
// Faults: "BaseFile.Alloc" (Alloc gives null), "BaseFile.Open" (Open fails, nothing is touched),
// "BaseFile.Close" (the file is closed, its bytes kept, and Close answers false), and
// "BaseFile.Write", consulted once per byte written: Faults::Arm("BaseFile.Write", k + 1) lets
// the first k bytes since the arming reach the file and fails the write that carries byte k + 1,
// so the target is left short on disk, as a real write that stops half way would leave it.
class BaseFile {
 public:
  // Null when allocation fails.
  static BaseFile* Alloc();
  // Closes an open file (its result is lost), frees and nulls; null is fine.
  static void Free(BaseFile*& file);

  // Opens an OS path, a RAM-disk URL or a memory-mode name. READ needs an existing file; WRITE
  // and APPEND create it (the folder must exist). False when already open, on failure or on the
  // fault; errorDialog, byteOrder, type and creator are accepted and not consulted.
  Bool Open(const Filename& name, Int32 mode = FILEOPEN_READ, Int32 errorDialog = FILEDIALOG_NONE,
            Int32 byteOrder = BYTEORDER_MOTOROLA, Int32 type = 0, Int32 creator = 0);
  // Length of the open file in bytes (what is written so far for a file being written); -1 when
  // no file is open.
  Int64 GetLength() const;
  // Current position; -1 when no file is open.
  Int64 GetPosition() const;
  // Reads up to len bytes into data and returns how many were read. Reading fewer than len counts
  // as a failed operation (see Close) unless justTry is set. 0 when not open for reading.
  Int64 ReadBytes(void* data, Int64 len, Bool justTry = false);
  // Writes len bytes at the current position; true when all of them were written. False when not
  // open for writing or on the fault (then a prefix may have been written).
  Bool WriteBytes(const void* data, Int64 len);
  // Moves to pos from the start or relative to the current position; false (position kept) for a
  // place before the start or past the end, or when nothing is open. APPEND files write at the end
  // whatever the position.
  Bool Seek(Int64 pos, Int32 mode = FILESEEK_START);
  // Closes the file. True only when a file was open, no read or write failed since Open and the
  // close itself succeeded; a caller that writes a file counts this toward its success.
  Bool Close();

  BaseFile(const BaseFile&) = delete;
  BaseFile& operator=(const BaseFile&) = delete;

 private:
  BaseFile() = default;
  ~BaseFile();
  struct Impl;
  Impl* impl_ = nullptr;
};

}  // namespace cinema
