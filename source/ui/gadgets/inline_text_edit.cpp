// Byte-offset editing over UTF-8: character steps skip continuation bytes (10xxxxxx), so a
// malformed run is stepped over whole and the text is never cut outside its own bytes.
#include "ui/gadgets/inline_text_edit.h"

#include <algorithm>

namespace cinema {

namespace {

// Edits one line of text through a caret and an anchor, both byte offsets. HandleKey sends each
// key to a deletion, a cursor move or InsertText, and the deletions reuse InsertText with an empty
// string to remove a selection. Offsets are clamped before they index the text, since the owner
// can set the fields directly.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

int32_t Length(const std::string& text) {
  return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
}

int32_t Clamp(int32_t offset, int32_t length) { return std::clamp(offset, 0, length); }

}  // namespace

int32_t StepCharacterBack(const std::string& text, int32_t caret) {
  const int32_t n = Length(text);
  if (caret > n) return Clamp(caret - 1, n);
  // Walks back over continuation bytes to the lead byte. In "a" plus a two-byte character, caret 3
  // stops at p = 2 and returns 1.
  int32_t p = caret;
  while (p >= 2 && IsContinuation(static_cast<unsigned char>(text[p - 1]))) --p;
  return Clamp(p - 1, n);
}

int32_t StepCharacterForward(const std::string& text, int32_t caret) {
  const int32_t n = Length(text);
  if (caret < 0) return Clamp(caret + 1, n);
  if (caret >= n) return n;
  int32_t q = caret + 1;
  while (q < n && IsContinuation(static_cast<unsigned char>(text[q]))) ++q;
  return std::max(0, std::min(q, n));
}

void InlineTextEdit::InsertText(const std::string& typed) {
  const int32_t n = Length(text);
  caret = Clamp(caret, n);
  anchor = Clamp(anchor, n);
  const int32_t start = std::min(caret, anchor);
  const int32_t end = std::max(caret, anchor);
  text.replace(start, end - start, typed);
  // Measured after the replacement, so the caret lands behind the new text and the selection is
  // gone.
  caret = anchor = Clamp(start + Length(typed), Length(text));
}

void InlineTextEdit::DeleteBackward() {
  const int32_t n = Length(text);
  caret = Clamp(caret, n);
  anchor = Clamp(anchor, n);
  if (caret != anchor) {
    InsertText("");
    return;
  }
  if (caret <= 0) return;
  const int32_t start = StepCharacterBack(text, caret);
  text.erase(start, caret - start);
  caret = anchor = start;
}

void InlineTextEdit::DeleteForward() {
  const int32_t n = Length(text);
  caret = Clamp(caret, n);
  anchor = Clamp(anchor, n);
  if (caret != anchor) {
    InsertText("");
    return;
  }
  if (caret >= n) return;
  const int32_t end = StepCharacterForward(text, caret);
  text.erase(caret, end - caret);
  anchor = caret;
}

bool InlineTextEdit::HandleKey(int32_t key, uint32_t qualifiers, const std::string& typed) {
  if (!active) return false;
  const bool shift = (qualifiers & kQualifierShift) != 0;
  const int32_t n = Length(text);
  switch (key) {
    case kKeyBackspace:
      DeleteBackward();
      return true;
    case kKeyDelete:
      DeleteForward();
      return true;
    case kKeyLeft:
    case kKeyRight: {
      const bool left = key == kKeyLeft;
      if (shift) {
        caret = left ? StepCharacterBack(text, caret) : StepCharacterForward(text, caret);
        anchor = Clamp(anchor, n);
      } else if (caret != anchor) {
        // With a selection, an unshifted arrow goes to its left or right edge instead of moving
        // one character further.
        caret = anchor = Clamp(left ? std::min(caret, anchor) : std::max(caret, anchor), n);
      } else {
        caret = anchor = left ? StepCharacterBack(text, caret) : StepCharacterForward(text, caret);
      }
      return true;
    }
    case kKeyHome:
    case kKeyEnd:
      caret = key == kKeyHome ? 0 : n;
      anchor = shift ? Clamp(anchor, n) : caret;
      return true;
    default:
      break;
  }
  // Tested after the switch, so cursor and delete keys work with Ctrl held. Of the rest only A is
  // taken (65 or 97), and other shortcuts return false for the owner.
  if (qualifiers & kQualifierCtrl) {
    if (key != 65 && key != 97) return false;
    anchor = 0;
    caret = n;
    return true;
  }
  // The cast matters where char is signed: bytes of multi-byte characters would otherwise be
  // negative and fail the test.
  if (typed.empty() || static_cast<unsigned char>(typed[0]) < 32) return false;
  InsertText(typed);
  return true;
}

}  // namespace cinema
