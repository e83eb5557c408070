/*
 * Keeps a constant table of colour sets and turns an entry into a Qt palette and a style sheet.
 * LookOfId picks the entry; PaletteOfLook and StyleSheetOfLook compute their result from whatever
 * look they are given and apply nothing themselves, which is left to the caller. The style sheet
 * takes its disabled text colour from PaletteOfLook, so widgets coloured by either one show the
 * same grey.
 */
#include "viewer/shell/ApplicationLooks.h"

#include <QPalette>

#include <algorithm>
#include <iterator>

namespace {

// fromRgb ignores the alpha byte, so six-digit values such as 0xD4D0C8 give opaque colours.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// The colours of each look, after the visual manager it stands for.
const ApplicationLook kLooks[] = {
    // id, name, Qt style; window, window text, button, button text, base, text,
    // highlight, highlighted text, border, caption.
    {205, L"基本样式", "Windows", rgb(0xD4D0C8), rgb(0x000000), rgb(0xD4D0C8), rgb(0x000000),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0x0A246A), rgb(0xFFFFFF), rgb(0x808080), rgb(0x000000)},
    {206, L"Office XP", "Windows", rgb(0xF1EFE2), rgb(0x000000), rgb(0xFCFCF9), rgb(0x000000),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xC1D2EE), rgb(0x000000), rgb(0x8A867A), rgb(0x404040)},
    {207, L"Windows XP", "Windows", rgb(0xECE9D8), rgb(0x000000), rgb(0xF6F5EE), rgb(0x000000),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0x316AC5), rgb(0xFFFFFF), rgb(0x7F9DB9), rgb(0x003399)},
    {208, L"Office 2003", "Fusion", rgb(0xC3DAF9), rgb(0x000000), rgb(0xDDECFE), rgb(0x000000),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xFFEEC2), rgb(0x000000), rgb(0x6A8CCB), rgb(0x15428B)},
    {209, L"Visual Studio 2005", "Fusion", rgb(0xEEEDE5), rgb(0x000000), rgb(0xF9F8F3), rgb(0x000000),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xC1D2EE), rgb(0x000000), rgb(0xACA899), rgb(0x333333)},
    {210, L"Visual Studio 2008", "Fusion", rgb(0xCFD6E5), rgb(0x000000), rgb(0xE9ECF5), rgb(0x000000),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xF8E2A5), rgb(0x000000), rgb(0x8B97B3), rgb(0x1E395B)},
    {215, L"Office 2007 (蓝色样式)", "Fusion", rgb(0xBFDBFF), rgb(0x15428B), rgb(0xDAE6F4), rgb(0x15428B),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xFFE08C), rgb(0x000000), rgb(0x8DB2E3), rgb(0x3E6AAA)},
    {216, L"Office 2007 (黑色样式)", "Fusion", rgb(0x8E9095), rgb(0x000000), rgb(0xE3E4E6), rgb(0x000000),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xFFD775), rgb(0x000000), rgb(0x3B3B3B), rgb(0x1A1A1A)},
    {217, L"Office 2007 (银色样式)", "Fusion", rgb(0xD0D4DD), rgb(0x4C535C), rgb(0xE9EDF1), rgb(0x4C535C),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xFFE39A), rgb(0x000000), rgb(0xA5ACB5), rgb(0x595E66)},
    {218, L"Office 2007 (水绿色样式)", "Fusion", rgb(0xC4D7DF), rgb(0x1F4E5E), rgb(0xDDEAEE), rgb(0x1F4E5E),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0xFFE08C), rgb(0x000000), rgb(0x90B0BC), rgb(0x2E6374)},
    {219, L"Windows 7", "Fusion", rgb(0xDFE9F5), rgb(0x1E395B), rgb(0xF5F6F7), rgb(0x1E395B),
     rgb(0xFFFFFF), rgb(0x000000), rgb(0x3399FF), rgb(0xFFFFFF), rgb(0xB9C9DA), rgb(0x3E5B7D)},
};

// HexRgb gives "#rrggbb" without alpha, a form style sheets accept.
QString cssColour(const QColor& colour) { return colour.name(QColor::HexRgb); }

}  // namespace

