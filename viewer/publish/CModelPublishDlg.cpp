/*
 * Publishing runs as one pass in OnPublish: it reads the fields, builds the classification XML,
 * lets writeRows fill a fresh copy of the template database through CloudPublishBinding, then adds
 * the settings file, the thumbnail and, last, the model through writeModel. The order matters,
 * since writeRows needs the copied main.db and writeModel writes into the copied pubinfo.ini. A
 * step that ends the pass returns with the dialog still open, so the user can correct the input
 * and publish again. m_rows carries the binding, the counts and the progress callback between the
 * row passes and the closing message.
 */
#include "viewer/publish/CModelPublishDlg.h"

#include "viewer/publish/CloudPublishBinding.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbDatahttp.h"
#include "platform/os/Clock.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/DialogFrame.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/panes/CTreeCtrlEx.h"
#include "viewer/panes/TreeItemRecord.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include <unistd.h>

#include <charconv>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// onInitDialog reads this section and key and OnPublish writes them, so both must keep using the
// same pair for a stored folder to be offered the next time.
constexpr wchar_t kPublishSettingsSection[] = L"AppFilePath";
constexpr wchar_t kPublishSettingsKey[] = L"EXPORT";

using SetCurDbTypeFn = int32_t (*)(int32_t type);
using LocalDbFn = int32_t (*)(const char16_t* name);

// Takes a position and a size in dialog units but passes corners on: 50, 7 with 252 by 14 becomes
// {50, 7, 302, 21} before it is mapped to the screen.
platform::draw::Rect publishRect(const platform::ui::Dialog& dialog, int x, int y, int width, int height) {
    return dialog.mapDialogRect({x, y, x + width, y + height});
}

// Copies `from` over `to` through a file beside it that takes its place
// only once it is whole; false when it fails, and `to` is then not there:
// a file the publish could not write must not stay behind from an earlier
// publish (the folder would look complete, with parts of two publishes).
bool copyPublishFile(const fs::path& from, const fs::path& to) {
    fs::path part;
    std::error_code error;
    const int fd = platform::createReplacement(to, part, platform::NewFile::Umask, ".part");
    bool copied = fd >= 0 && platform::copyFileInto(from, fd);
    // A write error can surface only when the descriptor is closed, so a failed close counts as a
    // failed copy and the part file does not replace `to`.
    if (fd >= 0 && ::close(fd) != 0) copied = false;
    if (copied && platform::replaceFile(part, to)) return true;
    fs::remove(part, error);
    // std::filesystem::remove also deletes an empty directory, so a folder that happens to carry
    // the target's name is left alone.
    if (!fs::is_directory(to, error)) fs::remove(to, error);
    return false;
}

// Removes a file that an earlier publish left where this one failed to
// write its own; never the open document's own file (a project opened from
// the publish folder), which a failed publish leaves as it was.
void removeStaleFile(const fs::path& file, const fs::path& document) {
    std::error_code error;
    if (fs::is_directory(file, error)) return;
    // equivalent compares the files themselves and not the spelling of their paths, so the
    // document is recognised through a link or a relative path too. When `file` does not exist it
    // answers false, and the remove that follows has nothing to do.
    if (!document.empty() && fs::equivalent(file, document, error)) return;
    fs::remove(file, error);
}

// Looks the function up by name in the cloud library and hands it the database path as UTF-16.
// When the library or the function is not there, the call is skipped without a message.
void callLocalDb(const CloudPublishBinding& binding, const char* function, const fs::path& database) {
    if (const auto call = reinterpret_cast<LocalDbFn>(binding.LoaderFunction(function)))
        call(platform::wideToUtf16(TextOfPath(database)).c_str());
}

}  // namespace

