#include "graphics/handlers/TextureVisitor.h"

#include "graphics/handlers/SceneNodeUtils.h"

#include <osg/Geode>
#include <osg/Material>
#include <osg/Texture2D>

TextureVisitor::TextureVisitor() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}

void TextureVisitor::apply(osg::Node& node) {
    if (node.getStateSet()) processStateSet(node.getStateSet());
    traverse(node);
}

void TextureVisitor::apply(osg::Geode& geode) {
    if (geode.getStateSet()) processStateSet(geode.getStateSet());
    for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) processStateSet(geode.getDrawable(i)->getStateSet());
    traverse(geode);
}

void TextureVisitor::processStateSet(osg::StateSet* stateSet) {
    if (!stateSet) return;
    if (auto* material = dynamic_cast<osg::Material*>(stateSet->getAttribute(osg::StateAttribute::MATERIAL))) {
        if (material->getName() != kDefaultMaterialName) stateSet->removeAttribute(material);
    }
    const osg::StateSet::TextureAttributeList& units = stateSet->getTextureAttributeList();
    for (const osg::StateSet::AttributeList& unit : units) {
        if (!unit.empty()) mHasTexture = true;
    }
    for (unsigned int unit = 0; unit < units.size(); ++unit) {
        auto* texture =
            dynamic_cast<osg::Texture2D*>(stateSet->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
        osg::Image* image = texture ? texture->getImage() : nullptr;
        if (!image) continue;
        mImageByFileName.emplace(image->getFileName(), image);
        mImageByTexture.emplace(texture, image);
    }
}
