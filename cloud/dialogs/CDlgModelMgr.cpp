/*
 * Shows a project's models in a list and lets the user edit, upload or pick one, by filling in the
 * hooks of CRecordMgrDialogBase for the model table. ReadRecords loads the rows into m_set, and
 * the hooks receive them as untyped pointers that modelOf casts back. A click copies the row into
 * m_curModel, which feeds the information page and the thumbnail, so both survive a reload that
 * frees the rows. Upload and access rights keep the model id, reload the list and reselect by that
 * id. The two free functions at the end run the dialog for managing or for picking.
 */
#include "cloud/dialogs/CDlgModelMgr.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgRightMgr.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/ModelDownload.h"
#include "cloud/session/ModelUpload.h"
#include "cloud/session/ServerFileTransfer.h"
#include "cloud/session/Session.h"
#include "drawing/FileUtils.h"
#include "platform/draw/DrawContext.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "tablekit/easytable/CEasyInput.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The cast is unchecked: the pointer must be non-null and refer to an RkSn_ModelRec, as those from
// RecordAt, MakeNewRecord and CopyRecord do.
const RkSn_ModelRec& modelOf(const void* record) { return *static_cast<const RkSn_ModelRec*>(record); }

// `value` with one decimal, in the C locale.
std::string modelOneDecimal(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    // 3 becomes "3.0". A number too long for the 64 characters, such as 1e100, makes to_chars
    // report an error and gives an empty text.
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

// Whether the text is a GUID in the form the library gives new ids:
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits. Only
// such an id names a snapshot file, so that a server row cannot point the
// download outside the snapshot folder.
bool snapIdIsBracedGuid(const std::string& id) {
    if (id.size() != 38 || id.front() != '{' || id.back() != '}') return false;
    for (size_t i = 1; i + 1 < id.size(); ++i) {
        // Behind the brace at index 0, digit groups of 8, 4, 4, 4 and 12 put the dashes at 9, 14,
        // 19 and 24.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const char c = id[i];
        // The cast keeps bytes above 127, as in GBK text, from reaching isxdigit as negative
        // numbers, for which its behaviour is undefined.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The names of the sub-folders of the work folder (none when it cannot be read).
std::vector<std::string> workFolderSubfolders() {
    std::vector<std::string> names;
    if (g_strWorkPath.empty()) return names;
    std::error_code error;
    // These overloads report through `error` instead of throwing. A failed open or step ends the
    // loop with the names found so far; an entry whose type cannot be read is just skipped.
    for (std::filesystem::directory_iterator it(platform::pathFromGbk(g_strWorkPath), error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_directory(error)) names.push_back(platform::utf8ToGbk(it->path().filename().string()));
    }
    return names;
}

// The side column: thumbnail frame and information page.
constexpr int kModelSideWidth = 330;
constexpr int kModelThumbHeight = 240;

}  // namespace

CTabModelInfo::~CTabModelInfo() = default;

int CTabModelInfo::FillTable() {
    StartRecordInfoPage(*this, 75, 240);
    if (!m_pRec) return 1;
    const RkSn_ModelRec& rec = *m_pRec;
    const platform::draw::ColorRef white = platform::draw::rgb(255, 255, 255);
    auto addRow = [&](const char* label, const std::string& value, bool grey) {
        const int row = AddRecordInfoRow(*this, label);
        // The value is passed as an argument of "%s", so a percent sign in a name or note is not
        // taken for a format.
        tablekit::CEasyCell* cell = AddLabelCell(row, 3, "%s", value.c_str());
        cell->SetBkColor(white);
        if (grey) cell->SetState(tablekit::ETCS_GRAY);
    };
    addRow("项目ID", rec.ProjectId, false);
    addRow("模型ID", rec.ModelID, false);
    addRow("模型名称", rec.ModelName, false);
    addRow("模型编号", rec.ModelBH, false);
    if (rec.Version > 0) {
        addRow("模型版本号", std::to_string(rec.Version), true);
        // A PubType other than 0 and 1 gives an empty cell here, while the list column in RowTexts
        // shows the bare number.
        addRow("发布类型", rec.PubType == 0 ? "单文件" : rec.PubType == 1 ? "多文件" : "", true);
        addRow("发布者姓名", rec.ModUserName, false);
        addRow("发布时间", RecordListTime(rec.ModTime, "%Y-%m-%d %H:%M:%S"), false);
    }
    addRow("备注", rec.Notes, false);
    return 1;
}

CDlgModelMgr::CDlgModelMgr(QWidget* parent) : CRecordMgrDialogBase(57042, parent, kListId) {}

CDlgModelMgr::~CDlgModelMgr() = default;

// No separator is inserted, so g_strModuleFolder has to end with one.
std::string CDlgModelMgr::SnapFolder() { return g_strModuleFolder + "QSN/Snap/"; }

bool CDlgModelMgr::onInitDialog() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FtpLogInIfWebServer();
    // AddListRow looks these names up, so they must be gathered before the first row is added.
    // Later reloads of the list use the same names.
    if (m_bPickMode) m_arLocalFolders = workFolderSubfolders();
    CRecordMgrDialogBase::onInitDialog();
    QApplication::restoreOverrideCursor();

    resize(1100, 520);
    addControl<QLabel>(kThumbnail, {0, 0, 10, 10});
    // The hidden button only marks a rectangle: the information page is placed on it and later
    // follows its geometry.
    addButton(kInfoPlaceholder, QStringLiteral("Tab1"), {0, 0, 10, 10})->hide();
    // PlaceSideControls does nothing until both controls exist, so the layout is done here once
    // they do, and before the page takes over the placeholder's rectangle.
    PlaceSideControls();
    m_tabInfo.m_pRec = nullptr;
    tablekit::PlaceTableWndOnControl(this, &m_tabInfo, kInfoPlaceholder, tablekit::SW_SHOW);
    UpdateButtons();
    return true;
}

void CDlgModelMgr::PlaceSideControls() {
    QWidget* frame = item(kThumbnail);
    QWidget* placeholder = item(kInfoPlaceholder);
    if (!frame || !placeholder || !m_pList) return;
    // At 1100 x 520, left is 767: the list spans x 3 to 764 and y 35 to 515, the thumbnail y 35 to
    // 275 and the page y 280 to 515. The max calls keep a very small window from giving negative
    // sizes.
    const int left = std::max(0, width() - kModelSideWidth - 3);
    m_pList->setGeometry(3, 35, std::max(0, left - 6), std::max(0, height() - 40));
    frame->setGeometry(left, 35, kModelSideWidth, kModelThumbHeight);
    placeholder->setGeometry(left, 40 + kModelThumbHeight, kModelSideWidth,
                             std::max(0, height() - 45 - kModelThumbHeight));
    // Until the page is a child of this dialog, a geometry in the dialog's coordinates would not
    // fit it.
    if (m_tabInfo.parentWidget() == this) m_tabInfo.setGeometry(placeholder->geometry());
}

void CDlgModelMgr::resizeEvent(QResizeEvent* event) {
    CRecordMgrDialogBase::resizeEvent(event);
    PlaceSideControls();
}

// RowTexts returns its nine texts in this same order; a column added, moved or removed here needs
// the same change there.
std::vector<CRecordMgrDialogBase::ColumnSpec> CDlgModelMgr::Columns() const {
    using Align = platform::ui::ReportList::Align;
    return {{"模型ID", Align::Left, 0},     {"模型名称", Align::Left, 180},  {"模型编号", Align::Right, 80},
            {"创建时间", Align::Right, 150}, {"版本号", Align::Right, 60},    {"发布类型", Align::Right, 60},
            {"上载者", Align::Right, 80},    {"上载时间", Align::Right, 150}, {"排序号", Align::Right, 80}};
}

void CDlgModelMgr::ReadRecords() {
    // Frees the array behind every pointer that RecordAt has handed out, so a record needed beyond
    // a reload has to be copied first.
    m_set.FreeRkSn_Model();
    m_set.ReadRkSn_Model("ProjectId=" + rkSnSqlText(m_strScopeId) + " order by SortXH", 0);
}

std::string CDlgModelMgr::RecordId(const void* record) const { return modelOf(record).ModelID; }

std::string CDlgModelMgr::RecordItemId(const void* record) const { return modelOf(record).ItemID; }

std::vector<std::string> CDlgModelMgr::FilterFields(const void* record) const {
    return {modelOf(record).ModelName, modelOf(record).ModelBH};
}

std::vector<std::string> CDlgModelMgr::RowTexts(const void* record) const {
    const RkSn_ModelRec& rec = modelOf(record);
    // A model without an upload has Version 0; its four upload columns stay blank instead of
    // showing zeros and an empty time.
    const bool uploaded = rec.Version > 0;
    const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";
    return {rec.ModelID,
            rec.ModelName,
            rec.ModelBH,
            RecordListTime(rec.CreateTime, kTimeFormat),
            uploaded ? std::to_string(rec.Version) : "",
            uploaded ? std::to_string(rec.PubType) : "",
            uploaded ? rec.ModUserName : "",
            uploaded ? RecordListTime(rec.ModTime, kTimeFormat) : "",
            modelOneDecimal(rec.SortXH)};
}

void CDlgModelMgr::AddListRow(const void* record) {
    CRecordMgrDialogBase::AddListRow(record);
    if (!m_bPickMode) return;
    const std::string id = modelOf(record).ModelID;
    // A braced GUID has 38 characters, so shorter ids are ruled out before the search. The
    // comparison is exact: a folder name that differs in letter case does not count.
    const bool local = id.size() == 38 && std::find(m_arLocalFolders.begin(), m_arLocalFolders.end(), id) !=
                                              m_arLocalFolders.end();
    if (!local) return;
    // The base has just appended the row, so it is the last one.
    const int row = m_pList->rowTotal() - 1;
    for (int col = 0; col < m_pList->columnTotal(); ++col)
        m_pList->setCellColors(row, col, platform::draw::rgb(0, 0, 0), kLocalModelColor);
}

// Starts behind the count and does not fill gaps: with M0001 and M0003 loaded it tries 3, finds it
// taken and returns 4. Each taken number needs a model of its own, so with fewer than 1000 models
// the tries suffice. Only loaded rows are compared.
int CDlgModelMgr::NextFreeNumber() const {
    int n = m_set.m_nRkSn_Model + 1;
    for (int tries = 0; tries < 1000; ++tries) {
        char number[32];
        std::snprintf(number, sizeof number, "M%04d", n);
        bool taken = false;
        for (int i = 0; i < m_set.m_nRkSn_Model && !taken; ++i) taken = std::string(m_set.m_pRkSn_Model[i].ModelBH) == number;
        if (!taken) break;
        ++n;
    }
    return n;
}

std::shared_ptr<void> CDlgModelMgr::MakeNewRecord() {
    auto rec = std::make_shared<RkSn_ModelRec>();
    // The row, the model, its publish file and its snapshot each get an id of their own.
    CopyRecordText(rec->ItemID, m_set.NewItemID());
    CopyRecordText(rec->ModelID, m_set.NewItemID());
    CopyRecordText(rec->HvpFileID, m_set.NewItemID());
    CopyRecordText(rec->SnapFileID, m_set.NewItemID());
    // Marks the new model as the row to reselect, in the same field that the upload and rights
    // commands hand to SelectRowById.
    m_strReselectId = rec->ModelID;
    CopyRecordText(rec->ProjectId, m_strScopeId);
    const int n = NextFreeNumber();
    std::snprintf(rec->ModelName, sizeof rec->ModelName, "新建模型%d", n);
    std::snprintf(rec->ModelBH, sizeof rec->ModelBH, "M%04d", n);
    rec->CreateTime = -1;
    double largest = 0;
    for (int i = 0; i < m_set.m_nRkSn_Model; ++i) largest = std::max(largest, m_set.m_pRkSn_Model[i].SortXH);
    // Puts the new model behind all others with a whole number: a largest value of 3.5 gives
    // trunc(4.5) = 4, and an empty project gives 1.
    rec->SortXH = std::trunc(largest + 1);
    return rec;
}

// Makes an independent copy, so that edits made through MakeInfoPage do not reach the loaded row.
std::shared_ptr<void> CDlgModelMgr::CopyRecord(const void* record) const {
    return std::make_shared<RkSn_ModelRec>(modelOf(record));
}

// The form works on the record's own fields, so the record has to live at least as long as the
// returned form. The model id is shown as text only.
std::unique_ptr<tablekit::CEasyTableWnd> CDlgModelMgr::MakeInfoPage(void* record) {
    RkSn_ModelRec& rec = *static_cast<RkSn_ModelRec*>(record);
    auto form = std::make_unique<tablekit::CEasyInput>(150, 200);
    form->AddInfoRow("模型ID", "%s", rec.ModelID);
    form->AddTextRow("模型名称", rec.ModelName);
    form->AddTextRow("模型编号", rec.ModelBH);
    form->AddDoubleRow("排序号", &rec.SortXH, "%.1f");
    form->AddTextRow("备注", rec.Notes);
    return form;
}

// A refused insert shows "新建模型失败！" (the base's text for the New button).
int CDlgModelMgr::InsertRecord(void* record) { return CloudDb::InsertOneRkSn_Model(&modelOf(record)) ? 1 : 0; }

int CDlgModelMgr::UpdateRecord(const void* record) {
    // These are the fields that MakeInfoPage offers for editing. A further editable row there also
    // needs its field here, or the change is not written.
    return CloudDb::UpdateOneRkSn_Model(&modelOf(record), "ModelName,ModelBH,SortXH,Notes");
}

// Expects the id from RecordItemId, not the ModelID by which rows are reselected.
int CDlgModelMgr::DeleteRecord(const std::string& itemId) { return CloudDb::DelRkSn_ModelByItemID(itemId); }

std::string CDlgModelMgr::DeleteQuestion(int n) const {
    return "是否删除选中的 " + std::to_string(n) + " 个模型 ?";
}

void CDlgModelMgr::KeepPicked(const void* record) {
    // A copy by value, so that ChooseModelImpl can still read the model after the dialog has
    // closed.
    m_curModel = modelOf(record);
    m_bHasCurModel = true;
}

void CDlgModelMgr::OnNewRecord() {
    // New and Modify share this caption field, so each sets its own text before the base handler
    // runs.
    m_strEditCaption = "请输入模型信息";
    CRecordMgrDialogBase::OnNewRecord();
}

void CDlgModelMgr::OnModifyRecord() {
    m_strEditCaption = "请修改模型信息";
    CRecordMgrDialogBase::OnModifyRecord();
}

const RkSn_ModelRec* CDlgModelMgr::SingleSelection(const char* message) {
    const std::vector<int> selected = m_pList->selectedRows();
    // No selection, several rows and a row without a record all end in the message and null. A
    // returned pointer refers to a loaded row and must not be used after LoadList.
    const void* record = selected.size() == 1 ? RowRecord(selected[0]) : nullptr;
    if (!record) {
        ShowRecordMgrMessage(message, platform::MB_OK);
        return nullptr;
    }
    return &modelOf(record);
}

void CDlgModelMgr::OnUploadModel() {
    const RkSn_ModelRec* selected = SingleSelection("请选择一个模型上载 !");
    if (!selected) return;
    // Copied so that neither the upload nor the later reselection depends on the loaded rows.
    const RkSn_ModelRec model = *selected;
    m_strReselectId = model.ModelID;
    // With any result but 1 the list stays as it is; after a success the rows are read again to
    // show what the server now holds.
    if (UpLoadModelFromPubFile(this, model) != 1) return;
    LoadList();
    SelectRowById(m_strReselectId, true);
    UpdateButtons();
}

void CDlgModelMgr::OnModelRights() {
    const RkSn_ModelRec* selected = SingleSelection("请选择一个模型设置 !");
    if (!selected) return;
    // The id is kept as a string because `selected` is no longer valid once LoadList has run.
    m_strReselectId = selected->ModelID;
    if (RunModelRightDialog(this, m_strScopeId, m_strReselectId) != 1) return;
    LoadList();
    SelectRowById(m_strReselectId, true);
    UpdateButtons();
}

bool CDlgModelMgr::OnExtraCommand(int id) {
    if (id == kUpload) {
        OnUploadModel();
        return true;
    }
    if (id == kRights) {
        OnModelRights();
        return true;
    }
    return false;
}

void CDlgModelMgr::OnListClick() {
    const std::vector<int> selected = m_pList->selectedRows();
    // With several rows selected, the first one is shown. With none, the buttons are still
    // updated, but the page and the thumbnail keep the previous model.
    const void* record = selected.empty() ? nullptr : RowRecord(selected[0]);
    UpdateButtons();
    if (!record) return;
    m_curModel = modelOf(record);
    m_bHasCurModel = true;
    // Points at the member, not at the row, so the page stays valid across reloads and shows each
    // later copy after a Refresh.
    m_tabInfo.m_pRec = &m_curModel;
    if (m_tabInfo.parentWidget()) m_tabInfo.Refresh();
    LoadThumbnail();
}

void CDlgModelMgr::LoadThumbnail() {
    // Cleared first, so that a failure further down leaves an empty frame and not the picture of
    // the model clicked before.
    m_strThumbPath.clear();
    m_thumbImage = {};
    const std::string snapId = m_curModel.SnapFileID;
    const std::string folder = SnapFolder();
    // Neither a snapshot id of another form nor a folder that cannot be made gives a thumbnail.
    if (snapIdIsBracedGuid(snapId) && drawing::CreateDirTree(folder.c_str())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        CModel_DownLoad download;
        download.m_strProjectId = m_curModel.ProjectId;
        download.m_strModelID = m_curModel.ModelID;
        // The return value is not needed: paintEvent draws only when m_strThumbPath is filled and
        // an image was read from it.
        download.DownloadSnapBmp(folder, snapId, m_strThumbPath);
        QApplication::restoreOverrideCursor();
        m_thumbImage = platform::draw::Bitmap::loadFile(platform::pathFromGbk(m_strThumbPath));
    }
    // Asks for a repaint of the frame area even without a new snapshot, which removes the old
    // picture.
    if (QWidget* frame = item(kThumbnail)) update(frame->geometry());
}

platform::draw::Rect CDlgModelMgr::FitThumbnail(const platform::draw::Rect& frame, int imageWidth, int imageHeight) {
    const int rw = frame.right - frame.left;
    const int rh = frame.bottom - frame.top;
    // The larger ratio decides, so both sides fit, and 1.05 leaves a small margin. A 660 x 240
    // image in a 330 x 240 frame has ratios 2 and 1, hence scale 2.1, size 314 x 114 and offset 8,
    // 63. Smaller images are enlarged. No side of the frame or image may be 0.
    const double scale = std::max(double(imageWidth) / rw, double(imageHeight) / rh) * 1.05;
    const int w = int(imageWidth / scale);
    const int h = int(imageHeight / scale);
    const int x = frame.left + (rw - w) / 2;
    const int y = frame.top + (rh - h) / 2;
    return {x, y, x + w, y + h};
}

void CDlgModelMgr::paintEvent(QPaintEvent* event) {
    CRecordMgrDialogBase::paintEvent(event);
    QWidget* frameControl = item(kThumbnail);
    if (!frameControl) return;
    const QRect g = frameControl->geometry();
    // QRect::right() and bottom() are one less than left plus width and top plus height, so the
    // outer edges are computed from the sizes.
    const platform::draw::Rect frame{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    platform::draw::DrawContext dc(this);
    dc.fillSolidRect(frame, platform::draw::rgb(12, 12, 12));
    dc.draw3dRect(frame, platform::draw::rgb(0, 167, 247), platform::draw::rgb(0, 112, 166));
    const QImage* image = m_thumbImage.image();
    // The frame is already drawn, so without a snapshot a dark box remains. The size tests also
    // keep zero sides away from the divisions in FitThumbnail.
    if (m_strThumbPath.empty() || !image || image->width() < 2 || image->height() < 2 || g.width() < 2 ||
        g.height() < 2)
        return;
    const platform::draw::Rect target = FitThumbnail(frame, image->width(), image->height());
    std::unique_ptr<platform::draw::DrawContext> memory = platform::draw::DrawContext::createMemory();
    if (!memory) return;
    // stretchBlt reads from a context, so the image has to be selected into the memory context
    // first.
    memory->selectBitmap(m_thumbImage);
    dc.stretchBlt(target.left, target.top, target.right - target.left, target.bottom - target.top, *memory, 0, 0,
                  image->width(), image->height());
}

int RunModelMgrDialogImpl(void* parent, const std::string& projectId) {
    CDlgModelMgr dialog(static_cast<QWidget*>(parent));
    dialog.m_strScopeId = projectId;
    dialog.doModal();
    return 1;
}

int ChooseModelImpl(void* parent, const std::string& projectId, RkSn_ModelRec& chosen) {
    CDlgModelMgr dialog(static_cast<QWidget*>(parent));
    dialog.m_strScopeId = projectId;
    // Has to be set before doModal, because onInitDialog reads it to decide whether to collect the
    // local folders.
    dialog.m_bPickMode = 1;
    // OK alone is not enough: without a picked row m_curModel holds no model, and the caller gets
    // 0.
    if (dialog.doModal() != platform::IDOK || !dialog.m_bHasCurModel) return 0;
    chosen = dialog.m_curModel;
    return 1;
}
