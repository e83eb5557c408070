#include "viewer/shell/CStrataviewApp.h"

#include "viewer/shell/AppLogger.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/Reactors.h"
#include "viewer/view/CStrataviewView.h"

#include "viewer/MFQ/WorkFolderCleanup.h"
#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/FileUtilities.h"

#include "database/HvApDocImpManager.h"
#include "database/HvRxClient.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandLine.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QTranslator>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

CStrataviewApp* g_theApp = nullptr;

// The profile key of the program's settings (the framework's profile).
constexpr const wchar_t* kProfileKey = L"Software\\Tarnel\\RkStratahub\\Strataview\\Data\\Strataview\\Settings";
constexpr const wchar_t* kRecentFilesKey =
    L"Software\\Tarnel\\RkStratahub\\Strataview\\Data\\Strataview\\Recent File List";

// The handle that stands for the one framework document and for its view.
CDocument* documentHandle(CStrataviewDoc* document) { return reinterpret_cast<CDocument*>(document); }

// F1 anywhere in the program opens the help file; the key goes on as usual.
class HelpKeyFilter : public QObject {
public:
    explicit HelpKeyFilter(CStrataviewApp* app) : m_app(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->isAutoRepeat()) return false;
        // A key the focus widget leaves goes on to its parents: one press, one help.
        if (event == m_lastEvent && key->timestamp() == m_lastTime) return false;
        m_lastEvent = event;
        m_lastTime = key->timestamp();
        m_app->OnHelp();
        return false;
    }

private:
    CStrataviewApp* m_app;
    const QEvent* m_lastEvent = nullptr;
    quint64 m_lastTime = 0;
};

// Logs a start-up problem in the log, or on the standard error stream
// before the log exists.
void logStartupProblem(AppLogger* log, const std::wstring& what) {
    const std::string text = platform::wideToUtf8(what);
    if (log) log->Log(__FILE__, __LINE__, 3, "%s", text.c_str());
    else std::fprintf(stderr, "Strataview: %s\n", text.c_str());
}

}  // namespace

CStrataviewApp::CStrataviewApp() = default;

CStrataviewApp::~CStrataviewApp() {
    if (m_running) ExitInstance();
    if (g_theApp == this) g_theApp = nullptr;
}

CStrataviewApp* CStrataviewApp::Instance() { return g_theApp; }

std::wstring CStrataviewApp::GetDocString(int index) {
    const std::wstring_view text = kDocumentTemplateString;
    size_t start = 0;
    for (int part = 0; part < index; ++part) {
        const size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos) return {};
        start = end + 1;
    }
    return std::wstring(text.substr(start, text.find(L'\n', start) - start));
}

CStrataviewView* CStrataviewApp::view() const { return m_pMainFrame ? m_pMainFrame->activeView() : nullptr; }

void CStrataviewApp::ComputeFolders() {
    m_strProgramFolder = GetModuleFolder(nullptr);
    m_strContextFolder = m_strProgramFolder.empty() ? std::wstring() : m_strProgramFolder + L"Context/";
    if (!m_strContextFolder.empty() && !CreateFolderPath(m_strContextFolder))
        logStartupProblem(nullptr, L"the context folder cannot be made: " + m_strContextFolder);
    m_strHelpFile = m_strProgramFolder.empty() ? std::wstring() : m_strProgramFolder + L"Help/help.pdf";

    // A folder that cannot be made leaves its file names empty: they never
    // fall back to the file-system root.
    const std::wstring data = GetAppDataSubFolder(kDataSubPath);
    if (data.empty()) logStartupProblem(nullptr, L"the data folder cannot be made");
    m_strLogFile = data.empty() ? std::wstring() : data + L"/RkEditor.log";
    m_strConfigIni = data.empty() ? std::wstring() : data + L"/Config.ini";
    m_strTypeAttribIni = data.empty() ? std::wstring() : data + L"/TypeAttribConfig.ini";
    const std::wstring temp = GetTempSubFolder(kDataSubPath);
    if (temp.empty()) logStartupProblem(nullptr, L"the temporary folder cannot be made");
    m_strRoamFolder = temp.empty() ? std::wstring() : temp + L"/Roam";
    if (!m_strRoamFolder.empty() && !CreateFolderPath(m_strRoamFolder)) {
        logStartupProblem(nullptr, L"the roam folder cannot be made: " + m_strRoamFolder);
        m_strRoamFolder.clear();
    }
    const std::wstring materials = GetCommonFilesSubFolder(kMaterialsSubPath);
    if (materials.empty()) logStartupProblem(nullptr, L"the materials folder cannot be made");
    m_strMaterialsFolder = materials.empty() ? std::wstring() : materials + L"/";
}

