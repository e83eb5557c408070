/*
 * Shows the entity set announced as selected as rows of a list, and turns clicks, keys, drags and
 * menu picks there into announcements and commands. The pane holds the id array and the list only
 * refers to it; a row carries an index into that array, and RowEntity turns it back into an id. A
 * set comes in through NotifyEntitySet and FillList, and a selection goes out through onClick and
 * OnListClick. Cell texts are a snapshot that lasts until a refresh reads them again, while row
 * colours are worked out at every paint.
 */
#include "viewer/panes/CComponentView.h"

#include "viewer/common/ClassContextMenus.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/ComponentInfo.h"
#include "viewer/panes/PaneChrome.h"
#include "viewer/view/PlacementDialogs.h"

#include "platform/os/Prompt.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/PopupMenu.h"
#include "runtime/HvEdCommandLine.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>

namespace {

// Kept on column 0 of each row: the position of its entity in the pane's id array. Deleting rows
// leaves that array alone, so the positions held by the remaining rows stay right.
constexpr int kComponentIdIndexRole = Qt::UserRole + 1;
const QColor kComponentSelectedBackground(51, 153, 255);
const QColor kComponentHiddenText(177, 177, 177);

// Draws every cell in the colours the list gives its row.
class ComponentRowDelegate : public QStyledItemDelegate {
public:
    explicit ComponentRowDelegate(CComponentViewList& list) : QStyledItemDelegate(&list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const auto [text, background] = m_list.RowColours(index.row(), selected);
        painter->fillRect(option.rect, background);
        QStyleOptionViewItem plain = option;
        // With the selected state left on, the base class would paint the style's own highlight
        // and text colour over the ones chosen here.
        plain.state &= ~QStyle::State_Selected;
        plain.palette.setColor(QPalette::Text, text);
        plain.backgroundBrush = background;
        QStyledItemDelegate::paint(painter, plain, index);
    }

private:
    CComponentViewList& m_list;
};

// The applications of the list's text columns 1 to 3: "编号", "名称", "类型编码".
const std::wstring kColumnApplications[3] = {std::wstring(kXDataNumber), std::wstring(kXDataName),
                                             std::wstring(kXDataEntTypeCode)};

// Columns 1 to 3 of an entity's row, read with one open of the entity.
void setComponentTexts(QTreeWidgetItem& item, const DbObjectId& id) {
    // The texts start empty, so one the read does not fill shows as a blank cell. Column 1 takes
    // texts[0], in the order of kColumnApplications.
    std::wstring texts[3];
    GetEntityXDataTexts(id, kColumnApplications, texts);
    for (int column = 1; column <= 3; ++column) item.setText(column, QString::fromStdWString(texts[column - 1]));
}

}  // namespace

// Makes one pass from left to right, and inserted digits are not scanned again: "A-%d/%d" with 7
// gives "A-7/7". Only the exact pair counts, so "%05d" is copied unchanged and "%%d" gives "%7".
std::wstring NumberByRule(const std::wstring& rule, int64_t counter) {
    const std::wstring number = std::to_wstring(counter);
    std::wstring text;
    for (size_t at = 0; at < rule.size();) {
        // At the last character compare sees just that one, so a closing "%" does not match and is
        // copied.
        if (rule.compare(at, 2, L"%d") == 0) {
            text += number;
            at += 2;
        } else {
            text += rule[at++];
        }
    }
    return text;
}

CComponentViewList::CComponentViewList(const HvDbObjectIdArray& ids, QWidget* parent)
    : QTreeWidget(parent), m_ids(ids) {
    platform::ui::setControlId(this, kListId);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // The view does not take ownership of a delegate; this one is deleted with the list because
    // the list is its parent.
    setItemDelegate(new ComponentRowDelegate(*this));
}

DbObjectId CComponentViewList::RowEntity(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return {};
    const int index = item->data(0, kComponentIdIndexRole).toInt();
    // The index is checked against the array's present length, because the array can be emptied
    // through IdSet while rows still stand.
    return index >= 0 && index < m_ids.length() ? m_ids[index] : DbObjectId();
}

