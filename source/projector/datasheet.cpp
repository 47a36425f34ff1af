// Datasheet lines from the catalogue records, the info sheet, the throw-ratio scale's bars and range,
// and the throw-ratio colour ramp.
#include "projector/datasheet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>

#include "common/number_text.h"
#include "projector/pass_snapshot.h"
#include "projector/datasheet_texts.h"
#include "projector/lens_ranges.h"
#include "projector/projector_params.h"
#include "ui/gadgets/am_gadgets.h"

namespace cinema {

using vellum_core::FormatInCLocale;

namespace {

// A colour at a position on the 0 to 1 scale that ThrowRatioColour computes from the ratio's
// logarithm.
struct RampStop {
  Float position;
  Vector colour;
};

// Positions must rise from 0 to 1, because the lookup walks them in order and blends neighbouring
// stops. Low ratios are blue, middle ones green, high ones red.
constexpr RampStop kRamp[] = {{0.0, {0.26, 0.45, 0.95}},
                              {0.28, {0.22, 0.72, 0.85}},
                              {0.5, {0.45, 0.8, 0.45}},
                              {0.72, {0.95, 0.68, 0.28}},
                              {1.0, {0.9, 0.3, 0.3}}};

// The first run of decimal digits in a text as a number (0 without digits), saturating at the
// largest Int32.
Int32 FirstNumberIn(const std::string& text) {
  // Everything before the first digit is skipped, a minus sign included: "12;7" gives 12 and "-3"
  // gives 3.
  std::size_t i = 0;
  while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
  // Held in 64 bits because the product is formed before the limit applies. The value never
  // exceeds INT32_MAX before a step, so ten times it plus 9 still fits, and further digits leave
  // it at the limit.
  Int64 value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<Int64>(value * 10 + (text[i] - '0'), INT32_MAX);
  }
  return static_cast<Int32>(value);
}

// A catalogue text as a line: "-" when empty, else cut to 255 bytes (never inside a UTF-8
// sequence). Only catalogue texts are cut; the number lines stay whole, so no value is shown cut.
std::string CatalogueText(const std::string& text) { return CutUtf8(DashIfEmpty(text), 255); }

// Covers both gaps: an id without a record gives a null item, and a record with an empty label
// goes through the dash rule of CatalogueText.
std::string LabelOf(const vellum_core::LookupItem* item) { return item ? CatalogueText(item->Label) : "-"; }

// A catalogue measure: below 0 or not finite reads -1 (absent).
Float Measure(Float value) { return std::isfinite(value) ? value : -1; }

// A value of a slash-separated line, or "-" when the catalogue lacks it.
std::string PartOrDash(const char* format, Float value) {
  // Expects a value that went through Measure. Zero is printed as a number; only a negative value
  // becomes the dash.
  return value < 0 ? std::string("-") : FormatInCLocale(format, value);
}

// The lines of a projector and lens in a snapshot, made once per snapshot and choice on this thread
// as host texts: they depend on nothing else, and every derived-values pass compares them with what
// is stored (and, when they differ, stores a shared copy). The lines of another snapshot are dropped
// as soon as a new one is seen.
struct DatasheetLine {
  // Built from the text beside it. Keeping the stored form lets BuildDatasheetText recognise its
  // own earlier line by pointer alone.
  GeData data;  // the text as stored, shared by every copy
  String text;  // the same text, compared with a stored one without copying this side
};

// The snapshot must not be null. The returned reference points into the memo and stays valid only
// until a later call on this thread clears it, so use it before asking for another choice.
const std::array<DatasheetLine, 24>& LinesOf(const std::shared_ptr<const vellum_core::ProjectorDatabase>& snapshot,
                                             Int32 projectorId, Int32 lensId) {
  struct Memo {
    // A weak pointer, so the memo does not keep a replaced catalogue in memory.
    std::weak_ptr<const vellum_core::ProjectorDatabase> snapshot;
    std::map<std::pair<Int32, Int32>, std::array<DatasheetLine, 24>> lines;
  };
  // One memo per thread, so no lock is needed.
  thread_local Memo memo;
  // An expired pointer locks to null and so differs from any live snapshot, even one allocated at
  // the same address. The 4096 limit bounds memory by dropping all entries at once; they are
  // simply rebuilt on demand.
  if (memo.snapshot.lock() != snapshot || memo.lines.size() >= 4096) {
    memo.snapshot = snapshot;
    memo.lines.clear();
  }
  // One lookup both finds and inserts. Map nodes do not move, so adding other choices leaves
  // earlier references intact.
  const auto [it, added] = memo.lines.try_emplace({projectorId, lensId});
  if (added) {
    std::array<std::string, 24> lines;
    // The result is ignored on purpose: for an unknown projector all lines are dashes, and that
    // answer is worth keeping too.
    MakeDatasheetLines(*snapshot, projectorId, lensId, lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      it->second[i].text = HostText(lines[i]);
      it->second[i].data = GeData(it->second[i].text);
    }
  }
  return it->second;
}

}  // namespace

