#pragma once

// The viewer program run in a test: the fixture that starts and ends it with
// the per-user folders in a temporary folder, a test responder for its
// dialogs, and recording panes in place of the frame's own unless a test
// keeps them. Needs an X server (the view's graphics device draws into its
// window).

#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/tests/RecordingPanes.h"
#include "viewer/common/FileUtilities.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvRxClient.h"
#include "platform/os/Folders.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/UiApplication.h"
#include "shapes/HvSpBox.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (mOld) setenv(mName, mOld->c_str(), 1);
        else unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mOld;
};

inline std::filesystem::path sampleProjectFile() { return platform::programFolder() / "samples" / "sample.hvp"; }

inline int entityCount() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    return ids.length();
}

inline std::vector<DbObjectId> allEntityIds() {
    HvDbObjectIdArray all;
    hvedDbGet(all);
    std::vector<DbObjectId> ids;
    for (int32_t i = 0; i < all.length(); ++i) ids.push_back(all[i]);
    return ids;
}

class StrataviewAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::ui::ensureApplication());
        for (const char* sub : {"data", "config", "tmp"}) std::filesystem::create_directories(mFolder / sub);
        mData.emplace("XDG_DATA_HOME", (mFolder / "data").string());
        mConfig.emplace("XDG_CONFIG_HOME", (mFolder / "config").string());
        mTemp.emplace("TMPDIR", (mFolder / "tmp").string());
        // The viewer's module list, which brings the shape entities.
        getHvRxClient()->setProgramPath(platform::programFolder() / "Strataview");
        mResponder = std::make_shared<platform::ui::ModalResponder>();
        mModal = std::make_unique<platform::ui::ScopedModalResponder>(mResponder);
    }

    void TearDown() override {
        if (mApp) {
            if (mApp->mainFrame()) mApp->mainFrame()->SetPanes(nullptr);
            EXPECT_EQ(mApp->ExitInstance(), 0);
        }
        mApp.reset();
        EXPECT_EQ(CStrataviewApp::Instance(), nullptr);
        getHvRxClient()->setProgramPath({});
        mModal.reset();
    }

    // Starts the program; the frame hands things to the recording panes
    // unless it is to keep its own.
    bool start(const std::vector<std::wstring>& arguments = {}, bool ownPanes = false) {
        mApp = std::make_unique<CStrataviewApp>();
        mApp->SetFileOpener([this](const std::wstring& file) {
            mOpened.push_back(file);
            return true;
        });
        if (!mApp->InitInstance(arguments)) return false;
        if (!ownPanes) mApp->mainFrame()->SetPanes(&mPanes);
        return true;
    }
    CStrataviewDoc& document() { return *mApp->document(); }
    CMainFrame& frame() { return *mApp->mainFrame(); }
    std::vector<platform::ui::ShownDialog> messageBoxes() const {
        std::vector<platform::ui::ShownDialog> boxes;
        for (const platform::ui::ShownDialog& shown : mResponder->shown())
            if (shown.kind == platform::ui::ModalKind::MessageBox) boxes.push_back(shown);
        return boxes;
    }
    // "加载模型" clicked on the active category of the ribbon, the file named
    // and the placement taken as offered.
    void clickImport(const std::filesystem::path& file) {
        mResponder->queueFileName(TextOfPath(file));
        mResponder->queueAnswer(platform::IDOK);
        platform::ui::RibbonBar& ribbon = *frame().ribbonBar();
        QWidget* button = nullptr;
        for (platform::ui::RibbonElement* element : ribbon.findElementsById(33103))
            if (element->category == ribbon.activeCategory()) button = element->widget;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A model of one box in the working database (after a new document).
    void makeOneBoxModel() {
        ASSERT_TRUE(document().OnNewDocument());
        auto* box = new HvSpBox();
        box->LengthX(2);
        box->LengthY(2);
        box->LengthZ(2);
        box->setColor(HvDbCmColor(200, 10, 10));
        ASSERT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(box), Vand::eOk);
        box->close();
    }

    TestFolder mFolder;
    std::optional<ScopedEnvironment> mData, mConfig, mTemp;
    std::shared_ptr<platform::ui::ModalResponder> mResponder;
    std::unique_ptr<platform::ui::ScopedModalResponder> mModal;
    std::unique_ptr<CStrataviewApp> mApp;
    RecordingPanes mPanes;
    std::vector<std::wstring> mOpened;
};
