// Search panels on the host stand-in with fixed metrics (every font 13 pixels high, every character
// `advance` pixels wide, so dw = advance): a dialog hosting one panel under its gadget id and
// recording every action container the panel posts, and readers of the last paint's display list.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_control.h"
#include "ui/search/search_panels.h"

namespace search_panel_test {

// One posted action as the dialog reads it; value2 and the click flags only when present.
struct Posted {
  cinema::Int32 gadget = 0, action = 0, value = 0;
  std::optional<cinema::Int32> value2;
  std::optional<bool> doubleClick, rightButton;
};

class PanelHostDialog : public cinema::GeDialog {
 public:
  PanelHostDialog(cinema::GeUserArea& area, cinema::Int32 id) : area_(area), id_(id) {}
  cinema::Bool CreateLayout() override {
    AddUserArea(id_, cinema::BFH_SCALEFIT | cinema::BFV_SCALEFIT, 0, 0);
    AttachUserArea(area_, id_);
    return true;
  }
  cinema::Bool Command(cinema::Int32 id, const cinema::BaseContainer& msg) override {
    Posted p;
    p.gadget = id;
    p.action = msg.GetInt32(cinema::kSearchActionKey);
    p.value = msg.GetInt32(cinema::kSearchValueKey);
    if (msg.FindIndex(cinema::kSearchValue2Key) >= 0) p.value2 = msg.GetInt32(cinema::kSearchValue2Key);
    if (msg.FindIndex(cinema::kSearchDoubleClickKey) >= 0) p.doubleClick = msg.GetBool(cinema::kSearchDoubleClickKey);
    if (msg.FindIndex(cinema::kSearchRightButtonKey) >= 0) p.rightButton = msg.GetBool(cinema::kSearchRightButtonKey);
    posted.push_back(p);
    return true;
  }
  std::vector<Posted> posted;

 private:
  cinema::GeUserArea& area_;
  cinema::Int32 id_;
};

// An RGB 0..1 colour as the display list holds it (0..255, rounded).
inline std::array<cinema::Int32, 3> Rgb(const cinema::Vector& c) {
  auto channel = [](double v) { return static_cast<cinema::Int32>(std::floor(255.0 * v + 0.5)); };
  return {channel(c.x), channel(c.y), channel(c.z)};
}
inline std::array<cinema::Int32, 3> Rgb(const cinema_test::UserAreaOp& op) { return {op.r, op.g, op.b}; }

// The colour of one pixel of the area's last paint; -1 in each channel outside it.
inline std::array<cinema::Int32, 3> PixelAt(const cinema::GeUserArea& area, cinema::Int32 x, cinema::Int32 y) {
  cinema::Int32 r = -1, g = -1, b = -1;
  cinema_test::UserAreas::Pixel(area, x, y, r, g, b);
  return {r, g, b};
}

class SearchPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(7); }
  void TearDown() override {
    if (dialog_ && dialog_->IsOpen()) dialog_->Close();
    dialog_.reset();
    cinema_test::Host::Reset();
  }
  // A fresh host with fixed metrics of this advance (the digit width dw).
  void Reset(cinema::Int32 advance) {
    if (dialog_ && dialog_->IsOpen()) dialog_->Close();
    dialog_.reset();
    cinema_test::Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
    cinema_test::Fonts::SetFixedAdvance(advance);
  }
  // The host's real faces instead of the fixed one, for pictures people look at.
  static void UseRealFonts() { cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal); }
  // Attaches the panel under id to a fresh dialog and sizes it w x h.
  void Mount(cinema::SearchPanelArea& area, cinema::Int32 id, cinema::Int32 w, cinema::Int32 h) {
    if (dialog_ && dialog_->IsOpen()) dialog_->Close();
    dialog_ = std::make_unique<PanelHostDialog>(area, id);
    ASSERT_TRUE(dialog_->Open(cinema::DLG_TYPE_ASYNC, 1068744, -1, -1, w + 40, h + 40));
    area.gadgetId = id;
    cinema_test::UserAreas::SetSize(area, w, h);
  }
  const std::vector<Posted>& Posts() const { return dialog_->posted; }
  void ClearPosts() { dialog_->posted.clear(); }

  // The text ops of the last paint.
  static std::vector<cinema_test::UserAreaOp> Texts(const cinema::GeUserArea& area) {
    std::vector<cinema_test::UserAreaOp> out;
    for (const auto& op : cinema_test::UserAreas::DisplayList(area)) {
      if (op.kind == "text") out.push_back(op);
    }
    return out;
  }
  // The first text op with this text, or nullopt.
  static std::optional<cinema_test::UserAreaOp> FindText(const cinema::GeUserArea& area, const std::string& text) {
    for (const auto& op : Texts(area)) {
      if (op.text == text) return op;
    }
    return std::nullopt;
  }
  // build/test-output/search, made when missing.
  static std::filesystem::path OutputFolder() {
    const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "search";
    std::filesystem::create_directories(folder);
    return folder;
  }

  std::unique_ptr<PanelHostDialog> dialog_;
};

}  // namespace search_panel_test
