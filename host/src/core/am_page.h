// What the Attribute Manager's test sessions share between node pages (cinema_test::Am) and tool
// pages (cinema_test::Tools): an element as a snapshot shows it, and a typed value held to the
// element's range as the page's field holds it.
#pragma once

#include "cinema/cinema.h"
#include "host_control.h"

namespace cinema_test {

// The element's id, type, parent, names, hide flag, custom GUI, cycle and settings; `enabled` is
// left true for the caller to fill.
AmElement SnapshotElement(const cinema::Description::Element& element);

// An Int32 or Float value held to DESC_MIN and DESC_MAX of `settings` (a bound of the other numeric
// type is converted; a NaN is left as it is); other values, and null settings, pass unchanged.
cinema::GeData HeldToElementRange(const cinema::BaseContainer* settings, const cinema::GeData& value);

}  // namespace cinema_test
