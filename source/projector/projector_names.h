// Catalogue names of a projector's choice (brand and model, lens) and the automatic object name
// built from them: "<brand> <model> – <lens>". A name the user typed is respected: only the parts
// that came from the catalogue are replaced, as whole words. Caller's thread; reads the shared
// catalogue snapshot.
#pragma once

#include <string>
#include <utility>

#include "cinema/cinema.h"
#include "catalogue/projector_database.h"

namespace cinema {

// Display name (brand Label and model name), model name and lens name of a catalogue choice.
struct CatalogueNames {
  std::string displayName;
  std::string modelName;
  std::string lensName;
};

// The names of a projector and lens in a snapshot; all empty for a projector id below 1 or one the
// snapshot lacks. Any thread.
CatalogueNames CatalogueNamesOf(const vellum_core::ProjectorDatabase& snapshot, Int32 projectorId, Int32 lensId);
// The names of the object's choice (1002, 1003) from the shared snapshot; all empty without one.
CatalogueNames GetCatalogueNames(const BaseObject* object);
// (model name, lens name) of a catalogue projector; both empty for a null object or a custom one.
std::pair<std::string, std::string> GetCatalogueDisplayNames(const BaseObject* object);

// displayName, or displayName, " – " and lensName when there is a lens name.
std::string ComposeAutoName(const CatalogueNames& names);
// (display part, lens part) of an automatic name, cut at the first " – " (texts of 5 bytes or more)
// or else at the first " - "; without a separator the whole text and an empty lens part.
std::pair<std::string, std::string> SplitAutoName(const std::string& text);
// Replaces every occurrence of `from` in `text` that stands as whole words (bounded by the text's
// ends or blanks) by `to`. Nothing for an empty `from`.
void ReplaceWholeWords(std::string& text, const std::string& from, const std::string& to);

// Renames a catalogue projector after its catalogue choice when the choice changed since the last
// automatic name (1005, key 1006); with `onlyIfAutoNamed` only a projector named automatically
// before. Nothing for a null object or a custom projector.
void AutoNameProjector(BaseObject* object, Bool onlyIfAutoNamed);

}  // namespace cinema