bool CStrataviewApp::InitInstance(const std::vector<std::wstring>& arguments) {
    if (g_theApp && g_theApp != this) return false;
    if (!platform::ui::hasApplication()) return false;
    g_theApp = this;
    m_running = true;
    // A file that grows past the process's file-size limit fails its write
    // with EFBIG, which a save reports, instead of the signal ending the
    // program with the user's work unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    g_nProgressCount = 0;
    m_nProgressTotal = 0;
    // The Qt dialogs become the message boxes and file questions, with
    // Qt's own texts in Chinese.
    platform::ui::init();
    InstallQtTranslations();
    m_nApplicationLook = GetProfileInt(L"ApplicationLook", 216);
    LoadRecentFiles();
    ComputeFolders();
    if (!m_strConfigIni.empty()) ReadAppFilePaths(PathOfText(m_strConfigIni));
    // The database library with this object as its framework application,
    // the modules of the program's list included.
    hvInitialize(static_cast<HvApFrameworkApp*>(this));
    m_templateMade = true;
    // Only a file name counts on the command line; switches are ignored.
    for (const std::wstring& argument : arguments) {
        if (argument.empty() || argument[0] == L'-') continue;
        m_strCommandLineFile = argument;
        break;
    }
    HvApDocImpManager* manager = hvDocManagerPtr();
    if (!manager || manager->newDocument() != Vand::eOk || !m_pMainFrame) {
        logStartupProblem(nullptr, L"the main window cannot be made");
        return false;
    }
    hvedCommand(L"ModeEngageRotate");
    m_pCommandReactor = new CommandReactor();
    m_pDatabaseReactor = new CDatabaseReactorEx();
    m_pMainFrame->showMaximized();
    m_pMainFrame->setAcceptDrops(true);
    // The log's path is handed over as it is: the data folder lies below the
    // user's home, whose name may hold characters that GBK has not.
    if (!m_strLogFile.empty()) m_pLogger = AppLogger::OpenFile(PathOfText(m_strLogFile)).release();
    // The property importers write to the application log.
    if (m_pLogger) {
        SetPropertyImportLog([logger = m_pLogger](std::string_view source, int line, int level, std::wstring_view text) {
            logger->Log(std::string(source).c_str(), line, level, "%s", WideToAnsiString(std::wstring(text)).c_str());
        });
    }
    m_nProgressTotal = 0;
    m_helpKeyFilter = std::make_unique<HelpKeyFilter>(this);
    qApp->installEventFilter(m_helpKeyFilter.get());
    // The command line's file opens outside the framework's open path (no
    // save prompt, no recent-file entry). It becomes the document's file all
    // the same, so that saving writes to it instead of asking for a name.
    if (!m_strCommandLineFile.empty() && m_pDocument->OnOpenDocument(m_strCommandLineFile))
        m_pDocument->SetPathName(m_strCommandLineFile, false);
    // The ribbon's buttons start as their update handlers say for the model
    // now shown: those that need a selection start greyed without one.
    if (CStrataviewView* shown = view()) shown->UpdateRibbonStates();
    m_pMainFrame->UpdateCommandStates();
    return true;
}

int CStrataviewApp::ExitInstance() {
    if (!m_running) return 0;
    if (m_helpKeyFilter) qApp->removeEventFilter(m_helpKeyFilter.get());
    m_helpKeyFilter.reset();
    // The documents' redraw workers end first: a frame in progress (a key's
    // erase and hand-over, a pick) reaches the reactors, the logger and the
    // working database that go below.
    getHvRxClient()->stopDocWorkers();
    delete m_pDatabaseReactor;
    m_pDatabaseReactor = nullptr;
    delete m_pCommandReactor;
    m_pCommandReactor = nullptr;
    SetPropertyImportLog({});
    if (m_pLogger) m_pLogger->Close();
    delete m_pLogger;
    m_pLogger = nullptr;
    // The document manager closes the document, which takes its graphics
    // off the view's window; then the window goes.
    hvUninitialize();
    m_pMainFrame.reset();
    m_pDocument.reset();
    m_templateMade = false;
    m_printer.reset();
    RemoveQtTranslations();
    platform::ui::fini();
    m_running = false;
    if (g_theApp == this) g_theApp = nullptr;
    return 0;
}

