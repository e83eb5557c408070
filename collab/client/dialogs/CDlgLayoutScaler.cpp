#include "collab/client/dialogs/CDlgLayoutScaler.h"

#include "platform/ui/ControlId.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {

// value x factor + 0.5, truncated toward zero, as the scaler's integer
// arithmetic does.
int ScaledPixels(int value, double factor) { return static_cast<int>(value * factor + 0.5); }

// The font's height in pixels at `dpi`.
double PixelHeightOf(const QFont& font, double dpi) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return std::abs(font.pointSizeF()) * dpi / 72.0;
}

QList<QWidget*> DirectChildren(QWidget& dialog) {
    return dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

CDlgLayoutScaler::~CDlgLayoutScaler() { Restore(); }

void CDlgLayoutScaler::AddExcludedIds(const std::vector<int32_t>& ids) {
    m_arExcludedIds.insert(m_arExcludedIds.end(), ids.begin(), ids.end());
}

bool CDlgLayoutScaler::IsExcluded(const QWidget* control) const {
    if (!control) return false;
    const int id = platform::ui::controlId(control);
    return std::find(m_arExcludedIds.begin(), m_arExcludedIds.end(), id) != m_arExcludedIds.end();
}

void CDlgLayoutScaler::ScaleByRatio(QWidget* dialog, double ratio, double fontDpi) {
    Restore();
    if (!dialog) return;
    m_pDialog = dialog;
    m_bAttached = true;

    const double screenDpi = dialog->logicalDpiX() > 0 ? dialog->logicalDpiX() : 96.0;
    m_oldFont = dialog->font();
    const int height = static_cast<int>(PixelHeightOf(m_oldFont, screenDpi) * (fontDpi / screenDpi) + 0.5);
    QFont font = m_oldFont;
    if (height > 0) {
        font.setPixelSize(height);
    } else {
        // Height 0 asks for the default height of the face.
        const QFont standard = QApplication::font();
        if (standard.pixelSize() > 0) {
            font.setPixelSize(standard.pixelSize());
        } else {
            font.setPointSizeF(standard.pointSizeF());
        }
    }
    m_newFont = font;

    dialog->resize(ScaledPixels(dialog->width(), ratio), ScaledPixels(dialog->height(), ratio));
    for (QWidget* child : DirectChildren(*dialog)) {
        if (child->isWindow() || IsExcluded(child)) continue;
        const QRect r = child->geometry();
        child->setGeometry(ScaledPixels(r.x(), ratio), ScaledPixels(r.y(), ratio), ScaledPixels(r.width(), ratio),
                           ScaledPixels(r.height(), ratio));
        child->setFont(*m_newFont);
    }
}

void CDlgLayoutScaler::Restore() {
    if (!m_bAttached) return;
    if (QWidget* dialog = m_pDialog.data()) {
        dialog->setFont(m_oldFont);
        for (QWidget* child : DirectChildren(*dialog)) {
            if (!child->isWindow()) child->setFont(m_oldFont);
        }
    }
    m_pDialog.clear();
    m_newFont.reset();
    m_bAttached = false;
}
