// Explanation texts of a projector's stack, frame, brightness, weight and slot shifts.
#include "projector/explanation_texts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/number_text.h"
#include "projector/datasheet_texts.h"
#include "projector/lens_fit_and_illuminance.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"

namespace cinema {

using vellum_core::FormatInCLocale;

namespace {

// Gives the words in brackets after the row pitch in StackingLine; a source without a case of its
// own reads as the body height.
const char* RowPitchSourceName(Int32 source) {
  switch (source) {
    case vellum_core::RowPitchDatasheet: return "datasheet";
    case vellum_core::RowPitchTyped: return "typed below";
    case vellum_core::RowPitchFrame: return "frame";
    case vellum_core::RowPitchCustomFrame: return "custom frame height";
    default: return "body height";
  }
}

Bool SeveralMachines(const vellum_core::StackInfo& stack) {
  // Rows and columns below 1 count as 1, so an enabled 1 x 1 stack is still one machine. The
  // product is taken in 64 bits because 65536 x 65536 would not fit in 32.
  return stack.enabled && static_cast<Int64>(std::max(stack.rows, 1)) * std::max(stack.columns, 1) > 1;
}

// Does not look at `enabled`, so the count is meaningful only where SeveralMachines holds; the
// text builders use it on that condition.
Int32 MachineCount(const vellum_core::StackInfo& stack) { return std::max(stack.rows, 1) * std::max(stack.columns, 1); }

// 60019 as stored, or absent.
Bool ReadFeasible(const BaseContainer& data, Bool& present) {
  // `present` tells a stored value from the fallback of true, which lets a caller work out the
  // answer itself when nothing is stored.
  present = FindStoredParameter(data, PROJECTOR_STACK_FEASIBLE) != nullptr;
  return ReadBool(data, PROJECTOR_STACK_FEASIBLE, true);
}

std::string StackingLine(const BaseContainer& data, const vellum_core::StackInfo& stack,
                         const vellum_core::ShiftEnvelope& envelope) {
  if (!SeveralMachines(stack)) {
    std::string text = "Stacking off -- one machine.";
    // A single machine gets the limit sentence only if there is a frame or a known limit of at
    // least two; otherwise stacking has nothing to report.
    if (stack.hasFrame || stack.modelStackLimit >= 2) text += StackLimitLine(stack);
    return text;
  }
  const Int32 rows = std::max(stack.rows, 1), columns = std::max(stack.columns, 1);
  // The pitches are in centimetres and are shown in metres; a non-finite pitch shows as 0.00.
  const Float rowPitch = FiniteOr(stack.rowPitch, 0) / 100, columnPitch = FiniteOr(stack.columnPitch, 0) / 100;
  const char* source = RowPitchSourceName(stack.rowPitchSource);
  std::string text;
  // Built without printf (the pass makes it every time); each is its printf format's text, whole:
  // fixed words and a few numbers, so never a number cut to another value.
  if (rows >= 2 && columns >= 2) {  // "%d piled up x %d side by side, %.2f m apart (%s) and %.2f m across."
    text = std::to_string(rows) + " piled up x " + std::to_string(columns) + " side by side, " +
           FormatFixed(rowPitch, 2) + " m apart (" + source + ") and " + FormatFixed(columnPitch, 2) + " m across.";
  } else if (rows >= 2) {  // "%d machines piled up, %.2f m apart (%s)."
    text = std::to_string(rows) + " machines piled up, " + FormatFixed(rowPitch, 2) + " m apart (" + source + ").";
  } else {  // "%d machines side by side, %.2f m across."
    text = std::to_string(columns) + " machines side by side, " + FormatFixed(columnPitch, 2) + " m across.";
  }
  text += StackLimitLine(stack);
  Bool present = false;
  const Bool feasible = ReadFeasible(data, present);
  // An absent flag counts as feasible here, so the capital-letter warning needs a stored false.
  if (!present || feasible) {
    // Without a usable envelope nothing can be said about what the lens reaches, so the text calls
    // the shifts demands instead of reporting a held gap.
    if (vellum_core::ShiftEnvelope::IsUsable(envelope)) {
      if (ReadBool(data, PROJECTOR_GAP_HELD)) text += " Horizontal gap held to what the lens shift can make up.";
    } else {
      text += " No image circle is published for this model, so the shifts below are what each slot DEMANDS -- how "
              "much of it the lens can actually reach is unknown.";
    }
  } else {
    text += " LENS SHIFT CANNOT SPAN THIS FRAME -- the machines stay parallel, so their images do not land on the "
            "same rectangle.";
  }
  return text;
}

std::string PhotometryLine(const BaseContainer& data, const vellum_core::StackInfo& stack, const ModelRecord& essentials) {
  // A valid record supplies the rated output, otherwise the custom lumens parameter does. Negative
  // and non-finite values become 0 and end in the "not published" sentence.
  const Float rated = essentials.valid ? std::max(FiniteOr(essentials.ratedLumens, 0), 0.0)
                                       : std::max(ReadFiniteFloat(data, PROJECTOR_CUSTOM_LUMENS), 0.0);
  if (!(rated > 0)) return "This model's output is not published.";
  const Float ratio = ReadFiniteFloat(data, PROJECTOR_THROW_RATIO);
  const Float loss = LensLossAtThrowRatio(&essentials, ratio);
  const Int32 machines = MachineCount(stack);
  const Float total = rated * FiniteOr(stack.machineCount, 1);
  Float onScreen = total > 0 ? total : 0;
  // The loss is capped at 100 % so that the result cannot go below zero. For example, 40000 lm
  // with a loss of 10 % leaves 36000 lm on screen.
  if (onScreen > 0 && loss > 0) onScreen *= 1 - std::min(loss, 100.0) / 100;
  // Built without printf (the pass makes it every time); each is its printf format's text, whole.
  const std::string lensLoss = loss > 0 ? ", less " + FormatFixed(loss, 1) + " % in the lens at TR " + FormatFixed(ratio, 2) +
                                              " = " + FormatFixed(onScreen, 0) + " lm on screen."
                                        : std::string();
  // `lensLoss` starts with a comma and ends the sentence itself, so it is appended directly after
  // "lm". Two machines of 20000 lm losing 10 % at a ratio of 1.5 read "2 x 20000 lm = 40000 lm,
  // less 10.0 % in the lens at TR 1.50 = 36000 lm on screen."
  if (SeveralMachines(stack)) {
    // "%d x %.0f lm = %.0f lm, less %.1f %% in the lens at TR %.2f = %.0f lm on screen." or
    // "%d x %.0f lm = %.0f lm on screen."
    const std::string text = std::to_string(machines) + " x " + FormatFixed(rated, 0) + " lm = " + FormatFixed(total, 0) +
                             (loss > 0 ? " lm" + lensLoss : std::string(" lm on screen."));
    return text + " Black level adds up too.";
  }
  // "%.0f lm rated, less %.1f %% in the lens at TR %.2f = %.0f lm on screen."
  if (loss > 0) return FormatFixed(rated, 0) + " lm rated" + lensLoss;
  return FormatFixed(rated, 0) + " lm on screen (rated output).";  // "%.0f lm on screen (rated output)."
}

std::string WeightPowerLine(const vellum_core::StackInfo& stack, const ModelRecord& essentials) {
  // -1 stands for a missing figure, and the tests below show only figures above 0, so one missing
  // figure drops out without hiding the other.
  const Float weight = FiniteOr(essentials.weight, -1), power = FiniteOr(essentials.powerNormal, -1);
  if (!essentials.valid || !(weight > 0 || power > 0)) return "Weight and power draw are not published for this model.";
  // Both figures are totals for the whole stack. Two machines of 40 kg and 1500 W give "80 kg,
  // 3000 W at 220 V in the frame."
  const Float machines = SeveralMachines(stack) ? MachineCount(stack) : 1;
  std::string text;
  if (weight > 0) {
    text = FormatFixed(weight * machines, 0) + " kg";  // "%.0f kg"
    if (power > 0) text += ", ";
  }
  if (power > 0) text += FormatFixed(power * machines, 0) + " W at 220 V";  // "%.0f W at 220 V"
  text += SeveralMachines(stack) ? " in the frame." : " for this machine.";
  return text;
}

// One machine's line of the slot table. Built without printf: the table is made on every pass. The
// same text as "%-16s H %+.2f %%  V %+.2f %%" of "row %d, col %d", then "  lens runs out -- lands
// %.1f cm off".
std::string SlotLine(const vellum_core::StackSlot& slot, Bool manyRows, Bool manyColumns, Float width, Int32 pixelsH,
                     Int32 pixelsV) {
  std::string line;
  line.reserve(80);
  // Slot indices count from 0, the labels from 1. A stack with a single row or a single column
  // leaves that part of the label out.
  if (manyRows) line.append("row ").append(std::to_string(slot.row + 1));
  if (manyRows && manyColumns) line += ", ";
  if (manyColumns) line.append("col ").append(std::to_string(slot.column + 1));
  // Pads the label to 16 characters so that the shift columns line up: "row 1, col 2" has 12 and
  // gets four spaces.
  if (line.size() < 16) line.append(16 - line.size(), ' ');
  line += " H ";
  line += FormatFixed(vellum_core::ShiftPercent(slot.shiftX, true, pixelsH, pixelsV), 2, true);
  line += " %  V ";
  line += FormatFixed(vellum_core::ShiftPercent(slot.shiftY, false, pixelsH, pixelsV), 2, true);
  line += " %";
  if (width > 1e-6 && slot.HasResidual()) {
    line += "  lens runs out -- lands ";
    // The residuals on both axes are fractions of the image width, so one factor turns their
    // combined length into centimetres. Residuals of 0.03 and 0.04 on a 500 cm image give 0.05 x
    // 500 = 25.0 cm.
    line += FormatFixed(width * std::sqrt(slot.residualX * slot.residualX + slot.residualY * slot.residualY), 1);
    line += " cm off";
  }
  return line;
}

}  // namespace

std::string FrameLine(const BaseContainer& data, const ModelRecord* essentials) {
  const Int32 choice = ReadInt32(data, PROJECTOR_FRAME_CHOICE);
  // Choice 1 asks for the custom frame outright, while choice 0 leaves it to the separate
  // custom-frame switch. A choice that matches neither this test nor the catalogue range below
  // ends as "No frame".
  if (choice == 1 || (choice == 0 && ReadBool(data, PROJECTOR_CUSTOM_FRAME_ON))) {
    return FormatInCLocale("Custom frame, %.0f x %.0f x %.0f cm, built around the body.",
                           ReadFiniteFloat(data, PROJECTOR_CUSTOM_FRAME_WIDTH),
                           ReadFiniteFloat(data, PROJECTOR_CUSTOM_FRAME_HEIGHT),
                           ReadFiniteFloat(data, PROJECTOR_CUSTOM_FRAME_DEPTH));
  }
  // The description comes from the frame held in the record; the choice number itself is not
  // compared with it here. `essentials` may be null, which gives the same sentence as a record
  // without a fitting frame.
  if (choice >= 1001) {
    if (!essentials || !essentials->valid || !essentials->hasCatalogueFrame) {
      return "The chosen frame does not fit this model: no frame is built.";
    }
    // The catalogue's name is cut to 255 bytes; the numbers after it stay whole.
    std::string text = CutUtf8(essentials->frameName, 255);
    text += essentials->frameTypeId == 2 ? " (half frame)" : " (full frame)";
    // The fallback of -1 makes a missing height say so in words, whereas a missing weight is
    // simply left out. A height of 0.65 and a weight of 25 give ": 0.65 m per unit, 25.0 kg."
    const Float height = FiniteOr(essentials->frameStackHeight, -1), weight = FiniteOr(essentials->frameWeight, -1);
    text += height > 0 ? FormatInCLocale(": %.2f m per unit", height) : std::string(": stacking height not published");
    if (weight > 0) text += FormatInCLocale(", %.1f kg", weight);
    text += ".";
    if (!essentials->hasFrameMesh) text += " Built into the body.";
    if (essentials->frameConflict == 1) text += " The lens casts a shadow on this frame.";
    if (essentials->frameConflict == 2) text += " THE LENS COLLIDES WITH THIS FRAME.";
    return text;
  }
  return "No frame: the machines are drawn bare.";
}

std::array<std::string, 8> SlotTableLines(const vellum_core::StackInfo& stack, Float widthCm, Float shiftX, Float shiftY,
                                         const vellum_core::ShiftEnvelope& envelope, Bool feasible, Int32 pixelsH,
                                         Int32 pixelsV) {
  // All eight lines are returned, with unused ones empty. The caller stores every one of them, so
  // rows left from a larger stack are overwritten.
  std::array<std::string, 8> lines;
  if (!SeveralMachines(stack)) {
    lines[0] = "One machine: the shift on the Optics tab is the whole of it.";
    return lines;
  }
  // Keeps the width handed to the layout positive when the input is zero, negative or not finite.
  const Float width = std::max(FiniteOr(widthCm, 0), 0.001);
  // Only the machines the table shows are laid out: the first 8, or the first 7 and a count.
  const std::size_t machines = stack.IsStacked() ? static_cast<std::size_t>(stack.EffectiveRows()) *
                                                        static_cast<std::size_t>(stack.EffectiveColumns())
                                                  : 1;
  // The last line is kept for the count as soon as there are more than eight machines. Twelve
  // machines give seven slots and "... and 5 more machines", while exactly eight are all listed.
  const std::vector<vellum_core::StackSlot> slots = vellum_core::StackingLayout(
      stack, width, FiniteOr(shiftX, 0), FiniteOr(shiftY, 0), envelope, feasible, machines > 8 ? 7 : 8);
  const Bool manyRows = stack.rows > 1, manyColumns = stack.columns > 1;
  std::size_t made = 0;
  for (const vellum_core::StackSlot& slot : slots) {
    // Bounds the writes to the array whatever number of slots the layout returns.
    if (made == 8) break;
    lines[made++] = SlotLine(slot, manyRows, manyColumns, width, pixelsH, pixelsV);
  }
  if (machines > 8) {
    lines[7] = "... and " + std::to_string(static_cast<int>(machines - 7)) +
               " more machines -- see the report for the whole rig.";
  }
  return lines;
}

// With no record passed in, the other function fills the essentials and looks for the generator's
// record on its own.
void BuildStackingExplanation(BaseObject* object) { BuildStackingExplanationWith(object, nullptr); }

void BuildStackingExplanationWith(BaseObject* object, const ModelRecord* validRecord) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  // A custom projector is described from its own parameters, so a record passed along with it is
  // not used.
  const Bool known = validRecord && validRecord->valid && !IsCustomProjector(data);
  // Declared outside the branch because `essentials` may refer to it until the end of the
  // function.
  ModelRecord filled;
  if (!known) FillSpecEssentials(object, filled);
  const ModelRecord& essentials = known ? *validRecord : filled;

