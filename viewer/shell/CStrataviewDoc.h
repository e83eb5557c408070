#pragma once

#include "database/HvApInterface.h"

#include <string>

class CMainFrame;
class FrameMessages;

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
    // Reads the file into the working database. A file that cannot be
    // opened, or that the database does not read whole (damaged, of another
    // kind), gives a message naming it and why, changes nothing (model,
    // panes, GUID index) and answers false. Otherwise the panes start again,
    // the three text records go to the frame (1624, 1627, 1628), the
    // progress display ends, and what the file holds that could not be
    // shown (records passed over, model and picture files that are missing
    // or unreadable) is told in one message.
    bool OnOpenDocument(const std::wstring& path);
    // Writes the model to `path`: saved in place when it is the file the
    // model came from, else saved as. An empty model writes nothing and
    // answers false; a failed write keeps the old file, shows a message
    // naming the file and answers false.
    bool OnSaveDocument(const std::wstring& path);
    // The entities that "临时全显" shows for a while (none while it is off):
    // whatever writes or publishes the model takes them hidden, as the user
    // left them, and shows them again afterwards.
    static HvDbObjectIdArray TemporarilyShownEntities();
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
    // recent-file entry does); false when it was not opened, which leaves
    // the document's path and title as they were.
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

    // --- model commands ---------------------------------------------------
    // The model imports, delete sub-model, property and classification
    // import, the mesh dump (33103, 33119-33127, 33129, 33181, 32776, 32986,
    // 32987, 33020); false
    // for other commands.
    bool OnModelCommand(int id);
    // Asks for a model file (filter, default extension, title), then for its
    // placement, and imports it by its extension with that placement as the
    // insert matrix; the chosen file's folder becomes IMPORT. A file of a
    // kind the import does not take gives a message naming it. Files the
    // imported model names that are missing or cannot be read (models,
    // pictures) are told in one message after the import. Answers the
    // importer's result: 0 when a question was cancelled or the kind imports
    // nothing.
    int ImportModelFile(const std::wstring& title, const std::wstring& defaultExtension, const std::wstring& filter);
    // Runs the importer of the file's extension (any case): HVB/HVP drawings,
    // QMF/QMFX packages, 3DS, DXF, PNT and IFC placeholders; 0 for any other
    // extension (WQD included), which imports nothing.
    static int ImportByExtension(const std::wstring& path, FrameMessages* frame);
    // Command 32776: after the question, erases the entities of the
    // component list's id set and takes them out of the class tree.
    void OnDeleteSubModel();
    // Whether 32776 is enabled: the component list's id set is not empty.
    bool CanDeleteSubModel() const;
    // Command 32986: asks for a folder of property files and imports it.
    void OnImportProperties();
    // Command 32987: asks for a classification text and reloads the class tree from it.
    void OnImportClassification();
    // Command 33020: the diagnostic mesh dump into the folder of the setting
    // PATH of section MeshDump in Config.ini; nothing when that is no folder.
    // False when nothing or not everything was written.
    bool OnMeshDump();
    // "附加CTM" (33021): asks for a CTM file (starting at the one chosen last,
    // kept in Config.ini [CTMPATH] PATH) and appends each of its meshes, read
    // one after another until one cannot be read, as a triangle mesh; answers
    // how many were added.
    int OnAttachCtm();
    // Package publishing (33156) and IFC publishing (33180) with their
    // result messages; each answers the exporter's result.
    int OnPublishPackage();
    int OnPublishIfc();

    const std::wstring& GetPathName() const { return m_pathName; }
    void SetPathName(const std::wstring& path, bool addToRecent = true);
    const std::wstring& GetTitle() const { return m_title; }
    void SetTitle(const std::wstring& title);

    // The filter and extension of the document's files.
    static constexpr const wchar_t* kFilter = L"BIM模型工程文件(*.hvp)|*.hvp||";
    static constexpr const wchar_t* kExtension = L"hvp";
    // The title of a document without a file: the framework's "untitled",
    // since the document template names no document (its string 128).
    static constexpr const wchar_t* kNewTitle = L"无标题";

private:
    // Asks for a file name to save under; empty when cancelled.
    std::wstring AskSaveName();
    // Shows "<title> - <the program's window title>" in the main window's caption.
    void UpdateFrameTitle();

    std::wstring m_pathName;
    std::wstring m_title = kNewTitle;
};
