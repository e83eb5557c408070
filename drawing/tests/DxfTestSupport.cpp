#include "DxfTestSupport.h"

#include "drawing/DlgPrompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/PromptWindow.h"
#include "platform/ui/UiApplication.h"

void DxfTest::SetUp() {
    ASSERT_TRUE(platform::ui::ensureApplication());
    m_sink = std::make_unique<platform::ScopedPromptSink>(m_boxes);
    drawing::ShowPrompt(-8888, "TRUE");
    drawing::ShowPrompt(-8899, "");
}

void DxfTest::TearDown() {
    drawing::ShowPrompt(-8899, "");
    m_sink.reset();
}

std::vector<std::string> DxfTest::Errors() const {
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& box : m_boxes->messageBoxes())
        texts.push_back(platform::wideToGbk(box.text));
    return texts;
}

std::string DxfTest::Notes() const {
    drawing::CDlgPrompt* prompt = drawing::CurrentPrompt();
    if (prompt == nullptr || prompt->Window() == nullptr) return "";
    return platform::wideToGbk(prompt->Window()->plainText());
}

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}
