// Materials and shaders. A document keeps its materials in a list (InsertMaterial puts a material at
// the head and keeps duplicate names); a material keeps its shaders (InsertShader puts a shader at
// the front). Standard material 5703 (IsInstanceOf(5702) is true); shaders 5832 colour, 5833 bitmap
// and plugin shaders from the registry.
#pragma once

#include <map>

#include "cinema/nodes.h"

namespace cinema {

enum : Int32 {
  Mbase = 5702,
  Mmaterial = 5703,
  Xcolor = 5832,
  Xbitmap = 5833,
};

// Standard-material channels and parameters the module uses.
enum : Int32 {
  CHANNEL_COLOR = 0,
  CHANNEL_LUMINANCE = 1,
  MATERIAL_PREVIEWSIZE = 500,
  MATERIAL_COLOR_COLOR = 2100,
  MATERIAL_LUMINANCE_COLOR = 2300,
  MATERIAL_LUMINANCE_BRIGHTNESS = 2301,
  MATERIAL_LUMINANCE_TEXTURESTRENGTH = 2302,
  MATERIAL_LUMINANCE_TEXTUREMIXING = 2303,
  MATERIAL_COLOR_SHADER = 8000,
  MATERIAL_LUMINANCE_SHADER = 8002,
};

class BaseShader : public BaseList2D {
 public:
  // A free shader of a built-in or registered type, or null (fault sites "BaseShader.Alloc" and
  // "BaseShader.Alloc:<type>").
  static BaseShader* Alloc(Int32 type);
  static void Free(BaseShader*& shader);
  BaseShader* GetNext() const { return static_cast<BaseShader*>(GeListNode::GetNext()); }
  // The material (or other node) the shader is inserted in, or null.
  BaseList2D* GetOwner() const;
  BaseDocument* GetDocument() const override;

 protected:
  explicit BaseShader(Int32 type) : BaseList2D(type) {}
  friend class HostNodeAccess;
};

class BaseMaterial : public BaseList2D {
 public:
  // A free material (5703 only), or null (fault sites "BaseMaterial.Alloc" and
  // "BaseMaterial.Alloc:<type>").
  static BaseMaterial* Alloc(Int32 type);
  static void Free(BaseMaterial*& mat);
  BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(GeListNode::GetNext()); }
  BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(GeListNode::GetPred()); }

  // Shaders owned by the material; a null predecessor puts the shader at the front.
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);
  BaseShader* GetFirstShader() const;
  // Counted for tests.
  void Update(Bool preview, Bool rtt);
  // A free copy with container, name, channels, bits and shaders (fresh identity); null on failure
  // (fault site "BaseMaterial.GetClone"). Links to the original's own shaders point to the copies.
  BaseMaterial* GetClone(Int32 flags = 0) const;
  BaseDocument* GetDocument() const override;

 protected:
  explicit BaseMaterial(Int32 type) : BaseList2D(type) {}
  ~BaseMaterial() override;
  friend class HostNodeAccess;
  GeListNode* shaderRoot_ = nullptr;
};

class Material : public BaseMaterial {
 public:
  // A free standard material, or null.
  static Material* Alloc();
  void SetChannelState(Int32 channel, Bool on) { channels_[channel] = on; }
  // Off for a channel never switched.
  Bool GetChannelState(Int32 channel) const;
  const std::map<Int32, Bool>& Channels() const { return channels_; }

 private:
  friend class HostNodeAccess;
  Material() : BaseMaterial(Mmaterial) {}
  std::map<Int32, Bool> channels_;
};

}  // namespace cinema
