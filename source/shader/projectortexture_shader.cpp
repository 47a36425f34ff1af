// The Projector DB Texture shader: registration, defaults, the picture prepared per render and the
// bilinear lookup per sample.
#include "shader/projectortexture_shader.h"

#include <algorithm>
#include <cmath>

#include "catalogue/catalogue_handle.h"
#include "core/command_icons.h"
#include "core/registration.h"
#include "models/chassis_painter.h"

namespace cinema {

namespace {

constexpr int32_t kProceduralPictureSize = 2048;

}  // namespace

double SrgbToLinear(double c) {
  // The negated test also sends NaN to 0.
  if (!(c > 0)) return 0;
  if (c >= 1) return 1;
  // Linear near black, a power curve above: 0.02 gives about 0.0015 and 0.5 about 0.214.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool DecodeCatalogTexture(const uint8_t* bytes, size_t size, std::vector<uint8_t>& rgb, int32_t& width,
                          int32_t& height) {
  rgb.clear();
  width = height = 0;
  if (!bytes || size == 0) return false;
  Filename name;
  // The file name reads from the caller's memory, so `bytes` must stay valid until Init has
  // decoded the picture.
  SetMemoryReadMode(name, bytes, static_cast<Int64>(size));
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap || bitmap->Init(name, -1) != IMAGERESULT_OK || bitmap->GetBw() <= 0 || bitmap->GetBh() <= 0) {
    BaseBitmap::Free(bitmap);
    return false;
  }
  const Int32 w = bitmap->GetBw(), h = bitmap->GetBh();
  // The cast comes first so that the product is computed as size_t; 40000 x 40000 x 3 would
  // overflow Int32.
  rgb.resize(static_cast<size_t>(w) * h * 3);
  size_t at = 0;
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      UInt16 r = 0, g = 0, b = 0;
      bitmap->GetPixel(x, y, &r, &g, &b);
      // Half is added before the truncating cast and the sum is capped: 200 becomes 200.5 and is
      // stored as 200, while 255.5 is held at 255.
      for (UInt16 c : {r, g, b}) rgb[at++] = static_cast<uint8_t>(std::clamp(c + 0.5, 0.0, 255.0));
    }
  width = w;
  height = h;
  BaseBitmap::Free(bitmap);
  return true;
}

Bool RegisterProjectorDbTextureShader() {
  return RegisterShaderWithIcon(kProjectorDbTextureShaderId, String("Projector DB Texture"),
                                ProjectorDbTextureShader::Alloc, String("Xprojectortexture"), ICON_DB_TEXTURE);
}

Bool ProjectorDbTextureShader::Init(GeListNode* node, Bool isCloneInit) {
  if (isCloneInit) return true;
  BaseContainer* bc = node ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
  if (!bc) return false;
  // Id 0 loads no picture and the casing width is not set here, so a new shader renders as its
  // plain colour.
  bc->SetInt32(DBTEXTURE_TEXTURE_ID, 0);
  bc->SetVector(DBTEXTURE_COLOUR, Vector(0.5, 0.5, 0.5));
  bc->SetVector(DBTEXTURE_TINT, Vector(1, 1, 1));
  return true;
}

void ProjectorDbTextureShader::ClearPicture() {
  picture.clear();
  // clear() keeps the capacity; this asks for the memory back between renders.
  picture.shrink_to_fit();
  pictureWidth = pictureHeight = 0;
  hasPicture = false;
}

// Computes everything Output reads, so that sampling only looks values up and changes no member.
Int32 ProjectorDbTextureShader::InitRender(BaseShader* sh, const InitRenderStruct& irs) {
  const BaseContainer* bc = sh ? sh->GetDataInstance() : nullptr;
  if (!bc) return INITRENDERRESULT_UNKNOWNERROR;
  const Vector colour = bc->GetVector(DBTEXTURE_COLOUR, Vector());
  // The colour is converted to linear light, but the tint is a plain factor and is used as stored.
  linearColour = {SrgbToLinear(colour.x), SrgbToLinear(colour.y), SrgbToLinear(colour.z)};
  const Vector t = bc->GetVector(DBTEXTURE_TINT, Vector(1, 1, 1));
  tint = {t.x, t.y, t.z};
  // One entry per byte value, so Output needs no pow per texel; entry 128 is about 0.216.
  for (size_t i = 0; i < srgbToLinear.size(); ++i) srgbToLinear[i] = SrgbToLinear(i / 255.0);
  // A casing width above 0 selects the painted picture, and the texture id is then ignored.
  if (bc->GetFloat(DBTEXTURE_CASING_WIDTH) > 0) BuildProceduralPicture(*bc);
  else LoadCatalogPicture(bc->GetInt32(DBTEXTURE_TEXTURE_ID));
  return INITRENDERRESULT_OK;
}

