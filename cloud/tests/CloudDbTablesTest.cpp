/*
 * Checks the exact SQL texts that the CloudDb functions build and how they turn answers into
 * records, counts and error flags, without a server. The fixture's m_executor records each text
 * and answers from what was queued before the call; with nothing queued a command succeeds and a
 * select yields no row. TakeTexts returns the recorded texts and empties the list, so each
 * comparison covers only the calls since the last one. A queued result serves a single call, so it
 * has to be queued directly before the call it is meant for.
 */
#include "CloudDbTestSupport.h"
#include "RkSnTestRecords.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using CloudDbTables = RecordingFixture;

// The project columns in record order, shared by the select and insert expectations. A change to
// that table's columns has to be repeated here.
const char* const kProjectColumns =
    "ItemID,ProjectId,ProjectName,ProjectBH,ProjectAddress,CreateDate,ServerIP,ServerPort,WebApiPort,"
    "ProjectState,LimitDate,Notes";

// Sets only the key; the other fields keep the defaults of the record, which the expected texts
// below show as empty strings, zeros and null times.
RkSn_ProjectRec projectWithId(const char* itemId) {
    RkSn_ProjectRec project;
    std::strcpy(project.ItemID, itemId);
    return project;
}

// Spells out the column list of every table and of the view, so a renamed, moved or missing column
// shows up as a changed text. The lists are written by hand on purpose of comparison: taking them
// from the schema would compare it with itself.
TEST_F(CloudDbTables, EveryLoadSelectsTheColumnsOfItsTableInRecordOrder) {
    struct Case {
        const char* table;
        const char* columns;
    };
    const Case cases[] = {
        {"RkSn_Project", kProjectColumns},
        {"RkSn_Model", "ItemID,ProjectId,ModelID,ModelName,ModelBH,CreateTime,PubType,HvpFileID,SnapFileID,Version,"
                       "ModUserName,ModTime,SortXH,Notes"},
        {"RkSn_Model_SubModel", "ItemID,ModelID,SubModelID,SubModelName,TypeCode,Usage,PubType,HvpFileID,SnapFileID,"
                                "Version,ModUserName,ModTime,SortXH"},
        {"RkSn_Model_Slice", "ItemID,ModelID,OwnerID,SliceID,SliceName,FileID"},
        {"RkSn_Model_Files", "ItemID,ModelID,FileID,FileType,FileName,FileExt,FileLen,FileCreateTime,FileCrcCode,"
                             "Version,SavePath,ModUserName,ModTime"},
        {"RkSn_Model_Right", "ItemID,ModelID,UserID,UserName,RightValue"},
        {"RkSn_Model_EntType", "ItemID,EntTypeCode,ModelID,EntTypeName,EntTypeGroupName,SortXH,Notes"},
        {"RkSn_Model_GouJianClass", "ItemID,ModelID,ClassID,ParentClassID,ClassName,EntTypeCode,ClassBH,ConsUniCode,"
                                    "SortXH"},
        {"RkSn_Model_GouJian", "ItemID,ModelID,GouJianID,ClassID,GJName,EntTypeCode,GouJianBH,ConsUniCode,SortXH,"
                               "GjColor,GjReflex,GjTransparency"},
        {"RkSn_Prop", "ItemID,ModelID,EntID,EntType,GroupName,PropName,PropValue,PropFrom"},
        {"RkSn_PorpEx_Define", "ItemID,ModelID,EntTypeCode,SortXH,PropDefine"},
        {"RkSn_PropEx_Value", "ItemID,ModelID,EntID,EntType,EntTypeCode,GroupCode,ParaCode,ParaValue"},
        {"RkSn_Monitor_Vender", "ItemID,ProjectId,MonitorVenderID,VenderName,VenderBH,VenderDataType,VenderDataPrjID,"
                                "VenderURL,Notes"},
        {"RkSn_Monitor_Project", "ItemID,ProjectId,MonitorVenderID,MON_ID,MON_Type,MON_BH,MON_BlockName,"
                                 "MON_InsPointX,MON_InsPointY,MON_InsPointZ,MON_WarningValue,MON_WarningRatio,"
                                 "MON_ActionDefine,Notes"},
        {"RkSn_Monitor", "ItemID,ModelID,MonitorVenderID,MON_ID,MON_Type,MON_BH,MON_BlockName,MON_InsPointX,"
                         "MON_InsPointY,MON_InsPointZ,MON_RotAngleH,MON_RotAngleV,MON_WarningValue,MON_WarningRatio,"
                         "MON_ActionDefine,Notes"},
        {"RkSn_Monitor_Time", "ItemID,ProjectId,MonitorVenderID,TimeId,TimeName,TimeValue,TimeStatus,Notes"},
        {"RkSn_Monitor_Result", "ItemID,ResultID,ProjectId,MonitorVenderID,MON_BH,TimeId,DangerMark,MaxValueAll,"
                                "MaxRatio,DetailURL"},
        {"RkSn_Monitor_Camera", "ItemID,ModelID,MC_VenderID,MC_ID,MC_Type,MC_Name,MC_BlockName,MC_InsPointX,"
                                "MC_InsPointY,MC_InsPointZ,MON_RotAngleH,MON_RotAngleV,MON_DetailURL,Notes"},
        {"RkSn_SG_WorkPak", "ItemID,ModelID,WP_ID,WP_ParentID,WP_Name,WP_BH,WP_Notes,WP_StartTime,WP_EndTime,WP_Type,"
                            "SortXH,WP_AssocGj"},
        {"RkSn_SG_WorkPakGouJian", "ItemID,WPG_ID,GJ_ID,ModelID,WP_ID,WPG_State,WPG_StartTime,WPG_EndTime,"
                                   "WPG_RealStartTime,WPG_RealEndTime,WPG_ProgRatio,Notes"},
        {"RkSn_SG_Team", "ItemID,ProjectId,TM_ID,TM_Name,TM_BH,TM_MgrUserID,TM_MgrUserName,TM_PhoneNum,CreateDate,"
                         "Disabled,TM_Notes"},
        {"RkSn_SG_Task", "ItemID,TSK_ID,ModelID,WP_ID,TM_ID,TSK_BH,TSK_Name,TSK_State,TSK_StartTime,TSK_EndTime,"
                         "TSK_RealStartTime,TSK_RealEndTime,TSK_CreateTime,TSK_ProgRatio,ModelType,ModelFilePath,"
                         "ModelFileLen,SnapFilePath,SnapFileLen,TSK_Version,TSK_ModNotes,WP_BH,TSK_LastDealer,Notes"},
        {"RkSn_SG_TaskDoc", "ItemID,ModelID,TSKD_ID,TSK_ID,TSKD_FileName,TSKD_FileExt,TSKD_FileLen,TSKD_UpTime,"
                            "TSKD_UpUserName,TSKD_Notes,TSKD_FilePath,TSKD_SnapPath,SortXH"},
        {"RkSn_SG_TaskWorkInfo", "ItemID,TWI_ID,ModelID,InfoID,InfoType,TWI_InfoTitle,TWI_Time,TWI_UserID,"
                                 "TWI_UserName,TWI_Info,Notes"},
        {"RkSn_SG_TaskWorkAttach", "ItemID,ModelID,TWA_ID,TWI_ID,TWA_AttachType,TWA_FileName,TWA_FileLen,"
                                   "TWA_FileTime,TWA_FilePath,TWA_SnapPath,TWI_Lo,TWI_La,Notes"},
        {"RkSn_ProjectUser", "ItemID,ProjectId,UserID,UserName,UserLoginName,UserPassword,UserCode,UserPhone,"
                             "CreateDate,UserRole,Notes,Disabled"},
        {"View_RkSn_SG_TaskWorkInfo", "ItemID,TWI_ID,ModelID,InfoID,InfoType,TWI_InfoTitle,TWI_Time,TWI_UserID,"
                                      "TWI_UserName,TWI_Info,Notes,TSK_Name,TSK_BH,TSK_State,TSK_StartTime,"
                                      "TSK_EndTime,TSK_RealStartTime,TSK_RealEndTime,TSK_ProgRatio,WP_ID"},
        {"RkSn_DbVersion", "ItemID,DbVersion,UpdateTime,Notes"},
    };
    // Forces a new table to be added to the list above, since the loop below visits only what is
    // listed.
    ASSERT_EQ(std::size(cases), kRkSnTableCount);
    for (const Case& c : cases) {
        const RkSnTable* table = findRkSnTable(c.table);
        ASSERT_NE(table, nullptr) << c.table;
        CBqsDbRes result;
        // The condition is passed through unchanged, so a bare "c" is enough to see where it lands
        // in the text.
        ASSERT_TRUE(CloudDb::SelectTableRows(*table, "c", "", result));
        // No answer is queued, so there is no row to copy and the record pointer can be null. The
        // expected text has two blanks after "where" in this form and one in the plain select.
        CloudDb::GetTopRow(*table, "c", nullptr, "", nullptr);
        EXPECT_EQ(m_executor->TakeTexts(),
                  std::vector<std::string>({std::string("select ") + c.columns + " from " + c.table + " where c",
                                            std::string("select top(1) ") + c.columns + " from " + c.table +
                                                " where  c"}));
    }
}

