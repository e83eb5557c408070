/*
 * Paints a dialog's background from a brush, a bitmap or both, and lets the texts and buttons on
 * it show that background. Registered buttons wait as records until the data exchange binds them
 * to their controls; onInitDialog then colours them from m_crBk, so registration and the
 * background colour belong before it. SetBkColor and both SetBitmap forms store the new state and
 * end in Redraw. Painting and OnCtlColor read the same brush and bitmap, so both must agree on
 * when a background exists.
 */
#include "tablekit/widgets/CRkBcgDialog.h"

#include "tablekit/grid/KitBitmaps.h"

#include "platform/draw/SystemColors.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tablekit {

using namespace platform::draw;

namespace {

// The window class the system's control of this kind would have.
const char* controlClassOf(const QWidget* child) {
    if (qobject_cast<const QLabel*>(child) != nullptr) return "Static";
    if (qobject_cast<const QAbstractButton*>(child) != nullptr || qobject_cast<const QGroupBox*>(child) != nullptr)
        return "Button";
    // The empty answer marks the remaining kinds of control, which ApplyControlColors leaves
    // untouched.
    return "";
}

}  // namespace

CRkBcgDialog::CRkBcgDialog(QWidget* pParent) : CRkBcgDialog(0, pParent) {}

CRkBcgDialog::CRkBcgDialog(int nIDTemplate, QWidget* pParent)
    : Dialog(pParent, nIDTemplate), m_brBk(Brush::solid(rgb(235, 235, 235))) {
    setObjectName(QStringLiteral("CRkBcgDialog"));
}

// The records go before the base destructor runs, while the child controls that Qt deletes there
// still exist.
CRkBcgDialog::~CRkBcgDialog() { RemoveAllButtons(); }

int CRkBcgDialog::AddBitmapButton(uint32_t ctrlId, uint32_t bitmapId, uint32_t cursorId, const std::string& tip) {
    auto record = std::make_unique<ButtonRecord>();
    record->m_nCtrlId = ctrlId;
    record->m_nBitmapId = bitmapId;
    record->m_nCursorId = cursorId;
    record->m_strTip = tip;
    m_arButtons.push_back(std::move(record));
    return 1;
}

void CRkBcgDialog::RemoveAllButtons() { m_arButtons.clear(); }

void CRkBcgDialog::Redraw(int redraw) {
    // Before the initialisation there is nothing to recolour: onInitDialog applies the colours
    // itself.
    if (isInitialized()) ApplyControlColors();
    if (redraw && isVisible()) repaint();
}

void CRkBcgDialog::SetBkColor(ColorRef color, int redraw) {
    // The brush is emptied first, so kNoBrush leaves none. m_crBk still keeps that value, which
    // onInitDialog reads as "use the face colour".
    m_brBk.reset();
    if (color != kNoBrush) m_brBk = Brush::solid(color);
    m_crBk = color;
    Redraw(redraw);
}

void CRkBcgDialog::SetBitmap(const Bitmap& bitmap, int placement, int owns, int redraw) {
    m_hBitmap = bitmap;
    m_nBitmapPlacement = placement;
    m_bOwnsBitmap = owns;
    m_sizeBitmap = bitmap.isNull() ? Size{} : bitmap.size();
    Redraw(redraw);
}

// Id 0 hands on a null bitmap and so clears the current one. A failed load returns before any
// member changes, and the old background stays.
int CRkBcgDialog::SetBitmap(uint32_t resourceId, int placement, int redraw) {
    Bitmap bitmap;
    if (resourceId != 0) {
        bitmap = LoadKitBitmap(int(resourceId));
        if (bitmap.isNull()) return 0;
    }
    SetBitmap(bitmap, placement, 1, redraw);
    return 1;
}

