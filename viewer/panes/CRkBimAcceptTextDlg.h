#pragma once

#include "platform/ui/Dialog.h"

#include <optional>
#include <string>

// The panes' modal text input (template 324): a caption chosen by the
// caller, "输入文本：" and edit box 1020. The caller sets the text and the
// caption, runs the dialog and, after OK, reads the entered text.
class CRkBimAcceptTextDlg : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 324;
    static constexpr int kTextId = 1020;

    explicit CRkBimAcceptTextDlg(QWidget* parent = nullptr);

    // In: the initial text; out (after OK): the entered text.
    std::wstring m_strText;
    // Set before the dialog runs; it becomes the window's title.
    std::wstring m_strCaption;

protected:
    bool onInitDialog() override;
    bool doDataExchange(bool saveAndValidate) override;
};

// Asks for a name with the caption `caption`, asking again while the user
// confirms an empty text; nullopt when the user cancels.
std::optional<std::wstring> AskForNonEmptyText(const std::wstring& caption, QWidget* parent);