// Covers each kind of value in an insert: texts are quoted with inner quotes doubled, integers are
// plain, reals have six decimals, and times become a quoted date, getdate() or null.
TEST_F(CloudDbTables, InsertWritesEveryColumnByItsKind) {
    RkSn_ProjectRec project = projectWithId("A'B");
    // A time of -1 is written as getdate() and the 0 on the next line as null.
    project.CreateDate = -1;
    project.LimitDate = 0;
    project.ServerPort = 8080;
    EXPECT_EQ(CloudDb::InsertOneRkSn_Project(&project), 1);
    // Any nonzero result makes the insert return 0. The text is the same as for the successful
    // call, which is why the expectation holds it twice.
    m_executor->QueueResult(3);
    EXPECT_EQ(CloudDb::InsertOneRkSn_Project(&project), 0);
    const std::string expected = std::string("INSERT INTO RkSn_Project (") + kProjectColumns +
                                 ") VALUES ('A''B','','','','',getdate(),'',8080,0,0,null,'')";
    EXPECT_EQ(m_executor->TakeTexts(), std::vector<std::string>(2, expected));

    // Entity types have their code second; users end with Disabled after Notes.
    RkSn_Model_EntTypeRec type;
    std::strcpy(type.ItemID, "E");
    type.EntTypeCode = 12;
    // Six decimals are written, so 0.0000004 becomes 0.000000 and a value this small is lost in
    // storage.
    type.SortXH = 0.0000004;
    CloudDb::InsertOneRkSn_Model_EntType(&type);
    RkSn_ProjectUserRec user;
    std::strcpy(user.ItemID, "U");
    user.UserRole = 1;
    user.Disabled = 1;
    // This value is 01:30:00 UTC on 4 May 2016, while the expected text says 09:30:00: times are
    // written as local time eight hours ahead of UTC.
    user.CreateDate = 1462325400;
    CloudDb::InsertOneRkSn_ProjectUser(&user);
    RkSn_DbVersionRec version;
    // UpdateTime and ItemID stay at their defaults, which gives null for the time and an empty
    // quoted text for the key; an empty ItemID is not refused.
    version.DbVersion = 1.25;
    CloudDb::InsertOneRkSn_DbVersion(&version);
    EXPECT_EQ(m_executor->TakeTexts(),
              std::vector<std::string>(
                  {"INSERT INTO RkSn_Model_EntType (ItemID,EntTypeCode,ModelID,EntTypeName,EntTypeGroupName,SortXH,"
                   "Notes) VALUES ('E',12,'','','',0.000000,'')",
                   "INSERT INTO RkSn_ProjectUser (ItemID,ProjectId,UserID,UserName,UserLoginName,UserPassword,"
                   "UserCode,UserPhone,CreateDate,UserRole,Notes,Disabled) VALUES ('U','','','','','','','',"
                   "'2016-05-04 09:30:00',1,'',1)",
                   "INSERT INTO RkSn_DbVersion (ItemID,DbVersion,UpdateTime,Notes) VALUES ('',1.250000,null,'')"}));
}

