// The plain-form delta document reader: a forward scan over the text with std::from_chars for numbers
// and nlohmann json values only for the changes' bodies. It accepts a strict subset of JSON and gives
// up (false) at the first thing outside it, never reporting a fault itself.
#include "update/delta_document_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace vellum_core {
namespace {

using json = nlohmann::json;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the well-formed UTF-8 sequence of two to four bytes at `s`, 0 when there is none
// (overlong forms, surrogates and code points above U+10FFFF are not well-formed).
size_t Utf8SequenceLength(const unsigned char* s, const unsigned char* end) {
  const auto in = [&](size_t i, unsigned low, unsigned high) { return s + i < end && s[i] >= low && s[i] <= high; };
  const unsigned lead = s[0];
  if (lead >= 0xC2 && lead <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  if (lead == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
    return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (lead == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
  if (lead == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (lead >= 0xF1 && lead <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (lead == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

class PlainReader {
 public:
  PlainReader(std::string_view text, bool bodiesAsText)
      : at_(text.data()), end_(text.data() + text.size()), bodiesAsText_(bodiesAsText) {}

  bool Document(DeltaDocument& document) {
    if (!Take('{')) return false;
    bool seenChanges = false, seenFrom = false, seenTo = false, seenGenerated = false, seenSchema = false;
    std::string key;
    if (!Take('}')) {
      do {
        if (!Key(key)) return false;
        if (key == "changes") {
          if (!Once(seenChanges) || !Changes(document.changes)) return false;
        } else if (key == "version_from") {
          if (!Once(seenFrom) || !Value(document.version_from)) return false;
        } else if (key == "version_to") {
          if (!Once(seenTo) || !Value(document.version_to)) return false;
        } else if (key == "generated_at") {
          if (!Once(seenGenerated) || !Value(document.generated_at)) return false;
        } else if (key == "schema_to") {
          if (!Once(seenSchema) || !Value(document.schema_to)) return false;
        } else if (!Ignored()) {
          return false;
        }
      } while (Take(','));
      if (!Take('}')) return false;
    }
    return seenChanges && AtEnd();
  }

 private:
  void SkipSpace() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }
  // Takes `c` as the next character after white space.
  bool Take(char c) {
    SkipSpace();
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }
  // Marks a key as read; false when it was read before.
  static bool Once(bool& seen) {
    if (seen) return false;
    seen = true;
    return true;
  }

  // A text without escapes or control characters, well-formed UTF-8: its characters are those
  // between the quotes.
  bool TextView(std::string_view& out) {
    SkipSpace();
    if (at_ == end_ || *at_ != '"') return false;
    const char* start = ++at_;
    while (at_ < end_) {
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        out = std::string_view(start, static_cast<size_t>(at_ - start));
        ++at_;
        return true;
      }
      if (c < 0x20 || c == '\\') return false;
      if (c < 0x80) {
        ++at_;
        continue;
      }
      const size_t length = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(at_),
                                               reinterpret_cast<const unsigned char*>(end_));
      if (length == 0) return false;
      at_ += length;
    }
    return false;
  }
  bool Text(std::string& out) {
    std::string_view view;
    if (!TextView(view)) return false;
    out.assign(view);
    return true;
  }
  bool Key(std::string& key) { return Text(key) && Take(':'); }
  bool Value(std::string& out) { return Text(out); }

  void SkipDigits() {
    while (at_ < end_ && IsDigit(*at_)) ++at_;
  }

  // A number of JSON's grammar, read into the kind the full reader gives it: an integer without
  // sign unsigned, with sign signed, with a fraction or an exponent a double. Values that do not fit
  // their kind are left to the full reader.
  bool Number(json& out) {
    const char* start = at_;
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    if (at_ == end_ || !IsDigit(*at_)) return false;
    if (*at_ == '0') {
      ++at_;
      if (at_ < end_ && IsDigit(*at_)) return false;
    } else {
      SkipDigits();
    }
    bool real = false;
    if (at_ < end_ && *at_ == '.') {
      ++at_;
      real = true;
      if (at_ == end_ || !IsDigit(*at_)) return false;
      SkipDigits();
    }
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      real = true;
      if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !IsDigit(*at_)) return false;
      SkipDigits();
    }
    if (real) {
      double value = 0;
      const auto read = std::from_chars(start, at_, value);
      if (read.ec != std::errc() || read.ptr != at_) return false;
      out = value;
    } else if (negative) {
      int64_t value = 0;
      const auto read = std::from_chars(start, at_, value);
      if (read.ec != std::errc() || read.ptr != at_) return false;
      out = value;
    } else {
      uint64_t value = 0;
      const auto read = std::from_chars(start, at_, value);
      if (read.ec != std::errc() || read.ptr != at_) return false;
      out = value;
    }
    return true;
  }

  bool Literal(const char* word) {
    const size_t length = std::strlen(word);
    if (static_cast<size_t>(end_ - at_) < length || std::memcmp(at_, word, length) != 0) return false;
    at_ += length;
    return true;
  }

  // A text, number, boolean or null.
  bool Scalar(json& out) {
    SkipSpace();
    if (at_ == end_) return false;
    switch (*at_) {
      case '"': {
        std::string text;
        if (!Text(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        out = true;
        return Literal("true");
      case 'f':
        out = false;
        return Literal("false");
      case 'n':
        out = nullptr;
        return Literal("null");
      default:
        return (*at_ == '-' || IsDigit(*at_)) && Number(out);
    }
  }
  bool Ignored() {
    json ignored;
    return Scalar(ignored);
  }

  // A key value: an integer 1 .. 2^31-1 written as plain digits.
  bool KeyNumber(int32_t& out) {
    SkipSpace();
    if (at_ == end_ || *at_ < '1' || *at_ > '9') return false;
    int64_t value = 0;
    for (int digits = 0; at_ < end_ && IsDigit(*at_); ++digits, ++at_) {
      if (digits == 10) return false;
      value = value * 10 + (*at_ - '0');
    }
    if (at_ < end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) return false;
    if (value > 2147483647) return false;
    out = static_cast<int32_t>(value);
    return true;
  }

  // A change's "pk": one key value or an object of key columns.
  bool ChangeKey(DeltaChange& change) {
    SkipSpace();
    if (at_ < end_ && *at_ != '{') return KeyNumber(change.pk);
    if (!Take('{')) return false;
    if (Take('}')) return true;
    std::string column;
    do {
      int32_t value = 0;
      if (!Key(column) || !KeyNumber(value) || !change.pkColumns.emplace(column, value).second) return false;
    } while (Take(','));
    return Take('}');
  }

  // A change's "row" or "fields": an object of plain values, as one JSON value.
 public:
  bool Body(json& out) {
    if (!Take('{')) return false;
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    if (!Take('}')) {
      std::string key;
      do {
        json value;
        if (!Key(key) || !Scalar(value) || !members.emplace(std::move(key), std::move(value)).second) return false;
      } while (Take(','));
      if (!Take('}')) return false;
    }
    return true;
  }

 private:
  // The same body checked as Body checks it, kept as its text from "{" to "}".
  bool BodyText(std::string_view& out) {
    SkipSpace();
    const char* start = at_;
    if (!Take('{')) return false;
    keys_.clear();
    if (!Take('}')) {
      do {
        std::string_view key;
        if (!TextView(key) || !Take(':') || !CheckScalar()) return false;
        keys_.push_back(key);
      } while (Take(','));
      if (!Take('}')) return false;
    }
    std::sort(keys_.begin(), keys_.end());
    if (std::adjacent_find(keys_.begin(), keys_.end()) != keys_.end()) return false;
    out = std::string_view(start, static_cast<size_t>(at_ - start));
    return true;
  }
  // A plain value as Scalar reads it, without keeping it.
  bool CheckScalar() {
    SkipSpace();
    if (at_ < end_ && *at_ == '"') {
      std::string_view text;
      return TextView(text);
    }
    json value;
    return Scalar(value);
  }

  bool Change(DeltaChange& change) {
    if (!Take('{')) return false;
    bool seenTable = false, seenAction = false, seenKey = false, seenRow = false, seenFields = false;
    json row, fields;
    std::string_view rowText, fieldsText;
    if (!Take('}')) {
      std::string key;
      do {
        if (!Key(key)) return false;
        if (key == "table") {
          if (!Once(seenTable) || !Text(change.table)) return false;
        } else if (key == "action") {
          if (!Once(seenAction) || !Text(change.action)) return false;
        } else if (key == "pk") {
          if (!Once(seenKey) || !ChangeKey(change)) return false;
        } else if (key == "row") {
          if (!Once(seenRow) || !(bodiesAsText_ ? BodyText(rowText) : Body(row))) return false;
        } else if (key == "fields") {
          if (!Once(seenFields) || !(bodiesAsText_ ? BodyText(fieldsText) : Body(fields))) return false;
        } else if (!Ignored()) {
          return false;
        }
      } while (Take(','));
      if (!Take('}')) return false;
    }
    if (!seenKey) return false;
    const bool insert = change.action == "insert", update = change.action == "update";
    if (bodiesAsText_) {
      if (insert) change.bodyText = rowText;
      if (update) change.bodyText = fieldsText;
    } else {
      if (insert && seenRow) change.row = std::make_shared<const json>(std::move(row));
      if (update && seenFields) change.fields = std::make_shared<const json>(std::move(fields));
    }
    return true;
  }

  bool Changes(std::vector<DeltaChange>& changes) {
    if (!Take('[')) return false;
    if (Take(']')) return true;
    // About one change per hundred bytes of the rest; the vector grows past that as needed.
    changes.reserve(static_cast<size_t>(end_ - at_) / 128);
    do {
      DeltaChange change;
      if (!Change(change)) return false;
      changes.push_back(std::move(change));
    } while (Take(','));
    return Take(']');
  }

 public:
  bool AtEnd() {
    SkipSpace();
    return at_ == end_;
  }

 private:
  const char* at_;
  const char* end_;
  const bool bodiesAsText_;
  std::vector<std::string_view> keys_;  // of the body being checked
};

}  // namespace

bool ReadPlainDeltaDocument(std::string_view text, DeltaDocument& document,
                            const std::shared_ptr<const std::string>& bodiesAsText) {
  DeltaDocument read;
  if (!PlainReader(text, bodiesAsText != nullptr).Document(read)) return false;
  read.text = bodiesAsText;
  document = std::move(read);
  return true;
}

bool ReadPlainDeltaBody(std::string_view text, nlohmann::json& body) {
  PlainReader reader(text, false);
  return reader.Body(body) && reader.AtEnd();
}

}  // namespace vellum_core
