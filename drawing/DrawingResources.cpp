/*
 * Draws six small command pictures in code and builds the popup menu that offers the same
 * commands, then hands both to the user interface's resource registry. Menu items and pictures are
 * tied together only by their command ids, so a command added to one needs its counterpart in the
 * other. The menu also serves as the sign that registration has been done, so the two resources
 * must be registered and removed together.
 */
#include "drawing/DrawingResources.h"

#include "platform/ui/MenuResources.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <functional>

namespace drawing {

namespace {

namespace ui = platform::ui;

// The row commands of menu 32703's sub-menu 2.
constexpr int kRowAdd = 32789;
constexpr int kRowInsert = 32790;
constexpr int kRowPaste = 32791;
constexpr int kRowCopy = 32792;
constexpr int kRowDelete = 32793;
// This id does not follow on from the others, so ids cannot be derived by counting up from
// kRowAdd.
constexpr int kRowPasteSpreadsheet = 32804;

constexpr int kIconSide = 16;

// A 16 x 16 picture with a transparent background, drawn by `paint`.
platform::draw::Bitmap icon(const std::function<void(QPainter&)>& paint) {
    QImage image(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill, leftovers would show around the
    // drawing.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the image is
        // converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        paint(painter);
    }
    return platform::draw::Bitmap::fromImage(image);
}

void page(QPainter& p, const QRect& r) {
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Ruled lines stay clear of the border: a page from y = 1 with height 11 has bottom() = 11 and
    // gets lines at 4 and 7.
    for (int y = r.top() + 3; y < r.bottom() - 1; y += 3) p.drawLine(r.left() + 2, y, r.right() - 2, y);
}

void clipboard(QPainter& p) {
    p.setPen(QPen(QColor(110, 70, 30), 1));
    p.setBrush(QColor(200, 150, 90));
    p.drawRect(2, 2, 11, 13);
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(5, 1, 5, 3);
}

std::vector<ui::ToolbarImage> rowCommandImages() {
    return {
        {kRowAdd, icon([](QPainter& p) {
             p.fillRect(6, 2, 4, 12, QColor(30, 150, 50));
             p.fillRect(2, 6, 12, 4, QColor(30, 150, 50));
         })},
        {kRowDelete, icon([](QPainter& p) {
             p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(3, 3, 12, 12);
             p.drawLine(12, 3, 3, 12);
         })},
        {kRowInsert, icon([](QPainter& p) {
             // The bar is the row; the polygon is an arrow coming down on it, with its tip at (8,
             // 11).
             p.fillRect(1, 12, 14, 3, QColor(90, 90, 90));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 90, 200));
             p.drawPolygon(QPolygon({QPoint(8, 11), QPoint(3, 5), QPoint(6, 5), QPoint(6, 1), QPoint(10, 1),
                                     QPoint(10, 5), QPoint(13, 5)}));
         })},
        {kRowCopy, icon([](QPainter& p) {
             page(p, QRect(1, 1, 9, 11));
             // Painted second, so its white fill covers the overlapping corner of the first page.
             page(p, QRect(5, 4, 9, 11));
         })},
        {kRowPaste, icon([](QPainter& p) {
             clipboard(p);
             page(p, QRect(6, 6, 8, 9));
         })},
        {kRowPasteSpreadsheet, icon([](QPainter& p) {
             clipboard(p);
             p.setPen(QPen(QColor(30, 130, 60), 1));
             p.setBrush(Qt::white);
             p.drawRect(6, 6, 8, 9);
             // Two lines across and one down divide the sheet into three rows of two cells.
             p.drawLine(6, 9, 14, 9);
             p.drawLine(6, 12, 14, 12);
             p.drawLine(10, 6, 10, 15);
         })},
    };
}

ui::PopupMenu drawingMenu() {
    auto rows = std::make_shared<ui::PopupMenu>();
    rows->appendItem(kRowAdd, L"新增");
    rows->appendItem(kRowDelete, L"删除");
    rows->appendItem(kRowInsert, L"插入");
    rows->appendSeparator();
    rows->appendItem(kRowCopy, L"拷贝");
    rows->appendItem(kRowPaste, L"粘贴");
    rows->appendSeparator();
    rows->appendItem(kRowPasteSpreadsheet, L"从Excel粘贴");
    // Sub-menus 0 and 1 are the drawing library's, which no part of the
    // system shows; they keep the row menu at position 2.
    ui::PopupMenu menu;
    menu.appendSubmenu(L"", std::make_shared<ui::PopupMenu>());
    menu.appendSubmenu(L"", std::make_shared<ui::PopupMenu>());
    menu.appendSubmenu(L"", std::move(rows));
    return menu;
}

}  // namespace

void RegisterDrawingResources() {
    // Only the menu is looked up; when it is there, the toolbar is taken as registered too.
    if (ui::loadMenuResource(kDrawingMenuResource) != nullptr) return;
    ui::registerMenuResource(kDrawingMenuResource, drawingMenu());
    ui::registerToolbarResource(kMenuImageToolbar, rowCommandImages());
}

void UnregisterDrawingResources() {
    ui::unregisterMenuResource(kDrawingMenuResource);
    ui::unregisterToolbarResource(kMenuImageToolbar);
}

}  // namespace drawing
