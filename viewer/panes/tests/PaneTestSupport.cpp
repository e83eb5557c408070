/*
 * Builds and takes down the surroundings of the pane tests: a recording view, and responders that
 * answer prompts, dialogs and popup menus in place of a user. Scope objects keep the responders
 * installed from SetUp to TearDown. The walking commands go into a group of their own on the
 * shared command stack, so removing that group takes both out again.
 */
#include "PaneTestSupport.h"

#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

namespace {

constexpr const wchar_t* kPaneTestCommandGroup = L"PANETESTS";

HvEdCommandStack* paneTestCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

void runNothingForPaneTests() {}

}  // namespace

void PaneTest::SetUp() {
    ViewerDocumentTest::SetUp();
    ASSERT_TRUE(platform::ui::ensureApplication());
    view = std::make_unique<RecordingGraphicsView>(mCommands);
    prompts = std::make_shared<platform::ScriptedPromptResponder>();
    dialogs = std::make_shared<platform::ui::ModalResponder>();
    menus = std::make_shared<platform::ui::PopupMenuResponder>();
    m_promptScope = std::make_unique<platform::ScopedPromptSink>(prompts);
    m_dialogScope = std::make_unique<platform::ui::ScopedModalResponder>(dialogs);
    m_menuScope = std::make_unique<platform::ui::ScopedPopupMenuResponder>(menus);
    // The walking modes, which a module of the program registers, run here
    // so that the command lines are heard.
    HvEdCommandStack* stack = paneTestCommandStack();
    ASSERT_NE(stack, nullptr);
    for (const wchar_t* name : {L"ModeEngageRotate", L"Mode_3DWALKBYPATH"})
        stack->addCommand(kPaneTestCommandGroup, name, name, 0, &runNothingForPaneTests, nullptr, -1, nullptr, nullptr);
}

void PaneTest::TearDown() {
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so the stack is looked up
    // again and may be null here.
    if (HvEdCommandStack* stack = paneTestCommandStack()) stack->removeGroup(kPaneTestCommandGroup);
    m_menuScope.reset();
    m_dialogScope.reset();
    m_promptScope.reset();
    view.reset();
    ViewerDocumentTest::TearDown();
}
