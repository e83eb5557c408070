/*
 * Offers a panel of buttons that start single functions by hand: choosing a model, entering a
 * monitoring point, showing curves, and running one read and one write against the database.
 * onCommand sends each button to its handler, and the handlers share no state in the dialog. The
 * curve and SQL handlers use the fixed ids of the class, while the model and point handlers use
 * the current g_strProjectId. The write replaces all points of the fixed model and is limited to
 * developer mode.
 */
#include "cloud/dialogs/CDlgTest.h"

#include "cloud/clouddb/CloudDbAccess.h"
#include "cloud/dialogs/CDlgModelMgr.h"
#include "cloud/dialogs/CDlgMonitorSee.h"
#include "cloud/dialogs/CRecordMgrDialog.h"
#include "cloud/session/ManagementDialogs.h"
#include "cloud/session/Session.h"
#include "cloud/session/StratahubDataLinker.h"
#include "net/call/BqsDbRes.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <QPushButton>

#include <charconv>
#include <system_error>

namespace {

// One of the four fixed monitoring points of the fixed model.
struct FixedMonitorPoint {
    const char* itemId;
    const char* venderId;
    const char* monId;
    int type;
    const char* number;
    double x, y, z, angleH, angleV, warningValue, warningRatio;
};

// The strings go between single quotes in FixedPointsBatch without escaping, so none of them may
// contain a single quote.
constexpr FixedMonitorPoint kFixedMonitorPoints[] = {
    {"{DC2AAAE9-1866-4860-8FA1-FCE4168C31DB}", "", "{5737E255-FE2E-4EA3-9955-408D7EED82FA}", 0, "", 360.550690,
     -135.084076, 3.211939, 0, 0, 0, 0},
    {"{82FCDE41-80BF-4387-A943-6B3F14B88ECA}", "20160003-001", "{9D11BCCF-F754-43C7-B73F-6E411A554D8F}", 101,
     "asdasdasd", 316.665222, -144.134232, -17.785923, 7, 6, 1, 2},
    {"{D93B5ED4-50E5-45E1-B6E1-5E2A2EB2760F}", "20160003-001", "{0BBF0025-ACD7-4364-9B39-85227C9B325B}", 101, "aaaaa",
     500, 500, 500, 7, 6, 1, 2},
    {"{4494545C-4C18-4F53-8C38-3B652892FA6A}", "20160003-001", "{66142CD2-5023-4976-8D2C-43186375C9E1}", 1101, "J1-1",
     505.820038, -46.880512, -0.068910, 0, 0, 25, 150},
};

// The number with six decimals, in the C locale.
std::string testDialogSixDecimals(double value) {
    char text[64];
    // to_chars ignores the locale, so the decimal sign is a point, as SQL needs: 0 gives
    // "0.000000". It writes no terminating zero, hence the end pointer; a number too long for the
    // buffer gives an empty string.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

void showTestDialogMessage(const std::string& text) { ShowRecordMgrMessage(text, platform::MB_OK); }

QString testDialogText(const wchar_t* text) { return QString::fromWCharArray(text); }

}  // namespace

CDlgTest::CDlgTest(QWidget* parent) : platform::ui::Dialog(parent, 8039) {
    setObjectName(QStringLiteral("CDlgTest"));
    setWindowTitle(testDialogText(L"功能调试界面"));
    // Must come before the first mapDialogRect call, as the mapping of the window and the buttons
    // depends on these units.
    setBaseUnits({7, 14});  // 10-point "宋体"
    const platform::draw::Rect size = mapDialogRect({0, 0, 195, 274});
    resize(size.right - size.left, size.bottom - size.top);
    struct Button {
        int id;
        const wchar_t* text;
        int x, y, w, h;
    };
    // Positions and sizes are in dialog units and become corners below: 31, 24, 68, 20 gives left
    // 31, top 24, right 99, bottom 44.
    const Button buttons[] = {
        {kOpenModel, L"打开模型", 31, 24, 68, 20},         {kInputMonitor, L"输入Monitor", 31, 108, 68, 20},
        {kProjectCurve, L"监测点曲线", 31, 138, 68, 20},   {kModelCurve, L"监测点曲线", 102, 138, 68, 20},
        {kSqlCrash1, L"SQL CRASH1", 31, 168, 68, 20},      {kSqlCrash2, L"SQL CRASH2", 106, 167, 68, 20},
        {platform::IDOK, L"确认", 47, 226, 37, 18},        {platform::IDCANCEL, L"取消", 104, 226, 37, 18},
    };
    for (const Button& b : buttons)
        addButton(b.id, testDialogText(b.text), mapDialogRect({b.x, b.y, b.x + b.w, b.y + b.h}),
                  b.id == platform::IDOK);
}

CDlgTest::~CDlgTest() = default;

bool CDlgTest::onInitDialog() {
    platform::ui::Dialog::onInitDialog();
    // Writing to the server is for developers only.
    enableItem(kSqlCrash2, IsDeveloperModeOn());
    return true;
}

bool CDlgTest::onCommand(int id, int notifyCode) {
    switch (id) {
    case kOpenModel: OnOpenModel(); return true;
    case kInputMonitor: OnInputMonitor(); return true;
    case kProjectCurve: OnProjectCurve(); return true;
    case kModelCurve: OnModelCurve(); return true;
    case kSqlCrash1: OnSqlCrash1(); return true;
    case kSqlCrash2: OnSqlCrash2(); return true;
    default: return platform::ui::Dialog::onCommand(id, notifyCode);
    }
}

void CDlgTest::OnOpenModel() {
    // Changes the global work path, and the new value stays in force after this dialog closes. The
    // path is converted because the string is kept in GBK.
    g_strWorkPath = platform::utf8ToGbk(platform::userDataFolder().string()) + "/Tarnel/RkStratahub/Fieldscope/Data/";
    RkSn_ModelRec picked{};
    ChooseModelImpl(nullptr, g_strProjectId, picked);
}

void CDlgTest::OnInputMonitor() {
    RkSn_ModelRec picked{};
    // A zero result means no model was chosen, and no point is edited then.
    if (!ChooseModelImpl(nullptr, g_strProjectId, picked)) return;
    RkSn_MonitorRec point{};
    EditMonitorPoint(this, 1, point, picked.ModelID);
}

void CDlgTest::OnProjectCurve() {
    // The curve is found here by project, vendor and point number; OnModelCurve finds one by model
    // id and monitor id instead.
    CDlgMonitorSee dialog;
    dialog.m_nMode = 1;
    dialog.m_strProjectId = kProjectId;
    dialog.m_strVenderId = kVenderId;
    dialog.m_strMonBH = kMonBH;
    dialog.doModal();
}

void CDlgTest::OnModelCurve() { ShowMonitorCurveDialogImpl(kModelId, kMonId); }

void CDlgTest::OnSqlCrash1() {
    CBqsDbRes result;
    const int failed = CloudDb::RunSelect(
        std::string("select ItemID,WPG_ID,GJ_ID,ModelID,WP_ID,WPG_State,WPG_StartTime,WPG_EndTime,WPG_RealStartTime,"
                    "WPG_RealEndTime,WPG_ProgRatio,Notes from RkSn_SG_WorkPakGouJian where ModelID = '") +
            kModelId + "'",
        &result);
    // RunSelect reports success with 0, the reverse of RunStatement, where a non-zero result means
    // success. The rows read are not used.
    showTestDialogMessage(failed == 0 ? "ok" : "fail");
}

std::string CDlgTest::FixedPointsBatch() {
    // The four inserts sit in one transaction within a single text. NOCOUNT suppresses the row
    // counts of the inserts, and the select after COMMIT returns a single row with 1.
    std::string batch = "Set NOCOUNT ON; BEGIN TRANSACTION; ";
    for (const FixedMonitorPoint& p : kFixedMonitorPoints) {
        batch +=
            "INSERT INTO RkSn_Monitor (ItemID,ModelID,MonitorVenderID,MON_ID,MON_Type,MON_BH,MON_BlockName,"
            "MON_InsPointX,MON_InsPointY,MON_InsPointZ,MON_RotAngleH,MON_RotAngleV,MON_WarningValue,"
            "MON_WarningRatio,MON_ActionDefine,Notes) VALUES (";
        batch += std::string("'") + p.itemId + "','" + kModelId + "','" + p.venderId + "','" + p.monId + "'," +
                 std::to_string(p.type) + ",'" + p.number + "','',";
        // The order follows the column list, from the three coordinates to the warning ratio. Each
        // value brings its own comma, so the two empty texts can close the statement: 7 values
        // before, 7 here and 2 after match the 16 columns.
        for (double v : {p.x, p.y, p.z, p.angleH, p.angleV, p.warningValue, p.warningRatio})
            batch += testDialogSixDecimals(v) + ",";
        batch += "'','');";
    }
    batch += " COMMIT; Select 1 as ID; Set NOCOUNT OFF;";
    return batch;
}

void CDlgTest::OnSqlCrash2() {
    // Tested again although the button is disabled outside developer mode, since onInitDialog
    // looked at the mode only once.
    if (!IsDeveloperModeOn()) return;
    const std::string question = std::string("是否删除模型") + kModelId + "的全部监测点，然后写入四个测试监测点 ?";
    // No and Cancel both stop here; nothing has been written yet.
    if (ShowRecordMgrMessage(question, platform::MB_YESNOCANCEL) != platform::IDYES) return;
    // The old points go first because the batch inserts fixed ids, which an earlier run may
    // already have stored. The delete is a statement of its own, outside the batch's transaction,
    // and its result is told separately.
    const int deleted =
        CloudDb::RunStatement(std::string("delete from RkSn_Monitor where ModelID = '") + kModelId + "'");
    showTestDialogMessage(deleted ? "del ok" : "del fail");
    const int inserted = CloudDb::RunStatement(FixedPointsBatch());
    showTestDialogMessage(inserted ? "insert ok" : "insert fail");
}

int RunTestDialogImpl(void* parent) {
    CDlgTest dialog(static_cast<QWidget*>(parent));
    dialog.doModal();
    // The result is 1 however the dialog was closed.
    return 1;
}