// Ratios are placed by logarithm, 0.3 at 0 and 15 at 1, so equal factors cover equal stretches of
// the ramp. A ratio of 1.5 gives ln 5 / ln 50, about 0.41, which lies between the stops 0.28 and
// 0.5 and is blended about 60 % towards the second.
Vector ThrowRatioColour(Float throwRatio) {
  const Float ratio = std::isfinite(throwRatio) ? throwRatio : 1e-4;
  Float t = std::log(std::max(ratio, 1e-4) / 0.3) / std::log(50.0);
  t = std::clamp(t, 0.0, 1.0);
  // The walk ends at the second-last stop, so the next stop always exists. At t = 1 the last
  // segment is used with a full blend.
  std::size_t segment = 0;
  while (segment + 2 < std::size(kRamp) && t > kRamp[segment + 1].position) ++segment;
  const RampStop& lower = kRamp[segment];
  const RampStop& upper = kRamp[segment + 1];
  // Two stops at one position would otherwise divide by zero.
  const Float span = upper.position - lower.position;
  const Float f = span > 0 ? (t - lower.position) / span : 0;
  return lower.colour + (upper.colour - lower.colour) * f;
}

std::string AspectLine(const vellum_core::ProjectorRecord& projector) {
  // Rounds to a whole number, with 0 meaning absent. The cap at 1e9 comes before the rounding so
  // that a huge value cannot overflow the conversion.
  const auto rounded = [](Float v) -> Int64 {
    if (!std::isfinite(v) || v <= 0) return 0;
    return static_cast<Int64>(std::llround(std::min(v, 1e9)));
  };
  Int64 h = rounded(projector.ImageRatioH);
  Int64 v = rounded(projector.ImageRatioV);
  // The catalogue ratio counts only when both halves are present; otherwise the pixel matrix
  // supplies the pair.
  if (!(h > 0 && v > 0) && projector.MatrixH > 0 && projector.MatrixV > 0) {
    // Both sides are positive here, so the divisor is at least 1. 3840 x 2160 has the divisor 240
    // and gives 16:9.
    const Int64 divisor = std::gcd<Int64, Int64>(projector.MatrixH, projector.MatrixV);
    h = projector.MatrixH / divisor;
    v = projector.MatrixV / divisor;
    // 1920 x 1200 reduces to 8:5, but the format is commonly written 16:10. Only a ratio derived
    // from pixels is rewritten; a catalogue 8:5 stays as it is.
    if (h == 8 && v == 5) {
      h = 16;
      v = 10;
    }
  }
  if (!(h > 0 && v > 0)) return "-";
  return FormatInCLocale("%lld:%lld", static_cast<long long>(h), static_cast<long long>(v));
}

