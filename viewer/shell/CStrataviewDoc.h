#pragma once

#include <string>

class CMainFrame;

// The viewer's single document. It holds no data of its own: the model is
// the working database, and the classification tree, viewpoints and
// roaming paths travel through three text records of that database
// ("Construct", "ViewPoint", "RoamXml" of "RkStratahub"). It makes, opens
// and saves the working database and asks to save before the model goes.
// User-interface thread only.
class CStrataviewDoc {
public:
    CStrataviewDoc() = default;
    CStrataviewDoc(const CStrataviewDoc&) = delete;
    CStrataviewDoc& operator=(const CStrataviewDoc&) = delete;

    // An empty model: the GUID index emptied, the model reset and the panes
    // cleared (once the frame exists); "redrawall". True.
    bool OnNewDocument();
    // Reads the file into the working database. A file that cannot be read
    // gives a message naming it, leaves the model reset and answers false;
    // otherwise the three text records go to the frame (1624, 1627, 1628)
    // and the progress display ends.
    bool OnOpenDocument(const std::wstring& path);
    // Writes the model to `path`: saved in place when it is the file the
    // model came from, else saved as. An empty model writes nothing and
    // answers false; a failed write keeps the old file, shows a message
    // naming the file and answers false.
    bool OnSaveDocument(const std::wstring& path);
    // Asks "是否保存文档：<path>" when the model holds an entity, saving on
    // Yes. Answers true (no answer cancels what asked), false only when the
    // user asked to save and the save failed.
    bool SaveModified();

    // The framework's file commands.
    // New: the save prompt, then an empty model with no path.
    void OnFileNew();
    // Open: asks for a file, the save prompt, then opens it.
    void OnFileOpen();
    // Opens the named file after the save prompt (as a dropped file or a
    // recent-file entry does); false when it was not opened.
    bool OpenDocumentFile(const std::wstring& path);
    // Save: under the document's path, or asks for one when it has none.
    bool OnFileSave();
    // Save as: asks for a name, then saves under it.
    bool OnFileSaveAs();
    // Commands of the document (57600, 57601, 57603, 57604, 33030); false for others.
    bool OnCommand(int id);
    // 33030: the physical material manager; on OK the chosen material's
    // picture goes onto the selected meshes and its identifier into every
    // selected entity's extended data "材质".
    void OnMaterialManager();

    const std::wstring& GetPathName() const { return m_pathName; }
    void SetPathName(const std::wstring& path, bool addToRecent = true);
    const std::wstring& GetTitle() const { return m_title; }
    void SetTitle(const std::wstring& title);

    // The filter and extension of the document's files.
    static constexpr const wchar_t* kFilter = L"BIM模型工程文件(*.hvp)|*.hvp||";
    static constexpr const wchar_t* kExtension = L"hvp";
    // The name of a new document.
    static constexpr const wchar_t* kNewTitle = L"Strataview";

private:
    // Asks for a file name to save under; empty when cancelled.
    std::wstring AskSaveName();
    // Shows the file's name and the program's in the main window's caption.
    void UpdateFrameTitle();

    std::wstring m_pathName;
    std::wstring m_title = kNewTitle;
};
