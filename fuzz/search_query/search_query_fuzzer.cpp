// Fuzz target: a query text (before the first newline) and a clause value (after it). Chips name
// valid, rising token indices; joining the tokens and tokenizing again gives the same tokens;
// removing chip i removes token i alone; rewriting a clause twice equals rewriting it once. The quick
// pick's terms of the query are never empty, hold no blank or tab and no 'A'..'Z', and every term
// is found in the query lower-cased.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "search/query_editing.h"
#include "search/query_language.h"
#include "search/search_texts.h"
#include "ui/search/quick_pick_dialog.h"

namespace {

bool SameTokens(const std::vector<vellum_core::QueryToken>& a, const std::vector<vellum_core::QueryToken>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].text != b[i].text || a[i].field != b[i].field || a[i].op != b[i].op || a[i].value != b[i].value ||
        a[i].hasOperator != b[i].hasOperator) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellum_core;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string query = input.substr(0, newline);
  const std::string value = newline == std::string::npos ? std::string() : input.substr(newline + 1);

  std::string lowered = query;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  size_t from = 0;
  for (const std::string& term : cinema::TokenizeCatalogQuery(query)) {
    if (term.empty() || term.find_first_of(" \tABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) __builtin_trap();
    const size_t at = lowered.find(term, from);
    if (at == std::string::npos) __builtin_trap();
    from = at + term.size();
  }

  const std::vector<QueryToken> tokens = TokenizeQuery(query);
  const QueryClauses clauses = BuildClauses(tokens);
  int32_t previous = -1;
  for (const QueryChip& chip : clauses.chips) {
    if (chip.tokenIndex <= previous || chip.tokenIndex >= static_cast<int32_t>(tokens.size())) __builtin_trap();
    previous = chip.tokenIndex;
  }
  for (const NumberClause& clause : clauses.numbers) {
    if (!std::isfinite(clause.value.first) || !std::isfinite(clause.value.second)) __builtin_trap();
  }

  if (!SameTokens(TokenizeQuery(JoinQueryTokens(tokens)), tokens)) __builtin_trap();

  for (size_t c = 0; c < clauses.chips.size() && c < 8; ++c) {
    const int32_t index = clauses.chips[c].tokenIndex;
    std::vector<QueryToken> expected = tokens;
    expected.erase(expected.begin() + index);
    const auto removed = RemoveChipFromQuery(query, index);
    if (!removed || !SameTokens(TokenizeQuery(*removed), expected)) __builtin_trap();
  }

  const std::string key = SearchFieldTable()[size % kSearchFieldCount].key;
  const std::string once = RewriteQueryClause(query, key, value);
  if (RewriteQueryClause(once, key, value) != once) __builtin_trap();

  double number = 0;
  if (ParseDecimal(value, number)) FormatNumberText(number);
  return 0;
}
