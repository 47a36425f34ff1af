// The field-query language: field table, tokenizer, number reading and the clauses of a token list.
#include "search/query_language.h"

#include <cmath>
#include <cstring>

#include "search/search_texts.h"

namespace vellum_core {
namespace {

using Category = SearchFieldCategory;

// A row's position must equal its id: the kSearchField constants and the switches over field ids
// in the matching code rely on these numbers, so inserting or reordering rows means changing them
// too. Keys stay lower case because a token's field part is lower-cased before the lookup compares
// it exactly.
const SearchField kFields[kSearchFieldCount] = {
    {"brand", 0, Category::Text, "", "Brand"},
    {"serie", 1, Category::Text, "", "Commercial series"},
    {"label", 2, Category::Text, "", "Projector label"},
    {"ref", 3, Category::Text, "", "Reference"},
    {"model", 4, Category::Text, "", "Model name"},
    {"chip", 5, Category::Text, "", "Chip technology"},
    {"lamp", 6, Category::Text, "", "Lamp type"},
    {"chassis", 7, Category::Text, "", "Chassis color"},
    {"mount", 8, Category::Text, "", "Lens mounting"},
    {"res", 9, Category::Text, "", "Resolution (e.g. 3840x2160)"},
    {"lumens", 10, Category::Number, "lm", "Brightness normal ISO (lm)"},
    {"lumensansi", 11, Category::Number, "lm", "Brightness normal ANSI (lm)"},
    {"ecolumens", 12, Category::Number, "lm", "Brightness eco ISO (lm)"},
    {"weight", 13, Category::Number, "kg", "Weight (kg)"},
    {"contrast", 14, Category::Number, "", "Contrast ratio"},
    {"power", 15, Category::Number, "W", "Power normal (W)"},
    {"width", 16, Category::Number, "m", "Width (m)"},
    {"height", 17, Category::Number, "m", "Height (m)"},
    {"depth", 18, Category::Number, "m", "Depth (m)"},
    {"refresh", 19, Category::Number, "Hz", "Refresh rate (Hz)"},
    {"stack", 20, Category::Number, "", "Max stack"},
    {"hpix", 21, Category::Number, "px", "Horizontal pixels"},
    {"vpix", 22, Category::Number, "px", "Vertical pixels"},
    {"quad", 23, Category::Option, "", "Quad Pixel Drive (yes/no)"},
    {"lens", 24, Category::Lens, "", "Compatible lens name"},
    {"lenstype", 25, Category::Lens, "", "Lens type"},
    {"throw", 26, Category::Lens, "", "Throw ratio (e.g. <0.8, 1.2-2.0)"},
    {"fvalue", 27, Category::Lens, "", "Lens aperture f/ (e.g. <2.8)"},
};

// Another spelling for a field. `key` must be the key of a kFields row, because the lookup
// replaces an alias once and then searches only that table.
struct Alias {
  const char* alias;
  const char* key;
};
const Alias kAliases[] = {{"f", "fvalue"},     {"tr", "throw"},        {"series", "serie"},      {"chiptech", "chip"},
                          {"lamptype", "lamp"}, {"resolution", "res"}, {"lensmount", "mount"}, {"qpd", "quad"}};

// Operators in the order the tokenizer tries them.
const char* const kOperators[] = {">=", "<=", "=", ">", "<", ":"};

// Leaves `wanted` untouched when the word is not recognised, so callers must test the result
// first; BuildClauses then drops the token. Blanks around the word and its case do not matter.
bool ReadOption(const std::string& value, bool& wanted) {
  const std::string v = LowerAscii(TrimBlanks(value));
  for (const char* yes : {"1", "y", "yes", "on", "true"}) {
    // The comma expression stores the answer and then returns true.
    if (v == yes) return wanted = true, true;
  }
  for (const char* no : {"0", "n", "no", "off", "false"}) {
    if (v == no) return wanted = false, true;
  }
  return false;
}

// Lens throw and aperture clauses: "=" and ":" both mean Equal.
ClauseOp LensDefaultOp(std::string_view op) {
  // This differs from NumberDefaultOp in its fallback: "throw:1.5" asks for exactly 1.5, while
  // "lumens:5000" asks for 5000 or more.
  if (op == ">=") return ClauseOp::AtLeast;
  if (op == "<=") return ClauseOp::AtMost;
  if (op == ">") return ClauseOp::Above;
  if (op == "<") return ClauseOp::Below;
  return ClauseOp::Equal;
}

// Equal takes the default branch. Between has no operator sign, so DescribeClause writes ranges
// itself before it gets here.
const char* OpText(ClauseOp op) {
  switch (op) {
    case ClauseOp::AtLeast: return ">=";
    case ClauseOp::AtMost: return "<=";
    case ClauseOp::Above: return ">";
    case ClauseOp::Below: return "<";
    default: return "=";
  }
}

}  // namespace

const SearchField* SearchFieldTable() { return kFields; }

const SearchField* LookupSearchField(std::string_view fieldText) {
  // An alias is swapped for its key first, so "tr" continues as "throw" and both spellings end at
  // the same row. The pointer returned refers to the static table and stays valid.
  for (const Alias& alias : kAliases) {
    if (fieldText == alias.alias) {
      fieldText = alias.key;
      break;
    }
  }
  for (const SearchField& field : kFields) {
    if (fieldText == field.key) return &field;
  }
  return nullptr;
}

// Splits at the earliest operator; the rest of the text, later operators included, becomes the
// value. In "throw:<0.8" the operator is ":" and the value "<0.8", whose own sign ParseClauseValue
// reads afterwards.
QueryToken MakeQueryToken(std::string text) {
  QueryToken token;
  size_t best = std::string::npos;
  size_t bestLength = 0;
  for (const char* op : kOperators) {
    const size_t at = text.find(op);
    // An operator at position 0 has no field name before it and is passed over, so "=abc" remains
    // a plain term.
    if (at == std::string::npos || at == 0) continue;
    const size_t length = std::strlen(op);
    // At the same position the longer operator wins: in "lumens>=5000" both ">=" and ">" start at
    // 6, and taking ">" would leave "=5000" as the value.
    if (at < best || (at == best && length > bestLength)) {
      best = at;
      bestLength = length;
    }
  }
  if (best != std::string::npos) {
    // Only the field is lower-cased; the value keeps its case because the chip shows it as typed.
    token.field = LowerAscii(std::string_view(text).substr(0, best));
    token.op = text.substr(best, bestLength);
    token.value = text.substr(best + bestLength);
    token.hasOperator = true;
  } else {
    token.value = text;
  }
  // The move comes last, since field, operator and value are all cut from `text` above.
  token.text = std::move(text);
  return token;
}

std::vector<QueryToken> TokenizeQuery(std::string_view text) {
  std::vector<QueryToken> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string collected;
    // The quote state starts afresh for each token. Quotes may open in the middle, so brand="two
    // words" is one token with the value: two words. A quote left open makes the token run to the
    // end of the text.
    bool quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        collected += c;
      }
    }
    // Dropped tokens take no index, so chip indices count only the tokens kept here.
    if (!collected.empty()) tokens.push_back(MakeQueryToken(std::move(collected)));
  }
  return tokens;
}

