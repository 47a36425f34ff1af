// Display names: the first non-empty of Label and Ref, else the kind of record.
#include "search/display_names.h"

namespace vellum_core {

std::string ProjectorDisplayName(const ProjectorRecord& record) {
  if (!record.Label.empty()) return record.Label;
  if (!record.Ref.empty()) return record.Ref;
  return "Projector";
}

std::string LensDisplayName(const LensRecord& lens) {
  if (!lens.Label.empty()) return lens.Label;
  if (!lens.Ref.empty()) return lens.Ref;
  return "Lens";
}

}  // namespace vellum_core
