#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/draw/DrawTypes.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <utility>

class QPushButton;

namespace platform::ui {

class WindowMessageEvent;

// Window styles of the system's dialog templates that a dialog made in code
// keeps (setWindowStyle).
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t DS_MODALFRAME = 0x00000080;
inline constexpr uint32_t DS_CENTER = 0x00000800;

// Notification code of a button click in WM_COMMAND (high word of wParam).
inline constexpr uint16_t BN_CLICKED = 0;
// Notification code of a combo box whose selection the user changed.
inline constexpr uint16_t CBN_SELCHANGE = 1;

// The dialog base units of a template without a font of its own (the
// system font): 8 by 16 pixels, so one dialog unit is 2 by 2 pixels.
inline constexpr draw::Size kSystemDialogBaseUnits{8, 16};

// A dialog made in code, as the system's dialogs made from templates were:
// child controls are addressed by numeric id (item(1023)), an
// initialisation hook runs once before the dialog first shows, and the
// dialog ends with a result code that a modal run (doModal, runModal)
// answers. Button clicks, Enter, Escape and the close box reach the dialog
// as WM_COMMAND through the window-message path, as on Windows: the id in
// the low word (IDOK for Enter without a default button, IDCANCEL for
// Escape and the close box), the notification code in the high word and the
// control as lParam; onCommand handles them, by default IDOK with onOK and
// IDCANCEL with onCancel. Application thread only.
class PLATFORM_UI_API Dialog : public QDialog {
public:
    // `templateId` names the template the dialog stands for (0: none); it is
    // kept for the records of modal runs.
    explicit Dialog(QWidget* parent = nullptr, int templateId = 0);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    int templateId() const { return m_templateId; }

    // Runs the dialog modally (runModal) and answers the code it ended with.
    virtual int doModal();
    // Ends the dialog with `code`: a modal run answers it, a modeless dialog
    // is hidden. Called from the initialisation hook, the dialog never shows.
    void endDialog(int code);
    // Runs the initialisation hook unless it has run. Answers the code when
    // the hook ended the dialog, else nullopt (the dialog may show).
    std::optional<int> initialize();
    // True once the initialisation hook has run.
    bool isInitialized() const { return m_initialized; }

    // Applies the caption and frame of a template's style: a caption bar
    // with WS_CAPTION (a close box with WS_SYSMENU), no frame at all without.
    void setWindowStyle(uint32_t style);

    // The control with the id, or null.
    QWidget* item(int id) const;
    // The text of the control with the id (buttons, labels, line and text
    // edits, combo boxes); empty for other controls or none.
    QString itemText(int id) const;
    // Sets the text of such a control; false when it has none.
    bool setItemText(int id, const QString& text);
    // Enables or disables, shows or hides the control; false when there is none.
    bool enableItem(int id, bool enable);
    bool showItem(int id, bool show);
    // The check state of a check box or radio button: 0 clear, 1 checked,
    // 2 indeterminate; 0 for other controls.
    int isButtonChecked(int id) const;
    // Sets it; false when the control is no check box or radio button.
    bool checkButton(int id, int state);

    // Makes `control` a child control with the id at `rect` (client
    // pixels). A button's clicks then reach the dialog as WM_COMMAND
    // (BN_CLICKED), a combo box's selection by the user as WM_COMMAND
    // (CBN_SELCHANGE). Answers the control.
    QWidget* placeControl(QWidget* control, int id, const draw::Rect& rect);
    // Makes a control of type C (constructed from `args`) and places it.
    template <class C, class... Args>
    C* addControl(int id, const draw::Rect& rect, Args&&... args) {
        auto* control = new C(std::forward<Args>(args)...);
        placeControl(control, id, rect);
        return control;
    }
    // A push button; with `isDefault` it is the button that Enter presses.
    QPushButton* addButton(int id, const QString& text, const draw::Rect& rect, bool isDefault = false);

    // The dialog base units (kSystemDialogBaseUnits unless set).
    draw::Size baseUnits() const { return m_baseUnits; }
    void setBaseUnits(draw::Size units) { m_baseUnits = units; }
    // A rectangle of dialog units in pixels: x by cx / 4, y by cy / 8, rounded.
    draw::Rect mapDialogRect(const draw::Rect& dialogUnits) const;

    void setVisible(bool visible) override;
    // Qt's own ways of ending a dialog reach onCommand as IDOK and IDCANCEL.
    void accept() override;
    void reject() override;

protected:
    // The initialisation hook. By default it moves the variables' values into
    // the controls (updateData(false)) and answers true. The answer says
    // whether the first control is to take the focus.
    virtual bool onInitDialog();
    // IDOK: by default takes the controls' values (updateData(true)) and, when
    // they are valid, ends the dialog with IDOK.
    virtual void onOK();
    // IDCANCEL: by default ends the dialog with IDCANCEL.
    virtual void onCancel();
    // A WM_COMMAND; answers whether it was handled.
    virtual bool onCommand(int id, int notifyCode);
    // A WM_NOTIFY from the control `id` with the notification code and the
    // message's lParam (the control's notification record); answers whether
    // it was handled. Nothing is handled by default.
    virtual bool onNotify(int id, int code, intptr_t lParam);
    // A window message for the dialog; answers whether it was handled (the
    // result goes through message.setResult). By default WM_COMMAND goes to
    // onCommand and WM_CLOSE is the close box.
    virtual bool onWindowMessage(WindowMessageEvent& message);
    // Moves values between the dialog's variables and its controls: into the
    // controls, or (saveAndValidate) out of them, answering false when a
    // value is invalid. By default there is nothing to move.
    virtual bool doDataExchange(bool saveAndValidate);
    bool updateData(bool saveAndValidate);

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void sendCommand(int id, uint16_t notifyCode, QObject* control);
    // The id Enter sends: the default push button's, else IDOK.
    int defaultCommandId() const;

    int m_templateId = 0;
    bool m_initialized = false;
    bool m_inInitialization = false;
    std::optional<int> m_endedInInitialization;
    draw::Size m_baseUnits = kSystemDialogBaseUnits;
};

}  // namespace platform::ui