  // Shares ownership of the generator's record, since `stacking` may point into it and is used
  // after the block that fetched it.
  std::shared_ptr<const ModelRecord> cached;
  const ModelRecord* stacking = known ? validRecord : nullptr;
  if (!known) {
    // The generator's cached record is preferred for the stacking; the essentials filled above are
    // only the fallback, used below if they are valid. When neither serves, `stacking` stays null
    // and the resolvers receive null.
    if (ProjectorGenerator* generator = ProjectorGenerator::From(object); generator && !IsCustomProjector(data)) {
      cached = generator->GetModelRecord(object);
      if (cached && cached->valid) stacking = cached.get();
    }
  }
  if (!stacking && essentials.valid) stacking = &essentials;
  const vellum_core::StackInfo stack = ResolveStacking(object, stacking);
  // The local pointer keeps the envelope alive for the reference taken from it, which the texts
  // and the slot table use.
  const std::shared_ptr<const vellum_core::ShiftEnvelope> shared = SharedShiftEnvelope(object, stacking);
  const vellum_core::ShiftEnvelope& envelope = *shared;

  // The texts and the slot table share this one resolved stack and envelope, so they describe the
  // same arrangement.
  StoreText(*data, PROJECTOR_TEXT_STACKING, StackingLine(*data, stack, envelope));
  StoreText(*data, PROJECTOR_TEXT_FRAME, FrameLine(*data, &essentials));
  StoreText(*data, PROJECTOR_TEXT_PHOTOMETRY, PhotometryLine(*data, stack, essentials));
  StoreText(*data, PROJECTOR_TEXT_WEIGHT_POWER, WeightPowerLine(stack, essentials));

  Bool present = false;
  Bool feasible = ReadFeasible(*data, present);
  const Float width = std::max(ReadFiniteFloat(*data, PROJECTOR_IMAGE_WIDTH), 0.001);
  // With no stored flag, the slot table gets an answer worked out from the present width and
  // envelope instead of the fallback of true.
  if (!present) feasible = stack.FitsEnvelope(width, envelope);
  const std::array<std::string, 8> lines =
      SlotTableLines(stack, width, ReadFiniteFloat(*data, PROJECTOR_SHIFT_X), ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y),
                     envelope, feasible, ReadInt32(*data, PROJECTOR_EFFECTIVE_PIXELS_H),
                     ReadInt32(*data, PROJECTOR_EFFECTIVE_PIXELS_V));
  // The eight slot parameters have consecutive IDs starting at PROJECTOR_SLOT_LINE_FIRST, so the
  // array index is the offset; a longer table would need more IDs after them.
  for (std::size_t i = 0; i < lines.size(); ++i) StoreText(*data, PROJECTOR_SLOT_LINE_FIRST + static_cast<Int32>(i), lines[i]);
}

}  // namespace cinema
