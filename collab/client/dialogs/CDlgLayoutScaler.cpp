/*
 * Fits a Qt dialog, its controls and their fonts to another density, either by multiplying the
 * present rectangles by a factor or by computing them from the dialog units of a binary Windows
 * dialog template. A layout normally starts with Attach, which undoes the previous one and notes
 * the dialog's font; StretchByRatio instead builds on what is there. Changes to widgets go through
 * SetGeometry, SetFont and ResizeClient, which remember the original first, and Restore relies on
 * that list. The functions that fit a dialog to the screen restore it, measure it, and scale only
 * if it is too tall.
 */
#include "collab/client/dialogs/CDlgLayoutScaler.h"

#include "platform/ui/ControlId.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

// The density of a usual screen.
constexpr double kUsualDpi = 96.0;

// value x factor + 0.5, truncated toward zero, as the scaler's integer
// arithmetic does.
int ScaledPixels(int value, double factor) { return static_cast<int>(value * factor + 0.5); }

// The font's height in pixels at `dpi`.
double PixelHeightOf(const QFont& font, double dpi) {
    // A QFont carries either a pixel size or a point size, and pixelSize() is -1 in the second
    // case. Then 9 points at 96 dpi give 9 * 96 / 72 = 12 pixels.
    if (font.pixelSize() > 0) return font.pixelSize();
    return std::abs(font.pointSizeF()) * dpi / 72.0;
}

// The density of the dialog's screen.
double ScreenDpiOf(const QWidget* dialog) { return dialog->logicalDpiX() > 0 ? dialog->logicalDpiX() : kUsualDpi; }

// The order of the list matters: WalkTemplateItems pairs it with the order of the template's
// items.
QList<QWidget*> DirectChildren(QWidget& parent) {
    QList<QWidget*> children;
    for (QWidget* child : parent.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own has its position in screen coordinates, so scaling
        // it with the dialog would move it across the screen.
        if (!child->isWindow()) children.push_back(child);
    }
    return children;
}

// The pages a child holds, as a property sheet holds property pages.
QList<QWidget*> PagesOf(QWidget& child) {
    // The pages of a tab widget sit in a stack inside it, so a walk over direct children does not
    // reach them. For other kinds of widget the list stays empty.
    QList<QWidget*> pages;
    if (auto* tabs = qobject_cast<QTabWidget*>(&child)) {
        for (int i = 0; i < tabs->count(); ++i) pages.push_back(tabs->widget(i));
    } else if (auto* stack = qobject_cast<QStackedWidget*>(&child)) {
        for (int i = 0; i < stack->count(); ++i) pages.push_back(stack->widget(i));
    }
    return pages;
}

// The template's font at `dpi`: its point size (32768 and above taken as
// the negative size it stands for) in pixels, plus 0.5, truncated.
QFont TemplateFont(const DialogTemplate& dialogTemplate, double dpi) {
    QFont font(QString::fromStdU16String(dialogTemplate.face));
    int points = dialogTemplate.pointSize;
    // A size stored as 65527 thus becomes 9.
    if (points >= 32768) points = 65536 - points;
    // 9 points at 96 dpi give 12.5, cut to 12 pixels. At least 1 is kept because Qt takes only
    // pixel sizes above zero.
    font.setPixelSize(std::max(1, static_cast<int>(points * dpi / 72.0 + 0.5)));
    // Weight 0 means that the template named none, as in the plain form, which has no weight
    // field; 400 is the normal weight.
    const int weight = dialogTemplate.weight == 0 ? 400 : dialogTemplate.weight;
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(dialogTemplate.italic);
    return font;
}

// ---- Template bytes -------------------------------------------------------

class TemplateCursor {
public:
    // The view does not own its bytes, so they must outlive the cursor. Every reader returns false
    // when the bytes run out; as a failed read may already have moved the position, callers give
    // up at the first false.
    explicit TemplateCursor(std::string_view bytes) : m_bytes(bytes) {}

