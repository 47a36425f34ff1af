// The "Projector DB Texture" shader (1069828): paints a projector casing with a catalogue texture
// (decoded from its blob when a render starts) or with the procedurally painted chassis picture,
// then looks it up bilinearly per sample, clamped at the picture's edges, times a tint.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorDbTextureShaderId = 1069828;

enum : Int32 {
  DBTEXTURE_TEXTURE_ID = 1000,
  DBTEXTURE_COLOUR = 1001,
  DBTEXTURE_TINT = 1002,
  DBTEXTURE_CASING_WIDTH = 1003,
  DBTEXTURE_CASING_HEIGHT = 1004,
  DBTEXTURE_CASING_DEPTH = 1005,
  DBTEXTURE_MOUNT_X = 1006,
  DBTEXTURE_MOUNT_Y = 1007,
  DBTEXTURE_LENS_DIAMETER = 1008,
  DBTEXTURE_UNBRANDED = 1009,
};

// The sRGB transfer of one value to linear light: 0 at or below 0, 1 at or above 1.
double SrgbToLinear(double c);

// Decodes catalogue texture bytes through a memory-read host file name into RGB bytes (3 per pixel,
// rows top first). False, `rgb` empty, for bytes that do not decode or a picture without pixels.
bool DecodeCatalogTexture(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgb, int32_t& width,
                          int32_t& height);

class ProjectorDbTextureShader : public ShaderData {
 public:
  static NodeData* Alloc() { return new ProjectorDbTextureShader(); }

  // Writes 1000 = 0, 1001 = grey 0.5, 1002 = white; true at once for a clone, false without container.
  Bool Init(GeListNode* node, Bool isCloneInit) override;
  // Prepares colour, tint, table and picture; -102 without container, else 0 (also without picture).
  Int32 InitRender(BaseShader* sh, const InitRenderStruct& irs) override;
  // Drops the picture.
  void FreeRender(BaseShader* sh) override;
  // The picture at the sample's uv point (wrapped to one tile), or the colour without a picture.
  Vector Output(BaseShader* sh, ChannelData* cd) override;

  void BuildProceduralPicture(const BaseContainer& data);
  void LoadCatalogPicture(Int32 textureId);

 private:
  void ClearPicture();
  std::vector<uint8_t> picture;
  int32_t pictureWidth = 0, pictureHeight = 0;
  bool hasPicture = false;
  std::array<double, 256> srgbToLinear{};
  std::array<double, 3> linearColour{0.5, 0.5, 0.5};
  std::array<double, 3> tint{1, 1, 1};
};

// Registers the shader and its icon; the shader registration's result.
Bool RegisterProjectorDbTextureShader();

}  // namespace cinema
