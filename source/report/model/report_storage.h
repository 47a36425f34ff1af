// Storage of the installation report inside its scene document: a tree of the host's typed
// containers under the report command's id in the document's data container, so the scene file
// carries the report. Loading repairs option values, list counts and ids. Main thread only.
#pragma once

#include "cinema/cinema.h"
#include "report/report_builder_command.h"
#include "report/model/report_document.h"

namespace cinema {

// Key of the report container in the document's data container (the report command's id).
inline constexpr Int32 kReportStorageId = kReportBuilderId;

// Ids and a next id above this read as missing on load, so the id counter always has room to
// grow without overflowing.
inline constexpr int kRbMaxStoredId = 1 << 30;

// Writes the whole report under kReportStorageId (replacing what was stored) and marks the
// document changed, even when nothing differs. Does nothing for a null document or one without a
// data container.
void SaveReport(BaseDocument* document, const RbReport& report);

// Reads the stored report into `report` and returns true; returns false and leaves `report`
// untouched when nothing usable is stored (no container, or format key 1 not above 0).
// Repairs on the way: option values are clamped to their ranges; values of the wrong type read
// as the key's default; a stored count never makes a list longer than the number of values its
// container holds (gaps within that read as empty texts or false bits, missing sections and
// blocks are skipped); ids that are missing, not positive, above kRbMaxStoredId or repeated are
// given fresh ids in report order (a section before its blocks), and next id ends above every id.
bool LoadReport(const BaseDocument* document, RbReport& report);

}  // namespace cinema
