// The document's model commands: the model-file imports with their file and
// placement questions, the relabelling of the ribbon's choice buttons, the
// deletion of a sub-model, the property and classification imports and the
// diagnostic mesh dump.

#include "viewer/shell/CStrataviewDoc.h"

#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/shell/MeshDump.h"
#include "viewer/shell/PublishEntries.h"
#include "viewer/shell/RibbonAccess.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"

#include "viewer/MFQ/ModelFileImport.h"
#include "viewer/MFQ/QmfImport.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileReadNotices.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbCmColor.h"
#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/RkGsUnreadFiles.h"
#include "database/RkGsView.h"
#include "modules/entities/CtmMeshReader.h"
#include "shapes/HvSpTriMesh.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "runtime/HvEdCommandLine.h"

#include <QWidget>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <set>

namespace {

constexpr const wchar_t* kImportSection = L"AppFilePath";
constexpr const wchar_t* kImportKey = L"IMPORT";
constexpr const wchar_t* kUnderConstructionText = L"建设中....请耐心等待。";

// The model-file questions of the import commands: filter, default extension, title.
struct ModelImportTexts {
    int id;
    const wchar_t* filter;
    const wchar_t* extension;
    const wchar_t* title;
};

const ModelImportTexts kModelImportTexts[] = {
    {33103, L"模型文件(*.hvb;*.hvp;*.qmf;*.qmfx;*.3ds;*.dxf;) | *.hvb;*.hvp;*.qmf;*.qmfx;*.3ds;*.dxf; ||", L".HVB",
     L"导入模型文件"},
    {33119, L"Tarnel地质模型文件(*.WQD)|*.WQD;||", L".WQD", L"打开Tarnel地质模型文件"},
    {33120, L"其他模型文件(*.hvb;*.hvp;*.qmf;*.qmfx;*.3ds;*.dxf;) | *.hvb;*.hvp;*.qmf;*.qmfx;*.3ds;*.dxf; ||", L".HVB",
     L"导入其他模型文件"},
    {33121, L"HVB模型文件(*.hvb;*.hvp;) | *.hvb;*.hvp; ||", L".HVB", L"导入HVB/HVP模型文件"},
    {33122, L"QMF模型文件(*.qmf;*.qmfx;) | *.qmf;*.qmfx; ||", L".QMF", L"导入QMF/QMFX模型文件"},
    {33123, L"3DS模型文件(*.3ds) | *.3ds; ||", L".3ds", L"导入3DS模型文件"},
    {33124, L"DXF模型文件(*.dxf) | *.dxf; ||", L".DXF", L"导入DXF模型文件"},
    {33181, L"IFC模型文件(*.IFC) | *.IFC; ||", L".IFC", L"导入IFC模型文件"},
    {33125, L"地表影像文件(*.pnt) | *.pnt; ||", L".PNT", L"导入地表影像文件"},
};

// The choice buttons: the handler relabels its main button before its own work.
struct ButtonChoice {
    int id;
    int mainButton;
    const wchar_t* text;
    const wchar_t* description;
};

const ButtonChoice kButtonChoices[] = {
    {33119, 33103, L"地质模型", L"加载Tarnel地质模型文件。"},
    {33120, 33103, L"其他模型", L"导入其他地质模型文件。"},
    {33127, 33126, L"地层数据", L"导入地层数据信息。\n地层数据"},
    {33129, 33126, L"地层属性", L"导入地层属性信息。\n地层属性"},
};

CMainFrame* modelCommandFrame() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    return app ? app->mainFrame() : nullptr;
}

FramePanes* modelCommandPanes() {
    CMainFrame* frame = modelCommandFrame();
    return frame ? frame->panes() : nullptr;
}

// The program's Config.ini; empty when the program has none.
std::filesystem::path modelCommandConfigIni() {
    CStrataviewApp* app = CStrataviewApp::Instance();
    if (!app || app->m_strConfigIni.empty()) return {};
    return PathOfText(app->m_strConfigIni);
}

