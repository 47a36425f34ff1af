// Catalogue names and the automatic name of a projector.
#include "projector/projector_names.h"

#include "projector/pass_snapshot.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// ComposeAutoName joins the two name parts with these bytes and SplitAutoName cuts at them, so a
// change here also affects names already stored in scenes. The dash takes three bytes in UTF-8,
// which makes five in all.
constexpr char kEnDashSeparator[] = " \xE2\x80\x93 ";  // blank, U+2013, blank

// Only these four ASCII characters bound a word; a no-break space or a hyphen does not.
Bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The host string as UTF-8; empty when it has no text.
std::string NameUtf8(const String& text) { return text.IsEmpty() ? std::string() : text.ToUtf8(); }

}  // namespace

CatalogueNames CatalogueNamesOf(const vellum_core::ProjectorDatabase& snapshot, Int32 projectorId, Int32 lensId) {
  CatalogueNames names;
  const vellum_core::ProjectorRecord* projector = projectorId >= 1 ? snapshot.FindProjector(projectorId) : nullptr;
  if (!projector) return names;
  // The label comes first, then the reference, then a fixed word, so a projector that was found
  // never has an empty name. AutoNameProjector relies on this to spot a failed lookup.
  names.modelName = !projector->Label.empty() ? projector->Label : !projector->Ref.empty() ? projector->Ref : "Projector";
  const vellum_core::LookupItem* brand = snapshot.FindBrand(projector->IdBrand);
  names.displayName = brand && !brand->Label.empty() ? brand->Label + " " + names.modelName : names.modelName;
  if (lensId > 0) {
    if (const vellum_core::LensRecord* lens = snapshot.FindLens(lensId)) {
      names.lensName = !lens->Label.empty() ? lens->Label : !lens->Ref.empty() ? lens->Ref : "Lens";
    }
  }
  return names;
}

CatalogueNames GetCatalogueNames(const BaseObject* object) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) return {};
  const Int32 projectorId = data->GetInt32(PROJECTOR_CATALOGUE_ID);
  if (projectorId < 1) return {};
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = CurrentSnapshot();
  if (!db) return {};
  // The local shared pointer keeps the snapshot alive during the lookup; the result holds its own
  // strings.
  return CatalogueNamesOf(*db, projectorId, data->GetInt32(PROJECTOR_LENS_ID));
}

std::pair<std::string, std::string> GetCatalogueDisplayNames(const BaseObject* object) {
  if (!object || IsCustomProjector(object)) return {};
  const CatalogueNames names = GetCatalogueNames(object);
  return {names.modelName, names.lensName};
}

std::string ComposeAutoName(const CatalogueNames& names) {
  if (names.lensName.empty()) return names.displayName;
  return names.displayName + kEnDashSeparator + names.lensName;
}

// The dash is tried before the hyphen: "M1 – Zoom" gives "M1" and "Zoom", and so does "M1 - Zoom".
std::pair<std::string, std::string> SplitAutoName(const std::string& text) {
  std::size_t at = std::string::npos;
  std::size_t length = 0;
  if (text.size() >= 5) {
    at = text.find(kEnDashSeparator);
    length = sizeof kEnDashSeparator - 1;
  }
  if (at == std::string::npos) {
    at = text.find(" - ");
    length = 3;
  }
  if (at == std::string::npos) return {text, std::string()};
  return {text.substr(0, at), text.substr(at + length)};
}

// Replacing "Zoom" by "Tele" turns "Zoom Zoom2" into "Tele Zoom2".
void ReplaceWholeWords(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    const std::size_t end = at + from.size();
    const Bool startsWord = at == 0 || IsBlank(text[at - 1]);
    const Bool endsWord = end == text.size() || IsBlank(text[end]);
    if (startsWord && endsWord) {
      text.replace(at, from.size(), to);
      // Continues behind the inserted text; otherwise a replacement that contains the searched
      // word would be found again without end.
      at += to.size();
    } else {
      ++at;
    }
  }
}

// Compares the choice with the stored key, then either sets the whole name or swaps only the
// catalogue words in a name the user has changed.
void AutoNameProjector(BaseObject* object, Bool onlyIfAutoNamed) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data || IsCustomProjector(data)) return;
  const std::string last = NameUtf8(data->GetString(PROJECTOR_AUTO_NAME));
  if (onlyIfAutoNamed && last.empty()) return;
  // The model sits in the upper 32 bits and the lens in the lower: 7 and 3 give 30064771075. The
  // unsigned cast keeps a negative lens id from overwriting the model half.
  const Int64 key = (static_cast<Int64>(data->GetInt32(PROJECTOR_CATALOGUE_ID)) << 32) |
                    static_cast<Int64>(static_cast<UInt32>(data->GetInt32(PROJECTOR_LENS_ID)));
  if (!last.empty() && data->GetInt64(PROJECTOR_AUTO_NAME_KEY) == key) return;
  const CatalogueNames names = GetCatalogueNames(object);
  // Leaves the stored key alone, so a later call tries again once the catalogue can supply the
  // name.
  if (names.displayName.empty()) return;

  const std::string current = NameUtf8(object->GetName());
  std::string newAuto = ComposeAutoName(names);
  std::string candidate = current;
  // With no earlier automatic name, or with one still unchanged, the whole name is replaced.
  if (last.empty() || current == last) {
    candidate = newAuto;
  } else {
    const auto [oldDisplay, oldLens] = SplitAutoName(last);
    // "Left M1 – Zoom" keeps its "Left" while "Zoom" is exchanged for the new lens name.
    if (!names.lensName.empty() && names.lensName != oldLens) ReplaceWholeWords(candidate, oldLens, names.lensName);
    if (!oldLens.empty() || names.lensName.empty()) {
      if (oldDisplay != names.displayName) ReplaceWholeWords(candidate, oldDisplay, names.displayName);
      if (names.lensName.empty() && !oldLens.empty()) newAuto = last;
    }
  }
  if (candidate != current) object->SetName(String(candidate));
  // Stored even if the visible name stayed the same, so that the next call with this choice
  // returns early.
  data->SetString(PROJECTOR_AUTO_NAME, String(newAuto));
  data->SetInt64(PROJECTOR_AUTO_NAME_KEY, key);
}

}  // namespace cinema
