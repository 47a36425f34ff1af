// The runner's input script: parses one step per line and drives the open dialog through the
// host's test control, the way a person uses it, on the virtual clock.
//
// Format (UTF-8, a byte-order mark at the start allowed, one step per line; blank lines and lines
// starting with '#' are skipped; words are separated by blanks; a text is written in double quotes
// with \" \\ and \n as escapes):
//   wait MS                     the virtual clock advances by MS milliseconds: the dialog's timer
//                               ticks (relayout, storing, one rendered frame per tick)
//   click TARGET                a left click; doubleclick TARGET a double click
//   drag TARGET to TARGET       press at the first target, move to the second, release
//   wheel TARGET NOTCHES        the mouse wheel turned by NOTCHES (positive: away from the user)
//   key KEY                     one key, with qualifiers as Shift+, Ctrl+ (Ctrl+Shift+Left): End,
//                               Home, Left, Right, Up, Down, Enter, Escape, Backspace, Delete, Tab,
//                               or one character (typed as text when no Ctrl is held)
//   type "TEXT"                 typed text, one key per character into the focused gadget; fails
//                               when a character is not taken
//   answer box yes|no|ok|cancel the answer to the next message box (queued before the step that
//                               shows it); answer menu ID the command id chosen in the next pop-up
//                               menu (0 closes it); answer save PATH|cancel the next save dialog
//                               (PATH names a file: a folder is refused)
//   snapshot NAME               the dialog's area as painted now, to <output>/NAME.png (NAME may
//                               name sub-folders, made as needed, but never leads out of <output>)
//   close                       the user closes the dialog window
//   save FILE                   the active document saved as a scene file
// TARGET is a point X Y in the area's pixels, or "TEXT" optionally followed by #N: the N-th (from
// 1) text shown in the area that contains TEXT, at the middle of its matching part. A step that
// cannot run (a text not shown, a bad word, a box shown with no answer queued) ends the script
// with an error naming its line. Paths are used as given (a snapshot's within <output>); relative
// ones count from the working directory.
#include "input_script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "clipmap_control.h"
#include "host_control.h"

namespace runner {

namespace {

using cinema::Int32;
namespace fs = std::filesystem;

constexpr int kDragSteps = 8;
constexpr Int32 kDragStepMs = 16;
constexpr Int32 kWheelDeltaPerNotch = 120;
constexpr long long kLongestWait = 86400000;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct Word {
  std::string text;
  bool quoted = false;
};

struct Failure {
  std::string reason;
};

// Splits a line into words; a quoted word keeps its blanks. False with `error` on an open quote
// or an unknown escape.
bool SplitWords(const std::string& line, std::vector<Word>& words, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    Word word;
    if (line[i] == '"') {
      word.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          word.text += c;
          continue;
        }
        if (i >= line.size()) break;
        const char e = line[i++];
        if (e == 'n') word.text += '\n';
        else if (e == '"' || e == '\\') word.text += e;
        else {
          error = std::string("unknown escape \\") + e + " in a text";
          return false;
        }
      }
      if (!closed) {
        error = "a text is missing its closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.text += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && std::isfinite(value);
}

bool ParseWhole(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return end && *end == '\0';
}

// Characters as the host counts them when it types and lays out text (a malformed byte is one).
size_t CharacterCount(std::string_view utf8) { return cinema::DecodeUtf8(utf8).size(); }

std::string Shown(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out + "\"";
}

// The session of one script: the dialog and area it acts on, and what has been printed.
class Session {
 public:
  Session(std::string outputDir, std::function<void()> settle)
      : outputDir_(std::move(outputDir)), settle_(std::move(settle)) {}

  // Runs one line's words; a Failure names what went wrong.
  void Run(const std::vector<Word>& words) {
    const std::string verb = Lower(words[0].text);
    const int unexpected = cinema_test::Host::CountOf("unexpectedModal");
    if (verb == "wait") Wait(words);
    else if (verb == "click" || verb == "doubleclick") Click(words, verb == "doubleclick");
    else if (verb == "drag") Drag(words);
    else if (verb == "wheel") Wheel(words);
    else if (verb == "key") Key(words);
    else if (verb == "type") Type(words);
    else if (verb == "answer") Answer(words);
    else if (verb == "snapshot") Snapshot(words);
    else if (verb == "close") Close(words);
    else if (verb == "save") Save(words);
    else throw Failure{"unknown step \"" + words[0].text + "\""};
    settle_();
    if (cinema_test::Host::CountOf("unexpectedModal") > unexpected)
      throw Failure{"a modal was shown with no answer queued for it (" +
                    cinema_test::Host::Log("unexpectedModal").back().text + ")"};
  }

 private:
  struct Point {
    Int32 x = 0, y = 0;
  };

