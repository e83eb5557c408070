#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/StateAttribute>

class HvDbCmColor;

namespace osg {
class Node;
}

// Free functions that change how one scene node is drawn: material colour,
// transparency, visibility, drawing on top, OpenGL light 0 and the blinking
// of the wink selection. Each works on the node's own state set, made when the
// node has none and copied first when it is shared with other nodes (see
// SharedStateSets.h), so that no other node changes with it; none keeps state
// of its own.

// The colour of the selection material, of highlighting and of blinking (0-255).
inline constexpr int kWinkRed = 15;
inline constexpr int kWinkGreen = 25;
inline constexpr int kWinkBlue = 71;

// The name of the material that the graphics system gives entities and layers;
// the texture visitor keeps materials of this name and removes all others.
inline constexpr const char* kDefaultMaterialName = "materialRkVistacore";
// The material a drawing read from a DXF file keeps so that its lines and
// faces show their own colours (TextureVisitor leaves it in place).
inline constexpr const char* kDrawingColoursMaterialName = "drawingColours";

// Gives the node a material colour (0-255 per channel): its material, or a new
// one named kDefaultMaterialName, set with `value` (ON or OVERRIDE); diffuse
// and ambient the colour, specular 0.8 grey, shininess 128; GL_RESCALE_NORMAL
// on. Foreign materials at and below the node are removed first. Nothing for null.
VISTACORE_API void setNodeMaterialColor(osg::Node* node, int red, int green, int blue,
                                        osg::StateAttribute::GLModeValue value);
// The same without removing foreign materials: for a node whose subgraph was
// cleared of them since it last changed, so that the removal would find none.
VISTACORE_API void paintNodeMaterialColor(osg::Node* node, int red, int green, int blue,
                                          osg::StateAttribute::GLModeValue value);
// True when the node has a material; `colour` then holds its front diffuse
// colour × 255, each channel truncated (it is left alone otherwise).
VISTACORE_API bool getNodeMaterialColor(const osg::Node* node, HvDbCmColor& colour);
// Percentages 0-100 put the node into the depth-sorted render bin 10 with
// constant-alpha blending of alpha 1 − percent/100 (the blend set up once,
// with `value`); 0 puts it back into render bin 0 with blending off (the blend
// attributes stay). Other percentages change nothing.
VISTACORE_API void setNodeTransparency(osg::Node* node, int percent, osg::StateAttribute::GLModeValue value);
// Node mask 0 when hidden, 1 when shown; nothing for null.
VISTACORE_API void setNodeHidden(osg::Node* node, bool hide);
// The same for the shape inside a light entity's group: child 0 (a group),
// its first child that is a matrix transform holding a matrix transform as
// child 1 (the light's placement beside the outline group), that one's
// child 1, its child 0. Nothing when a step is missing or of another kind.
VISTACORE_API void setLightShapeHidden(osg::Node* group, bool hide);
// The group's first child (a group) draws over everything: depth function
// ALWAYS with the range 0-0. Nothing when the first child is no group.
VISTACORE_API void setDrawOnTop(osg::Node* group);
// Takes the depth attribute and the depth-test mode of setDrawOnTop off the
// group's first child again; nothing when it has none.
VISTACORE_API void removeDrawOnTop(osg::Node* group);
// Light 0 of the node's state set: on; with `toggle`, on unless it was
// exactly on, then off. Nothing for null.
VISTACORE_API void switchNodeLight0(osg::Node* node, bool toggle);
// One blink step with `wink`: the node's material colour equal to the colour
// (0-255, truncated) → the wink colour, else the colour. Without `wink`: the
// node is painted with the colour only when that is the wink colour itself.
VISTACORE_API void applyWinkColor(osg::Node* node, bool wink, double red, double green, double blue);
