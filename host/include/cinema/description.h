// Descriptions: the ordered element lists the Attribute Manager and the preference dialog show.
// Static descriptions are data files of the module ("res/description/<name>.json" below the
// module's folder: {"elements": [{"id", "type", "parent", "name"}]}); the host loads them by name.
#pragma once

#include <vector>

#include "cinema/data.h"

namespace cinema {

// Setting ids of a description element (our values where the host's are not needed).
enum : Int32 {
  DESC_NAME = 1,
  DESC_SHORT_NAME = 2,
  DESC_DEFAULT = 3,
  DESC_STEP = 9,
  DESC_ANIMATE = 10,
  DESC_UNIT = 12,
  DESC_CYCLE = 14,
  DESC_HIDE = 15,
  DESC_CUSTOMGUI = 21,
  DESC_COLUMNS = 22,
  DESC_SCALEH = 30,
  DESC_PARENTGROUP = 40,
};

class Description {
 public:
  struct Element {
    DescID id;
    Int32 dtype = 0;
    DescID parent;
    BaseContainer settings;
  };

  // Loads the registered description with this resource name (or plugin id); false when unknown.
  Bool LoadDescription(const String& name);
  Bool LoadDescription(Int32 id);
  // Settings of an element, or null when the element is missing.
  BaseContainer* GetParameterI(const DescID& id);
  // Adds (or replaces) an element.
  Bool SetParameter(const DescID& id, const BaseContainer& settings, const DescID& parentGroup);
  // Default settings for a data type.
  static BaseContainer GetParameterDefault(Int32 dtype);
  const std::vector<Element>& GetElements() const { return elements_; }
  const String& GetResourceName() const { return resource_; }

 private:
  std::vector<Element> elements_;
  String resource_;
};

// Initialises the module's resources from its "res" folder below the module's folder; false when
// the folder is missing or the host cannot load it.
Bool InitModuleResources();

// Registers a description resource under a plugin id; false when refused.
Bool RegisterDescription(Int32 id, const String& name);

// Preference default: gives the page element its default and writes the container entry only
// when it is absent.
void InitPrefsValue(Int32 id, const GeData& defaultValue, Description* desc, const DescID& descId, BaseContainer* bc);

}  // namespace cinema