    bool U16(uint16_t& value) {
        if (m_at + 2 > m_bytes.size()) return false;
        // The low byte comes first: the bytes 34 12 (hex) give 0x1234.
        value = static_cast<uint16_t>(Byte(m_at) | Byte(m_at + 1) << 8);
        m_at += 2;
        return true;
    }
    bool I16(int& value) {
        uint16_t raw = 0;
        if (!U16(raw)) return false;
        // The cast through int16_t keeps the sign, so 0xFFFF is read as -1 and not as 65535.
        value = static_cast<int16_t>(raw);
        return true;
    }
    bool U32(uint32_t& value) {
        uint16_t low = 0, high = 0;
        if (!U16(low) || !U16(high)) return false;
        value = low | static_cast<uint32_t>(high) << 16;
        return true;
    }
    bool U8(uint8_t& value) {
        if (m_at + 1 > m_bytes.size()) return false;
        value = static_cast<uint8_t>(m_bytes[m_at++]);
        return true;
    }
    bool Skip(std::size_t count) {
        if (m_at + count > m_bytes.size()) return false;
        m_at += count;
        return true;
    }
    // A zero-terminated UTF-16 text.
    bool Text(std::u16string* text) {
        for (;;) {
            uint16_t unit = 0;
            if (!U16(unit)) return false;
            if (unit == 0) return true;
            if (text) text->push_back(static_cast<char16_t>(unit));
        }
    }
    // A 0xFFFF word and an ordinal word, or a zero-terminated text; `present`
    // tells whether it named anything.
    bool TextOrOrdinal(bool* present = nullptr) {
        uint16_t first = 0;
        if (!U16(first)) return false;
        if (present) *present = first != 0;
        if (first == 0xFFFF) return Skip(2);
        if (first == 0) return true;
        // The first unit has already been read and was not zero, so only the rest of the text is
        // left to pass over.
        return Text(nullptr);
    }
    // Counted from the start of the template: at offset 30 two bytes are skipped. The outer % 4
    // turns the 4 that an aligned offset would give into 0.
    bool AlignTo4() { return Skip((4 - m_at % 4) % 4); }

private:
    // A plain char may be signed; without the cast a byte 0xFF would widen to -1 and overwrite the
    // other bits of the word.
    unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }

    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Reads one control and leaves the cursor behind its extra data, where the next item's alignment
// starts. The fields must be read in exactly this order, also those nobody uses, because their
// sizes decide where the next one lies.
bool ReadItem(TemplateCursor& cursor, bool extended, DialogTemplate::Item& item) {
    if (!cursor.AlignTo4()) return false;
    uint32_t unused = 0;
    if (extended) {
        if (!cursor.U32(unused) || !cursor.U32(unused) || !cursor.U32(unused)) return false;  // help id, styles
    } else if (!cursor.U32(unused) || !cursor.U32(unused)) {
        return false;
    }
    if (!cursor.I16(item.x) || !cursor.I16(item.y) || !cursor.I16(item.cx) || !cursor.I16(item.cy)) return false;
    if (extended) {
        uint32_t id = 0;
        if (!cursor.U32(id)) return false;
        item.id = static_cast<int32_t>(id);
    } else {
        uint16_t id = 0;
        if (!cursor.U16(id)) return false;
        // The sign is kept so that both forms agree: 0xFFFF here and 0xFFFFFFFF in the extended
        // form are both id -1.
        item.id = static_cast<int16_t>(id);
    }
    if (!cursor.TextOrOrdinal() || !cursor.TextOrOrdinal()) return false;  // class, title
    uint16_t extra = 0;
    if (!cursor.U16(extra)) return false;
    // The length word counts only the data in the extended form, itself too in the plain one.
    const std::size_t data = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    return cursor.Skip(data);
}

}  // namespace

// ---- DialogTemplate and its module ------------------------------------------

