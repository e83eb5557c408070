#pragma once

#include "database/HvApFramework.h"
#include "viewer/common/ImportState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppLogger;
class CDatabaseReactorEx;
class CMainFrame;
class CommandReactor;
class CStrataviewDoc;
class CStrataviewView;
class QObject;
class QPrinter;
class QTranslator;

// g_nProgressCount (ImportState.h) is the program-wide count of objects
// reported by the database reactor; the document, the frame's progress
// handler and the importers reset it.

// The viewer program's application object and its single-document
// framework: it prepares the folders and settings files, starts the database
// library with itself as the framework application, makes the main frame,
// document and view on the first new document, attaches the reactors, opens
// the log and the file named on the command line; at exit it undoes this in
// reverse. Its folders are fixed after start-up. User-interface thread only;
// one application object at a time.
class CStrataviewApp : public HvApFrameworkApp {
public:
    // The sub-path of the per-user folders that the program's folders lie in.
    static constexpr const wchar_t* kDataSubPath = L"Tarnel\\RkStratahub\\Strataview\\Data";
    static constexpr const wchar_t* kMaterialsSubPath = L"Tarnel\\RkStratahub\\Strataview\\Materials";
    // How many recently used files the program keeps.
    static constexpr int kRecentFileCount = 9;
    // The document template's string 128, in the framework's order: the
    // window title, the document name (none), the new-file name, the filter
    // name, the extension, the type id and the type name.
    static constexpr const wchar_t* kDocumentTemplateString =
        L"Strataview\n\nStrataview\nBIM模型工程文件(*.hvp)\n.hvp\nTarnelBIM模型文件\nTarnelBIM模型文件";
    // One part of the template string by its index; empty past the last.
    static std::wstring GetDocString(int index);

    CStrataviewApp();
    ~CStrataviewApp() override;
    CStrataviewApp(const CStrataviewApp&) = delete;
    CStrataviewApp& operator=(const CStrataviewApp&) = delete;

    // The start-up with the program's arguments (argv[0] excluded): true when
    // the program runs. A Qt application must exist.
    bool InitInstance(const std::vector<std::wstring>& arguments);
    // The shutdown; answers the exit code (0).
    int ExitInstance();
    // The running application object, or null.
    static CStrataviewApp* Instance();

    // Opens the help file (F1 and command 33174) with the system's viewer for
    // its kind; false when it cannot be opened.
    bool OnHelp();
    // What opens a local file for OnHelp (the desktop's opener unless set).
    void SetFileOpener(std::function<bool(const std::wstring&)> opener) { m_openFile = std::move(opener); }
    // Shows the About box.
    void OnAppAbout();
    // Commands the application handles (about, help, print setup, the
    // recently used files); false for others.
    bool OnCommand(int id);
    // 57606: the page setup of the application's printer.
    void OnFilePrintSetup();
    // ID_FILE_MRU_FILE1 + n: opens the n-th recently used file (after the
    // save prompt). A file that cannot be opened is taken off the list and
    // the document stays as it was when the file cannot be read at all.
    bool OnOpenRecentFile(int id);
    // The printer that printing, print preview and print setup share.
    QPrinter& printer();
    // The first command of the recently used files (ID_FILE_MRU_FILE1).
    static constexpr int kFirstRecentFileCommand = 57616;

    CMainFrame* mainFrame() const { return m_pMainFrame.get(); }
    CStrataviewDoc* document() const { return m_pDocument.get(); }
    CStrataviewView* view() const;
    AppLogger* logger() const { return m_pLogger; }
    CommandReactor* commandReactor() const { return m_pCommandReactor; }
    CDatabaseReactorEx* databaseReactor() const { return m_pDatabaseReactor; }
    // The recently used files, newest first.
    const std::vector<std::wstring>& recentFiles() const { return m_recentFiles; }
    // Puts a file at the top of the recently used files.
    void AddToRecentFileList(const std::wstring& path);
    // Takes the file at `index` off the recently used files.
    void RemoveFromRecentFileList(size_t index);
    // The profile value (the settings store of "Tarnel\RkStratahub\Strataview\Data").
    int GetProfileInt(const std::wstring& name, int fallback) const;
    void WriteProfileInt(const std::wstring& name, int value);

    // The file named on the command line (may be empty).
    std::wstring m_strCommandLineFile;
    std::wstring m_strProgramFolder;
    std::wstring m_strContextFolder;
    std::wstring m_strHelpFile;
    std::wstring m_strLogFile;
    std::wstring m_strConfigIni;
    std::wstring m_strTypeAttribIni;
    std::wstring m_strRoamFolder;
    std::wstring m_strMaterialsFolder;
    // The total of the running progress display (0 when none).
    int32_t m_nProgressTotal = 0;
    // The application look (205-219).
    int m_nApplicationLook = 216;

    // The framework application the database library calls.
    bool hasDocumentTemplate() override { return m_templateMade; }
    CDocument* openNewDocument() override;
    std::wstring documentFilter() override;
    std::wstring openFileTitle() override { return L"打开"; }
    CDocument* openDocumentFile(const wchar_t* path) override;
    std::wstring pathName(CDocument* document) override;
    std::wstring title(CDocument* document) override;
    void setPathName(CDocument* document, const wchar_t* path, bool addToRecent) override;
    void setTitle(CDocument* document, const wchar_t* title) override;
    CView* firstView(CDocument* document) override;
    void* viewWindow(CView* view) override;
    void closeDocument(CDocument* document) override;

private:
    // Start-up step 8: the folders and file names.
    void ComputeFolders();
    // Makes the main frame, document and view once.
    bool CreateFrameDocumentView();
    void LoadRecentFiles();
    void SaveRecentFiles();
    // Shows the recently used files in the frame's application menu.
    void ShowRecentFiles();
    // Qt's own texts (standard buttons, file and colour dialogs) in Chinese.
    void InstallQtTranslations();
    void RemoveQtTranslations();

    bool m_templateMade = false;
    bool m_running = false;
    std::unique_ptr<CStrataviewDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    CommandReactor* m_pCommandReactor = nullptr;
    CDatabaseReactorEx* m_pDatabaseReactor = nullptr;
    AppLogger* m_pLogger = nullptr;
    std::vector<std::wstring> m_recentFiles;
    std::unique_ptr<QObject> m_helpKeyFilter;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::unique_ptr<QPrinter> m_printer;
    std::function<bool(const std::wstring&)> m_openFile;
};
