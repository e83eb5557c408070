#pragma once

#include "platform/os/Prompt.h"

#include <memory>
#include <string>
#include <vector>

// Installs a recording message sink for the life of a test and lists the
// texts shown.
class MessageRecorder {
public:
    MessageRecorder() : m_responder(std::make_shared<platform::ScriptedPromptResponder>()), m_scope(m_responder) {}

    std::vector<std::wstring> texts() const {
        std::vector<std::wstring> result;
        for (const auto& request : m_responder->messageBoxes())
            result.push_back(request.text);
        return result;
    }

    void clear() { m_responder->clear(); }

private:
    std::shared_ptr<platform::ScriptedPromptResponder> m_responder;
    platform::ScopedPromptSink m_scope;
};
