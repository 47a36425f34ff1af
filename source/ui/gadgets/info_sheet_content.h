// The Info Sheet's content: the header texts and the four titled sections of label / value lines
// that a catalogue projector, its lens and its frame give, plus the sheet's height. Built from a
// catalogue snapshot and plain values only (no host calls), so any thread may build; the texts are
// copies, nothing points into the snapshot afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/projector_database.h"

namespace cinema {

// An empty value means the catalogue has none; the sheet draws "N.C" in its place.
struct DatasheetLine {
  std::string label;
  std::string value;
};

struct DatasheetSection {
  std::string title;
  std::vector<DatasheetLine> lines;
};

// What the sheet shows for one set of ids; with no sections only `message` is drawn.
struct InfoSheetContent {
  std::vector<DatasheetSection> sections;
  std::string title, subtitle, frameCaption, frameName;
  std::string message = "No model selected.";
};

// The inputs of a build besides the catalogue.
struct InfoSheetRequest {
  int32_t projectorId = 0;
  int32_t lensId = 0;
  int32_t frameKey = 0;
  bool lossShown = false;            // preference 1170: the two light-loss lines
  double selectionThrowRatio = 0;    // the selected projectors' throw ratio, 0 for none
  bool selectionMixed = false;       // they differ
};

// Fills `content` from the catalogue (null: not loaded). Failures end in `message` and no sections.
// Values-differ is the caller's: it does not build at all then.
void BuildInfoSheetContent(const vellum_core::ProjectorDatabase* db, const InfoSheetRequest& request,
                           InfoSheetContent& content);

// 90 when the values differ or there are no sections; else 50 + per section 19 + 38 x ceil(n / 2)
// for line counts n.
int32_t InfoSheetHeight(bool valuesDiffer, const std::vector<int32_t>& lineCounts);
int32_t InfoSheetHeight(bool valuesDiffer, const std::vector<DatasheetSection>& sections);

// Value formats. Each text is whole, never a number cut to another value (the sheet's drawing
// shortens it to its cell); a non-finite number is absent.
// Empty when x is below 0, else `format` applied to x.
std::string FormatNonNegative(double x, const char* format);
// Empty when n is below 1, else n followed by the suffix.
std::string FormatPositiveCount(int64_t n, const char* suffix);
// "a / b" of two FormatNonNegative results, "N.C" for an empty one; empty when both are.
std::string FormatValuePair(double x, double y, const char* format);
// A catalogue id kept as text: only digits, and within Int32, give the id; anything else is 0.
int32_t ReadDecimalId(const std::string& text);
// The light loss at throw ratio z between the lens ends lo..hi with losses w (wide) and t (tele);
// -1 when neither loss is known.
double LossAtThrowRatio(double w, double t, double lo, double hi, double z);

}  // namespace cinema