// Only the controls that other methods look up through item() or itemText() get an id of their
// own. The labels, the browse button and the line share id 0, so they can't be told apart by id.
CModelPublishDlg::CModelPublishDlg(CClassView* classes, fs::path configIni, std::wstring documentPath,
                                   QWidget* parent)
    : Dialog(parent, kTemplateId),
      m_programFolder(platform::programFolder()),
      m_pClassView(classes),
      m_configIni(std::move(configIni)),
      m_strDocumentPath(std::move(documentPath)) {
    setObjectName(QStringLiteral("CModelPublishDlg"));
    setModal(false);
    platform::ui::applyTemplateFrame(*this, QStringLiteral("模型发布"), platform::ui::kModalFrameStyle, {309, 176});
    addControl<QLabel>(0, publishRect(*this, 7, 10, 40, 8), QStringLiteral("模型名称："));
    addControl<QLineEdit>(kNameId, publishRect(*this, 50, 7, 252, 14));
    addControl<QLabel>(0, publishRect(*this, 7, 31, 40, 8), QStringLiteral("发布类型："));
    addControl<QComboBox>(kTypeId, publishRect(*this, 50, 28, 252, 60));
    addControl<QLabel>(0, publishRect(*this, 7, 52, 40, 8), QStringLiteral("说    明："));
    addControl<QLineEdit>(kDescriptionId, publishRect(*this, 50, 49, 252, 50));
    addControl<QLabel>(0, publishRect(*this, 7, 109, 40, 8), QStringLiteral("发布位置："));
    addControl<QLineEdit>(kLocationId, publishRect(*this, 50, 106, 236, 14));
    auto* browse = addControl<QToolButton>(0, publishRect(*this, 288, 106, 14, 14));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] { browseLocation(); });
    auto* line = addControl<QFrame>(0, publishRect(*this, 7, 130, 295, 2));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    addControl<QProgressBar>(kProgressId, publishRect(*this, 7, 145, 180, 14))->setTextVisible(false);
    addButton(platform::IDOK, QStringLiteral("发布(&P)"), publishRect(*this, 192, 145, 50, 14), true);
    addButton(platform::IDCANCEL, QStringLiteral("取消(&C)"), publishRect(*this, 252, 145, 50, 14));
}

bool CModelPublishDlg::onInitDialog() {
    auto* types = qobject_cast<QComboBox*>(item(kTypeId));
    // The order of the entries is the meaning of m_nPubType: index 0 publishes a single file and
    // index 1 slices. writeModel tests for 1, so a new entry belongs at the end.
    types->addItem(QStringLiteral("单一文件发布"));
    types->addItem(QStringLiteral("切片发布"));
    if (!m_strDocumentPath.empty()) m_strModelName = GetFileTitlePart(m_strDocumentPath);
    const std::wstring folder = platform::iniGetString(kPublishSettingsSection, kPublishSettingsKey, L"", m_configIni);
    std::error_code error;
    // A remembered folder that has since been deleted or is not mounted is dropped, and the field
    // keeps the value m_strLocation already had.
    if (!folder.empty() && fs::exists(PathOfText(folder), error)) m_strLocation = folder;
    return Dialog::onInitDialog();
}

// Moves the values between controls and members in the direction of the flag: true reads the
// controls, false fills them. A member changed by code shows up only after a pass with false.
bool CModelPublishDlg::doDataExchange(bool saveAndValidate) {
    auto* types = qobject_cast<QComboBox*>(item(kTypeId));
    if (saveAndValidate) {
        m_strModelName = itemText(kNameId).toStdWString();
        m_strDescription = itemText(kDescriptionId).toStdWString();
        m_strLocation = itemText(kLocationId).toStdWString();
        m_nPubType = types->currentIndex();
    } else {
        setItemText(kNameId, QString::fromStdWString(m_strModelName));
        setItemText(kDescriptionId, QString::fromStdWString(m_strDescription));
        setItemText(kLocationId, QString::fromStdWString(m_strLocation));
        types->setCurrentIndex(m_nPubType);
    }
    return true;
}

