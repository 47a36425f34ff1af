// Fuzz target: the bytes become a stored report container (the storage's keys, each value present
// or not, of the expected type or another, counts and ids of any size, texts of any bytes) in a
// document, read back by the storage and bound to an editor with a small scene. The editor is
// painted and every region of each paint is pressed (a double click, a drag, menus answered from
// the bytes), with hover and wheel between. Nothing may crash; ids stay unique, the caret and the
// scroll offsets stay in range.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "fuzz_field_reader.h"
#include "host_control.h"
#include "report/editor/rb_editor.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_document.h"
#include "report/model/report_storage.h"

using namespace cinema;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr int kWidth = 900, kHeight = 640;
constexpr int kMaxPresses = 150;

// An idle host whose menus answer from the bytes.
class FuzzHost : public RbEditorHost {
 public:
  explicit FuzzHost(FieldReader& in) : in_(in) {}
  void Changed(int) override {}
  void Command(int, int) override {}
  void FocusEditor(double, double) override {}
  int PopupMenu(const BaseContainer& menu) override {
    const uint8_t pick = in_.Take<uint8_t>();
    if (pick % 8 == 7 || menu.GetCount() == 0) return 0;
    return 900000 + pick % 8;
  }

 private:
  FieldReader& in_;
};

// An integer entry: absent, of another type, a small value or an extreme one.
void PutInt(FieldReader& in, BaseContainer& bc, Int32 key) {
  const uint8_t pick = in.Take<uint8_t>();
  switch (pick % 8) {
    case 0: return;
    case 1: bc.SetString(key, String("7")); return;
    case 2: bc.SetFloat(key, static_cast<double>(in.Take<int8_t>()) / 3); return;
    case 3: bc.SetInt32(key, in.Take<Int32>()); return;
    default: bc.SetInt32(key, static_cast<Int32>(pick / 8) - 4); return;
  }
}

void PutBool(FieldReader& in, BaseContainer& bc, Int32 key) {
  const uint8_t pick = in.Take<uint8_t>();
  if (pick % 4 == 0) return;
  if (pick % 4 == 1) bc.SetInt32(key, pick);
  else bc.SetBool(key, (pick & 4) != 0);
}

void PutText(FieldReader& in, BaseContainer& bc, Int32 key) {
  const uint8_t pick = in.Take<uint8_t>();
  if (pick % 8 == 0) return;
  if (pick % 8 == 1) {
    bc.SetInt32(key, pick);
    return;
  }
  std::string text = in.Text(pick / 4);
  if (pick % 8 == 2) text = std::string(600, 'w') + " " + text;  // one word wider than any column
  bc.SetString(key, String(text));
}

// A list: its count (any value) under key 0, entries from key 1 made by `put`.
template <typename Put>
void PutList(FieldReader& in, BaseContainer& bc, Int32 key, int maxEntries, Put put) {
  const uint8_t pick = in.Take<uint8_t>();
  if (pick % 8 == 0) return;
  if (pick % 8 == 1) {
    bc.SetString(key, String("list"));
    return;
  }
  BaseContainer list;
  const int entries = (pick / 8) % (maxEntries + 1);
  PutInt(in, list, 0);
  if (in.Take<uint8_t>() % 2 == 0) list.SetInt32(0, entries);
  for (int i = 0; i < entries; ++i) put(list, i + 1);
  bc.SetContainer(key, list);
}

BaseContainer MakeBlock(FieldReader& in) {
  BaseContainer b;
  PutInt(in, b, 1);  // id
  PutInt(in, b, 2);  // kind
  PutText(in, b, 3);
  PutText(in, b, 4);
  for (Int32 key : {5, 6, 8, 9, 11}) PutInt(in, b, key);  // aspect, layout, source, quality, columns
  PutList(in, b, 7, 4, [&](BaseContainer& list, Int32 key) {
    static const char* ids[] = {"top", "view", "proj:0000000000000001", "proj:0000000000000002",
                                "cam:00000000000000c1", "proj:ffffffffffffffff", "", "nonsense"};
    list.SetString(key, String(ids[in.Take<uint8_t>() % 8]));
  });
  for (Int32 key : {10, 13})
    PutList(in, b, key, 6, [&](BaseContainer& list, Int32 entry) { PutBool(in, list, entry); });
  for (Int32 key : {12, 14, 15, 16}) PutBool(in, b, key);
  return b;
}

BaseContainer MakeSection(FieldReader& in) {
  BaseContainer s;
  PutInt(in, s, 1);
  PutText(in, s, 2);
  PutList(in, s, 3, 5, [&](BaseContainer& list, Int32 key) { list.SetContainer(key, MakeBlock(in)); });
  PutBool(in, s, 4);
  PutBool(in, s, 5);
  return s;
}