  static void Expect(const std::vector<Word>& words, size_t count, const char* usage) {
    if (words.size() != count) throw Failure{std::string("expected: ") + usage};
  }

  cinema::GeDialog& Dialog() {
    const std::vector<cinema::GeDialog*> open = cinema_test::Dialogs::Open();
    if (open.empty()) throw Failure{"no dialog is open (open one with --command)"};
    return *open.back();
  }

  // The dialog's first user area with an area attached, and its gadget id.
  cinema::GeUserArea& Area(Int32* gadget = nullptr) {
    for (const cinema_test::GadgetRecord& record : cinema_test::Dialogs::Layout(Dialog()).gadgets)
      if (record.area) {
        if (gadget) *gadget = record.id;
        return *record.area;
      }
    throw Failure{"the open dialog has no user area"};
  }

  // Reads a target at words[at]: "X Y" or a text with an optional "#N". Advances `at` past it.
  Point Target(const std::vector<Word>& words, size_t& at) {
    if (at >= words.size()) throw Failure{"a target is missing: X Y or \"TEXT\" [#N]"};
    if (words[at].quoted) {
      const std::string text = words[at++].text;
      long long nth = 1;
      if (at < words.size() && !words[at].quoted && words[at].text.size() > 1 && words[at].text[0] == '#') {
        if (!ParseWhole(words[at].text.substr(1), nth) || nth < 1)
          throw Failure{"\"" + words[at].text + "\" is not an occurrence like #2"};
        ++at;
      }
      return TextPoint(text, static_cast<size_t>(nth));
    }
    double x = 0, y = 0;
    if (at + 1 >= words.size() || !ParseNumber(words[at].text, x) || !ParseNumber(words[at + 1].text, y))
      throw Failure{"a target is X Y (pixels in the area) or \"TEXT\" [#N]"};
    at += 2;
    return {static_cast<Int32>(std::floor(x)), static_cast<Int32>(std::floor(y))};
  }

  // The middle of the matching part of the n-th shown text containing `text`, as painted now.
  Point TextPoint(const std::string& text, size_t nth) {
    if (text.empty()) throw Failure{"an empty text cannot be found"};
    cinema::GeUserArea& area = Area();
    cinema_test::UserAreas::Paint(area);
    size_t found = 0;
    for (const cinema_test::ClipMapText& shown : cinema_test::ClipMaps::ShownInArea(area)) {
      const size_t at = shown.text.find(text);
      if (at == std::string::npos || ++found != nth) continue;
      const std::string_view whole = shown.text;
      const double total = static_cast<double>(std::max<size_t>(CharacterCount(whole), 1));
      const double middle = (static_cast<double>(CharacterCount(whole.substr(0, at))) +
                             static_cast<double>(CharacterCount(whole.substr(at, text.size()))) / 2) /
                            total;
      const double left = shown.x1, width = shown.x2 + 1 - shown.x1;
      const Int32 x = std::clamp(static_cast<Int32>(std::floor(left + middle * width)), std::max(shown.x1, shown.clipX1),
                                 std::min(shown.x2, shown.clipX2));
      const Int32 top = std::max(shown.y1, shown.clipY1), bottom = std::min(shown.y2, shown.clipY2);
      return {x, (top + bottom) / 2};
    }
    if (found == 0) throw Failure{"no text containing " + Shown(text) + " is shown"};
    throw Failure{"a text containing " + Shown(text) + " is shown " + std::to_string(found) + " time(s), not " +
                  std::to_string(nth)};
  }

  void Wait(const std::vector<Word>& words) {
    Expect(words, 2, "wait MS");
    long long ms = 0;
    if (!ParseWhole(words[1].text, ms) || ms < 0 || ms > kLongestWait)
      throw Failure{"wait takes whole milliseconds from 0 to " + std::to_string(kLongestWait)};
    // In steps the host's Int32 clock step always holds.
    for (long long left = ms; left > 0; left -= std::min<long long>(left, 60000))
      cinema_test::Host::Advance(static_cast<Int32>(std::min<long long>(left, 60000)));
  }

  void Click(const std::vector<Word>& words, bool doubleClick) {
    size_t at = 1;
    const Point p = Target(words, at);
    if (at != words.size()) throw Failure{"unexpected words after the target"};
    Int32 gadget = 0;
    Area(&gadget);
    cinema_test::AreaClickOptions options;
    options.doubleClick = doubleClick;
    std::printf("  %s at (%d, %d)\n", doubleClick ? "double click" : "click", p.x, p.y);
    cinema_test::Dialogs::ClickArea(Dialog(), gadget, p.x, p.y, options);
  }

