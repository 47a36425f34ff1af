// The records of the catalogue snapshot: one plain struct per catalogue table row. Field names are
// the catalogue's column names; the defaults are the values a NULL column reads as.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vellum_core {

// A row of Brands, ChassisColor, LensMounting, ChipTechnology, LampType, LensType, AccessoryType or
// FrameType: the table's id column and its Label.
struct LookupItem {
  int32_t id = 0;  // the table's id column
  std::string Label;
};

struct SeriesItem {
  int32_t IdSerie = 0;
  int32_t IdBrand = 0;
  std::string Label;
};

// A projector model. Sizes in metres, brightness in lumens, weight in kilograms, power in watts; an
// unknown measure reads -1 (sizes and image ratios 0).
struct ProjectorRecord {
  int32_t IdProjector = 0;
  int32_t IdBrand = 0;
  std::string Label;
  std::string Ref;
  int32_t MatrixH = 0;
  int32_t MatrixV = 0;
  double Width = 0;
  double Height = 0;
  double Depth = 0;
  std::string Model3DName;
  int32_t StackMaxWNF = 0;
  double StackHeightWNF = -1;
  std::string IdChipTechnology;  // a decimal id kept as text, as the catalogue stores it
  double ChipSizeD = -1;
  double ChipSizeL = -1;
  std::string IdLampType;        // a decimal id kept as text, as the catalogue stores it
  double LumensNormalISO = -1;
  double LumensNormalANSI = -1;
  double LumensEcoISO = -1;
  double LumensEcoANSI = -1;
  double ImageRatioH = 0;
  double ImageRatioV = 0;
  double Weight = -1;
  double PowerNormal220 = -1;
  double PowerEco220 = -1;
  bool HasQuadPixelDrive = false;
  int32_t IdPbrMaterial = 0;
  double RefreshRate = -1;
  int32_t ContrastRatio = -1;
  double VInclination = -1;
  double HInclination = -1;
  double PowerStrike220 = -1;
  int32_t IdChassisColor = 0;
  int32_t IdLensMounting = 0;
  int32_t IdSerie = 0;
};

// A lens. The per-end light losses of newer catalogues live in RelationRecord; LuminosityLoss is the
// single value of older catalogues.
struct LensRecord {
  int32_t IdLens = 0;
  std::string Ref;
  std::string Label;
  std::string Model3DName;
  int32_t IdBrand = 0;
  double Weight = -1;
  int32_t IdPbrMaterial = 0;
  int32_t IdLensType = 0;
  double MinFValue = 0;
  double MaxFValue = 0;
  double LuminosityLoss = 0;
};

// One compatible projector-lens pair with its throw-ratio range and formulas.
struct RelationRecord {
  int32_t IdProjector = 0;
  int32_t IdLens = 0;
  double CommercialRatioMin = 0;
  double CommercialRatioMax = 0;
  std::string FormulaRatioLWSW;
  std::string FormulaRatioLTSW;
  std::string FormulaRatioLWL;
  std::string FormulaRatioLTL;
  std::string ImageCirclePolygon;                       // JSON array of {"x", "y"} objects
  std::vector<std::array<double, 2>> ImageCirclePoints; // parsed at load, in image widths
  bool IsDefault = false;
  double CenterLensX = 0;
  double CenterLensY = 0;
  int32_t PriorityLensesRange = 0;  // values below 1 read 0
  double LuminosityLossW = -1;
  double LuminosityLossT = -1;
};

struct AccessoryRecord {
  int32_t IdAccessory = 0;
  std::string Label;
  std::string Ref;
  int32_t IdAccessoryType = 0;
  int32_t IdBrand = 0;
  std::string Model3DName;
  int32_t IdPbrMaterial = 0;
  double Weight = -1;
};

struct RelationAccessoryRecord {
  int32_t IdProjector = 0;
  int32_t IdLens = 0;
  int32_t IdAccessory = 0;
};

struct ProjectorAccessoryRecord {
  int32_t IdProjector = 0;
  int32_t IdAccessory = 0;
};

// A frame accessory with its stacking limits.
struct AccessoryFrameRecord {
  int32_t IdAccessory = 0;
  int32_t IdFrameType = 0;
  int32_t StackMaxTableMount = -1;
  int32_t StackMaxCeilingMount = -1;
  double StackHeight = -1;
};

// ConflictType 1: the lens casts a shadow on the accessory; 2: the lens collides with its body.
struct RelationAccessoryConflictRecord {
  int32_t IdProjector = 0;
  int32_t IdLens = 0;
  int32_t IdAccessory = 0;
  int32_t ConflictType = 0;
};

// A catalogue material; texture ids name rows of the Texture table (0: none).
struct PbrMaterialRecord {
  int32_t IdPbrMaterial = 0;
  std::string Label;
  int32_t AlbedoTextureId = 0;
  std::string AlbedoColor;
  int32_t NormalTextureId = 0;
  int32_t RoughnessTextureId = 0;
  double RoughnessValue = -1;
  int32_t MetalnessTextureId = 0;
  double MetalnessValue = -1;
  int32_t OcclusionTextureId = 0;
  int32_t EmissiveTextureId = 0;
  std::string EmissiveColor;
  double EmissiveIntensity = 1;
};

// A material slot of a 3D model: its material when off and when lit (0: none).
struct Model3DMaterialSlot {
  std::string Model3DName;
  int32_t SlotIndex = 0;
  std::string SlotName;
  int32_t IdPbrMaterial = 0;
  int32_t IdPbrMaterialOn = 0;
};

// A catalogue picture file.
struct TextureBlob {
  std::string fileName;
  std::string mimeType;
  std::vector<uint8_t> bytes;
};

}  // namespace vellum_core