int CComponentViewList::GetSelectedIds(HvDbObjectIdArray& ids) const {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (!topLevelItem(row)->isSelected()) continue;
        const DbObjectId id = RowEntity(row);
        if (!id.isNull()) ids.append(id);
    }
    return ids.length();
}

void CComponentViewList::DeleteSelectedRows() {
    // Taking a row out moves the later ones up, so going backwards keeps the rows still to be
    // visited at their positions. A taken item belongs to the caller, hence the delete.
    for (int row = topLevelItemCount() - 1; row >= 0; --row)
        if (topLevelItem(row)->isSelected()) delete takeTopLevelItem(row);
}

int CComponentViewList::GetFirstSelected() const {
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected()) return row;
    return -1;
}

std::wstring CComponentViewList::GetItemSubText(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(1).toStdWString() : std::wstring();
}

std::pair<QColor, QColor> CComponentViewList::RowColours(int row, bool selected) const {
    QColor text = selected ? QColor(Qt::white) : QColor(Qt::black);
    const QColor background = selected ? kComponentSelectedBackground : QColor(Qt::white);
    const DbObjectId id = RowEntity(row);
    HvDbObjectIdArray one;
    one.append(id);
    // Being hidden outweighs being selected for the text only: a selected hidden row is grey on
    // the blue background.
    if (!id.isNull() && AreAllEntitiesHidden(one)) text = kComponentHiddenText;
    return {text, background};
}

void CComponentViewList::startDrag(Qt::DropActions) {
    if (!m_bDragEnabled) return;
    auto* drag = new QDrag(this);
    // Qt does not start a drag that has no mime data, so an empty one is set. The rows themselves
    // are reached through the list registered on the next line.
    drag->setMimeData(new QMimeData());
    SetDraggingComponentList(this);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    // exec returns only once the drag has ended, so the list stays registered for the whole drag,
    // drop included.
    SetDraggingComponentList(nullptr);
}

void CComponentViewList::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first, so that the selection is settled when onClick reads it.
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && onClick) onClick();
}

void CComponentViewList::keyPressEvent(QKeyEvent* event) {
    const QList<QTreeWidgetItem*> before = selectedItems();
    QTreeWidget::keyPressEvent(event);
    if (selectedItems() != before && onClick) onClick();
}

CComponentView::CComponentView(QWidget* parent) : QWidget(parent) {
    m_pToolBar = MakePaneToolBar(this);
    QAction* numbering = m_pToolBar->addAction(PaneListImage(3), QStringLiteral("编号"));
    numbering->setData(ID_COMPONENT_NUMBERING);
    connect(numbering, &QAction::triggered, this, [this] { OnNumbering(); });

    m_pList = new CComponentViewList(m_ids, this);
    m_pList->setColumnCount(4);
    m_pList->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("类型编码")});
    const int widths[] = {60, 100, 120, 60};
    for (int column = 0; column < 4; ++column) m_pList->setColumnWidth(column, widths[column]);
    m_pList->onClick = [this] { OnListClick(); };

    LayOutPane(this, m_pToolBar, m_pList);
}

int64_t CComponentView::NotifyEntitySet(const void* payload, uint32_t flags, uint8_t, const CFieldscopeBaseCtrl* sender) {
    // The payload is untyped: with ES_SELECT set it must point to an HvDbObjectIdArray, since the
    // cast below checks nothing.
    if (IgnoresEntitySet(sender, isVisible()) || !(flags & ES_SELECT) || !payload) return 0;
    FillList(*static_cast<const HvDbObjectIdArray*>(payload));
    return 0;
}

void CComponentView::SetRowTexts(int row) {
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    setComponentTexts(*item, m_pList->RowEntity(row));
}