void ProjectorDbTextureShader::BuildProceduralPicture(const BaseContainer& bc) {
  ClearPicture();
  const vellum_core::GreyPicture grey = vellum_core::PaintProceduralBodyTexture(
      bc.GetFloat(DBTEXTURE_CASING_WIDTH), bc.GetFloat(DBTEXTURE_CASING_HEIGHT), bc.GetFloat(DBTEXTURE_CASING_DEPTH),
      bc.GetFloat(DBTEXTURE_MOUNT_X), bc.GetFloat(DBTEXTURE_MOUNT_Y), bc.GetFloat(DBTEXTURE_LENS_DIAMETER),
      kProceduralPictureSize, !bc.GetBool(DBTEXTURE_UNBRANDED));
  // Returning here leaves the cleared state, so Output falls back to the colour.
  if (grey.pixels.empty() || grey.width <= 0 || grey.height <= 0) return;
  picture.resize(grey.pixels.size() * 3);
  // The grey value is repeated in all three channels, so Output reads both kinds of picture in the
  // same way.
  for (size_t i = 0; i < grey.pixels.size(); ++i) picture[i * 3] = picture[i * 3 + 1] = picture[i * 3 + 2] = grey.pixels[i];
  pictureWidth = grey.width;
  pictureHeight = grey.height;
  hasPicture = true;
}

void ProjectorDbTextureShader::LoadCatalogPicture(Int32 textureId) {
  ClearPicture();
  if (textureId <= 0) return;
  const auto database = vellum_core::GetDatabase();
  vellum_core::TextureBlob blob;
  // The conditions run in order: the database is checked before it is used, and the blob is looked
  // at only after a successful load.
  if (!database || !database->LoadTexture(textureId, blob) || blob.bytes.empty()) return;
  if (!DecodeCatalogTexture(blob.bytes.data(), blob.bytes.size(), picture, pictureWidth, pictureHeight)) return;
  hasPicture = true;
}

void ProjectorDbTextureShader::FreeRender(BaseShader* sh) { ClearPicture(); }

Vector ProjectorDbTextureShader::Output(BaseShader* sh, ChannelData* cd) {
  if (!hasPicture || !cd) return Vector(linearColour[0] * tint[0], linearColour[1] * tint[1], linearColour[2] * tint[2]);
  // Subtracting the floor wraps negative values too: 1.25 becomes 0.25 and -0.25 becomes 0.75.
  double u = cd->p.x - std::floor(cd->p.x), v = cd->p.y - std::floor(cd->p.y);
  // A coordinate that is not finite samples the first texel rather than an undefined index.
  if (!std::isfinite(u)) u = 0;
  if (!std::isfinite(v)) v = 0;
  // Texel centres lie at half positions. With a width of 4, u = 0.5 gives px = 1.5, an equal mix
  // of texels 1 and 2.
  const double px = u * pictureWidth - 0.5, py = v * pictureHeight - 0.5;
  const double fx0 = std::floor(px), fy0 = std::floor(py);
  // The weights come from the unclamped floor. At u = 0, px is -0.5 and both neighbours clamp to
  // texel 0, so the edge texel comes out unchanged.
  const double fx = px - fx0, fy = py - fy0;
  // Clamps while still a double, because converting a negative value to size_t is undefined.
  auto clampX = [&](double x) { return static_cast<size_t>(std::clamp(x, 0.0, pictureWidth - 1.0)); };
  auto clampY = [&](double y) { return static_cast<size_t>(std::clamp(y, 0.0, pictureHeight - 1.0)); };
  const size_t x0 = clampX(fx0), x1 = clampX(fx0 + 1), y0 = clampY(fy0), y1 = clampY(fy0 + 1);
  const size_t w = static_cast<size_t>(pictureWidth);
  double out[3];
  for (size_t ch = 0; ch < 3; ++ch) {
    // Texels pass through the table before they are blended, so the mixing is done in linear light
    // and not on the encoded bytes.
    auto L = [&](size_t x, size_t y) { return srgbToLinear[picture[(y * w + x) * 3 + ch]]; };
    out[ch] = ((1 - fy) * ((1 - fx) * L(x0, y0) + fx * L(x1, y0)) + fy * ((1 - fx) * L(x0, y1) + fx * L(x1, y1))) *
              tint[ch];
  }
  return Vector(out[0], out[1], out[2]);
}

}  // namespace cinema
