/*
 * Changes how a node is drawn by editing the attributes and modes of its state set, or its node
 * mask. The setters for colour, transparency, depth and light first obtain a state set through
 * writableStateSet and only then look up the attribute to change, reusing one that is there and
 * creating it otherwise. What was set before is read back from the node itself: a blend colour
 * tells that blending is set up, and the material colour tells which half of a blink is showing.
 */
#include "graphics/handlers/SceneNodeUtils.h"

#include "database/HvDbCmColor.h"
#include "graphics/handlers/SharedStateSets.h"
#include "graphics/handlers/TextureVisitor.h"

#include <osg/BlendColor>
#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Group>
#include <osg/Material>
#include <osg/MatrixTransform>

namespace {

constexpr float kSpecularGrey = 0.8f;
constexpr float kShininess = 128.0f;
// OSG draws bins in ascending number, so bin 10 comes after the opaque drawables of bin 0 and
// blends over them.
constexpr int kTransparentBin = 10;

// Hands out a modifiable material even from a const node, so a caller that changes it must have
// called writableStateSet first. Null when the node, its state set or the material is missing.
osg::Material* materialOf(const osg::Node* node) {
    const osg::StateSet* stateSet = node ? node->getStateSet() : nullptr;
    if (!stateSet) return nullptr;
    return dynamic_cast<osg::Material*>(
        const_cast<osg::StateAttribute*>(stateSet->getAttribute(osg::StateAttribute::MATERIAL)));
}

// Child `index` of `node` as a T, or null.
template <typename T>
T* childAs(osg::Node* node, unsigned int index) {
    osg::Group* group = node ? node->asGroup() : nullptr;
    if (!group || index >= group->getNumChildren()) return nullptr;
    return dynamic_cast<T*>(group->getChild(index));
}

}  // namespace

void setNodeMaterialColor(osg::Node* node, int red, int green, int blue, osg::StateAttribute::GLModeValue value) {
    if (!node) return;
    node->setDataVariance(osg::Object::DYNAMIC);
    TextureVisitor foreignMaterials;
    // Removal comes before painting: the other way round, a foreign material on the node would be
    // recoloured and then taken away together with the new colour.
    node->accept(foreignMaterials);
    paintNodeMaterialColor(node, red, green, blue, value);
}

void paintNodeMaterialColor(osg::Node* node, int red, int green, int blue, osg::StateAttribute::GLModeValue value) {
    if (!node) return;
    node->setDataVariance(osg::Object::DYNAMIC);
    osg::StateSet* stateSet = writableStateSet(*node);
    osg::ref_ptr<osg::Material> material = materialOf(node);
    if (!material) {
        material = new osg::Material();
        material->setName(kDefaultMaterialName);
    }
    stateSet->setAttributeAndModes(material, value);
    // Scaling in the transforms above also scales the normals, which would falsify the lighting;
    // this brings them back to unit length for uniform scales.
    stateSet->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
    const osg::Vec4 colour(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f);
    material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
    material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
    material->setSpecular(osg::Material::FRONT_AND_BACK, osg::Vec4(kSpecularGrey, kSpecularGrey, kSpecularGrey, 1.0f));
    material->setShininess(osg::Material::FRONT_AND_BACK, kShininess);
}

bool getNodeMaterialColor(const osg::Node* node, HvDbCmColor& colour) {
    const osg::Material* material = materialOf(node);
    if (!material) return false;
    // Channels are cut, not rounded: a diffuse value of 0.5 gives 127.5 and is reported as 127.
    const osg::Vec4& diffuse = material->getDiffuse(osg::Material::FRONT);
    colour.SetRGB(static_cast<uint8_t>(diffuse.r() * 255), static_cast<uint8_t>(diffuse.g() * 255),
                  static_cast<uint8_t>(diffuse.b() * 255));
    return true;
}

void setNodeTransparency(osg::Node* node, int percent, osg::StateAttribute::GLModeValue value) {
    if (!node || percent < 0 || percent > 100) return;
    osg::StateSet* stateSet = writableStateSet(*node);
    // The bin is the stage's own, not one nested in the bin of a node above:
    // the sub-meshes of an entity that is itself transparent then sort among
    // all other transparent drawables. Nested, they went into a bin of their
    // own that draws after every other transparent drawable, so a transparent
    // mesh behind a nearer one was drawn later and lost to its depth.
    stateSet->setNestRenderBins(false);
    stateSet->setRenderBinDetails(kTransparentBin, "DepthSortedBin");
    // An existing blend colour means that an earlier call has set up the blending, so only its
    // constant changes. At 85 percent the alpha is 0.15: the node contributes 15 percent of a
    // pixel and what lies behind it 85.
    auto* blendColour = dynamic_cast<osg::BlendColor*>(stateSet->getAttribute(osg::StateAttribute::BLENDCOLOR));
    if (!blendColour) {
        stateSet->setMode(GL_BLEND, value);
        stateSet->setMode(GL_DEPTH_TEST, value);
        stateSet->setAttributeAndModes(new osg::BlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA), value);
        blendColour = new osg::BlendColor();
        stateSet->setAttributeAndModes(blendColour, value);
    }
    blendColour->setConstantColor(osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f - static_cast<float>(percent) / 100.0f));
    // Opaque needs no blending: a constant alpha of 1 draws the same pixels.
    const osg::StateAttribute::GLModeValue opaque = osg::StateAttribute::OFF;
    // Set on every call, so that a node that was made opaque blends again when it gets a
    // percentage above 0.
    stateSet->setMode(GL_BLEND, percent == 0 ? opaque : value);
    if (percent == 0) stateSet->setRenderBinDetails(0, "RenderBin");
}

