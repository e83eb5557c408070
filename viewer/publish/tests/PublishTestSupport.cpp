#include "PublishTestSupport.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <cstring>

std::filesystem::path StubVaultFile() {
    return platform::programFolder() / (std::string("PublishStubVault") + platform::kModuleSuffix);
}

StubVaultAccess::StubVaultAccess() {
    std::string error;
    m_module = platform::openLibraryHandle(StubVaultFile(), &error);
    // Non-fatal checks, since Google Test's fatal ones cannot be used in a constructor.
    EXPECT_NE(m_module, nullptr) << error;
    if (!m_module) return;
    const auto stateOf = reinterpret_cast<StubVaultStateFn>(platform::librarySymbol(m_module, kStubVaultStateName));
    m_state = stateOf ? stateOf() : nullptr;
    EXPECT_NE(m_state, nullptr);
    // Drops calls left over if the library was already loaded.
    if (m_state) *m_state = {};
}

StubVaultAccess::~StubVaultAccess() {
    // Must run before the library is closed, because the state lives inside it.
    if (m_state) *m_state = {};
    if (m_module) platform::closeLibraryHandle(m_module);
}

std::vector<StubVaultCall> StubVaultAccess::callsOf(const std::string& function) const {
    std::vector<StubVaultCall> calls;
    for (const StubVaultCall& call : m_state->calls)
        if (call.function == function) calls.push_back(call);
    return calls;
}

std::vector<std::string> StubVaultAccess::functions() const {
    std::vector<std::string> names;
    for (const StubVaultCall& call : m_state->calls) names.push_back(call.function);
    return names;
}

// The responder is declared before the sink, so it exists when the sink is built from it.
PromptRecorder::PromptRecorder()
    : responder(std::make_shared<platform::ScriptedPromptResponder>()),
      m_sink(std::make_unique<platform::ScopedPromptSink>(responder)) {}

std::vector<std::wstring> PromptRecorder::texts() const {
    std::vector<std::wstring> texts;
    for (const platform::MessageBoxRequest& request : responder->messageBoxes()) texts.push_back(request.text);
    return texts;
}

std::u16string RecordText(const std::byte* record, std::size_t offset, std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        char16_t unit;
        // Copied bytewise, as a record in a byte buffer need not be aligned for char16_t.
        std::memcpy(&unit, record + offset + i * 2, 2);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}
