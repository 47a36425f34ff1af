// The report editor's raster canvas: one 32-bit host clip map on which the editor paints its
// controls and the laid-out report pages, with five calibrated font roles, a clip stack, a cache of
// scaled pictures and DrawPage, the one path by which page operations reach the screen.
// Relies on the host's clip-map library (fonts, text, fills, blits) and bitmaps. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cinema/clipmap.h"
#include "report/layout/report_page_model.h"
#include "report/pdf/report_jpeg_pictures.h"

namespace cinema {

// Font roles (ints, written RbFontRole::Ui ...); kRbRoleNone means no font set yet. Roles 0 to 2
// serve the editor's controls, 3 and 4 report text.
namespace RbFontRole {
enum : int { Ui = 0, UiSemibold = 1, UiBold = 2, Paper = 3, PaperBold = 4 };
}
constexpr int kRbRoleCount = 5;
constexpr int kRbRoleNone = 5;

// A colour of three doubles in 0..1; the canvas draws channel c as floor(255 c + 0.5) clamped.
using RbColour = RbColor;

// Sample text measured by the calibration and size search, and each role's width of it at 100.
inline constexpr const char* kRbFontSample = "The quick brown fox jumps over the lazy dog 0123456789";
double RbReferenceWidth(int role);

// Releases the process-wide font list (module unload); the next discovery loads it again.
void RbReleaseFontList();

class RbCanvas {
 public:
  RbCanvas();
  // Frees the scaled pictures, the surface and the font descriptions.
  ~RbCanvas();
  RbCanvas(const RbCanvas&) = delete;
  RbCanvas& operator=(const RbCanvas&) = delete;

  // Makes the surface ready for a paint at w x h (below 1 becomes 1); an unchanged size keeps the
  // pixels. Runs the font discovery once. False when the surface cannot be made (nothing painted).
  bool BeginDraw(int w, int h);
  void EndDraw();
  // The surface's bitmap (owned by the canvas); null while there is no surface.
  BaseBitmap* Bitmap() const;
  // Frees every cached scaled picture: call when a bitmap the canvas may have drawn is replaced or freed.
  void DropPictures();

  // Pixel rectangles, each intersected with the enclosing clip; PopClip on an empty stack restores
  // the whole surface.
  void PushClip(double x, double y, double w, double h);
  void PopClip();

  // Drawing calls act only between a successful BeginDraw and EndDraw. A non-finite coordinate
  // draws nothing.
  void FillRect(double x, double y, double w, double h, const RbColour& colour);
  void StrokeRect(double x, double y, double w, double h, const RbColour& colour, double thickness);
  void DashRect(double x, double y, double w, double h, const RbColour& colour, double dash);
  void Line(double x1, double y1, double x2, double y2, const RbColour& colour, double width);
  void VerticalGradient(double x, double y, double w, double h, const RbColour& top, const RbColour& bottom);

  // Makes a role and nominal size current (13 measurements per new role and size key, cached).
  void SetFont(int role, double size);
  // Draws UTF-8 text with its baseline at y; answers x plus the text's width (x for empty text).
  double DrawText(double x, double y, const std::string& text, int role, double size, const RbColour& colour);
  // Width of the text; begins (and ends) a drawing itself when not drawing; 0 when that fails.
  double TextWidth(const std::string& text, int role, double size);
  // Baseline of one text line centred vertically in a box.
  double Baseline(double top, double height, int role, double size) const;

  // The picture scaled to cover the box, cropped at the centre; nothing for a null or empty bitmap.
  // The scaled copy is cached by the bitmap's address and scaled size (at most 49 entries).
  void DrawPicture(const BaseBitmap* bitmap, double x, double y, double w, double h);
  // Draws page operations at offset (ox, oy) and scale; lookup may be empty.
  void DrawPage(const std::vector<RbPageOp>& ops, double ox, double oy, double scale, const RbPictureLookup& lookup);

  // Written by the font discovery: one line per role, the listed candidate fonts, the list's size.
  const std::string& FontReport() const { return fontReport_; }

  // Read access for painters and tests.
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Drawing() const { return drawing_; }
  double Scale(int role) const { return scale_[role]; }
  double InkAscent(int role) const { return inkAscent_[role]; }
  int PictureCount() const { return static_cast<int>(pictures_.size()); }
  const GeClipMap* Surface() const { return surface_; }
  const BaseContainer& Font(int role) const { return fonts_[role]; }

 private:
  struct Clip {
    int left, top, right, bottom;
  };
  struct Picture {
    const BaseBitmap* source;
    int width, height;
    GeClipMap* scaled;
  };
  void DiscoverFonts();
  void SetHostColour(const RbColour& colour);
  void HostFill(int left, int top, int right, int bottom);
  void ApplyClip();

  GeClipMap* surface_ = nullptr;
  int width_ = 0, height_ = 0;
  bool drawing_ = false;
  std::vector<Clip> clips_;
  bool fontsDiscovered_ = false;
  BaseContainer fonts_[kRbRoleCount];
  double scale_[kRbRoleCount] = {1, 1, 1, 1, 1};
  double inkAscent_[kRbRoleCount] = {0.9, 0.9, 0.9, 0.9, 0.9};
  int currentRole_ = kRbRoleNone;
  double currentSize_ = 0;
  std::map<int, double> sizeCache_[kRbRoleCount];
  std::map<int, double> factorCache_[kRbRoleCount];
  double widthFactor_ = 1.0;
  std::string fontReport_;
  std::vector<Picture> pictures_;
};

}  // namespace cinema