  void Drag(const std::vector<Word>& words) {
    size_t at = 1;
    const Point from = Target(words, at);
    if (at >= words.size() || Lower(words[at].text) != "to" || words[at].quoted)
      throw Failure{"expected: drag TARGET to TARGET"};
    ++at;
    const Point to = Target(words, at);
    if (at != words.size()) throw Failure{"unexpected words after the second target"};
    cinema::GeUserArea& area = Area();
    std::vector<cinema_test::DragStep> steps;
    for (int i = 1; i <= kDragSteps; ++i) {
      const double f = static_cast<double>(i) / kDragSteps;
      steps.push_back({static_cast<Int32>(std::lround(from.x + (to.x - from.x) * f)),
                       static_cast<Int32>(std::lround(from.y + (to.y - from.y) * f)), kDragStepMs});
    }
    std::printf("  drag from (%d, %d) to (%d, %d)\n", from.x, from.y, to.x, to.y);
    cinema_test::UserAreaHost::SetFocus(&area);
    cinema_test::Events::Drag(area, from.x, from.y, steps);
  }

  void Wheel(const std::vector<Word>& words) {
    size_t at = 1;
    const Point p = Target(words, at);
    double notches = 0;
    if (at + 1 != words.size() || !ParseNumber(words[at].text, notches) || std::fabs(notches) > 100)
      throw Failure{"expected: wheel TARGET NOTCHES (a number, positive away from the user)"};
    Int32 gadget = 0;
    Area(&gadget);
    std::printf("  wheel at (%d, %d)\n", p.x, p.y);
    cinema_test::Dialogs::Wheel(Dialog(), gadget, p.x, p.y,
                                static_cast<Int32>(std::lround(notches * kWheelDeltaPerNotch)));
  }

  void Key(const std::vector<Word>& words) {
    Expect(words, 2, "key KEY (End, Shift+Left, Ctrl+A ...)");
    static const std::vector<std::pair<std::string, Int32>> kNamed = {
        {"end", cinema::KEY_END},         {"home", cinema::KEY_HOME},     {"left", cinema::KEY_LEFT},
        {"right", cinema::KEY_RIGHT},     {"up", cinema::KEY_UP},         {"down", cinema::KEY_DOWN},
        {"enter", cinema::KEY_ENTER},     {"return", cinema::KEY_ENTER},  {"escape", cinema::KEY_ESC},
        {"esc", cinema::KEY_ESC},         {"backspace", cinema::KEY_BACKSPACE},
        {"delete", cinema::KEY_DELETE},   {"tab", cinema::KEY_TAB}};
    std::string rest = words[1].text;
    Int32 qualifiers = 0;
    for (;;) {
      const std::string lower = Lower(rest);
      if (lower.rfind("shift+", 0) == 0 && rest.size() > 6) {
        qualifiers |= cinema::QSHIFT;
        rest = rest.substr(6);
      } else if (lower.rfind("ctrl+", 0) == 0 && rest.size() > 5) {
        qualifiers |= cinema::QCTRL;
        rest = rest.substr(5);
      } else {
        break;
      }
    }
    std::optional<Int32> code;
    for (const auto& [name, value] : kNamed)
      if (Lower(rest) == name) code = value;
    if (!code) {
      const std::u32string chars = cinema::DecodeUtf8(rest);
      if (chars.size() != 1) throw Failure{"unknown key \"" + rest + "\""};
      if (!(qualifiers & cinema::QCTRL)) {
        // A character key without Ctrl types its character.
        if (cinema_test::Dialogs::Type(Dialog(), rest) != 1) throw Failure{"the key \"" + rest + "\" was not taken"};
        return;
      }
      code = static_cast<Int32>(chars[0]);
    }
    if (!cinema_test::Dialogs::Key(Dialog(), *code, qualifiers)) std::printf("  (the key was not used)\n");
  }

  void Type(const std::vector<Word>& words) {
    if (words.size() != 2 || !words[1].quoted) throw Failure{"expected: type \"TEXT\""};
    const std::string& text = words[1].text;
    const int taken = cinema_test::Dialogs::Type(Dialog(), text);
    const size_t count = CharacterCount(text);
    if (static_cast<size_t>(taken) != count)
      throw Failure{std::to_string(taken) + " of " + std::to_string(count) +
                    " typed characters were taken (is a text being edited?)"};
  }

