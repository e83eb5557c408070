/*
 * Edits the main, fill and back lights of the working database, with one column for each light and
 * one row for each value. The constructor reads the lights into mLights, and from then on that
 * array is the state in the middle: doDataExchange moves it to and from the edit boxes, and
 * applyLights writes it to the database and redraws. Spin buttons, type lists and the reset button
 * change it and apply it at once. Control ids, row labels, range notes and value indices share one
 * row order, so a new row has to be added to all of them.
 */
#include "modules/plugins/CDialogLightEdit.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/RkGsView.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "modules/plugins/Murokit.h"
#include "platform/ui/DialogControls.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvSpLight.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using platform::draw::Rect;

struct LightControlIds {
    int edit;
    int spin;
};

// Edit box and spin control of each value (rows) of each light (main, fill, back).
constexpr LightControlIds kLightControls[CDialogLightEdit::kValueCount][3] = {
    {{4009, 4004}, {4031, 4010}, {4036, 4016}},  // X
    {{4030, 4005}, {4035, 4011}, {4040, 4017}},  // Y
    {{4028, 4006}, {4033, 4012}, {4038, 4018}},  // Z
    {{4029, 4007}, {4034, 4013}, {4039, 4019}},  // V
    {{4027, 4008}, {4032, 4014}, {4037, 4020}},  // H
    {{4022, 4045}, {4054, 4063}, {4072, 4081}},  // diffuse R
    {{4025, 4048}, {4057, 4066}, {4075, 4084}},  // diffuse G
    {{4042, 4051}, {4060, 4069}, {4078, 4087}},  // diffuse B
    {{4023, 4046}, {4055, 4064}, {4073, 4082}},  // ambient R
    {{4026, 4049}, {4058, 4067}, {4076, 4085}},  // ambient G
    {{4043, 4052}, {4061, 4070}, {4079, 4088}},  // ambient B
    {{4024, 4047}, {4056, 4065}, {4074, 4083}},  // specular R
    {{4041, 4050}, {4059, 4068}, {4077, 4086}},  // specular G
    {{4044, 4053}, {4062, 4071}, {4080, 4089}},  // specular B
    {{4098, 4101}, {4104, 4107}, {4110, 4113}},  // direction X
    {{4099, 4102}, {4105, 4108}, {4111, 4114}},  // direction Y
    {{4100, 4103}, {4106, 4109}, {4112, 4115}},  // direction Z
    {{4116, 4117}, {4118, 4119}, {4120, 4121}},  // cut-off
    {{4122, 4123}, {4124, 4125}, {4126, 4127}},  // exponent
};
// In column order, like the ids above, so the index of a list is also the index of its light in
// mLights.
constexpr int kTypeCombos[3] = {4090, 4091, 4092};
constexpr int kStepEdit = 4021;
constexpr int kApplyStepButton = 4015;
constexpr int kResetButton = 4093;

// Row labels (the colour and direction rows name their component) and range notes.
const wchar_t* const kLightRowLabels[CDialogLightEdit::kValueCount] = {
    L"X:",         L"Y:",         L"Z:",         L"V:",         L"H:",         L"D漫反射 R",  L"D漫反射 G",
    L"D漫反射 B",  L"A环境光 R",  L"A环境光 G",  L"A环境光 B",  L"S镜面光 R",  L"S镜面光 G",  L"S镜面光 B",
    L"聚光灯dir X", L"聚光灯dir Y", L"聚光灯dir Z", L"SpotCutOff", L"SpotExponent"};

const wchar_t* lightRangeNote(int row) {
    // The limits follow the row order: 5 to 13 are the three colours, 14 to 16 the direction, 17
    // and 18 the spot values. Rows 0 to 4 have no range to show.
    if (row >= 5 && row <= 13) return L"(0.0~1.0)";
    if (row >= 14 && row <= 16) return L"(-1.0~1.0)";
    if (row >= 17) return L"(0.0~360.0)";
    return L"";
}

