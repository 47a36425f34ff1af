// The Info Sheet's sections from the catalogue records. Numbers are formatted whole, in the C locale
// (the sheet's drawing shortens a long text to its cell with "..."); catalogue doubles that are not
// finite read as absent, so they show "N.C".
#include "ui/gadgets/info_sheet_content.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/number_text.h"

namespace cinema {

using vellum_core::FormatInCLocale;

namespace {

// Turns catalogue records into the sheet's texts. BuildInfoSheetContent rejects a request it
// cannot serve with a message, else fills the header, settles the frame and appends the sections,
// whose helpers format their values through the shared Format functions. Between them an empty
// string is the signal for an absent value; kAbsent is written here only inside texts that join
// several values. InfoSheetHeight works separately, from the line counts of the finished sections.
// Nothing is kept between calls.
constexpr const char* kAbsent = "N.C";

// A catalogue number where -1 means absent: not finite reads as -1.
double Known(double x) { return std::isfinite(x) ? x : -1; }

std::string OrAbsent(const std::string& value) { return value.empty() ? std::string(kAbsent) : value; }

// Turns a null lookup result into an empty text, so the section builders can pass a Find result
// straight in.
std::string LookupLabel(const vellum_core::LookupItem* item) { return item ? item->Label : std::string(); }

// Rounds a stored ratio side to a whole number; anything outside 0..Int32 reads 0.
int64_t RatioSide(double x) {
  // Adding a half before the truncating cast rounds to nearest: 15.6 becomes 16.1 and gives 16.
  // The negated test also catches NaN, and it has to come before the cast, because converting an
  // out-of-range double to an integer is undefined.
  const double r = x + 0.5;
  if (!(r >= 0 && r < 2147483647.0)) return 0;
  return static_cast<int64_t>(r);
}

// The stored sides win when both round to at least 1, and they are printed unreduced. Otherwise
// the ratio comes from the matrix: 1920 x 1080 has the divisor 120 and gives "16/9".
std::string ImageRatio(const vellum_core::ProjectorRecord& p) {
  int64_t h = RatioSide(p.ImageRatioH);
  int64_t v = RatioSide(p.ImageRatioV);
  if (h >= 1 && v >= 1) return FormatInCLocale("%lld/%lld", static_cast<long long>(h), static_cast<long long>(v));
  if (p.MatrixH < 1 || p.MatrixV < 1) return std::string();
  // Both sides are at least 1 here, so the divisor is too and the divisions below cannot divide by
  // zero.
  const int64_t g = std::gcd<int64_t, int64_t>(p.MatrixH, p.MatrixV);
  h = p.MatrixH / g;
  v = p.MatrixV / g;
  // 1920 x 1200 reduces to 8/5, which is customarily written 16/10.
  if (h == 8 && v == 5) return "16/10";
  return FormatInCLocale("%lld/%lld", static_cast<long long>(h), static_cast<long long>(v));
}

// An absent value keeps its line, so this section has eight lines for every model. Chip and lamp
// ids are stored as text and pass through ReadDecimalId first.
DatasheetSection Imaging(const vellum_core::ProjectorDatabase& db, const vellum_core::ProjectorRecord& p) {
  DatasheetSection s{"IMAGING", {}};
  s.lines.push_back({"CHIP TECHNOLOGY", LookupLabel(db.FindChipTechnology(ReadDecimalId(p.IdChipTechnology)))});
  s.lines.push_back({"LAMP TYPE", LookupLabel(db.FindLampType(ReadDecimalId(p.IdLampType)))});
  s.lines.push_back({"RESOLUTION", p.MatrixH >= 1 && p.MatrixV >= 1
                                       ? FormatInCLocale("%d x %d", p.MatrixH, p.MatrixV)
                                       : std::string()});
  s.lines.push_back({"IMAGE RATIO", ImageRatio(p)});
  s.lines.push_back({"CHIP SIZE", FormatNonNegative(p.ChipSizeD, "%.2f in")});
  s.lines.push_back({"REFRESH RATE", FormatNonNegative(p.RefreshRate, "%.0f Hz")});
  s.lines.push_back({"CONTRAST", FormatPositiveCount(p.ContrastRatio, ":1")});
  s.lines.push_back({"QUAD PIXEL DRIVE", p.HasQuadPixelDrive ? "Yes" : "No"});
  return s;
}

DatasheetSection Luminosity(const vellum_core::ProjectorRecord& p) {
  DatasheetSection s{"LUMINOSITY", {}};
  s.lines.push_back({"CENTER LUMENS", std::string()});
  s.lines.push_back({"NORMAL (ISO / ANSI)", FormatValuePair(p.LumensNormalISO, p.LumensNormalANSI, "%.0f")});
  s.lines.push_back({"ECO (ISO / ANSI)", FormatValuePair(p.LumensEcoISO, p.LumensEcoANSI, "%.0f")});
  return s;
}

// One non-finite side blanks the whole text, while one positive side is enough to show it: 0.5, 0,
// 0 gives "0.500 x 0.000 x 0.000 m".
std::string Dimensions(const vellum_core::ProjectorRecord& p) {
  const double w = p.Width, h = p.Height, d = p.Depth;
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(d)) return std::string();
  if (!(w > 0 || h > 0 || d > 0)) return std::string();
  return FormatInCLocale("%.3f x %.3f x %.3f m", w, h, d);
}

// A negative power is absent but 0 is a value. 1200, 1000 and -1 give "1200 / 1000 / N.C W"; three
// absent ones give an empty text.
std::string Power(const vellum_core::ProjectorRecord& p) {
  const double s = Known(p.PowerStrike220), n = Known(p.PowerNormal220), e = Known(p.PowerEco220);
  if (s < 0 && n < 0 && e < 0) return std::string();
  auto part = [](double x) { return x < 0 ? std::string(kAbsent) : FormatInCLocale("%.0f", x); };
  return part(s) + " / " + part(n) + " / " + part(e) + " W";
}

// Seven lines without a frame record, eight with one. Two lines share a row, so both take four
// rows and the frame does not change the height.
DatasheetSection Physical(const vellum_core::ProjectorDatabase& db, const vellum_core::ProjectorRecord& p,
                          const vellum_core::AccessoryFrameRecord* frame) {
  DatasheetSection s{"PHYSICAL AND ELECTRICAL", {}};
  s.lines.push_back({"DIMENSIONS (W x H x D)", Dimensions(p)});
  s.lines.push_back({"WEIGHT", FormatNonNegative(p.Weight, "%.1f kg")});
  s.lines.push_back({"CHASSIS COLOUR", LookupLabel(db.FindChassisColor(p.IdChassisColor))});
  s.lines.push_back({"LENS MOUNTING", LookupLabel(db.FindLensMounting(p.IdLensMounting))});
  s.lines.push_back({"POWER (STRIKE / NORMAL / ECO)", Power(p)});
  s.lines.push_back({"MAX TILT (V / H)", FormatValuePair(p.VInclination, p.HInclination, "%.0f deg")});
  s.lines.push_back({"STACK MAX WITH NO FRAME", FormatPositiveCount(p.StackMaxWNF, "")});
  if (frame) {
    const std::string t = FormatPositiveCount(frame->StackMaxTableMount, "");
    const std::string c = FormatPositiveCount(frame->StackMaxCeilingMount, "");
    // A single missing count is marked in place, so 3 and 0 give "3 / N.C".
    s.lines.push_back({"WITH FRAME (TABLE / CEILING)",
                       t.empty() && c.empty() ? std::string() : OrAbsent(t) + " / " + OrAbsent(c)});
  }
  return s;
}

DatasheetSection Lens(const vellum_core::ProjectorDatabase& db, const InfoSheetRequest& request) {
  DatasheetSection s{"LENS", {}};
  const vellum_core::LensRecord* lens = request.lensId >= 1 ? db.FindLens(request.lensId) : nullptr;
  if (!lens) {
    s.lines.push_back({"MODEL", std::string()});
    s.lines.push_back({"REFERENCE", std::string()});
    return s;
  }
  // Null when the catalogue has no row for this pair. The lens's own texts still show, and the
  // loss and ratio values below fall back to absent.
  const vellum_core::RelationRecord* r = db.FindRelation(request.projectorId, request.lensId);
  s.lines.push_back({"MODEL", lens->Label.empty() ? lens->Model3DName : lens->Label});
  s.lines.push_back({"REFERENCE", lens->Ref});
  s.lines.push_back({"TYPE", LookupLabel(db.FindLensType(lens->IdLensType))});
  s.lines.push_back({"F-VALUE", FormatValuePair(lens->MinFValue, lens->MaxFValue, "%.1f")});

  const double w = r ? Known(r->LuminosityLossW) : -1;
  const double t = r ? Known(r->LuminosityLossT) : -1;
  const double ratioMin = r && std::isfinite(r->CommercialRatioMin) ? r->CommercialRatioMin : 0;
  const double ratioMax = r && std::isfinite(r->CommercialRatioMax) ? r->CommercialRatioMax : 0;
  // The two ratios may be stored in either order, so they are sorted here. The losses are not
  // swapped with them: w goes with lo and t with hi.
  const double lo = std::min(ratioMin, ratioMax);
  const double hi = std::max(ratioMin, ratioMax);
  if (request.lossShown) {
    // Equal known losses collapse to one number: 10 and 10 give "10.0 %", 10 and 15 give "10.0 % /
    // 15.0 %".
    s.lines.push_back({"LIGHT LOSS (WIDE / TELE)", w < 0 || w != t ? FormatValuePair(w, t, "%.1f %%")
                                                                   : FormatNonNegative(w, "%.1f %%")});
    // A mixed selection is tested first and shows "Multiple" even when the losses are unknown.
    // Without a positive throw ratio the line stays, with an empty value.
    std::string atThrow;
    if (request.selectionMixed)
      atThrow = "Multiple";
    else if (r && request.selectionThrowRatio > 0)
      atThrow = FormatNonNegative(LossAtThrowRatio(w, t, lo, hi, request.selectionThrowRatio), "%.1f %%");
    s.lines.push_back({"AT CURRENT THROW", atThrow});
  }
  std::string ratio;
  // Needs a positive maximum. 1.2 and 1.8 give "1.20 - 1.80"; a minimum of 0 leaves just "1.80".
  if (r && ratioMax > 0) {
    ratio = lo > 0 && lo != hi ? FormatInCLocale("%.2f - %.2f", lo, hi) : FormatInCLocale("%.2f", hi);
  }
  s.lines.push_back({"THROW RATIO", ratio});
  return s;
}

}  // namespace

