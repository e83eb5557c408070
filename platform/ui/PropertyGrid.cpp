/*
 * Shows a tree of named values in two columns, lets the user edit them in place or through a
 * button, and reports changes to one handler. The property objects are owned apart from the tree:
 * each row stores its property's address, and each attached property points back to its grid and
 * row. Typed text passes from the delegate through commitEdit to onUpdateValue and then to the
 * handler; a click on the button passes through clickButton to onClickButton. While such a call
 * runs, a shared busy counter makes removed properties wait in a retired list, so that code still
 * using them keeps valid objects.
 */
#include "platform/ui/PropertyGrid.h"

#include "platform/ui/ColorRef.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace platform::ui {

namespace {

// Item data role under which column 0 of a row carries the address of its property. attachRow
// writes it; propertyOfRow and the delegate read it back with the same type.
constexpr int kGridPropertyRole = Qt::UserRole + 1;
constexpr int kGridValueColumn = 1;

// Keeps the grid's rows alive while a notice or a button click runs.
class GridBusyScope {
public:
    // The counter is held by reference and belongs to the grid, so the grid must outlive every
    // scope opened on it.
    GridBusyScope(int& counter, std::function<void()> onLast) : m_counter(counter), m_onLast(std::move(onLast)) {
        ++m_counter;
    }
    ~GridBusyScope() {
        // Scopes nest, and the outermost one runs the callback. In a button click that reports a
        // change the counter goes 1, 2, 1, 0, and retired properties are released at 0, not when
        // the handler's own scope ends.
        if (--m_counter == 0) m_onLast();
    }
    GridBusyScope(const GridBusyScope&) = delete;
    GridBusyScope& operator=(const GridBusyScope&) = delete;

private:
    int& m_counter;
    std::function<void()> m_onLast;
};

// The value of `text` read as the type of `current`; nullopt when it cannot
// be read as that type.
std::optional<QVariant> readValueText(const QVariant& current, const QString& text) {
    bool ok = true;
    switch (current.typeId()) {
    case QMetaType::Int: {
        // Spaces around the number are accepted, but the rest must be a whole number in range: "
        // 12 " reads as 12, while "12.5" and "" give nullopt.
        const int number = text.trimmed().toInt(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case QMetaType::UInt: {
        const uint number = text.trimmed().toUInt(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case QMetaType::Double: {
        const double number = text.trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(number) : std::nullopt;
    }
    case QMetaType::Bool: {
        const QString word = text.trimmed().toLower();
        if (word == QLatin1String("true") || word == QLatin1String("1")) return QVariant(true);
        if (word == QLatin1String("false") || word == QLatin1String("0")) return QVariant(false);
        return std::nullopt;
    }
    default:
        // Any other type, and a value not yet set, takes the text as a string with its spaces
        // kept.
        return QVariant(text);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// PropertyGridProperty

PropertyGridProperty::PropertyGridProperty(const QString& groupName) : m_isGroup(true), m_name(groupName) {}

PropertyGridProperty::PropertyGridProperty(const QString& name, const QVariant& value, const QString& description,
                                           uintptr_t data, bool hasButton)
    : m_name(name), m_value(value), m_description(description), m_data(data), m_hasButton(hasButton) {}

PropertyGridProperty::~PropertyGridProperty() = default;

void PropertyGridProperty::setName(const QString& name) {
    m_name = name;
    if (m_grid) m_grid->updateRow(*this);
}

void PropertyGridProperty::setDescription(const QString& description) {
    m_description = description;
    // The panel shows the current row, which may be another property; showDescription looks that
    // up itself.
    if (m_grid) m_grid->showDescription();
}

void PropertyGridProperty::setValue(const QVariant& value) { storeValue(value); }

// The shared store step: it repaints the row but tells nobody. Callers that must report the change
// call notifyChanged or the grid's notice afterwards.
void PropertyGridProperty::storeValue(const QVariant& value) {
    m_value = value;
    redraw();
}

void PropertyGridProperty::setValueNotifying(const QVariant& value) {
    // A value of another type is dropped without notice, so a double does not turn an int property
    // into a double one. A property with no value yet accepts any type.
    if (m_value.isValid() && m_value.typeId() != value.typeId()) return;
    // An editor still open holds text from before this change; it is closed first so that text
    // cannot be committed over the new value.
    endEdit();
    storeValue(value);
    notifyChanged();
}

QString PropertyGridProperty::formatValue() const {
    // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 shows as 0.3
    // instead of 0.30000000000000004.
    if (m_value.typeId() == QMetaType::Double) return QString::number(m_value.toDouble(), 'g', 15);
    return m_value.toString();
}

void PropertyGridProperty::enable(bool enabled) {
    m_enabled = enabled;
    if (!enabled) endEdit();
    if (m_grid) m_grid->updateRow(*this);
}

// Takes ownership and returns a plain pointer, which stays valid when the vector grows because the
// object itself does not move. If this property is not in a grid yet, no row is made now;
// attachRow makes the sub-item's row when the parent is added.
PropertyGridProperty* PropertyGridProperty::addSubItem(std::unique_ptr<PropertyGridProperty> item) {
    if (!item) return nullptr;
    item->m_parent = this;
    PropertyGridProperty* added = item.get();
    m_subItems.push_back(std::move(item));
    if (m_grid) m_grid->attachRow(*added, m_row);
    return added;
}

PropertyGridProperty* PropertyGridProperty::subItem(int index) const {
    return index >= 0 && index < subItemCount() ? m_subItems[size_t(index)].get() : nullptr;
}

void PropertyGridProperty::redraw() {
    if (m_grid) m_grid->updateRow(*this);
}

void PropertyGridProperty::endEdit() {
    if (!m_grid || !m_row) return;
    QTreeWidget* tree = m_grid->tree();
    const QModelIndex index = tree->indexFromItem(m_row, kGridValueColumn);
    // indexWidget also finds an editor opened by the view. Closing it through the delegate's
    // signal, without commitData, discards the typed text.
    if (QWidget* editor = tree->indexWidget(index)) {
        m_grid->m_tree->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void PropertyGridProperty::notifyChanged() {
    if (m_grid) m_grid->notifyPropertyChanged(*this);
}

bool PropertyGridProperty::onDrawValue(QPainter& /*painter*/, const QRect& /*rect*/) const { return false; }

void PropertyGridProperty::onClickButton(const QPoint& /*point*/) {}

// Stores the typed text if it reads as the value's type and differs from it. False means nothing
// changed, and commitEdit then sends no notice; an override has to store the value itself before
// returning true.
bool PropertyGridProperty::onUpdateValue(const QString& text) {
    const std::optional<QVariant> read = readValueText(m_value, text);
    if (!read || *read == m_value) return false;
    storeValue(*read);
    return true;
}

void PropertyGridProperty::attach(PropertyGrid* grid, QTreeWidgetItem* row) {
    m_grid = grid;
    m_row = row;
}

// Clears the pointers through the whole subtree, because the rows of sub-items are deleted
// together with the row of their parent.
void PropertyGridProperty::detach() {
    m_grid = nullptr;
    m_row = nullptr;
    for (auto& item : m_subItems) item->detach();
}

// ---------------------------------------------------------------------------
// PropertyGridColorProperty

PropertyGridColorProperty::PropertyGridColorProperty(const QString& name, uint32_t color, const QString& description,
                                                     uintptr_t data)
    : PropertyGridProperty(name, QVariant(uint(color)), description, data, true), m_color(color) {
    // No text editor opens for a colour; it changes through the button or by setColor.
    allowEdit(false);
}

// The colour is kept twice: drawing and formatting use m_color, while the base class holds the
// same number as its value. Both are written here so they agree. No notice is sent; pick adds that
// for the user's choice.
void PropertyGridColorProperty::setColor(uint32_t color) {
    m_color = color;
    storeValue(QVariant(uint(color)));
}

void PropertyGridColorProperty::enableAutomaticButton(const QString& label, uint32_t automaticColor) {
    m_automaticLabel = label;
    m_automaticColor = automaticColor;
    m_hasAutomatic = true;
}

void PropertyGridColorProperty::enableOtherButton(const QString& label) { m_otherLabel = label; }

// Gives the red, green and blue parts in decimal: 0x000080FF, with red in the low byte, shows as
// "255,128,0".
QString PropertyGridColorProperty::formatValue() const {
    const QColor color = qColorOf(m_color);
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

bool PropertyGridColorProperty::onDrawValue(QPainter& painter, const QRect& rect) const {
    // In a cell 20 pixels high the sample is a 16 by 16 square and the text starts 22 pixels from
    // the left edge. The lower bound of 1 keeps the square from vanishing in very low rows.
    const QRect sample(rect.left() + 2, rect.top() + 2, std::max(rect.height() - 4, 1), std::max(rect.height() - 4, 1));
    painter.fillRect(sample, qColorOf(m_color));
    painter.setPen(Qt::black);
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so it
    // is shrunk to keep the frame on the sample's edge.
    painter.drawRect(sample.adjusted(0, 0, -1, -1));
    const QRect textRect = rect.adjusted(sample.width() + 6, 0, 0, 0);
    painter.setPen(isEnabled() ? QApplication::palette().color(QPalette::Text)
                               : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, formatValue());
    return true;
}

void PropertyGridColorProperty::onClickButton(const QPoint& point) {
    PopupMenu menu;
    if (m_hasAutomatic) menu.appendItem(kAutomaticCommand, m_automaticLabel.toStdWString());
    if (!m_otherLabel.isEmpty()) menu.appendItem(kOtherCommand, m_otherLabel.toStdWString());
    // With neither menu entry enabled, no menu is shown and the click leads straight to the colour
    // dialog. Once a menu is shown, a result that is neither command leaves the colour alone.
    int command = kOtherCommand;
    if (menu.itemCount() > 0) {
        QWidget* owner = grid();
        // The point arrives in the grid's coordinates, as clickButton computes it, and the menu is
        // given screen coordinates.
        const QPoint screen = owner ? owner->mapToGlobal(point) : point;
        command = menu.track(owner, {screen.x(), screen.y()}, true);
    }
    if (command == kAutomaticCommand) {
        pick(m_automaticColor);
    } else if (command == kOtherCommand) {
        QColorDialog dialog(qColorOf(m_color), grid());
        if (runModal(dialog) == QDialog::Accepted) pick(colorRefOf(dialog.currentColor()));
    }
}

bool PropertyGridColorProperty::onUpdateValue(const QString& /*text*/) { return false; }

void PropertyGridColorProperty::pick(uint32_t color) {
    // Choosing the colour already set sends no notice.
    if (color == m_color) return;
    setColor(color);
    notifyChanged();
}

// ---------------------------------------------------------------------------
// PropertyGrid

PropertyGridProperty* propertyOfRow(const QTreeWidgetItem* row) {
    if (!row) return nullptr;
    return reinterpret_cast<PropertyGridProperty*>(row->data(0, kGridPropertyRole).value<quintptr>());
}

// Draws values (custom drawing, the button), opens the in-place editors and
// takes the button clicks.
class PropertyGrid::Delegate : public QStyledItemDelegate {
public:
    // The tree is passed as the QObject parent and so deletes the delegate. The grid must
    // therefore have created its tree before this runs.
    explicit Delegate(PropertyGrid& grid) : QStyledItemDelegate(grid.m_tree), m_grid(grid) {}

    // Name cells and group rows take the standard painting. For a value cell the style draws the
    // background without text, then the property or a default text fills the part left of the
    // button, and the button comes last.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        PropertyGridProperty* property = valueProperty(index);
        if (!property) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem background(option);
        initStyleOption(&background, index);
        // initStyleOption may have filled in a text; with it cleared, the style draws background
        // and selection alone and the value is drawn once, below.
        background.text.clear();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

        const QRect button = buttonRectIn(*property, option.rect);
        QRect value = option.rect;
        if (!button.isEmpty()) value.setRight(button.left() - 1);
        painter->save();
        // The clip keeps a property's own drawing off the button. The save and restore around it
        // stop the clip and pen from carrying over into the next cell.
        painter->setClipRect(value);
        if (!property->onDrawValue(*painter, value)) {
            const bool enabled = property->isEnabled();
            painter->setPen(option.palette.color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
            painter->drawText(value.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              property->formatValue());
        }
        painter->restore();
        if (!button.isEmpty()) {
            QStyleOptionButton face;
            face.rect = button;
            face.text = QStringLiteral("...");
            face.state = QStyle::State_Raised | (property->isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
            style->drawControl(QStyle::CE_PushButton, &face, painter, option.widget);
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                          const QModelIndex& index) const override {
        PropertyGridProperty* property = valueProperty(index);
        // Returning null tells the view to open no editor. The conditions match the editable flag
        // set in updateRow and the check in commitEdit.
        if (!property || !property->isEnabled() || !property->isEditAllowed()) return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (PropertyGridProperty* property = valueProperty(index)) {
            static_cast<QLineEdit*>(editor)->setText(property->formatValue());
        }
    }

    // Nothing is written to the tree's model. The text goes to the property through commitEdit,
    // and the cell is later repainted from formatValue.
    void setModelData(QWidget* editor, QAbstractItemModel* /*model*/, const QModelIndex& index) const override {
        if (PropertyGridProperty* property = valueProperty(index)) {
            m_grid.commitEdit(*property, static_cast<QLineEdit*>(editor)->text());
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QRect rect = option.rect;
        if (PropertyGridProperty* property = valueProperty(index)) {
            const QRect button = buttonRectIn(*property, option.rect);
            if (!button.isEmpty()) rect.setRight(button.left() - 1);
        }
        editor->setGeometry(rect);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        PropertyGridProperty* property = valueProperty(index);
        if (property && event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Both the cell rectangle and the mouse position are in viewport coordinates.
            // Returning true ends the handling of the press here, so it does not go on to the
            // standard delegate.
            if (mouse->button() == Qt::LeftButton &&
                buttonRectIn(*property, option.rect).contains(mouse->position().toPoint())) {
                m_grid.clickButton(*property);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    // The square button at the right of a value cell; empty without one.
    static QRect buttonRectIn(const PropertyGridProperty& property, const QRect& cell) {
        if (!property.hasButton()) return {};
        const int side = cell.height();
        // QRect::right is the last pixel inside the cell, hence the + 1: a cell covering x 280 to
        // 479 with height 20 gets a button covering 460 to 479.
        return QRect(cell.right() - side + 1, cell.top(), side, side);
    }

private:
    // The value row at `index` (value column, no group), or null.
    static PropertyGridProperty* valueProperty(const QModelIndex& index) {
        if (index.column() != kGridValueColumn) return nullptr;
        // The address is stored on column 0, so the lookup moves there from the value column.
        const QModelIndex nameIndex = index.siblingAtColumn(0);
        auto* property = reinterpret_cast<PropertyGridProperty*>(nameIndex.data(kGridPropertyRole).value<quintptr>());
        return property && !property->isGroup() ? property : nullptr;
    }

    PropertyGrid& m_grid;
};

PropertyGrid::PropertyGrid(QWidget* parent) : QWidget(parent) {
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_tree->header()->setStretchLastSection(true);
    // The delegate reads m_tree in its constructor, so it is created after the tree.
    m_delegate = new Delegate(*this);
    m_tree->setItemDelegate(m_delegate);

    m_description = new QLabel(this);
    // showDescription sends markup, so the label is fixed to rich text instead of guessing the
    // format.
    m_description->setTextFormat(Qt::RichText);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_description);
    setDescriptionRows(3);

    QObject::connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { showDescription(); });
}

PropertyGrid::~PropertyGrid() {
    // Closing editors needs the grid and row pointers, so it comes before detach clears them.
    // Detached properties no longer call into the grid while it is being torn down.
    endEditing();
    for (auto& property : m_properties) property->detach();
    for (auto& property : m_retired) property->detach();
}

PropertyGridProperty* PropertyGrid::addProperty(std::unique_ptr<PropertyGridProperty> property) {
    if (!property) return nullptr;
    PropertyGridProperty* added = property.get();
    m_properties.push_back(std::move(property));
    attachRow(*added, nullptr);
    return added;
}

PropertyGridProperty* PropertyGrid::property(int index) const {
    return index >= 0 && index < propertyCount() ? m_properties[size_t(index)].get() : nullptr;
}

// Makes the row for a property and then, by recursion, the rows for sub-items it already has, so a
// whole subtree can be built first and added in one call.
void PropertyGrid::attachRow(PropertyGridProperty& property, QTreeWidgetItem* parentRow) {
    auto* row = parentRow ? new QTreeWidgetItem(parentRow) : new QTreeWidgetItem(m_tree);
    // The row holds a bare address and owns nothing; code that destroys a property has to remove
    // its row as well.
    row->setData(0, kGridPropertyRole, QVariant::fromValue(quintptr(&property)));
    // Must come before updateRow, which finds the row through the property.
    property.attach(this, row);
    if (property.isGroup()) row->setFirstColumnSpanned(true);
    updateRow(property);
    for (int i = 0; i < property.subItemCount(); ++i) attachRow(*property.subItem(i), row);
    row->setExpanded(true);
}

// Brings name, flags and font of the row in line with the property. The value is not copied into
// the row: the repaint makes the delegate ask the property for it.
void PropertyGrid::updateRow(const PropertyGridProperty& property) {
    QTreeWidgetItem* row = property.m_row;
    if (!row) return;
    row->setText(0, property.name());
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (property.isEnabled()) flags |= Qt::ItemIsEnabled;
    if (!property.isGroup() && property.isEnabled() && property.isEditAllowed()) flags |= Qt::ItemIsEditable;
    row->setFlags(flags);
    if (property.isGroup()) {
        QFont font = m_tree->font();
        font.setBold(true);
        row->setFont(0, font);
    }
    m_tree->viewport()->update();
    // The panel repeats the name and description of the current row, so it is refreshed along with
    // it.
    if (m_tree->currentItem() == row) showDescription();
}

void PropertyGrid::removeAll() {
    endEditing();
    for (auto& property : m_properties) property->detach();
    // The properties are still owned here, so row addresses stay valid while the tree drops its
    // rows and possibly signals a change of current item.
    m_tree->clear();
    // A handler or click further up the stack may still be using one of these objects, so they are
    // kept until the last busy scope ends. The clear below then drops the emptied pointers.
    if (m_busy > 0) {
        for (auto& property : m_properties) m_retired.push_back(std::move(property));
    }
    m_properties.clear();
    showDescription();
}

// Refuses null and properties of another grid. Otherwise it removes the property with its
// sub-items and rows; the caller's pointer is dead afterwards, or, during a notice or click, once
// the outermost busy scope ends.
bool PropertyGrid::deleteProperty(PropertyGridProperty* property) {
    if (!property || property->grid() != this) return false;
    // A sub-item is owned by its parent's list and a top-level property by the grid's own, so the
    // search runs in the list that holds it.
    std::vector<std::unique_ptr<PropertyGridProperty>>& owner =
        property->m_parent ? property->m_parent->m_subItems : m_properties;
    const auto found = std::find_if(owner.begin(), owner.end(),
                                    [property](const auto& held) { return held.get() == property; });
    if (found == owner.end()) return false;
    endEditing();
    QTreeWidgetItem* row = property->m_row;
    property->detach();
    // Keeps the object alive past the deletion of its row: that can change the current item and so
    // run showDescription, which reads properties through their rows.
    std::unique_ptr<PropertyGridProperty> removed = std::move(*found);
    owner.erase(found);
    removed->m_parent = nullptr;
    // Deleting the item takes it out of the tree together with the rows of its sub-items.
    delete row;
    if (m_busy > 0) m_retired.push_back(std::move(removed));
    showDescription();
    return true;
}

void PropertyGrid::releaseRetired() { m_retired.clear(); }

namespace {

// Tests the sub-items but not the given property itself, which callers check first. A parent comes
// before its children, so with several matches the topmost in tree order wins.
PropertyGridProperty* findRowDepthFirst(const PropertyGridProperty& property,
                                        const std::function<bool(const PropertyGridProperty&)>& match) {
    for (int i = 0; i < property.subItemCount(); ++i) {
        PropertyGridProperty* item = property.subItem(i);
        if (match(*item)) return item;
        if (PropertyGridProperty* found = findRowDepthFirst(*item, match)) return found;
    }
    return nullptr;
}

}  // namespace

PropertyGridProperty* PropertyGrid::findItemByData(uintptr_t data) const {
    const auto match = [data](const PropertyGridProperty& p) { return p.data() == data; };
    for (const auto& property : m_properties) {
        if (match(*property)) return property.get();
        if (PropertyGridProperty* found = findRowDepthFirst(*property, match)) return found;
    }
    return nullptr;
}

PropertyGridProperty* PropertyGrid::findItemByName(const QString& name) const {
    // The comparison is case-sensitive, and group rows can match too.
    const auto match = [&name](const PropertyGridProperty& p) { return p.name() == name; };
    for (const auto& property : m_properties) {
        if (match(*property)) return property.get();
        if (PropertyGridProperty* found = findRowDepthFirst(*property, match)) return found;
    }
    return nullptr;
}

void PropertyGrid::notifyPropertyChanged(PropertyGridProperty& property) {
    if (!m_changeHandler) return;
    // The handler may delete the very property it is told about; the scope keeps that object until
    // the handler has returned.
    GridBusyScope busy(m_busy, [this] { releaseRetired(); });
    m_changeHandler(property);
}

PropertyGridProperty* PropertyGrid::currentProperty() const { return propertyOfRow(m_tree->currentItem()); }

void PropertyGrid::setCurrentProperty(PropertyGridProperty* property) {
    // Null, or a property that is not in this grid, clears the current row.
    m_tree->setCurrentItem(property && property->grid() == this ? property->m_row : nullptr);
}

// The result tells whether the property could be edited, not whether its value changed: text that
// cannot be read still gives true.
bool PropertyGrid::commitEdit(PropertyGridProperty& property, const QString& text) {
    if (property.grid() != this || property.isGroup() || !property.isEnabled() || !property.isEditAllowed()) {
        return false;
    }
    // Opened before the update so that it also covers the notice. The scope inside
    // notifyPropertyChanged is then not the last one, and the property stays valid until this
    // method ends.
    GridBusyScope busy(m_busy, [this] { releaseRetired(); });
    if (property.onUpdateValue(text)) notifyPropertyChanged(property);
    return true;
}

bool PropertyGrid::clickButton(PropertyGridProperty& property) {
    if (property.grid() != this || property.isGroup() || !property.isEnabled() || !property.hasButton()) {
        return false;
    }
    // onClickButton can run a menu or dialog and report a change whose handler removes this
    // property while its own method is still running, so the scope spans the whole click.
    GridBusyScope busy(m_busy, [this] { releaseRetired(); });
    // Text in an open editor is discarded, not committed, before the button acts.
    endEditing();
    setCurrentProperty(&property);
    const QRect button = buttonRect(property);
    // An empty button rectangle is replaced by the point 0,0, the grid's top left corner.
    property.onClickButton(button.isEmpty() ? QPoint() : button.center());
    return true;
}

void PropertyGrid::endEditing() {
    // The lambda captures its own std::function by reference so it can call itself for sub-items
    // at any depth.
    const std::function<void(PropertyGridProperty&)> close = [&close](PropertyGridProperty& property) {
        property.endEdit();
        for (int i = 0; i < property.subItemCount(); ++i) close(*property.subItem(i));
    };
    for (auto& property : m_properties) close(*property);
}

void PropertyGrid::setNameColumnWidth(int width) { m_tree->setColumnWidth(0, width); }

int PropertyGrid::nameColumnWidth() const { return m_tree->columnWidth(0); }

void PropertyGrid::setHeaderVisible(bool visible) { m_tree->setHeaderHidden(!visible); }

void PropertyGrid::setDescriptionRows(int rows) {
    m_description->setVisible(rows > 0);
    const int lineHeight = m_description->fontMetrics().lineSpacing();
    // Three rows at a line spacing of 16 give 3 * 16 + 6 = 54 pixels. Zero or fewer rows hide the
    // panel, and the lower bound keeps the height positive.
    m_description->setFixedHeight(std::max(rows, 0) * lineHeight + 6);
}

QRect PropertyGrid::valueRect(const PropertyGridProperty& property) const {
    if (property.grid() != this || !property.m_row) return {};
    QRect cell = m_tree->visualItemRect(property.m_row);
    // A row that is not laid out, for example under a collapsed parent, has no rectangle.
    if (cell.isEmpty()) return {};
    const QRect column = m_tree->visualRect(m_tree->indexFromItem(property.m_row, kGridValueColumn));
    // visualRect answers in viewport coordinates; mapping by the viewport's origin adds the offset
    // of the header and frame, giving coordinates of the grid.
    cell = column.translated(m_tree->viewport()->mapTo(this, QPoint(0, 0)));
    const QRect button = Delegate::buttonRectIn(property, cell);
    if (!button.isEmpty()) cell.setRight(button.left() - 1);
    return cell;
}

// The counterpart of valueRect for the button, also in grid coordinates; empty when the property
// has no button or its row is not shown. clickButton uses it to place the point it hands to
// onClickButton.
QRect PropertyGrid::buttonRect(const PropertyGridProperty& property) const {
    if (property.grid() != this || !property.m_row) return {};
    const QRect column = m_tree->visualRect(m_tree->indexFromItem(property.m_row, kGridValueColumn));
    if (column.isEmpty()) return {};
    return Delegate::buttonRectIn(property, column.translated(m_tree->viewport()->mapTo(this, QPoint(0, 0))));
}

void PropertyGrid::showDescription() {
    const PropertyGridProperty* property = currentProperty();
    if (!property) {
        m_description->clear();
        return;
    }
    // Escaping makes a name such as "a<b" appear as typed instead of being read as markup. Passing
    // both texts to one arg call fills the places in a single pass, so a "%2" inside a name is
    // left as it is.
    m_description->setText(QStringLiteral("<b>%1</b><br/>%2")
                               .arg(property->name().toHtmlEscaped(), property->description().toHtmlEscaped()));
}

}  // namespace platform::ui
