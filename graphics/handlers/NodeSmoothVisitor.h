#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Group>
#include <osg/NodeVisitor>

namespace osg {
class Geometry;
}

// Adds to every group of a subgraph a group of lines that show the vertex
// normals of the geometries below it: one two-point line geometry named
// "myTestSmooth" per vertex, from the vertex to the vertex plus its normal.
// Each visited group is renamed "IsCheck", and groups of that name are
// passed over, so a second run over the same subgraph adds nothing.
class VISTACORE_API NodeSmoothVisitor : public osg::NodeVisitor {
public:
    NodeSmoothVisitor();

    void apply(osg::Node& node) override;
    void apply(osg::Group& group) override;
    void apply(osg::Geode& geode) override;
    // Adds the normal lines of one geometry to the current line group; nothing
    // without one, for null, or unless vertices and normals are float triples
    // of equal count.
    void addNormalLines(osg::Geometry* geometry);

private:
    // The group that receives the lines of the geometries now being visited.
    osg::ref_ptr<osg::Group> mCollector;
};