// Values index of the point triples of a light.
constexpr int kDiffuse = 5;
// A triple takes three rows from its index on, so kAmbient covers rows 8, 9 and 10 and the next
// triple starts at 11.
constexpr int kAmbient = 8;
constexpr int kSpecular = 11;
constexpr int kDirection = 14;
constexpr int kCutOff = 17;
constexpr int kExponent = 18;

// The inverse of pointAt. Both touch three values from `at` on, so with 19 values `at` may be at
// most 16.
void copyPoint(std::array<double, CDialogLightEdit::kValueCount>& values, int at, const RkGePoint& point) {
    values[at] = point.x;
    values[at + 1] = point.y;
    values[at + 2] = point.z;
}

RkGePoint pointAt(const std::array<double, CDialogLightEdit::kValueCount>& values, int at) {
    return RkGePoint(values[at], values[at + 1], values[at + 2]);
}

DbObjectId lightIdOf(HvDbDatabase* database, int column) {
    switch (column) {
    case CDialogLightEdit::kMain: return database->getMainLight();
    case CDialogLightEdit::kFill: return database->getSuppLight();
    // The default stands for the back light, the third column.
    default: return database->getBackLight();
    }
}

}  // namespace

CDialogLightEdit::CDialogLightEdit() : platform::ui::Dialog(nullptr, 4003) {
    setObjectName(QStringLiteral("CDialogLightEdit"));
    setWindowTitle(QStringLiteral("EditDialog"));
    setWindowStyle(platform::ui::WS_POPUP | platform::ui::WS_CAPTION | platform::ui::WS_SYSMENU);
    // The lights are read before the window is set up, because onInitDialog already needs their
    // types for the lists.
    readLights();
    buildControls();
}

void CDialogLightEdit::readLights() {
    // Kept for applyLights, which compares it with the working database of that moment.
    mDatabase = dbHostApplicationServices()->workingDatabase();
    if (!mDatabase) return;
    for (int column = 0; column < 3; ++column) {
        LightValues& light = mLights[column];
        light.id = lightIdOf(mDatabase, column);
        RkDbObject* object = nullptr;
        // The null id is tested first, so the open is tried only for a light that exists. A light
        // that cannot be opened keeps its initial values, and its column is shown all the same.
        if (light.id.isNull() || hvdbOpenRkDbEntity(object, light.id, KtDb::kForRead, false) != Vand::eOk) {
            if (object) object->close();
            continue;
        }
        if (HvSpLight* lamp = HvSpLight::cast(object)) {
            // Fills rows 0 to 2 only. Rows 3 and 4 (V and H) are not read from the light; they are
            // used just for the placement matrix in applyLights.
            copyPoint(light.values, 0, lamp->GetPosition());
            copyPoint(light.values, kAmbient, lamp->GetLightAmbint());
            copyPoint(light.values, kDiffuse, lamp->GetLightDiffuse());
            copyPoint(light.values, kSpecular, lamp->GetLightSpe());
            copyPoint(light.values, kDirection, lamp->GetDirection());
            light.values[kCutOff] = lamp->GetCutOff();
            light.values[kExponent] = lamp->GetExponent();
            light.type = lamp->GetLightType();
        }
        // Reached for an object of another class too: whatever was opened is closed before the
        // next light.
        object->close();
    }
}