bool CStrataviewApp::CreateFrameDocumentView() {
    if (m_pMainFrame) return true;
    m_pDocument = std::make_unique<CStrataviewDoc>();
    m_pMainFrame = std::make_unique<CMainFrame>(std::wstring(), nullptr);
    // The frame takes its place on the screen before the view's window is
    // made, so that the graphics device starts at the window's real size.
    if (QScreen* screen = m_pMainFrame->screen()) m_pMainFrame->setGeometry(screen->availableGeometry());
    if (!m_pMainFrame->OnCreate()) {
        m_pMainFrame.reset();
        m_pDocument.reset();
        return false;
    }
    return true;
}

CDocument* CStrataviewApp::openNewDocument() {
    if (!CreateFrameDocumentView()) return nullptr;
    m_pDocument->OnNewDocument();
    m_pDocument->SetTitle(CStrataviewDoc::kNewTitle);
    ShowRecentFiles();
    if (CStrataviewView* view = this->view()) view->OnInitialUpdate();
    return documentHandle(m_pDocument.get());
}

std::wstring CStrataviewApp::documentFilter() { return CStrataviewDoc::kFilter; }

CDocument* CStrataviewApp::openDocumentFile(const wchar_t* path) {
    if (!path || !m_pDocument || !m_pDocument->OpenDocumentFile(path)) return nullptr;
    return documentHandle(m_pDocument.get());
}

std::wstring CStrataviewApp::pathName(CDocument* document) {
    return document && m_pDocument && document == documentHandle(m_pDocument.get()) ? m_pDocument->GetPathName()
                                                                                    : std::wstring();
}

std::wstring CStrataviewApp::title(CDocument* document) {
    return document && m_pDocument && document == documentHandle(m_pDocument.get()) ? m_pDocument->GetTitle()
                                                                                    : std::wstring();
}

void CStrataviewApp::setPathName(CDocument* document, const wchar_t* path, bool addToRecent) {
    if (document && m_pDocument && document == documentHandle(m_pDocument.get()))
        m_pDocument->SetPathName(path ? path : L"", addToRecent);
}

void CStrataviewApp::setTitle(CDocument* document, const wchar_t* title) {
    if (document && m_pDocument && document == documentHandle(m_pDocument.get())) m_pDocument->SetTitle(title ? title : L"");
}

CView* CStrataviewApp::firstView(CDocument* document) {
    if (!document || !m_pDocument || document != documentHandle(m_pDocument.get())) return nullptr;
    return reinterpret_cast<CView*>(view());
}

void* CStrataviewApp::viewWindow(CView* handle) {
    CStrataviewView* own = view();
    return own && reinterpret_cast<CView*>(own) == handle ? own->windowHandle() : nullptr;
}

void CStrataviewApp::closeDocument(CDocument*) {
    // The single document lives as long as the program; its frame goes at exit.
}

bool CStrataviewApp::OnHelp() {
    if (m_strHelpFile.empty()) return false;
    if (m_openFile) return m_openFile(m_strHelpFile);
    // A missing guide fails silently, before the desktop's opener could say so.
    std::error_code error;
    if (!std::filesystem::is_regular_file(PathOfText(m_strHelpFile), error)) return false;
    // The system's viewer opens the file; no command text is ever built.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(m_strHelpFile)));
}

void CStrataviewApp::OnAppAbout() {
    platform::messageBox(L"Strataview，1.0 版\n地质 BIM 模型浏览程序", L"关于 Strataview", platform::MB_OK | platform::MB_ICONINFORMATION,
                         static_cast<QWidget*>(m_pMainFrame.get()));
}

