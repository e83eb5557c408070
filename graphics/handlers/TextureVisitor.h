#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/NodeVisitor>

#include <map>
#include <string>

namespace osg {
class Image;
class Texture2D;
}  // namespace osg

// Walks the active children of a subgraph, collects its 2-D textures with their
// images and removes from every state set it meets each material whose name
// is neither the graphics system's own (kDefaultMaterialName) nor the one
// that shows a drawing's own colours (kDrawingColoursMaterialName). The maps
// hold plain pointers: the images belong to the scene.
class VISTACORE_API TextureVisitor : public osg::NodeVisitor {
public:
    TextureVisitor();

    void apply(osg::Node& node) override;
    void apply(osg::Geode& geode) override;
    // Removes a foreign material from the owner's state set (from its own
    // copy when the state set is shared), notes that a texture is present and
    // records each unit's 2-D texture that has an image (the first entry of a
    // key stays). Nothing when the owner has no state set.
    void processStateSet(osg::Node& owner);

    // Whether any visited state set carries a texture attribute.
    bool hasTexture() const { return mHasTexture; }
    // Image file name → image, one entry per distinct name, in name order.
    const std::map<std::string, osg::Image*>& imageByFileName() const { return mImageByFileName; }
    // Texture → its image.
    const std::map<osg::Texture2D*, osg::Image*>& imageByTexture() const { return mImageByTexture; }

private:
    std::map<std::string, osg::Image*> mImageByFileName;
    std::map<osg::Texture2D*, osg::Image*> mImageByTexture;
    bool mHasTexture = false;
};