void CDialogLightEdit::buildControls() {
    setFixedSize(QSize(mapDialogRect(Rect{0, 0, 563, 412}).right, mapDialogRect(Rect{0, 0, 563, 412}).bottom));
    const wchar_t* const headings[3] = {L"主光源", L"补光源", L"背光源"};
    constexpr int kRowHeight = 16;
    constexpr int kTop = 28;
    for (int column = 0; column < 3; ++column) {
        // The columns start at 70, 220 and 370.
        const int left = 70 + column * 150;
        placeControl(new QLabel(QString::fromWCharArray(headings[column])), 0, mapDialogRect(Rect{left, 14, left + 80, 24}));
        for (int row = 0; row < kValueCount; ++row) {
            const int top = kTop + row * kRowHeight;
            addControl<QLineEdit>(kLightControls[row][column].edit, mapDialogRect(Rect{left, top, left + 70, top + 12}));
            addControl<platform::ui::SpinButton>(kLightControls[row][column].spin,
                                                 mapDialogRect(Rect{left + 70, top, left + 80, top + 12}));
        }
        // Nineteen rows of 16 below 28 put the lists at 332. Their 60 units end at 392, where the
        // step box and the buttons begin.
        const int top = kTop + kValueCount * kRowHeight;
        addControl<QComboBox>(kTypeCombos[column], mapDialogRect(Rect{left, top, left + 80, top + 60}));
    }
    for (int row = 0; row < kValueCount; ++row) {
        const int top = kTop + row * kRowHeight + 2;
        placeControl(new QLabel(QString::fromWCharArray(kLightRowLabels[row])), 0, mapDialogRect(Rect{4, top, 66, top + 10}));
        placeControl(new QLabel(QString::fromWCharArray(lightRangeNote(row))), 0,
                     mapDialogRect(Rect{515, top, 560, top + 10}));
    }
    const int typeTop = kTop + kValueCount * kRowHeight + 2;
    placeControl(new QLabel(QStringLiteral("灯光类型")), 0, mapDialogRect(Rect{4, typeTop, 66, typeTop + 10}));
    addButton(kResetButton, QStringLiteral("重置"), mapDialogRect(Rect{4, 2, 54, 14}));
    const int bottom = 392;
    addControl<QLineEdit>(kStepEdit, mapDialogRect(Rect{70, bottom, 140, bottom + 12}));
    addButton(kApplyStepButton, QStringLiteral("步长应用"), mapDialogRect(Rect{145, bottom, 205, bottom + 14}));
    addButton(platform::IDOK, QStringLiteral("确定"), mapDialogRect(Rect{400, bottom, 450, bottom + 14}), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消"), mapDialogRect(Rect{460, bottom, 510, bottom + 14}));
}

bool CDialogLightEdit::onInitDialog() {
    for (int column = 0; column < 3; ++column) {
        auto* combo = qobject_cast<QComboBox*>(item(kTypeCombos[column]));
        if (!combo) continue;
        // The position in the list is the light's type: it is stored in mLights and later cast to
        // LightType. The entries must therefore keep the order of that enumeration.
        combo->addItem(QStringLiteral("平行光源"));
        combo->addItem(QStringLiteral("聚光灯"));
        combo->addItem(QStringLiteral("点光源"));
        combo->setCurrentIndex(mLights[column].type);
    }
    return platform::ui::Dialog::onInitDialog();
}

bool CDialogLightEdit::doDataExchange(bool save) {
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < kValueCount; ++row) {
            // Stops at the first box that fails. When reading, the values before it have then been
            // taken over, while those after it and the step keep what they had.
            if (!platform::ui::exchangeNumber(*this, save, kLightControls[row][column].edit, mLights[column].values[row]))
                return false;
        }
    }
    return platform::ui::exchangeNumber(*this, save, kStepEdit, mStep);
}

void CDialogLightEdit::onOK() {
    platform::ui::Dialog::onOK();
    // The window is never shown again: a closed dialog goes.
    if (!isVisible()) deleteLater();
}

// Cancelling needs no check of the window. The deletion waits for the event loop, so the object is
// still there while its own handler returns.
void CDialogLightEdit::onCancel() {
    platform::ui::Dialog::onCancel();
    deleteLater();
}

