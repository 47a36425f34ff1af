// The field-query language of the search: the table of search fields with their aliases, the
// tokenizer, number and clause-value reading, and the clauses, free terms and chips a token list
// gives. Nothing here reads the catalogue; pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum_core {

enum class SearchFieldCategory : int32_t { Text = 0, Number = 1, Option = 2, Lens = 3 };

struct SearchField {
  const char* key = "";  // lower case
  int32_t id = 0;        // its row in the table
  SearchFieldCategory category = SearchFieldCategory::Text;
  const char* unit = "";
  const char* label = "";
};

constexpr int32_t kSearchFieldCount = 28;
// Field ids the search names in code.
constexpr int32_t kSearchFieldBrand = 0;
constexpr int32_t kSearchFieldLumens = 10;
constexpr int32_t kSearchFieldQuad = 23;
constexpr int32_t kSearchFieldLens = 24;
constexpr int32_t kSearchFieldLensType = 25;
constexpr int32_t kSearchFieldThrow = 26;
constexpr int32_t kSearchFieldFValue = 27;

// The 28 rows, in table order (ids 0..27).
const SearchField* SearchFieldTable();

// The field of a lower-cased key or alias ("f", "tr", "series", "chiptech", "lamptype", "resolution",
// "lensmount", "qpd"); exact and case-sensitive; null for anything else.
const SearchField* LookupSearchField(std::string_view fieldText);

struct QueryToken {
  std::string text;      // the token without its double quotes, case as typed
  std::string field;     // text before the operator, lower-cased; empty without operator
  std::string op;        // the operator's text; empty without operator
  std::string value;     // text after the operator as typed; the whole text without operator
  bool hasOperator = false;
};

// Cuts the text into tokens at spaces and tabs outside double quotes; quotes toggle and vanish;
// tokens that are empty without their quotes are dropped.
std::vector<QueryToken> TokenizeQuery(std::string_view text);

// The token of an unquoted token text: field, operator and value found as the tokenizer does.
QueryToken MakeQueryToken(std::string text);

// Reads [+|-]digits[(.|,)digits] after trimming blanks, with at least one digit; false for anything
// else and for a number that is not finite once read (hundreds of digits).
bool ParseDecimal(std::string_view text, double& number);

enum class ClauseOp : int32_t { AtLeast = 0, AtMost = 1, Above = 2, Below = 3, Equal = 4, Between = 5, None = 6 };

struct ClauseValue {
  ClauseOp op = ClauseOp::None;
  double first = 0;
  double second = 0;  // Between only
  bool valid = false;
};

// A range "a-b" (Between, ordered), else a leading "<=", ">=", "<", "=" or ">" and a number, else a
// number with `defaultOp`; not valid when nothing can be read.
ClauseValue ParseClauseValue(std::string_view value, ClauseOp defaultOp);

struct TextClause {
  int32_t fieldId = 0;
  std::string value;  // lower-cased
};
struct NumberClause {
  int32_t fieldId = 0;
  ClauseValue value;  // always valid
};
struct OptionClause {
  int32_t fieldId = 0;
  bool wanted = false;
};
enum class LensClauseKind : int32_t { Name = 0, Type = 1, Throw = 3, Aperture = 4 };
struct LensClause {
  LensClauseKind kind = LensClauseKind::Name;
  std::string text;  // lower-cased, Name and Type
  ClauseValue value;  // Throw and Aperture
};

struct QueryChip {
  std::string text;
  int32_t tokenIndex = 0;  // position in the TokenizeQuery list of the same query
  bool field = false;      // a field clause; false for a free term
};

// Everything one query asks, in query order.
struct QueryClauses {
  std::vector<TextClause> texts;
  std::vector<NumberClause> numbers;
  std::vector<OptionClause> options;
  std::vector<LensClause> lenses;
  std::vector<std::string> freeTerms;  // lower-cased
  std::vector<QueryChip> chips;        // one per token taken, token indices rising
};

// The clauses, free terms and chips of a token list; tokens whose value cannot be read are dropped
// without a chip.
QueryClauses BuildClauses(const std::vector<QueryToken>& tokens);

// The op a Number field takes from the token's operator (":" is AtLeast).
ClauseOp NumberDefaultOp(std::string_view op);

// The chip text of a token: a quoted free term, "key = value", "key = yes|no", "key op number unit" or
// "key a - b unit". `field` is null for a free term.
std::string DescribeClause(const QueryToken& token, const SearchField* field, const ClauseValue& value, bool option);

}  // namespace vellum_core
