#pragma once

#include <osg/Group>

// The names that the graphics system gives its scene nodes, by which it, the
// scene handlers and the visitors find them again, and the small lookup they
// all use.
namespace scenegraph {

inline constexpr const char* kBlockGroup = "BlockRd";
inline constexpr const char* kLayerGroup = "layerRd";
inline constexpr const char* kLayerScribe = "layerRdscribe";
inline constexpr const char* kLayerEntities = "layerSecondGroup";
inline constexpr const char* kDrawGroup = "Entitydeletegate";
inline constexpr const char* kOutlineGroup = "OutLineGp";
inline constexpr const char* kEntityTransform = "RkTransEntity";
inline constexpr const char* kGeometryTransform = "RkTransForm";
inline constexpr const char* kGeometryGeode = "RkTransGeo";

// The colour index or transparency that means "the layer's".
inline constexpr int kByLayer = 256;

// Child `index` of `node` when both are groups; null otherwise.
inline osg::Group* childGroupAt(osg::Node* node, unsigned int index) {
    osg::Group* group = node ? node->asGroup() : nullptr;
    if (!group || index >= group->getNumChildren()) return nullptr;
    return group->getChild(index)->asGroup();
}

}  // namespace scenegraph