std::optional<DialogTemplate> DialogTemplate::Parse(std::string_view bytes) {
    TemplateCursor cursor(bytes);
    DialogTemplate result;
    uint16_t version = 0, signature = 0, count = 0;
    if (!cursor.U16(version) || !cursor.U16(signature)) return std::nullopt;
    const bool extended = version == 1 && signature == 0xFFFF;
    // Reading starts again at byte 0, because the two words read above are a signature only in the
    // extended form; in the plain one they are the style.
    TemplateCursor header(bytes);
    uint32_t unused = 0;
    int x = 0, y = 0;
    if (extended) {
        // The extended form has the extended style before the style, the plain form the other way
        // round.
        if (!header.Skip(4) || !header.U32(unused) || !header.U32(result.exStyle) || !header.U32(result.style))
            return std::nullopt;
    } else if (!header.U32(result.style) || !header.U32(result.exStyle)) {
        return std::nullopt;
    }
    if (!header.U16(count) || !header.I16(x) || !header.I16(y) || !header.I16(result.cx) || !header.I16(result.cy))
        return std::nullopt;
    if (!header.TextOrOrdinal(&result.hasMenu) || !header.TextOrOrdinal() || !header.TextOrOrdinal())
        return std::nullopt;  // menu, class, title
    // The font fields exist only with this style bit. Read without it, they would swallow the
    // first bytes of the items.
    if (result.style & DS_SETFONT) {
        uint16_t points = 0;
        if (!header.U16(points)) return std::nullopt;
        result.pointSize = points;
        result.weight = 0;
        if (extended) {
            uint16_t weight = 0;
            uint8_t italic = 0, charset = 0;
            if (!header.U16(weight) || !header.U8(italic) || !header.U8(charset)) return std::nullopt;
            result.weight = weight;
            result.italic = italic != 0;
        }
        result.face.clear();
        if (!header.Text(&result.face)) return std::nullopt;
    }
    for (uint16_t i = 0; i < count; ++i) {
        DialogTemplate::Item item;
        // One item that is cut short discards the whole template, so a caller never lays out a
        // dialog from half a list.
        if (!ReadItem(header, extended, item)) return std::nullopt;
        result.items.push_back(item);
    }
    return result;
}

std::optional<DialogTemplate> DialogTemplateModule::Find(uint16_t id) const {
    const auto found = m_templates.find(id);
    if (found == m_templates.end()) return std::nullopt;
    // The bytes are parsed anew at each call. An unknown id and broken bytes both end in an empty
    // result, which callers treat as "leave the dialog as it is".
    return DialogTemplate::Parse(found->second);
}

DialogTemplateModule& TeamloginTemplates() {
    static DialogTemplateModule module;
    return module;
}

// ---- The scaler -------------------------------------------------------------

CDlgLayoutScaler::~CDlgLayoutScaler() { Restore(); }

void CDlgLayoutScaler::AddExcludedIds(const std::vector<int32_t>& ids) {
    // The ids add up over calls and Restore does not clear them. MoveChildren heeds the list; the
    // walk over a template does not.
    m_arExcludedIds.insert(m_arExcludedIds.end(), ids.begin(), ids.end());
}

bool CDlgLayoutScaler::IsExcluded(const QWidget* control) const {
    if (!control) return false;
    const int id = platform::ui::controlId(control);
    return std::find(m_arExcludedIds.begin(), m_arExcludedIds.end(), id) != m_arExcludedIds.end();
}

void CDlgLayoutScaler::Attach(QWidget* dialog, const DialogTemplateModule* module, uint16_t templateId) {
    // Must come before the members are replaced and the font is read, or the scaled font would be
    // taken for the original and a factor of 1.5 applied twice would end at 2.25.
    Restore();
    m_pDialog = dialog;
    m_bAttached = dialog != nullptr;
    m_pModule = module;
    m_nTemplateId = templateId;
    if (dialog) m_oldFont = dialog->font();
}

void CDlgLayoutScaler::Remember(QWidget* widget) {
    for (const Original& original : m_originals) {
        // Only the state before the first change counts. A second entry taken after a change would
        // make a scaled value look like the original.
        if (original.widget == widget) return;
    }
    m_originals.push_back(Original{widget, widget->geometry(), widget->font(), widget->testAttribute(Qt::WA_SetFont)});
}

void CDlgLayoutScaler::SetGeometry(QWidget* widget, const QRect& rect) {
    Remember(widget);
    widget->setGeometry(rect);
}

void CDlgLayoutScaler::SetFont(QWidget* widget, const QFont& font) {
    Remember(widget);
    widget->setFont(font);
}

