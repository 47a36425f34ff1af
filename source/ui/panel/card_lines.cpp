// Card lines and value formatters. Formatting runs with the C locale installed for this thread only
// around each call, and sizes its output from vsnprintf's count, so no value is ever cut.
#include "ui/panel/card_lines.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace cinema {

namespace {

std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string FormatC(const char* format, ...) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  std::string out;
  const int n = std::vsnprintf(nullptr, 0, format, args);
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  va_end(args);
  if (c) uselocale(previous);
  return out;
}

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

std::string FormatCardNumber(const char* format, double value) { return FormatC(format, value); }

std::string FormatCardValue(double value, const char* format) {
  if (!std::isfinite(value) || value < 0) return {};
  return FormatC(format, value);
}

std::string FormatCardCount(int32_t value, const char* suffix) {
  if (value < 1) return {};
  return FormatC("%d%s", value, suffix);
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
  return FormatC("%.0f x %.0f x %.0f", w, h, d);
}

bool BuildSpecCardLines(const vellum_core::ProjectorDatabase& catalogue, int32_t modelId,
                        std::vector<DatasheetLine>& lines) {
  lines.clear();
  const vellum_core::ProjectorRecord* p = modelId > 0 ? catalogue.FindProjector(modelId) : nullptr;
  if (!p) return false;
  const auto add = [&](const char* label, std::string value) { lines.push_back({label, std::move(value)}); };
  add("RESOLUTION", p->MatrixH > 0 && p->MatrixV > 0 ? FormatC("%d x %d", p->MatrixH, p->MatrixV) : std::string());
  const double ratio = p->ImageRatioV > 0 ? p->ImageRatioH / p->ImageRatioV : 0;
  add("RATIO", Present(p->ImageRatioH) && Present(p->ImageRatioV) && std::isfinite(ratio) ? FormatC("%.2f:1", ratio)
                                                                                           : std::string());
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