void CModelPublishDlg::browseLocation() {
    platform::FileDialogRequest request;
    request.title = L"请选择模型发布目录";
    request.folder = itemText(kLocationId).toStdWString();
    request.pickFolder = true;
    request.owner = this;
    // Only the control is changed here; m_strLocation follows when OnPublish reads the fields. A
    // cancelled folder dialog gives no value and leaves the text as it was.
    if (const auto folder = platform::askFileName(request)) setItemText(kLocationId, QString::fromStdWString(*folder));
}

// The base class's onOK is not called, so pressing the button does not close the dialog by itself.
// Only a publish that reaches its end does, through OnBnClickedCancel.
void CModelPublishDlg::onOK() { OnPublish(); }

void CModelPublishDlg::onCancel() { OnBnClickedCancel(); }

void CModelPublishDlg::OnBnClickedCancel() {
    // The window goes and the dialog deletes itself once control is back in
    // the event loop.
    hide();
    // deleteLater ends in a delete, so the dialog has to be created with new and must not be used
    // by its creator after it closes.
    deleteLater();
}

void CModelPublishDlg::warn(const std::wstring& text) {
    platform::messageBox(text, L"警告", platform::MB_OK | platform::MB_ICONWARNING, this);
}

void CModelPublishDlg::inform(const std::wstring& text) {
    platform::messageBox(text, L"提示", platform::MB_OK | platform::MB_ICONINFORMATION, this);
}

bool CModelPublishDlg::writeModel(const fs::path& location, const fs::path& settings) {
    HvDbDatabase* working = dbHostApplicationServices()->workingDatabase();
    if (m_nPubType == 1) {
        // OnPublish has just copied the settings from the template, so only the sliced kind has to
        // set this value; a single-file publish leaves the template's entry untouched.
        platform::iniWriteString(L"Ctrl", L"MainPubType", L"1", settings);
        const fs::path sliceFolder = location / "main.hvps";
        // The index of an earlier publish goes first: should this one fail
        // part way, no index may list its slices beside the earlier ones.
        const fs::path documentFile = PathOfText(m_strDocumentPath);
        removeStaleFile(sliceFolder / "RkHc_Index_.hvb", documentFile);
        HvDbDatahttp slicer;
        slicer.SetOperDatabase(working);
        const std::wstring sliceFolderText = TextOfPath(sliceFolder) + L"/";
        // The slicer keeps its folder in a field of fixed size; one that does
        // not fit would leave the files to the program's working folder.
        if (!slicer.SetSavePath(sliceFolderText.c_str())) {
            // One unit of the fixed field is taken by the terminator, so the longest folder text
            // that fits is the capacity less one.
            warn(L"切片模型的文件夹路径过长（不能超过" + std::to_wstring(HvDbDatahttp::kSaveFolderCapacity - 1) +
                 L"个字符），请选择较短的发布位置：" + TextOfPath(sliceFolder));
            return false;
        }
        std::error_code error;
        // From here on each step runs only if those before it succeeded, because `written`
        // short-circuits the calls. The folder must exist before the index is started, and the
        // index before the first slice is saved.
        bool written = CreateFolderPath(sliceFolderText) && fs::is_directory(sliceFolder, error);
        written = written && slicer.initIndexFile(nullptr);
        slicer.SetCliceFileMax(kSliceFileMax);
        written = written && saveSlicesOfTreeItem(slicer, nullptr);
        written = written && slicer.SaveConFigFile(nullptr);
        // The index takes its place only when everything it lists was written.
        const bool indexed = slicer.releaseIndexFile();
        if (written && indexed) return true;
        removeStaleFile(sliceFolder / "RkHc_Index_.hvb", documentFile);
        warn(L"写切片模型到" + TextOfPath(sliceFolder) + L"时发生错误。");
        return false;
    }
    const fs::path documentFile = PathOfText(m_strDocumentPath);
    // The working database is saved over the document's own file first and copied from there, so a
    // single-file publish also saves the user's open project.
    if (!working || working->saveAs(m_strDocumentPath.c_str()) != Vand::eOk) {
        removeStaleFile(location / "main.hvp", documentFile);
        warn(L"保存文件错误。");
        return false;
    }
    // A document opened from the publish folder's main.hvp is that file,
    // written already.
    std::error_code error;
    // Copying would go wrong here, because copyPublishFile deletes its target on failure and the
    // target would be the user's document. If main.hvp does not exist yet, equivalent answers
    // false and the copy goes ahead.
    if (fs::equivalent(documentFile, location / "main.hvp", error)) return true;
    if (!copyPublishFile(documentFile, location / "main.hvp")) {
        warn(L"复制模型文件到" + TextOfPath(location / "main.hvp") + L"时发生错误。");
        return false;
    }
    return true;
}

