// The self-test's snapshot of one report: the editor as a user sees it, every laid-out page at two
// sizes and the PDF, written into the output folder, and the PDF's structure read back and checked.
// Relies on the editor, its canvas, the layout, the PDF writer and the self-test's log tools.
#pragma once

#include <string>
#include <string_view>

#include "report/editor/rb_editor.h"
#include "report/editor/rb_render_cache.h"
#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

// An editor host that does nothing: painting through it never changes a report, a cache or a dialog.
class RbIdleEditorHost : public RbEditorHost {
 public:
  void Changed(int) override {}
  void Command(int, int) override {}
  void FocusEditor(double, double) override {}
  int PopupMenu(const BaseContainer&) override { return 0; }
};

// Checks the structure of PDF bytes: the "%PDF-1.4" header, the last "startxref" and the table it
// points at, every object's offset, and "%%EOF". True when every test passes; otherwise false with
// the first failing test's reason ("no header", "no startxref", "startxref does not point at xref",
// "xref entry <k> is off", or empty for a missing "%%EOF"). Numbers are digits only, ten at most;
// a number that is missing or longer fails its test (a bad object count fails as the xref
// mismatch); an entry or offset beyond the end fails as that entry. Reads nothing past the end
// and never throws.
bool CheckPdfStructure(std::string_view bytes, std::string& reason);

// The editor picture's size in every snapshot of the self-test run.
inline constexpr int kSnapshotWidth = 1332;
inline constexpr int kSnapshotHeight = 1212;

// Writes into `folder` the editor picture <name>.png (width x height, UI scale 1, the scroll offsets
// applied before the second of two paints), <name>_page<n>.png and <name>_page<n>@2x.png for every
// page, and <name>.pdf, then checks the PDF's structure. Log lines: "<name>: canvas" (failed, alone)
// when the editor canvas cannot be made; "<name>.png written"; "<name>.pdf written <error>";
// "<name>.pdf well formed <reason>"; a failed "<file> written" for each page picture not made or
// not saved; the note "<name>: <n> page(s)". The cache is only read. Main thread.
void Snapshot(const std::string& folder, const std::string& name, RbReport report, const RbSceneData& scene,
              const RbRenderCache& cache, int width, int height, double editScroll, double pageScroll,
              TestLog& log);

}  // namespace cinema
