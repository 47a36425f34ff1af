// The installation report's PDF export: proposes a file beside the document, asks the host's save
// dialog for the target, lays the report out with the pictures already rendered, writes the PDF and
// reports the outcome in a message box, offering to open the new file. Renders nothing.
#include "report/editor/report_builder_dialog_export.h"

#include <filesystem>

#include "report/editor/report_builder_dialog.h"
#include "report/pdf/report_jpeg_pictures.h"
#include "report/pdf/report_pdf_writer.h"

namespace cinema {

namespace {

constexpr Int32 kQuestionFlags = MESSAGE_YESNO | MESSAGE_ICON_QUESTION;  // 36
constexpr Int32 kWarningFlags = MESSAGE_ICON_WARNING;                   // 48
constexpr const char* kSaveTitle = "Export PDF";
constexpr const char* kSuffix = "pdf";

bool PlainNameByte(unsigned char c) { return c >= 0x20 && c != 0x7F && c != '/' && c != '\\'; }

}  // namespace

std::string ProposedReportPdfName(const std::string& documentName) {
  std::string base = documentName;
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  if (base.empty()) base = "installation";
  for (char& c : base)
    if (!PlainNameByte(static_cast<unsigned char>(c))) c = '_';
  return base + "_report.pdf";
}

std::string ReportPdfTarget(const std::string& chosenPath) {
  const std::string suffix = ".pdf";
  bool endsInPdf = chosenPath.size() >= suffix.size();
  for (size_t i = 0; endsInPdf && i < suffix.size(); ++i) {
    const char c = chosenPath[chosenPath.size() - suffix.size() + i];
    endsInPdf = (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == suffix[i];
  }
  return endsInPdf ? chosenPath : chosenPath + suffix;
}

std::string ReportExportedQuestion(int pageCount) {
  return "PDF exported (" + std::to_string(pageCount) + " pages).\n\nOpen it now?";
}

std::string ReportExportFailure(const std::string& writerError) {
  return "The PDF could not be exported.\n" + writerError;
}

RbFrameState ReportBuilderDialog::RenderedFrameState() const {
  return [this](int blockId, int frame) { return cache.Picture(blockId, frame) ? 2 : 0; };
}

RbPictureLookup ReportBuilderDialog::RenderedPictures() const {
  return [this](int blockId, int frame) -> const BaseBitmap* { return cache.Picture(blockId, frame); };
}

void ReportBuilderDialog::Export() {
  area.editor.EndEdit();

  Filename file(ProposedReportPdfName(scene.documentName));
  if (BoundDocumentOpen()) {
    const Filename folder = boundDocument->GetDocumentPath();
    if (folder.IsPopulated()) file = folder + file;
  }
  if (!file.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_SAVE, String(kSaveTitle), String(kSuffix))) return;
  const std::string target = ReportPdfTarget(file.GetPath());

  // A frame only queued counts as not rendered: the PDF shows a placeholder, never "queued".
  const std::vector<RbPage> exported = LayoutPages(report, scene, RenderedFrameState());
  std::string error;
  if (!WritePdf(std::filesystem::path(target), exported, report, JpegLookupFromBitmaps(RenderedPictures()), error)) {
    MessageDialog(kWarningFlags, String(ReportExportFailure(error)));
    return;
  }
  if (MessageDialog(kQuestionFlags, String(ReportExportedQuestion(static_cast<int>(exported.size())))) ==
      MESSAGE_ANSWER_YES)
    GeExecuteFile(Filename(target));
}

}  // namespace cinema
