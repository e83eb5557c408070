/*
 * Paints a small key pad in its own window and edits the whole text of the editor it belongs to. A
 * mouse press stores the key found by HitTest in m_nPressed, and a release on that same key runs
 * PressKey, which reads the text with GetWindowText, changes it and writes it back with
 * SetWindowText. Painting and hit testing share KeyRect, so the drawn cell is also the one that
 * reacts.
 */
#include "tablekit/grid/CTabEditInputNum.h"

#include "tablekit/grid/CTabEdit.h"
#include "tablekit/grid/KitFonts.h"

#include "platform/draw/DrawContext.h"
#include "platform/draw/QtText.h"

#include <QMouseEvent>

namespace tablekit {

using namespace platform::draw;

namespace {

// The position in this table is the key number, so the order must agree with kKeyClear, kKeyBack,
// kKeySign and kKeyOk.
const char* const kPadLabels[CTabEditInputNum::kKeyCount] = {
    "1", "2", "3", "00", "4", "5", "6", "C", "7", "8", "9", "←", "0", "+/-", ".", "ok",
};

}  // namespace

CTabEditInputNum::CTabEditInputNum(CTabEdit* edit)
    : QWidget(edit, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_pEdit(edit) {
    // If showing the pad took the focus, the editor would see a focus loss and could ask the grid
    // to commit.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

void CTabEditInputNum::PlaceAboveEditor() {
    const QPoint editorTopLeft = m_pEdit->mapToGlobal(QPoint(0, 0));
    const int right = editorTopLeft.x() + m_pEdit->width();
    setGeometry(right - 80, editorTopLeft.y() - 50, 80, 50);
    show();
    raise();
}

const char* CTabEditInputNum::KeyLabel(int key) {
    return (key >= 0 && key < kKeyCount) ? kPadLabels[key] : "";
}

QRect CTabEditInputNum::KeyRect(int key) const {
    const int w = width() / 4;
    const int h = height() / 4;
    // Integer division: at 80 x 50 a key is 20 x 12, key 6 lies at (40, 12), and the two pixel
    // rows left at the bottom belong to no key.
    return QRect((key % 4) * w, (key / 4) * h, w, h);
}

int CTabEditInputNum::HitTest(QPoint point) const {
    for (int key = 0; key < kKeyCount; ++key) {
        if (KeyRect(key).contains(point)) return key;
    }
    return -1;
}

void CTabEditInputNum::PressKey(int key) {
    if (key < 0 || key >= kKeyCount) return;
    m_pEdit->setFocus();
    QString text = qStringFromGbk(m_pEdit->GetWindowText());
    // A lone zero is replaced, not extended: "0" and the key "5" give "5".
    if (text == QStringLiteral("0")) text.clear();
    switch (key) {
    case kKeyClear: text.clear(); break;
    case kKeyBack:
        // Removes the last character typed; a single character leaves "0".
        if (text.size() > 1) {
            text.chop(text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
        } else {
            text = QStringLiteral("0");
        }
        break;
    case kKeyOk:
        // This key returns before the write at the end, so the editor's text stays as it is, a
        // lone "0" included.
        m_nPressed = -1;
        update();
        hide();
        return;
    case kKeySign:
        // Toggles the sign: "12" becomes "-12", and "-12" becomes "12".
        if (text.startsWith(QLatin1Char('-'))) {
            while (text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
        } else {
            text.prepend(QLatin1Char('-'));
        }
        break;
    default: text += qStringFromGbk(kPadLabels[key]); break;
    }
    m_pEdit->SetWindowText(gbkFromQString(text));
}

void CTabEditInputNum::paintEvent(QPaintEvent*) {
    DrawContext dc(this);
    const Font font = Font::create(KitLogFont(-(height() / 4)));
    const Font oldFont = dc.selectFont(font);
    for (int key = 0; key < kKeyCount; ++key) {
        const QRect r = KeyRect(key);
        Rect cell{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        const bool hot = key == m_nHot;
        dc.fillSolidRect(cell, hot ? rgb(255, 255, 100) : rgb(230, 228, 220));
        // Swapped edge colours make the pressed key look sunken.
        if (key == m_nPressed) {
            dc.draw3dRect(cell, rgb(128, 128, 128), rgb(255, 255, 255));
        } else {
            dc.draw3dRect(cell, rgb(255, 255, 255), rgb(128, 128, 128));
        }
        dc.setBkMode(TRANSPARENT);
        dc.setTextColor(hot ? rgb(0, 0, 255) : rgb(0, 0, 0));
        dc.drawText(std::string_view(kPadLabels[key]), cell, DT_CENTER | DT_VCENTER);
    }
    dc.selectFont(oldFont);
}

void CTabEditInputNum::mouseMoveEvent(QMouseEvent* event) {
    const int key = HitTest(event->position().toPoint());
    if (key != m_nHot || key < 0) {
        m_nHot = key;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void CTabEditInputNum::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int key = HitTest(event->position().toPoint());
    if (key != m_nPressed) {
        m_nPressed = key;
        update();
    }
}

void CTabEditInputNum::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int key = HitTest(event->position().toPoint());
        // Sliding off the key before the release cancels the press.
        if (key >= 0 && key == m_nPressed) PressKey(key);
        m_nPressed = -1;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tablekit
