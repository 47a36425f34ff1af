// The Info Sheet: the custom GUI of data type 1070179 that shows the catalogue datasheet of the
// projector's model, lens and frame, read-only. It rebuilds on every value handed over and when a
// change message finds the selected projectors' throw ratio or preference 1170 changed. Main thread.
#pragma once

#include "cinema/cinema.h"
#include "cinema/custom_gui.h"
#include "ui/gadgets/am_gadgets.h"
#include "ui/gadgets/info_sheet_content.h"

namespace cinema {

class InfoSheetArea : public GeUserArea {
 public:
  // Stores the ids, rebuilds, and when the sheet height changed tells the host the layout
  // changed; asks for a redraw. True when the height changed.
  Bool SetSheetData(Int32 projectorId, Int32 lensId, Int32 frameKey, Bool valuesDiffer);
  // Change-message check: rebuilds (with a relayout of the parent through 'fLAY') only when
  // preference 1170 or the selection sample differs from the last build.
  void RefreshCheck();
  // Clears and refills the sheet from the catalogue, sampling preference 1170 and the selection.
  void RebuildSheet();
  Int32 SheetHeight() const;
  // The selected projectors of the model and lens shown: the last one's throw ratio (0 for none,
  // for a non-finite one, without a document, with differing values or no catalogue model) and
  // whether two of them differ by more than 1e-6.
  void ReadSelectedThrowRatio(Float64& throwRatio, Bool& mixed) const;

  const InfoSheetContent& Content() const { return content_; }
  Bool ValuesDiffer() const { return valuesDiffer_; }

  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

 private:
  void DrawHeader(const struct GadgetPalette& palette, Int32 w);

  InfoSheetContent content_;
  Int32 projectorId_ = 0;
  Int32 lensId_ = 0;
  Int32 frameKey_ = 0;
  Bool valuesDiffer_ = false;
  Bool lossShown_ = false;
  Float64 selectionThrowRatio_ = 0;
  Bool selectionMixed_ = false;
};

class InfoSheetGui : public iCustomGui {
 public:
  InfoSheetGui(const BaseContainer& settings, CustomGuiData* plugin) : iCustomGui(settings, plugin) {}

  Bool CreateLayout() override;
  Bool InitValues() override;
  // Change message 604 runs the area's refresh check; every message answers true.
  Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  Int32 CustomGuiWidth() override { return 380; }
  Int32 CustomGuiHeight() override { return area_.SheetHeight(); }
  // Takes the ids when the value holds an InfoSheetData; 'fLAY' to the parent when the height changed.
  Bool SetData(const TriState<GeData>& tristate) override;
  TriState<GeData> GetData() override;

  InfoSheetArea& Area() { return area_; }

 private:
  InfoSheetData data_;
  Bool valuesDiffer_ = false;
  InfoSheetArea area_;
};

}  // namespace cinema
