/*
 * Walks a subgraph and adds to one running count, which no method sets back, so a second visit
 * continues from the earlier total.
 */
#include "graphics/handlers/GeometryNumsVisitor.h"

#include <osg/Geode>
#include <osg/Geometry>

GeometryNumsVisitor::GeometryNumsVisitor() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}

void GeometryNumsVisitor::apply(osg::Node& node) { traverse(node); }

void GeometryNumsVisitor::apply(osg::Geode& geode) {
    for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) {
        const osg::Geometry* geometry = geode.getDrawable(i)->asGeometry();
        if (geometry && geometry->getNumPrimitiveSets() > 0) ++mCount;
    }
    traverse(geode);
}
