#pragma once

#include "platform/draw/Bitmap.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>

#include <string>

namespace tablekit {

// Brightens (positive offset) or darkens a colour by one amount for all
// three channels: the offset, or less, so that no channel leaves 0..255.
platform::draw::ColorRef OffsetColor(platform::draw::ColorRef color, short offset);

// The bitmap push button of the skinned dialogs: it takes over an existing
// button control of a dialog and paints it flat in its own background
// colours, one while the pointer is outside and one while it is over the
// button, with an optional bitmap left of the text, an optional cursor and
// an optional tool tip.
class SkinButton : public QObject {
public:
    SkinButton();
    ~SkinButton() override;
    SkinButton(const SkinButton&) = delete;
    SkinButton& operator=(const SkinButton&) = delete;

    // Takes over `control`; false when it is null or one is taken already.
    bool SubclassButton(QAbstractButton* control);
    QAbstractButton* Control() const { return m_control.data(); }

    void SetColorOut(platform::draw::ColorRef color);
    void SetColorIn(platform::draw::ColorRef color);
    platform::draw::ColorRef ColorOut() const { return m_crOut; }
    platform::draw::ColorRef ColorIn() const { return m_crIn; }
    // The picture drawn left of the text; a null bitmap draws none.
    void SetBitmap(const platform::draw::Bitmap& bitmap);
    // A cursor by resource id: a standard cursor (IDC_*), else a picture of
    // the kit's registry by that id (hot spot at its top left); 0: none.
    void SetCursorId(int id);
    // The tool tip (GBK) and whether it shows.
    void SetTooltipText(const std::string& text);
    void ActivateTooltip(bool active);
    // True while the pointer is over the button.
    bool IsHover() const { return m_bHover; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint();
    void Repaint();

    QPointer<QAbstractButton> m_control;
    platform::draw::ColorRef m_crOut = platform::draw::rgb(240, 240, 240);
    platform::draw::ColorRef m_crIn = platform::draw::rgb(240, 240, 240);
    platform::draw::Bitmap m_bitmap;
    std::string m_strTip;
    bool m_bTipActive = false;
    bool m_bHover = false;
};

}  // namespace tablekit
