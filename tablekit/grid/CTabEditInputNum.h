#pragma once

#include <QWidget>

namespace tablekit {

class CTabEdit;

// A 4 x 4 on-screen number pad that pops up above a text editor (its right
// edge on the editor's right edge, its bottom on the editor's top) and types
// into it. It never takes the focus. Keys, by index = column + 4 * row:
//   "1" "2" "3" "00" / "4" "5" "6" "C" / "7" "8" "9" "←" / "0" "+/-" "." "ok"
class CTabEditInputNum : public QWidget {
public:
    static constexpr int kKeyCount = 16;
    static constexpr int kKeyClear = 7;
    static constexpr int kKeyBack = 11;
    static constexpr int kKeySign = 13;
    static constexpr int kKeyOk = 15;

    // A pad for `edit`, owned by it (a window of its own, hidden until placed).
    explicit CTabEditInputNum(CTabEdit* edit);

    CTabEdit* m_pEdit;  // not owned
    int m_nHot = -1;
    int m_nPressed = -1;

    // Moves the pad to 80 x 50 pixels above the editor's right end and shows it.
    void PlaceAboveEditor();
    // The key whose cell (width / 4 by height / 4 from the top left) holds
    // the client point, or -1.
    int HitTest(QPoint point) const;
    // Does what a click on the key does to the editor's text.
    void PressKey(int key);
    // The label of a key (GBK), "" for a bad index.
    static const char* KeyLabel(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect KeyRect(int key) const;
};

}  // namespace tablekit
