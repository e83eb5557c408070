#pragma once

#include "platform/os/Prompt.h"

#include <memory>
#include <string>
#include <vector>

using Texts = std::vector<std::wstring>;

// The texts the interpolation library shows.
inline const std::wstring kSizeMismatch = L"待拟合自变量与因变量数据个数不匹配，请重新输入!";
inline const std::wstring kTooFewData = L"拟合数据长度不够!";
inline const std::wstring kChooseModel = L"请选择拟合模型类型！";
inline const std::wstring kNoFitData = L"拟合失败，没有拟合数据";
inline const std::wstring kLuFailure = L"数据存在问题，无法进行LU分解运算";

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
