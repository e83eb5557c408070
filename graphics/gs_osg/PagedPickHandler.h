#pragma once

#include "graphics/VistacoreExport.h"

#include <osgGA/GUIEventHandler>
#include <osgText/Text>
#include <osgUtil/IntersectionVisitor>

// Writes the point under the pointer into a text, loading paged scene parts
// for the test through its read callback: "X = 1.5; Y = 2; Z = 0.25; Delta
// time = 3.2ms". Without a text it reports nothing. It never consumes an event.
class VISTACORE_API PagedPickHandler : public osgGA::GUIEventHandler {
public:
    PagedPickHandler() = default;

    void setText(osgText::Text* text) { mText = text; }
    osgText::Text* text() const { return mText.get(); }
    void setReadCallback(osgUtil::IntersectionVisitor::ReadCallback* callback) { mReadCallback = callback; }

    // Picks at the event's window position from the view's camera; a hit sets
    // the text. Answers false.
    bool handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter& action) override;

    // The text of a hit at `point` found in `milliseconds`.
    static std::string hitText(const osg::Vec3f& point, double milliseconds);

private:
    osg::ref_ptr<osgUtil::IntersectionVisitor::ReadCallback> mReadCallback;
    osg::ref_ptr<osgText::Text> mText;
};
