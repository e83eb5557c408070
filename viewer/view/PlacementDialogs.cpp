/*
 * Builds the modal forms that ask for an offset, a rotation, a scale, a numbering rule or an
 * outline angle, and turns the accepted text into values for the caller. The placement forms share
 * one base, which pairs control ids with its own number members; the derived constructors only
 * choose the pairs and lay out the rows. A caller fills the extents before running such a form and
 * reads the matrix after OK. The rule and outline forms stand apart with their own exchange, and
 * the outline angle is kept in an ini file between runs. All of them read numbers through the same
 * strict reader.
 */
#include "viewer/view/PlacementDialogs.h"

#include "viewer/common/PlacementGeometry.h"

#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/DialogFrame.h"

#include <QLabel>
#include <QLineEdit>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace {

// In the units that mapDialogRect takes. A row of 14 and a gap of 4 give the step of 18 that the
// derived dialogs use for their tops: 14, 32, 50, 68, 86.
constexpr int kPlacementLabelWidth = 80;
constexpr int kPlacementEditWidth = 90;
constexpr int kPlacementRowHeight = 14;

// The text of a field with blanks at both ends removed, narrowed; nullopt
// when it holds anything but ASCII.
std::optional<std::string> asciiFieldText(const QString& text) {
    const QString trimmed = text.trimmed();
    std::string narrow;
    for (const QChar c : trimmed) {
        // Refused, not narrowed: a full-width digit one is U+FF11, and the cast to char would keep
        // only 0x11.
        if (c.unicode() > 0x7F) return std::nullopt;
        narrow += char(c.unicode());
    }
    return narrow;
}

