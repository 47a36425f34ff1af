// Lens candidates and throw-ratio ranges: commercial ranges refined by the catalogue's formulas.
#include "optics/lens_candidates.h"

#include <algorithm>
#include <utility>

#include "optics/throw_ratio_formula.h"

namespace vellum_core {

// Looks at all four texts whatever the driver's mode. ThrowRatioRangeAtWidth uses it as a first
// gate; ApplyLensFormulas then checks the pair that belongs to the mode.
bool LensFormulaTexts::AnyGiven() const {
  return !formulaLWSW.empty() || !formulaLTSW.empty() || !formulaLWL.empty() || !formulaLTL.empty();
}

namespace {

// Width and distance in metres as the formulas take them, and the driving length.
struct DriverLengths {
  double widthM = 0;
  double distanceM = 0;
  double driving = 0;
};

// Only the driving length is filled and the other stays 0, so the formulas never see both. A width
// of 250 cm gives widthM 2.5, distanceM 0 and driving 2.5.
DriverLengths LengthsOf(const LensFormulaDriver& driver) {
  DriverLengths lengths;
  lengths.widthM = driver.distanceMode ? 0.0 : driver.widthCm / 100.0;
  lengths.distanceM = driver.distanceMode ? std::max(driver.distanceCm, 0.0) / 100.0 : 0.0;
  lengths.driving = driver.distanceMode ? lengths.distanceM : lengths.widthM;
  return lengths;
}

// One side of ApplyLensFormulas: the compiled formula evaluated with the bound values.
void ApplyOne(const std::string& formula, const LensFormulaBindings& bindings, double& side) {
  if (formula.empty()) return;
  double value = 0;
  // A formula that fails, or yields 0, a negative number or NaN, leaves the side as it was, so the
  // commercial value survives.
  if (CompiledLensFormulaFor(formula)->Evaluate(bindings, value) && value > 0) side = value;
}

// The two ends are evaluated independently, so the results may come out reversed. Ordering them is
// left to the caller.
void ApplyBound(const LensFormulaTexts& formulas, bool distanceMode, const LensFormulaBindings& bindings,
                double& minimum, double& maximum) {
  ApplyOne(distanceMode ? formulas.formulaLWL : formulas.formulaLWSW, bindings, minimum);
  ApplyOne(distanceMode ? formulas.formulaLTL : formulas.formulaLTSW, bindings, maximum);
}

}  // namespace

void ApplyLensFormulas(const LensFormulaTexts& formulas, const LensFormulaDriver& driver, double& minimum,
                       double& maximum) {
  const DriverLengths lengths = LengthsOf(driver);
  // Negated so that a NaN length also leaves both sides alone.
  if (!(lengths.driving > 0.001)) return;
  const std::string& wide = driver.distanceMode ? formulas.formulaLWL : formulas.formulaLWSW;
  const std::string& tele = driver.distanceMode ? formulas.formulaLTL : formulas.formulaLTSW;
  if (wide.empty() && tele.empty()) return;
  const LensFormulaBindings bindings =
      BindLensFormula(lengths.widthM, lengths.distanceM, driver.resolutionH, driver.resolutionV);
  ApplyBound(formulas, driver.distanceMode, bindings, minimum, maximum);
}

bool CollectLensCandidates(const std::vector<RelationRecord>& relations, int32_t projectorId,
                           const LensFormulaDriver& driver, std::vector<LensThrowRange>& out) {
  out.clear();
  if (projectorId < 1) return false;
  // Pointers into `relations`, needed only during this call: the candidates written to `out` are
  // plain values.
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
  return CollectLensCandidates(PrepareRelations(std::move(own)), projectorId, driver, out);
}

std::vector<PreparedRelation> PrepareRelations(std::vector<const RelationRecord*> own) {
  // Priority outranks the default flag: a non-default relation of priority 1 comes before a
  // default one of priority 2. The sort is stable so that full ties keep catalogue order.
  std::stable_sort(own.begin(), own.end(), [](const RelationRecord* a, const RelationRecord* b) {
    if (a->PriorityLensesRange != b->PriorityLensesRange) return a->PriorityLensesRange < b->PriorityLensesRange;
    if (a->IsDefault != b->IsDefault) return a->IsDefault;
    return a->CommercialRatioMin < b->CommercialRatioMin;
  });
  const auto compile = [](const std::string& formula) {
    return formula.empty() ? nullptr : CompiledLensFormulaFor(formula);
  };
  std::vector<PreparedRelation> prepared;
  prepared.reserve(own.size());
  for (const RelationRecord* r : own) {
    // The initialisers must follow the field order of PreparedRelation. The four formula pointers
    // share one type, so a swapped pair would still compile.
    prepared.push_back({r, compile(r->FormulaRatioLWSW), compile(r->FormulaRatioLTSW), compile(r->FormulaRatioLWL),
                        compile(r->FormulaRatioLTL)});
  }
  return prepared;
}

bool CollectLensCandidates(const std::vector<PreparedRelation>& prepared, int32_t projectorId,
                           const LensFormulaDriver& driver, std::vector<LensThrowRange>& out) {
  out.clear();
  if (projectorId < 1) return false;
  out.reserve(prepared.size());
  // The printed width and distance are bound once for all relations.
  const DriverLengths lengths = LengthsOf(driver);
  // The same threshold as in ApplyLensFormulas. At or below it each candidate keeps its commercial
  // range and the bindings are not used.
  const bool applies = lengths.driving > 0.001;
  LensFormulaBindings bindings;
  if (applies) bindings = BindLensFormula(lengths.widthM, lengths.distanceM, driver.resolutionH, driver.resolutionV);
  // Same acceptance rule as ApplyOne, on an already compiled formula. The raw pointer is only
  // borrowed; the PreparedRelation keeps the formula alive.
  const auto apply = [&bindings](const CompiledLensFormula* formula, double& side) {
    double value = 0;
    if (formula && formula->Evaluate(bindings, value) && value > 0) side = value;
  };
  for (const PreparedRelation& p : prepared) {
    double minimum = p.record->CommercialRatioMin;
    double maximum = p.record->CommercialRatioMax;
    if (applies) {
      apply(driver.distanceMode ? p.wideByDistance.get() : p.wideByWidth.get(), minimum);
      apply(driver.distanceMode ? p.teleByDistance.get() : p.teleByWidth.get(), maximum);
    }
    // Reordered because a formula can move one end past the other: a commercial 1.5 to 2.0 whose
    // tele formula gives 1.2 is stored as 1.2 to 1.5.
    out.push_back({p.record->IdLens, std::min(minimum, maximum), std::max(minimum, maximum), p.record->PriorityLensesRange});
  }
  return true;
}

// Picks one source for the range, then orders and clamps it. An automatic lens that finds no range
// ends at (1, 1) and false without trying the custom range, while a locked lens without its
// relation does fall through to it.
bool ThrowRatioRangeAtWidth(const ThrowRangeQuery& query, double& outMin, double& outMax) {
  double a = 1, b = 1;
  bool result = false;
  const bool catalogue = !query.custom && query.catalogueRecord;
  if (catalogue && !query.lensLocked) {
    bool haveMin = false, haveMax = false;
    double smallest = 0, largest = 0;
    if (query.candidates != nullptr) {
      for (const LensThrowRange& c : *query.candidates) {
        // Ends of 0 or below count as not given. The two ends may come from different lenses: 0.8
        // to 1.2 and 1.5 to 3.0 give 0.8 to 3.0, with the gap between them not excluded.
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
    // Fails for a null or empty list, and also when only one end is known, as with a sole
    // candidate of 0 to 1.8. The record's commercial range then stands in, without formulas.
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
    // `a` and `b` already hold the commercial ends, so an end without a usable formula value keeps
    // its own.
    if (query.useFormulas && query.formulas.AnyGiven()) ApplyLensFormulas(query.formulas, query.driver, a, b);
    result = true;
  } else if (query.customMin > 0.001 && query.customMax > 0.001) {
    a = query.customMin;
    b = query.customMax;
    result = true;
  }
  // The minimum is clamped first because the maximum is then raised to it: 0.005 and 0.008 both
  // become 0.01. Custom ends entered as 2.0 and 1.2 come out as 1.2 and 2.0.
  outMin = std::max(std::min(a, b), 0.01);
  outMax = std::max(std::max(a, b), outMin);
  return result;
}

}  // namespace vellum_core
