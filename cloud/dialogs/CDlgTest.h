#pragma once

#include "platform/ui/Dialog.h"

#include <string>

// The developers' dialog for trying the monitoring functions against one
// fixed model of the server: pick a model (after pointing the work folder at
// the field data folder), enter a monitoring point for a picked model, show
// the curves of the fixed point in both modes of the curve dialog, run a
// fixed query ("SQL CRASH1") and put back the four fixed monitoring points
// of the fixed model ("SQL CRASH2"). The last writes to the server, so it is
// offered only while the developer setting is on and asks before it
// deletes. Texts are GBK.
class CDlgTest : public platform::ui::Dialog {
public:
    static constexpr int kOpenModel = 3019;
    static constexpr int kInputMonitor = 3014;
    static constexpr int kProjectCurve = 3015;
    static constexpr int kModelCurve = 3016;
    static constexpr int kSqlCrash1 = 3017;
    static constexpr int kSqlCrash2 = 3018;

    // The fixed model, its fixed point and the project point of the curves.
    static constexpr const char* kModelId = "{437BEA33-657A-4801-A42D-A993024DC6D0}";
    static constexpr const char* kMonId = "{66142CD2-5023-4976-8D2C-43186375C9E1}";
    static constexpr const char* kProjectId = "1";
    static constexpr const char* kVenderId = "20160003-001";
    static constexpr const char* kMonBH = "J1-1";

    explicit CDlgTest(QWidget* parent = nullptr);
    ~CDlgTest() override;

    // The batch that inserts the four fixed points in one transaction.
    static std::string FixedPointsBatch();

    void OnOpenModel();
    void OnInputMonitor();
    void OnProjectCurve();
    void OnModelCurve();
    void OnSqlCrash1();
    void OnSqlCrash2();

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode) override;
};

// Runs the debugging dialog over `parent`; 1.
int RunTestDialogImpl(void* parent);
