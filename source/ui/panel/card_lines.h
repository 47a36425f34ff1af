// The twelve lines of the configuration panel's model data card and the value formatters they
// use. Catalogue values are outside data: texts are formatted in the C locale without fixed
// buffers, and a value that is missing, negative or not finite gives an empty text (shown "N.C").
// Host-free; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/projector_database.h"
#include "ui/gadgets/info_sheet_content.h"

namespace cinema {

// Empty when the value is below 0 or not finite (0 is formatted); else the value with `format`.
std::string FormatCardValue(double value, const char* format);
// Empty when the value is below 1; else the value followed by `suffix`.
std::string FormatCardCount(int32_t value, const char* suffix);
// "a / b" + suffix when both are present, "a / N.C", "N.C / b", or empty when neither is.
std::string FormatCardLumenPair(double iso, double ansi, const char* suffix);
// "W x H x D" in whole centimetres from metres; empty unless all three are above 0 and stay finite
// in centimetres.
std::string FormatCardSize(double width, double height, double depth);

// The card's twelve lines for a catalogue model, in the card's order; false (lines emptied) when
// the catalogue does not hold `modelId` or it is 0 or less.
bool BuildSpecCardLines(const vellum_core::ProjectorDatabase& catalogue, int32_t modelId,
                        std::vector<DatasheetLine>& lines);
// Number of lines whose value is empty.
int32_t CountMissingCardValues(const std::vector<DatasheetLine>& lines);

}  // namespace cinema
