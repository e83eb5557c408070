#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QPainter;

// An image preview control: shows an image file stretched, fitted or at its
// own size, zooms with the wheel about the cursor, pans with the middle
// button, draws numbered marker crosses (odd numbers red, even blue) and a
// red selection rectangle dragged with the left button in selection mode.
// Positions are client pixels. Application thread only.
class CRkPhotoCtr : public QWidget {
public:
    // Display modes of LoadImage.
    enum Mode { kStretch = 0, kFit = 1, kOwnSize = 2 };

    explicit CRkPhotoCtr(QWidget* parent = nullptr);
    ~CRkPhotoCtr() override;

    // Shows the image file laid out by the mode (markers keep their image
    // pixels). An empty path shows nothing and answers false; a missing file
    // leaves the control as it was and answers false; an unreadable image
    // leaves the control empty and answers true.
    bool LoadImage(const std::wstring& path, int mode);
    // Drops the image; visible; draw size 0; origin (0, 0); no markers.
    void Reset();
    // Moves the origin and every marker by (dx, dy) and redraws.
    void Pan(double dx, double dy);
    // Repaints the control.
    void Redraw();
    // Draws the control's content: transparent black, the image at the origin
    // in the draw size, the markers with their numbers, the selection rectangle.
    void render(QPainter& painter) const;
    // The content rendered into a new image of the client size.
    QImage renderImage() const;

    // The image held (null when none).
    const QImage* image() const { return m_pImage.get(); }
    int drawWidth() const { return m_nDrawWidth; }
    int drawHeight() const { return m_nDrawHeight; }
    QPointF origin() const { return {m_dOriginX, m_dOriginY}; }
    std::vector<QPointF>& markers() { return m_Markers; }
    QRect selection() const;
    bool isSelecting() const { return m_bSelecting; }
    // Starts selection mode: the next left-button press starts the rectangle.
    void setSelecting(bool selecting) { m_bSelecting = selecting; }

    // The mouse handlers (Qt's events reach them too): a wheel turn
    // (forward or back, with or without Shift) at the cursor; middle-button
    // press and release; left-button press, move and release.
    void OnMouseWheel(bool forward, bool shift, QPoint cursor);
    void OnMButtonDown(QPoint point);
    void OnMButtonUp(QPoint point);
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);
    void OnLButtonUp(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Lays the image out by the mode in the client rectangle.
    void layOut(int mode);

    std::unique_ptr<QImage> m_pImage;
    int m_nDrawHeight = 0;
    int m_nDrawWidth = 0;
    double m_dOriginX = 0;
    double m_dOriginY = 0;
    QPoint m_MiddlePoint;
    std::vector<QPointF> m_Markers;
    bool m_bVisible = true;
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;
    bool m_bSelecting = false;
};