Bool MakeDatasheetLines(const vellum_core::ProjectorDatabase& snapshot, Int32 projectorId, Int32 lensId,
                        std::array<std::string, 24>& lines) {
  // Filled first, so each step below writes only what the catalogue knows, and an early return
  // leaves a full set of dashes. The index is the line's fixed place, paired with the same index
  // in kDatasheetTextIds.
  lines.fill("-");
  const vellum_core::ProjectorRecord* p = projectorId >= 1 ? snapshot.FindProjector(projectorId) : nullptr;
  if (!p) return false;

  lines[0] = LabelOf(snapshot.FindBrand(p->IdBrand));
  lines[1] = CatalogueText(p->Label.empty() ? p->Ref : p->Label);
  lines[2] = CatalogueText(p->Ref);
  // These ids are stored as text, so the first number in it selects the record.
  lines[3] = LabelOf(snapshot.FindChipTechnology(FirstNumberIn(p->IdChipTechnology)));
  lines[4] = LabelOf(snapshot.FindLampType(FirstNumberIn(p->IdLampType)));
  if (p->MatrixH > 0 && p->MatrixV > 0) {
    lines[5] = FormatInCLocale("%d x %d", p->MatrixH, p->MatrixV);
    // The doubling is done in 64 bits, so a large matrix cannot overflow. 1920 x 1080 reads "1920
    // x 1080 -> 3840 x 2160 (XPR)".
    if (p->HasQuadPixelDrive) {
      lines[5] += FormatInCLocale(" -> %lld x %lld (XPR)", 2LL * p->MatrixH, 2LL * p->MatrixV);
    }
  }
  lines[6] = AspectLine(*p);
  lines[7] = p->HasQuadPixelDrive ? "Yes" : "No";
  const Float chipD = Measure(p->ChipSizeD);
  const Float chipL = Measure(p->ChipSizeL);
  // One known size is enough for the line, and the other shows as a dash: 0.67 without a second
  // value gives 0.67" diag / -.
  if (chipD > 0 || chipL > 0) {
    lines[8] = PartOrDash("%.2f\"", chipD) + " diag / " + PartOrDash("%.2f\"", chipL);
  }
  if (Measure(p->RefreshRate) > 0) lines[9] = FormatInCLocale("%.0f Hz", p->RefreshRate);
  if (p->ContrastRatio >= 1) lines[10] = FormatInCLocale("%d:1", p->ContrastRatio);
  lines[11] = LumenPairLine(Measure(p->LumensNormalISO), Measure(p->LumensNormalANSI));
  lines[12] = LumenPairLine(Measure(p->LumensEcoISO), Measure(p->LumensEcoANSI));
  const Float w = FiniteOr(p->Width, 0), h = FiniteOr(p->Height, 0), d = FiniteOr(p->Depth, 0);
  // One positive dimension is enough, and missing ones print as zero: 0.8, 0.4 and nothing give
  // "0.800 x 0.400 x 0.000 m".
  if (w > 0 || h > 0 || d > 0) lines[13] = FormatInCLocale("%.3f x %.3f x %.3f m", w, h, d);
  if (Measure(p->Weight) > 0) lines[14] = FormatInCLocale("%.1f kg", p->Weight);
  if (p->IdChassisColor > 0) lines[15] = LabelOf(snapshot.FindChassisColor(p->IdChassisColor));
  if (p->IdLensMounting > 0) lines[16] = LabelOf(snapshot.FindLensMounting(p->IdLensMounting));
  const Float normal = Measure(p->PowerNormal220), eco = Measure(p->PowerEco220), strike = Measure(p->PowerStrike220);
  // Here a missing value and a zero stay distinct: 1200, absent and 0 give "1200 / - / 0 W".
  if (normal > 0 || eco > 0 || strike > 0) {
    lines[17] = PartOrDash("%.0f", normal) + " / " + PartOrDash("%.0f", eco) + " / " + PartOrDash("%.0f", strike) + " W";
  }
  const Float tiltV = FiniteOr(p->VInclination, 0), tiltH = FiniteOr(p->HInclination, 0);
  // The two escaped bytes are the degree sign in UTF-8.
  if (tiltV != 0 || tiltH != 0) lines[18] = FormatInCLocale("%.0f\xC2\xB0 / %.0f\xC2\xB0", tiltV, tiltH);
  if (p->StackMaxWNF >= 1) lines[19] = FormatInCLocale("%d", p->StackMaxWNF);

  // The lens does not affect the result: without one, or with an unknown id, the last four lines
  // stay dashes and the function still returns true.
  const vellum_core::LensRecord* lens = lensId > 0 ? snapshot.FindLens(lensId) : nullptr;
  if (lens) {
    lines[20] = CatalogueText(lens->Ref);
    lines[21] = CatalogueText(lens->Label.empty() ? lens->Ref : lens->Label);
    lines[22] = LabelOf(snapshot.FindLensType(lens->IdLensType));
    const Float fMin = FiniteOr(lens->MinFValue, 0), fMax = FiniteOr(lens->MaxFValue, 0);
    if (fMin > 0 || fMax > 0) lines[23] = FormatInCLocale("F%.1f - F%.1f", fMin, fMax);
  }
  return true;
}

