// The gadget tests' shared pieces: a small catalogue whose records the Info Sheet tests name, and
// a fixture that boots the built module (loaded with dlopen) over a plugin root holding that
// catalogue, with the fixed-metrics font, projectors in the active document and the Attribute
// Manager's mounted GUIs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_control.h"

namespace gadget_test {

// Catalogue ids. Models: 101 full record (lenses 201..205, frame 301); 102 1920 x 1080 and 103
// 1024 x 768 without a stored ratio; 104 sparse (no label, power -1/500/350, infinite weight,
// chip technology "99999999999").
enum : int {
  kModelFull = 101,
  kModelWide = 102,
  kModelFourThree = 103,
  kModelSparse = 104,
  kModelMissing = 999,
  kLensZoom = 201,      // ratios 1.0..2.0, losses 10 / 20
  kLensFixed = 202,     // ratios 1.2..1.2, losses 12 / 12
  kLensTele = 203,      // ratios 0..2.0, losses 12 / -1
  kLensReversed = 204,  // ratios 1.5 / 1.2, no losses
  kLensUnrelated = 205, // no relation to any model
  kFrame = 301,
};

// Writes the gadget catalogue as a plain database at `path`.
void WriteGadgetCatalogue(const std::filesystem::path& path);

// The built module booted over a scratch plugin root holding the gadget catalogue.
class BootedGadgetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A catalogue projector in the active document (selected when `select`) with model and lens.
  cinema::BaseObject* NewProjector(int model, int lens, bool select = true);
  // Preference 1170 (lens luminosity loss).
  static void SetLossPreference(bool on);
  // The mounted GUI of a description element, or null.
  static cinema::iCustomGui* MountedGui(cinema::Int32 elementId);
  // build/test-output/gadgets/<name>, the folder made.
  static std::string OutputPath(const std::string& name);

  void* handle_ = nullptr;
  cinema_test::EntryPoint entry_ = nullptr;
  std::filesystem::path root_;
  cinema::BaseDocument* doc_ = nullptr;
};

// Colours as a gadget computes them (channels 0..1), and the pixel the host paints for one.
struct GadgetColour {
  double r, g, b;
};
// The host's interface colour `id`.
GadgetColour GuiColour(cinema::Int32 id);
// t x a + (1 - t) x b.
GadgetColour MixColour(const GadgetColour& a, const GadgetColour& b, double t);
// A channel 0..1 as the byte the host paints.
cinema::Int32 ColourByte(double c);
// Expects the area's pixel at (x, y) to be `c`, naming `what` on a miss.
void ExpectAreaPixel(const cinema::GeUserArea& area, cinema::Int32 x, cinema::Int32 y, const GadgetColour& c,
                     const char* what);

}  // namespace gadget_test
