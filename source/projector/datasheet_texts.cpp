// C-locale formatting (bounded, or whole for number texts) and the small datasheet texts. Every
// printf here goes through the library's C-locale formatter, so a host that set another numeric
// locale never changes a decimal point.
#include "projector/datasheet_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <limits>
#include <utility>

#include "common/number_text.h"

namespace cinema {

namespace {

// A lumen or power value, or "-" for a measure the catalogue lacks (below 0 or not finite).
std::string ValueOrDash(const char* format, Float value) {
  if (!std::isfinite(value) || value < 0) return "-";
  return vellum_core::FormatInCLocale(format, value);
}

// Whether the text is plain ASCII. Branch-free over the bytes so the compiler can vectorise it.
bool IsAscii(const std::string& utf8) {
  unsigned char high = 0;
  for (const char c : utf8) high |= static_cast<unsigned char>(c);
  return high < 0x80;
}

// Whether a stored host text holds exactly the characters String(utf8) would decode: ASCII is
// compared code point by code point in place, anything else through a decoded copy (rare).
bool SameText(const String& stored, const std::string& utf8) {
  const std::u32string& chars = stored.Chars();
  if (chars.size() == utf8.size()) {
    unsigned char high = 0;
    char32_t differ = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      high |= c;
      differ |= chars[i] ^ c;
    }
    if (high < 0x80) return differ == 0;
  } else if (IsAscii(utf8)) {
    return false;  // an ASCII text decodes to one character per byte
  }
  return stored == String(utf8);
}

// "%.<decimals>f" of a finite magnitude (>= 0) for decimals 0..4, written at `out`; false when the
// value is too large for this path. With a 64-bit long double significand the product of the value
// (53 bits) and 10^decimals (5^4 takes 10 bits) is exact, and so are its integer part and the
// remainder, so the printf rounding (to nearest, exact ties to even) is made on the exact number.
bool FixedDigitsExact(Float magnitude, int decimals, char* out, char*& end) {
  if constexpr (std::numeric_limits<long double>::digits < 64) {
    return false;
  } else {
    static constexpr long double kScale[5] = {1, 10, 100, 1000, 10000};
    if (decimals < 0 || decimals > 4 || !(magnitude >= 0)) return false;
    const long double product = static_cast<long double>(magnitude) * kScale[decimals];
    if (!(product < 9.0e18L)) return false;
    const long double whole = std::floor(product);
    const long double rest = product - whole;
    uint64_t n = static_cast<uint64_t>(whole);
    if (rest > 0.5L || (rest == 0.5L && (n & 1) != 0)) ++n;
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count <= decimals) digits[count++] = '0';
    for (int i = count - 1; i >= 0; --i) {
      *out++ = digits[i];
      if (i == decimals && decimals > 0) *out++ = '.';
    }
    end = out;
    return true;
  }
}

}  // namespace

