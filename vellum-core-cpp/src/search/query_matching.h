// Matching one catalogue model against the clauses and free terms of a query: cheap tests first
// (free terms on the model's own texts, text, number and option clauses), the walk over lenses and
// accessories last. All lookups go to the search's snapshot; matching builds no SQL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_records.h"
#include "search/query_language.h"
#include "search/search_catalogue.h"

namespace vellum_core {

// The text a Text field (ids 0..9) compares against; empty when the lookup finds nothing and for
// other ids.
std::string ModelFieldText(SearchCatalogue& catalogue, const ProjectorRecord& model, int32_t fieldId);

// The model's number for a Number field (ids 10..22); -1 for other ids.
double ModelFieldNumber(const ProjectorRecord& model, int32_t fieldId);

// True when the model satisfies every free term and every clause.
bool ModelMatches(SearchCatalogue& catalogue, const ProjectorRecord& model, const QueryClauses& clauses);

// True without lens clauses; otherwise when ONE compatible lens satisfies ALL of them.
bool MatchLensClauses(SearchCatalogue& catalogue, int32_t idProjector, const std::vector<LensClause>& clauses);

// Some compatible lens matches the lower-cased term.
bool AnyLensMatchesTerm(SearchCatalogue& catalogue, int32_t idProjector, const std::string& term);

// Some accessory of the model, or of one of its lens pairs, matches the lower-cased term.
bool AnyAccessoryMatchesTerm(SearchCatalogue& catalogue, int32_t idProjector, const std::string& term);

}  // namespace vellum_core