std::wstring readImportFolder() {
    const std::filesystem::path ini = modelCommandConfigIni();
    return ini.empty() ? std::wstring() : platform::iniGetString(kImportSection, kImportKey, L"", ini);
}

void writeImportFolder(const std::wstring& folder) {
    const std::filesystem::path ini = modelCommandConfigIni();
    if (!ini.empty()) platform::iniWriteString(kImportSection, kImportKey, folder, ini);
}

void showModelStatus(const std::wstring& text) {
    if (CMainFrame* frame = modelCommandFrame()) frame->OnStatusText(text);
}

void endModelProgress() {
    g_nProgressCount = 0;
    if (CMainFrame* frame = modelCommandFrame()) frame->OnProgress(-1, 0, {});
}

int modelCommandMessage(const std::wstring& text, const std::wstring& caption, unsigned flags) {
    return platform::messageBox(text, caption, flags, static_cast<QWidget*>(modelCommandFrame()));
}

void relabelChoiceButton(int id) {
    CMainFrame* frame = modelCommandFrame();
    if (!frame || !frame->ribbonBar()) return;
    for (const ButtonChoice& choice : kButtonChoices) {
        if (choice.id != id) continue;
        SetButtonChoice(frame->ribbonBar(), choice.mainButton, choice.text, choice.text, choice.description, id);
        return;
    }
}

std::wstring upperCaseExtension(const std::wstring& path) {
    std::wstring extension = std::filesystem::path(PathOfText(path)).extension().wstring();
    if (!extension.empty() && extension[0] == L'.') extension.erase(0, 1);
    for (wchar_t& c : extension) c = wchar_t(std::towupper(c));
    return extension;
}

// The importer of each extension the model import takes (upper case).
using ModelImporter = int (*)(const std::wstring&, FrameMessages*);
struct ExtensionImporter {
    const wchar_t* extension;
    ModelImporter importer;
};
const ExtensionImporter kExtensionImporters[] = {
    {L"HVB", &ImportDatabaseFile}, {L"HVP", &ImportDatabaseFile}, {L"QMF", &ImportQmfFile},
    {L"QMFX", &ImportQmfFile},     {L"3DS", &Import3dsFile},      {L"DXF", &ImportDxfFile},
    {L"PNT", &ImportPlaceholderFile}, {L"IFC", &ImportPlaceholderFile},
};

// The number of entities of the working drawing.
int32_t modelEntityCount() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    return ids.length();
}

// Tells the view and the panes what a model merged into the shown one
// brings, as an open tells them of the model it shows: the tick of 显示框线
// follows the multi-meshes that now show their frame lines, and entities
// saved while selected, which come in highlighted and so selected in the
// view, are announced as a pick announces a selection, so that the component
// list, the properties pane and the ribbon show them selected too.
void announceMergedModel(CMainFrame* frame, const HvDbObjectIdArray& selectedBefore) {
    if (frame)
        if (CStrataviewView* view = frame->activeView()) view->FollowModelFrameLines();
    HvDbObjectIdArray selected;
    hvedSSGet(selected);
    std::set<DbObjectId> before;
    for (int32_t i = 0; i < selectedBefore.length(); ++i) before.insert(selectedBefore[i]);
    for (int32_t i = 0; i < selected.length(); ++i) {
        if (before.count(selected[i]) > 0) continue;
        hvedCommand(L"SelectedCmds");
        return;
    }
}

ModelImporter importerOf(const std::wstring& path) {
    const std::wstring extension = upperCaseExtension(path);
    for (const ExtensionImporter& entry : kExtensionImporters)
        if (extension == entry.extension) return entry.importer;
    return nullptr;
}

}  // namespace

int CStrataviewDoc::ImportByExtension(const std::wstring& path, FrameMessages* frame) {
    const ModelImporter importer = importerOf(path);
    return importer ? importer(path, frame) : 0;
}

