/*
 * Turns a press on the button inside the edit box into a synchronous window message that carries
 * the typed text to the parent.
 */
#include "viewer/libraries/CRkEditSearchCtrl.h"

#include <QAction>
#include <QStyle>

#include <string>

CRkEditSearchCtrl::CRkEditSearchCtrl(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("CRkEditSearchCtrl"));
    m_button = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    QObject::connect(m_button, &QAction::triggered, this, [this] { OnBrowse(); });
}

void CRkEditSearchCtrl::OnBrowse() {
    // The message carries only this local's address, so it must live until the send returns.
    const std::wstring text = this->text().toStdWString();
    platform::ui::sendWindowMessage(parentWidget(), kSearchTextMessage, 0, reinterpret_cast<intptr_t>(text.c_str()));
}
