#pragma once

// The stand-in cloud-data library as the publish tests see it, and the
// message boxes the publish shows.

#include "StubVault.h"

#include "platform/os/Prompt.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The stand-in library's file beside the test program.
std::filesystem::path StubVaultFile();

// Loads the stand-in once for the test and gives access to its record of
// calls, emptied at construction.
class StubVaultAccess {
public:
    StubVaultAccess();
    ~StubVaultAccess();
    StubVaultState& state() const { return *m_state; }
    // The calls of `function`, in order.
    std::vector<StubVaultCall> callsOf(const std::string& function) const;
    // The names of all calls, in order.
    std::vector<std::string> functions() const;

private:
    void* m_module = nullptr;
    StubVaultState* m_state = nullptr;
};

// Records the message boxes for the test's life.
class PromptRecorder {
public:
    PromptRecorder();
    std::vector<std::wstring> texts() const;
    std::shared_ptr<platform::ScriptedPromptResponder> responder;

private:
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
};

// A UTF-16 field of a record as text, up to its terminator.
std::u16string RecordText(const std::byte* record, std::size_t offset, std::size_t units);