int CStrataviewDoc::ImportModelFile(const std::wstring& title, const std::wstring& defaultExtension,
                                    const std::wstring& filter) {
    EntityGuidIndex::Instance().ClearReplacedGuidMap();
    g_nProgressCount = 0;
    CMainFrame* frame = modelCommandFrame();
    platform::FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.folder = readImportFolder();
    request.owner = static_cast<QWidget*>(frame);
    const std::optional<std::wstring> path = platform::askFileName(request);
    if (!path || path->empty()) {
        endModelProgress();
        return 0;
    }
    // The placement of the model; the importers read it from the insert matrix.
    CRkDataBaseInsertDlg placement(frame);
    if (placement.doModal() != platform::IDOK) return 0;
    g_insertMatrix = placement.m_matrix;
    writeImportFolder(GetFolderPart(*path));
    if (!importerOf(*path)) {
        endModelProgress();
        modelCommandMessage(L"不能导入这种文件：" + *path +
                                L"\n可以导入的模型文件：*.hvb、*.hvp、*.qmf、*.qmfx、*.3ds、*.dxf。",
                            L"导入模型", platform::MB_OK | platform::MB_ICONWARNING);
        return 0;
    }
    // The files met while the import draws are those of this import.
    RkGsUnreadFiles::take();
    const bool modelWasEmpty = modelEntityCount() == 0;
    HvDbObjectIdArray selectedBefore;
    hvedSSGet(selectedBefore);
    const int imported = ImportByExtension(*path, frame);
    if (imported != 0) {
        showModelStatus(L"正在重绘图形，请耐心等候...");
        hvedCommand(L"redrawall");
        // A model loaded into an empty project is framed, as an opened one
        // is: the camera of an empty view looks from far above the origin,
        // where a model of a few hundred metres is smaller than a pixel. Into
        // a model already shown the camera the user chose stays.
        if (modelWasEmpty && modelEntityCount() > 0)
            if (RkGsView* view = hvgsGetGsView(0, 0)) view->home(1.0);
        showModelStatus(L"就绪");
        announceMergedModel(frame, selectedBefore);
    }
    endModelProgress();
    const std::wstring gaps = ReadGapsMessage(nullptr, RkGsUnreadFiles::take());
    if (!gaps.empty())
        modelCommandMessage(L"已导入文件：" + *path + L"\n\n" + gaps, L"导入模型",
                            platform::MB_OK | platform::MB_ICONWARNING);
    return imported;
}

bool CStrataviewDoc::CanDeleteSubModel() const {
    FramePanes* panes = modelCommandPanes();
    const HvDbObjectIdArray* set = panes ? panes->ComponentIdSet() : nullptr;
    return set && !set->isEmpty();
}