void CModelPublishDlg::OnPublish() {
    updateData(true);
    if (currentDocumentPath) m_strDocumentPath = currentDocumentPath();
    // The counts are added up for the closing message, so each attempt starts them from zero,
    // including one that follows a failed publish.
    m_rows.progressPosition = 0;
    m_rows.classCount = 0;
    m_rows.componentCount = 0;
    if (m_strModelName.empty()) return warn(L"请填写模型名称。");
    std::error_code error;
    const fs::path location = PathOfText(m_strLocation);
    if (m_strLocation.empty() || !fs::exists(location, error)) return warn(L"请选择模型发布位置。");
    platform::iniWriteString(kPublishSettingsSection, kPublishSettingsKey, GetFolderPart(m_strLocation), m_configIni);

    std::wstring projectXml;
    if (m_pClassView) m_pClassView->BuildProjectXml(projectXml);
    // An empty text covers both cases: no classification pane, and a pane that produced no XML.
    if (projectXml.empty()) return warn(L"没有分类信息。");
    WriteXrecordText(projectXml, L"RkStratahub", L"Construct");

    // The publish folder starts from the templates; without them nothing
    // that follows would be readable by the upload.
    const fs::path templates = m_programFolder / "Template";
    const fs::path database = location / "main.db";
    // The template replaces any main.db of an earlier publish, so the rows are always written into
    // a fresh copy and not on top of old ones.
    if (!copyPublishFile(templates / "RkStratahub.db", database))
        return warn(L"复制模板数据库到" + TextOfPath(database) + L"时发生错误。");
    const auto startTicks = platform::tickCount64();
    if (!writeRows(projectXml, database)) return;

    const fs::path settings = location / "pubinfo.ini";
    if (!copyPublishFile(templates / "pubinfo.ini", settings))
        return warn(L"复制发布设置到" + TextOfPath(settings) + L"时发生错误。");

    HvDbObjectIdArray ids;
    CollectAllEntityIds(ids);
    // The thumbnail needs at least one entity, and the model is written only after it, so an empty
    // drawing ends the publish here.
    if (ids.length() == 0) return inform(L"没有可以生成缩略图的实体。");
    if (!SaveEntitiesSnapshot(TextOfPath(location / "main.bmp"), ids)) {
        removeStaleFile(location / "main.bmp", PathOfText(m_strDocumentPath));
        // writeRows made the progress bar visible, so the ways out after it hide it again while
        // the dialog stays open.
        item(kProgressId)->hide();
        return warn(L"生成缩略图" + TextOfPath(location / "main.bmp") + L"时发生错误。");
    }

    // What "临时全显" shows for a while is written hidden, as the user left it.
    const HvDbObjectIdArray shownForAWhile = temporarilyShown ? temporarilyShown() : HvDbObjectIdArray();
    hvedSHide(shownForAWhile);
    const bool modelWritten = writeModel(location, settings);
    // Shown again before the result is looked at, so that a failed write also gives the user back
    // the view as it was.
    hvedSShow(shownForAWhile);
    if (!modelWritten) {
        item(kProgressId)->hide();
        return;
    }

    // Seconds with three decimals, in the C locale whatever Qt set.
    char seconds[32];
    // The tick difference is divided by 1000.0 to keep the fraction: 12345 ticks give "12.345".
    // to_chars writes no terminator, so the text ends at written.ptr and is built from that range
    // below.
    const auto written = std::to_chars(seconds, seconds + sizeof seconds,
                                       (platform::tickCount64() - startTicks) / 1000.0, std::chars_format::fixed, 3);
    inform(L"发布完成。\n写数据库（" + std::to_wstring(m_rows.classCount + m_rows.componentCount) +
           L"条记录）花费时间：" + std::wstring(seconds, written.ptr) + L"秒。");
    OnBnClickedCancel();
}

