// The report self-test's renders through the host's renderer: four probe renders of the first
// projector, the test-pattern switch (card against content) and the top view, then the Report
// Builder window on the test scene with the dialog's self-test started in it. Relies on frame
// rendering, the report dialog and the self-test log. Main thread.
#pragma once

#include <string>

#include "cinema/cinema.h"
#include "report/model/report_scene_data.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

class ReportBuilderDialog;

// Time-out of every self-test render, in seconds.
inline constexpr double kProbeRenderTimeoutSeconds = 45;

// With at least one projector in `scene`: the four probe renders ("probe_<k>.png"), card and
// content ("probe_card.png", "probe_content.png") with their check, and the top view
// ("probe_top.png"), each with its progress line and note. A probe picture that is not saved gives
// a failed "probe_<k>.png written" line. No projector: nothing. Every picture is freed here; the
// document is only read. `folder` is UTF-8.
void RunProbeRenders(BaseDocument* document, const RbSceneData& scene, const std::string& folder, TestLog& log,
                     TestProgressLog& progress);

// Hands `document` to the host (open documents, made active), opens a Report Builder dialog on it
// (asynchronous, 1332 x 1212) and starts the dialog's self-test into `folder`. Logs the window's
// check line and its note; the dialog is kept by the module (see KeptSelfTestDialog). From here on
// the host owns the document, also when the window does not open.
void OpenSelfTestWindow(BaseDocument* document, const std::string& folder, TestLog& log, TestProgressLog& progress);

// The dialog of the last self-test window, or null. The harness never deletes it, so its window
// and self-test outlive the run; the module's end releases it. Main thread.
ReportBuilderDialog*& KeptSelfTestDialog();
// Closes the kept dialog's window when open, frees the dialog and forgets it.
void ReleaseSelfTestDialog();

}  // namespace cinema