  void Answer(const std::vector<Word>& words) {
    if (words.size() != 3) throw Failure{"expected: answer box|menu|save VALUE"};
    const std::string kind = Lower(words[1].text);
    const std::string value = words[2].text;
    if (kind == "box") {
      static const std::vector<std::pair<std::string, Int32>> kAnswers = {
          {"ok", cinema::MESSAGE_ANSWER_OK},
          {"cancel", cinema::MESSAGE_ANSWER_CANCEL},
          {"yes", cinema::MESSAGE_ANSWER_YES},
          {"no", cinema::MESSAGE_ANSWER_NO}};
      for (const auto& [name, answer] : kAnswers)
        if (Lower(value) == name) {
          cinema_test::Modals::ScriptAnswers({answer});
          return;
        }
      throw Failure{"a message box is answered yes, no, ok or cancel"};
    }
    if (kind == "menu") {
      long long id = 0;
      if (!ParseWhole(value, id) || id < 0 || id > 2147483647)
        throw Failure{"a pop-up menu is answered with the command id of an entry (0 closes it)"};
      cinema_test::Menus::ScriptAnswers({static_cast<Int32>(id)});
      return;
    }
    if (kind == "save") {
      if (!words[2].quoted && Lower(value) == "cancel") {
        cinema_test::Modals::ScriptFileSelect(std::nullopt);
        return;
      }
      if (value.empty()) throw Failure{"the save dialog needs a path or cancel"};
      // The dialog returns a file name; a folder would be saved beside itself under the suffix the
      // dialog forces (/tmp as /tmp.pdf).
      std::error_code ec;
      if (value.back() == '/' || fs::is_directory(value, ec))
        throw Failure{"the save dialog takes a file name, and " + value + " is a folder"};
      const fs::path absolute = fs::absolute(value, ec);
      cinema_test::Modals::ScriptFileSelect(ec ? value : absolute.string());
      return;
    }
    throw Failure{"answers are for a box, a menu or save"};
  }

  void Snapshot(const std::vector<Word>& words) {
    Expect(words, 2, "snapshot NAME");
    if (outputDir_.empty()) throw Failure{"snapshot needs the runner's --output folder"};
    std::string name = words[1].text;
    if (name.empty()) throw Failure{"snapshot needs a name"};
    if (Lower(name).size() < 4 || Lower(name).substr(name.size() - 4) != ".png") name += ".png";
    // Snapshots stay inside the output folder: no absolute name, no step up.
    const fs::path relative(name);
    if (relative.has_root_path() || std::any_of(relative.begin(), relative.end(), [](const fs::path& part) {
          return part == "..";
        }))
      throw Failure{"a snapshot is written inside the --output folder, and " + Shown(words[1].text) + " leads out of it"};
    const fs::path file = fs::path(outputDir_) / name;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    cinema::GeUserArea& area = Area();
    if (!cinema_test::UserAreas::Paint(area) || !cinema_test::UserAreas::SavePng(area, file.string()))
      throw Failure{"cannot write " + file.string()};
    std::printf("  snapshot: %s\n", file.string().c_str());
  }

  void Close(const std::vector<Word>& words) {
    Expect(words, 1, "close");
    if (!cinema_test::Dialogs::UserClose(Dialog())) throw Failure{"the dialog did not close"};
  }

  void Save(const std::vector<Word>& words) {
    Expect(words, 2, "save FILE");
    cinema::BaseDocument* doc = cinema::GetActiveDocument();
    if (!doc) throw Failure{"there is no active document to save"};
    const size_t refusals = cinema_test::Host::Log("sceneSaveRefused").size();
    if (!cinema::SaveDocument(doc, cinema::Filename(words[1].text))) {
      // The host records why it refused the file; the line carries that reason when there is one.
      const auto refused = cinema_test::Host::Log("sceneSaveRefused");
      throw Failure{refused.size() > refusals ? "cannot save the scene to " + refused.back().text
                                              : "cannot save the scene to " + words[1].text};
    }
    std::printf("  saved the scene: %s\n", words[1].text.c_str());
  }

  std::string outputDir_;
  std::function<void()> settle_;
};

}  // namespace

bool ReadInputScript(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  std::vector<unsigned char> bytes;
  std::string why;
  if (!cinema::ReadFileBytes(cinema::Filename(path), bytes, kMaxInputScriptBytes, &why)) {
    error = path + ": " + why;
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  // Editors on some systems start a UTF-8 file with a byte-order mark; it is no part of a step.
  if (text.rfind(kUtf8ByteOrderMark, 0) == 0) text.erase(0, kUtf8ByteOrderMark.size());
  return true;
}

bool RunInputScript(const std::string& path, const std::string& text, const std::string& outputDir,
                    const std::function<void()>& settle) {
  std::istringstream in(text);
  Session session(outputDir, settle);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<Word> words;
    std::string error;
    if (SplitWords(line, words, error)) {
      std::printf("Input %d: %s\n", number, line.substr(first).c_str());
      std::fflush(stdout);
      try {
        session.Run(words);
        std::fflush(stdout);
        continue;
      } catch (const Failure& failure) {
        error = failure.reason;
      }
    }
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), number, error.c_str());
    return false;
  }
  return true;
}

}  // namespace runner