void CComponentView::FillList(const HvDbObjectIdArray& ids) {
    // A copy first: the set may be the pane's own array.
    const HvDbObjectIdArray copy = ids;
    m_ids = copy;
    // Updates stay off until the new rows are in, so no paint pairs old rows with new ids. Filling
    // does not call onClick either, so a received set is not announced again from here.
    m_pList->setUpdatesEnabled(false);
    m_pList->clear();
    // The rows are made whole and handed to the list at once: a row added
    // and then written cell by cell told the list of each change (seconds
    // for a selection of tens of thousands of entities).
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_ids.length());
    for (int32_t i = 0; i < m_ids.length(); ++i) {
        auto* item = new QTreeWidgetItem();
        item->setText(0, QString::number(i + 1));
        // The stored index counts from 0 and the shown number from 1: the first row shows 1 and
        // holds 0.
        item->setData(0, kComponentIdIndexRole, i);
        setComponentTexts(*item, m_ids[i]);
        rows.append(item);
    }
    m_pList->addTopLevelItems(rows);
    m_pList->setUpdatesEnabled(true);
}

void CComponentView::DeleteAllItems() { m_pList->clear(); }

void CComponentView::RepaintRows() { m_pList->viewport()->update(); }

void CComponentView::RefreshSelectedRows() {
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row)
        if (m_pList->topLevelItem(row)->isSelected()) SetRowTexts(row);
}

void CComponentView::RefreshRowsOf(const DbObjectId& id) {
    // A row whose index no longer fits the array also yields a null id, so a null argument would
    // match such rows.
    if (id.isNull()) return;
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row)
        if (m_pList->RowEntity(row) == id) SetRowTexts(row);
}

void CComponentView::OnListClick() {
    HvDbObjectIdArray ids;
    if (m_pList->GetFirstSelected() >= 0) {
        m_pList->GetSelectedIds(ids);
        // The array is local to this call, so a receiver that keeps the set has to copy it, as
        // FillList does.
        CFieldscopeBaseCtrl::NotifyEntitySet(&ids, ES_SELECT, 1, this);
        CFieldscopeBaseCtrl::NotifyEntitySet(&ids, ES_PROPERTIES, 1, this);
    }
    hvedCommand(L"redrawall");
}

void CComponentView::OnNumbering() {
    CRkEntityBHRuleDlg dialog(this);
    dialog.m_strRule.clear();
    dialog.m_nStartNumber = 1;
    if (dialog.doModal() != platform::IDOK) return;
    // The dialog's start number may be the largest 32-bit one: the rows after
    // it count on past it.
    int64_t counter = dialog.m_nStartNumber;
    for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
        if (!m_pList->topLevelItem(row)->isSelected()) continue;
        const DbObjectId id = m_pList->RowEntity(row);
        // The counter moves on before the null check, so a selected row without an entity still
        // uses up a number: starting at 5, three rows with the middle one null get 5 and 7.
        // Numbers follow list order, not the order of selection.
        const std::wstring number = NumberByRule(dialog.m_strRule, counter++);
        if (id.isNull()) continue;
        SetEntityXDataText(id, std::wstring(kXDataNumber), number);
        m_pList->topLevelItem(row)->setText(1, QString::fromStdWString(number));
    }
}

void CComponentView::ShowContextMenu(QPoint screenPoint, bool fromMouse) {
    if (!fromMouse) return;
    // itemAt expects viewport coordinates, which leave out the header, so the screen point is
    // mapped to the viewport and not to the list.
    const bool rowHit = m_pList->itemAt(m_pList->viewport()->mapFromGlobal(screenPoint)) != nullptr;
    const std::unique_ptr<platform::ui::PopupMenu> menu = rowHit ? MakeClassItemMenu() : MakeClassPaneMenu();
    const int picked = menu->track(this, {screenPoint.x(), screenPoint.y()}, true);
    if (picked && onViewCommand) onViewCommand(picked);
}

void CComponentView::contextMenuEvent(QContextMenuEvent* event) {
    // Both the event position and the list's geometry are in the pane's coordinates. A point
    // outside the list, such as on the toolbar, gets the default handling.
    if (!m_pList->geometry().contains(event->pos())) {
        QWidget::contextMenuEvent(event);
        return;
    }
    ShowContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Mouse);
    event->accept();
}

void CComponentView::paintEvent(QPaintEvent*) {
    DrawPaneFrame(this, m_pList);
}