void CDlgLayoutScaler::PinChildFonts(QWidget* dialog) {
    const auto pin = [this](QWidget* control) {
        if (!control->testAttribute(Qt::WA_SetFont)) SetFont(control, control->font());
    };
    for (QWidget* child : DirectChildren(*dialog)) {
        for (QWidget* page : PagesOf(*child)) {
            for (QWidget* control : DirectChildren(*page)) pin(control);
        }
        pin(child);
    }
}

void CDlgLayoutScaler::SetDialogFont(QWidget* dialog, const QFont& font) {
    // Has to run while the dialog still has its old font: a control without a font of its own
    // inherits, and asked afterwards it would report the new one.
    PinChildFonts(dialog);
    SetFont(dialog, font);
}

void CDlgLayoutScaler::ResizeClient(QWidget* dialog, int width, int height) {
    Remember(dialog);
    // Sets the size inside the window frame and leaves the position alone; a negative size becomes
    // 0.
    dialog->resize(std::max(width, 0), std::max(height, 0));
}

QFont CDlgLayoutScaler::ScaledFont(const QFont& base, double factor) {
    const double dpi = m_pDialog ? ScreenDpiOf(m_pDialog) : kUsualDpi;
    // 9 points at 96 dpi are 12 pixels, and a factor of 1.25 makes that 15.5, cut to 15. The
    // result is also kept in m_newFont, which is why some callers ignore the return value.
    const int height = static_cast<int>(PixelHeightOf(base, dpi) * factor + 0.5);
    QFont font = base;
    if (height > 0) {
        font.setPixelSize(height);
    } else {
        // Height 0 asks for the default height of the face.
        const QFont standard = QApplication::font();
        if (standard.pixelSize() > 0) {
            font.setPixelSize(standard.pixelSize());
        } else {
            font.setPointSizeF(standard.pointSizeF());
        }
    }
    m_newFont = font;
    return font;
}

void CDlgLayoutScaler::MoveChildren(QWidget* dialog, double factor, bool verticalOnly, bool setFont) {
    // With `all` false, x and width stay and only the vertical values are scaled. Position and
    // size are rounded separately: at 1.5, x 3 and width 5 become 5 and 8.
    const auto scale = [factor](const QRect& r, bool all) {
        return all ? QRect(ScaledPixels(r.x(), factor), ScaledPixels(r.y(), factor), ScaledPixels(r.width(), factor),
                           ScaledPixels(r.height(), factor))
                   : QRect(r.x(), ScaledPixels(r.y(), factor), r.width(), ScaledPixels(r.height(), factor));
    };
    for (QWidget* child : DirectChildren(*dialog)) {
        // A page's controls first, in the page's own coordinates.
        for (QWidget* page : PagesOf(*child)) {
            for (QWidget* control : DirectChildren(*page)) {
                if (IsExcluded(control)) continue;
                SetGeometry(control, scale(control->geometry(), true));
                if (setFont && m_newFont) SetFont(control, *m_newFont);
            }
        }
        // Tested only after the pages, so excluding a tab widget keeps its own rectangle but not
        // those of the controls on its pages.
        if (IsExcluded(child)) continue;
        SetGeometry(child, scale(child->geometry(), !verticalOnly));
        if (setFont && m_newFont) SetFont(child, *m_newFont);
    }
}

template <class Place>
void CDlgLayoutScaler::WalkTemplateItems(QWidget* dialog, const DialogTemplate& dialogTemplate, Place place) {
    const QList<QWidget*> children = DirectChildren(*dialog);
    // The search never goes back, so controls that share an id are paired in order: with ids -1,
    // 5, -1 the third item starts behind the control 5 and gets the second label, not the first
    // again. Children the template does not know are passed over.
    int next = 0;
    for (const DialogTemplate::Item& item : dialogTemplate.items) {
        int found = -1;
        for (int i = next; i < children.size(); ++i) {
            if (platform::ui::controlId(children[i]) == item.id) {
                found = i;
                break;
            }
        }
        // A control that cannot be found ends the walk; those before stay placed.
        if (found < 0) return;
        place(children[found], item);
        next = found + 1;
    }
}