BaseContainer MakeReport(FieldReader& in) {
  BaseContainer r;
  r.SetInt32(1, in.Take<uint8_t>() % 8 == 0 ? 0 : 1);  // format: 0 reads as nothing stored
  for (Int32 key = 2; key <= 7; ++key) PutText(in, r, key);
  PutInt(in, r, 8);
  PutList(in, r, 9, 4, [&](BaseContainer& list, Int32 key) { list.SetContainer(key, MakeSection(in)); });
  PutBool(in, r, 10);
  return r;
}

// Three projectors (the second a 2 x 2 rig) and their camera choices.
RbSceneData MakeScene() {
  RbSceneData scene;
  scene.documentName = "stage.scn";
  scene.cameras.push_back({"top", "Camera: top view", "Top view", 0, 0});
  scene.cameras.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
  for (int i = 1; i <= 3; ++i) {
    RbSceneProjector p;
    p.label = "P" + std::to_string(i);
    p.objectName = "Projector " + std::to_string(i);
    p.cameraId = "proj:" + ObjectHexId(static_cast<std::uint64_t>(i));
    p.resolutionWidth = 1920;
    p.resolutionHeight = 1200;
    if (i == 2) {
      p.rows = p.columns = 2;
      for (int m = 0; m < 4; ++m) {
        RbRigMachine machine;
        machine.index = m;
        machine.row = m / 2;
        machine.column = m % 2;
        machine.outOfReachH = m == 3;
        p.machines.push_back(machine);
      }
    }
    scene.cameras.push_back({p.cameraId, "Camera: from " + p.label, "From " + p.label, 1920, 1200});
    scene.projectors.push_back(p);
  }
  return scene;
}

void CheckEditor(const RbEditor& editor, const RbReport& report) {
  std::set<int> ids;
  for (const RbSection& s : report.sections) {
    Check(s.id > 0 && s.id < report.nextId && ids.insert(s.id).second);
    for (const RbBlock& b : s.blocks) Check(b.id > 0 && b.id < report.nextId && ids.insert(b.id).second);
  }
  for (int v = 0; v < 2; ++v) Check(std::isfinite(editor.scroll[v]) && editor.scroll[v] >= 0);
  if (editor.editKey.field != 0) {
    const std::string* text = editor.FieldText(editor.editKey);
    if (text) Check(editor.caret <= text->size() && editor.anchor <= text->size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One stand-in and one canvas for the whole run: a fresh canvas costs more than the input.
  static const bool once = [] {
    cinema_test::Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
    return true;
  }();
  (void)once;
  static RbCanvas canvas;
  FieldReader in(data, size);

  BaseDocument* document = BaseDocument::Alloc();
  Check(document != nullptr);
  document->GetDataInstance()->SetContainer(kReportStorageId, MakeReport(in));
  RbReport report = NewReport();
  LoadReport(document, report);
  BaseDocument::Free(document);

  RbSceneData scene = MakeScene();
  RbRenderCache cache;
  FuzzHost host(in);
  RbEditor editor;
  editor.Bind(&report, &scene, &cache, &host);
  std::vector<RbPage> pages;
  RbSheet sheet;
  const auto relayout = [&] {
    pages = LayoutPages(report, scene, {});
    sheet = LayoutSheet(report, scene, {});
    editor.pages = &pages;
    editor.sheet = &sheet;
    editor.FreeThumbnails();
  };
  relayout();

  const auto paint = [&] {
    Check(canvas.BeginDraw(kWidth, kHeight));
    editor.Paint(canvas, kWidth, kHeight, 1);
    canvas.EndDraw();
  };
  paint();
  // Press each region of the paint in turn; the report changes on the way, so every press
  // follows a fresh paint and takes the region at the same index of it.
  for (size_t i = 0; i < editor.hits.size() && i < kMaxPresses; ++i) {
    const RbHitRegion region = editor.hits[i];
    const double left = std::max(region.x, region.clipLeft), right = std::min(region.x + region.w, region.clipRight);
    const double top = std::max(region.y, region.clipTop), bottom = std::min(region.y + region.h, region.clipBottom);
    const uint8_t how = in.Take<uint8_t>();
    const double x = left + (right - left) * ((how & 3) + 0.5) / 4;
    const double y = top + (bottom - top) * (((how >> 2) & 3) + 0.5) / 4;
    editor.Hover(x, y);
    if (editor.MouseDown(x, y, (how & 16) != 0)) {
      editor.Drag(x + in.Take<int8_t>(), y + in.Take<int8_t>());
      editor.EndDrag();
    }
    if (how & 32) editor.Wheel(x, y, in.Take<int8_t>() % 4);
    if (how & 64) relayout();
    CheckEditor(editor, report);
    paint();
  }
  editor.Hover(-1, -1);
  paint();
  return 0;
}
