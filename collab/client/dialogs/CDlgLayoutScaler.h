#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

// Rescales a live dialog made for one screen to another: the dialog's client
// area and every direct child control are multiplied by a ratio, and the
// controls get a font scaled by a second factor; the dialog's former font is
// put back on the controls by Restore (and on destruction). Controls whose
// id (platform/ui's control id) is excluded keep their geometry and font.
// Application thread only.
class CDlgLayoutScaler {
public:
    CDlgLayoutScaler() = default;
    // Runs Restore.
    ~CDlgLayoutScaler();
    CDlgLayoutScaler(const CDlgLayoutScaler&) = delete;
    CDlgLayoutScaler& operator=(const CDlgLayoutScaler&) = delete;

    // Restores a dialog attached before, then attaches `dialog` (null: does
    // nothing more) and scales it: the client size and each child's
    // rectangle (client coordinates) become value x ratio + 0.5, truncated
    // toward zero; the children's font height becomes the dialog font's
    // pixel height x (fontDpi / the dialog's horizontal density) + 0.5,
    // truncated, where a height of 0 stands for the application's default
    // font size (the face, weight and slant are kept).
    void ScaleByRatio(QWidget* dialog, double ratio, double fontDpi);

    // Adds ids that scaling leaves alone; they stay for the scaler's life.
    void AddExcludedIds(const std::vector<int32_t>& ids);

    // Puts the font the dialog had before scaling back on the dialog and its
    // direct children and detaches; positions and sizes stay. Does nothing
    // when no dialog is attached.
    void Restore();

    // True when the control's id is excluded (false for null).
    bool IsExcluded(const QWidget* control) const;

    // The font given to the controls, while a dialog is attached.
    const std::optional<QFont>& NewFont() const { return m_newFont; }

private:
    QPointer<QWidget> m_pDialog;
    bool m_bAttached = false;
    QFont m_oldFont;
    std::optional<QFont> m_newFont;
    std::vector<int32_t> m_arExcludedIds;
};