// Writes `number` only on success. Blanks around the number are accepted, blanks inside it are
// not.
bool ParseDecimal(std::string_view input, double& number) {
  const std::string text = TrimBlanks(input);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  int digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    ++digits;
  }
  // Point and comma are both decimal marks, never thousands separators: "1,5" reads as 1.5 and
  // "5,000" as 5.
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    double scale = 1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      scale *= 10;
      // Each decimal is divided by its own power of ten: "0.25" adds 2/10, then 5/100.
      value += (text[i++] - '0') / scale;
      ++digits;
    }
  }
  // Digits on either side of the mark are enough, so ".5" and "5." are numbers but "." is not.
  // Anything left unread, such as a unit or a second mark, rejects the whole text.
  if (digits == 0 || i != text.size() || !std::isfinite(value)) return false;
  number = negative ? -value : value;
  return true;
}

ClauseValue ParseClauseValue(std::string_view input, ClauseOp defaultOp) {
  ClauseValue result;
  const std::string value = TrimBlanks(input);
  if (value.empty()) return result;
  // The search starts at 1 so that a leading minus is a sign, not a range dash. Each dash is tried
  // until both sides read as numbers: "-5--2" splits at index 2 into -5 and -2.
  for (size_t at = 1; at + 1 < value.size(); ++at) {
    if (value[at] != '-') continue;
    double a = 0, b = 0;
    if (ParseDecimal(std::string_view(value).substr(0, at), a) && ParseDecimal(std::string_view(value).substr(at + 1), b)) {
      result.op = ClauseOp::Between;
      // The bounds are put in order, so "2.0-1.2" gives the same range as "1.2-2.0";
      // NumberSatisfies needs first <= second.
      result.first = a < b ? a : b;
      result.second = a < b ? b : a;
      result.valid = true;
      return result;
    }
  }
  // A sign inside the value overrides the operator of the token, which arrives as `defaultOp`.
  ClauseOp op = defaultOp;
  std::string_view number = value;
  // The two-character signs are tested first; otherwise "<=2" would be cut to "=2", which
  // ParseDecimal rejects.
  if (value.size() >= 2 && value.compare(0, 2, "<=") == 0) {
    op = ClauseOp::AtMost;
    number.remove_prefix(2);
  } else if (value.size() >= 2 && value.compare(0, 2, ">=") == 0) {
    op = ClauseOp::AtLeast;
    number.remove_prefix(2);
  } else if (value[0] == '<' || value[0] == '=' || value[0] == '>') {
    op = value[0] == '<' ? ClauseOp::Below : value[0] == '=' ? ClauseOp::Equal : ClauseOp::Above;
    number.remove_prefix(1);
  }
  double first = 0;
  // On failure the result keeps its defaults, op None and valid false.
  if (ParseDecimal(number, first)) {
    result.op = op;
    result.first = first;
    result.valid = true;
  }
  return result;
}

