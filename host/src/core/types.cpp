// Basic types: vector and matrix maths, HPB conversions, UTF-8/UTF-16 strings and file names.
#include <charconv>
#include <cmath>

#include "cinema/types.h"

namespace cinema {

Float Vector::GetLength() const { return std::sqrt(GetSquaredLength()); }

Vector Vector::GetNormalized() const {
  const Float len = GetLength();
  // A zero vector has no direction and would divide by zero, so the result is the zero vector, as
  // it is when the length is infinite or NaN.
  if (len == 0 || !std::isfinite(len)) return Vector();
  return *this / len;
}

Matrix Matrix::operator*(const Matrix& n) const {
  Matrix r;
  // The product applies n first and then this matrix, so the offset of n goes through the full
  // transform. The axes are directions and go through the 3x3 part only; otherwise this offset
  // would be added to them.
  r.off = *this * n.off;
  r.v1 = sqmat() * n.v1;
  r.v2 = sqmat() * n.v2;
  r.v3 = sqmat() * n.v3;
  return r;
}

Matrix Matrix::operator~() const {
  const Float det = Dot(v1, Cross(v2, v3));
  // A matrix with flattened axes has no inverse; the caller gets a default Matrix and no error, so
  // it must test for this case itself if it matters.
  if (det == 0 || !std::isfinite(det)) return Matrix();
  // Rows of the inverse 3x3 are the cross products divided by the determinant.
  const Vector r0 = Cross(v2, v3) / det;
  const Vector r1 = Cross(v3, v1) / det;
  const Vector r2 = Cross(v1, v2) / det;
  Matrix inv;
  // Axes are stored as columns while r0 to r2 are rows, so each axis collects one component from
  // all three.
  inv.v1 = Vector(r0.x, r1.x, r2.x);
  inv.v2 = Vector(r0.y, r1.y, r2.y);
  inv.v3 = Vector(r0.z, r1.z, r2.z);
  // Solving q = M * p + off for p gives the offset -(inverse * off), so the axes must be set
  // before this line. With a scale of 2 and an offset of 10 along x, the inverse offset is -5.
  inv.off = -(inv.sqmat() * off);
  return inv;
}

// The left-handed rotations are the transposes of the right-handed ones, so HPB (h, p, b) is the
// right-handed Y * X * Z product of (-h, -p, -b).
Matrix HPBToMatrix(const Vector& hpb) {
  const Float a = -hpb.x, c = -hpb.y, d = -hpb.z;
  const Float ca = std::cos(a), sa = std::sin(a), cc = std::cos(c), sc = std::sin(c), cd = std::cos(d),
              sd = std::sin(d);
  Matrix m;
  // Columns are the axes: m[r][0] = v1[r].
  m.v1 = Vector(ca * cd + sa * sc * sd, cc * sd, -sa * cd + ca * sc * sd);
  m.v2 = Vector(-ca * sd + sa * sc * cd, cc * cd, sa * sd + ca * sc * cd);
  // With a heading of 90 degrees and no pitch or bank, a is -90 degrees, so v3 is (-1, 0, 0) and
  // v1 is (0, 0, 1).
  m.v3 = Vector(sa * cc, -sc, ca * cc);
  return m;
}

// Undoes HPBToMatrix for axes of unit length: v3.y is -sin(c), the x and z of v3 share the factor
// cos(c), and so do v1.y and v2.y, so it cancels in atan2. Pitch comes back within a quarter turn
// either way, heading and bank within a half turn.
Vector MatrixToHPB(const Matrix& m) {
  // Rounding can push the component slightly past 1, where asin would return NaN.
  const Float s = std::fmax(-1.0, std::fmin(1.0, -m.v3.y));
  const Float c = std::asin(s);
  const Float a = std::atan2(m.v3.x, m.v3.z);
  const Float d = std::atan2(m.v1.y, m.v2.y);
  return Vector(-a, -c, -d);
}

// Never fails: a byte that starts no valid sequence becomes U+FFFD and decoding resumes at the
// next byte.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    // The lead byte sets the length and gives the top bits. For E2 82 AC, cp goes from 0x2 to 0x82
    // to 0x20AC. A stray continuation byte matches none of these, leaves len at 0 and is rejected.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    // The length is checked before the following bytes are read, so a sequence cut off at the end
    // does not read past the view.
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
               (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
      ok = false;
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so a valid character right after a broken lead byte survives: C3
      // 28 gives U+FFFD and then "(".
      ++i;
    }
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t cp : chars) {
    // Text ends at the first zero character, and what follows it is dropped, although DecodeUtf8
    // keeps such characters.
    if (cp == 0) break;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: 0x20AC is written as E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Null is accepted as an empty string. Unlike the two constructors below, this one stops at the
// first zero byte.
String::String(const char* utf8) : chars_(utf8 ? DecodeUtf8(utf8) : std::u32string()) {}
String::String(const std::string& utf8) : chars_(DecodeUtf8(utf8)) {}
String::String(std::string_view utf8) : chars_(DecodeUtf8(utf8)) {}

String::String(const std::u16string& utf16) {
  chars_.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // increment skips the second half.
      chars_.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A half without its partner is no character, so it is replaced.
      chars_.push_back(0xFFFD);
    } else {
      chars_.push_back(u);
    }
  }
}