// A batch is one text: BEGIN TRANSACTION, a full INSERT for each record closed by a semicolon,
// COMMIT, and a final select of 1. The blanks are part of the expectation.
TEST_F(CloudDbTables, MultipleInsertSendsOneTransactionText) {
    RkSn_Model_SliceRec slices[2];
    std::strcpy(slices[0].ItemID, "S1");
    std::strcpy(slices[1].ItemID, "S2");
    std::strcpy(slices[1].SliceName, "切片'2");
    EXPECT_EQ(CloudDb::InsertMultRkSn_Model_Slice(slices, 2), 1);
    // The code is used up by the next call, so the batch of 0 records returns 0 because of it and
    // the batch of -1 succeeds again. Neither count is rejected beforehand: both send a
    // transaction with nothing in it.
    m_executor->QueueResult(1);
    EXPECT_EQ(CloudDb::InsertMultRkSn_Model_Slice(slices, 0), 0);
    EXPECT_EQ(CloudDb::InsertMultRkSn_Model_Slice(slices, -1), 1);
    const std::string columns = "(ItemID,ModelID,OwnerID,SliceID,SliceName,FileID)";
    EXPECT_EQ(m_executor->TakeTexts(),
              std::vector<std::string>({" BEGIN TRANSACTION; INSERT INTO RkSn_Model_Slice " + columns +
                                            " VALUES ('S1','','','','','');INSERT INTO RkSn_Model_Slice " + columns +
                                            " VALUES ('S2','','','','切片''2',''); COMMIT; Select 1 as ID; ",
                                        " BEGIN TRANSACTION;  COMMIT; Select 1 as ID; ",
                                        " BEGIN TRANSACTION;  COMMIT; Select 1 as ID; "}));
}

