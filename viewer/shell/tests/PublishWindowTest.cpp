// Publishing the model as a user does it in the real main window: the
// "模型发布" dialog filled in and its button pressed with real input, then
// what it left in the publish folder opened again, looked at and read.
// Needs an X server (the view's graphics device draws into its window).
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/shell/tests/StrataviewAppFixture.h"
#include "viewer/publish/CModelPublishDlg.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"

#include "database/HvGsInterface.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <osg/Camera>

#include <sys/resource.h>
#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string outputOf(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

// What an entity is, as a user tells entities apart: GUID, name, layer.
struct EntityFacts {
    std::wstring name, layer;
    bool operator==(const EntityFacts& other) const { return name == other.name && layer == other.layer; }
};

std::map<std::wstring, EntityFacts> modelFacts() {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::map<std::wstring, EntityFacts> facts;
    for (int32_t i = 0; i < ids.length(); ++i) {
        std::wstring guid, name;
        GetEntityXDataText(ids[i], L"ID", guid);
        GetEntityXDataText(ids[i], L"名称", name);
        RkDbObject* object = nullptr;
        std::wstring layer;
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false) == Vand::eOk) {
            if (const wchar_t* text = RkDbEntity::cast(object)->layer()) layer = text;
            object->close();
        }
        facts[guid] = {name, layer};
    }
    return facts;
}

osg::Matrixd viewMatrix() {
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (!graphics || !graphics->kernel() || !graphics->kernel()->getCamera()) return {};
    return graphics->kernel()->getCamera()->getViewMatrix();
}

// Types `text` into the focused widget key by key, Chinese included (the
// test library's own typing takes ASCII only).
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class PublishWindowTest : public StrataviewAppTest {
protected:
    fs::path startOnSampleCopy() {
        const fs::path project = mFolder / "project.hvp";
        fs::remove(project);
        fs::copy_file(sampleProjectFile(), project);
        EXPECT_TRUE(start({TextOfPath(project)}, true));
        QApplication::setActiveWindow(&frame());
        platform::ui::processPendingEvents();
        return project;
    }

    // Opens the publish dialog, types the folder and picks the type with the
    // keyboard, and presses "发布(&P)" with the mouse.
    CModelPublishDlg* publish(const fs::path& location, int type) {
        EXPECT_TRUE(frame().OnCommand(32900));
        auto* dialog = frame().findChild<CModelPublishDlg*>();
        if (!dialog) return nullptr;
        platform::ui::processPendingEvents();
        auto* edit = qobject_cast<QLineEdit*>(platform::ui::findControl(dialog, CModelPublishDlg::kLocationId));
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, QString::fromStdWString(TextOfPath(location)));
        auto* types = qobject_cast<QComboBox*>(platform::ui::findControl(dialog, CModelPublishDlg::kTypeId));
        types->setFocus();
        QTest::keyClick(types, type == 1 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(types->currentIndex(), type);
        mResponder->clear();
        QWidget* button = platform::ui::findControl(dialog, platform::IDOK);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        platform::ui::processPendingEvents();
        return dialog;
    }

    std::wstring lastMessage() const {
        const auto boxes = messageBoxes();
        return boxes.empty() ? std::wstring() : boxes.back().text;
    }
};

TEST_F(PublishWindowTest, Explore) {
    const fs::path project = startOnSampleCopy();
    const auto before = modelFacts();
    const osg::Matrixd camera = viewMatrix();
    for (int type : {0, 1}) {
        const fs::path location = mFolder / ("发布 " + std::to_string(type));
        fs::create_directories(location);
        publish(location, type);
        std::printf("type %d: %s\n", type, QString::fromStdWString(lastMessage()).toStdString().c_str());
        std::printf("%s\n", outputOf("ls -laR '" + location.string() + "'").c_str());
        std::printf("%s\n", outputOf("sqlite3 '" + (location / "main.db").string() +
                                     "' '.tables' 'select count(*) from RkSn_Model_GouJian' 'select * from RkSn_Model_GouJian limit 3' 'select * from RkSn_Model_GouJianClass limit 30' 'select * from RkSn_Model_EntType limit 5'")
                                .c_str());
        fs::copy_file(location / "main.bmp", "/tmp/p22/main" + std::to_string(type) + ".bmp",
                      fs::copy_options::overwrite_existing);
    }
    for (const char* opened : {"发布 0/main.hvp", "发布 1/main.hvps/RkHc_Index_.hvb"}) {
        mResponder->clear();
        mResponder->queueAnswer(platform::IDNO);
        const bool ok = document().OpenDocumentFile(TextOfPath(mFolder / opened));
        platform::ui::processPendingEvents();
        const auto after = modelFacts();
        std::printf("%s: opened %d, %zu/%zu entities, same %d, camera same %d, msg %s\n", opened, ok, after.size(),
                    before.size(), after == before, viewMatrix() == camera,
                    QString::fromStdWString(lastMessage()).toStdString().c_str());
        for (const auto& [guid, facts] : after)
            std::printf("  %s %s %s\n", QString::fromStdWString(guid).toStdString().c_str(),
                        QString::fromStdWString(facts.name).toStdString().c_str(),
                        QString::fromStdWString(facts.layer).toStdString().c_str());
    }
}


std::string u8(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

TEST_F(PublishWindowTest, Explore2) {
    const fs::path project = startOnSampleCopy();
    const size_t all = modelFacts().size();
    auto report = [&](const char* what, const fs::path& location) {
        std::printf("== %s: %s\n%s\n", what, u8(lastMessage()).c_str(),
                    outputOf("ls -laR '" + location.string() + "'").c_str());
    };
    {
        const fs::path location = mFolder / "fsize";
        fs::create_directories(location);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 400000;
        auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);
        publish(location, 1);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        report("fsize sliced", location);
    }
    {
        const fs::path location = mFolder / "hvpsfile";
        fs::create_directories(location);
        std::ofstream(location / "main.hvps") << "x";
        publish(location, 1);
        report("main.hvps is a file", location);
    }
    {
        const fs::path location = mFolder / "partdir";
        fs::create_directories(location / "main.hvps" / "RkHc_hvb_2.hvbx.part");
        publish(location, 1);
        report("slice 2 cannot be written", location);
        mResponder->clear();
        mResponder->queueAnswer(platform::IDNO);
        const bool ok = document().OpenDocumentFile(TextOfPath(location / "main.hvps" / "RkHc_Index_.hvb"));
        std::printf("opened %d: %zu of %zu; %s\n", ok, modelFacts().size(), all, u8(lastMessage()).c_str());
        mResponder->queueAnswer(platform::IDNO);
        document().OpenDocumentFile(TextOfPath(project));
    }
    {
        const fs::path location = mFolder / "hvpdir";
        fs::create_directories(location / "main.hvp");
        publish(location, 0);
        report("main.hvp is a folder", location);
    }
    {
        const fs::path location = mFolder / "afile";
        std::ofstream(location) << "x";
        publish(location, 0);
        report("location is a file", mFolder.path());
    }
    for (const fs::path& location : {mFolder / "missing", mFolder / fs::path(std::string(200, 'a')) / std::string(200, 'b')}) {
        publish(location, 0);
        report("missing/long", mFolder.path());
    }
}

}  // namespace
