// The one-pass reader of a delta change document in the plain form that producers write: the changes
// are filled while the text is scanned, and only each change's "row" or "fields" becomes a JSON value,
// so a document of thousands of changes costs no tree of the whole text. Every text outside that form
// is left to the full JSON reader (ParseDeltaDocument falls back to it), which reads it the same way.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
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
// With `bodiesAsText` set (the text itself), bodies are checked but kept as text: each kept body's
// text is the change's bodyText, `document.text` holds `bodiesAsText`, and ReadPlainDeltaBody reads a
// body when it is needed.
bool ReadPlainDeltaDocument(std::string_view text, DeltaDocument& document,
                            const std::shared_ptr<const std::string>& bodiesAsText = nullptr);

// Reads a body kept as text by ReadPlainDeltaDocument into `body`, the value the full reader gives.
// False when `text` is no body in the plain form (never for a bodyText of a document it read).
bool ReadPlainDeltaBody(std::string_view text, nlohmann::json& body);

}  // namespace vellum_core
