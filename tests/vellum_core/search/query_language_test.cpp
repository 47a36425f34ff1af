// The field-query language: tokens, numbers, clause values, clauses and chips, and the number texts.
#include "search/query_language.h"

#include <gtest/gtest.h>

#include <cmath>

#include "search/search_texts.h"

namespace vellum_core {
namespace {

// Follows a query from raw text to clauses and chips. TokenizeQuery cuts the text at blanks and
// splits each token into field, operator and value; BuildClauses sorts those tokens into text,
// number, option and lens clauses or free terms, and adds a chip for each token it keeps. The
// helper runs both steps and returns just the chip texts. Other tests check the pieces separately:
// field lookup, decimals, ranges, number formatting and case folding. Texts are compared exactly,
// so a change in spacing or rounding fails here.
std::vector<std::string> Chips(const std::string& query) {
  std::vector<std::string> texts;
  for (const QueryChip& chip : BuildClauses(TokenizeQuery(query)).chips) texts.push_back(chip.text);
  return texts;
}

TEST(QueryLanguage, TokenizerCutsAtBlanksOutsideQuotes) {
  const auto tokens = TokenizeQuery(" a\"b c\"d \t\"\" \"brand:foo bar\" brand:\"foo bar\" \"open end");
  // The lone pair of quotes gives no token, and the quote left open runs to the end of the text,
  // which makes four.
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0].text, "ab cd");
  EXPECT_FALSE(tokens[0].hasOperator);
  EXPECT_EQ(tokens[0].value, "ab cd");
  // Quoting the whole token or only its value gives the same result, because quotes are removed
  // before the operator is looked for.
  for (int i : {1, 2}) {
    EXPECT_EQ(tokens[i].text, "brand:foo bar");
    EXPECT_EQ(tokens[i].field, "brand");
    EXPECT_EQ(tokens[i].op, ":");
    EXPECT_EQ(tokens[i].value, "foo bar");
  }
  EXPECT_EQ(tokens[3].text, "open end");
}

TEST(QueryLanguage, OperatorIsTheFirstNotAtTheStartLongerWinsAtOnePlace) {
  struct Case {
    const char* token;
    const char* field;
    const char* op;
    const char* value;
  };
  // In "lumens:<5000" the colon comes first, so "<" stays in the value for ParseClauseValue to
  // read. In ">5000" the operator stands at the start with no field before it, so the whole token
  // is plain text.
  const Case cases[] = {{"Lumens>=5000", "lumens", ">=", "5000"},  {"lumens:<5000", "lumens", ":", "<5000"},
                        {"lumens=>=5000", "lumens", "=", ">=5000"}, {"w<=2", "w", "<=", "2"},
                        {">5000", "", "", ">5000"},                 {"a>b=c", "a", ">", "b=c"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const auto tokens = TokenizeQuery(c.token);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].field, c.field);
    EXPECT_EQ(tokens[0].op, c.op);
    EXPECT_EQ(tokens[0].value, c.value);
    EXPECT_EQ(tokens[0].hasOperator, c.op[0] != '\0');
  }
}

TEST(QueryLanguage, FieldsAreFoundExactlyOrThroughTheirAliases) {
  EXPECT_EQ(LookupSearchField("brand")->id, 0);
  EXPECT_EQ(LookupSearchField("series")->id, 1);
  EXPECT_EQ(LookupSearchField("qpd")->id, 23);
  EXPECT_EQ(LookupSearchField("f")->id, 27);
  EXPECT_EQ(LookupSearchField("tr")->id, 26);
  EXPECT_EQ(LookupSearchField("resolution")->id, 9);
  EXPECT_EQ(LookupSearchField("bran"), nullptr);
  // The lookup is case-sensitive; the tokenizer lowers field names beforehand, so "Brand=" typed
  // by a user is still found.
  EXPECT_EQ(LookupSearchField("Brand"), nullptr);
  // Each id equals its position in the table, so an id can serve as an index; a new field has to
  // keep this.
  for (int32_t i = 0; i < kSearchFieldCount; ++i) EXPECT_EQ(SearchFieldTable()[i].id, i);
}

