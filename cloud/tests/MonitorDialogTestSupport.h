/*
 * Builds rows for the monitoring tables from short ids and stores them through the test peer, so
 * that a management dialog has data to show. The free functions fill one record in memory, the
 * fixture's seed methods insert such records through CloudDb, and storedVenders reads data sources
 * back to show what a dialog saved. The ids tie the tables together: a project's id is passed on
 * to its data sources, and both ids go into a catalogue point.
 */
#pragma once

#include "RecordMgrTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnRecords.h"
#include "platform/ui/ReportList.h"
#include "platform/ui/WindowMessage.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The list of a management dialog tells its dialog of a mouse event (NM_CLICK,
// NM_DBLCLK, NM_RCLICK), as a click on the list does.
inline void notifyRecordList(CRecordMgrDialogBase& dialog, int code) {
    // The header lives on this function's stack and the message carries only its address, so a
    // handler must not keep the pointer after the call.
    platform::ui::NotifyHeader header;
    header.from = dialog.List();
    header.idFrom = recordmgr::kList;
    header.code = code;
    platform::ui::sendWindowMessage(&dialog, platform::ui::WM_NOTIFY, uintptr_t(recordmgr::kList),
                                    reinterpret_cast<intptr_t>(&header));
}

inline RkSn_ProjectRec makeMonitorProject(const std::string& id, const std::string& number) {
    RkSn_ProjectRec rec;
    // snprintf cuts a value too long for its field and still writes the terminating zero. Id "p1"
    // gives ItemID "item-p1" and ProjectId "p1".
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "item-%s", id.c_str());
    std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "%s", id.c_str());
    std::snprintf(rec.ProjectName, sizeof rec.ProjectName, "项目%s", id.c_str());
    std::snprintf(rec.ProjectBH, sizeof rec.ProjectBH, "%s", number.c_str());
    return rec;
}

inline RkSn_Monitor_VenderRec makeVender(const std::string& project, const std::string& id, const std::string& name,
                                         const std::string& number, int32_t type = 0) {
    RkSn_Monitor_VenderRec rec;
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "item-%s", id.c_str());
    std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "%s", project.c_str());
    std::snprintf(rec.MonitorVenderID, sizeof rec.MonitorVenderID, "%s", id.c_str());
    std::snprintf(rec.VenderName, sizeof rec.VenderName, "%s", name.c_str());
    std::snprintf(rec.VenderBH, sizeof rec.VenderBH, "%s", number.c_str());
    rec.VenderDataType = type;
    return rec;
}

// A catalogue point of a data source.
inline RkSn_Monitor_ProjectRec makeCatalogPoint(const std::string& project, const std::string& vender,
                                                const std::string& number, int32_t type, double x = 0) {
    RkSn_Monitor_ProjectRec rec;
    // The data source is part of ItemID but not of MON_ID: number "7" under "v1" and "v2" gives
    // "item-v1-7" and "item-v2-7", yet "mon-7" for both.
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "item-%s-%s", vender.c_str(), number.c_str());
    std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "%s", project.c_str());
    std::snprintf(rec.MonitorVenderID, sizeof rec.MonitorVenderID, "%s", vender.c_str());
    std::snprintf(rec.MON_ID, sizeof rec.MON_ID, "mon-%s", number.c_str());
    std::snprintf(rec.MON_BH, sizeof rec.MON_BH, "%s", number.c_str());
    rec.MON_Type = type;
    // With x = 5 the coordinates are 5, 6 and -5, so swapped axes show; with the default 0, X and
    // Z compare equal.
    rec.MON_InsPointX = x;
    rec.MON_InsPointY = x + 1;
    rec.MON_InsPointZ = -x;
    rec.MON_WarningValue = 30;
    rec.MON_WarningRatio = 2.5;
    std::snprintf(rec.Notes, sizeof rec.Notes, "注%s", number.c_str());
    return rec;
}

// The monitoring dialogs against the test peer, with helpers that store rows
// of the monitoring tables.
class MonitorDialogFixture : public RecordMgrFixture {
protected:
    void seedProjects(const std::vector<RkSn_ProjectRec>& rows) {
        // When an insert does not answer 1, ASSERT_EQ leaves only this helper: later rows are not
        // stored, but the calling test goes on.
        for (const RkSn_ProjectRec& rec : rows) ASSERT_EQ(CloudDb::InsertOneRkSn_Project(&rec), 1);
    }
    void seedVenders(const std::vector<RkSn_Monitor_VenderRec>& rows) {
        for (const RkSn_Monitor_VenderRec& rec : rows) ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor_Vender(&rec), 1);
    }
    void seedCatalog(const std::vector<RkSn_Monitor_ProjectRec>& rows) {
        for (const RkSn_Monitor_ProjectRec& rec : rows) ASSERT_EQ(CloudDb::InsertOneRkSn_Monitor_Project(&rec), 1);
    }
    std::vector<RkSn_Monitor_VenderRec> storedVenders() {
        int32_t count = 0;
        std::unique_ptr<RkSn_Monitor_VenderRec[]> rows(
            CloudDb::LoadRkSn_Monitor_VenderByCnd("1=1 order by ProjectId, VenderBH", &count));
        // A null result gives an empty range whatever count holds, because the end is then null
        // plus 0.
        return std::vector<RkSn_Monitor_VenderRec>(rows.get(), rows.get() + (rows ? count : 0));
    }
};
