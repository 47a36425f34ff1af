// Matching a model against a query, over the memoised links and lower-cased texts.
#include "search/query_matching.h"

#include <cmath>

#include "search/lens_helpers.h"
#include "search/search_texts.h"
#include "search/property_rows.h"

namespace vellum_core {
namespace {

// Accepts null, so the result of a snapshot lookup can be passed straight in; an id that is not
// found gives an empty text.
std::string LookupLabel(const LookupItem* item) { return item ? item->Label : std::string(); }

// Expects a clause value that was read successfully; None matches nothing. Between includes both
// bounds.
bool NumberSatisfies(double x, const ClauseValue& v) {
  switch (v.op) {
    case ClauseOp::AtLeast: return x >= v.first;
    case ClauseOp::AtMost: return x <= v.first;
    case ClauseOp::Above: return x > v.first;
    case ClauseOp::Below: return x < v.first;
    // Equality allows for rounding, relative to the number asked for: the tolerance is 0.01 at
    // 10000 and stays at 0.000001 for values up to 1.
    case ClauseOp::Equal: return std::fabs(x - v.first) <= 1e-6 * std::max(1.0, std::fabs(v.first));
    case ClauseOp::Between: return v.first <= x && x <= v.second;
    case ClauseOp::None: return false;
  }
  return false;
}

// `term` must already be lower-cased, because it is compared with the lower-cased memo texts as it
// stands.
bool AccessoryMatches(SearchCatalogue& catalogue, const AccessoryRecord& accessory, const std::string& term) {
  const AccessorySearchTexts& texts = catalogue.Texts(accessory);
  return ContainsLowered(texts.label, term) || ContainsLowered(texts.ref, term) || ContainsLowered(texts.model, term);
}

// The lower-cased text of a Text field; the model's own and brand and series texts come from the memo.
bool TextClauseHolds(SearchCatalogue& catalogue, const ProjectorRecord& model, const TextClause& clause) {
  const ModelSearchTexts& texts = catalogue.Texts(model);
  const std::string* memo = nullptr;
  switch (clause.fieldId) {
    case 0: memo = &texts.brand; break;
    case 1: memo = &texts.series; break;
    case 2: memo = &texts.label; break;
    case 3: memo = &texts.ref; break;
    case 4: memo = &texts.model; break;
    default: break;
  }
  // An empty text fails whatever the value, so a model without a series label does not match a
  // series clause.
  if (memo) return !memo->empty() && ContainsLowered(*memo, clause.value);
  // Fields 5 to 9 are not in the memo: their text is built on each call and keeps its case, hence
  // the comparison that ignores case.
  const std::string text = ModelFieldText(catalogue, model, clause.fieldId);
  return !text.empty() && ContainsNoCase(text, clause.value);
}

// A term of a lens or accessory text of the model: one search in the joined texts, or one per text
// for a term holding the NUL that joins them.
bool LinkedTextsMatchTerm(SearchCatalogue& catalogue, int32_t idProjector, const std::string& term) {
  // A term containing the NUL could match across the border of two joined texts, so it is tested
  // against each text separately.
  if (term.find('\0') == std::string::npos) return ContainsLowered(catalogue.LinkedText(idProjector), term);
  return AnyLensMatchesTerm(catalogue, idProjector, term) || AnyAccessoryMatchesTerm(catalogue, idProjector, term);
}

}  // namespace

// The ids are row numbers of the search field table, so the two must change together. Text is
// returned in its original case.
std::string ModelFieldText(SearchCatalogue& catalogue, const ProjectorRecord& m, int32_t fieldId) {
  const ProjectorDatabase& snapshot = catalogue.Snapshot();
  switch (fieldId) {
    case 0: return LookupLabel(snapshot.FindBrand(m.IdBrand));
    case 1: {
      const SeriesItem* series = snapshot.FindSeries(m.IdSerie);
      return series ? series->Label : std::string();
    }
    case 2: return m.Label;
    case 3: return m.Ref;
    case 4: return m.Model3DName;
    case 5: return LookupLabel(snapshot.FindChipTechnology(ReadDecimalId(m.IdChipTechnology)));
    case 6: return LookupLabel(snapshot.FindLampType(ReadDecimalId(m.IdLampType)));
    case 7: return LookupLabel(snapshot.FindChassisColor(m.IdChassisColor));
    case 8: return LookupLabel(snapshot.FindLensMounting(m.IdLensMounting));
    // Gives for example "3840x2160". Since clauses look for a part of the text, "res=3840" finds
    // it too.
    case 9: return std::to_string(m.MatrixH) + "x" + std::to_string(m.MatrixV);
    default: return std::string();
  }
}

// Negative means that there is no number; ModelMatches relies on this for the -1 returned for
// other ids as well as for negative record values.
double ModelFieldNumber(const ProjectorRecord& m, int32_t fieldId) {
  switch (fieldId) {
    case 10: return m.LumensNormalISO;
    case 11: return m.LumensNormalANSI;
    case 12: return m.LumensEcoISO;
    case 13: return m.Weight;
    case 14: return m.ContrastRatio;
    case 15: return m.PowerNormal220;
    case 16: return m.Width;
    case 17: return m.Height;
    case 18: return m.Depth;
    case 19: return m.RefreshRate;
    case 20: return m.StackMaxWNF;
    case 21: return m.MatrixH;
    case 22: return m.MatrixV;
    default: return -1;
  }
}

bool AnyLensMatchesTerm(SearchCatalogue& catalogue, int32_t idProjector, const std::string& term) {
  for (const LensRecord* lens : catalogue.Links(idProjector).lenses) {
    if (LensMatchesTerm(catalogue, *lens, term)) return true;
  }
  return false;
}

// Tries the model's own accessories first, then those listed for each of its lenses, and stops at
// the first match.
bool AnyAccessoryMatchesTerm(SearchCatalogue& catalogue, int32_t idProjector, const std::string& term) {
  const ModelLinks& links = catalogue.Links(idProjector);
  for (const AccessoryRecord* accessory : links.ownAccessories) {
    if (AccessoryMatches(catalogue, *accessory, term)) return true;
  }
  for (const auto& perLens : links.relationAccessories) {
    for (const AccessoryRecord* accessory : perLens) {
      if (AccessoryMatches(catalogue, *accessory, term)) return true;
    }
  }
  return false;
}

// Clauses are not spread over several lenses: with "throw<1 fvalue<2.8", a lens of throw 0.8 and
// f/3.5 beside one of throw 1.5 and f/2.4 does not match. A model without lenses fails as soon as
// there is a lens clause.
bool MatchLensClauses(SearchCatalogue& catalogue, int32_t idProjector, const std::vector<LensClause>& clauses) {
  if (clauses.empty()) return true;
  const ModelLinks& links = catalogue.Links(idProjector);
  for (size_t i = 0; i < links.lenses.size(); ++i) {
    bool all = true;
    for (const LensClause& clause : clauses) {
      // lenses and relations are parallel lists: entry i of both describes the same pair of model
      // and lens, so one index must serve both.
      if (!LensMatchesClause(catalogue, *links.lenses[i], links.relations[i], clause)) {
        all = false;
        break;
      }
    }
    if (all) return true;
  }
  return false;
}

bool ModelMatches(SearchCatalogue& catalogue, const ProjectorRecord& model, const QueryClauses& clauses) {
  // Every clause must hold; the cheap number and option tests go first, so the text searches only
  // run on the models they leave.
  for (const NumberClause& clause : clauses.numbers) {
    const double x = ModelFieldNumber(model, clause.fieldId);
    // The sign is tested first because a missing number of -1 would otherwise satisfy a clause
    // such as "weight<10".
    if (x < 0 || !NumberSatisfies(x, clause.value)) return false;
  }
  for (const OptionClause& clause : clauses.options) {
    // Compares with the answer wanted, so "quad=no" keeps only models without the drive. The field
    // id is not looked at, as quad is the only Option row in the table.
    if (model.HasQuadPixelDrive != clause.wanted) return false;
  }
  // The model's texts are fetched only when there are terms to look for, and once for all of them.
  if (!clauses.freeTerms.empty()) {
    const ModelSearchTexts& texts = catalogue.Texts(model);
    for (const std::string& term : clauses.freeTerms) {
      // Each term may be found in a different text, but every term must be found somewhere. The
      // lens and accessory texts come last in the chain, so they are searched only when the
      // model's own texts, brand and series do not contain the term.
      if (ContainsLowered(texts.label, term) || ContainsLowered(texts.ref, term) || ContainsLowered(texts.model, term) ||
          ContainsLowered(texts.brand, term) || ContainsLowered(texts.series, term) ||
          LinkedTextsMatchTerm(catalogue, model.IdProjector, term)) {
        continue;
      }
      return false;
    }
  }
  for (const TextClause& clause : clauses.texts) {
    if (!TextClauseHolds(catalogue, model, clause)) return false;
  }
  // Reached only when everything else holds, so the walk over the lenses is spared for models
  // already rejected.
  return MatchLensClauses(catalogue, model.IdProjector, clauses.lenses);
}

}  // namespace vellum_core