void CDlgLayoutScaler::LayoutFromTemplate(const DialogTemplateModule& module, QWidget* dialog, uint16_t templateId,
                                          double dpi, bool shifted) {
    Attach(dialog, &module, templateId);
    if (!dialog) return;
    const std::optional<DialogTemplate> dialogTemplate = module.Find(templateId);
    // The dialog stays attached but unchanged when the template is missing or broken.
    if (!dialogTemplate) return;
    const QFont font = TemplateFont(*dialogTemplate, dpi);
    m_newFont = font;
    SetDialogFont(dialog, font);

    const QSize base = GetDialogBaseUnits(dialog, font);
    // A dialog unit is a quarter of the base width and an eighth of the base height. With base
    // units of 6 x 13, an item at 10, 10 lands at 15, 16 (16.25 cut).
    const double unitX = base.width() / 4.0;
    const double unitY = base.height() / 8.0;
    // The shifted layout moves each control 15 pixels right and 10 up and cuts fractions instead
    // of rounding: at 10.5 pixels a control goes to 11 normally and to 25 when shifted.
    const double half = shifted ? 0.0 : 0.5;
    const double offsetX = shifted ? 15.0 : 0.0;
    const double offsetY = shifted ? -10.0 : 0.0;
    ResizeClient(dialog, static_cast<int>(dialogTemplate->cx * unitX + 0.5), static_cast<int>(dialogTemplate->cy * unitY + 0.5));
    WalkTemplateItems(dialog, *dialogTemplate, [&](QWidget* control, const DialogTemplate::Item& item) {
        SetGeometry(control, QRect(static_cast<int>(item.x * unitX + offsetX + half),
                                   static_cast<int>(item.y * unitY + offsetY + half),
                                   static_cast<int>(item.cx * unitX + half), static_cast<int>(item.cy * unitY + half)));
        SetFont(control, font);
    });
}

void CDlgLayoutScaler::LayoutFromTemplateShifted(const DialogTemplateModule& module, QWidget* dialog,
                                                 uint16_t templateId, double dpi) {
    LayoutFromTemplate(module, dialog, templateId, dpi, true);
}

void CDlgLayoutScaler::LayoutFromTemplate(const DialogTemplateModule& module, QWidget* dialog, uint16_t templateId,
                                          double dpi) {
    LayoutFromTemplate(module, dialog, templateId, dpi, false);
}

void CDlgLayoutScaler::ScaleFromTemplate(const DialogTemplateModule& module, QWidget* dialog, uint16_t templateId,
                                         double fontDpi, double screenDpi, int width, int height) {
    Attach(dialog, &module, templateId);
    if (!dialog || screenDpi <= 0) return;
    const std::optional<DialogTemplate> dialogTemplate = module.Find(templateId);
    if (!dialogTemplate) return;
    const double factor = fontDpi / screenDpi;
    const QFont font = TemplateFont(*dialogTemplate, fontDpi);
    m_newFont = font;
    SetDialogFont(dialog, font);
    ResizeClient(dialog, ScaledPixels(width, factor), ScaledPixels(height, factor));
    // The template supplies only the font and the choice of controls here; the rectangles come
    // from the controls as they stand, so an item's own coordinates are not used.
    WalkTemplateItems(dialog, *dialogTemplate, [&](QWidget* control, const DialogTemplate::Item&) {
        const QRect r = control->geometry();
        SetGeometry(control, QRect(ScaledPixels(r.x(), factor), ScaledPixels(r.y(), factor),
                                   ScaledPixels(r.width(), factor), ScaledPixels(r.height(), factor)));
        SetFont(control, font);
    });
}

void CDlgLayoutScaler::ScaleByDpi(QWidget* dialog, double newDpi, double screenDpi, int width, int height) {
    Attach(dialog, nullptr, 0);
    if (!dialog || screenDpi <= 0) return;
    const double factor = newDpi / screenDpi;
    const QFont font = ScaledFont(m_oldFont, factor);
    SetDialogFont(dialog, font);
    ResizeClient(dialog, ScaledPixels(width, factor), ScaledPixels(height, factor));
    MoveChildren(dialog, factor, false, true);
}

