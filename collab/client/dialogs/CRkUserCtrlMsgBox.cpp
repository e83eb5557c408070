#include "collab/client/dialogs/CRkUserCtrlMsgBox.h"

#include "collab/client/dialogs/TemplateRect.h"

#include "platform/os/Prompt.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace {

// The box's width in pixels at the standard 96 dots per inch.
constexpr double kStandardClientWidth = 375.0;

// The box's texts drawn as a static text control of the template draws them:
// from the top of the control, wrapped, with tab stops every eight average
// character widths. The pictures sit in the room this leaves (after the
// mandatory text's second tab, beside the optional text's short last line);
// a text centred in its control or tabbed by other stops ran under them.
class NoticeText : public QLabel {
public:
    explicit NoticeText(const QString& text) : QLabel(text) {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setWordWrap(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(8.0 * fontMetrics().averageCharWidth());
        painter.drawText(QRectF(contentsRect()), text(), option);
    }
};

QLabel* AddNoticePicture(CRkUserCtrlMsgBox& box, int id, int x, int y) {
    auto* picture = box.addControl<QLabel>(id, TemplateRect(box, x, y, 18, 17));
    const int side = picture->height();
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    return picture;
}

}  // namespace

CRkUserCtrlMsgBox::CRkUserCtrlMsgBox(QWidget* pParent) : Dialog(pParent, kTemplateId) {
    setObjectName("CRkUserCtrlMsgBox");
    platform::ui::applyTemplateFrame(*this, QStringLiteral("提示"), platform::ui::kModalFrameStyle, {250, 93});

    addControl<NoticeText>(kMandatoryText, TemplateRect(*this, 7, 9, 232, 26),
                           QStringLiteral("注意：\n\t服务器上存在更新包，请通过桌面快捷方式\t         启动。"));
    AddNoticePicture(*this, kMandatoryPicture, 191, 15);
    addButton(platform::IDOK, QStringLiteral("确定"), TemplateRect(*this, 109, 39, 50, 14), true);

    addControl<NoticeText>(kOptionalText, TemplateRect(*this, 8, 10, 233, 53),
                           QStringLiteral("注意：服务器上存在可选的更新包，是否现在更新？\n"
                                          "【是】更新：请退出本程序，通过桌面快捷方式启动后自动更新；\n"
                                          "【否】不更新：直接进入系统。\n"));
    AddNoticePicture(*this, kOptionalPicture, 152, 32);
    addButton(kYes, QStringLiteral("是"), TemplateRect(*this, 70, 70, 50, 14));
    addButton(kNo, QStringLiteral("否"), TemplateRect(*this, 145, 70, 50, 14));
    addControl<QWidget>(kMarker, TemplateRect(*this, 7, 63, 236, 1))->hide();
}

bool CRkUserCtrlMsgBox::onInitDialog() {
    Dialog::onInitDialog();
    const bool mandatory = m_bMustUpdate != 0;
    for (int id : {kMandatoryText, kMandatoryPicture, static_cast<int>(platform::IDOK)}) showItem(id, mandatory);
    for (int id : {kOptionalText, kOptionalPicture, kYes, kNo}) showItem(id, !mandatory);
    if (mandatory) {
        // The mandatory form ends at the marker line.
        if (QWidget* marker = item(kMarker)) resize(width(), marker->y());
    }
    const double factor = kStandardClientWidth / width();
    m_scaler.ScaleByRatio(this, factor, factor);
    return true;
}

bool CRkUserCtrlMsgBox::onCommand(int id, int notifyCode) {
    if (id == kYes) {
        endDialog(platform::IDOK);
        return true;
    }
    if (id == kNo) {
        endDialog(platform::IDCANCEL);
        return true;
    }
    return Dialog::onCommand(id, notifyCode);
}