int CRkBcgDialog::OnEraseBkgnd(DrawContext* pDC) {
    const Rect client{0, 0, width(), height()};
    // The default erase paints the dialog class's face colour.
    const auto eraseDefault = [pDC, &client] { pDC->fillRect(client, Brush::solid(sysColor(COLOR_3DFACE))); };
    if (!m_brBk && m_hBitmap.isNull()) {
        eraseDefault();
        return 1;
    }
    // A tiled bitmap (placement 0) covers the whole client area, so the colour beneath is painted
    // only for a pinned bitmap or when there is none.
    if (m_nBitmapPlacement != 0 || m_hBitmap.isNull()) {
        if (m_brBk) {
            pDC->fillRect(client, *m_brBk);
        } else {
            eraseDefault();
        }
    }
    if (m_hBitmap.isNull()) return 1;
    const int bw = m_sizeBitmap.cx;
    const int bh = m_sizeBitmap.cy;
    if (m_nBitmapPlacement != 0) {
        Point at{client.left, client.top};
        // The right-hand and bottom placements count back from the far edge: a bitmap 100 wide in
        // a client 300 wide starts at x 200.
        if (m_nBitmapPlacement == 2 || m_nBitmapPlacement == 4) at.x = client.right - bw;
        if (m_nBitmapPlacement == 3 || m_nBitmapPlacement == 4) at.y = client.bottom - bh;
        pDC->bitBlt(at.x, at.y, bw, bh, m_hBitmap, 0, 0, SRCCOPY);
        return 1;
    }
    // Tiles start inside the client and may run past its edge: 250 pixels with a bitmap 100 wide
    // give columns at 0, 100 and 200.
    for (int x = client.left; x < client.width(); x += bw)
        for (int y = client.top; y < client.height(); y += bh) pDC->bitBlt(x, y, bw, bh, m_hBitmap, 0, 0, SRCCOPY);
    return 1;
}

int CRkBcgDialog::CtlColorTypeOf(const QWidget* child) {
    // Push buttons are tested first because controlClassOf also answers "Button" for check boxes,
    // radio buttons and group boxes, which have to fall through to CTLCOLOR_STATIC.
    if (qobject_cast<const QPushButton*>(child) != nullptr) return CTLCOLOR_BTN;
    if (std::string(controlClassOf(child)).empty()) return CTLCOLOR_EDIT;
    return CTLCOLOR_STATIC;
}

CRkBcgDialog::CtlColor CRkBcgDialog::OnCtlColor(const QWidget* child, int ctlType) const {
    // The default look is kept only when there is neither brush nor bitmap. With a bitmap alone
    // the answer is transparent but carries no brush.
    if (!m_brBk && m_hBitmap.isNull()) return {};
    if (ctlType != CTLCOLOR_STATIC && ctlType != CTLCOLOR_BTN) return {};
    const std::string className = controlClassOf(child);
    if (className != "Static" && className != "Button") return {};
    return CtlColor{true, m_brBk};
}

void CRkBcgDialog::ApplyControlColors() {
    // findChildren searches recursively, so controls nested inside other widgets are treated too.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (std::string(controlClassOf(child)).empty()) continue;
        if (OnCtlColor(child, CtlColorTypeOf(child)).transparent) {
            child->setAutoFillBackground(false);
            continue;
        }
        // The default answer: texts and buttons on the dialog's face colour.
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, QColor(qRgbFromColorRef(sysColor(COLOR_3DFACE))));
        child->setPalette(palette);
        child->setAutoFillBackground(true);
    }
}

bool CRkBcgDialog::doDataExchange(bool saveAndValidate) {
    for (const auto& record : m_arButtons) {
        // The exchange can run more than once; a record that already has its control is not bound
        // again.
        if (record->m_button.Control() != nullptr) continue;
        record->m_button.SubclassButton(qobject_cast<QAbstractButton*>(item(int(record->m_nCtrlId))));
    }
    return Dialog::doDataExchange(saveAndValidate);
}

bool CRkBcgDialog::onInitDialog() {
    Dialog::onInitDialog();
    // The buttons take the background's colour; without a brush, the face colour they stand on.
    const ColorRef outside = m_crBk == kNoBrush ? sysColor(COLOR_3DFACE) : m_crBk;
    for (const auto& record : m_arButtons) {
        SkinButton& button = record->m_button;
        // A record whose control was not bound in doDataExchange is skipped.
        if (button.Control() == nullptr) continue;
        button.SetColorOut(outside);
        // The cast to short lets a 16-bit value carry a negative offset: 65535 becomes -1.
        button.SetColorIn(OffsetColor(outside, short(m_nHoverOffset)));
        if (record->m_nBitmapId != 0) button.SetBitmap(LoadKitBitmap(int(record->m_nBitmapId)));
        if (record->m_nCursorId != 0) button.SetCursorId(int(record->m_nCursorId));
        if (!record->m_strTip.empty()) {
            button.SetTooltipText(record->m_strTip);
            button.ActivateTooltip(true);
        }
    }
    ApplyControlColors();
    return true;
}

void CRkBcgDialog::paintEvent(QPaintEvent*) {
    DrawContext dc(this);
    OnEraseBkgnd(&dc);
}

}  // namespace tablekit
