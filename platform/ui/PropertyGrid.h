#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPainter;
class QTreeWidget;
class QTreeWidgetItem;

namespace platform::ui {

class PropertyGrid;

// One row of a property grid: a group (a caption holding sub-items) or a
// value item with a name, a value, a description and a data number. The
// value is a QVariant whose type is the item's type: a text item holds a
// QString, a numeric item an int or a double, a flag a bool.
//
// Custom items derive from this class and override the hooks: onDrawValue
// (draw the value themselves, a picture for instance), onClickButton (the
// browse button of an item made with a button), setValue and onUpdateValue.
//
// The grid tells its owner of a change (PropertyGrid::setChangeHandler) when
// the user edits a value in place and when an item calls notifyChanged; the
// program's own setValue does not notify, so an owner that fills its grid
// hears nothing. Application thread only.
class PLATFORM_UI_API PropertyGridProperty {
public:
    // A group named `groupName`; it has no value and holds sub-items.
    explicit PropertyGridProperty(const QString& groupName);
    // A value item. With `hasButton` the grid draws a browse button at the
    // right of the value, whose click calls onClickButton.
    PropertyGridProperty(const QString& name, const QVariant& value, const QString& description = {},
                         uintptr_t data = 0, bool hasButton = false);
    virtual ~PropertyGridProperty();
    PropertyGridProperty(const PropertyGridProperty&) = delete;
    PropertyGridProperty& operator=(const PropertyGridProperty&) = delete;

    bool isGroup() const { return m_isGroup; }
    QString name() const { return m_name; }
    // Renames the row (its shown name changes at once).
    void setName(const QString& name);
    QString description() const { return m_description; }
    void setDescription(const QString& description);
    // The owner's number for the row (0 unless set).
    uintptr_t data() const { return m_data; }
    void setData(uintptr_t data) { m_data = data; }

    const QVariant& value() const { return m_value; }
    // Sets the value and redraws the row. Does not notify the owner.
    virtual void setValue(const QVariant& value);
    // The value as the row shows it; a double in the C locale's form.
    virtual QString formatValue() const;

    // A disabled row is greyed and takes no edit and no button click.
    bool isEnabled() const { return m_enabled; }
    void enable(bool enabled);
    // A row that allows no edit still shows its button; true unless set.
    bool isEditAllowed() const { return m_editAllowed; }
    void allowEdit(bool allowed) { m_editAllowed = allowed; }
    bool hasButton() const { return m_hasButton; }

    // Appends a sub-item (groups and items alike may hold them) and answers it.
    PropertyGridProperty* addSubItem(std::unique_ptr<PropertyGridProperty> item);
    int subItemCount() const { return int(m_subItems.size()); }
    // The sub-item at `index`, or null.
    PropertyGridProperty* subItem(int index) const;
    // The item or group holding this one, or null for a top-level row.
    PropertyGridProperty* parent() const { return m_parent; }
    // The grid that shows the row, or null while it is in none.
    PropertyGrid* grid() const { return m_grid; }

    // Redraws the row.
    void redraw();
    // Ends an in-place edit of this row, when one is running (the edited text is dropped).
    void endEdit();
    // Tells the grid's owner that this row changed.
    void notifyChanged();

    // Hooks for custom items.
    // Draws the value into `rect` (the value column, without the button);
    // answers false to let the grid draw the usual value text.
    virtual bool onDrawValue(QPainter& painter, const QRect& rect) const;
    // The row's button was clicked at `point` (grid coordinates).
    virtual void onClickButton(const QPoint& point);
    // The user ended an in-place edit with `text`: by default the text is
    // read as the value's type (a text that is no number leaves a numeric
    // value alone) and stored without notifying. Answers whether the value
    // changed; the grid then notifies the owner.
    virtual bool onUpdateValue(const QString& text);

protected:
    // Stores the value and redraws, without any other effect.
    void storeValue(const QVariant& value);
    // The setValue of items that tell their owner of every value the program
    // sets: a value of another type than the current (valid) one is
    // ignored; otherwise an in-place edit ends, the value is stored, the row
    // redrawn and the owner told.
    void setValueNotifying(const QVariant& value);

private:
    friend class PropertyGrid;
    void attach(PropertyGrid* grid, QTreeWidgetItem* row);
    void detach();

    bool m_isGroup = false;
    QString m_name;
    QVariant m_value;
    QString m_description;
    uintptr_t m_data = 0;
    bool m_hasButton = false;
    bool m_enabled = true;
    bool m_editAllowed = true;
    PropertyGridProperty* m_parent = nullptr;
    std::vector<std::unique_ptr<PropertyGridProperty>> m_subItems;
    PropertyGrid* m_grid = nullptr;
    QTreeWidgetItem* m_row = nullptr;
};

// A colour item: shows a colour sample and its "r,g,b" text; its button
// opens a menu with the automatic colour (when set) and "other colours" (the
// full colour dialog, when enabled). A colour picked there is stored and the
// owner notified when it differs. Colours are 32-bit values with red in the
// low byte.
class PLATFORM_UI_API PropertyGridColorProperty : public PropertyGridProperty {
public:
    PropertyGridColorProperty(const QString& name, uint32_t color, const QString& description = {},
                              uintptr_t data = 0);

