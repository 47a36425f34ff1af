// Internal access to node internals for the host's own code (allocation, documents, registry).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// A node that heads a document's list; its children are the top-level nodes.
class ListRoot : public GeListNode {
 public:
  ListRoot() : GeListNode(0) {}
};

class HostNodeAccess {
 public:
  // A plain node of a kind the host knows (objects, documents, page nodes).
  static BaseObject* NewObject(Int32 type);
  static BaseList2D* NewPageNode(Int32 type);
  static BaseDocument* NewDocument();
  // Attaches node data and runs Init; false (node data deleted) when Init fails.
  static bool AttachNodeData(GeListNode* node, NodeData* data);
  static void MakeRoot(GeListNode* node, BaseDocument* doc) { node->isRoot_ = true; node->rootDocument_ = doc; }
  static GeListNode* RawUp(const GeListNode* node) { return node->up_; }
  static bool IsRoot(const GeListNode* node) { return node->isRoot_; }
  static BaseDocument* RootDocument(const GeListNode* node) { return node->rootDocument_; }
  static void SetContainerless(BaseList2D* node, bool on) { node->containerless_ = on; }
  static void DeleteNode(GeListNode* node) { delete node; }
  static Int32 Bits(const BaseList2D* node) { return node->bits_; }
  static void SetBits(BaseList2D* node, Int32 bits) { node->bits_ = bits; }
  static UInt64 NBits(const GeListNode* node) { return node->nbits_; }
  static void SetNBits(GeListNode* node, UInt64 bits) { node->nbits_ = bits; }
};

}  // namespace cinema
