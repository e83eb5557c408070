/*
 * Checks that CurDb sends a call to the cloud or the local layer by the current database type and
 * hands back that layer's result. BothLayersFixture makes both sides visible, with a recording
 * executor for the cloud and an open local database. The tests choose the type with _SetCurDbType
 * before a call and then look at the result or at the layer that received a statement.
 */
#include "CloudDbTestSupport.h"
#include "LocalDbFixture.h"

#include "cloud/session/Session.h"
#include "cloud/tableset/CurDb.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using CurDbSwitch = BothLayersFixture;

TEST_F(CurDbSwitch, RoutesByTheCurrentDatabaseType) {
    // The global and the setter number the layers differently: 1 here goes with the cloud, while
    // _SetCurDbType(1) selects the local database.
    EXPECT_EQ(g_nCurDbType, 1) << "the cloud database when the library is loaded";
    EXPECT_EQ(CurDb::DelRkSn_ProjectByCnd("1=1"), 1);
    EXPECT_EQ(layerOfLastCall(), "cloud");
    struct Case {
        int32_t type;
        const char* layer;
    };
    // Of the values tried, 1 alone means local. It stands before each of the others, so 0, 2 and
    // -1 must each bring about a real change back to the cloud.
    for (const Case& c : {Case{1, "local"}, Case{0, "cloud"}, Case{1, "local"}, Case{2, "cloud"}, Case{1, "local"},
                          Case{-1, "cloud"}}) {
        EXPECT_EQ(_SetCurDbType(c.type), 1);
        CurDb::DelRkSn_ProjectByCnd("1=1");
        EXPECT_EQ(layerOfLastCall(), c.layer) << c.type;
    }
}

TEST_F(CurDbSwitch, PassesEachLayersResultOn) {
    RkSn_ProjectRec project;
    std::strcpy(project.ItemID, "P1");
    // The two layers differ on an empty batch; the switch hands on either.
    _SetCurDbType(1);
    EXPECT_EQ(CurDb::InsertMultRkSn_Project(&project, 0), 0);
    _SetCurDbType(0);
    EXPECT_EQ(CurDb::InsertMultRkSn_Project(&project, 0), 1);

    // An array loaded from one layer is released after the type changed.
    RkSn_ProjectRec rows[2] = {project, project};
    std::strcpy(rows[1].ItemID, "P2");
    m_cloud->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_ProjectRec>(), rows, 2));
    int32_t count = 0;
    int32_t error = -1;
    RkSn_ProjectRec* fromCloud = CurDb::LoadRkSn_ProjectByCnd("1=1", &count, "", &error);
    EXPECT_EQ(count, 2);
    _SetCurDbType(1);
    delete[] fromCloud;
    // The local table now holds one row against the two scripted for the cloud, so the count tells
    // which layer answered.
    ASSERT_EQ(CurDb::InsertOneRkSn_Project(&project), 1);
    RkSn_ProjectRec* fromLocal = CurDb::LoadRkSn_ProjectByCnd("1=1", &count, "", &error);
    EXPECT_EQ(count, 1);
    _SetCurDbType(0);
    delete[] fromLocal;

    // No row and a failed select are told apart by the error flag.
    m_cloud->QueueSelect(AnswerFailure());
    EXPECT_EQ(CurDb::LoadRkSn_ProjectByCnd("1=1", &count, "", &error), nullptr);
    EXPECT_EQ(error, 1);
    // No answer is queued, so the select succeeds without rows: the pointer is null again, but the
    // flag is 0.
    EXPECT_EQ(CurDb::LoadRkSn_ProjectByCnd("1=1", &count, "", &error), nullptr);
    EXPECT_EQ(error, 0);
    View_RkSn_SG_TaskWorkInfoRec view;
    EXPECT_EQ(CurDb::GetTopView_RkSn_SG_TaskWorkInfoByCnd("1=1", &view), 0);
    EXPECT_EQ(CurDb::GetView_RkSn_SG_TaskWorkInfoByItemID("x", &view, "View_RkSn_SG_TaskWorkInfo"), 0);
    // The last text belongs to the ByItemID call, whose third argument becomes the name after
    // from.
    EXPECT_EQ(m_cloud->TakeTexts().back(),
              "select ItemID,TWI_ID,ModelID,InfoID,InfoType,TWI_InfoTitle,TWI_Time,TWI_UserID,TWI_UserName,TWI_Info,"
              "Notes,TSK_Name,TSK_BH,TSK_State,TSK_StartTime,TSK_EndTime,TSK_RealStartTime,TSK_RealEndTime,"
              "TSK_ProgRatio,WP_ID from View_RkSn_SG_TaskWorkInfo where ItemID='x'");
}

}  // namespace
