// Basic types of the host: scalars, vectors, affine matrices, Unicode strings, four-char ids and
// file names. Conventions: left-handed, Y up; a camera looks along +Z.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cinema {

using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Float = double;
using Float32 = float;
using Float64 = double;
using Bool = bool;
using Char = char;

// Four-character ids are big-endian Int32: FourCC("bACT") == 1648444244.
constexpr Int32 FourCC(const char (&text)[5]) {
  return static_cast<Int32>((static_cast<UInt32>(static_cast<unsigned char>(text[0])) << 24) |
                            (static_cast<UInt32>(static_cast<unsigned char>(text[1])) << 16) |
                            (static_cast<UInt32>(static_cast<unsigned char>(text[2])) << 8) |
                            static_cast<UInt32>(static_cast<unsigned char>(text[3])));
}

struct Vector {
  Float x = 0, y = 0, z = 0;
  constexpr Vector() = default;
  constexpr Vector(Float x_, Float y_, Float z_) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vector(Float v) : x(v), y(v), z(v) {}
  constexpr Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector operator-() const { return {-x, -y, -z}; }
  constexpr Vector operator*(Float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector operator/(Float s) const { return {x / s, y / s, z / s}; }
  Vector& operator+=(const Vector& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector& operator-=(const Vector& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector& operator*=(Float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector& o) const = default;
  Float GetSquaredLength() const { return x * x + y * y + z * z; }
  Float GetLength() const;
  // A zero vector normalises to zero, never NaN.
  Vector GetNormalized() const;
};
constexpr Vector operator*(Float s, const Vector& v) { return v * s; }
constexpr Float Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Vector32 {
  Float32 x = 0, y = 0, z = 0;
  constexpr bool operator==(const Vector32& o) const = default;
};

// Affine 3x4 matrix: off is the translation, v1, v2, v3 the X, Y and Z axes.
struct Matrix {
  Vector off{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0}, v3{0, 0, 1};
  constexpr bool operator==(const Matrix& o) const = default;

  // The 3x3 part only, for transforming directions.
  struct SqMat {
    Vector v1, v2, v3;
    Vector operator*(const Vector& d) const { return v1 * d.x + v2 * d.y + v3 * d.z; }
  };
  SqMat sqmat() const { return {v1, v2, v3}; }

  Vector operator*(const Vector& p) const { return off + v1 * p.x + v2 * p.y + v3 * p.z; }
  Matrix operator*(const Matrix& n) const;
  // Inverse; a singular matrix inverts to the identity (the host's rule).
  Matrix operator~() const;
};

// Heading about Y, pitch about X, bank about Z (rotation order HPB).
Matrix HPBToMatrix(const Vector& hpb);
Vector MatrixToHPB(const Matrix& m);

// A Unicode text. Built from UTF-8 (invalid bytes become U+FFFD) or UTF-16; converts back.
class String {
 public:
  String() = default;
  String(const char* utf8);                      // NOLINT: host strings convert from C text
  String(const std::string& utf8);               // NOLINT
  String(std::string_view utf8);                 // NOLINT
  explicit String(const std::u16string& utf16);
  explicit String(const std::u32string& chars) : chars_(chars) {}

  // Number of characters.
  Int32 GetLength() const { return static_cast<Int32>(chars_.size()); }
  bool IsEmpty() const { return chars_.empty(); }
  bool IsPopulated() const { return !chars_.empty(); }
  // UTF-8 bytes, stopping at the first NUL.
  std::string GetCStringCopy() const;
  std::string ToUtf8() const { return GetCStringCopy(); }
  std::u16string ToUtf16() const;
  const std::u32string& Chars() const { return chars_; }

  String operator+(const String& o) const { return String(chars_ + o.chars_); }
  String& operator+=(const String& o) { chars_ += o.chars_; return *this; }
  bool operator==(const String& o) const = default;
  bool operator<(const String& o) const { return chars_ < o.chars_; }

  static String IntToString(Int64 v);
  // Shortest decimal text that reads back to the same value ("0.25", "1e-07").
  static String FloatToString(Float v);

 private:
  std::u32string chars_;
};

// UTF-8 helpers shared by strings and file names.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view chars);

// File dialog kinds and modes (Filename::FileSelect).
enum : Int32 {
  FILESELECTTYPE_ANYTHING = 0,
  FILESELECTTYPE_IMAGES = 1,
  FILESELECTTYPE_SCENES = 2,
};
enum : Int32 {
  FILESELECT_LOAD = 0,
  FILESELECT_SAVE = 1,
  FILESELECT_DIRECTORY = 2,
};

// A file path as UTF-8 text (the host's file system code page is UTF-8 here). Also carries the
// address of a RAM-disk file ("ramdisk://<id>/<name>").
class Filename {
 public:
  Filename() = default;
  Filename(const char* path) : path_(path) {}          // NOLINT
  Filename(const std::string& path) : path_(path) {}   // NOLINT
  Filename(const String& path) : path_(path.ToUtf8()) {} // NOLINT

  // Joins with exactly one separator.
  Filename operator+(const Filename& name) const;
  Filename& operator+=(const Filename& name) { *this = *this + name; return *this; }
  Filename GetFile() const;
  Filename GetDirectory() const;
  String GetString() const { return String(path_); }
  const std::string& GetPath() const { return path_; }
  String GetSuffix() const;
  void SetSuffix(const String& suffix);
  bool CheckSuffix(const String& suffix) const;
  bool IsPopulated() const { return !path_.empty(); }
  bool IsEmpty() const { return path_.empty(); }
  bool operator==(const Filename& o) const = default;

  // The host's file dialog (modal; main thread only: elsewhere false and a "threadViolation").
  // `type` is a FILESELECTTYPE_*, `flags` a FILESELECT_* mode; the name's present text is the
  // dialog's default name. The stand-in answers from the test's script (test control
  // Modals::ScriptFileSelect, first in first out): a path replaces the name and gives true; a
  // cancel leaves the name as it was and gives false, as does an unscripted dialog (logged
  // "unexpectedModal"). In save mode a non-empty `forceSuffix` is appended (with a dot) to a
  // chosen path whose suffix differs (our choice: appended, never replacing part of the name).
  // Each call is
  // recorded with its mode, type, title, suffix and default name (Modals::FileSelects) and
  // logged as "fileSelect".
  Bool FileSelect(Int32 type, Int32 flags, const String& title, const String& forceSuffix = String());

  // Memory-read mode (files.h SetMemoryReadMode): the bytes the name reads in place, or null.
  const void* GetMemoryReadData() const { return memoryData_; }
  Int64 GetMemoryReadSize() const { return memorySize_; }

 private:
  friend void SetMemoryReadMode(Filename& name, const void* data, Int64 size);
  std::string path_;
  const void* memoryData_ = nullptr;
  Int64 memorySize_ = 0;
};

}  // namespace cinema
