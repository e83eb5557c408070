#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/NodeVisitor>

#include <cstdint>

// Counts, over all children of a subgraph, the drawables that are geometries
// with at least one primitive set: the geometries that have something to draw.
class VISTACORE_API GeometryNumsVisitor : public osg::NodeVisitor {
public:
    GeometryNumsVisitor();

    void apply(osg::Node& node) override;
    void apply(osg::Geode& geode) override;

    // The geometries counted so far.
    int32_t count() const { return mCount; }

private:
    int32_t mCount = 0;
};