TEST_F(CloudDbTables, LoadKeepsTheServersOrderAndTellsNoRowFromAFailure) {
    RkSn_ModelRec rows[3];
    for (int i = 0; i < 3; ++i) {
        // The seeds run 3, 2, 1, so a load that sorted its rows by key would not match the order
        // of the answer.
        fillRecord(rkSnTableOf<RkSn_ModelRec>(), &rows[i], 3 - i);
    }
    m_executor->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_ModelRec>(), rows, 3));
    // Count and error start at -1, a value the load does not give here, so the checks prove that
    // both were written.
    int32_t count = -1;
    int32_t error = -1;
    std::unique_ptr<RkSn_ModelRec[]> loaded(CloudDb::LoadRkSn_ModelByCnd("ProjectId='P'", &count, "", &error));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(error, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::memcmp(&loaded[i], &rows[i], sizeof rows[i]), 0) << i;
    }

    struct Case {
        const char* what;
        RecordingExecutor::SelectAnswer answer;
        int32_t error;
    };
    // Both cases give a null array and count 0. Only the error flag tells them apart, so a caller
    // that needs the difference has to pass it.
    const Case cases[] = {
        {"no row", AnswerRecords(rkSnTableOf<RkSn_ModelRec>(), rows, 0), 0},
        {"a failed select", AnswerFailure(), 1},
    };
    for (const Case& c : cases) {
        m_executor->QueueSelect(c.answer);
        count = -1;
        error = -1;
        EXPECT_EQ(CloudDb::LoadRkSn_ModelByCnd("ProjectId='P'", &count, "", &error), nullptr) << c.what;
        EXPECT_EQ(count, 0) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    EXPECT_EQ(CloudDb::LoadRkSn_ModelByCnd("1=1", &count), nullptr) << "the error flag may be left out";
    // Drops the texts of the loads above, so the next comparison sees the override alone.
    m_executor->TakeTexts();

    // A table override replaces the name after "from"; one that is not a
    // plain name fails without sending anything.
    delete[] CloudDb::LoadRkSn_ModelByCnd("1=1", &count, "V_X", &error);
    EXPECT_EQ(m_executor->TakeTexts(),
              std::vector<std::string>({"select ItemID,ProjectId,ModelID,ModelName,ModelBH,CreateTime,PubType,"
                                        "HvpFileID,SnapFileID,Version,ModUserName,ModTime,SortXH,Notes from V_X "
                                        "where 1=1"}));
    // The override goes into the statement unquoted, so blanks, dots and semicolons are refused.
    // That rules out a name qualified by its schema, such as dbo.RkSn_Model, as well. All four
    // kinds of read apply the check.
    for (const char* table : {"RkSn_Model where 1=1 --", "dbo.RkSn_Model", "RkSn_Model;"}) {
        EXPECT_EQ(CloudDb::LoadRkSn_ModelByCnd("1=1", &count, table, &error), nullptr);
        EXPECT_EQ(error, 1) << table;
        RkSn_ModelRec one;
        EXPECT_EQ(CloudDb::GetTopRkSn_ModelByCnd("1=1", &one, table, &error), 0);
        EXPECT_EQ(error, 1) << table;
        EXPECT_EQ(CloudDb::GetRkSn_ModelByItemID("x", &one, table, &error), 0);
        EXPECT_EQ(error, 1) << table;
        CBqsDbRes result;
        EXPECT_EQ(CloudDb::SelectRkSn_ModelFields("ItemID", "1=1", &result, table, &error), 0);
        EXPECT_EQ(error, 1) << table;
    }
    // The list was emptied by TakeTexts before the loop, so an entry here could only come from one
    // of the refused calls.
    EXPECT_TRUE(m_executor->sent.empty());
}

