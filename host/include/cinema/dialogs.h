// The host's modal message dialogs. Main thread only: a call from another thread is a logged thread
// violation. The stand-in answers from the test's script (first in, first out); an unscripted call gets
// the default answer (see MessageDialog) and an "unexpectedModal" log entry. Every call is logged
// ("modal") with its text and answer.
#pragma once

#include "cinema/types.h"

namespace cinema {

// Buttons (low four bits) and icon of a message box.
enum : Int32 {
  MESSAGE_OK = 0,
  MESSAGE_OKCANCEL = 1,
  MESSAGE_YESNOCANCEL = 3,
  MESSAGE_YESNO = 4,
  MESSAGE_ICON_STOP = 16,
  MESSAGE_ICON_QUESTION = 32,
  MESSAGE_ICON_WARNING = 48,
  MESSAGE_ICON_INFO = 64,
};

// Answers of a message box.
enum : Int32 {
  MESSAGE_ANSWER_OK = 1,
  MESSAGE_ANSWER_CANCEL = 2,
  MESSAGE_ANSWER_YES = 6,
  MESSAGE_ANSWER_NO = 7,
};

// Shows `text` with the buttons and icon of `flags` and waits for the answer. Unscripted, the
// stand-in answers OK for an OK box, Cancel for OK/Cancel and Yes/No/Cancel, and No for Yes/No
// (our choice: the answer that changes nothing).
Int32 MessageDialog(Int32 flags, const String& text);
// A message box with an OK button.
void MessageDialog(const String& text);
// The same box as MessageDialog(flags, text).
Int32 GeOutString(const String& text, Int32 flags);
// A Yes/No question; true for Yes (unscripted: No).
Bool QuestionDialog(const String& text);

}  // namespace cinema
