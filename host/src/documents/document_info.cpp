// Test helper: the document-information message to every object of a document.
#include "core/host_state.h"

namespace {

int SendToList(cinema::BaseObject* first, cinema::DocumentInfoData& info) {
  int sent = 0;
  for (cinema::BaseObject* op = first; op; op = op->GetNext()) {
    op->Message(cinema::MSG_DOCUMENTINFO, &info);
    sent += 1 + SendToList(op->GetDown(), info);
  }
  return sent;
}

}  // namespace

namespace cinema_test {

int Host::SendDocumentInfo(cinema::BaseDocument* doc, Int32 kind, cinema::BaseList2D* object) {
  if (!doc) return 0;
  cinema::DocumentInfoData info;
  info.type = kind;
  info.doc = doc;
  info.object = object;
  return SendToList(doc->GetFirstObject(), info);
}

}  // namespace cinema_test
