/*
 * Stores a numeric id on the widget itself as a dynamic property and searches the widget tree for
 * it, so no separate table has to follow widgets that come and go.
 */
#include "platform/ui/ControlId.h"

#include <QVariant>
#include <QWidget>

#include <deque>

namespace platform::ui {

namespace {

const char* const kControlIdProperty = "platformControlId";

}  // namespace

void setControlId(QWidget* control, int id) {
    if (control == nullptr) return;
    // Setting an invalid QVariant removes a dynamic property; reading it then gives 0 again.
    control->setProperty(kControlIdProperty, id == 0 ? QVariant() : QVariant(id));
}

int controlId(const QWidget* control) {
    if (control == nullptr) return 0;
    return control->property(kControlIdProperty).toInt();
}

QWidget* findControl(const QWidget* parent, int id) {
    if (parent == nullptr || id == 0) return nullptr;
    std::deque<const QWidget*> pending{parent};
    while (!pending.empty()) {
        const QWidget* current = pending.front();
        pending.pop_front();
        // Children also include layouts and other objects that are not widgets.
        for (QObject* child : current->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget == nullptr) continue;
            if (controlId(widget) == id) return widget;
            pending.push_back(widget);
        }
    }
    return nullptr;
}

}  // namespace platform::ui
