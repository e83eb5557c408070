#pragma once

#include "database/DbObjectId.h"
#include "graphics/VistacoreExport.h"

class HvDbCmColor;
class RkDbEntity;
class RkDbObject;

namespace osg {
class Node;
}

// Selecting and deselecting the scene node of an entity. A selection lives in
// three places that these functions change together: the node's colour (the
// highlight colour blended with the node's own), the entity's highlight flag
// and the current document's selection and unselection sets. The node leads
// to its entity through its user data (OsgNodeUserData).

// Opens the object (or entity) of `id` for reading (mode 0) or writing (1);
// answers the database's open status. `out` may be set also when the status
// is not 0 (an erased object, an entity on a locked layer): close it then too.
VISTACORE_API int hvdbOpenObjectById(RkDbObject*& out, DbObjectId id, int mode);
VISTACORE_API int hvdbOpenEntityById(RkDbEntity*& out, DbObjectId id, int mode);

// The entity that the node's user data leads to, or null.
VISTACORE_API RkDbEntity* entityOfNode(const osg::Node* node);

// Per channel, with k = node / 255 × 25: highlight − k when the node's channel
// is below the highlight's, else highlight + k, truncated. Black gives the
// highlight colour itself. Answers true.
VISTACORE_API bool blendHighlightColor(HvDbCmColor& out, const HvDbCmColor& node, const HvDbCmColor& highlight);

// Deselects: the node gets its entity's colour back (the layer's for colour
// index 256), the entity's highlight flag is cleared, its id leaves the
// selection set and joins the unselection set. False without an entity, and
// (after the flag changed) without a selection or unselection set.
VISTACORE_API bool restoreNodeColor(osg::Node* node);
// The same without clearing the node's subgraph of foreign materials first:
// for a node whose subgraph was cleared of them since it last changed.
VISTACORE_API bool restoreSweptNodeColor(osg::Node* node);

// Selects: paints the node with the blend of its colour and (red, green, blue)
// at OVERRIDE, sets the entity's highlight flag, puts its id into the
// selection set and out of the unselection set. A node that already shows
// another colour than its entity's is deselected with `toggle` and otherwise
// painted again with the blend (ON). False for null, without an entity, for
// an entity on a locked layer, and without the sets; a node without user
// data is painted with the plain colour and answers true.
VISTACORE_API bool highlightNode(osg::Node* node, int red, int green, int blue, bool toggle);
// The same without clearing the node's subgraph of foreign materials first
// (as restoreSweptNodeColor).
VISTACORE_API bool highlightSweptNode(osg::Node* node, int red, int green, int blue, bool toggle);
// As highlightNode without toggle, for a box selection: a node that is
// already selected is painted again with the blend of the entity's own
// colour (OVERRIDE), so it shows the highlight a click gives, however often
// a box meets it.
VISTACORE_API bool highlightNodeInBox(osg::Node* node, int red, int green, int blue);