void setNodeHidden(osg::Node* node, bool hide) {
    // Showing sets the mask to exactly 1 and does not bring back an earlier mask; a visitor whose
    // traversal mask lacks the lowest bit still skips the node.
    if (node) node->setNodeMask(hide ? 0 : 1);
}

void setLightShapeHidden(osg::Node* group, bool hide) {
    auto* lightGroup = childAs<osg::Group>(group, 0);
    if (!lightGroup) return;
    // The light's placement stands beside the entity's outline group.
    for (unsigned int i = 0; i < lightGroup->getNumChildren(); ++i) {
        auto* placement = childAs<osg::MatrixTransform>(lightGroup, i);
        auto* shapeTransform = childAs<osg::MatrixTransform>(placement, 1);
        // childAs passes null through, so a child that is no matrix transform, such as the outline
        // group, also ends up here and is skipped.
        if (!shapeTransform) continue;
        if (shapeTransform->getNumChildren() > 0) setNodeHidden(shapeTransform->getChild(0), hide);
        return;
    }
}

void setDrawOnTop(osg::Node* group) {
    auto* child = childAs<osg::Group>(group, 0);
    if (!child) return;
    osg::StateSet* stateSet = writableStateSet(*child);
    osg::ref_ptr<osg::Depth> depth = dynamic_cast<osg::Depth*>(stateSet->getAttribute(osg::StateAttribute::DEPTH));
    if (!depth) depth = new osg::Depth(osg::Depth::LESS, 0.0, 1.0, true);
    depth->setFunction(osg::Depth::ALWAYS);
    // Writes the nearest possible depth, so that drawables drawn later with a LESS test cannot
    // cover these pixels.
    depth->setRange(0.0, 0.0);
    // The test has to be on although ALWAYS lets everything pass, because OpenGL writes no depth
    // while it is disabled.
    stateSet->setMode(GL_DEPTH_TEST, osg::StateAttribute::ON);
    stateSet->setAttribute(depth, osg::StateAttribute::ON);
}

void removeDrawOnTop(osg::Node* group) {
    auto* child = childAs<osg::Group>(group, 0);
    const osg::StateSet* shown = child ? child->getStateSet() : nullptr;
    // Checked on the const state set first, so that a node with nothing to remove gets no state
    // set made or copied for it.
    if (!shown || !shown->getAttribute(osg::StateAttribute::DEPTH)) return;
    osg::StateSet* stateSet = writableStateSet(*child);
    stateSet->removeAttribute(osg::StateAttribute::DEPTH);
    stateSet->removeMode(GL_DEPTH_TEST);
}

void switchNodeLight0(osg::Node* node, bool toggle) {
    if (!node) return;
    osg::StateSet* stateSet = writableStateSet(*node);
    osg::StateAttribute::GLModeValue mode = osg::StateAttribute::ON;
    // A mode that was never set reads as INHERIT, so the first toggle switches the light on and
    // the second one off.
    if (toggle && stateSet->getMode(GL_LIGHT0) == osg::StateAttribute::ON) mode = osg::StateAttribute::OFF;
    stateSet->setMode(GL_LIGHT0, mode);
}

void applyWinkColor(osg::Node* node, bool wink, double red, double green, double blue) {
    const int r = static_cast<int>(red);
    const int g = static_cast<int>(green);
    const int b = static_cast<int>(blue);
    if (!wink) {
        if (r == kWinkRed && g == kWinkGreen && b == kWinkBlue) setNodeMaterialColor(node, r, g, b, osg::StateAttribute::ON);
        return;
    }
    // The blink has no counter; the node's present colour decides. With (255, 0, 0), a node
    // showing it turns to the wink colour, and the next call finds a different colour and paints
    // (255, 0, 0) again. A node without a material starts with the given colour.
    HvDbCmColor shown;
    const bool showsColour =
        getNodeMaterialColor(node, shown) && shown.red() == r && shown.green() == g && shown.blue() == b;
    if (showsColour)
        setNodeMaterialColor(node, kWinkRed, kWinkGreen, kWinkBlue, osg::StateAttribute::ON);
    else
        setNodeMaterialColor(node, r, g, b, osg::StateAttribute::ON);
}