bool CModelPublishDlg::writeRows(const std::wstring& projectXml, const fs::path& database) {
    CloudPublishBinding& binding = CloudPublishBinding::Instance();
    m_rows.binding = &binding;
    // Writers left from an earlier publish still hold its rows. They are dropped before the
    // database is opened and made anew afterwards, ahead of CollectTypeRows and of the Writer()
    // calls below, which use the result without a null check.
    binding.DeleteTableWriters();
    if (const auto setType = reinterpret_cast<SetCurDbTypeFn>(binding.LoaderFunction("_SetCurDbType"))) setType(1);
    callLocalDb(binding, "_OpenLocalDB", database);
    binding.CreateTableWriters();
    CollectTypeRows(m_rows);

    bool goOn = true;
    platform::XmlDocument document;
    if (document.loadXml(projectXml)) {
        auto* progress = qobject_cast<QProgressBar*>(item(kProgressId));
        progress->show();
        m_rows.setProgress = [progress](int32_t position) { progress->setValue(position); };
        if (const platform::XmlElement project = document.selectSingleNode(L"/Project")) {
            int32_t total = 0;
            // A first pass over the tree only counts, because the progress range must be known
            // before the second pass collects rows and reports positions. With a total of 40 the
            // bar runs from 1 to 40.
            CountPublishNodes(m_rows, project, total);
            if (total < 1) {
                inform(L"没有可以发布的节点数据，可能没有设置节点类型。");
                goOn = false;
            } else {
                progress->setRange(1, total);
                for (int slot : {CloudPublishBinding::kClassWriter, CloudPublishBinding::kComponentWriter,
                                 CloudPublishBinding::kPropertyWriter})
                    binding.Writer(slot)->ClearRows();
                CollectClassRows(m_rows, project, {}, {});
                // A failing table has shown its message; the others still go.
                for (int slot : {CloudPublishBinding::kClassWriter, CloudPublishBinding::kComponentWriter,
                                 CloudPublishBinding::kPropertyWriter})
                    binding.Writer(slot)->WriteAll();
            }
        }
    } else {
        goOn = false;
    }
    // Reached on every path after the open call, including XML that did not load and a tree
    // without publishable nodes. An early return above would leave the database open.
    callLocalDb(binding, "_CloseLocalDB", database);
    return goOn;
}

// Walks the tree depth first, a node before its children, and saves each node's entities as one
// group. A root without entities and two children holding 3 and 2 ids lead to two SaveEntity
// calls, with 3 ids and then 2.
bool CModelPublishDlg::saveSlicesOfTreeItem(HvDbDatahttp& slicer, QTreeWidgetItem* treeItem) {
    if (!treeItem) {
        // A null item asks for the start of the tree, the first top-level item. No pane or an
        // empty tree means there is nothing to slice, which counts as success.
        if (!m_pClassView || m_pClassView->ClassTree().topLevelItemCount() == 0) return true;
        treeItem = m_pClassView->ClassTree().topLevelItem(0);
    }
    if (const TreeItemRecord* record = RecordOfItem(treeItem); record && !record->entities.empty()) {
        HvDbDatahttp::IdArray ids;
        for (const DbObjectId& id : record->entities) ids.append(id);
        if (slicer.SaveEntity(ids) != Vand::eOk) return false;
    }
    for (int i = 0; i < treeItem->childCount(); ++i)
        if (!saveSlicesOfTreeItem(slicer, treeItem->child(i))) return false;
    return true;
}
