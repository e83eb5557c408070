#pragma once

// What the tests of the viewpoint, roam, component and properties panes
// share: a graphics view that records what the panes set on it, and a
// document fixture with the UI responders installed.

#include "../../common/tests/ViewerDocumentTest.h"
#include "database/tests/FakeGraphics.h"

#include "platform/os/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// A graphics view that keeps the camera and projection set on it and the
// walk paths it was given, each with the command lines run before it.
class RecordingGraphicsView : public FakeView {
public:
    explicit RecordingGraphicsView(CommandLineRecorder* commands) : FakeView(&m_world), m_commands(commands) {}

    void setFrustum(double l, double r, double b, double t, double n, double f) override {
        frustumSet = {l, r, b, t, n, f};
        calls.push_back(L"setFrustum");
    }
    void frustum(double& l, double& r, double& b, double& t, double& n, double& f) override {
        l = frustumSet[0], r = frustumSet[1], b = frustumSet[2], t = frustumSet[3], n = frustumSet[4], f = frustumSet[5];
    }
    int setView(const RkGePoint& e, const RkGePoint& t, const RkGeVector& u, double w, double h, int p) override {
        calls.push_back(L"setView");
        return FakeView::setView(e, t, u, w, h, p);
    }
    int isPerspective() override { return perspective ? 1 : 0; }
    void loadTravelPath(const char* file) override {
        walkPaths.push_back(file);
        calls.push_back(L"loadTravelPath");
        commandsBeforeWalkPath = m_commands ? m_commands->lines : std::vector<std::wstring>();
    }

    std::array<double, 6> frustumSet{};
    bool perspective = true;
    std::vector<std::wstring> calls;
    std::vector<std::string> walkPaths;
    std::vector<std::wstring> commandsBeforeWalkPath;

private:
    FakeGraphicsWorld m_world;
    CommandLineRecorder* m_commands;
};

class PaneTest : public ViewerDocumentTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<RecordingGraphicsView> view;
    std::shared_ptr<platform::ScriptedPromptResponder> prompts;
    std::shared_ptr<platform::ui::ModalResponder> dialogs;
    std::shared_ptr<platform::ui::PopupMenuResponder> menus;

private:
    std::unique_ptr<platform::ScopedPromptSink> m_promptScope;
    std::unique_ptr<platform::ui::ScopedModalResponder> m_dialogScope;
    std::unique_ptr<platform::ui::ScopedPopupMenuResponder> m_menuScope;
};