void CStrataviewDoc::OnDeleteSubModel() {
    g_nProgressCount = 0;
    FramePanes* panes = modelCommandPanes();
    HvDbObjectIdArray* set = panes ? panes->ComponentIdSet() : nullptr;
    if (!set || set->isEmpty()) return;
    if (modelCommandMessage(L"删除不可恢复，您确定更要继续吗？", L"删除提示",
                            platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        return;
    const HvDbObjectIdArray erased = *set;
    panes->DeleteAllComponentItems();
    EraseEntities(erased);
    set->removeAll();
    panes->DetachEntities(erased);
    hvedCommand(L"redrawall");
    // The erased entities leave the selection: the panes hear what is still
    // selected, as after a pick, and the properties pane lets go of them.
    hvedCommand(L"SelectedCmds");
    g_nProgressCount = 0;
}

void CStrataviewDoc::OnImportProperties() {
    CMainFrame* frame = modelCommandFrame();
    platform::FileDialogRequest request;
    request.pickFolder = true;
    request.title = L"请选择属性文件目录：";
    request.folder = readImportFolder();
    request.owner = static_cast<QWidget*>(frame);
    const std::optional<std::wstring> folder = platform::askFileName(request);
    if (!folder || folder->empty()) return;
    std::error_code error;
    if (!std::filesystem::is_directory(PathOfText(*folder), error)) return;
    writeImportFolder(*folder);
    if (FramePanes* panes = modelCommandPanes()) panes->ImportEntityProperties(*folder);
}

void CStrataviewDoc::OnImportClassification() {
    platform::FileDialogRequest request;
    request.defaultExtension = L".txt";
    request.filter = L"Navisworks导出信息(*.txt)|*.txt||";
    request.folder = readImportFolder();
    request.owner = static_cast<QWidget*>(modelCommandFrame());
    const std::optional<std::wstring> path = platform::askFileName(request);
    if (!path || path->empty()) return;
    writeImportFolder(GetFolderPart(*path));
    std::error_code error;
    if (!std::filesystem::is_regular_file(PathOfText(*path), error)) return;
    if (FramePanes* panes = modelCommandPanes()) panes->ReloadProjectTree(*path);
}

bool CStrataviewDoc::OnMeshDump() {
    const std::filesystem::path ini = modelCommandConfigIni();
    if (ini.empty()) return false;
    const std::wstring folder = platform::iniGetString(L"MeshDump", L"PATH", L"", ini);
    return !folder.empty() && WriteMeshDump(PathOfText(folder));
}

int CStrataviewDoc::OnAttachCtm() {
    const std::filesystem::path ini = modelCommandConfigIni();
    platform::FileDialogRequest request;
    request.defaultExtension = L".ctm";
    request.filter = L"ctm 图形(*.ctm)|*.ctm||";
    if (!ini.empty()) request.fileName = platform::iniGetString(L"CTMPATH", L"PATH", L"", ini);
    request.owner = static_cast<QWidget*>(modelCommandFrame());
    const std::optional<std::wstring> path = platform::askFileName(request);
    if (!path || path->empty()) return 0;
    if (!ini.empty()) platform::iniWriteString(L"CTMPATH", L"PATH", *path, ini);
    std::string bytes;
    if (!platform::readFileBytes(PathOfText(*path), bytes, modelparts::kMaxCtmFileBytes)) return 0;
    // The meshes stored back to back (as the mesh dump appends them), each
    // as a triangle mesh, until one cannot be read.
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    int added = 0;
    for (std::size_t offset = 0; database && offset < bytes.size();) {
        std::size_t length = 0;
        modelparts::CtmReadStatus status = modelparts::CtmReadStatus::Ok;
        const modelparts::CtmContextPtr context =
            modelparts::LoadCtmMesh(std::string_view(bytes).substr(offset), length, status);
        modelparts::CtmMeshData data;
        if (!context || !modelparts::CopyCtmMesh(context.get(), data)) break;
        offset += length;
        KtArray<RkGePoint> points(static_cast<int32_t>(data.vertices.size() / 3));
        for (std::size_t i = 0; i + 2 < data.vertices.size(); i += 3)
            points.append(RkGePoint(data.vertices[i], data.vertices[i + 1], data.vertices[i + 2]));
        KtArray<int> faces(static_cast<int32_t>(data.indices.size()));
        for (uint32_t index : data.indices) faces.append(static_cast<int>(index));
        auto* mesh = new HvSpTriMesh();
        mesh->PointArray(points);
        mesh->FaceIndexArray(faces);
        // A CTM mesh carries no colour: it takes the one the CTM mesh
        // entities take, not the black of layer "0".
        const uint8_t grey = modelparts::kCtmMeshGrey;
        mesh->setColor(HvDbCmColor(grey, grey, grey), true);
        if (database->addKtDbEntity(mesh) == Vand::eOk) {
            mesh->close();
            ++added;
        } else {
            delete mesh;
        }
    }
    hvedCommand(L"redrawall");
    return added;
}

int CStrataviewDoc::OnPublishPackage() {
    FramePanes* panes = modelCommandPanes();
    // The package leaves out hidden entities, those "临时全显" shows for a while too.
    const HvDbObjectIdArray temporarilyShown = TemporarilyShownEntities();
    hvedSHide(temporarilyShown);
    const int published =
        panes ? PublishPackageEntry(L"", panes->BuildExportProjectXml(), panes->ViewpointExchangeXml(),
                                    panes->RoamExchangeXml(), modelCommandFrame())
              : 0;
    hvedSShow(temporarilyShown);
    if (published)
        modelCommandMessage(L"QMF发布成功。", L"提示", platform::MB_OK | platform::MB_ICONINFORMATION);
    else
        modelCommandMessage(L"QMF发布失败或取消发布。", L"警告", platform::MB_OK | platform::MB_ICONWARNING);
    return published;
}

int CStrataviewDoc::OnPublishIfc() {
    const std::filesystem::path ini = modelCommandConfigIni();
    platform::FileDialogRequest request;
    request.save = true;
    request.defaultExtension = L".IFC";
    request.filter = L"IFC模型文件(*.IFC)|*.IFC;||";
    if (!ini.empty()) request.folder = platform::iniGetString(kImportSection, L"EXPORT", L"", ini);
    request.owner = static_cast<QWidget*>(modelCommandFrame());
    const std::optional<std::wstring> path = platform::askFileName(request);
    if (!path) return 0;
    if (!ini.empty()) platform::iniWriteString(kImportSection, L"EXPORT", GetFolderPart(*path), ini);
    if (path->empty()) return 0;
    FramePanes* panes = modelCommandPanes();
    const int published = panes ? PublishIfcEntry(*path, panes->BuildExportProjectXml(),
                                                  panes->ViewpointExchangeXml(), panes->RoamExchangeXml())
                                : 0;
    // The entry has said that IFC publishing is not available; nothing more is reported.
    if (published == kPublishNotAvailable) return 0;
    if (published)
        modelCommandMessage(L"IFC文件发布成功。", L"提示", platform::MB_OK | platform::MB_ICONINFORMATION);
    else
        modelCommandMessage(L"IFC文件发布失败。", L"发布失败", platform::MB_OK | platform::MB_ICONERROR);
    return published;
}

bool CStrataviewDoc::OnModelCommand(int id) {
    switch (id) {
    case 33156:
        OnPublishPackage();
        return true;
    case 33180:
        OnPublishIfc();
        return true;
    case 33020:
        OnMeshDump();
        return true;
    case 33021:
        OnAttachCtm();
        return true;
    case 32776:
        OnDeleteSubModel();
        return true;
    case 32986:
        OnImportProperties();
        return true;
    case 32987:
        OnImportClassification();
        return true;
    case 33126: {
        // The stratum button repeats the choice recorded on it.
        CMainFrame* frame = modelCommandFrame();
        const int32_t chosen = frame ? GetButtonData(frame->ribbonBar(), 33126) : -1;
        return OnModelCommand(chosen == 33129 ? 33129 : 33127);
    }
    case 33127:
    case 33129:
        relabelChoiceButton(id);
        modelCommandMessage(kUnderConstructionText, L"提示", platform::MB_OK | platform::MB_ICONINFORMATION);
        return true;
    default:
        break;
    }
    const auto texts = std::find_if(std::begin(kModelImportTexts), std::end(kModelImportTexts),
                                    [id](const ModelImportTexts& entry) { return entry.id == id; });
    if (texts == std::end(kModelImportTexts)) return false;
    relabelChoiceButton(id);
    ImportModelFile(texts->title, texts->extension, texts->filter);
    // Surface images are not read yet: the placeholder only checks the file.
    if (id == 33125)
        modelCommandMessage(kUnderConstructionText, L"提示", platform::MB_OK | platform::MB_ICONINFORMATION);
    return true;
}
