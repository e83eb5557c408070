/*
 * Picks the scene point under the pointer on events other than FRAME and shows its world
 * coordinates and the pick's duration in the text. It answers false on every path, so the event
 * stays open to other handlers.
 */
#include "graphics/gs_osg/PagedPickHandler.h"

#include <osg/Timer>
#include <osgUtil/LineSegmentIntersector>
#include <osgViewer/View>

#include <sstream>

std::string PagedPickHandler::hitText(const osg::Vec3f& point, double milliseconds) {
    std::ostringstream text;
    text << "X = " << point.x() << "; " << "Y = " << point.y() << "; " << "Z = " << point.z() << "; "
         << "Delta time = " << milliseconds << "ms" << std::endl;
    return text.str();
}

bool PagedPickHandler::handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter& action) {
    if (event.getEventType() == osgGA::GUIEventAdapter::FRAME) return false;
    auto* view = dynamic_cast<osgViewer::View*>(&action);
    if (!view || !mText) return false;

    const osg::Timer_t start = osg::Timer::instance()->tick();
    osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector =
        new osgUtil::LineSegmentIntersector(osgUtil::Intersector::WINDOW, event.getX(), event.getY());
    osgUtil::IntersectionVisitor visitor(intersector);
    // The read callback lets the visitor load paged children that are not in memory, so this time
    // counts in the duration shown.
    visitor.setReadCallback(mReadCallback);
    view->getCamera()->accept(visitor);
    if (!intersector->containsIntersections()) return false;
    // Hits are sorted along the line from the viewer, so the first is the nearest.
    const osg::Vec3f point = intersector->getFirstIntersection().getWorldIntersectPoint();
    const double milliseconds = osg::Timer::instance()->delta_m(start, osg::Timer::instance()->tick());
    mText->setText(hitText(point, milliseconds));
    action.requestRedraw();
    return false;
}
