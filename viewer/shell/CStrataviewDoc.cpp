#include "viewer/shell/CStrataviewDoc.h"

#include "viewer/shell/AppLogger.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CMFCRibbonStatusBarEx.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/view/CStrataviewView.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileReadNotices.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/RkGsUnreadFiles.h"
#include "database/RkGsView.h"
#include "database/HvRxDocClient.h"
#include "database/filer/HvDbReadReport.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/LargeBuffer.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandLine.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace {

// Why the file system refused a save, as the user is told it; empty for a
// failure it did not report (the model could not be written, say).
std::wstring saveRefusalReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return L"\n没有写入该文件夹或文件的权限。";
        case EROFS: return L"\n该位置只能读取，不能写入。";
        case ENOSPC:
        case EDQUOT: return L"\n磁盘空间不足。";
        case EFBIG: return L"\n文件超过了系统允许的大小。";
        case ENOENT:
        case ENOTDIR: return L"\n文件夹不存在。";
        case EIO: return L"\n写入磁盘时发生错误。";
        default: return {};
    }
}

// Writes why a save failed into the viewer's log: the file system's cause,
// or the database's status when the model itself could not be written.
void logSaveFailure(const std::wstring& path, int status, int error) {
    CStrataviewApp* app = CStrataviewApp::Instance();
    AppLogger* log = app ? app->logger() : nullptr;
    if (!log) return;
    const std::string file = platform::wideToUtf8(path);
    if (error == EACCES && platform::isReadOnlyFile(PathOfText(path)))
        log->Log(__FILE__, __LINE__, 3, "cannot save %s: the file is read-only", file.c_str());
    else if (error != 0)
        log->Log(__FILE__, __LINE__, 3, "cannot save %s: %s", file.c_str(), std::strerror(error));
    else
        log->Log(__FILE__, __LINE__, 3, "cannot save %s: status %d", file.c_str(), status);
}

CMainFrame* documentFrame() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    return app ? app->mainFrame() : nullptr;
}

HvDbDatabase* documentDatabase() {
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

void showDocumentStatus(const std::wstring& text) {
    if (CMainFrame* frame = documentFrame()) frame->statusBar()->ShowStatusText(text);
}

void endDocumentProgress() {
    if (CMainFrame* frame = documentFrame()) frame->OnProgress(-1, 0, {});
}

int documentMessage(const std::wstring& text, const std::wstring& caption, unsigned flags) {
    return platform::messageBox(text, caption, flags, static_cast<QWidget*>(documentFrame()));
}

// The number of entities of the working database, kept as the progress total.
int countEntitiesForProgress() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    if (CStrataviewApp* app = CStrataviewApp::Instance()) app->m_nProgressTotal = ids.length();
    g_nProgressCount = 0;
    return ids.length();
}

void emptyGuidIndex() {
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    index.ClearReplacedGuidMap();
    index.ClearGuidMap();
}

// Empties the model and the panes.
void resetModelAndPanes() {
    if (HvDbDatabase* db = documentDatabase()) db->resetmodel();
    if (CMainFrame* frame = documentFrame()) frame->ResetPanes();
}

// The closed model's memory is free but the heap kept it: a model of 60 000
// entities left the empty document holding over a gigabyte. The frame of the
// empty scene lets go of the last of the model's drawing data, so the heap is
// given back once that frame is drawn (or 5 s have passed), between frames.
// The check comes back from the event loop rather than waiting in a loop of
// its own, so the new document is in the user's hands at once and nothing
// runs nested inside the command.
void releaseClosedModelMemoryWhenDrawn(std::chrono::steady_clock::time_point until) {
    HvRxDocClient* client = hvCurrentDocClient();
    if (client && client->redrawPending() && std::chrono::steady_clock::now() < until && QCoreApplication::instance()) {
        QTimer::singleShot(20, [until] { releaseClosedModelMemoryWhenDrawn(until); });
        return;
    }
    HvSceneChangeScope drawingHeld;
    platform::releaseFreedHeap();
}

void releaseClosedModelMemory() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (!QCoreApplication::instance()) {
        releaseClosedModelMemoryWhenDrawn(until);
        return;
    }
    // First look after the command has returned to the event loop.
    QTimer::singleShot(0, [until] { releaseClosedModelMemoryWhenDrawn(until); });
}

}  // namespace

bool CStrataviewDoc::OnNewDocument() {
    emptyGuidIndex();
    if (documentFrame()) resetModelAndPanes();
    EntityGuidIndex::Instance().ClearReplacedGuidMap();
    hvedCommand(L"redrawall");
    g_nProgressCount = 0;
    releaseClosedModelMemory();
    return true;
}

