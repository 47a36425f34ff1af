// Fixtures of the panel list tests: a small catalogue whose brands show the list cases (series and
// a lone model, equal lumens, name fallbacks, one series only, no models, accented series names),
// and a dialog that hosts one list area and records the actions it posts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "catalogue/projector_database.h"

namespace model_list_test {

// Brand ids of the catalogue.
enum : int {
  kLumina = 1,   // series "Pro-A" and "Pro B" plus a model without series
  kZeta = 2,     // no series; equal lumens; Ref and "Projector" fallbacks; an unknown series id
  kVoid = 3,     // no models
  kMono = 4,     // every model in one series
  kAccents = 5,  // series "Xé1" and "Xè1"
};

// Writes the catalogue as a plain database file at `path` (folders made).
void WriteModelListCatalogue(const std::filesystem::path& path);
// The catalogue loaded from a temporary file.
std::unique_ptr<vellum_core::ProjectorDatabase> LoadModelListCatalogue();

// One action a list area posted to its dialog.
struct PostedAction {
  cinema::Int32 gadget = 0;
  cinema::Int32 action = 0, value = 0, value2 = 0, value3 = 0;
  bool doubleClick = false, rightButton = false;
  std::vector<cinema::Int32> keys;  // the message's keys in order
};

// A dialog with one user area (id kAreaId) filling it, to which the given area is attached.
class ListHostDialog : public cinema::GeDialog {
 public:
  static constexpr cinema::Int32 kAreaId = 1006;
  explicit ListHostDialog(cinema::GeUserArea& area) : area_(area) {}
  cinema::Bool CreateLayout() override;
  cinema::Bool Command(cinema::Int32 id, const cinema::BaseContainer& msg) override;
  std::vector<PostedAction> actions;

 private:
  cinema::GeUserArea& area_;
};

}  // namespace model_list_test
