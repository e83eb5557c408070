/*
 * Checks message boxes and file dialogs without showing any. The first test installs no sink of
 * its own and expects a box to answer from its flags alone and a file dialog to yield no name. The
 * others install a scripted responder through a scope guard, queue answers, ask, and then read
 * back what was recorded.
 */
#include "platform/os/Prompt.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

TEST(Prompt, DefaultAnswerFollowsButtonsAndDefaultFlag) {
    struct Case {
        unsigned flags;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_YESNO | MB_DEFBUTTON4, IDYES},  // past the last button: the first
    };
    // Both the pure function and the full call must agree for each row. MB_YESNO | MB_DEFBUTTON2 |
    // MB_ICONQUESTION gives IDNO, the second button of the pair, and the icon bits change nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(messageBoxDefaultAnswer(c.flags), c.answer) << std::hex << c.flags;
        EXPECT_EQ(messageBox(L"text", L"caption", c.flags), c.answer) << std::hex << c.flags;
    }
    FileDialogRequest request;
    EXPECT_FALSE(askFileName(request).has_value());
}

TEST(Prompt, ResponderAnswersInOrderAndRecords) {
    auto responder = std::make_shared<ScriptedPromptResponder>();
    ScopedPromptSink scope(responder);
    responder->queueAnswer(IDNO);
    responder->queueFileName(L"/tmp/model.hvp");

    // The text goes in as GBK bytes but is compared below as wide text, so this also covers the
    // conversion on the way to the sink.
    EXPECT_EQ(messageBoxGbk("\xBD\xA8\xC9\xE8\xD6\xD0....\xC7\xEB\xC4\xCD\xD0\xC4\xB5\xC8\xB4\xFD\xA1\xA3",
                            "\xCC\xE1\xCA\xBE", MB_YESNO),
              IDNO);
    EXPECT_EQ(messageBox(L"second", L"c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);  // none left: default

    FileDialogRequest open;
    open.title = L"打开";
    open.filter = L"模型文件 (*.hvp)|*.hvp||";
    open.defaultExtension = L"hvp";
    EXPECT_EQ(askFileName(open), L"/tmp/model.hvp");
    EXPECT_FALSE(askFileName(open).has_value());

    auto boxes = responder->messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"建设中....请耐心等待。");
    EXPECT_EQ(boxes[0].caption, L"提示");
    EXPECT_EQ(boxes[0].flags, MB_YESNO);
    ASSERT_EQ(responder->fileDialogs().size(), 2u);
    EXPECT_EQ(responder->fileDialogs()[0].defaultExtension, L"hvp");
}

TEST(Prompt, ResponderReportsTheFilterOfAQueuedName) {
    auto responder = std::make_shared<ScriptedPromptResponder>();
    ScopedPromptSink scope(responder);
    responder->queueFileName(L"/tmp/a.dxf", 2);
    responder->queueFileName(L"/tmp/b.dxf");
    int filterIndex = 1;
    FileDialogRequest save;
    save.save = true;
    // The request carries only a pointer, so the variable has to outlive the calls that write the
    // chosen filter through it.
    save.filterIndex = &filterIndex;
    EXPECT_EQ(askFileName(save), L"/tmp/a.dxf");
    EXPECT_EQ(filterIndex, 2);
    // Reset so that the 2 left by the first answer cannot leak into the next check.
    filterIndex = 1;
    EXPECT_EQ(askFileName(save), L"/tmp/b.dxf");
    EXPECT_EQ(filterIndex, 1);
}

TEST(Prompt, ScopedSinkRestoresThePreviousOne) {
    auto before = promptSink();
    {
        ScopedPromptSink scope(std::make_shared<ScriptedPromptResponder>());
        EXPECT_NE(promptSink(), before);
    }
    EXPECT_EQ(promptSink(), before);
    // The call hands back the sink it replaced; it is kept so the last line can reinstall it for
    // later tests in this process.
    auto previous = setPromptSink(nullptr);  // null restores a default sink
    EXPECT_NE(promptSink(), nullptr);
    setPromptSink(previous);
}
