// The one-pass reader of a delta change document in the plain form that producers write: the changes
// are filled while the text is scanned, and only each change's "row" or "fields" becomes a JSON value,
// so a document of thousands of changes costs no tree of the whole text. Every text outside that form
// is left to the full JSON reader (ParseDeltaDocument falls back to it), which reads it the same way.
#pragma once

#include <string_view>

#include "update/delta_package.h"

namespace vellum_core {

// Reads `text` into `document` when it is in the plain form: one object whose "changes" is an array
// of change objects, "version_from", "version_to", "generated_at" and "schema_to" texts when present;
// each change with text "table" and "action", a "pk" that is an integer 1 .. 2^31-1 or an object of
// such integers, and a "row"/"fields" object of texts, numbers, booleans and nulls; other keys
// anywhere hold such plain values. Texts are well-formed UTF-8 without escapes or control characters;
// no object repeats a key. True with the document read exactly as the full JSON reader reads it
// (numbers of the same kinds and values, bodies of the same members); false with `document`
// unchanged for any other text, valid or not: the caller then reads it with the full reader, which
// also gives the texts of faults. Never throws but for memory exhaustion.
bool ReadPlainDeltaDocument(std::string_view text, DeltaDocument& document);

}  // namespace vellum_core