void CDlgLayoutScaler::StretchByRatio(QWidget* dialog, double ratio, bool resizeDialog) {
    // Builds on what is attached: no Restore.
    if (!dialog) return;
    if (m_pDialog != dialog) {
        m_pDialog = dialog;
        m_bAttached = true;
        m_pModule = nullptr;
        m_nTemplateId = 0;
        m_oldFont = dialog->font();
    }
    // Starts from the font of the last layout if there is one, so repeated calls build up: 12
    // pixels stretched twice by 1.5 become 18, then 27. Only m_newFont is set, for MoveChildren to
    // hand to the controls.
    ScaledFont(m_newFont ? *m_newFont : dialog->font(), ratio);
    if (resizeDialog) ResizeClient(dialog, ScaledPixels(dialog->width(), ratio), ScaledPixels(dialog->height(), ratio));
    MoveChildren(dialog, ratio, true, true);
}

void CDlgLayoutScaler::ScaleByRatio(QWidget* dialog, double ratio, double fontDpi) {
    Attach(dialog, nullptr, 0);
    if (!dialog) return;
    // The font follows the density while the rectangles follow `ratio`, so the two may grow by
    // different amounts.
    ScaledFont(m_oldFont, fontDpi / ScreenDpiOf(dialog));
    ResizeClient(dialog, ScaledPixels(dialog->width(), ratio), ScaledPixels(dialog->height(), ratio));
    MoveChildren(dialog, ratio, false, true);
}

void CDlgLayoutScaler::ResizeByDpi(QWidget* dialog, double currentDpi, double newDpi) {
    Attach(dialog, nullptr, 0);
    if (!dialog || currentDpi <= 0) return;
    const double factor = newDpi / currentDpi;
    // Only the window's size changes; its controls and fonts keep theirs.
    ResizeClient(dialog, ScaledPixels(dialog->width(), factor), ScaledPixels(dialog->height(), factor));
}

std::optional<double> CDlgLayoutScaler::FitDensity(QWidget* dialog, double fraction) const {
    if (!dialog) return std::nullopt;
    const QScreen* screen = dialog->screen();
    if (!screen) return std::nullopt;
    const int screenHeight = screen->size().height();
    const int windowHeight = dialog->frameGeometry().height();
    // The frame's height is compared, title bar included. An empty result means that the dialog
    // fits or cannot be measured, and the callers then scale nothing.
    if (screenHeight <= 0 || windowHeight <= 0 || windowHeight <= screenHeight * fraction) return std::nullopt;
    // Screen height 1000, fraction 0.9, window 1200 and 96 dpi give 0.9 * 1000 / 1200 * 96 = 72.
    // Scaling by 72 / 96 brings the 1200 down to the allowed 900.
    return fraction * screenHeight / windowHeight * ScreenDpiOf(dialog);
}

double CDlgLayoutScaler::FitToScreen(QWidget* dialog, double fraction) {
    // Measured as the dialog stands without this scaler's changes.
    Restore();
    const std::optional<double> dpi = FitDensity(dialog, fraction);
    // 96 is returned when nothing was scaled, whatever the real density of the screen is.
    if (!dpi) return kUsualDpi;
    ResizeByDpi(dialog, ScreenDpiOf(dialog), *dpi);
    return *dpi;
}

double CDlgLayoutScaler::FitTemplateToScreen(QWidget* dialog, double fraction, uint16_t templateId) {
    // Measured as the dialog stands without this scaler's changes.
    Restore();
    const std::optional<double> dpi = FitDensity(dialog, fraction);
    if (!dpi) return kUsualDpi;
    LayoutFromTemplate(TeamloginTemplates(), dialog, templateId, *dpi);
    return *dpi;
}

void CDlgLayoutScaler::FitScaleTemplateToScreen(QWidget* dialog, double fraction, uint16_t templateId) {
    // Measured as the dialog stands without this scaler's changes.
    Restore();
    const std::optional<double> dpi = FitDensity(dialog, fraction);
    if (!dpi) return;
    // The template names the controls and the font, and the dialog's present size is the one
    // scaled. It can be read here because the dialog has just been restored.
    ScaleFromTemplate(TeamloginTemplates(), dialog, templateId, *dpi, ScreenDpiOf(dialog), dialog->width(),
                      dialog->height());
}

