/*
 * Forwards calls from a scene group's user data to its graphics node, and does nothing when that
 * link is null.
 */
#include "graphics/gs_osg/OsgNodeUserData.h"

#include "database/RkGiDrawable.h"
#include "graphics/gs_osg/RkGsOsgNode.h"

#include <osg/Node>

void OsgNodeUserData::setRelObj(osg::Node* group, RkGiDrawable* drawable) {
    if (!mNode || !group) return;
    group->setUserData(this);
    if (drawable) drawable->setGsNode(mNode);
    mNode->attachDrawable(drawable);
    mNode->setOsgNode(group);
    // Comes last, since it needs both the drawable and the group already linked.
    mNode->updateOsgNode();
}

void OsgNodeUserData::SetObjState(int state) {
    if (mNode) mNode->setObjectState(state);
}

void OsgNodeUserData::updateDbEntity() {
    if (mNode) mNode->updateDbEntity();
}

void OsgNodeUserData::updateOsgNode() {
    if (mNode) mNode->updateOsgNode();
}
