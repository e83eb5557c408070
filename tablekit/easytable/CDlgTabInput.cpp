/*
 * Builds the dialog's controls in the constructor and fits them around the caller's table in
 * onInitDialog, so the members must be set between the two.
 */
#include "tablekit/easytable/CDlgTabInput.h"

#include "tablekit/grid/CTableWnd.h"
#include "tablekit/widgets/KitInputTemplate.h"

#include "drawing/DlgPrompt.h"
#include "platform/draw/QtText.h"
#include "platform/ui/SystemMetrics.h"

namespace tablekit {

CDlgTabInput::CDlgTabInput(QWidget* pParent) : Dialog(pParent) {
    setObjectName(QStringLiteral("CDlgTabInput"));
    MakeKitInputTemplate(*this, kKitInputStyle);
}

CDlgTabInput::~CDlgTabInput() {
    // A table that was not created here, or now has another parent, is left alone. Only the window
    // is destroyed, not the object.
    if (m_pTable != nullptr && m_pTable->parentWidget() == this) m_pTable->DestroyWindow();
}

bool CDlgTabInput::onInitDialog() {
    Dialog::onInitDialog();
    if (m_pTable == nullptr) {
        drawing::ShowPrompt(201, "请指定对应的表格!");
        return false;
    }
    setWindowTitle(platform::draw::qStringFromGbk(m_strCaption));
    const platform::draw::Rect rect{m_nTableLeft, m_nTableTop, m_nTableLeft + m_nTableWidth,
                                    m_nTableTop + m_nTableHeight};
    m_pTable->Create(rect, this, 0);
    m_pTable->show();
    int width = m_nTableWidth + 2 * m_nTableLeft + 5;
    if (m_bVScroll) width += platform::ui::systemMetric(platform::ui::SM_CYHSCROLL);
    const int height = m_nTableHeight + m_nTableTop + 70;
    resize(width, height);
    // With the default members the client area is 235 by 114 and the buttons are placed at 79.
    PlaceKitInputButtons(*this, width, height - 35, m_strOk, m_strCancel, m_bShowOk, m_bShowCancel);
    return true;
}

}  // namespace tablekit