void BuildDatasheetText(BaseObject* object) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  InfoSheetData sheet;
  sheet.projectorId = ReadInt32(*data, PROJECTOR_CATALOGUE_ID);
  sheet.lensId = ReadInt32(*data, PROJECTOR_LENS_ID);
  const Int32 frame = ReadInt32(*data, PROJECTOR_FRAME_CHOICE);
  // Encodes the frame in one number: -1 for the custom frame, the accessory's id for a choice
  // above 1000 (1042 gives 42), and 0 otherwise.
  sheet.frameKey = EffectiveFrameChoice(data) == 1 ? -1 : (frame > 1000 ? frame - 1000 : 0);
  // A stored sheet is overwritten in place, as its type's CopyData would copy it.
  auto* stored = static_cast<InfoSheetData*>(StoredCustomData(*data, PROJECTOR_INFO_SHEET, CUSTOMDATATYPE_INFOSHEET));
  // The sheet is written only when absent or different, so a pass that changes nothing leaves the
  // container untouched.
  if (!stored) {
    WriteParameter(*data, PROJECTOR_INFO_SHEET, GeData(CUSTOMDATATYPE_INFOSHEET, sheet));
  } else if (CompareInfoSheetData(stored, &sheet) != 0) {
    *stored = sheet;
  }

  if (!IsCustomProjector(data) && sheet.projectorId >= 1) {
    // The shared pointer keeps this snapshot alive while its lines are made and compared, even if
    // another becomes current meanwhile.
    if (const std::shared_ptr<const vellum_core::ProjectorDatabase> db = CurrentSnapshot()) {
      const std::array<DatasheetLine, 24>& lines = LinesOf(db, sheet.projectorId, sheet.lensId);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const GeData* stored = FindStoredParameter(*data, kDatasheetTextIds[i]);
        // A line stored by an earlier pass shares its text with the memo: the same pointer is the same text.
        const String* text = stored ? stored->GetStringPointer() : nullptr;
        if (text == lines[i].data.GetStringPointer()) continue;
        // Reached when the pointers differ, for example after a reload from a file. Equal text is
        // left alone, and a real change stores a copy that shares the memo's text.
        if (!text || *text != lines[i].text) WriteParameter(*data, kDatasheetTextIds[i], GeData(lines[i].data));
      }
      // Leaves before the dashes below, which are for a custom projector, an unset projector id or
      // a catalogue that is not available.
      return;
    }
  }
  for (const Int32 id : kDatasheetTextIds) StoreText(*data, id, "-");
}