    uint32_t color() const { return m_color; }
    // Sets the colour and redraws; does not notify.
    void setColor(uint32_t color);
    // Offers the automatic colour under `label` in the button's menu.
    void enableAutomaticButton(const QString& label, uint32_t automaticColor);
    // Offers the full colour dialog under `label` in the button's menu.
    void enableOtherButton(const QString& label);

    QString formatValue() const override;
    bool onDrawValue(QPainter& painter, const QRect& rect) const override;
    void onClickButton(const QPoint& point) override;
    bool onUpdateValue(const QString& text) override;

    // Command ids of the button's menu.
    static constexpr int kAutomaticCommand = 1;
    static constexpr int kOtherCommand = 2;

private:
    void pick(uint32_t color);

    uint32_t m_color = 0;
    QString m_automaticLabel;
    uint32_t m_automaticColor = 0;
    bool m_hasAutomatic = false;
    QString m_otherLabel;
};

// A property grid: rows of named values in groups, in the order added, in
// two columns (names, values) with a description area below that shows the
// current row's name and description. Values are edited in place; rows with
// a button call their item's onClickButton. The grid owns its rows.
class PLATFORM_UI_API PropertyGrid : public QWidget {
public:
    using ChangeHandler = std::function<void(PropertyGridProperty& property)>;

    explicit PropertyGrid(QWidget* parent = nullptr);
    ~PropertyGrid() override;

    // Appends a top-level row (usually a group) and answers it.
    PropertyGridProperty* addProperty(std::unique_ptr<PropertyGridProperty> property);
    int propertyCount() const { return int(m_properties.size()); }
    // The top-level row at `index`, or null.
    PropertyGridProperty* property(int index) const;
    // Deletes every row. Rows removed while the grid is telling its owner of
    // a change, or while a row's button runs, live until that has returned.
    void removeAll();
    // Takes a row (a top-level row or a sub-item, with its own sub-items)
    // out of the grid and deletes it, as removeAll does; false for a row
    // the grid does not show.
    bool deleteProperty(PropertyGridProperty* property);
    // The first row, depth first, whose data number is `data`; null when none.
    PropertyGridProperty* findItemByData(uintptr_t data) const;
    // The first row, depth first, named `name`; null when none.
    PropertyGridProperty* findItemByName(const QString& name) const;

    // The owner's handler of changes (null: none).
    void setChangeHandler(ChangeHandler handler) { m_changeHandler = std::move(handler); }
    // Calls the change handler for `property`.
    void notifyPropertyChanged(PropertyGridProperty& property);

    // The row the user is on, or null.
    PropertyGridProperty* currentProperty() const;
    void setCurrentProperty(PropertyGridProperty* property);

    // What a user does: ends an in-place edit of `property` with `text`
    // (the row's onUpdateValue, then the owner's notice when it changed), and
    // clicks the row's button. Both do nothing for a group or a disabled
    // row; an edit also nothing when the row allows no edit. Answer whether
    // the edit or click was taken.
    bool commitEdit(PropertyGridProperty& property, const QString& text);
    bool clickButton(PropertyGridProperty& property);
    // Ends any in-place edit, dropping its text.
    void endEditing();

    // Layout: the width of the names column in pixels, the column header,
    // the height of the description area in text rows (0 hides it).
    void setNameColumnWidth(int width);
    int nameColumnWidth() const;
    void setHeaderVisible(bool visible);
    void setDescriptionRows(int rows);
    // The rectangle of a row's value column and of its button (empty when it
    // has none), in grid coordinates; empty while the row is not shown.
    QRect valueRect(const PropertyGridProperty& property) const;
    QRect buttonRect(const PropertyGridProperty& property) const;

    // The widget that shows the rows.
    QTreeWidget* tree() const { return m_tree; }

private:
    friend class PropertyGridProperty;
    class Delegate;

    void attachRow(PropertyGridProperty& property, QTreeWidgetItem* parentRow);
    void updateRow(const PropertyGridProperty& property);
    void showDescription();
    void releaseRetired();

    QTreeWidget* m_tree = nullptr;
    QLabel* m_description = nullptr;
    Delegate* m_delegate = nullptr;
    std::vector<std::unique_ptr<PropertyGridProperty>> m_properties;
    std::vector<std::unique_ptr<PropertyGridProperty>> m_retired;
    int m_busy = 0;  // notices and button clicks under way
    ChangeHandler m_changeHandler;
};

// The row a tree row stands for (the grid's own rows only), or null.
PLATFORM_UI_API PropertyGridProperty* propertyOfRow(const QTreeWidgetItem* row);

}  // namespace platform::ui
