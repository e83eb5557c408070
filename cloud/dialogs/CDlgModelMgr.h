#pragma once

#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/schema/RkSnRecords.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawTypes.h"
#include "tablekit/easytable/CEasyTableWnd.h"

#include <memory>
#include <string>
#include <vector>

// The read-only information page of one model: project id, model id, name
// and number, the version fields once the model was uploaded, and the notes.
// Shows nothing while no record is bound.
class CTabModelInfo : public tablekit::CEasyTableWnd {
public:
    ~CTabModelInfo() override;

    const RkSn_ModelRec* m_pRec = nullptr;  // the record shown; null: the page stays empty

    int FillTable() override;
};

// The construction models of one project (m_strScopeId), by sort number:
// New, Delete, Modify, upload of a publish package into a model, the model's
// access rights and Refresh; the clicked model's fields in the information
// page and its snapshot, downloaded into the snapshot folder beside the
// library, fitted into the thumbnail frame. In picking mode (m_bPickMode
// set before the run) only OK and Refresh remain, a double click picks, and
// models whose id names a folder of the work folder are shown on light
// green. Texts are GBK.
class CDlgModelMgr : public CRecordMgrDialogBase {
public:
    static constexpr int kListId = 3000;
    static constexpr int kUpload = 3004;
    static constexpr int kRights = 3005;
    static constexpr int kThumbnail = 3011;
    static constexpr int kInfoPlaceholder = 32772;
    // The background of locally stored models in picking mode.
    static constexpr platform::draw::ColorRef kLocalModelColor = platform::draw::rgb(192, 235, 188);

    explicit CDlgModelMgr(QWidget* parent = nullptr);
    ~CDlgModelMgr() override;

    // The record of the row clicked last; in picking mode the picked model after IDOK.
    RkSn_ModelRec m_curModel;
    // Whether m_curModel holds a clicked row.
    bool m_bHasCurModel = false;
    // The information page, bound to m_curModel once a row was clicked.
    CTabModelInfo m_tabInfo;
    // The snapshot file of the current model ("" before a click or when the
    // snapshot cannot be had) and the image read from it.
    std::string m_strThumbPath;
    platform::draw::Bitmap m_thumbImage;
    // Names of the work folder's sub-folders (picking mode only).
    std::vector<std::string> m_arLocalFolders;

    // The snapshot folder: the library's folder followed by "QSN/Snap/".
    static std::string SnapFolder();
    // The number of a new model: from the count of loaded models plus 1, the
    // first whose "M%04d" no loaded model has (at most 1000 tries).
    int NextFreeNumber() const;
    // Where a w x h image is drawn fitted into the frame rectangle: scaled by
    // 1 / (1.05 * the larger of the two ratios of image to frame), centred.
    static platform::draw::Rect FitThumbnail(const platform::draw::Rect& frame, int imageWidth, int imageHeight);

    void OnListClick() override;
    void OnNewRecord() override;
    void OnModifyRecord() override;
    void OnUploadModel();
    void OnModelRights();

protected:
    bool onInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    std::string Caption() const override { return "施工模型管理"; }
    std::vector<std::string> ButtonCaptions() const override { return {"新建模型", "删除模型", "修改模型属性"}; }
    std::vector<std::string> MenuCaptions() const override { return {"新建模型", "删除模型", "修改模型"}; }
    std::vector<ButtonSpec> ExtraButtons() const override {
        return {{kUpload, "模型文件上载", 194}, {kRights, "设置访问权限", 32551}};
    }
    std::vector<std::string> ExtraMenuTexts() const override { return {"模型文件上载", "设置模型访问权限"}; }
    bool SeparatorBeforeRefresh() const override { return true; }
    std::string FilterLabel() const override { return "名称或编号过滤："; }
    bool OnExtraCommand(int id) override;
    std::vector<ColumnSpec> Columns() const override;
    void ReadRecords() override;
    int RecordCount() const override { return m_set.m_nRkSn_Model; }
    void* RecordAt(int index) const override { return &m_set.m_pRkSn_Model[index]; }
    std::string RecordId(const void* record) const override;
    std::string RecordItemId(const void* record) const override;
    std::vector<std::string> FilterFields(const void* record) const override;
    std::vector<std::string> RowTexts(const void* record) const override;
    void AddListRow(const void* record) override;
    std::shared_ptr<void> MakeNewRecord() override;
    std::shared_ptr<void> CopyRecord(const void* record) const override;
    std::unique_ptr<tablekit::CEasyTableWnd> MakeInfoPage(void* record) override;
    bool ValidateRecord(const void*) override { return true; }
    int InsertRecord(void* record) override;
    int UpdateRecord(const void* record) override;
    int DeleteRecord(const std::string& itemId) override;
    std::string DeleteQuestion(int n) const override;
    std::string SecondDeleteQuestion(int) const override { return {}; }
    std::string SelectToDeleteText() const override { return "请先选择要删除的模型 !"; }
    std::string SelectOneToModifyText() const override { return "请选择一个模型修改 !"; }
    std::string SelectOneText() const override { return "请选择一个模型 !"; }
    void KeepPicked(const void* record) override;

private:
    // The one selected model row's record after the message when there is not exactly one.
    const RkSn_ModelRec* SingleSelection(const char* message);
    // Downloads the current model's snapshot and reads it into the thumbnail.
    void LoadThumbnail();
    // Places the thumbnail frame and the information page right of the list.
    void PlaceSideControls();
};

// Runs the model dialog of the project over `parent` in management mode; 1.
int RunModelMgrDialogImpl(void* parent, const std::string& projectId);
// Runs the model dialog of the project in picking mode: 1 with the picked
// model in `chosen` after OK, else 0 with `chosen` untouched.
int ChooseModelImpl(void* parent, const std::string& projectId, RkSn_ModelRec& chosen);
