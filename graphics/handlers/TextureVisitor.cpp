/*
 * Gathers the textures and images of a subgraph and strips foreign materials from it in one walk.
 * Both apply overloads hand their node to processStateSet before they traverse, and it changes the
 * scene and fills the maps in the same step. The results add up over walks, since nothing here
 * clears them.
 */
#include "graphics/handlers/TextureVisitor.h"

#include "graphics/handlers/SceneNodeUtils.h"
#include "graphics/handlers/SharedStateSets.h"

#include <osg/Geode>
#include <osg/Material>
#include <osg/Texture2D>

TextureVisitor::TextureVisitor() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}

void TextureVisitor::apply(osg::Node& node) {
    processStateSet(node);
    traverse(node);
}

void TextureVisitor::apply(osg::Geode& geode) {
    processStateSet(geode);
    // A drawable met again by the traverse below adds nothing: its material is already gone and
    // emplace keeps existing entries.
    for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) processStateSet(*geode.getDrawable(i));
    traverse(geode);
}

void TextureVisitor::processStateSet(osg::Node& owner) {
    osg::StateSet* stateSet = owner.getStateSet();
    if (!stateSet) return;
    const auto* material = dynamic_cast<const osg::Material*>(stateSet->getAttribute(osg::StateAttribute::MATERIAL));
    if (material && material->getName() != kDefaultMaterialName &&
        material->getName() != kDrawingColoursMaterialName) {
        // The owner's own copy loses the material; nodes sharing the state set keep theirs.
        stateSet = writableStateSet(owner);
        stateSet->removeAttribute(osg::StateAttribute::MATERIAL);
    }
    // Fetched only after the material step, which may have given the owner a different state set.
    const osg::StateSet::TextureAttributeList& units = stateSet->getTextureAttributeList();
    for (const osg::StateSet::AttributeList& unit : units) {
        if (!unit.empty()) mHasTexture = true;
    }
    for (unsigned int unit = 0; unit < units.size(); ++unit) {
        auto* texture =
            dynamic_cast<osg::Texture2D*>(stateSet->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
        osg::Image* image = texture ? texture->getImage() : nullptr;
        if (!image) continue;
        // Two images with the same file name leave one entry here, while their textures each get
        // their own below.
        mImageByFileName.emplace(image->getFileName(), image);
        mImageByTexture.emplace(texture, image);
    }
}