// A caller may fill a record with defaults first: it is overwritten only when a row arrives, and
// stays as it was after a failure or an empty answer.
TEST_F(CloudDbTables, SingleRowReadsLeaveTheRecordAloneWhenNothingIsRead) {
    RkSn_ProjectRec rows[2];
    fillRecord(rkSnTableOf<RkSn_ProjectRec>(), &rows[0], 1);
    fillRecord(rkSnTableOf<RkSn_ProjectRec>(), &rows[1], 2);
    RkSn_ProjectRec untouched;
    // Seed 7 differs from both answered rows, so even a partly written record would show in the
    // byte comparison.
    fillRecord(rkSnTableOf<RkSn_ProjectRec>(), &untouched, 7);

    using Read = std::function<int32_t(RkSn_ProjectRec*, int32_t*)>;
    // Both ways to read one row share a signature here, so the loop can put them through the same
    // four situations.
    const Read reads[] = {
        [](RkSn_ProjectRec* rec, int32_t* err) { return CloudDb::GetTopRkSn_ProjectByCnd("ProjectBH='P1'", rec, "", err); },
        [](RkSn_ProjectRec* rec, int32_t* err) { return CloudDb::GetRkSn_ProjectByItemID("it's", rec, "", err); },
    };
    for (const Read& read : reads) {
        RkSn_ProjectRec record = untouched;
        int32_t error = -1;
        // Two rows are answered although one is wanted, to show that the second is ignored and
        // does not count as an error.
        m_executor->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_ProjectRec>(), rows, 2));
        EXPECT_EQ(read(&record, &error), 1);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(std::memcmp(&record, &rows[0], sizeof record), 0) << "the first row is read";

        record = untouched;
        m_executor->QueueSelect(AnswerFailure());
        EXPECT_EQ(read(&record, &error), 0);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);

        m_executor->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_ProjectRec>(), rows, 0));
        EXPECT_EQ(read(&record, &error), 0);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
        // The error pointer may be null. With nothing queued this is another read without a row.
        EXPECT_EQ(read(&record, nullptr), 0);
    }
    const std::vector<std::string> texts = m_executor->TakeTexts();
    // Each of the two reads ran four times: with rows, with a failure, with no row and without the
    // error pointer. The first four texts belong to the top row read, so the read by ItemID begins
    // at index 4.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], std::string("select top(1) ") + kProjectColumns + " from RkSn_Project where  ProjectBH='P1'");
    // The key is a value and gets its quote doubled, while a condition, as in the text before,
    // goes in as the caller wrote it. This form has no top(1).
    EXPECT_EQ(texts[4], std::string("select ") + kProjectColumns + " from RkSn_Project where ItemID='it''s'");
}