std::string String::GetCStringCopy() const { return EncodeUtf8(chars_); }

std::u16string String::ToUtf16() const {
  std::u16string out;
  out.reserve(chars_.size());
  for (char32_t cp : chars_) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      // The reverse of the pairing above: 0x1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

String String::IntToString(Int64 v) { return String(std::to_string(v)); }

String String::FloatToString(Float v) {
  if (std::isnan(v)) return String("nan");
  if (std::isinf(v)) return String(v < 0 ? "-inf" : "inf");
  char buf[64];
  // Writes the shortest text that reads back as the same number, independent of the locale. No
  // terminating zero is written, so the string is built up to res.ptr.
  const auto res = std::to_chars(buf, buf + sizeof(buf), v);
  return String(std::string(buf, res.ptr));
}

Filename Filename::operator+(const Filename& name) const {
  if (path_.empty()) return name;
  if (name.path_.empty()) return *this;
  std::string left = path_;
  std::string right = name.path_;
  while (left.size() > 1 && left.back() == '/') left.pop_back();
  while (!right.empty() && right.front() == '/') right.erase(right.begin());
  // The loop above leaves a lone root slash in place, and joining it in the usual way would double
  // it. Otherwise "a//" and "/b" join as "a/b".
  if (left == "/") return Filename("/" + right);
  return Filename(left + "/" + right);
}

Filename Filename::GetFile() const {
  const auto pos = path_.find_last_of('/');
  // A path that ends in a slash has an empty file name.
  return pos == std::string::npos ? *this : Filename(path_.substr(pos + 1));
}

Filename Filename::GetDirectory() const {
  const auto pos = path_.find_last_of('/');
  if (pos == std::string::npos) return Filename();
  // The slash is kept here, so that the directory of "/a" is the root and not an empty, relative
  // path.
  if (pos == 0) return Filename("/");
  return Filename(path_.substr(0, pos));
}

String Filename::GetSuffix() const {
  const std::string file = GetFile().path_;
  const auto pos = file.find_last_of('.');
  // A leading dot belongs to the name: ".x" has no suffix, while "a.tar.gz" has "gz".
  return pos == std::string::npos || pos == 0 ? String() : String(file.substr(pos + 1));
}

void Filename::SetSuffix(const String& suffix) {
  const auto slash = path_.find_last_of('/');
  const auto dot = path_.find_last_of('.');
  // The dot must lie beyond the first character after the last slash: in "a.b/c" it belongs to the
  // folder and in "a/.x" it starts the name, so neither is cut.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) path_.erase(dot);
  if (suffix.IsPopulated()) path_ += "." + suffix.ToUtf8();
}

// Takes the suffix without its dot and ignores ASCII case, so "JPG" matches "a.jpg". Equal sizes
// are required first, which keeps b[i] in range.
bool Filename::CheckSuffix(const String& suffix) const {
  std::string a = GetSuffix().ToUtf8(), b = suffix.ToUtf8();
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace cinema