TEST(QueryLanguage, DecimalsAreReadWithPointOrComma) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // One separator is allowed, with digits on at least one side of it. Blanks around the number are
  // trimmed, but an inner blank, an exponent or trailing text refuses the whole value.
  const Case cases[] = {{"5.", true, 5},    {".5", true, 0.5},   {"-,5", true, -0.5}, {"1,5", true, 1.5},
                        {" +7 ", true, 7},  {".", false, 0},     {"-", false, 0},     {"1e3", false, 0},
                        {"3840x2160", false, 0}, {"1 000", false, 0}, {"", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 0;
    EXPECT_EQ(ParseDecimal(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
  // A number that is not finite once read is refused.
  double value = 0;
  // 400 nines are far above the largest double, about 1.8e308.
  EXPECT_FALSE(ParseDecimal(std::string(400, '9'), value));
}

TEST(QueryLanguage, ClauseValuesReadRangesOperatorsAndDefaults) {
  struct Case {
    const char* text;
    ClauseOp op;
    double first, second;
    bool valid;
  };
  // Reversed bounds are put in order. In "-5--2" the first minus is a sign, the second separates
  // and the third is a sign again, which is also why "-3" is a single number and not a range.
  const Case cases[] = {{"1000-2000", ClauseOp::Between, 1000, 2000, true},
                        {"2000-1000", ClauseOp::Between, 1000, 2000, true},
                        {"-5--2", ClauseOp::Between, -5, -2, true},
                        {"<=3", ClauseOp::AtMost, 3, 0, true},
                        {">=3", ClauseOp::AtLeast, 3, 0, true},
                        {"<3", ClauseOp::Below, 3, 0, true},
                        {"=3", ClauseOp::Equal, 3, 0, true},
                        {">3", ClauseOp::Above, 3, 0, true},
                        {" 3 ", ClauseOp::Equal, 3, 0, true},
                        {"-3", ClauseOp::Equal, -3, 0, true},
                        {"abc", ClauseOp::None, 0, 0, false},
                        {"", ClauseOp::None, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The second argument is the operator used when the text brings none, as with " 3 "; one
    // written in the text replaces it.
    const ClauseValue v = ParseClauseValue(c.text, ClauseOp::Equal);
    EXPECT_EQ(v.valid, c.valid);
    EXPECT_EQ(v.op, c.op);
    EXPECT_DOUBLE_EQ(v.first, c.first);
    EXPECT_DOUBLE_EQ(v.second, c.second);
  }
}

TEST(QueryLanguage, TokensBecomeClausesFreeTermsAndChips) {
  // Token positions matter for the index check below: "Brand=PANA" is 0 and "lenstype=Zoom" is 10.
  const auto tokens = TokenizeQuery("Brand=PANA foo=bar lumens>=1000-2000 quad=maybe brand= short weight<2,5 f<2 tr:1.2 "
                                    "qpd=On lenstype=Zoom");
  const QueryClauses q = BuildClauses(tokens);
  ASSERT_EQ(q.texts.size(), 1u);
  // Text values are lowered here, although the token keeps the case that was typed.
  EXPECT_EQ(q.texts[0].value, "pana");
  // An unknown field is no error: the token is searched for as a whole, operator included.
  EXPECT_EQ(q.freeTerms, (std::vector<std::string>{"foo=bar", "short"}));
  ASSERT_EQ(q.numbers.size(), 2u);
  // The range in the value overrides the ">=" in front of it.
  EXPECT_EQ(q.numbers[0].value.op, ClauseOp::Between);
  EXPECT_EQ(q.numbers[1].value.op, ClauseOp::Below);
  EXPECT_DOUBLE_EQ(q.numbers[1].value.first, 2.5);
  ASSERT_EQ(q.options.size(), 1u);
  EXPECT_TRUE(q.options[0].wanted);
  ASSERT_EQ(q.lenses.size(), 3u);
  // The aliases f and tr lead to the aperture and throw clauses.
  EXPECT_EQ(q.lenses[0].kind, LensClauseKind::Aperture);
  EXPECT_EQ(q.lenses[1].kind, LensClauseKind::Throw);
  EXPECT_EQ(q.lenses[1].value.op, ClauseOp::Equal);
  EXPECT_EQ(q.lenses[2].kind, LensClauseKind::Type);
  std::vector<int32_t> indices;
  for (const QueryChip& chip : q.chips) indices.push_back(chip.tokenIndex);
  // "quad=maybe" (3) and "brand=" (4) are dropped without a chip.
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(q.chips[0].field);
  EXPECT_FALSE(q.chips[1].field);
}

TEST(QueryLanguage, ChipTexts) {
  EXPECT_EQ(Chips("Brand=Panasonic"), (std::vector<std::string>{"brand = Panasonic"}));
  EXPECT_EQ(Chips("lumens>25000"), (std::vector<std::string>{"lumens > 25 000 lm"}));
  // A range shows no operator, and its unit appears once at the end.
  EXPECT_EQ(Chips("weight:5-12.5"), (std::vector<std::string>{"weight 5 - 12.5 kg"}));
  // An operator inside the value replaces the one after the field name in the chip.
  EXPECT_EQ(Chips("lumens:<5000 lumens=>=5000"), (std::vector<std::string>{"lumens < 5 000 lm", "lumens >= 5 000 lm"}));
  // The chip shows the field's main key, so qpd appears as quad, and 0 reads as no.
  EXPECT_EQ(Chips("contrast=2000 qpd=0"), (std::vector<std::string>{"contrast = 2 000", "quad = no"}));
  EXPECT_EQ(Chips("bran=x a\"b c\"d"), (std::vector<std::string>{"\"bran=x\"", "\"ab cd\""}));
  // A known field with an unreadable number is dropped without a chip and does not become a free
  // term.
  EXPECT_EQ(Chips("throw=fast lumens>=abc fvalue<2.8"), (std::vector<std::string>{"fvalue < 2.8"}));
  EXPECT_EQ(Chips(" \t "), std::vector<std::string>{});
}

TEST(SearchTexts, NumberTexts) {
  // 123 456 checks that a digit count divisible by three gets no leading separator, and -0.4 that
  // a value rounded to zero loses its sign.
  const std::pair<double, const char*> grouped[] = {{0, "0"},           {999, "999"},        {1000, "1 000"},
                                                    {25000, "25 000"},  {-1500, "-1 500"},   {1234567, "1 234 567"},
                                                    {123456, "123 456"}, {-0.4, "0"}};
  for (const auto& [x, text] : grouped) EXPECT_EQ(FormatGroupedNumber(x), text) << x;
  // At most two decimals are kept and trailing zeros are cut: 0.126 becomes 0.13, while
  // 1.0000000001 becomes 1.
  const std::pair<double, const char*> plain[] = {{3, "3"},       {2.5, "2.5"},  {0.126, "0.13"},
                                                  {1.0000000001, "1"}, {0.75, "0.75"}, {-0.001, "0"}};
  for (const auto& [x, text] : plain) EXPECT_EQ(FormatNumberText(x), text) << x;
  EXPECT_EQ(FormatFixed(-0.0, 1), "0.0");
  EXPECT_EQ(FormatMeasure(0), "");
  EXPECT_EQ(FormatMeasure(-1), "");
  // A huge value is printed whole: 301 digits in 101 groups.
  const std::string huge = FormatGroupedNumber(1e300);
  EXPECT_EQ(huge.size(), 301u + 100u);
  // 301 is 1 + 100 * 3, so the first group holds a single digit.
  EXPECT_EQ(huge.substr(0, 2), "1 ");
}

TEST(SearchTexts, CaseFoldingCoversAsciiLettersOnly) {
  EXPECT_TRUE(ContainsNoCase("Panasonic PT", "sonic p"));
  EXPECT_TRUE(ContainsNoCase("", ""));
  EXPECT_FALSE(ContainsNoCase("\xC3\x89LAN", "\xC3\xA9"));  // É is not folded to é
  EXPECT_EQ(CompareNoCase("abc", "ABD"), -1);
  EXPECT_EQ(CompareNoCase("ABC", "abc"), 0);
  EXPECT_EQ(CompareNoCase("ab", "abc"), -1);
  // Read as a signed char, 0xFF would be -1 and sort before "a", which is 97.
  EXPECT_EQ(CompareNoCase("\xFF", "a"), 1);  // bytes compare unsigned
  EXPECT_EQ(TrimBlanks(" \t x y\t "), "x y");
}

}  // namespace
}  // namespace vellum_core