bool CStrataviewApp::OnCommand(int id) {
    switch (id) {
    case 57664:  // ID_APP_ABOUT
        OnAppAbout();
        return true;
    case 33174:  // ID_APP_HELP
        OnHelp();
        return true;
    case 57606:  // ID_FILE_PRINT_SETUP
        OnFilePrintSetup();
        return true;
    default:
        if (id >= kFirstRecentFileCommand && id < kFirstRecentFileCommand + 16) {
            OnOpenRecentFile(id);
            return true;
        }
        return false;
    }
}

QPrinter& CStrataviewApp::printer() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void CStrataviewApp::OnFilePrintSetup() {
    QPageSetupDialog dialog(&printer(), m_pMainFrame.get());
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    platform::ui::runModal(dialog);
}

bool CStrataviewApp::OnOpenRecentFile(int id) {
    const size_t index = size_t(id - kFirstRecentFileCommand);
    if (index >= m_recentFiles.size() || !m_pDocument) return false;
    const std::wstring path = m_recentFiles[index];
    // A file that is gone or unreadable is reported before anything
    // happens to the open document, and leaves the list.
    std::error_code error;
    const std::filesystem::path file = PathOfText(path);
    if (!std::filesystem::is_regular_file(file, error) || !std::ifstream(file, std::ios::binary).is_open()) {
        platform::messageBox(L"无法打开文件：" + path, L"Strataview", platform::MB_OK | platform::MB_ICONERROR,
                             static_cast<QWidget*>(m_pMainFrame.get()));
        RemoveFromRecentFileList(index);
        return false;
    }
    if (m_pDocument->OpenDocumentFile(path)) return true;
    // The file was read and refused: it leaves the list as well.
    const auto stale = std::find(m_recentFiles.begin(), m_recentFiles.end(), path);
    if (stale != m_recentFiles.end()) RemoveFromRecentFileList(size_t(stale - m_recentFiles.begin()));
    return false;
}

void CStrataviewApp::AddToRecentFileList(const std::wstring& path) {
    if (path.empty()) return;
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > size_t(kRecentFileCount)) m_recentFiles.resize(size_t(kRecentFileCount));
    SaveRecentFiles();
    ShowRecentFiles();
}

void CStrataviewApp::RemoveFromRecentFileList(size_t index) {
    if (index >= m_recentFiles.size()) return;
    m_recentFiles.erase(m_recentFiles.begin() + std::ptrdiff_t(index));
    SaveRecentFiles();
    ShowRecentFiles();
}

void CStrataviewApp::ShowRecentFiles() {
    if (m_pMainFrame) m_pMainFrame->ShowRecentFiles(m_recentFiles);
}

void CStrataviewApp::InstallQtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase_zh_CN"}) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QString::fromLatin1(catalogue), folder)) {
            logStartupProblem(m_pLogger, L"Qt's Chinese texts are missing: " + folder.toStdWString() + L"/" +
                                             QString::fromLatin1(catalogue).toStdWString() + L".qm");
            continue;
        }
        QCoreApplication::installTranslator(translator.get());
        m_translators.push_back(std::move(translator));
    }
}

void CStrataviewApp::RemoveQtTranslations() {
    for (const auto& translator : m_translators) QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
}

void CStrataviewApp::LoadRecentFiles() {
    m_recentFiles.clear();
    platform::SettingsStore store = platform::SettingsStore::user();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        std::optional<std::wstring> file = store.getString(kRecentFilesKey, L"File" + std::to_wstring(i));
        if (file && !file->empty()) m_recentFiles.push_back(*file);
    }
}

void CStrataviewApp::SaveRecentFiles() {
    platform::SettingsStore store = platform::SettingsStore::user();
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const std::wstring name = L"File" + std::to_wstring(i);
        if (size_t(i) <= m_recentFiles.size()) store.setString(kRecentFilesKey, name, m_recentFiles[size_t(i - 1)]);
        else store.deleteValue(kRecentFilesKey, name);
    }
}

int CStrataviewApp::GetProfileInt(const std::wstring& name, int fallback) const {
    std::optional<uint32_t> value = platform::SettingsStore::user().getNumber(kProfileKey, name);
    return value ? int(*value) : fallback;
}

void CStrataviewApp::WriteProfileInt(const std::wstring& name, int value) {
    platform::SettingsStore::user().setNumber(kProfileKey, name, uint32_t(value));
}
