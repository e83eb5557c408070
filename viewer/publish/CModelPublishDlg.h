#pragma once

// "模型发布" (template 318): prepares the open model for the cloud platform.
// The user names the model, picks single-file or sliced publishing and a
// folder; the publish button fills that folder with main.db (the template
// database with the classification's rows), pubinfo.ini, a 500 x 500
// main.bmp thumbnail and the model as main.hvp or as slices under main.hvps.
// The dialog is modeless and deletes itself when it closes; the publish runs
// inside the button's handler on the user-interface thread.

#include "viewer/publish/PublishRows.h"

#include "database/HvApInterface.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class CClassView;
class HvDbDatahttp;
class QTreeWidgetItem;

class CModelPublishDlg : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 318;
    static constexpr int kProgressId = 1004;
    static constexpr int kNameId = 1005;
    static constexpr int kTypeId = 1006;
    static constexpr int kDescriptionId = 1007;
    static constexpr int kLocationId = 1008;
    // Bytes per slice file of a sliced publish.
    static constexpr long kSliceFileMax = 0x700000;

    // `classes` is the classification pane (may be null: no classification),
    // `configIni` the viewer's Config.ini, `documentPath` the active
    // document's file.
    CModelPublishDlg(CClassView* classes, std::filesystem::path configIni, std::wstring documentPath,
                     QWidget* parent = nullptr);

    // The publish road; every outcome is shown to the user. A successful
    // publish closes the dialog.
    void OnPublish();
    // Hides the dialog and deletes it once the event loop runs again.
    void OnBnClickedCancel();

    std::wstring m_strModelName;
    std::wstring m_strDescription;
    std::wstring m_strLocation;
    int32_t m_nPubType = 0;
    // The folder that holds Template/RkStratahub.db and Template/pubinfo.ini;
    // the program's folder.
    std::filesystem::path m_programFolder;

    // The entities that the view shows only for a while ("临时全显"), asked
    // for when the model is written: they go into the published model (and
    // the document's file that a single-file publish rewrites) hidden, as
    // the user left them, and show again afterwards. Unset: none.
    std::function<HvDbObjectIdArray()> temporarilyShown;
    // The file of the document open at the moment, asked for when a publish
    // starts: the dialog stays open while the user may open another
    // project, and a single-file publish rewrites the open document's file,
    // never the one open when the dialog came up. Unset: the path given at
    // construction.
    std::function<std::wstring()> currentDocumentPath;

    // The row passes' counts and progress of the last publish.
    const PublishRowState& RowState() const { return m_rows; }

protected:
    bool onInitDialog() override;
    void onOK() override;
    void onCancel() override;
    bool doDataExchange(bool saveAndValidate) override;

private:
    // Steps after the publish database was opened; false ends the publish.
    bool writeRows(const std::wstring& projectXml, const std::filesystem::path& database);
    // Writes the model: the slices under main.hvps (sliced), or the working
    // database over the document's file, copied as main.hvp (single file);
    // false, with the failure shown, when any of it could not be written:
    // no index or main.hvp is then left to make the folder look published.
    bool writeModel(const std::filesystem::path& location, const std::filesystem::path& settings);
    // Slices the entities of `item` and its descendants; false when a group
    // could not be written (the walk stops there).
    bool saveSlicesOfTreeItem(HvDbDatahttp& slicer, QTreeWidgetItem* item);
    void warn(const std::wstring& text);
    void inform(const std::wstring& text);
    void browseLocation();

    CClassView* m_pClassView = nullptr;
    std::filesystem::path m_configIni;
    std::wstring m_strDocumentPath;
    PublishRowState m_rows;
};
