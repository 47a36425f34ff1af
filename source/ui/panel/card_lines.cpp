// Card lines and value formatters. Numbers go through the library's C-locale formatter: a decimal
// point whatever the process locale, and no value ever cut.
#include "ui/panel/card_lines.h"

#include <cmath>

#include "common/number_text.h"

namespace cinema {

using vellum_core::FormatInCLocale;

namespace {

bool Present(double value) { return std::isfinite(value) && value > 0; }

// The chip technology's label when the text is a plain decimal id the catalogue knows.
std::string ChipLabel(const vellum_core::ProjectorDatabase& catalogue, const std::string& text) {
  if (text.empty() || text.size() > 9) return {};
  int32_t id = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return {};
    id = id * 10 + (ch - '0');
  }
  if (id < 1) return {};
  const vellum_core::LookupItem* row = catalogue.FindChipTechnology(id);
  return row ? row->Label : std::string();
}

}  // namespace

std::string FormatCardValue(double value, const char* format) {
  if (!std::isfinite(value) || value < 0) return {};
  return FormatInCLocale(format, value);
}

std::string FormatCardCount(int32_t value, const char* suffix) {
  if (value < 1) return {};
  return FormatInCLocale("%d%s", value, suffix);
}

std::string FormatCardLumenPair(double iso, double ansi, const char* suffix) {
  const std::string a = FormatCardValue(iso, "%.0f");
  const std::string b = FormatCardValue(ansi, "%.0f");
  if (a.empty() && b.empty()) return {};
  if (!a.empty() && !b.empty()) return a + " / " + b + suffix;
  if (!a.empty()) return a + " / N.C";
  return "N.C / " + b;
}

std::string FormatCardSize(double width, double height, double depth) {
  const double w = width * 100, h = height * 100, d = depth * 100;
  if (!Present(w) || !Present(h) || !Present(d)) return {};  // a huge metre value overflows to inf
  return FormatInCLocale("%.0f x %.0f x %.0f", w, h, d);
}

bool BuildSpecCardLines(const vellum_core::ProjectorDatabase& catalogue, int32_t modelId,
                        std::vector<DatasheetLine>& lines) {
  lines.clear();
  const vellum_core::ProjectorRecord* p = modelId > 0 ? catalogue.FindProjector(modelId) : nullptr;
  if (!p) return false;
  const auto add = [&](const char* label, std::string value) { lines.push_back({label, std::move(value)}); };
  add("RESOLUTION",
      p->MatrixH > 0 && p->MatrixV > 0 ? FormatInCLocale("%d x %d", p->MatrixH, p->MatrixV) : std::string());
  const double ratio = p->ImageRatioV > 0 ? p->ImageRatioH / p->ImageRatioV : 0;
  const bool ratioShown = Present(p->ImageRatioH) && Present(p->ImageRatioV) && std::isfinite(ratio);
  add("RATIO", ratioShown ? FormatInCLocale("%.2f:1", ratio) : std::string());
  add("CHIP", ChipLabel(catalogue, p->IdChipTechnology));
  add("LUMENS (ISO / ANSI)", FormatCardLumenPair(p->LumensNormalISO, p->LumensNormalANSI, " lm"));
  add("ECO (ISO / ANSI)", FormatCardLumenPair(p->LumensEcoISO, p->LumensEcoANSI, " lm"));
  add("CONTRAST", FormatCardCount(p->ContrastRatio, ":1"));
  add("WEIGHT", FormatCardValue(p->Weight, "%.1f kg"));
  add("POWER", FormatCardValue(p->PowerNormal220, "%.0f W"));
  add("REFRESH", FormatCardValue(p->RefreshRate, "%.0f Hz"));
  add("MAX STACK", FormatCardCount(p->StackMaxWNF, ""));
  add("TILT", FormatCardValue(p->VInclination, "%.0f deg"));
  add("SIZE (CM)", FormatCardSize(p->Width, p->Height, p->Depth));
  return true;
}

int32_t CountMissingCardValues(const std::vector<DatasheetLine>& lines) {
  int32_t n = 0;
  for (const DatasheetLine& line : lines) n += line.value.empty() ? 1 : 0;
  return n;
}

}  // namespace cinema
