#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Group>
#include <osg/ref_ptr>

// A fixed scene of boxes on a 300 × 300 base plate under which shadows can be
// seen: a group of [the base plate's geode, a transform holding a geode of
// seventeen columns and slabs, a transform holding an empty geode]. Every
// call builds a new scene; the caller takes it over.
VISTACORE_API osg::ref_ptr<osg::Group> createShadowTestScene();
