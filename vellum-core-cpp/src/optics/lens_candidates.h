// Lens throw ranges of a catalogue projector: the candidate lenses with their throw-ratio ranges at
// an image width (the commercial range, or the catalogue formulas where they give values), and the
// throw-ratio range a projector's lens choice allows. Pure functions over plain values; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_records.h"

namespace vellum_core {

// One candidate lens of a projector.
struct LensThrowRange {
  int32_t lensId = 0;
  double throwRatioMin = 0;  // never above throwRatioMax; 0 or below where the catalogue gives none
  double throwRatioMax = 0;
  int32_t priority = 0;  // PriorityLensesRange of the relation
};

// The four formula texts of a projector-lens pair: wide (W) and tele (T) end, by image width (SW)
// or by throw distance (L).
struct LensFormulaTexts {
  std::string formulaLWSW;
  std::string formulaLTSW;
  std::string formulaLWL;
  std::string formulaLTL;

  bool AnyGiven() const;
};

// What the formulas are evaluated at: in distance mode (input mode 2) the throw distance drives
// them, otherwise the image width. Lengths in cm.
struct LensFormulaDriver {
  bool distanceMode = false;
  double widthCm = 0;
  double distanceCm = 0;
  int32_t resolutionH = 1920;
  int32_t resolutionV = 1080;
};

// Replaces `minimum` with the wide-end formula and `maximum` with the tele-end formula where the
// formula text is given, evaluates and yields a value above 0, and the driving length (width, or
// max(distance, 0), in metres) exceeds 0.001 m. Sides without such a value keep what they hold.
void ApplyLensFormulas(const LensFormulaTexts& formulas, const LensFormulaDriver& driver, double& minimum,
                       double& maximum);

// Replaces `out` with one candidate per relation of the projector: sorted by priority ascending, then
// default relations first, then commercial minimum ascending (ties keep catalogue order); each range
// the commercial one with the formulas applied, stored with minimum no larger than maximum.
// False, with `out` empty, when projectorId is below 1.
bool CollectLensCandidates(const std::vector<RelationRecord>& relations, int32_t projectorId,
                           const LensFormulaDriver& driver, std::vector<LensThrowRange>& out);
// The same over the projector's own relations, already picked out (in catalogue order).
bool CollectLensCandidates(std::vector<const RelationRecord*> own, int32_t projectorId,
                           const LensFormulaDriver& driver, std::vector<LensThrowRange>& out);

class CompiledLensFormula;

// A relation with its four formulas compiled (null where the text is empty), so candidates can be
// collected again and again without looking the formula texts up. Valid while its snapshot lives.
struct PreparedRelation {
  const RelationRecord* record = nullptr;
  std::shared_ptr<const CompiledLensFormula> wideByWidth, teleByWidth, wideByDistance, teleByDistance;
};

// The projector's own relations (in catalogue order) sorted as CollectLensCandidates sorts them,
// with their formulas compiled. Any thread.
std::vector<PreparedRelation> PrepareRelations(std::vector<const RelationRecord*> own);
// CollectLensCandidates over prepared relations: the same candidates, in the same order.
bool CollectLensCandidates(const std::vector<PreparedRelation>& prepared, int32_t projectorId,
                           const LensFormulaDriver& driver, std::vector<LensThrowRange>& out);

// What decides the throw-ratio range of one projector (parameter ids in brackets).
struct ThrowRangeQuery {
  bool custom = false;           // custom projector (5000 not 0)
  double customMin = 0;          // 5004
  double customMax = 0;          // 5005
  bool catalogueRecord = false;  // a valid model record is at hand
  bool lensValid = false;        // the record found its projector-lens relation
  double recordMin = 0.8;        // the record's commercial range
  double recordMax = 1.5;
  LensFormulaTexts formulas;  // the record's formulas
  bool lensLocked = false;    // 4007
  bool useFormulas = false;   // 2012, for a locked lens
  LensFormulaDriver driver;   // input mode 2001, distance 2003, the width, the record's resolution
  // The candidates at the width; read for a catalogue record with an automatic lens (the caller
  // collects them then, with the record's resolution).
  const std::vector<LensThrowRange>* candidates = nullptr;
};

// The throw-ratio range the lens choice allows: over all candidates for an automatic lens, the
// record's lens (with its formulas when asked) for a locked one, else the custom range. Both outputs
// are always written: minimum at least 0.01, maximum at least the minimum; (1, 1) and false when no
// range applies.
bool ThrowRatioRangeAtWidth(const ThrowRangeQuery& query, double& outMin, double& outMax);

}  // namespace vellum_core