ClauseOp NumberDefaultOp(std::string_view op) {
  if (op == "<=") return ClauseOp::AtMost;
  if (op == ">") return ClauseOp::Above;
  if (op == "<") return ClauseOp::Below;
  if (op == "=") return ClauseOp::Equal;
  return ClauseOp::AtLeast;  // ">=" and ":"
}

// Sorts each token into the list of its category and adds its chip at the same moment, so a token
// that filters nothing shows no chip. Chips keep the token's index, which has gaps where tokens
// were dropped.
QueryClauses BuildClauses(const std::vector<QueryToken>& tokens) {
  QueryClauses out;
  for (size_t index = 0; index < tokens.size(); ++index) {
    const QueryToken& token = tokens[index];
    const auto chip = [&](const SearchField* field, const ClauseValue& value, bool option) {
      out.chips.push_back(QueryChip{DescribeClause(token, field, value, option), static_cast<int32_t>(index), field != nullptr});
    };
    // A field still waiting for its value, such as "brand=", does not filter.
    if (token.hasOperator && token.value.empty()) continue;
    const SearchField* field = token.hasOperator ? LookupSearchField(token.field) : nullptr;
    if (field == nullptr) {
      // With an unknown field the whole text becomes the term: "foo:bar" is searched as "foo:bar",
      // not as "bar".
      const std::string& term = token.hasOperator ? token.text : token.value;
      if (term.empty()) continue;
      out.freeTerms.push_back(LowerAscii(term));
      chip(nullptr, ClauseValue{}, false);
      continue;
    }
    switch (field->category) {
      case Category::Text:
        out.texts.push_back(TextClause{field->id, LowerAscii(token.value)});
        chip(field, ClauseValue{}, false);
        break;
      case Category::Number: {
        const ClauseValue value = ParseClauseValue(token.value, NumberDefaultOp(token.op));
        // The break leaves the switch before the clause and the chip are added; the Option and
        // Lens cases drop unreadable values the same way.
        if (!value.valid) break;
        out.numbers.push_back(NumberClause{field->id, value});
        chip(field, value, false);
        break;
      }
      case Category::Option: {
        bool wanted = false;
        if (!ReadOption(token.value, wanted)) break;
        out.options.push_back(OptionClause{field->id, wanted});
        chip(field, ClauseValue{}, wanted);
        break;
      }
      case Category::Lens: {
        LensClause clause;
        // Lens name and type compare text; throw and aperture are read as numbers although their
        // category is Lens.
        if (field->id == kSearchFieldLens || field->id == kSearchFieldLensType) {
          clause.kind = field->id == kSearchFieldLens ? LensClauseKind::Name : LensClauseKind::Type;
          clause.text = LowerAscii(token.value);
        } else {
          clause.kind = field->id == kSearchFieldThrow ? LensClauseKind::Throw : LensClauseKind::Aperture;
          clause.value = ParseClauseValue(token.value, LensDefaultOp(token.op));
          if (!clause.value.valid) break;
        }
        out.lenses.push_back(clause);
        // For a name or type clause the value is still the default one, which DescribeClause does
        // not look at.
        chip(field, clause.value, false);
        break;
      }
    }
  }
  return out;
}

std::string DescribeClause(const QueryToken& token, const SearchField* field, const ClauseValue& value, bool option) {
  if (field == nullptr) return "\"" + token.text + "\"";
  const std::string key = field->key;
  // Throw and aperture belong to the Lens category but are shown with an operator and a number,
  // like the Number fields.
  const bool numeric = field->category == Category::Number || field->id == kSearchFieldThrow ||
                       field->id == kSearchFieldFValue;
  if (field->category == Category::Option) return key + " = " + (option ? "yes" : "no");
  if (!numeric) return key + " = " + token.value;
  // The space belongs to the unit, so a field without one gets no trailing blank.
  const std::string unit = field->unit[0] != '\0' ? std::string(" ") + field->unit : std::string();
  if (value.op == ClauseOp::Between) {
    return key + " " + FormatNumberText(value.first) + " - " + FormatNumberText(value.second) + unit;
  }
  // Shows the operator as understood, not as typed: "lumens:5000" gets a chip with ">=".
  return key + " " + OpText(value.op) + " " + FormatNumberText(value.first) + unit;
}

}  // namespace vellum_core
