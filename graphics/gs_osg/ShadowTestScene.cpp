/*
 * Builds a small fixed scene graph from a table of boxes. Each table entry becomes a coloured
 * shape drawable sharing one set of tessellation hints, and the boxes are grouped under a
 * transform apart from the base plate, so they can be moved against it.
 */
#include "graphics/gs_osg/ShadowTestScene.h"

#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>

namespace {

// Centre and full edge lengths, z up. Each table entry has a centre z of half its height, so it
// stands on z = 0: centre 25 with height 50 spans 0 to 50.
struct ShadowBox {
    float centre[3];
    float lengths[3];
};

// Five columns, four tall columns, four short columns and four slabs.
const ShadowBox kShadowBoxes[] = {
    {{25, 275, 25}, {25, 25, 50}},   {{75, 225, 25}, {25, 25, 50}},   {{125, 175, 25}, {25, 25, 50}},
    {{175, 125, 25}, {25, 25, 50}},  {{225, 75, 25}, {25, 25, 50}},   {{110, 275, 50}, {25, 25, 100}},
    {{165, 225, 50}, {25, 25, 100}}, {{215, 175, 50}, {25, 25, 100}}, {{265, 125, 50}, {25, 25, 100}},
    {{30, 190, 15}, {25, 25, 30}},   {{80, 140, 15}, {25, 25, 30}},   {{130, 90, 15}, {25, 25, 30}},
    {{30, 90, 15}, {25, 25, 30}},    {{35, 25, 6}, {50, 25, 12}},     {{110, 25, 6}, {50, 25, 12}},
    {{185, 25, 6}, {50, 25, 12}},    {{260, 25, 6}, {50, 25, 12}},
};

osg::ref_ptr<osg::ShapeDrawable> shadowBoxDrawable(const ShadowBox& box, const osg::Vec4& colour,
                                                   osg::TessellationHints* hints) {
    osg::ref_ptr<osg::ShapeDrawable> drawable =
        new osg::ShapeDrawable(new osg::Box(osg::Vec3(box.centre[0], box.centre[1], box.centre[2]), box.lengths[0],
                                            box.lengths[1], box.lengths[2]),
                               hints);
    drawable->setColor(colour);
    return drawable;
}

}  // namespace

osg::ref_ptr<osg::Group> createShadowTestScene() {
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints();
    hints->setDetailRatio(2.0f);
    osg::ref_ptr<osg::Group> scene = new osg::Group();

    // Centre z -0.05 and thickness 0.1 put the plate's top at z = 0, exactly where the boxes
    // stand.
    osg::ref_ptr<osg::Geode> base = new osg::Geode();
    osg::ref_ptr<osg::ShapeDrawable> plate =
        shadowBoxDrawable({{150, 150, -0.05f}, {300, 300, 0.1f}}, osg::Vec4(0.5f, 0.5f, 0.7f, 1.0f), hints);
    plate->setName("base box");
    base->addDrawable(plate);
    scene->addChild(base);

    osg::ref_ptr<osg::Geode> columns = new osg::Geode();
    for (const ShadowBox& box : kShadowBoxes)
        columns->addDrawable(shadowBoxDrawable(box, osg::Vec4(0.55f, 0.64f, 0.72f, 1.0f), hints));
    // The matrix starts as identity, so the table's coordinates hold in the scene until a caller
    // sets another.
    osg::ref_ptr<osg::MatrixTransform> columnTransform = new osg::MatrixTransform();
    columnTransform->addChild(columns);
    scene->addChild(columnTransform);

    // Draws nothing, but holds the third child position.
    osg::ref_ptr<osg::MatrixTransform> emptyTransform = new osg::MatrixTransform();
    emptyTransform->addChild(new osg::Geode());
    scene->addChild(emptyTransform);
    return scene;
}