// Searches the table for the id first and falls back to an Office 2007 entry only when there is
// none: (211, 217) gives entry 217, and (300, 219) gives 216. The reference points into the static
// table, so callers may keep it.
const ApplicationLook& LookOfId(int id, int office2007) {
    auto byId = [](int wanted) {
        return std::find_if(std::begin(kLooks), std::end(kLooks), [wanted](const ApplicationLook& look) { return look.id == wanted; });
    };
    const auto* found = byId(id);
    if (found != std::end(kLooks)) return *found;
    if (office2007 < 215 || office2007 > 218) office2007 = 216;
    // Dereferenced without a check, which relies on the table holding all of 215 to 218. Removing
    // one of those entries means changing the range test above as well.
    return *byId(office2007);
}

QPalette PaletteOfLook(const ApplicationLook& look) {
    // This constructor derives a full set of roles from the two colours, so roles not set below,
    // such as Light and Shadow, still suit the look.
    QPalette palette(look.button, look.window);
    // setColor without a group writes the active, inactive and disabled groups alike. The disabled
    // greys must therefore come after these calls, or they would be overwritten.
    palette.setColor(QPalette::Window, look.window);
    palette.setColor(QPalette::WindowText, look.windowText);
    palette.setColor(QPalette::Button, look.button);
    palette.setColor(QPalette::ButtonText, look.buttonText);
    palette.setColor(QPalette::Base, look.base);
    // Lists with alternating rows use the button colour for every second row.
    palette.setColor(QPalette::AlternateBase, look.button);
    palette.setColor(QPalette::Text, look.text);
    palette.setColor(QPalette::Highlight, look.highlight);
    palette.setColor(QPalette::HighlightedText, look.highlightedText);
    palette.setColor(QPalette::ToolTipBase, rgb(0xFFFFE1));
    palette.setColor(QPalette::ToolTipText, rgb(0x000000));
    palette.setColor(QPalette::Mid, look.border);
    // A factor of 120 divides the brightness by 1.2, so a border of 0x808080 gives a Dark of about
    // 0x6B6B6B.
    palette.setColor(QPalette::Dark, look.border.darker(120));
    // Disabled texts are grey whatever the look's text colour.
    const QColor grey = look.window.lightness() < 128 ? rgb(0xA0A0A0) : rgb(0x8D8D8D);
    // The grey depends on the window's lightness, the lighter one being meant for dark windows.
    // Look 216 has the darkest window in the table, with a lightness of about 145, so every entry
    // gets 0x8D8D8D. Only the disabled group is changed here.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, grey);
    return palette;
}

QString StyleSheetOfLook(const ApplicationLook& look) {
    // The selectors match object names, so the ribbon's widgets must be named RibbonBar,
    // RibbonPanel and RibbonPanelTitle for their rules to apply. The first arg call fills %1 to %7
    // in one pass; the second fills the lowest markers left, %8 and %9, so the order of the calls
    // and of their arguments matters. The hover rule stands after the selected rule because, at
    // equal weight, the later one wins: a selected tab under the mouse takes the highlight
    // colours.
    return QStringLiteral(
               "QFrame#RibbonPanel { background: %1; border: 1px solid %2; border-radius: 3px; }\n"
               "QLabel#RibbonPanelTitle { color: %3; background: transparent; }\n"
               "QWidget#RibbonBar { background: %4; }\n"
               "QFrame#RibbonPanel QCheckBox:enabled, QFrame#RibbonPanel QToolButton:enabled { color: %8; }\n"
               "QFrame#RibbonPanel QCheckBox:disabled, QFrame#RibbonPanel QToolButton:disabled { color: %9; }\n"
               "QTabBar::tab { background: %4; color: %5; border: 1px solid %2; border-bottom: none;"
               " padding: 3px 10px; margin-right: 1px; }\n"
               "QTabBar::tab:selected { background: %1; }\n"
               "QTabBar::tab:hover { background: %6; color: %7; }\n"
               "QDockWidget::title { background: %4; color: %5; padding: 3px; }\n")
        .arg(cssColour(look.button), cssColour(look.border), cssColour(look.caption), cssColour(look.window),
             cssColour(look.windowText), cssColour(look.highlight), cssColour(look.highlightedText))
        .arg(cssColour(look.buttonText), cssColour(PaletteOfLook(look).color(QPalette::Disabled, QPalette::ButtonText)));
}