void FillThrowRatioScale(const BaseObject* object, const ThrowScaleInputs& inputs, ThrowRatioScaleData& out) {
  // The output may hold an earlier result, so bars and label are cleared first; otherwise old bars
  // or the tail of a longer label would survive.
  out.barCount = 0;
  for (LensBar& bar : out.bars) bar = LensBar{};
  std::memset(out.label, 0, sizeof out.label);
  out.editable = inputs.drivingMode == 2 ? 1 : 0;
  // The floor keeps the ratio positive, so half and double of it always form a proper range.
  const Float ratio = std::max(FiniteOr(inputs.throwRatio, 0.001), 0.001);
  out.value = ratio;
  const BaseContainer* data = ProjectorData(object);
  // Without data the scale surrounds the ratio: 1.5 gives 0.75 to 3, with no bars and no label.
  if (!data) {
    out.scaleMin = ratio * 0.5;
    out.scaleMax = ratio * 2;
    return;
  }
  const Bool custom = IsCustomProjector(data);
  const Bool locked = ReadBool(*data, PROJECTOR_LENS_LOCKED);
  const Int32 lensId = ReadInt32(*data, PROJECTOR_LENS_ID);
  Float low = 0, high = 0;
  Bool haveRange = false;
  if (custom) {
    const Float customMin = ReadFiniteFloat(*data, PROJECTOR_CUSTOM_THROW_MIN);
    low = customMin > 0.001 ? customMin : ratio * 0.5;
    high = ReadFiniteFloat(*data, PROJECTOR_CUSTOM_THROW_MAX);
    // A maximum not above the minimum is replaced by twice the ratio: minimum 1.2, maximum 0 and
    // ratio 1.5 give 1.2 to 3.
    if (high <= low) high = ratio * 2;
    haveRange = true;
  } else {
    std::vector<vellum_core::LensThrowRange> candidates;
    if (CollectLensCandidates(object, inputs.widthCm, inputs.resolutionH, inputs.resolutionV, candidates)) {
      for (const vellum_core::LensThrowRange& c : candidates) {
        if (out.barCount >= kMaxLensBars) break;
        // A candidate with neither bound known has nothing to draw. One known bound is enough for
        // a bar.
        if (!(c.throwRatioMin > 0) && !(c.throwRatioMax > 0)) continue;
        // A locked lens hides the alternatives, so its own bar alone also sets the range below.
        if (locked && c.lensId != lensId) continue;
        LensBar& bar = out.bars[out.barCount++];
        bar.trMin = c.throwRatioMin;
        bar.trMax = c.throwRatioMax;
        bar.current = c.lensId == lensId ? 1 : 0;
        // The geometric mean is the midpoint on a logarithmic scale, matching the colour ramp: 1.2
        // and 2.7 give 1.8. With one bound known, that bound is used.
        const Float middle = c.throwRatioMin > 0 && c.throwRatioMax > 0 ? std::sqrt(c.throwRatioMin * c.throwRatioMax)
                             : c.throwRatioMin > 0                      ? c.throwRatioMin
                                                                        : c.throwRatioMax;
        const Vector colour = ThrowRatioColour(middle);
        bar.red = colour.x;
        bar.green = colour.y;
        bar.blue = colour.z;
        if (c.throwRatioMax > 0 && c.throwRatioMax > high) high = c.throwRatioMax;
        // Zero in low means no minimum seen yet, so the first one is taken without comparison.
        if (c.throwRatioMin > 0 && (low <= 0 || c.throwRatioMin < low)) low = c.throwRatioMin;
      }
      // A lone fixed lens has equal bounds and therefore no usable range. Its bar stays, and the
      // fallback below supplies the scale.
      haveRange = low > 0 && high > low;
    }
    if (!haveRange) {
      // Set first as a last resort, then replaced when the model record gives a proper range at
      // the current width.
      low = ratio * 0.5;
      high = ratio * 2;
      Float rangeMin = 0.01, rangeMax = 100;
      const ModelRecord* record = inputs.validRecord ? inputs.validRecord : inputs.recordArgument;
      if (ThrowRatioRangeAtWidth(object, record, inputs.widthCm, rangeMin, rangeMax) && rangeMax > rangeMin) {
        low = rangeMin;
        high = rangeMax;
      }
    }
  }
  // The scale is stretched to include the current ratio, so its marker never falls outside: a
  // ratio of 3 over 1.2 to 2.7 gives 1.2 to 3.
  out.scaleMin = std::min(ratio, low);
  out.scaleMax = std::max(ratio, high);
  // Keeps the span above zero for code that divides by it: equal ends at 2 become 2 and 2.0201.
  if (!(out.scaleMin < out.scaleMax)) out.scaleMax = out.scaleMin * 1.01 + 1e-4;

  if (!custom && lensId > 0) {
    if (const std::shared_ptr<const vellum_core::ProjectorDatabase> db = CurrentSnapshot()) {
      if (const vellum_core::LensRecord* lens = db->FindLens(lensId)) {
        // Takes the first name that is not empty. The reference points into the snapshot, which db
        // holds until the label is copied.
        const std::string& name = !lens->Ref.empty() ? lens->Ref : !lens->Model3DName.empty() ? lens->Model3DName : lens->Label;
        // One byte is held back: the label was zeroed above, so that byte ends the text.
        const std::string cut = CutUtf8(name, kLensLabelBytes - 1);
        std::memcpy(out.label, cut.data(), cut.size());
      }
    }
  }
}

void FillThrowRatioScaleData(BaseObject* object, const ThrowScaleInputs& inputs) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  ThrowRatioScaleData scale;
  // Computed into a local first, so the stored scale can be compared with the finished result and
  // is replaced only when they differ.
  FillThrowRatioScale(object, inputs, scale);
  // A stored scale is overwritten in place, as its type's CopyData would copy it.
  auto* stored = static_cast<ThrowRatioScaleData*>(StoredCustomData(*data, PROJECTOR_THROW_SCALE, CUSTOMDATATYPE_TRSCALE));
  if (!stored) {
    WriteParameter(*data, PROJECTOR_THROW_SCALE, GeData(CUSTOMDATATYPE_TRSCALE, scale));
  } else if (!ThrowRatioScaleDataEqual(*stored, scale)) {
    *stored = scale;
  }
}

}  // namespace cinema
