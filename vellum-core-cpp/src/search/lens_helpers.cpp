// Lens and accessory tests over the search's lower-cased text memos.
#include "search/lens_helpers.h"

#include <string.h>

#include <algorithm>

namespace vellum_core {

// Tests single lenses and accessories against search terms and clauses, orders a model's lenses
// and builds accessory rows. Text tests end in a byte-wise substring search over memo texts that
// the catalogue hands out, so terms must arrive lower-cased too. Clause tests read F-numbers from
// the lens but throw ratios from the relation between model and lens, which the caller looks up
// and passes in. Nothing is kept between calls apart from what the catalogue itself holds.
bool ContainsLowered(const std::string& haystack, const std::string& term) {
  if (term.empty()) return true;
  return memmem(haystack.data(), haystack.size(), term.data(), term.size()) != nullptr;
}

// A term has to lie within one of the three texts; one that would span the end of the name and the
// start of the ref does not match.
bool LensMatchesTerm(SearchCatalogue& catalogue, const LensRecord& lens, const std::string& term) {
  const LensSearchTexts& texts = catalogue.Texts(lens);
  return ContainsLowered(texts.name, term) || ContainsLowered(texts.ref, term) || ContainsLowered(texts.model, term);
}

bool RangeMatchesClause(double lo0, double hi0, const ClauseValue& value) {
  // An end at or below 0 counts as missing, so with both missing there is nothing to compare and
  // even a loose clause fails.
  if (lo0 <= 0 && hi0 <= 0) return false;
  // Fills a missing end from the other and then orders the two: (1.2, 0) becomes 1.2 to 1.2, and
  // (2.0, 1.5) becomes 1.5 to 2.0.
  const double e = lo0 <= 0 ? hi0 : lo0;
  const double f = hi0 <= 0 && lo0 > 0 ? lo0 : hi0;
  const double lo = std::min(e, f);
  const double hi = std::max(e, f);
  const double a = value.first;
  // A clause holds when some value in the range meets it, so lower limits are tested against hi
  // and upper limits against lo. For the range 1.2 to 1.8, AtLeast 1.5 passes because 1.5 <= 1.8,
  // while Below 1.2 fails because 1.2 > 1.2 is false.
  switch (value.op) {
    case ClauseOp::AtLeast: return a <= hi;
    case ClauseOp::AtMost: return a >= lo;
    case ClauseOp::Above: return hi > a;
    case ClauseOp::Below: return a > lo;
    case ClauseOp::Equal:
    case ClauseOp::None: return lo <= a && a <= hi;
    // Two ranges overlap when each starts no later than the other ends; value.first must be the
    // lower bound.
    case ClauseOp::Between: return lo <= value.second && a <= hi;
  }
  return true;
}

bool LensMatchesClause(SearchCatalogue& catalogue, const LensRecord& lens, const RelationRecord* relation,
                       const LensClause& clause) {
  switch (clause.kind) {
    case LensClauseKind::Name:
      return LensMatchesTerm(catalogue, lens, clause.text);
    case LensClauseKind::Type: {
      const LensSearchTexts& texts = catalogue.Texts(lens);
      // The hasType test comes first because an empty clause text would otherwise match a lens
      // that has no type.
      return texts.hasType && ContainsLowered(texts.type, clause.text);
    }
    case LensClauseKind::Throw:
      // This check precedes the validity check, so a lens without a relation is rejected even when
      // the throw value is invalid.
      if (relation == nullptr) return false;
      if (!clause.value.valid) return true;
      return RangeMatchesClause(relation->CommercialRatioMin, relation->CommercialRatioMax, clause.value);
    case LensClauseKind::Aperture:
      if (!clause.value.valid) return true;
      return RangeMatchesClause(lens.MinFValue, lens.MaxFValue, clause.value);
  }
  return false;
}

std::vector<std::string> TermsMatchedByLenses(SearchCatalogue& catalogue, const std::vector<std::string>& freeTerms,
                                              const std::vector<const LensRecord*>& lenses) {
  std::vector<std::string> matched;
  for (const std::string& term : freeTerms) {
    // Skips a repeat of a term already matched; together with the break below, this keeps the
    // result free of duplicates.
    if (std::find(matched.begin(), matched.end(), term) != matched.end()) continue;
    for (const LensRecord* lens : lenses) {
      if (LensMatchesTerm(catalogue, *lens, term)) {
        matched.push_back(term);
        break;
      }
    }
  }
  return matched;
}

void SortLensesForModel(SearchCatalogue& catalogue, std::vector<const LensRecord*>& lenses, int32_t idProjector) {
  struct Keyed {
    int32_t priority;
    double min, max;
    const LensRecord* lens;
  };
  // Sort keys are fetched once per lens up front, so the comparator needs no relation lookups.
  std::vector<Keyed> keyed;
  keyed.reserve(lenses.size());
  for (const LensRecord* lens : lenses) {
    const RelationRecord* relation = catalogue.Snapshot().FindRelation(idProjector, lens->IdLens);
    // A lens without a relation gets priority 0 and therefore sorts ahead of lenses with a
    // positive priority.
    keyed.push_back(relation ? Keyed{relation->PriorityLensesRange, relation->CommercialRatioMin,
                                     relation->CommercialRatioMax, lens}
                             : Keyed{0, 0, 0, lens});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.min != b.min) return a.min < b.min;
    return a.max < b.max;
  });
  for (size_t i = 0; i < keyed.size(); ++i) lenses[i] = keyed[i].lens;
}

std::vector<std::string> TermsMatchedByAccessories(SearchCatalogue& catalogue, const std::vector<std::string>& freeTerms,
                                                   const std::vector<std::pair<int32_t, std::string>>& accessories) {
  std::vector<std::string> matched;
  for (const std::string& term : freeTerms) {
    if (std::find(matched.begin(), matched.end(), term) != matched.end()) continue;
    for (const auto& candidate : accessories) {
      const AccessoryRecord* accessory = catalogue.Snapshot().FindAccessory(candidate.first);
      if (accessory == nullptr) continue;
      const AccessorySearchTexts& texts = catalogue.Texts(*accessory);
      if (ContainsLowered(texts.label, term) || ContainsLowered(texts.ref, term) || ContainsLowered(texts.model, term)) {
        matched.push_back(term);
        break;
      }
    }
  }
  return matched;
}

void AddAccessoryRow(const ProjectorDatabase& snapshot, std::vector<AccessoryRow>& rows, int32_t idAccessory,
                     const std::string& note) {
  const AccessoryRecord* accessory = snapshot.FindAccessory(idAccessory);
  if (accessory == nullptr) return;
  AccessoryRow row;
  row.name = !accessory->Label.empty() ? accessory->Label : !accessory->Ref.empty() ? accessory->Ref : "Accessory";
  const LookupItem* type = snapshot.FindAccessoryType(accessory->IdAccessoryType);
  // An unknown type gives "-", whereas a known type with an empty label leaves the field empty,
  // which SpecSheetLines then replaces with "Accessory".
  row.type = type ? type->Label : "-";
  row.note = note;
  rows.push_back(std::move(row));
}

}  // namespace vellum_core
