// The projector's catalogue datasheet (24 text lines and the info sheet 6100), its throw-ratio scale
// data (2017) and the colour ramp of throw ratios. Runs on the caller's thread during the
// derived-values pass and the projector's initialisation; reads the shared catalogue snapshot.
#pragma once

#include <array>
#include <string>

#include "cinema/cinema.h"
#include "catalogue/projector_database.h"
#include "projector/model_record.h"

namespace cinema {

struct ThrowRatioScaleData;

// The colour of a throw ratio on the logarithmic ramp from 0.3 (blue) to 15 (red); ratios outside
// take the end colours. Channels 0..1.
Vector ThrowRatioColour(Float throwRatio);

// The 24 datasheet lines (in the order of kDatasheetTextIds) of a catalogue projector and lens; "-"
// where the catalogue has nothing to show. False, with every line "-", when the projector is not in
// the snapshot. Any thread.
Bool MakeDatasheetLines(const vellum_core::ProjectorDatabase& snapshot, Int32 projectorId, Int32 lensId,
                        std::array<std::string, 24>& lines);

// The aspect line of a model: ImageRatioH:ImageRatioV when both round above 0, else the resolution
// reduced by its greatest common divisor (8:5 shown as 16:10); "-" when neither gives two parts.
std::string AspectLine(const vellum_core::ProjectorRecord& projector);

// Fills the info sheet 6100 and the 24 datasheet texts of the projector. Nothing without a data
// container.
void BuildDatasheetText(BaseObject* object);

// What the scale step of the derived-values pass hands over.
struct ThrowScaleInputs {
  Float throwRatio = 1;
  Int32 drivingMode = 2;
  Float widthCm = 0;
  Int32 resolutionH = 1920;
  Int32 resolutionV = 1080;
  const ModelRecord* validRecord = nullptr;  // the pass's record when valid, else null
  const ModelRecord* recordArgument = nullptr;  // the model record the pass was given (may be null)
};

// Fills the throw-ratio scale data of the projector: range, distance-mode flag, up to 24 lens bars
// and the chosen lens's name. Candidates come from the catalogue. `out` is reset first.
void FillThrowRatioScale(const BaseObject* object, const ThrowScaleInputs& inputs, ThrowRatioScaleData& out);

// FillThrowRatioScale, stored in parameter 2017 when it differs from what is stored.
void FillThrowRatioScaleData(BaseObject* object, const ThrowScaleInputs& inputs);

}  // namespace cinema
