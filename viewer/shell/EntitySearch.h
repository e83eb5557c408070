#pragma once

// The entity search of the main frame: a walk over the working drawing's
// entities that finds, one per find-next, each entity whose name ("名称")
// or number ("编号") holds the search text, and the modeless find dialog
// that drives it. User-interface thread only.

#include "database/HvApInterface.h"

#include "platform/ui/Dialog.h"

#include <functional>
#include <string>

// The position of a search over the drawing's entities in database order.
// The entities are taken when the walk starts or restarts, so entities
// added later are found after the next restart.
class EntitySearch {
public:
    // Whether an entity's name or number matches `text`: with `wholeWord`
    // when one of them equals it, else when one of them contains it;
    // ignoring case unless `matchCase`.
    static bool Matches(const std::wstring& text, const std::wstring& name, const std::wstring& number,
                        bool matchCase, bool wholeWord);

    // The next matching entity after the last one found; a text that
    // differs from the last (exactly) restarts the walk. At the end of the
    // walk the user is asked whether to start over; a null id when the
    // answer is no, when nothing (more) matches or the drawing is empty.
    DbObjectId FindNext(const std::wstring& text, bool matchCase, bool wholeWord);

    const std::wstring& LastText() const { return m_lastText; }

private:
    void Restart();

    bool m_started = false;
    HvDbObjectIdArray m_entities;
    int m_position = 0;
    std::wstring m_lastText;
};

// The find dialog: a text, "全字匹配" and "区分大小写", the button "查找下一个"
// and "取消". Find-next calls `onFindNext` with the text and the two
// choices and keeps the dialog open; cancelling or closing hides it and
// calls `onClose`. Shown modeless.
class CEntityFindDialog : public platform::ui::Dialog {
public:
    // The control ids of the system's find dialog.
    static constexpr int kFindText = 1152;
    static constexpr int kWholeWord = 1040;
    static constexpr int kMatchCase = 1041;
    // The initial text.
    static constexpr const wchar_t* kInitialText = L"使用构件\"名称\"或者\"编号\"查找";

    explicit CEntityFindDialog(QWidget* parent);

    std::function<void(const std::wstring& text, bool matchCase, bool wholeWord)> onFindNext;
    std::function<void()> onClose;

protected:
    void onOK() override;
    void onCancel() override;
};
