#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QProgressBar;

namespace platform::ui {

// A status bar of elements side by side: text panes (by command id, with a
// label naming the pane), separators, and at most one progress element
// added and removed while the bar lives, which takes the width left free.
// Resizes are handed to a resize handler after the bar has laid itself out.
// User-interface thread only.
class PLATFORM_UI_API StatusBar : public QWidget {
public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    // Appends a text pane with the command id, its text and its label.
    void addTextPane(int id, const std::wstring& text, const std::wstring& label);
    // Appends a separator.
    void addSeparator();
    // The number of elements (panes, separators and the progress element).
    int elementCount() const;
    // Sets the text of the first text pane; false when the bar has none.
    bool setFirstPaneText(const std::wstring& text);
    // The text of the first text pane (empty when none).
    std::wstring firstPaneText() const;
    // The label of the first text pane (empty when none).
    std::wstring firstPaneLabel() const;

    // The width the elements leave free, in pixels.
    int freeWidth() const;
    // Adds the progress element with the id, width and height (replacing
    // one that exists) and answers it.
    QProgressBar* addProgress(int id, int width, int height);
    // Removes the progress element; false when there is none.
    bool removeProgress();
    // The progress element, or null.
    QProgressBar* progress() const { return m_progress; }
    int progressId() const { return m_progressId; }

    // Lays the bar out and repaints it at once.
    void repaintNow();
    // Called after every change of the bar's width (not while the progress
    // element is being added).
    void setResizeHandler(std::function<void()> handler) { m_onResize = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane {
        int id = 0;
        QLabel* label = nullptr;
        std::wstring name;
    };
    QHBoxLayout* m_layout = nullptr;
    std::vector<Pane> m_panes;
    std::vector<QWidget*> m_elements;
    QProgressBar* m_progress = nullptr;
    int m_progressId = 0;
    bool m_changingProgress = false;
    std::function<void()> m_onResize;
};

}  // namespace platform::ui
