// Lens candidates and throw-ratio ranges: commercial ranges refined by the catalogue's formulas.
#include "optics/lens_candidates.h"

#include <algorithm>
#include <utility>

#include "optics/throw_ratio_formula.h"

namespace vellum_core {

bool LensFormulaTexts::AnyGiven() const {
  return !formulaLWSW.empty() || !formulaLTSW.empty() || !formulaLWL.empty() || !formulaLTL.empty();
}

void ApplyLensFormulas(const LensFormulaTexts& formulas, const LensFormulaDriver& driver, double& minimum,
                       double& maximum) {
  const double widthM = driver.distanceMode ? 0.0 : driver.widthCm / 100.0;
  const double distanceM = driver.distanceMode ? std::max(driver.distanceCm, 0.0) / 100.0 : 0.0;
  const double driving = driver.distanceMode ? distanceM : widthM;
  if (!(driving > 0.001)) return;
  const std::string& wide = driver.distanceMode ? formulas.formulaLWL : formulas.formulaLWSW;
  const std::string& tele = driver.distanceMode ? formulas.formulaLTL : formulas.formulaLTSW;
  double value = 0;
  if (!wide.empty() && EvaluateLensFormula(wide, widthM, distanceM, driver.resolutionH, driver.resolutionV, value) &&
      value > 0) {
    minimum = value;
  }
  if (!tele.empty() && EvaluateLensFormula(tele, widthM, distanceM, driver.resolutionH, driver.resolutionV, value) &&
      value > 0) {
    maximum = value;
  }
}

bool CollectLensCandidates(const std::vector<RelationRecord>& relations, int32_t projectorId,
                           const LensFormulaDriver& driver, std::vector<LensThrowRange>& out) {
  out.clear();
  if (projectorId < 1) return false;
  std::vector<const RelationRecord*> own;
  for (const RelationRecord& r : relations) {
    if (r.IdProjector == projectorId) own.push_back(&r);
  }
  return CollectLensCandidates(std::move(own), projectorId, driver, out);
}

bool CollectLensCandidates(std::vector<const RelationRecord*> own, int32_t projectorId,
                           const LensFormulaDriver& driver, std::vector<LensThrowRange>& out) {
  out.clear();
  if (projectorId < 1) return false;
  std::stable_sort(own.begin(), own.end(), [](const RelationRecord* a, const RelationRecord* b) {
    if (a->PriorityLensesRange != b->PriorityLensesRange) return a->PriorityLensesRange < b->PriorityLensesRange;
    if (a->IsDefault != b->IsDefault) return a->IsDefault;
    return a->CommercialRatioMin < b->CommercialRatioMin;
  });
  out.reserve(own.size());
  for (const RelationRecord* r : own) {
    double minimum = r->CommercialRatioMin;
    double maximum = r->CommercialRatioMax;
    const LensFormulaTexts formulas{r->FormulaRatioLWSW, r->FormulaRatioLTSW, r->FormulaRatioLWL, r->FormulaRatioLTL};
    ApplyLensFormulas(formulas, driver, minimum, maximum);
    out.push_back({r->IdLens, std::min(minimum, maximum), std::max(minimum, maximum), r->PriorityLensesRange});
  }
  return true;
}

bool ThrowRatioRangeAtWidth(const ThrowRangeQuery& query, double& outMin, double& outMax) {
  double a = 1, b = 1;
  bool result = false;
  const bool catalogue = !query.custom && query.catalogueRecord;
  if (catalogue && !query.lensLocked) {
    bool haveMin = false, haveMax = false;
    double smallest = 0, largest = 0;
    if (query.candidates != nullptr) {
      for (const LensThrowRange& c : *query.candidates) {
        if (c.throwRatioMin > 0 && (!haveMin || c.throwRatioMin < smallest)) {
          smallest = c.throwRatioMin;
          haveMin = true;
        }
        if (c.throwRatioMax > 0 && (!haveMax || c.throwRatioMax > largest)) {
          largest = c.throwRatioMax;
          haveMax = true;
        }
      }
    }
    if (haveMin && haveMax && smallest <= largest) {
      a = smallest;
      b = largest;
      result = true;
    } else if (query.lensValid) {
      a = query.recordMin;
      b = query.recordMax;
      result = true;
    }
  } else if (catalogue && query.lensValid) {
    a = query.recordMin;
    b = query.recordMax;
    if (query.useFormulas && query.formulas.AnyGiven()) ApplyLensFormulas(query.formulas, query.driver, a, b);
    result = true;
  } else if (query.customMin > 0.001 && query.customMax > 0.001) {
    a = query.customMin;
    b = query.customMax;
    result = true;
  }
  outMin = std::max(std::min(a, b), 0.01);
  outMax = std::max(std::max(a, b), outMin);
  return result;
}

}  // namespace vellum_core
