#pragma once

// Answers a colour dialog that a command shows on its own (not through the
// modal-run responder), as a user does: while the object lives, a colour
// dialog that shows is given the colour and closed with OK.

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace platform::ui::test {

class ColourDialogAnswer {
public:
    explicit ColourDialogAnswer(const QColor& colour) {
        QObject::connect(&mWatch, &QTimer::timeout, [this, colour] {
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QColorDialog*>(shown);
                if (!dialog || !dialog->isVisible()) continue;
                dialog->setCurrentColor(colour);
                dialog->accept();
                mAnswered = true;
                mWatch.stop();
            }
        });
        mWatch.start(50);
    }
    ColourDialogAnswer(const ColourDialogAnswer&) = delete;
    ColourDialogAnswer& operator=(const ColourDialogAnswer&) = delete;

    // Whether a colour dialog was answered.
    bool answered() const { return mAnswered; }

private:
    QTimer mWatch;
    bool mAnswered = false;
};

}  // namespace platform::ui::test