bool CDialogLightEdit::onCommand(int id, int notifyCode) {
    if (id == kApplyStepButton && notifyCode == platform::ui::BN_CLICKED) {
        // Takes the new step and the other boxes into the members. The lights in the database
        // change only with the next applyLights.
        updateData(true);
        return true;
    }
    if (id == kResetButton && notifyCode == platform::ui::BN_CLICKED) {
        reset();
        return true;
    }
    for (int column = 0; column < 3; ++column) {
        if (id != kTypeCombos[column] || notifyCode != platform::ui::CBN_SELCHANGE) continue;
        auto* combo = qobject_cast<QComboBox*>(item(id));
        // The index is -1 while nothing is selected; the light then keeps its type.
        if (combo && combo->currentIndex() >= 0) mLights[column].type = combo->currentIndex();
        applyLights();
        return true;
    }
    return platform::ui::Dialog::onCommand(id, notifyCode);
}

bool CDialogLightEdit::onNotify(int id, int code, intptr_t lParam) {
    // The code is checked before lParam is touched, since only this notification is known to carry
    // an NmUpDown.
    if (code != platform::ui::UDN_DELTAPOS) return false;
    const auto* record = reinterpret_cast<const platform::ui::NmUpDown*>(lParam);
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < kValueCount; ++row) {
            if (kLightControls[row][column].spin != id) continue;
            // The sign is turned round: a delta of -1 raises the value by one step and +1 lowers
            // it. With a step of 0.5, a value of 2 becomes 2.5 on -1.
            if (record->delta == -1)
                mLights[column].values[row] += mStep;
            else if (record->delta == 1)
                mLights[column].values[row] -= mStep;
            // Writes every box from the members, so typed text that was not read in yet gives way
            // to the stored values.
            updateData(false);
            applyLights();
            return true;
        }
    }
    return false;
}

void CDialogLightEdit::reset() {
    // Without a view there is no up direction to take, and the lights stay as they are.
    RkGsView* view = hvgsGetGsView(0, 0);
    if (!view) return;
    RkGeVector up;
    view->upVector(up);
    // Places the main light at the reversed up vector of the view: an up of (0, 1, 0) gives the
    // position (0, -1, 0). The other values and the other two lights are not reset.
    mLights[kMain].values[0] = -up.x;
    mLights[kMain].values[1] = -up.y;
    mLights[kMain].values[2] = -up.z;
    updateData(false);
    applyLights();
}

void CDialogLightEdit::applyLights() {
    // After the document changed, the ids name objects of another database.
    if (!mDatabase || dbHostApplicationServices()->workingDatabase() != mDatabase) return;
    for (const LightValues& light : mLights) {
        const auto& v = light.values;
        const RkGeMatrix placement = Get_XYZ_VH_Mat1(v[0], v[1], v[2], v[3], v[4]);
        RkDbObject* object = nullptr;
        // Each light is opened for writing on its own, so one that is missing or cannot be opened
        // does not keep the others from being written.
        if (light.id.isNull() || hvdbOpenRkDbEntity(object, light.id, KtDb::kForWrite, false) != Vand::eOk) {
            if (object) object->close();
            continue;
        }
        HvSpLight* lamp = HvSpLight::cast(object);
        if (!lamp) {
            object->close();
            continue;
        }
        // The transform comes before the setters, so position and direction end up exactly as the
        // boxes show them, whatever the matrix did to them. In the other order it would act on the
        // values just set.
        lamp->transformBy(placement);
        lamp->SetPosition(pointAt(v, 0));
        lamp->SetLightDiffuse(pointAt(v, kDiffuse));
        lamp->SetLightAmbint(pointAt(v, kAmbient));
        lamp->SetLightSpe(pointAt(v, kSpecular));
        lamp->SetLightType(static_cast<LightType>(light.type));
        lamp->SetDirection(pointAt(v, kDirection));
        lamp->SetSpotCutoff(v[kCutOff]);
        lamp->SetSpotExponent(v[kExponent]);
        // Closed as the entity it is: the change joins the modified entities,
        // which the scene draws anew. Closed as a mere object it only had its
        // look refreshed, and the scene kept the light as it was.
        lamp->close();
    }
    // Redraws once, after all the lights are closed.
    hvedCommand(L"redrawall");
}
