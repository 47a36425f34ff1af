// Keeping each projector's slide Test Pattern in step with the projector: resolution, labels,
// colour and the card preferences, with the move of older card layouts to the current one.
// `ProjectorGenerator::SyncTestPattern` (declared with the generator) does the work; the functions
// here are the entries the scene hook, the catalogue dialogs and the generated scene use.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// The layout version a synchronised Test Pattern carries in 1190.
inline constexpr Int32 kTestPatternLayoutVersion = 2;

// Main thread: re-runs the synchronisation of a projector (type 1067157 with node data, a document,
// a container and a linked slide material) when the first Test Pattern of its slide material is of
// an older layout or its first label no longer shows the projector's name. Nothing otherwise.
void SyncTestPatternLabel(BaseObject* object);

// Synchronises the slide of a projector (type 1067157 with node data) and, when the object is in a
// document, makes its body materials. Main thread for any effect (off it nothing is written).
void RefreshProjectorMaterials(BaseObject* object);

}  // namespace cinema
