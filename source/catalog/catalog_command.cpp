// The "Projector Catalog..." command: registration and execution of the catalogue quick pick.
#include "catalog/catalog_command.h"

#include "catalog/catalogue_projector.h"
#include "core/command_icons.h"
#include "core/registration.h"
#include "ui/search/quick_pick_dialog.h"

namespace cinema {

namespace {

constexpr Int32 kQuickPickWidth = 380;
constexpr Int32 kQuickPickHeight = 460;

}  // namespace

Bool ProjectorCatalogCommand::Execute(BaseDocument* doc, GeListNode*) {
  ProjectorCatalogDialog dialog;
  dialog.Open(DLG_TYPE_MODAL_RESIZEABLE, kCatalogCommandId, -1, -1, kQuickPickWidth, kQuickPickHeight);
  // Open is modal, so it returns only once the dialog has closed and the pick is final.
  const Int32 picked = dialog.pickedRow;
  // Guards the indexing below. With three rows, picks 0 to 2 pass; -1 or 3 counts as no choice,
  // which still ends as success.
  if (picked < 0 || picked >= static_cast<Int32>(dialog.rows.size())) return true;
  const CatalogRow& row = dialog.rows[picked];
  // Checked here because AddProjectorToScene answers false for a null document, while this command
  // reports true.
  if (!doc) return true;
  return AddProjectorToScene(doc, row.brandId, row.projectorId, row.lensId, row.throwRatio);
}

Bool RegisterCatalogCommand() {
  return RegisterCommandWithIcon(kCatalogCommandId, String("Projector Catalog..."), 0, ICON_CATALOG,
                                 String("Search the catalog and add a projector with its default lens"),
                                 new ProjectorCatalogCommand());
}

}  // namespace cinema
