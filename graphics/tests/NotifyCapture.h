#pragma once

// Records what the scene library writes through its notification streams
// while an object of this class lives, at `level` and above; the previous
// handler and level come back when it goes.

#include <osg/Notify>
#include <osg/ref_ptr>

#include <string>
#include <utility>
#include <vector>

class NotifyCapture {
public:
    explicit NotifyCapture(osg::NotifySeverity level = osg::WARN)
        : mPreviousLevel(osg::getNotifyLevel()), mPrevious(osg::getNotifyHandler()) {
        osg::setNotifyLevel(level);
        mRecorder = new Recorder();
        osg::setNotifyHandler(mRecorder.get());
    }
    ~NotifyCapture() {
        osg::setNotifyHandler(mPrevious.get());
        osg::setNotifyLevel(mPreviousLevel);
    }
    NotifyCapture(const NotifyCapture&) = delete;
    NotifyCapture& operator=(const NotifyCapture&) = delete;

    // Each message as written (a line with its end), with its severity.
    const std::vector<std::pair<osg::NotifySeverity, std::string>>& messages() const { return mRecorder->messages; }
    // The messages of exactly that severity, in order.
    std::vector<std::string> at(osg::NotifySeverity severity) const {
        std::vector<std::string> lines;
        for (const auto& [level, text] : mRecorder->messages) {
            if (level == severity) lines.push_back(text);
        }
        return lines;
    }

private:
    struct Recorder : osg::NotifyHandler {
        void notify(osg::NotifySeverity severity, const char* message) override {
            // The library's stream hands on an empty text under the old
            // severity whenever the severity changes; that is no message.
            if (message && *message) messages.emplace_back(severity, message);
        }
        std::vector<std::pair<osg::NotifySeverity, std::string>> messages;
    };

    osg::NotifySeverity mPreviousLevel;
    osg::ref_ptr<osg::NotifyHandler> mPrevious;
    osg::ref_ptr<Recorder> mRecorder;
};
