// Single-lens and single-accessory tests of the search: a lens or accessory against a free term, a
// lens against a lens clause, the free terms a list matches, the order of a model's lenses and the
// making of an accessory row. They read the search's snapshot and keep no state of their own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/catalogue_records.h"
#include "search/lens_accessory_rows.h"
#include "search/query_language.h"
#include "search/search_catalogue.h"

namespace vellum_core {

// True when `haystack` (already lower-cased) contains `term`; an empty term is contained everywhere.
bool ContainsLowered(const std::string& haystack, const std::string& term);

// The lower-cased term is in the lens's display name, Ref or Model3DName.
bool LensMatchesTerm(SearchCatalogue& catalogue, const LensRecord& lens, const std::string& term);

// The lens, with its relation to the model (null when there is none), satisfies one lens clause:
// Name and Type by text; Throw and Aperture when some value of the lens's range satisfies the clause
// (an invalid value accepts every lens, a throw clause needs a relation).
bool LensMatchesClause(SearchCatalogue& catalogue, const LensRecord& lens, const RelationRecord* relation,
                       const LensClause& clause);

// The range test of (lo0, hi0) against a clause value: false when both ends are <= 0; a missing end
// takes the other.
bool RangeMatchesClause(double lo0, double hi0, const ClauseValue& value);

// The free terms, in order and each once, that at least one lens of the list matches.
std::vector<std::string> TermsMatchedByLenses(SearchCatalogue& catalogue, const std::vector<std::string>& freeTerms,
                                              const std::vector<const LensRecord*>& lenses);

// Orders a model's lenses by the relation's PriorityLensesRange, CommercialRatioMin and
// CommercialRatioMax, ascending (0 for a lens without relation); not stable.
void SortLensesForModel(SearchCatalogue& catalogue, std::vector<const LensRecord*>& lenses, int32_t idProjector);

// The free terms, in order and each once, that the Label, Ref or Model3DName of at least one listed
// accessory (id, note) contains; ids the catalogue does not hold are skipped.
std::vector<std::string> TermsMatchedByAccessories(SearchCatalogue& catalogue, const std::vector<std::string>& freeTerms,
                                                   const std::vector<std::pair<int32_t, std::string>>& accessories);

// Appends the row of an accessory to `rows`; nothing for an id the catalogue does not hold.
void AddAccessoryRow(const ProjectorDatabase& snapshot, std::vector<AccessoryRow>& rows, int32_t idAccessory,
                     const std::string& note);

}  // namespace vellum_core
