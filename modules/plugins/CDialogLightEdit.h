#pragma once

#include "database/DbObjectId.h"
#include "platform/ui/Dialog.h"

#include <array>

class HvDbDatabase;

// The light-editing dialog (template 4003, "EditDialog"): every value of the
// working database's main, fill and back light in an edit box with a spin
// control beside it, and a light-type combo box per light. Each spin step,
// type change and reset is written to the lights at once and the scene
// redrawn. Made modeless by EDITLIGHT; it deletes itself when it is closed.
class CDialogLightEdit : public platform::ui::Dialog {
public:
    // The values of one light in the dialog's order: X, Y, Z, V, H, diffuse
    // R G B, ambient R G B, specular R G B, direction X Y Z, cut-off, exponent.
    static constexpr int kValueCount = 19;
    struct LightValues {
        std::array<double, kValueCount> values{};
        int type = 0;
        DbObjectId id;
    };
    // The three lights, in column order.
    enum Column { kMain = 0, kFill = 1, kBack = 2 };

    // Reads the three lights of the working database (zeros without one, or
    // for a light that is not set or not a light) and builds the controls.
    CDialogLightEdit();

    const LightValues& light(int column) const { return mLights[column]; }
    double step() const { return mStep; }
    // The database the dialog was opened on (null without one).
    HvDbDatabase* database() const { return mDatabase; }

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    bool onCommand(int id, int notifyCode) override;
    bool onNotify(int id, int code, intptr_t lParam) override;
    bool doDataExchange(bool saveAndValidate) override;

private:
    void readLights();
    void buildControls();
    // Writes the values to the lights while the database the dialog was
    // opened on is still the working one, then runs "redrawall".
    void applyLights();
    void reset();

    std::array<LightValues, 3> mLights{};
    double mStep = 100;
    HvDbDatabase* mDatabase = nullptr;
};
