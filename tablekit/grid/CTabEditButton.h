#pragma once

#include <QPushButton>

namespace tablekit {

// A small button that tells the grid of a press (0x1617): the button at the
// right edge of the text editor, and the grid's stand-alone cell button.
// It reacts to the left button going down only and never takes the focus,
// so the editor keeps it.
class CTabEditButton : public QPushButton {
public:
    explicit CTabEditButton(QWidget* parent = nullptr);

    // The window that receives the press; null: the parent or grandparent.
    QWidget* m_pTarget = nullptr;
    // With no target: 1 sends to the parent's parent (the editor's button:
    // editor, then grid), 0 to the parent (the grid's cell button).
    int m_bToGrandParent = 1;

    // Where a press goes: the target, the grandparent or the parent (may be null).
    QWidget* Receiver() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tablekit