std::string CutUtf8(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Back up over continuation bytes so the sequence that straddles the cut is dropped whole.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string CutUtf8(std::string&& text, std::size_t maxBytes) {
  if (text.size() > maxBytes) {
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return std::move(text);
}

std::string FormatBounded(std::size_t bufferSize, const char* format, ...) {
  if (bufferSize == 0 || !format) return {};
  va_list args;
  va_start(args, format);
  std::string out = vellum_core::FormatInCLocaleV(format, args);
  va_end(args);
  return CutUtf8(std::move(out), bufferSize - 1);
}


std::string FormatFixed(Float value, int decimals, Bool plusSign) {
  decimals = std::clamp(decimals, 0, 17);
  if (std::isfinite(value)) {
    char buffer[400];  // the largest double has 309 integer digits
    char* first = buffer;
    if (plusSign && !std::signbit(value)) *first++ = '+';
    if (std::signbit(value)) *first = '-';
    char* end = nullptr;
    if (FixedDigitsExact(std::fabs(value), decimals, first + (std::signbit(value) ? 1 : 0), end)) {
      return std::string(buffer, end);
    }
    const std::to_chars_result made =
        std::to_chars(first, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (made.ec == std::errc()) return std::string(buffer, made.ptr);
  }
  return FormatBounded(512, plusSign ? "%+.*f" : "%.*f", decimals, value);
}

std::string DashIfEmpty(const std::string& text) { return text.empty() ? std::string("-") : text; }

String DatasheetText(const std::string& text) { return String(DashIfEmpty(text)); }

std::string LumenPairLine(Float first, Float second) {
  const bool firstKnown = std::isfinite(first) && first > 0;
  const bool secondKnown = std::isfinite(second) && second > 0;
  if (!firstKnown && !secondKnown) return "-";
  return ValueOrDash("%.0f", first) + " / " + ValueOrDash("%.0f", second) + " lm";
}

String LumenPairText(Float first, Float second) { return String(LumenPairLine(first, second)); }

std::string StackLimitLine(const vellum_core::StackInfo& stack) {
  if (stack.customFrame) return " A custom frame has no stack limit.";
  if (!stack.hasFrame) {
    if (stack.modelStackLimit > 1) return " Model max " + std::to_string(stack.modelStackLimit) + " without frame.";
    return " The datasheet gives no stack limit.";
  }
  const int table = stack.frameStackMaxTable;
  const int hung = stack.frameStackMaxCeiling;
  if (table >= 1 && hung < 1) return " The frame takes " + std::to_string(table) + " on a table.";
  if (table >= 1) return " The frame takes " + std::to_string(table) + " on a table, " + std::to_string(hung) + " hung.";
  if (hung >= 1) return " The frame takes " + std::to_string(hung) + " hung.";
  return " The frame's stack limit is not published.";
}

String StackLimitSentence(const vellum_core::StackInfo& stack) { return String(StackLimitLine(stack)); }

String FormatNumberText(const char* format, Float value) { return String(vellum_core::FormatInCLocale(format, value)); }

void ResetDatasheetTexts(BaseObject* object) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  for (const Int32 id : kDatasheetTextIds) StoreText(*data, id, "-");
}

const GeData* FindStoredParameter(const BaseContainer& data, Int32 id) {
  struct Hint {
    Int32 id = -1;
    Int32 index = -1;
  };
  // 1111 slots: no two of the projector's parameter ids share one, so a pass's reads all hit.
  thread_local std::array<Hint, 1111> hints;
  Hint& hint = hints[static_cast<UInt32>(id) % hints.size()];
  if (hint.id == id && data.GetIndexId(hint.index) == id) return data.GetIndexData(hint.index);
  const Int32 index = data.FindIndex(id);
  if (index < 0) return nullptr;
  hint = {id, index};
  return data.GetIndexData(index);
}

void WriteParameter(BaseContainer& data, Int32 id, GeData&& value) {
  if (const GeData* stored = FindStoredParameter(data, id)) {
    *const_cast<GeData*>(stored) = std::move(value);  // the container is the caller's to change
    return;
  }
  data.SetData(id, value);
}

Int32 ReadInt32(const BaseContainer& data, Int32 id, Int32 def) {
  const GeData* stored = FindStoredParameter(data, id);
  return stored ? stored->GetInt32(def) : def;
}

Bool ReadBool(const BaseContainer& data, Int32 id, Bool def) {
  const GeData* stored = FindStoredParameter(data, id);
  return stored ? stored->GetBool(def) : def;
}

Float ReadFloat(const BaseContainer& data, Int32 id, Float def) {
  const GeData* stored = FindStoredParameter(data, id);
  return stored ? stored->GetFloat(def) : def;
}

CustomDataType* StoredCustomData(const BaseContainer& data, Int32 id, Int32 typeId) {
  const GeData* stored = FindStoredParameter(data, id);
  return stored ? stored->GetCustomDataType(typeId) : nullptr;
}

Float FiniteOr(Float value, Float absent) { return std::isfinite(value) ? value : absent; }

Float ReadFiniteFloat(const BaseContainer& data, Int32 id, Float absent) {
  const GeData* stored = FindStoredParameter(data, id);
  if (!stored) return absent;
  return FiniteOr(stored->GetFloat(absent), absent);
}

String HostText(const std::string& utf8) {
  if (!IsAscii(utf8)) return String(utf8);
  return String(std::u32string(utf8.begin(), utf8.end()));  // ASCII decodes to the same code points
}

Bool StoreText(BaseContainer& data, Int32 id, const std::string& utf8) {
  const GeData* stored = FindStoredParameter(data, id);
  const String* text = stored ? stored->GetStringPointer() : nullptr;
  if (text && SameText(*text, utf8)) return false;
  if (text) {
    // A stored text is rewritten in place: one string made instead of a new shared value.
    *const_cast<GeData*>(stored)->GetStringForWrite() = HostText(utf8);  // the container is the caller's to change
    return true;
  }
  WriteParameter(data, id, GeData(HostText(utf8)));
  return true;
}

}  // namespace cinema
