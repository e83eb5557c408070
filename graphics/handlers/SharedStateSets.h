#pragma once

#include "graphics/VistacoreExport.h"

namespace osg {
class Node;
class StateSet;
}  // namespace osg

// State sets shared between scene nodes that look alike.
//
// Entities of one appearance (colour, transparency, light and depth state)
// share one state set, so that culling sorts their drawables into one state
// group and drawing switches state once per appearance instead of once per
// entity. Sharing is copy-on-write: whoever changes how one node is drawn
// takes its state set through writableStateSet, which gives the node a copy
// of its own first when the state set is shared, so one node's change never
// reaches another node.

// The node's own state set, ready to be changed: made when the node has none;
// when it is shared (with other nodes, or offered for sharing by
// shareStateSet), the node is given a copy with copies of its attributes
// (textures stay shared) and that copy is answered.
VISTACORE_API osg::StateSet* writableStateSet(osg::Node& node);

// The most nodes (and drawables) one shared state set serves. A state set
// keeps its users in a list that each user leaving searches and closes up,
// so a state set of tens of thousands of users made a change to all of them
// (selecting every entity recolours each) take time growing with the square
// of their number; beyond this many, alike nodes start another state set of
// the same content, and drawing still switches state once per that many.
inline constexpr unsigned kStateSetSharersAtMost = 512;

// Offers the node's state set for sharing: when a state set of the same
// content (attributes and their names, modes, texture units, render bin) was
// offered before, is still in use and serves fewer than
// kStateSetSharersAtMost users, the node takes that one; otherwise its own is
// kept and offered to the nodes that follow. Nothing when the node has no
// state set or its state set carries callbacks, uniforms or defines.
VISTACORE_API void shareStateSet(osg::Node& node);

// Whether the state set is one offered for sharing (tests and diagnostics).
VISTACORE_API bool isSharedStateSet(const osg::StateSet* stateSet);
