#pragma once

// A fixture for the drawing library's dialogs shown offscreen: the
// application, the prompts recorded (DxfTest) and a modal responder that
// answers and records every modal run.

#include "drawing/tests/DxfTestSupport.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <gtest/gtest.h>

#include <memory>

class ModalDialogTest : public DxfTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        DxfTest::SetUp();
        m_modal = std::make_shared<platform::ui::ModalResponder>();
        m_scope = std::make_unique<platform::ui::ScopedModalResponder>(m_modal);
    }
    void TearDown() override {
        m_scope.reset();
        DxfTest::TearDown();
    }

    std::shared_ptr<platform::ui::ModalResponder> m_modal;
    std::unique_ptr<platform::ui::ScopedModalResponder> m_scope;
};
