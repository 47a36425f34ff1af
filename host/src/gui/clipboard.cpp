// The clipboard: one text, something that is not text, or nothing.
#include "gui/gadget_hosting.h"

namespace cinema {

// Stores the text as UTF-8 and marks the content as text. A hit on the write fault returns before
// either field changes, so the earlier content stays.
Bool CopyStringToClipboard(const String& text) {
  if (host::FaultHit("Clipboard.Write")) return false;
  auto& hosting = host::Gadgets();
  hosting.clipKind = host::GadgetHosting::ClipKind::Text;
  hosting.clipText = text.ToUtf8();
  host::LogEvent("clipboard", hosting.clipText);
  return true;
}

// Each false return leaves the caller's string untouched. The kind decides, not the length, so a
// copied empty text still succeeds.
Bool GetStringFromClipboard(String* text) {
  if (!text || host::FaultHit("Clipboard.Read")) return false;
  const auto& hosting = host::Gadgets();
  if (hosting.clipKind != host::GadgetHosting::ClipKind::Text) return false;
  *text = String(hosting.clipText);
  return true;
}

}  // namespace cinema

namespace cinema_test {

void Clipboard::SetText(const std::string& utf8) {
  auto& hosting = cinema::host::Gadgets();
  hosting.clipKind = cinema::host::GadgetHosting::ClipKind::Text;
  hosting.clipText = utf8;
}

void Clipboard::SetNonText() {
  auto& hosting = cinema::host::Gadgets();
  hosting.clipKind = cinema::host::GadgetHosting::ClipKind::Other;
  // Readers go by clipKind; clearing just drops the old text.
  hosting.clipText.clear();
}

void Clipboard::Clear() {
  auto& hosting = cinema::host::Gadgets();
  hosting.clipKind = cinema::host::GadgetHosting::ClipKind::Empty;
  hosting.clipText.clear();
}

// Bypasses the "Clipboard.Read" fault, so a test can still inspect the content while reads fail.
std::optional<std::string> Clipboard::Text() {
  const auto& hosting = cinema::host::Gadgets();
  if (hosting.clipKind != cinema::host::GadgetHosting::ClipKind::Text) return std::nullopt;
  return hosting.clipText;
}

}  // namespace cinema_test