// The whole text read as a number in the C locale's form.
template <typename Number>
std::optional<Number> readWholeNumber(const QString& text) {
    const std::optional<std::string> narrow = asciiFieldText(text);
    if (!narrow || narrow->empty()) return std::nullopt;
    const char* begin = narrow->data();
    const char* end = begin + narrow->size();
    // std::from_chars takes a minus sign but no plus, so "+5" would fail without this step. A lone
    // "+" leaves an empty range and is refused below.
    if (*begin == '+') ++begin;
    Number value{};
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Text left over refuses the whole field: "12abc" fails, and so does "2.5" when an integer is
    // read, because reading stops at the point. A number too large for the type arrives here as an
    // error.
    if (error != std::errc() || stop != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        // std::from_chars reads "inf" and "nan" as valid doubles, so they have to be turned away
        // separately.
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

QString placementNumberText(double value) {
    char text[40];
    // Fifteen significant digits show 0.1 as "0.1", where seventeen would show
    // 0.10000000000000001. The longest result, with sign, point and exponent, is well under 40
    // characters.
    std::snprintf(text, sizeof text, "%.15g", value);
    return QString::fromLatin1(text);
}

// Tells the user that the field holds no number and puts the focus on it.
void refuseField(platform::ui::Dialog& dialog, int id, const wchar_t* text) {
    platform::messageBox(text, dialog.windowTitle().toStdWString(), platform::MB_OK | platform::MB_ICONEXCLAMATION,
                         &dialog);
    // Done after the message box has closed, so the user returns straight to the field to correct.
    if (QWidget* field = dialog.item(id)) field->setFocus();
}

// True when the corners of `box` stay finite numbers once placed by
// `matrix`. A box whose own corners are not finite cannot be judged and
// passes.
bool placedBoxStaysFinite(const RkDbExtents& box, const RkGeMatrix& matrix) {
    const auto finite = [](const RkGePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    const RkGePoint low = box.minPoint();
    const RkGePoint high = box.maxPoint();
    if (!finite(low) || !finite(high)) return true;
    // The three bits of the counter choose low or high for x, y and z: corner 5, binary 101, takes
    // high x, low y, high z. Eight corners are enough, as an affine matrix keeps the rest of the
    // box between their images.
    for (int corner = 0; corner < 8; ++corner) {
        RkGePoint placed((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z);
        placed.transformBy(matrix);
        if (!finite(placed)) return false;
    }
    return true;
}

void addOkCancel(platform::ui::Dialog& dialog, int top) {
    dialog.addButton(platform::IDOK, QStringLiteral("确定"), dialog.mapDialogRect({60, top, 110, top + 14}), true);
    dialog.addButton(platform::IDCANCEL, QStringLiteral("取消"), dialog.mapDialogRect({120, top, 170, top + 14}));
}

}  // namespace

RkPlacementDialog::RkPlacementDialog(QWidget* parent, int templateId, const wchar_t* caption,
                                     std::vector<NumberField> fields, bool rotatesAboutExtents)
    : Dialog(parent, templateId), m_fields(std::move(fields)), m_rotatesAboutExtents(rotatesAboutExtents) {
    // Taken from m_fields because the parameter has been moved from. Three fields give 30 + 3 * 18
    // = 84 with the buttons at 64, just where a third row starting at 50 ends.
    const int height = 30 + int(m_fields.size()) * (kPlacementRowHeight + 4);
    platform::ui::applyTemplateFrame(*this, QString::fromWCharArray(caption), platform::ui::kModalFrameStyle,
                                     {190, height});
    addOkCancel(*this, height - 20);
}

void RkPlacementDialog::addNumberField(const wchar_t* label, int id, int top) {
    addControl<QLabel>(0, mapDialogRect({7, top + 2, 7 + kPlacementLabelWidth, top + kPlacementRowHeight}),
                       QString::fromStdWString(label));
    auto* field = addControl<QLineEdit>(id, mapDialogRect({10 + kPlacementLabelWidth, top,
                                                          10 + kPlacementLabelWidth + kPlacementEditWidth,
                                                          top + kPlacementRowHeight}));
    // The buttons were made before the fields: the fields come first in the
    // tab order, top to bottom, then 确定 and 取消.
    QWidget* ok = item(platform::IDOK);
    QWidget* cancel = item(platform::IDCANCEL);
    if (ok && cancel) {
        // Repeated for each new field: after X the order is X, OK, Cancel; adding Y puts it last,
        // and these two calls move the buttons behind it again.
        QWidget::setTabOrder(field, ok);
        QWidget::setTabOrder(ok, cancel);
    }
    // The first call decides where the focus starts, whatever the order of m_fields.
    if (!m_pFirstField) m_pFirstField = field;
}

bool RkPlacementDialog::onInitDialog() {
    Dialog::onInitDialog();
    // The dialog opens with the focus in its first field and that field's
    // number selected, so that digits typed at once replace it.
    if (!m_pFirstField) return true;
    m_pFirstField->setFocus(Qt::TabFocusReason);
    m_pFirstField->selectAll();
    // False reports that the focus is already set, so the default choice does not replace it.
    return false;
}

// Copies between the edit fields and the members named in m_fields, towards the members when
// saving. Saving stops at the first refused field, and the fields before it in the list have then
// already been stored.
bool RkPlacementDialog::doDataExchange(bool saveAndValidate) {
    for (const NumberField& field : m_fields) {
        double& value = this->*field.value;
        if (!saveAndValidate) {
            setItemText(field.id, placementNumberText(value));
            continue;
        }
        const std::optional<double> read = readWholeNumber<double>(itemText(field.id));
        if (!read) {
            refuseField(*this, field.id, L"请输入一个数字。");
            return false;
        }
        // A scale of 0 collapses the model to a point and a negative one
        // turns it inside out: neither can be undone from what is saved.
        if (field.value == &RkPlacementDialog::m_dScale && !(*read > 0.0)) {
            refuseField(*this, field.id, L"比例必须大于0。");
            return false;
        }
        value = *read;
    }
    return true;
}

void RkPlacementDialog::onOK() {
    if (!updateData(true)) return;
    // The field holds degrees, the matrix needs radians: 90 becomes about 1.5708.
    const double angle = m_dAngle / 180.0 * std::numbers::pi;
    // With rotation about the extents the model turns in place; otherwise the centre is the
    // origin.
    const RkGePoint centre = m_rotatesAboutExtents ? m_extents.mcenter() : RkGePoint(0, 0, 0);
    const RkGeMatrix matrix = ComposePlacementMatrix(RkGeVector(m_dOffsetX, m_dOffsetY, m_dOffsetZ), angle,
                                                     RkGeVector(0, 0, 1), centre, m_dScale, RkGePoint(0, 0, 0));
    // Numbers each within range may still carry what they place beyond the
    // largest double: such coordinates are infinite, the model is drawn
    // nowhere, saved so and can never be moved back.
    if (!placedBoxStaysFinite(m_extents, matrix)) {
        // The overflow belongs to no single field, so the focus goes to the first in the list and
        // the dialog stays open.
        refuseField(*this, m_fields.front().id, L"放置后的坐标超出数值范围，请输入较小的数值。");
        return;
    }
    // Assigned only once the placement is accepted. From here on m_dAngle is in radians, no longer
    // the degrees that were typed.
    m_dAngle = angle;
    m_matrix = matrix;
    endDialog(platform::IDOK);
}

using namespace placement_ids;

// The ids in the list must match those given to addNumberField, since the exchange finds each edit
// by its id. There is no angle field, so the centre of rotation does not matter.
CRkDataBaseMoveDlg::CRkDataBaseMoveDlg(QWidget* parent)
    : RkPlacementDialog(parent, 364, L"设置偏移量",
                        {{kMoveX, &RkPlacementDialog::m_dOffsetX},
                         {kMoveY, &RkPlacementDialog::m_dOffsetY},
                         {kMoveZ, &RkPlacementDialog::m_dOffsetZ}},
                        false) {
    setObjectName(QStringLiteral("CRkDataBaseMoveDlg"));
    addControl<QLabel>(0, mapDialogRect({7, 4, 80, 12}), QStringLiteral("偏移量："));
    addNumberField(L"X", kMoveX, 14);
    addNumberField(L"Y", kMoveY, 32);
    addNumberField(L"Z", kMoveZ, 50);
}

// Turns about the centre of m_extents, which the caller must therefore set before the dialog runs.
CRkDataBaseAngleDlg::CRkDataBaseAngleDlg(QWidget* parent)
    : RkPlacementDialog(parent, 365, L"设置旋转角度", {{kAngleAngle, &RkPlacementDialog::m_dAngle}}, true) {
    setObjectName(QStringLiteral("CRkDataBaseAngleDlg"));
    addNumberField(L"旋转角度(绕Z轴)：", kAngleAngle, 10);
}

CRkDataBaseMoveAngleDlg::CRkDataBaseMoveAngleDlg(QWidget* parent)
    : RkPlacementDialog(parent, 370, L"设置偏移量、旋转角度",
                        {{kMoveAngleX, &RkPlacementDialog::m_dOffsetX},
                         {kMoveAngleY, &RkPlacementDialog::m_dOffsetY},
                         {kMoveAngleZ, &RkPlacementDialog::m_dOffsetZ},
                         {kMoveAngleAngle, &RkPlacementDialog::m_dAngle}},
                        true) {
    setObjectName(QStringLiteral("CRkDataBaseMoveAngleDlg"));
    addControl<QLabel>(0, mapDialogRect({7, 4, 80, 12}), QStringLiteral("偏移量："));
    addNumberField(L"X", kMoveAngleX, 14);
    addNumberField(L"Y", kMoveAngleY, 32);
    addNumberField(L"Z", kMoveAngleZ, 50);
    addNumberField(L"旋转角度(绕Z轴)：", kMoveAngleAngle, 68);
}

// The list order differs from the order on screen: the angle is checked first and takes the focus
// when the placed box overflows, while the dialog opens in X.
CRkDataBaseInsertDlg::CRkDataBaseInsertDlg(QWidget* parent)
    : RkPlacementDialog(parent, 359, L"设置偏移量、旋转角度、比例",
                        {{kInsertAngle, &RkPlacementDialog::m_dAngle},
                         {kInsertScale, &RkPlacementDialog::m_dScale},
                         {kInsertX, &RkPlacementDialog::m_dOffsetX},
                         {kInsertY, &RkPlacementDialog::m_dOffsetY},
                         {kInsertZ, &RkPlacementDialog::m_dOffsetZ}},
                        true) {
    setObjectName(QStringLiteral("CRkDataBaseInsertDlg"));
    addControl<QLabel>(0, mapDialogRect({7, 4, 80, 12}), QStringLiteral("偏移量："));
    addNumberField(L"X", kInsertX, 14);
    addNumberField(L"Y", kInsertY, 32);
    addNumberField(L"Z", kInsertZ, 50);
    addNumberField(L"旋转角度(绕Z轴)：", kInsertAngle, 68);
    addNumberField(L"比例：", kInsertScale, 86);
}

CRkEntityBHRuleDlg::CRkEntityBHRuleDlg(QWidget* parent) : Dialog(parent, 322) {
    setObjectName(QStringLiteral("CRkEntityBHRuleDlg"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("设置实体编号规则"), platform::ui::kModalFrameStyle, {190, 84});
    addControl<QLabel>(0, mapDialogRect({7, 9, 80, 21}), QStringLiteral("规则表达式："));
    addControl<QLineEdit>(kRuleText, mapDialogRect({90, 7, 180, 21}));
    addControl<QLabel>(0, mapDialogRect({90, 23, 180, 33}), QStringLiteral("例如：P-%d"));
    addControl<QLabel>(0, mapDialogRect({7, 39, 80, 51}), QStringLiteral("起始编号："));
    addControl<QLineEdit>(kRuleStart, mapDialogRect({90, 37, 180, 51}));
    // Added after the edits, so the tab order follows creation and needs no correction as in
    // addNumberField.
    addOkCancel(*this, 64);
}

bool CRkEntityBHRuleDlg::doDataExchange(bool saveAndValidate) {
    if (!saveAndValidate) {
        setItemText(kRuleText, QString::fromStdWString(m_strRule));
        setItemText(kRuleStart, QString::number(m_nStartNumber));
        return true;
    }
    // Read before either member is changed, so a refused number leaves the rule text as it was
    // too. "1.5" and 3000000000 are refused, the latter for exceeding 32 bits; negative numbers
    // pass.
    const std::optional<int32_t> start = readWholeNumber<int32_t>(itemText(kRuleStart));
    if (!start) {
        refuseField(*this, kRuleStart, L"请输入一个整数。");
        return false;
    }
    m_strRule = itemText(kRuleText).toStdWString();
    m_nStartNumber = *start;
    return true;
}

CRkFrameLineDlg::CRkFrameLineDlg(std::filesystem::path configIni, QWidget* parent)
    : Dialog(parent, 362), m_configIni(std::move(configIni)) {
    setObjectName(QStringLiteral("CRkFrameLineDlg"));
    platform::ui::applyTemplateFrame(*this, QStringLiteral("框线计算参数"), platform::ui::kModalFrameStyle, {190, 56});
    addControl<QLabel>(0, mapDialogRect({7, 9, 60, 21}), QStringLiteral("面夹角："));
    addControl<QLineEdit>(kFrameLineAngle, mapDialogRect({64, 7, 180, 21}));
    addOkCancel(*this, 36);
}

bool CRkFrameLineDlg::onInitDialog() {
    // As the C run-time reads a number: its leading part; no number gives 0.
    const std::string stored =
        platform::wideToUtf8(platform::iniGetString(L"FRAMELINE", L"ANGLE", L"", m_configIni));
    const char* begin = stored.data();
    const char* end = begin + stored.size();
    while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
    if (begin != end && *begin == '+') ++begin;
    double angle = 0.0;
    // More lenient than the field itself: a stored "30abc" opens as 30, while typing it is
    // refused.
    if (std::from_chars(begin, end, angle).ec != std::errc() || !std::isfinite(angle)) angle = 0.0;
    // Set ahead of the base call, so the value is in place when the field is filled.
    m_dAngle = angle;
    return Dialog::onInitDialog();
}

bool CRkFrameLineDlg::doDataExchange(bool saveAndValidate) {
    if (!saveAndValidate) {
        setItemText(kFrameLineAngle, placementNumberText(m_dAngle));
        return true;
    }
    const std::optional<double> read = readWholeNumber<double>(itemText(kFrameLineAngle));
    if (!read) {
        refuseField(*this, kFrameLineAngle, L"请输入一个数字。");
        return false;
    }
    m_dAngle = *read;
    return true;
}

// Writes the angle to the entry that onInitDialog reads, so the next run starts from it.
// OnFrameLinesRecompute takes just the OK result from the dialog, not the angle.
void CRkFrameLineDlg::onOK() {
    if (!updateData(true)) return;
    // Room for any finite double with two decimals ("%.2f" of the largest is
    // 309 digits, the sign, the point and two decimals): a large angle the
    // field accepted is stored as typed, never as an empty text.
    char text[std::numeric_limits<double>::max_exponent10 + 8];
    // Writes a point as decimal sign in any locale, as the reader expects, and rounds to two
    // decimals: 20.126 is stored as "20.13". No terminating null is written, hence the string
    // built from two pointers.
    const auto written = std::to_chars(text, text + sizeof text, m_dAngle, std::chars_format::fixed, 2);
    const std::string value(text, written.ec == std::errc() ? written.ptr : text);
    platform::iniWriteString(L"FRAMELINE", L"ANGLE", platform::utf8ToWide(value), m_configIni);
    endDialog(platform::IDOK);
}
