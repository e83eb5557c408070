#pragma once

#include <QColor>
#include <QString>

class QPalette;
class QWidget;

// The application looks 205-219 of the main frame: each stands for one
// visual manager of the original program (the basic manager, Office XP,
// Windows XP, Office 2003, Visual Studio 2005 and 2008, Office 2007 in its
// four colour styles, Windows 7) and gives the frame the Qt style, the
// colours and the style sheet of that look.
struct ApplicationLook {
    int id = 0;
    const wchar_t* name = L"";
    const char* style = "Fusion";  // the Qt style that draws the controls
    QColor window;                 // frame, ribbon and pane backgrounds
    QColor windowText;
    QColor button;                 // buttons and the ribbon's panels
    QColor buttonText;
    QColor base;                   // lists, trees and fields
    QColor text;
    QColor highlight;              // the selection and the hot items
    QColor highlightedText;
    QColor border;                 // panel and tab borders
    QColor caption;                // panel captions
};

// The look of an id: 205-210 and 215-219 have their own; any other id keeps
// the Office 2007 style last chosen (`office2007`, one of 215-218), as the
// original's Office 2007 manager did with its style unchanged.
const ApplicationLook& LookOfId(int id, int office2007 = 216);

// The palette of a look (every colour group alike, disabled texts greyed).
QPalette PaletteOfLook(const ApplicationLook& look);

// The style sheet the frame carries for a look: the ribbon's tabs, panels
// and captions, the status bar and the panes' captions.
QString StyleSheetOfLook(const ApplicationLook& look);
