// Descriptions: the ordered element lists the Attribute Manager and the preference dialog show.
// Static descriptions are data files of the module ("res/description/<name>.json" below the
// module's folder); the host loads them by name. The file's form (our choice):
//   {"elements": [{"id": 2002, "type": 19, "parent": 2000, "name": "Width", ...settings}]}
// "id" (required) and "type" (data type, default 0) make the element's one-level DescID; "parent"
// is the group's id (0 or absent: top level). Optional settings, each stored under its setting id:
//   "name" 1, "shortName" 2 (String; the Attribute Manager shows the name when it is absent),
//   "default" 3 (true/false: Bool; an integer: Int32, Float for type 19; a fraction: Float; a
//   string: String; [x, y, z]: Vector), "step" 9 (Float), "animate" 10 (Int32), "unit" 12 (a four-character code such as "fpct", or an Int32),
//   "cycle" 14 ([[id, "label"], ...] in order: a sub-container of Int32 id -> String label), "hide"
//   15 (Bool), "customGui" 21 (Int32), "columns" 22 (Int32), "scaleH" 30 (Bool), "min" 4 and
//   "max" 5 (the range an Attribute-Manager edit is held to: Int32 for an integer on a non-Float
//   element, else Float; see cinema_test::Am::Set). Unknown keys are
//   ignored; a malformed element fails the load. Every loaded element also holds
//   DESC_PARENTGROUP (40) = its parent id.
#pragma once

#include <vector>

#include "cinema/data.h"

namespace cinema {

// Setting ids of a description element (our values where the host's are not needed).
enum : Int32 {
  DESC_NAME = 1,
  DESC_SHORT_NAME = 2,
  DESC_DEFAULT = 3,
  DESC_MIN = 4,
  DESC_MAX = 5,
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
  // The host parses each file once and hands out copies while the file's bytes stay the same (a
  // rewritten file is parsed again); a file that fails to parse is never kept.
  Bool LoadDescription(const String& name);
  Bool LoadDescription(Int32 id);
  // Settings of an element, or null when the element is missing.
  BaseContainer* GetParameterI(const DescID& id);
  // Adds (or replaces, in place) an element. The element keeps the whole DescID (matching compares
  // ids only, so an element added with a creator replaces a static one): its last level's
  // data type becomes the element's type and its creator is kept (Element::id). Settings are
  // copied as given; DESC_PARENTGROUP is set to the parent's id.
  Bool SetParameter(const DescID& id, const BaseContainer& settings, const DescID& parentGroup);
  // Default settings for a data type (our values): name and short name empty, hide false; a group
  // (1) has columns 1 and animation 0; every other type animation 1; a Float (19) also step 1.0
  // and unit 0; the container's own id is the data type.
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
