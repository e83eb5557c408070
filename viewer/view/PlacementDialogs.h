#pragma once

// The placement dialogs (move, rotate, move and rotate, insert) that turn an
// offset, a rotation about the vertical axis and a scale into the one matrix
// their caller applies, the entity-numbering rule dialog and the frame-line
// parameter dialog.

#include "database/RkDbExtents.h"
#include "geometry/RkGeMatrix.h"

#include "platform/ui/Dialog.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QLineEdit;

// The common part of the placement dialogs: the numbers the caller fills in
// before the run and the matrix OK computes: rotation by the angle (degrees
// in the field, radians afterwards) about the vertical axis through the
// rotation centre, then scaling about the origin, then the offset. A field
// that holds no number keeps the dialog open (the user is told) and leaves
// the matrix as the caller set it; so does a matrix that would carry a
// corner of the extents beyond the range of a double.
class RkPlacementDialog : public platform::ui::Dialog {
public:
    // What is placed: the rotation centre is its centre, and its corners must
    // stay finite once placed.
    RkDbExtents m_extents{RkGePoint(0, 0, 0), RkGePoint(1, 1, 1)};
    double m_dOffsetX = 0.0;
    double m_dOffsetY = 0.0;
    double m_dOffsetZ = 0.0;
    double m_dAngle = 0.0;
    double m_dScale = 1.0;
    RkGeMatrix m_matrix;  // identity until OK

protected:
    struct NumberField {
        int id;
        double RkPlacementDialog::*value;
    };
    RkPlacementDialog(QWidget* parent, int templateId, const wchar_t* caption, std::vector<NumberField> fields,
                      bool rotatesAboutExtents);

    // Places a label and, to its right, the field's edit box.
    void addNumberField(const wchar_t* label, int id, int top);
    // The fields show the members; the focus goes to the first field.
    bool onInitDialog() override;
    bool doDataExchange(bool saveAndValidate) override;
    void onOK() override;

private:
    std::vector<NumberField> m_fields;
    bool m_rotatesAboutExtents;
    QLineEdit* m_pFirstField = nullptr;
};

// Template 364 "设置偏移量": the pure translation by the offsets.
class CRkDataBaseMoveDlg : public RkPlacementDialog {
public:
    explicit CRkDataBaseMoveDlg(QWidget* parent = nullptr);
};

// Template 365 "设置旋转角度": the rotation about the vertical axis through
// the centre of the extents.
class CRkDataBaseAngleDlg : public RkPlacementDialog {
public:
    explicit CRkDataBaseAngleDlg(QWidget* parent = nullptr);
};

// Template 370 "设置偏移量、旋转角度": the rotation, then the offset.
class CRkDataBaseMoveAngleDlg : public RkPlacementDialog {
public:
    explicit CRkDataBaseMoveAngleDlg(QWidget* parent = nullptr);
};

// Template 359 "设置偏移量、旋转角度、比例": the rotation about the centre of
// the extents, the scale about the origin, then the offset. The importers
// pass the extents (0,0,0)-(1,1,1).
class CRkDataBaseInsertDlg : public RkPlacementDialog {
public:
    explicit CRkDataBaseInsertDlg(QWidget* parent = nullptr);
};

// Template 322 "设置实体编号规则": a numbering rule such as "P-%d" and the
// first number; after OK the caller reads both.
class CRkEntityBHRuleDlg : public platform::ui::Dialog {
public:
    explicit CRkEntityBHRuleDlg(QWidget* parent = nullptr);

    std::wstring m_strRule;
    int32_t m_nStartNumber = 1;

protected:
    bool doDataExchange(bool saveAndValidate) override;
};

// Template 362 "框线计算参数": the face angle of the frame lines in degrees,
// kept as text with two decimals under [FRAMELINE] ANGLE of the given
// Config.ini. It opens with the stored angle (0 when the key is missing or
// does not start with a number); OK writes the angle back, unless the field
// holds no number, which keeps the dialog open.
class CRkFrameLineDlg : public platform::ui::Dialog {
public:
    explicit CRkFrameLineDlg(std::filesystem::path configIni, QWidget* parent = nullptr);

    double m_dAngle = 0.0;

protected:
    bool onInitDialog() override;
    bool doDataExchange(bool saveAndValidate) override;
    void onOK() override;

private:
    std::filesystem::path m_configIni;
};

// The control ids of the dialogs' fields.
namespace placement_ids {
inline constexpr int kMoveX = 1058, kMoveY = 1059, kMoveZ = 1060;
inline constexpr int kAngleAngle = 1057;
inline constexpr int kMoveAngleX = 1062, kMoveAngleY = 1063, kMoveAngleZ = 1064, kMoveAngleAngle = 1065;
inline constexpr int kInsertAngle = 1021, kInsertScale = 1022, kInsertX = 1054, kInsertY = 1055, kInsertZ = 1056;
inline constexpr int kRuleText = 1019, kRuleStart = 1020;
inline constexpr int kFrameLineAngle = 1056;
}  // namespace placement_ids
