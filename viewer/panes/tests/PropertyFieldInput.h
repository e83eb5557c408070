#pragma once

// Real mouse input on the properties pane's grid, for tests through the real
// main window.

#include "platform/ui/PropertyGrid.h"
#include "viewer/panes/CPropertiesWnd.h"

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace panestest {

// Opens the field of the value cell of the property named `name` as a user
// does: the row is scrolled into view and its value cell clicked and
// double-clicked. The field that then has the focus, or null when the grid
// shows no such property or the clicks opened no field in it.
inline QLineEdit* openValueField(const CPropertiesWnd& properties, const QString& name) {
    QTreeWidget* grid = properties.Grid().tree();
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(grid); *it && !row; ++it)
        if (platform::ui::PropertyGridProperty* property = platform::ui::propertyOfRow(*it);
            property && property->name() == name)
            row = *it;
    if (!row) return nullptr;
    grid->scrollToItem(row);
    const QRect cell = grid->visualRect(grid->indexFromItem(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return field && grid->isAncestorOf(field) ? field : nullptr;
}

}  // namespace panestest
