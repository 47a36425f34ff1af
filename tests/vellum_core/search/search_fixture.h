// Catalogues for the search tests: the sample catalogue as make_catalogue writes it by default
// (plain form), and small catalogues written from records, each loaded into a snapshot.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/projector_database.h"

namespace search_test {

// The default sample catalogue (48 models), written and loaded once per test program.
const vellum_core::ProjectorDatabase& SampleCatalogue();

// A small catalogue made of the records added to it; Load() writes it to a temporary file and loads
// it. Unset measures keep the record defaults (the values the catalogue's empty columns read as).
class SmallCatalogue {
 public:
  SmallCatalogue();
  ~SmallCatalogue();

  void Brand(int id, const std::string& label);
  void Series(int id, int brand, const std::string& label);
  // Lookup tables: "ChassisColor", "LensMounting", "ChipTechnology", "LampType", "LensType",
  // "AccessoryType".
  void Lookup(const std::string& table, int id, const std::string& label);
  vellum_core::ProjectorRecord& Projector(int id, const std::string& label, int brand = 0);
  vellum_core::LensRecord& Lens(int id, const std::string& label, int lensType = 0);
  vellum_core::RelationRecord& Relation(int projector, int lens, double min, double max, int priority = 0,
                                        bool isDefault = false);
  vellum_core::AccessoryRecord& Accessory(int id, const std::string& label, int type = 0);
  void ProjectorAccessory(int projector, int accessory);
  void RelationAccessory(int projector, int lens, int accessory);
  void Conflict(int projector, int lens, int accessory, int type);

  // The loaded snapshot; the test fails when it does not load.
  const vellum_core::ProjectorDatabase& Load();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace search_test
