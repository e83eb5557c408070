/*
 * Draws each vertex normal as a line segment for viewing in the scene. Entering a group marks it
 * by name and gives it a collector child; geodes reached afterwards put their lines into the
 * latest collector. The visitor must therefore meet a group before any geode.
 */
#include "graphics/handlers/NodeSmoothVisitor.h"

#include <osg/Geode>
#include <osg/Geometry>

namespace {

constexpr const char* kCheckedGroupName = "IsCheck";

}  // namespace

NodeSmoothVisitor::NodeSmoothVisitor() : osg::NodeVisitor(TRAVERSE_ACTIVE_CHILDREN) {}

void NodeSmoothVisitor::apply(osg::Node& node) { traverse(node); }

void NodeSmoothVisitor::apply(osg::Group& group) {
    // The name doubles as the visited mark: it stops a second run from adding lines again, and
    // keeps the traversal below out of the new collector.
    if (group.getName() == kCheckedGroupName) return;
    group.setName(kCheckedGroupName);
    mCollector = new osg::Group();
    mCollector->setName(kCheckedGroupName);
    group.addChild(mCollector);
    traverse(group);
}

void NodeSmoothVisitor::apply(osg::Geode& geode) {
    for (unsigned int i = 0; i < geode.getNumDrawables(); ++i) addNormalLines(geode.getDrawable(i)->asGeometry());
    traverse(geode);
}

void NodeSmoothVisitor::addNormalLines(osg::Geometry* geometry) {
    // Drawables that are not geometries arrive here as null.
    if (!mCollector || !geometry) return;
    auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray());
    auto* normals = dynamic_cast<const osg::Vec3Array*>(geometry->getNormalArray());
    // Indexing both arrays by i needs one normal per vertex, so a single overall normal is skipped
    // unless there is just one vertex.
    if (!vertices || !normals || vertices->size() != normals->size()) return;
    osg::ref_ptr<osg::Geode> lines = new osg::Geode();
    for (size_t i = 0; i < vertices->size(); ++i) {
        osg::Vec3d start = (*vertices)[i];
        // Vertex (1,2,3) with normal (0,0,1) ends at (1,2,4).
        osg::Vec3d end = start + osg::Vec3d((*normals)[i]);
        osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array();
        points->push_back(start);
        points->push_back(end);
        osg::ref_ptr<osg::Geometry> line = new osg::Geometry();
        line->setName("myTestSmooth");
        line->setVertexArray(points);
        line->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 2));
        lines->addDrawable(line);
    }
    mCollector->addChild(lines);
}
