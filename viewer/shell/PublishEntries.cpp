/*
 * Runs two publish commands over one shared preparation, which empties the replaced-GUID map and
 * checks the three texts. The package entry then builds an exporter and turns its bool into 1 or
 * 0. The IFC entry only shows a message and answers its own code.
 */
#include "viewer/shell/PublishEntries.h"

#include "viewer/MFQ/RkExportqmf_Xml.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"

#include "platform/os/Prompt.h"

#include <QWidget>

namespace {

// The common first steps; false when there is nothing to export.
bool preparePublishTexts(const std::wstring& projectXml, const std::wstring& viewpointXml,
                         const std::wstring& roamXml) {
    EntityGuidIndex& index = EntityGuidIndex::Instance();
    // Done before the texts are checked, so even a call that answers 0 has dropped the earlier
    // replacements.
    if (!index.ReplacedGuidMap().empty()) index.ClearReplacedGuidMap();
    return !projectXml.empty() && !viewpointXml.empty() && !roamXml.empty();
}

}  // namespace

int PublishPackageEntry(std::wstring, std::wstring projectXml, std::wstring viewpointXml, std::wstring roamXml,
                        FrameMessages* frame) {
    if (!preparePublishTexts(projectXml, viewpointXml, roamXml)) return 0;
    CStrataviewApp* app = CStrataviewApp::Instance();
    // With no application object the exporter is given an empty path.
    RkExportqmf_Xml exporter(app ? PathOfText(app->m_strConfigIni) : std::filesystem::path(), frame);
    return exporter.ExportPackage(projectXml, viewpointXml, roamXml) ? 1 : 0;
}

int PublishIfcEntry(std::wstring, std::wstring projectXml, std::wstring viewpointXml, std::wstring roamXml) {
    if (!preparePublishTexts(projectXml, viewpointXml, roamXml)) return 0;
    CStrataviewApp* app = CStrataviewApp::Instance();
    QWidget* owner = app ? static_cast<QWidget*>(app->mainFrame()) : nullptr;
    // No IFC exporter exists: nothing was written, so nothing may count as published.
    platform::messageBox(L"IFC文件发布正在建设中。", L"提示", platform::MB_OK | platform::MB_ICONINFORMATION, owner);
    // This is -1 and so non-zero: callers must compare with the constant, since a plain truth test
    // would take it for success.
    return kPublishNotAvailable;
}
