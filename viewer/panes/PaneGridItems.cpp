/*
 * Turns what the user does to a grid item into a checked value. The number item receives typed
 * text and answers whether the value changed; the choice item has typing turned off, takes its
 * value from a pop-up menu and reports the change itself through notifyChanged.
 */
#include "viewer/panes/PaneGridItems.h"

#include "platform/ui/PopupMenu.h"

#include <QTreeWidget>

#include <algorithm>

BoundedNumberGridProperty::BoundedNumberGridProperty(const QString& name, int value, int minimum, int maximum,
                                                     const QString& description, uintptr_t data)
    : PropertyGridProperty(name, QVariant(value), description, data), m_minimum(minimum), m_maximum(maximum) {}

bool BoundedNumberGridProperty::onUpdateValue(const QString& text) {
    bool ok = false;
    // Parsed as 64 bits so that a number beyond int, such as 3000000000, is clamped to the maximum
    // instead of being refused.
    const long long number = text.trimmed().toLongLong(&ok);
    if (!ok) return false;
    const int bounded = int(std::clamp<long long>(number, m_minimum, m_maximum));
    // Compared after clamping: with a maximum of 10 and the value at 10, typing 50 is no change.
    if (value().toInt() == bounded) return false;
    storeValue(QVariant(bounded));
    return true;
}

ChoiceGridProperty::ChoiceGridProperty(const QString& name, const QString& value, std::vector<std::wstring> options,
                                       const QString& description, uintptr_t data)
    : PropertyGridProperty(name, value, description, data, true), m_options(std::move(options)) {
    allowEdit(false);
}

void ChoiceGridProperty::onClickButton(const QPoint& point) {
    platform::ui::PopupMenu menu;
    // Commands start at 1, so option i is command i + 1; the check below turns down other results
    // before one is used as an index.
    for (size_t i = 0; i < m_options.size(); ++i) menu.appendItem(int(i) + 1, m_options[i]);
    QPoint screen = point;
    if (grid()) screen = grid()->mapToGlobal(point);
    const int picked = menu.track(grid(), {screen.x(), screen.y()}, true);
    if (picked < 1 || picked > int(m_options.size())) return;
    const QString chosen = QString::fromStdWString(m_options[size_t(picked) - 1]);
    if (chosen == value().toString()) return;
    storeValue(chosen);
    notifyChanged();
}
