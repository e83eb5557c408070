/*
 * Finds drawing entities by name or number, one per request, and builds the modeless dialog that
 * asks for them. The dialog keeps no search state: it passes the text and the two choices to a
 * callback. The list of ids, the position in it and the last text stay in the search object, so
 * repeated calls continue where the previous one stopped.
 */
#include "viewer/shell/EntitySearch.h"

#include "viewer/common/TextRecords.h"

#include "platform/os/Prompt.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cwctype>

namespace {

std::wstring searchUpperCase(std::wstring text) {
    for (wchar_t& c : text) c = wchar_t(std::towupper(c));
    return text;
}

std::wstring startOverQuestion(const std::wstring& text) {
    return L"无法找到名称是'" + text + L"'的实体，或者已经找到所有名称是'" + text + L"'的实体。\n继续重头开始查找吗？";
}

}  // namespace

bool EntitySearch::Matches(const std::wstring& text, const std::wstring& name, const std::wstring& number,
                           bool matchCase, bool wholeWord) {
    // Text and fields are folded alike, so ignoring case "ab1" becomes "AB1" and is found within
    // "xAB12", but does not equal it as a whole word.
    const std::wstring wanted = matchCase ? text : searchUpperCase(text);
    const std::wstring entityName = matchCase ? name : searchUpperCase(name);
    const std::wstring entityNumber = matchCase ? number : searchUpperCase(number);
    if (wholeWord) return entityName == wanted || entityNumber == wanted;
    return entityName.find(wanted) != std::wstring::npos || entityNumber.find(wanted) != std::wstring::npos;
}

// Leaves m_lastText alone; FindNext records the new text itself.
void EntitySearch::Restart() {
    m_entities.removeAll();
    hvedDbGet(m_entities);
    m_position = 0;
    m_started = true;
}

DbObjectId EntitySearch::FindNext(const std::wstring& text, bool matchCase, bool wholeWord) {
    if (!m_started) Restart();
    // The comparison is exact even when case is ignored, so going from "Wall" to "wall" restarts.
    // Changing only the two choices continues from the current position.
    if (text != m_lastText) {
        Restart();
        m_lastText = text;
    }
    // With three entities and a match at index 2, the position is already 3, so the next call asks
    // at once. Answering no leaves it there, and the same text asks again.
    if (m_position >= m_entities.length()) {
        if (platform::messageBox(startOverQuestion(text), L"", platform::MB_YESNO | platform::MB_ICONINFORMATION) !=
            platform::IDYES)
            return DbObjectId();
        Restart();
        if (m_entities.isEmpty()) return DbObjectId();
    }
    while (m_position < m_entities.length()) {
        // Stepping on before the test keeps a match from being returned twice.
        const DbObjectId id = m_entities[m_position++];
        std::wstring name, number;
        GetEntityXDataText(id, L"名称", name);
        GetEntityXDataText(id, L"编号", number);
        if (Matches(text, name, number, matchCase, wholeWord)) return id;
    }
    return DbObjectId();
}

CEntityFindDialog::CEntityFindDialog(QWidget* parent) : platform::ui::Dialog(parent) {
    setWindowTitle(QStringLiteral("查找"));
    setModal(false);
    auto* label = addControl<QLabel>(-1, {8, 12, 104, 32}, QStringLiteral("查找内容(&N):"));
    auto* text = addControl<QLineEdit>(kFindText, {108, 10, 300, 34});
    // The label's "&N" is its access key, which moves to the field.
    label->setBuddy(text);
    text->setText(QString::fromWCharArray(kInitialText));
    text->selectAll();
    addControl<QCheckBox>(kWholeWord, {8, 46, 200, 66}, QStringLiteral("全字匹配(&W)"));
    addControl<QCheckBox>(kMatchCase, {8, 70, 200, 90}, QStringLiteral("区分大小写(&C)"));
    QPushButton* findNext = addButton(platform::IDOK, QStringLiteral("查找下一个(&F)"), {310, 40, 400, 64}, true);
    // As the system's find dialog, find-next waits for something to find: an
    // empty text would match every entity.
    QObject::connect(text, &QLineEdit::textChanged, findNext,
                     [findNext](const QString& now) { findNext->setEnabled(!now.isEmpty()); });
    // The initial text was set before the connection existed, so the button's first state is set
    // by hand.
    findNext->setEnabled(!text->text().isEmpty());
    addButton(platform::IDCANCEL, QStringLiteral("取消"), {310, 70, 400, 94});
    resize(410, 104);
}

void CEntityFindDialog::onOK() {
    const QWidget* findNext = item(platform::IDOK);
    if (findNext && !findNext->isEnabled()) return;
    if (onFindNext)
        onFindNext(itemText(kFindText).toStdWString(), isButtonChecked(kMatchCase) == 1,
                   isButtonChecked(kWholeWord) == 1);
}

void CEntityFindDialog::onCancel() {
    endDialog(platform::IDCANCEL);
    if (onClose) onClose();
}
