#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPaintDevice;

// A dialog template: the layout a dialog is made from, in dialog units
// (a unit is a quarter of the font's average character width across and an
// eighth of its height down).
struct DialogTemplate {
    struct Item {
        int x = 0, y = 0, cx = 0, cy = 0;
        int32_t id = 0;
    };
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int cx = 0, cy = 0;
    bool hasMenu = false;
    // The template's font; without DS_SETFONT, 8-point "Tahoma" of weight 400.
    int pointSize = 8;
    int weight = 400;
    bool italic = false;
    std::u16string face = u"Tahoma";
    std::vector<Item> items;

    static constexpr uint32_t DS_SETFONT = 0x40;

    // Reads a DLGTEMPLATE or DLGTEMPLATEEX with its items (little-endian
    // bytes, as a module's dialog resource holds them); nullopt when the
    // bytes are not a whole template.
    static std::optional<DialogTemplate> Parse(std::string_view bytes);
};

// Dialog templates by id: what a module's dialog resources were. The
// template-driven operations of the scaler read their layouts from one.
class DialogTemplateModule {
public:
    // Adds (or replaces) the template `id`; its bytes are read on use.
    void Add(uint16_t id, std::string bytes) { m_templates[id] = std::move(bytes); }
    void Remove(uint16_t id) { m_templates.erase(id); }
    // The template `id`; nullopt when there is none or its bytes are no template.
    std::optional<DialogTemplate> Find(uint16_t id) const;

private:
    std::map<uint16_t, std::string> m_templates;
};

// The user client's own dialog templates, which the screen-fit wrappers use.
// Its dialogs are made in code, so it holds only what is added to it.
DialogTemplateModule& TeamloginTemplates();

// Rescales a live dialog made for one screen to another, in the ways the
// user client's dialogs have used. Every operation that attaches a dialog
// first restores one attached earlier (but StretchByRatio, which builds on
// it), then resizes the dialog's client area, moves and resizes its
// controls and gives them a new font, by a factor taken from a ratio, two
// pixel densities (dots per logical inch of the dialog's screen), or the
// dialog template and a density. Scaled values are value x factor + 0.5,
// truncated toward zero.
//
// The template-free operations handle the dialog's direct children and,
// for a child that holds pages (a QTabWidget or QStackedWidget), the pages'
// direct children; controls whose id (platform/ui's control id) is
// excluded keep their geometry and font (an excluded page holder's pages
// are still handled). Restore, and the destructor, put back every geometry
// and font the scaler changed. Application thread only.
class CDlgLayoutScaler {
public:
    CDlgLayoutScaler() = default;
    // Runs Restore.
    ~CDlgLayoutScaler();
    CDlgLayoutScaler(const CDlgLayoutScaler&) = delete;
    CDlgLayoutScaler& operator=(const CDlgLayoutScaler&) = delete;

    // Lays the dialog out from template `templateId` of `module` with the
    // template's font at `dpi`: the client size is the template's, converted
    // with the new font's base units, plus 0.5; each item's control goes to
    // (x × baseX ÷ 4 + 15, y × baseY ÷ 8 − 10) with its converted size, all
    // truncated without adding 0.5. The font goes to the dialog and every
    // control. An unknown template leaves the dialog as it is.
    void LayoutFromTemplateShifted(const DialogTemplateModule& module, QWidget* dialog, uint16_t templateId,
                                   double dpi);
    // The same without the offsets, every value plus 0.5.
    void LayoutFromTemplate(const DialogTemplateModule& module, QWidget* dialog, uint16_t templateId, double dpi);
    // The template's font at `fontDpi`; the client size `width` x `height`
    // and each template item's current rectangle scaled by fontDpi ÷ screenDpi.
    void ScaleFromTemplate(const DialogTemplateModule& module, QWidget* dialog, uint16_t templateId, double fontDpi,
                           double screenDpi, int width, int height);
    // The dialog's font, the client size `width` x `height` and every control
    // scaled by newDpi ÷ screenDpi; the font goes to the dialog and controls.
    void ScaleByDpi(QWidget* dialog, double newDpi, double screenDpi, int width, int height);
    // Builds on the scaler's new font (or the dialog's): the controls' font
    // scaled by `ratio`; page controls scaled in all four values, the other
    // controls in top and height only; the client size too when `resizeDialog`.
    void StretchByRatio(QWidget* dialog, double ratio, bool resizeDialog);
    // The client size and every control scaled by `ratio`; the controls get
    // the dialog's font scaled by fontDpi ÷ the screen's density (a height of
    // 0 stands for the application's default size). A null dialog does nothing.
    void ScaleByRatio(QWidget* dialog, double ratio, double fontDpi);
    // Only the client size, scaled by newDpi ÷ currentDpi.
    void ResizeByDpi(QWidget* dialog, double currentDpi, double newDpi);

