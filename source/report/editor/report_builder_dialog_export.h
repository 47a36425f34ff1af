// The host-free parts of the installation report's PDF export: the file name proposed from the
// document's name, the target path that is written and opened, and the texts of the outcome.
#pragma once

#include <string>

namespace cinema {

// The proposed file name (no folder) for a document name: the name without its last extension
// (a dot at the very start is part of the name), "installation" for an empty result, then
// "_report.pdf". Path separators ('/', '\') and control bytes (below 0x20, 0x7F) become '_', so
// the proposal is always a plain name inside the proposed folder.
std::string ProposedReportPdfName(const std::string& documentName);

// The path the export writes and opens for the save dialog's answer: the answer itself when it
// ends in ".pdf" (letters in either case), otherwise the answer with ".pdf" appended, so that
// only a PDF file is ever handed to the system's application.
std::string ReportPdfTarget(const std::string& chosenPath);

// The question after a successful export: "PDF exported (<pages> pages).\n\nOpen it now?".
std::string ReportExportedQuestion(int pageCount);

// The warning after a failed export: "The PDF could not be exported.\n" and the writer's text.
std::string ReportExportFailure(const std::string& writerError);

}  // namespace cinema