double CDlgLayoutScaler::FitScaleToScreen(QWidget* dialog, double fraction) {
    // Measured as the dialog stands without this scaler's changes.
    Restore();
    const std::optional<double> dpi = FitDensity(dialog, fraction);
    if (!dpi) return kUsualDpi;
    const double screenDpi = ScreenDpiOf(dialog);
    if (*dpi != screenDpi) ScaleByDpi(dialog, *dpi, screenDpi, dialog->width(), dialog->height());
    return *dpi;
}

double CDlgLayoutScaler::FitRatioToScreen(QWidget* dialog, double fraction, double ratio) {
    // Measured as the dialog stands without this scaler's changes.
    Restore();
    const std::optional<double> dpi = FitDensity(dialog, fraction);
    if (!dpi) return kUsualDpi;
    // The measurement decides whether to scale and the font's density; how far the rectangles
    // change is up to the caller's `ratio`.
    ScaleByRatio(dialog, ratio, *dpi);
    return *dpi;
}

void CDlgLayoutScaler::ScaleToDpi(QWidget* dialog, double targetDpi) {
    Restore();
    if (!dialog) return;
    const double screenDpi = ScreenDpiOf(dialog);
    // At equal densities the dialog simply stays as Restore left it.
    if (screenDpi != targetDpi) ScaleByDpi(dialog, targetDpi, screenDpi, dialog->width(), dialog->height());
}

void CDlgLayoutScaler::StretchDialog(QWidget* dialog, double ratio, bool resizeDialog) {
    if (dialog) StretchByRatio(dialog, ratio, resizeDialog);
}

void CDlgLayoutScaler::Restore() {
    if (!m_bAttached) return;
    // In the reverse order of the changes, so the dialog's own size and font
    // come back last; a font that was inherited is inherited again.
    for (auto it = m_originals.rbegin(); it != m_originals.rend(); ++it) {
        QWidget* widget = it->widget.data();
        // A widget may have been deleted since it was remembered; its entry is then passed over.
        if (!widget) continue;
        widget->setFont(it->ownFont ? it->font : QFont());
        widget->setGeometry(it->geometry);
    }
    // Without this, Remember would find the old entries at the next layout and keep outdated
    // originals.
    m_originals.clear();
    m_pDialog.clear();
    m_pModule = nullptr;
    m_nTemplateId = 0;
    m_newFont.reset();
    m_bAttached = false;
}

double CDlgLayoutScaler::FitRatio(const QWidget* window, const QRect& rect, double ratio) {
    if (!window) return 1.0;
    const QRect frame = window->frameGeometry();
    // How far the window's bottom edge lies below the allowed part of `rect`: a rect from 0 to
    // 1000 with ratio 0.9 allows 900, so a bottom edge at 1150 gives 250.
    const int overflow = static_cast<int>(frame.y() + frame.height() - (rect.y() + rect.height()) * ratio);
    if (overflow < 1) return 1.0;
    // An overflow of 250 with a height of 1000 gives 1000 / 1250 = 0.8. The result stays below 1
    // here, so the function never asks for enlargement.
    return static_cast<double>(rect.height()) / (rect.height() + overflow);
}

bool CDlgLayoutScaler::GetScreenSize(int& width, int& height) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen both outputs keep the values the caller gave them.
    if (!screen) return false;
    width = screen->size().width();
    height = screen->size().height();
    return true;
}

QSize CDlgLayoutScaler::GetDialogBaseUnits(QPaintDevice* device, const QFont& font) {
    const QFontMetrics metrics = device ? QFontMetrics(font, device) : QFontMetrics(font);
    const int extent = metrics.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // Averages the width of the 52 letters, rounded to the nearest pixel: an extent of 338 gives
    // 13 for two letters, and (13 + 1) / 2 = 7 for the average of 6.5.
    return QSize((extent / 26 + 1) / 2, metrics.height());
}