    // Screen fits. Each acts only when the dialog exists, its screen's size
    // is known and the dialog's window is taller than `fraction` of the
    // screen's height; the new density is then fraction × screen height ÷
    // window height × the screen's density, which the answer gives (else 96).
    double FitToScreen(QWidget* dialog, double fraction);                           // ResizeByDpi
    double FitTemplateToScreen(QWidget* dialog, double fraction, uint16_t templateId);  // LayoutFromTemplate
    void FitScaleTemplateToScreen(QWidget* dialog, double fraction, uint16_t templateId);  // ScaleFromTemplate
    double FitScaleToScreen(QWidget* dialog, double fraction);  // ScaleByDpi, unless the densities are equal
    double FitRatioToScreen(QWidget* dialog, double fraction, double ratio);  // ScaleByRatio

    // ScaleByDpi to `targetDpi` from the screen's density when they differ.
    void ScaleToDpi(QWidget* dialog, double targetDpi);
    void ScaleWindowToDpi(QWidget* dialog, double targetDpi) { ScaleToDpi(dialog, targetDpi); }
    // StretchByRatio when the dialog exists.
    void StretchDialog(QWidget* dialog, double ratio, bool resizeDialog);

    // Adds ids that the template-free operations leave alone; they stay for
    // the scaler's life.
    void AddExcludedIds(const std::vector<int32_t>& ids);

    // Puts back the font the dialog had and every geometry and font the
    // scaler changed, deletes the new font and detaches. Does nothing when
    // no dialog is attached.
    void Restore();

    // True when the control's id is excluded (false for null).
    bool IsExcluded(const QWidget* control) const;

    // The font given to the controls, while a dialog is attached.
    const std::optional<QFont>& NewFont() const { return m_newFont; }

    // The shrink factor that makes `window` end within `rect` × `ratio`:
    // 1.0 when its bottom overflows by less than one pixel, else
    // rect height ÷ (rect height + overflow).
    static double FitRatio(const QWidget* window, const QRect& rect, double ratio);
    // The primary screen's size in pixels; false when there is no screen.
    static bool GetScreenSize(int& width, int& height);
    // The dialog base units of `font` on `device` (null: the screen): baseX
    // is (the width of the 52 Latin letters ÷ 26 + 1) ÷ 2, baseY the
    // font's height.
    static QSize GetDialogBaseUnits(QPaintDevice* device, const QFont& font);

private:
    // Restores an earlier dialog and attaches `dialog`.
    void Attach(QWidget* dialog, const DialogTemplateModule* module, uint16_t templateId);
    // Records a widget's geometry and font before its first change.
    void Remember(QWidget* widget);
    void SetGeometry(QWidget* widget, const QRect& rect);
    void SetFont(QWidget* widget, const QFont& font);
    // Gives the dialog a font without its controls inheriting it: a control
    // that inherits the dialog's font keeps the font it shows (as a window's
    // font reaches none of its children on Windows).
    void SetDialogFont(QWidget* dialog, const QFont& font);
    void PinChildFonts(QWidget* dialog);
    void ResizeClient(QWidget* dialog, int width, int height);
    // The dialog's font scaled by `factor`, remembered as the new font.
    QFont ScaledFont(const QFont& base, double factor);
    // Lays the template's items out: `place` gives each control's rectangle.
    template <class Place>
    void WalkTemplateItems(QWidget* dialog, const DialogTemplate& dialogTemplate, Place place);
    // Scales the controls (and page controls) by `factor` in the given values.
    // With `verticalOnly`, controls that are no page's keep their left and width.
    void MoveChildren(QWidget* dialog, double factor, bool verticalOnly, bool setFont);
    void LayoutFromTemplate(const DialogTemplateModule& module, QWidget* dialog, uint16_t templateId, double dpi,
                            bool shifted);
    // The density the wrappers scale to, or nullopt when they leave the dialog.
    std::optional<double> FitDensity(QWidget* dialog, double fraction) const;

    struct Original {
        QPointer<QWidget> widget;
        QRect geometry;
        QFont font;
        bool ownFont = false;
    };

    QPointer<QWidget> m_pDialog;
    bool m_bAttached = false;
    const DialogTemplateModule* m_pModule = nullptr;
    uint16_t m_nTemplateId = 0;
    QFont m_oldFont;
    std::optional<QFont> m_newFont;
    std::vector<int32_t> m_arExcludedIds;
    std::vector<Original> m_originals;
};