// The format must hold exactly one floating-point conversion, since x is its only argument. Zero
// is a value here, unlike in FormatPositiveCount.
std::string FormatNonNegative(double x, const char* format) {
  if (!std::isfinite(x) || x < 0) return std::string();
  return FormatInCLocale(format, x);
}

std::string FormatPositiveCount(int64_t n, const char* suffix) {
  if (n < 1) return std::string();
  return FormatInCLocale("%lld%s", static_cast<long long>(n), suffix);
}

// Absence is judged on the formatted results, so it follows FormatNonNegative's own rule: 450 and
// -1 with "%.0f" give "450 / N.C".
std::string FormatValuePair(double x, double y, const char* format) {
  const std::string a = FormatNonNegative(x, format);
  const std::string b = FormatNonNegative(y, format);
  if (a.empty() && b.empty()) return std::string();
  return OrAbsent(a) + " / " + OrAbsent(b);
}

int32_t ReadDecimalId(const std::string& text) {
  if (text.empty()) return 0;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the next multiplication starts from at most INT32_MAX and stays
    // well inside 64 bits.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

// Interpolates linearly and holds the end losses outside the range: losses 10 and 20 over 1.2 to
// 2.0 give 15 at 1.6. With one known loss, that loss serves for every ratio.
double LossAtThrowRatio(double w, double t, double lo, double hi, double z) {
  if (w >= 0 && t >= 0) {
    // Requiring hi above lo keeps the division from a zero width; a lens without a real range gets
    // the wide loss.
    if (hi > lo && z > lo) return z >= hi ? t : w + (t - w) * (z - lo) / (hi - lo);
    return w;
  }
  if (t >= 0) return t;
  if (w >= 0) return w;
  return -1;
}

void BuildInfoSheetContent(const vellum_core::ProjectorDatabase* db, const InfoSheetRequest& request,
                           InfoSheetContent& content) {
  // Clears what an earlier build left. The default message also survives a successful build, so a
  // reader must go by whether there are sections, not by the message.
  content = InfoSheetContent();
  // Tested before the database, so a projector without a model gets this message even when no
  // catalogue is loaded.
  if (request.projectorId < 1) {
    content.message = "No model selected -- this projector is not from the database.";
    return;
  }
  if (!db) {
    content.message = "The projector database is not loaded.";
    return;
  }
  const vellum_core::ProjectorRecord* p = db->FindProjector(request.projectorId);
  if (!p) {
    content.message = "Model " + std::to_string(request.projectorId) + " is not in this database.";
    return;
  }
  content.title = !p->Label.empty()         ? p->Label
                  : !p->Model3DName.empty() ? p->Model3DName
                                            : "Reference " + std::to_string(request.projectorId);
  const std::string brand = LookupLabel(db->FindBrand(p->IdBrand));
  const vellum_core::SeriesItem* series = db->FindSeries(p->IdSerie);
  if (series && !series->Label.empty())
    content.subtitle = brand.empty() ? series->Label : brand + " - " + series->Label;
  else
    content.subtitle = brand;

  const vellum_core::AccessoryFrameRecord* frame = nullptr;
  // The custom frame has a name but no catalogue record, so frame stays null and the section omits
  // the frame's stacking line.
  if (request.frameKey == -1) {
    content.frameCaption = "Frame";
    content.frameName = "Custom Frame";
  } else if (request.frameKey > 0) {
    // The frame counts only when it is among this projector's accessories; an id that belongs to
    // other models shows no frame.
    bool offered = false;
    for (const vellum_core::ProjectorAccessoryRecord* row : db->GetProjectorAccessories(request.projectorId))
      offered = offered || row->IdAccessory == request.frameKey;
    const vellum_core::AccessoryRecord* accessory = offered ? db->FindAccessory(request.frameKey) : nullptr;
    const vellum_core::AccessoryFrameRecord* frameRow = accessory ? db->FindAccessoryFrame(request.frameKey) : nullptr;
    // A frame row is looked up only after the accessory was found, so accessory is not null inside
    // this branch.
    if (frameRow) {
      content.frameCaption = "Frame";
      content.frameName = accessory->Ref.empty() ? accessory->Label : accessory->Ref;
      frame = frameRow;
    }
  }
  content.sections.push_back(Imaging(*db, *p));
  content.sections.push_back(Luminosity(*p));
  content.sections.push_back(Physical(*db, *p, frame));
  content.sections.push_back(Lens(*db, request));
}

int32_t InfoSheetHeight(bool valuesDiffer, const std::vector<int32_t>& lineCounts) {
  if (valuesDiffer || lineCounts.empty()) return 90;
  int32_t height = 50;
  // Lines sit two to a row and an odd count rounds up. Counts 8, 3, 7 and 2, a model without lens
  // or frame, take 11 rows: 50 + 4 x 19 + 11 x 38 = 544.
  for (int32_t n : lineCounts) height += 19 + 38 * ((std::max(n, 0) + 1) / 2);
  return height;
}

int32_t InfoSheetHeight(bool valuesDiffer, const std::vector<DatasheetSection>& sections) {
  std::vector<int32_t> counts;
  for (const DatasheetSection& s : sections) counts.push_back(static_cast<int32_t>(s.lines.size()));
  return InfoSheetHeight(valuesDiffer, counts);
}

}  // namespace cinema