bool CStrataviewDoc::OnOpenDocument(const std::wstring& path) {
    // The file must be readable before anything else is tried.
    if (path.empty() || !std::ifstream(PathOfText(path), std::ios::binary).is_open()) {
        // A path on an unmapped drive letter says which letter to map.
        const std::wstring drive = platform::unmappedDriveMessage(platform::wideToUtf8(path));
        documentMessage(L"无法打开文件：" + path + (drive.empty() ? L"" : L"\n" + drive), L"Strataview",
                        platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    g_nProgressCount = 0;
    // The files met while the model is drawn are those of this open.
    RkGsUnreadFiles::take();
    HvDbDatabase* db = documentDatabase();
    // The database replaces its model only with a file it read whole; a file
    // it did not read leaves the model, the panes and the GUID index as they were.
    const int status = db ? int(db->readFile(path.c_str(), false, 0x20, false, nullptr)) : int(Vand::eNoDatabase);
    endDocumentProgress();
    if (status != Vand::eOk) {
        g_nProgressCount = 0;
        HvDbReadReport none;
        documentMessage(RefusedFileMessage(path, status, db ? db->lastReadReport() : none), L"Strataview",
                        platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    emptyGuidIndex();
    CMainFrame* frame = documentFrame();
    if (frame) frame->ResetPanes();
    const std::wstring project = ReadXrecordText(kViewerDictionary, L"Construct");
    const std::wstring viewpoints = ReadXrecordText(kViewerDictionary, L"ViewPoint");
    const std::wstring roams = ReadXrecordText(kViewerDictionary, L"RoamXml");
    if (frame && !project.empty()) frame->OnProjectXml(16, project);
    if (frame && !viewpoints.empty()) frame->OnViewpointXml(viewpoints);
    if (frame && !roams.empty()) frame->OnRoamXml(roams);
    endDocumentProgress();
    hvedCommand(L"ModeEngageRotate");
    // A file that carries its viewpoint (eye, target, up and orbit centre)
    // opens as it was saved: the view took that camera while the file was
    // read. Only a file without one, or with one the view could not take, is
    // framed by the graphics library's zoom to everything, from the direction
    // the camera has, so that what was opened is in sight.
    if (!db->lastReadReport().cameraTaken) hvedCommand(L"OPER_ZOOM");
    g_nProgressCount = 0;
    EntityGuidIndex::Instance().ClearReplacedGuidMap();
    // Entities saved while selected are read highlighted, and the scene took
    // them into the selection as it drew them: the panes are told of that
    // selection as after a pick, so that the component list, the properties
    // pane and the ribbon show what the view shows selected.
    HvDbObjectIdArray selected;
    hvedSSGet(selected);
    if (!selected.isEmpty()) hvedCommand(L"SelectedCmds");
    // What the file holds that could not be shown is told once.
    const std::wstring gaps = ReadGapsMessage(&db->lastReadReport(), RkGsUnreadFiles::take());
    if (!gaps.empty())
        documentMessage(L"已打开文件：" + path + L"\n\n" + gaps, L"Strataview",
                        platform::MB_OK | platform::MB_ICONWARNING);
    return true;
}

HvDbObjectIdArray CStrataviewDoc::TemporarilyShownEntities() {
    CMainFrame* frame = documentFrame();
    const CStrataviewView* view = frame ? frame->activeView() : nullptr;
    return view && view->temporaryShowAll() ? view->shownByShowAll() : HvDbObjectIdArray();
}

bool CStrataviewDoc::OnSaveDocument(const std::wstring& path) {
    if (countEntitiesForProgress() == 0) return false;
    HvDbDatabase* db = documentDatabase();
    if (!db || path.empty()) return false;
    showDocumentStatus(L"正在保存文件，请耐心等候...");
    CMainFrame* frame = documentFrame();
    FramePanes* panes = frame ? frame->panes() : nullptr;
    if (panes) {
        const std::wstring project = panes->BuildProjectXml();
        panes->StoreViewpoints();
        WriteXrecordText(project, kViewerDictionary, L"Construct");
    }
    // What "临时全显" shows for a while is written as the user left it,
    // hidden, and shown again once the file is written.
    const HvDbObjectIdArray temporarilyShown = TemporarilyShownEntities();
    hvedSHide(temporarilyShown);
    const wchar_t* original = db->originalFileName();
    const bool inPlace = original && *original && path == original;
    platform::clearFileReplaceError();
    const int status = int(inPlace ? db->save() : db->saveAs(path.c_str()));
    hvedSShow(temporarilyShown);
    if (CStrataviewApp* app = CStrataviewApp::Instance()) app->m_nProgressTotal = 0;
    endDocumentProgress();
    showDocumentStatus(L"就绪");
    g_nProgressCount = 0;
    if (status != Vand::eOk) {
        logSaveFailure(path, status, platform::lastFileReplaceError());
        const std::wstring reason =
            path.size() > HvDbDatabase::kMaxFilePathLength
                ? L"\n文件路径过长（不能超过" + std::to_wstring(HvDbDatabase::kMaxFilePathLength) + L"个字符）。"
                : saveRefusalReason(platform::lastFileReplaceError());
        documentMessage(L"无法保存文件：" + path + reason + L"\n原有文件保持不变。", L"Strataview",
                        platform::MB_OK | platform::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CStrataviewDoc::SaveModified() {
    // A roam still being recorded was recorded over this document: it ends
    // here as its end command ends it, with the roaming pane's question, so
    // that a roam the user keeps is in this document before it is offered
    // for saving, and never goes on into the document that follows.
    if (CMainFrame* frame = documentFrame())
        if (CStrataviewView* view = frame->activeView(); view && view->roamRecording()) view->OnRoamRecordEnd();
    if (countEntitiesForProgress() == 0) return true;
    const std::wstring question = m_pathName.empty() ? L"是否保存文档?" : L"是否保存文档：" + m_pathName;
    if (documentMessage(question, L"文档已经修改", platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return true;
    // A save that fails or is cancelled keeps the model: what asked stops.
    return OnFileSave();
}

void CStrataviewDoc::OnFileNew() {
    if (!SaveModified()) return;
    OnNewDocument();
    SetPathName(L"", false);
    SetTitle(kNewTitle);
}

void CStrataviewDoc::OnFileOpen() {
    platform::FileDialogRequest request;
    request.title = L"打开";
    request.filter = kFilter;
    request.defaultExtension = kExtension;
    std::optional<std::wstring> path = platform::askFileName(request);
    if (!path || path->empty()) return;
    OpenDocumentFile(*path);
}

bool CStrataviewDoc::OpenDocumentFile(const std::wstring& path) {
    if (!SaveModified()) return false;
    // A file that is not opened leaves the document, its path and title as they were.
    const bool opened = OnOpenDocument(path);
    if (opened) SetPathName(path, true);
    return opened;
}

std::wstring CStrataviewDoc::AskSaveName() {
    platform::FileDialogRequest request;
    request.save = true;
    request.title = L"另存为";
    request.filter = kFilter;
    request.defaultExtension = kExtension;
    request.fileName = m_pathName.empty() ? m_title : m_pathName;
    std::optional<std::wstring> path = platform::askFileName(request);
    return path ? *path : std::wstring();
}

bool CStrataviewDoc::OnFileSave() {
    if (m_pathName.empty()) return OnFileSaveAs();
    return OnSaveDocument(m_pathName);
}

bool CStrataviewDoc::OnFileSaveAs() {
    const std::wstring path = AskSaveName();
    if (path.empty() || !OnSaveDocument(path)) return false;
    SetPathName(path, true);
    return true;
}

bool CStrataviewDoc::OnCommand(int id) {
    switch (id) {
    case 57600:  // ID_FILE_NEW
        OnFileNew();
        return true;
    case 57601:  // ID_FILE_OPEN
        OnFileOpen();
        return true;
    case 57603:  // ID_FILE_SAVE
        OnFileSave();
        return true;
    case 57604:  // ID_FILE_SAVE_AS
        OnFileSaveAs();
        return true;
    case 33030:  // ID_BUTTON2 "材质库"
        OnMaterialManager();
        return true;
    default:
        return OnModelCommand(id);
    }
}

void CStrataviewDoc::SetPathName(const std::wstring& path, bool addToRecent) {
    m_pathName = path;
    if (!path.empty()) {
        m_title = GetFileNamePart(path);
        if (addToRecent)
            if (CStrataviewApp* app = CStrataviewApp::Instance()) app->AddToRecentFileList(path);
    }
    UpdateFrameTitle();
}

void CStrataviewDoc::SetTitle(const std::wstring& title) {
    m_title = title;
    UpdateFrameTitle();
}

void CStrataviewDoc::UpdateFrameTitle() {
    if (CMainFrame* frame = documentFrame())
        frame->setWindowTitle(QString::fromStdWString(m_title + L" - " + CStrataviewApp::GetDocString(0)));
}
