// Adding a catalogue projector to a document: the automatic name of a catalogue choice and the new
// projector object (type 1067157) that selects it, inserted as one undo step. Both catalogue dialogs
// (the quick pick and the search dialog) end here. Main thread only.
#pragma once

#include "cinema/cinema.h"

namespace vellum_core {
class ProjectorDatabase;
}

namespace cinema {

// Message box text when the projector object cannot be allocated.
inline constexpr const char* kProjectorNotCreatedText = "The projector could not be created.";

// "<brand label> <model display name>[ – <lens display name>]"; "Projector" for a null snapshot.
// An unknown brand adds nothing, an unknown model reads "Projector", lensId <= 0 or an unknown lens
// adds no suffix. Any thread (reads only the snapshot).
String MakeProjectorObjectName(const vellum_core::ProjectorDatabase* snapshot, Int32 brandId, Int32 projectorId,
                               Int32 lensId);

// Allocates a projector named name, gives it its protection tag, writes 5000, 1010, 1001, 1002,
// 1003 (lensId > 0), 2008 (throwRatio > 0), 5011 and 1005 (from the same host string as the name),
// inserts it as the document's first top-level object in one undo step, makes its materials,
// selects it alone, runs the passes once, activates its axis-centre handle and posts a redraw.
// False, with nothing inserted and no undo step, when document is null or the object cannot be
// allocated; an allocation failure also shows kProjectorNotCreatedText in a message box.
bool CreateCatalogueProjector(BaseDocument* document, const String& name, Int32 brandId, Int32 projectorId,
                              Int32 lensId, Float throwRatio);

// Names the choice from the shared catalogue snapshot (held only while naming) and creates it with
// CreateCatalogueProjector; that call's result. False for a null document.
bool AddProjectorToScene(BaseDocument* document, Int32 brandId, Int32 projectorId, Int32 lensId, Float throwRatio);

}  // namespace cinema
