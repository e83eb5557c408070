/*
 * Sizes, places and paints a pop-up tip, and asks its grid to close it when the mouse has been
 * away long enough. Show measures title, bitmap and choices on a screen context, fixes the
 * geometry, creates the list window and starts a one-second timer. OnTimer counts idle ticks and
 * sends CloseTip to the grid; the tip does not close itself there but waits for WM_CLOSE, which
 * event handles. The grid, title, choices, bitmap, editor and m_bAbove must therefore be set
 * before Show is called. The close delay is one value shared by all tips.
 */
#include "tablekit/grid/CPopupTip.h"

#include "tablekit/grid/CListWnd.h"
#include "tablekit/grid/DrawScriptText.h"
#include "tablekit/grid/KitBitmaps.h"
#include "tablekit/grid/KitFonts.h"
#include "tablekit/grid/TableKitMessages.h"

#include "platform/draw/SystemColors.h"
#include "platform/draw/QtText.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tablekit {

using namespace platform::draw;

namespace {

// Counted in ticks of the one-second timer, so 7 means about seven seconds without the mouse.
int s_nCloseDelay = 7;

// The comma-separated choices of a choice text.
std::vector<std::string> SplitChoices(const std::string& text) {
    std::vector<std::string> choices;
    std::string piece;
    // The added comma closes the last piece, so "a,b" gives "a" and "b", and empty text gives one
    // empty piece.
    for (char c : text + ",") {
        if (c == ',') {
            choices.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    return choices;
}

}  // namespace

CPopupTip::CPopupTip(const std::string& className)
    : m_pFont(Font::create(KitLogFont())), m_strClass(className), m_timers([this](uint32_t id) { OnTimer(id); }) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(qStringFromGbk(className));
}

CPopupTip::~CPopupTip() = default;

// The line feed matters to Show, which counts a title line only when it finds one at its end.
void CPopupTip::SetTitle(const std::string& text) { m_strTitle = text + "\n"; }

void CPopupTip::SetChoices(const std::string& text) { m_strChoices = text; }

int CPopupTip::GetCloseDelay() { return s_nCloseDelay; }

void CPopupTip::SetCloseDelay(int ticks) { s_nCloseDelay = std::max(5, ticks); }

int CPopupTip::Show(Point point, int style) {
    if (m_hGrid == nullptr) return 0;
    if (style < 0 || style > 2) style = 0;
    const int border = style == 2 ? 8 : 2;

    auto screen = DrawContext::createScreen();
    screen->selectFont(m_pFont);
    int width = 0;
    int height = 0;
    int bitmapHeight = 0;
    if (m_nBitmap != 0) {
        const Bitmap bitmap = LoadKitBitmap(m_nBitmap);
        bitmapHeight = bitmap.height() + 6;
        height = bitmapHeight;
        width = bitmap.width() + 6;
    }
    const LogFont& lf = m_pFont.logFont();
    // This is the width of the title as DrawScriptText lays it out, with an extra "1" as spare
    // room. It is never less than the bitmap's width, so the limit applied below cannot cut the
    // picture.
    const int markupWidth = std::max(DrawScriptText(screen.get(), 3, 3, m_strTitle + "1", 0, &lf, 0).cx + 8, width);
    // Title lines, each ending with a line feed, measured with their marks.
    size_t start = 0;
    // A remainder of one character ends the loop, so an empty title, stored as "\n", adds no
    // height. The subtraction cannot wrap around, because start never passes the end of the
    // string.
    while (m_strTitle.size() - start > 1) {
        const size_t end = m_strTitle.find('\n', start);
        if (end == std::string::npos) break;
        const Size line = screen->textExtent(m_strTitle.substr(start, end - start) + "1");
        height += line.cy - 2;
        width = std::max(width, line.cx);
        start = end + 1;
    }
    // The lines were measured with their markup characters, which can make them wider than the
    // laid-out title, so the smaller width wins. Choices carry no such limit and are added
    // afterwards.
    width = std::min(width, markupWidth);
    for (const std::string& choice : SplitChoices(m_strChoices)) {
        width = std::max(width, screen->textExtent(choice + "1").cx);
    }
    const int tipWidth = width + border;
    int tipHeight = height + 2;
    // A quarter of the height without the bitmap is added as slack. With no bitmap, a title height
    // of 40 and border 2, this gives 42 + 10 + 2 = 54.
    tipHeight = tipHeight + (tipHeight - bitmapHeight) / 4 + border;

    int listWidth = 0;
    int listHeight = 0;
    if (!m_strChoices.empty()) {
        listWidth = 10;
        // A temporary list does the row count, since the tip's width must be known before the real
        // list can be placed.
        CListWnd measure;
        measure.SetItems(m_strChoices);
        // Three rows need 3 * 12 + 2 = 38 pixels; from six rows on the height stays at 74.
        listHeight = std::min(measure.CountRows(tipWidth + 10, screen.get()), 6) * 12 + 2;
    }

    // Keep the tip on the screen's full-screen area.
    const int screenWidth = platform::ui::systemMetric(platform::ui::SM_CXFULLSCREEN);
    const int screenHeight = platform::ui::systemMetric(platform::ui::SM_CYFULLSCREEN);
    int x = point.x;
    int y = point.y;
    if (x + tipWidth > screenWidth - 6) x = screenWidth - tipWidth - 6;
    // On a screen 800 high, a tip of 54 with a list of 38 asked for at y 750 would end at 842, so
    // it moves up to 702. With m_bAbove set, the next line puts it at 658 instead.
    if (!m_bAbove && y + listHeight + tipHeight > screenHeight - 6) y = screenHeight - tipHeight - 6 - listHeight;
    if (m_bAbove) y = y - (listHeight + tipHeight);

    // Qt hides a widget when it gets a new parent, so this has to come before show().
    setParent(m_hGrid, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(x, y, tipWidth + listWidth, tipHeight + listHeight);
    setWindowOpacity(0.9);
    show();
    m_nStyle = style;

    if (!m_strChoices.empty()) {
        m_pList = new CListWnd;
        m_pList->SetItems(m_strChoices);
        m_pList->m_pEdit = m_pEdit;
        m_pList->Create(Rect{2, tipHeight, tipWidth + listWidth - 1, tipHeight + listHeight - 2}, this, 1);
        // Create leaves the list hidden, so it needs its own show().
        m_pList->show();
    }
    m_timers.set(1, 1000);
    return 1;
}

bool CPopupTip::IsCursorOver() const {
    const Point cursor = platform::ui::cursorPos();
    return isVisible() && frameGeometry().contains(QPoint(cursor.x, cursor.y));
}

bool CPopupTip::IsCursorOverList() const {
    if (m_pList == nullptr) return false;
    const Point cursor = platform::ui::cursorPos();
    const QRect area(m_pList->mapToGlobal(QPoint(0, 0)), m_pList->size());
    return area.contains(QPoint(cursor.x, cursor.y));
}

void CPopupTip::OnTimer(uint32_t id) {
    if (id != 1) return;
    ++m_nIdleTicks;
    // The count restarts whenever the mouse is found on the tip or its list, so separate short
    // absences do not add up.
    if (IsCursorOver() || IsCursorOverList()) {
        m_nIdleTicks = 0;
    } else if (m_nIdleTicks >= s_nCloseDelay) {
        // The count is not reset here, so the request is repeated each second until WM_CLOSE stops
        // the timer.
        platform::ui::sendWindowMessage(m_hGrid, msg::CloseTip, 0, 0);
    }
}

bool CPopupTip::event(QEvent* event) {
    if (platform::ui::WindowMessageEvent* message = platform::ui::windowMessageOf(event)) {
        if (message->message() == platform::ui::WM_CLOSE) {
            // Stopping the timers first means no further tick can send CloseTip while the deletion
            // is pending.
            m_timers.killAll();
            hide();
            deleteLater();  // after the handler that asked for the close has returned
            message->setResult(0);
            return true;
        }
    }
    return QWidget::event(event);
}

void CPopupTip::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    // Everything is drawn into a memory bitmap and reaches the window in one copy, so no
    // half-drawn tip is seen.
    auto memory = DrawContext::createMemory();
    if (memory->selectBitmap(Bitmap::create(w, h)).isNull()) return;

    Rect client{0, 0, w, h};
    switch (m_nStyle) {
    case 1:
        memory->selectBrush(Brush::solid(rgb(255, 255, 128)));
        memory->roundRect(client, Size{5, 10});
        break;
    case 2: {
        const ColorRef light = sysColor(COLOR_BTNHIGHLIGHT);
        const ColorRef face = sysColor(COLOR_BTNFACE);
        const ColorRef shadow = sysColor(COLOR_BTNSHADOW);
        memory->selectBrush(LTGRAY_BRUSH);
        memory->rectangle(client.inflatedBy(-1, -1));
        memory->draw3dRect(client.inflatedBy(-2, -2), light, shadow);
        memory->draw3dRect(client.inflatedBy(-3, -3), face, face);
        memory->draw3dRect(client.inflatedBy(-4, -4), shadow, light);
        // The panel's frame takes 4 pixels on each side, which moves the first text line from y 3
        // to y 7.
        client = client.inflatedBy(-4, -4);
        break;
    }
    default:
        memory->selectBrush(Brush::solid(rgb(255, 255, 128)));
        memory->rectangle(client);
        break;
    }
    int textTop = client.top + 3;
    if (m_nBitmap != 0) {
        const Bitmap bitmap = LoadKitBitmap(m_nBitmap);
        if (!bitmap.isNull()) {
            memory->bitBlt(4, 3, bitmap.width(), bitmap.height(), bitmap, 0, 0, SRCCOPY);
            // In a flat frame, a bitmap 20 high puts the text at 3 + 20 + 5 = 28.
            textTop += bitmap.height() + 5;
        }
    }
    const LogFont& lf = m_pFont.logFont();
    DrawScriptText(memory.get(), 5, textTop, m_strTitle, rgb(0, 0, 0), &lf, 1);

    // The window's 90 % opacity stands in for blending the picture with what
    // lies beneath it.
    DrawContext dc(this);
    dc.bitBlt(0, 0, w, h, *memory, 0, 0, SRCCOPY);
}

}  // namespace tablekit
