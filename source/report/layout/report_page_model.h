// Page model of the report layout: A4 geometry in layout units and its conversion to PDF points,
// the layout colours, the drawing operation and the page, and the three emitters that append
// operations. Coordinates grow downwards from the top-left corner; an operation is data only.
#pragma once

#include <string>
#include <vector>

namespace cinema {

// Page geometry in layout units.
constexpr double kRbPageWidth = 560;
constexpr double kRbPageHeight = 792;
constexpr double kRbMargin = 44;
constexpr double kRbTextWidth = 472;
constexpr double kRbBodyHeight = 684;
constexpr double kRbFooterRuleY = 748.6;
constexpr double kRbFooterBaseline = 764.44;
// Points per layout unit (595.276 / 560), and the A4 height in points used to turn y upwards.
constexpr double RbPointsPerUnit = 595.276 / 560.0;
constexpr double kRbPdfPageHeight = 841.89;

struct RbColor {
  double r = 0, g = 0, b = 0;
  bool operator==(const RbColor&) const = default;
};

inline constexpr RbColor RbPaper{0.953, 0.953, 0.953};
inline constexpr RbColor RbInk{0.125, 0.125, 0.125};
inline constexpr RbColor RbMuted{0.431, 0.431, 0.431};
inline constexpr RbColor RbLineGrey{0.812, 0.812, 0.812};
inline constexpr RbColor RbHairlineGrey{0.886, 0.886, 0.886};
inline constexpr RbColor RbAccent{0.184, 0.498, 0.847};
inline constexpr RbColor RbAccentDark{0.149, 0.408, 0.69};
inline constexpr RbColor RbAlert{0.702, 0.149, 0.118};

// RbPageOpKind.
constexpr int kRbOpFill = 0;     // filled rectangle
constexpr int kRbOpStroke = 1;   // outlined rectangle, the outline inside the rectangle
constexpr int kRbOpRule = 2;     // filled bar from (x, y), w long and line-width thick
constexpr int kRbOpText = 3;     // one line of text, baseline starting at (x, y)
constexpr int kRbOpPicture = 4;  // a rendered frame, cover-fitted and centred in the rectangle

struct RbPageOp {
  int kind = kRbOpFill;
  double x = 0, y = 0, w = 0, h = 0;
  RbColor colour;
  double lineWidth = 0.5;
  bool dashed = false;
  std::string text;      // UTF-8
  double fontSize = 10;
  bool bold = false;
  int pictureBlockId = 0;
  int pictureFrameIndex = 0;
  bool clip = false;
  double clipX = 0, clipY = 0, clipW = 0, clipH = 0;
};

// One laid-out page: operations in drawing order, in points.
struct RbPage {
  std::vector<RbPageOp> ops;
};

struct RbRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// Appends a Fill of the rectangle (line width 0.5, other fields at their defaults).
void EmitRect(std::vector<RbPageOp>& ops, double x, double y, double w, double h, const RbColor& colour);
// Appends a Rule at x 0 and the given y, 472 long, h 1, line width 1.
void EmitRule(std::vector<RbPageOp>& ops, double y, const RbColor& colour);
// Appends a Text run at baseline (x, y) with w = its measured width; an empty text appends nothing.
void EmitText(std::vector<RbPageOp>& ops, double x, double y, std::string text, double size, bool bold,
              const RbColor& colour);

// Moves an operation by (dx, dy), and its clip rectangle when it clips.
void OffsetOp(RbPageOp& op, double dx, double dy);
// Multiplies coordinates, lengths, line width, font size and clip rectangle by RbPointsPerUnit.
void ScaleOpToPoints(RbPageOp& op);

}  // namespace cinema
