/*
 * Keeps a row of widgets in one horizontal layout, ordered as panes and separators, then the
 * progress bar if present, then a stretch. The element list mirrors the first part of that row, so
 * its size doubles as the insertion index. The progress bar stays out of that list and is tracked
 * by its own pointer, which is null while there is none.
 */
#include "platform/ui/StatusBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>

namespace platform::ui {

namespace {
constexpr int kStatusBarSpacing = 4;
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 1, 4, 1);
    m_layout->setSpacing(kStatusBarSpacing);
    // The trailing stretch takes the spare width, which keeps the elements packed to the left.
    m_layout->addStretch(1);
    setMinimumHeight(24);
}

StatusBar::~StatusBar() = default;

void StatusBar::addTextPane(int id, const std::wstring& text, const std::wstring& label) {
    auto* pane = new QLabel(QString::fromStdWString(text), this);
    pane->setToolTip(QString::fromStdWString(label));
    // This index lies before the progress bar and the stretch, so a pane added late still lands
    // beside the other panes.
    m_layout->insertWidget(int(m_elements.size()), pane);
    m_elements.push_back(pane);
    m_panes.push_back({id, pane, label});
}

void StatusBar::addSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_layout->insertWidget(int(m_elements.size()), line);
    m_elements.push_back(line);
}

int StatusBar::elementCount() const { return int(m_elements.size()) + (m_progress ? 1 : 0); }

bool StatusBar::setFirstPaneText(const std::wstring& text) {
    if (m_panes.empty()) return false;
    m_panes.front().label->setText(QString::fromStdWString(text));
    return true;
}

std::wstring StatusBar::firstPaneText() const {
    return m_panes.empty() ? std::wstring() : m_panes.front().label->text().toStdWString();
}

std::wstring StatusBar::firstPaneLabel() const { return m_panes.empty() ? std::wstring() : m_panes.front().name; }

// Leaves the progress bar out of the sum, so the result is the same with or without it. At width
// 400, elements hinting 60 and 20 use 8 + 64 + 24 = 96, leaving 304.
int StatusBar::freeWidth() const {
    const QMargins margins = m_layout->contentsMargins();
    int used = margins.left() + margins.right();
    for (QWidget* element : m_elements) used += element->sizeHint().width() + kStatusBarSpacing;
    return std::max(0, width() - used);
}

QProgressBar* StatusBar::addProgress(int id, int width, int height) {
    // Deletes the old bar, so pointers from an earlier call become invalid.
    removeProgress();
    // Showing the element may resize the bar; its resize handler waits.
    m_changingProgress = true;
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(width, height);
    m_progressId = id;
    m_layout->insertWidget(int(m_elements.size()), m_progress);
    m_progress->show();
    m_changingProgress = false;
    return m_progress;
}

bool StatusBar::removeProgress() {
    if (!m_progress) return false;
    m_layout->removeWidget(m_progress);
    delete m_progress;
    m_progress = nullptr;
    m_progressId = 0;
    return true;
}

void StatusBar::repaintNow() {
    // Applies pending layout changes first, so the immediate repaint uses current geometry.
    m_layout->activate();
    repaint();
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Height-only changes are not reported.
    if (m_changingProgress || event->size().width() == event->oldSize().width()) return;
    if (m_onResize) m_onResize();
}

}  // namespace platform::ui
