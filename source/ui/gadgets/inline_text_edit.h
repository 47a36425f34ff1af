// InlineTextEdit: the single-line editor that custom-drawn gadgets open inside their own area (the
// throw-ratio scale's value box, the Projector Manager's inline rename). Text, caret and selection
// and the keys that change them; it draws nothing and calls no host service. Host-free, main thread.
#pragma once

#include <cstdint>
#include <string>

namespace cinema {

// Host key codes and qualifier bits the editor reads.
inline constexpr int32_t kKeyBackspace = 61704;
inline constexpr int32_t kKeyDelete = 61823;
inline constexpr int32_t kKeyLeft = 61826;
inline constexpr int32_t kKeyRight = 61827;
inline constexpr int32_t kKeyHome = 61830;
inline constexpr int32_t kKeyEnd = 61831;
inline constexpr uint32_t kQualifierShift = 1;
inline constexpr uint32_t kQualifierCtrl = 2;

// Offsets count bytes; the selection runs from min(caret, anchor) to max(caret, anchor). The owner
// opens it (text, offsets, then active) and closes it (active off, text and offsets cleared).
struct InlineTextEdit {
  bool active = false;
  std::string text;
  int32_t caret = 0;
  int32_t anchor = 0;

  // Replaces the selection (or inserts at the caret) with `typed`; caret and anchor end after it.
  // Offsets outside the text are first clamped to 0..length.
  void InsertText(const std::string& typed);
  // Deletes the selection, else the character before the caret (nothing at 0).
  void DeleteBackward();
  // Deletes the selection, else the character after the caret (nothing at the end).
  void DeleteForward();
  // Applies one key: editing and cursor keys, Ctrl+A, printable typed text (first byte >= 32).
  // False when closed, for other Ctrl keys and for text that is not printable; true otherwise,
  // also when nothing changed. Enter, Escape, Tab and clipboard keys are the owner's.
  bool HandleKey(int32_t key, uint32_t qualifiers, const std::string& typed);
};

// The start of the character before `caret`, clamped to 0..length (an offset past the end steps
// one byte back first).
int32_t StepCharacterBack(const std::string& text, int32_t caret);
// The start of the character after `caret`, clamped to 0..length (an offset before the start steps
// one byte forward first).
int32_t StepCharacterForward(const std::string& text, int32_t caret);

}  // namespace cinema
