/*
 * Shows formatted text in a modeless dialog and reads it back as runs. create puts a QTextEdit
 * inside a QDialog, and Impl holds both through guarded pointers that the methods test before
 * touching a widget. appendText adds text at the end of the document with one character format,
 * and runs walks the blocks and fragments to recover that format. destroyWindow, which the
 * destructor also calls, ends the window and empties both pointers, so later calls find no widget
 * to act on.
 */
#include "platform/ui/PromptWindow.h"

#include "platform/ui/ColorRef.h"

#include "platform/ui/UiApplication.h"

#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace platform::ui {

struct PromptWindow::Impl {
    // A QPointer turns null by itself when its widget is deleted, so a dialog destroyed elsewhere
    // is noticed. The edit is the dialog's child and goes with it.
    QPointer<QDialog> dialog;
    QPointer<QTextEdit> edit;
    int controlId = 0;
};

namespace {

// Widgets belong to the application's thread; calls from elsewhere do nothing.
bool onApplicationThread() {
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// Rounds to the nearest twip, undoing the division in appendText: 181 twips become 9.05 points,
// and 9.05 * 20 + 0.5 truncates back to 181. A format without a point size gives 0.
int twipsOf(const QTextCharFormat& format) {
    return int(format.fontPointSize() * 20.0 + 0.5);
}

}  // namespace

PromptWindow::PromptWindow() : m_impl(std::make_unique<Impl>()) {}

std::unique_ptr<PromptWindow> PromptWindow::create(int textControlId) {
    if (!hasApplication() || !onApplicationThread()) return nullptr;
    std::unique_ptr<PromptWindow> window(new PromptWindow());
    // Without a parent widget nothing in Qt owns the dialog, so destroyWindow has to delete it.
    auto* dialog = new QDialog(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    dialog->setModal(false);
    dialog->resize(480, 240);
    auto* edit = new QTextEdit(dialog);
    edit->setReadOnly(true);
    edit->setUndoRedoEnabled(false);
    edit->setObjectName(QString::number(textControlId));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    window->m_impl->dialog = dialog;
    window->m_impl->edit = edit;
    window->m_impl->controlId = textControlId;
    return window;
}

PromptWindow::~PromptWindow() { destroyWindow(); }

bool PromptWindow::isAlive() const { return !m_impl->dialog.isNull() && onApplicationThread(); }

bool PromptWindow::isVisible() const { return isAlive() && m_impl->dialog->isVisible(); }

void PromptWindow::setVisible(bool visible) {
    if (isAlive()) m_impl->dialog->setVisible(visible);
}

void PromptWindow::bringToTop() {
    if (!isAlive()) return;
    m_impl->dialog->raise();
}

void PromptWindow::setCaption(std::wstring_view caption) {
    if (isAlive()) m_impl->dialog->setWindowTitle(QString::fromWCharArray(caption.data(), qsizetype(caption.size())));
}

std::wstring PromptWindow::caption() const {
    return isAlive() ? m_impl->dialog->windowTitle().toStdWString() : std::wstring();
}

int PromptWindow::textControlId() const { return m_impl->controlId; }

void PromptWindow::appendText(std::wstring_view text, uint32_t color, int heightTwips, std::wstring_view faceName) {
    if (m_impl->edit.isNull() || !onApplicationThread()) return;
    QTextCharFormat format;
    format.setForeground(qColorOf(color));
    if (heightTwips > 0) format.setFontPointSize(heightTwips / 20.0);
    format.setFontFamilies({QString::fromWCharArray(faceName.data(), qsizetype(faceName.size()))});
    // This cursor is separate from the control's own, so appending does not replace text the user
    // has selected.
    QTextCursor cursor(m_impl->edit->document());
    cursor.movePosition(QTextCursor::End);
    // A line end starts a new block; the rest goes in with the format.
    QString all = QString::fromWCharArray(text.data(), qsizetype(text.size()));
    all.remove(QLatin1Char('\r'));
    // "a\r\nb\n" splits into "a", "b" and "": "a" continues the last line, "b" gets a new one, and
    // the empty piece opens a line for the next append. Empty text gives one empty piece and
    // inserts nothing.
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) cursor.insertBlock(cursor.blockFormat(), format);
        if (!lines[i].isEmpty()) cursor.insertText(lines[i], format);
    }
}

void PromptWindow::scrollLines(int n) {
    if (m_impl->edit.isNull() || n == 0 || !onApplicationThread()) return;
    QScrollBar* bar = m_impl->edit->verticalScrollBar();
    // The scroll bar limits the value to its own range, so a large n stops at the first or last
    // position.
    bar->setValue(bar->value() + n * bar->singleStep());
}

void PromptWindow::clearText() {
    if (!m_impl->edit.isNull() && onApplicationThread()) m_impl->edit->clear();
}

std::wstring PromptWindow::plainText() const {
    return m_impl->edit.isNull() ? std::wstring() : m_impl->edit->toPlainText().toStdWString();
}

std::vector<PromptWindow::Run> PromptWindow::runs() const {
    std::vector<Run> result;
    if (m_impl->edit.isNull()) return result;
    QTextDocument* document = m_impl->edit->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The line end joins the last run before it, so "a\n\nb" in one format reads back as
        // "a\n\n" and "b".
        if (block != document->begin() && !result.empty()) result.back().text += L'\n';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QTextCharFormat format = fragment.charFormat();
            Run run;
            run.text = fragment.text().toStdWString();
            run.color = colorRefOf(format.foreground().color());
            run.heightTwips = twipsOf(format);
            QStringList families = format.fontFamilies().toStringList();
            run.faceName = families.isEmpty() ? std::wstring() : families.front().toStdWString();
            result.push_back(std::move(run));
        }
    }
    return result;
}

int PromptWindow::firstVisibleLine() const {
    if (m_impl->edit.isNull()) return 0;
    QScrollBar* bar = m_impl->edit->verticalScrollBar();
    // Counts in the same scroll steps as scrollLines: value 45 with step 20 gives 2. The test
    // avoids dividing by zero.
    return bar->singleStep() > 0 ? bar->value() / bar->singleStep() : 0;
}

void PromptWindow::closeByUser() {
    if (isAlive()) m_impl->dialog->close();
}

void PromptWindow::destroyWindow() {
    if (m_impl->dialog.isNull()) return;
    // From another thread the window is handed to its own thread to delete.
    if (onApplicationThread())
        delete m_impl->dialog.data();
    else
        m_impl->dialog->deleteLater();
    // After deleteLater the dialog exists until its thread handles the deletion; clearing the
    // pointers makes isAlive false at once.
    m_impl->dialog = nullptr;
    m_impl->edit = nullptr;
}

}  // namespace platform::ui