// The column list decides what is set, and ItemID only ever picks the row. Names match without
// regard to case, but a blank around one makes it unknown, and unknown names are skipped silently.
TEST_F(CloudDbTables, OneRowUpdateSetsTheListedColumns) {
    RkSn_ModelRec model;
    std::strcpy(model.ItemID, "id");
    model.PubType = 2;
    model.Version = 3;
    std::strcpy(model.ModUserName, "u");
    RkSn_ProjectRec project = projectWithId("p'1");
    std::strcpy(project.ProjectName, "N");
    project.CreateDate = 1462325400;
    // Here -1 gives getdate(), as in an insert. A time of 0 differs: the update of ModTime, left
    // at its default, also writes getdate(), where an insert would write null.
    project.LimitDate = -1;
    struct Case {
        // The calls are stored and run later in the loop. They hold the two records by reference,
        // so these must outlive the cases and keep their values.
        std::function<int32_t()> update;
        const char* sql;
    };
    // An empty list means every column except ItemID, which is quite different from a list with no
    // known name, where nothing is set. Names appear in the text as the table spells them, so
    // "projectname" is sent as ProjectName.
    const Case cases[] = {
        {[&] { return CloudDb::UpdateOneRkSn_Model(&model, "PubType,Version,ModUserName,ModTime"); },
         "update RkSn_Model set PubType=2,Version=3,ModUserName='u',ModTime=getdate() where ItemID='id'"},
        // The blank makes " Notes" a name of its own, which no column has.
        {[&] { return CloudDb::UpdateOneRkSn_Project(&project, "ProjectName, Notes"); },
         "update RkSn_Project set ProjectName='N' where ItemID='p''1'"},
        {[&] { return CloudDb::UpdateOneRkSn_Project(&project, "projectname,NOTES"); },
         "update RkSn_Project set ProjectName='N',Notes='' where ItemID='p''1'"},
        {[&] { return CloudDb::UpdateOneRkSn_Project(&project, "ItemID,Notes"); },
         "update RkSn_Project set Notes='' where ItemID='p''1'"},
        {[&] { return CloudDb::UpdateOneRkSn_Project(&project, ""); },
         "update RkSn_Project set ProjectId='',ProjectName='N',ProjectBH='',ProjectAddress='',"
         "CreateDate='2016-05-04 09:30:00',ServerIP='',ServerPort=0,WebApiPort=0,ProjectState=0,"
         "LimitDate=getdate(),Notes='' where ItemID='p''1'"},
        // Nothing selected: the empty SET list is the server's to refuse.
        {[&] { return CloudDb::UpdateOneRkSn_Project(&project, "Nothing"); },
         "update RkSn_Project set  where ItemID='p''1'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.update(), 1);
        EXPECT_EQ(m_executor->TakeTexts(), std::vector<std::string>({c.sql}));
    }
    m_executor->QueueResult(1);
    EXPECT_EQ(CloudDb::UpdateOneRkSn_Project(&project, "Nothing"), 0);
}

// Conditions and assignments go into the text exactly as given, so the caller has to quote the
// values in them; only the key of the ItemID form is quoted by the function.
TEST_F(CloudDbTables, StatementsByConditionAndItemId) {
    EXPECT_EQ(CloudDb::DelRkSn_SG_TaskDocByItemID("d'1"), 1);
    EXPECT_EQ(CloudDb::DelRkSn_SG_TaskDocByCnd("TSK_ID='T'"), 1);
    EXPECT_EQ(CloudDb::UpdateRkSn_SG_TaskDocByCnd("SortXH=1", "TSK_ID='T'"), 1);
    m_executor->QueueResult(3);
    // An empty condition is not caught before sending: the text ends right after "where ", and the
    // queued 3 plays the server's refusal, which becomes 0.
    EXPECT_EQ(CloudDb::DelRkSn_SG_TaskDocByCnd(""), 0);
    EXPECT_EQ(m_executor->TakeTexts(), std::vector<std::string>({"delete from RkSn_SG_TaskDoc where ItemID='d''1'",
                                                                  "delete from RkSn_SG_TaskDoc where TSK_ID='T'",
                                                                  "update RkSn_SG_TaskDoc set SortXH=1 where TSK_ID='T'",
                                                                  "delete from RkSn_SG_TaskDoc where "}));

    // The answer is one column with the rows 4 and 5. It need not fit the two fields asked for,
    // because the executor does not look at the text.
    m_executor->QueueSelect(AnswerIntegers({4, 5}));
    CBqsDbRes result;
    int32_t error = -1;
    // Returns the number of rows, here 2, and leaves the values in result, where _int takes the
    // row first and then the column.
    EXPECT_EQ(CloudDb::SelectView_RkSn_SG_TaskWorkInfoFields("TSK_Name,count(*)", "1=1 group by TSK_Name", &result,
                                                             "", &error),
              2);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(result._int(1, 0), 5);
    m_executor->QueueSelect(AnswerFailure());
    // A failed select returns 0, the same as no rows would, so the error flag carries the
    // difference.
    EXPECT_EQ(CloudDb::SelectView_RkSn_SG_TaskWorkInfoFields("x", "1=1", &result, "", &error), 0);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(m_executor->TakeTexts(),
              std::vector<std::string>({"select TSK_Name,count(*) from View_RkSn_SG_TaskWorkInfo where 1=1 group by "
                                        "TSK_Name",
                                        "select x from View_RkSn_SG_TaskWorkInfo where 1=1"}));
}

TEST_F(CloudDbTables, TextsLongerThanTheirFieldAreCutAtACharacterBoundary) {
    // The definition texts are cut to 1023 bytes, and to 1022 when the 1023rd
    // byte would begin a double-byte character.
    const std::string chinese = "中";
    // The offsets count the character as two bytes. With 1021 letters before it, it ends exactly
    // at byte 1023 and is kept whole.
    const std::string evenCut = std::string(1021, 'd') + chinese + std::string(300, 'e');  // 中 at bytes 1021-1022
    // One more letter moves the character's first byte to the last usable place. Keeping it would
    // leave half a character, so the text ends after 1022 bytes.
    const std::string oddCut = std::string(1022, 'd') + chinese + std::string(300, 'e');   // 中 at bytes 1022-1023
    struct Case {
        const RkSnTable& table;
        const char* column;
        std::string stored;
        std::string read;
    };
    // Besides the cuts, some cases fill a field without being cut, such as 512 bytes for
    // MON_DetailURL and 256 for VenderURL, to show that the last usable byte is not lost.
    const Case cases[] = {
        {rkSnTableOf<RkSn_PorpEx_DefineRec>(), "PropDefine", std::string(1500, 'p'), std::string(1023, 'p')},
        {rkSnTableOf<RkSn_PorpEx_DefineRec>(), "PropDefine", evenCut, evenCut.substr(0, 1023)},
        {rkSnTableOf<RkSn_PorpEx_DefineRec>(), "PropDefine", oddCut, oddCut.substr(0, 1022)},
        {rkSnTableOf<RkSn_MonitorRec>(), "MON_ActionDefine", std::string(1500, 'm'), std::string(1023, 'm')},
        {rkSnTableOf<RkSn_Monitor_ProjectRec>(), "MON_ActionDefine", std::string(1023, 'a'), std::string(1023, 'a')},
        {rkSnTableOf<RkSn_Monitor_CameraRec>(), "MON_DetailURL", std::string(512, 'u'), std::string(512, 'u')},
        {rkSnTableOf<RkSn_Monitor_VenderRec>(), "VenderURL", std::string(256, 'v'), std::string(256, 'v')},
        {rkSnTableOf<RkSn_ProjectRec>(), "Notes", std::string(255, 'n') + chinese + "x", std::string(255, 'n')},
    };
    for (const Case& c : cases) {
        const RkSnColumn* column = c.table.findColumn(c.column);
        ASSERT_NE(column, nullptr);
        // Answers with the key and the tested column only. PropDefine is the fifth column of its
        // table but the second field here, so the read has to match fields by name and not by
        // position. The field is declared 2000 wide, more than any stored text, so the cut happens
        // while the record is filled.
        m_executor->QueueSelect([&c](CBqsDbRes& result) {
            result.AddField("ItemID", 50, 50, 202);
            result.AddField(c.column, 2000, 2000, 202);
            result.AppendText(0, "x");
            result.AppendText(1, c.stored);
            return 0;
        });
        // The buffer starts with nonzero bytes, so the terminator checked below must have been
        // written by the read and cannot be left over from a cleared record.
        std::vector<unsigned char> record(c.table.recordSize, 0xAB);
        ASSERT_EQ(CloudDb::GetTopRow(c.table, "1=1", record.data(), "", nullptr), 1);
        EXPECT_EQ(std::string(rkSnGetText(record.data(), *column)), c.read) << c.table.name << "." << c.column;
        // The byte right behind the expected text, for example at 1023 from the column's start for
        // the text of 1500 letters.
        EXPECT_EQ(record[column->offset + c.read.size()], 0) << "terminated";
    }
}

// Calls the general row functions with the view's description. Each write returns 0 before any
// text is built and sent, so a caller sees the same value as for a failed statement.
TEST_F(CloudDbTables, TheViewHasOnlyReadingOperations) {
    View_RkSn_SG_TaskWorkInfoRec row;
    const RkSnTable& view = rkSnTableOf<View_RkSn_SG_TaskWorkInfoRec>();
    EXPECT_EQ(CloudDb::InsertOneRow(view, &row), 0);
    EXPECT_EQ(CloudDb::InsertMultRows(view, &row, 1), 0);
    EXPECT_EQ(CloudDb::DelRowByItemID(view, "x"), 0);
    EXPECT_EQ(CloudDb::DelRowsByCnd(view, "1=1"), 0);
    EXPECT_EQ(CloudDb::UpdateOneRow(view, &row, ""), 0);
    EXPECT_EQ(CloudDb::UpdateRowsByCnd(view, "Notes=''", "1=1"), 0);
    EXPECT_TRUE(m_executor->sent.empty());
}

}  // namespace
