// The illuminance tests' shared light source.
#include "lux_source_fixture.h"

namespace vellum_core {

LuxSource ReferenceLuxSource() {
  LuxSource s;
  s.name = "P1";
  s.width = 2;
  s.aspect = 0.5;
  s.throwDistance = 4;
  s.referenceDistance = 4;
  s.lumens = 1000;
  return s;
}

}  // namespace vellum_core
