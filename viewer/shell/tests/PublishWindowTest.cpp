// Publishing and exchanging the model as a user does it in the real main
// window: the "模型发布" dialog filled in and its button pressed with real
// input, what it leaves in the publish folder opened again, looked at and
// read; packages exported and imported into a new project; publishes,
// exports, imports and saves that meet a full disk, damaged files, another
// open project or a path too long.
// Needs an X server (the view's graphics device draws into its window).
#include "platform/os/tests/ProgramRun.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/view/CStrataviewView.h"
#include "runtime/HvEdCommandLine.h"
#include "viewer/shell/tests/StrataviewAppFixture.h"
#include "viewer/publish/CModelPublishDlg.h"

#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/panes/CTreeCtrlEx.h"
#include "viewer/panes/CrkBimViewPointView.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "platform/ui/PropertyGrid.h"
#include "platform/ui/PopupMenu.h"
#include "viewer/panes/TreeItemRecord.h"

#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "shapes/HvMulSpTriMesh.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/SharedFixtures.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/os/TextCodec.h"
#include "viewer/samples/SampleProject.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <osg/Camera>

#include <sys/resource.h>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::ui::PropertyGridProperty;

namespace {

// The C library's number format of a German desktop (a comma before the
// decimals) for the object's lifetime, as Qt sets it from LANG when the
// program starts there; false from active() when the system lacks it.
class ScopedGermanNumbers {
public:
    ScopedGermanNumbers() {
        if (const char* old = std::setlocale(LC_NUMERIC, nullptr)) mOld = old;
        mActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~ScopedGermanNumbers() { std::setlocale(LC_NUMERIC, mOld.c_str()); }
    bool active() const { return mActive; }

private:
    std::string mOld = "C";
    bool mActive = false;
};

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

// Waits until the view has drawn two more frames (the camera change asked
// for before is taken in the first) and no frame is being drawn.
bool waitForDrawnFrames() {
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    if (!view || !view->kernel() || !device) return false;
    RkVnOsgViewKernelGs* kernel = view->kernel();
    const unsigned start = kernel->getFrameStamp()->getFrameNumber();
    // A redraw is asked for only until the two frames are drawn: a wake-up
    // that comes while a frame is drawn gives one more frame.
    return QTest::qWaitFor(
        [&] {
            if (kernel->getFrameStamp()->getFrameNumber() < start + 2) {
                hvedCommand(L"redrawall");
                return false;
            }
            return device->isIdle();
        },
        60000);
}

osg::Matrixd viewMatrix() {
    // Read while no frame of another thread moves the camera.
    HvSceneChangeScope drawingHeld;
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (!graphics || !graphics->kernel() || !graphics->kernel()->getCamera()) return {};
    return graphics->kernel()->getCamera()->getViewMatrix();
}

// The window point, in a view `height` pixels high, of the centre of an
// entity's extents as the graphics view's camera shows it.
QPoint projectedCentre(const DbObjectId& id, int height) {
    const RkDbExtents extents = GetEntityExtents(id);
    const RkGePoint low = extents.minPoint(), high = extents.maxPoint();
    const osg::Vec3d centre((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    // Read while no frame of another thread moves the camera.
    HvSceneChangeScope drawingHeld;
    osg::Camera* camera = graphics && graphics->kernel() ? graphics->kernel()->getCamera() : nullptr;
    if (!camera || !camera->getViewport()) return {};
    const osg::Vec3d onWindow =
        centre * (camera->getViewMatrix() * camera->getProjectionMatrix() * camera->getViewport()->computeWindowMatrix());
    return QPoint(int(onWindow.x()), height - int(onWindow.y()));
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

std::string u8(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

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

    // Exports the light exchange package (33156) into `package`; whether
    // the command ran and said it succeeded.
    bool exportPackage(const fs::path& package) {
        mResponder->clear();
        mResponder->queueFileName(TextOfPath(package));
        return frame().OnCommand(33156) && lastMessage() == L"QMF发布成功。";
    }

    // Imports `package` with 33122, its placement dialog taken as it
    // offers; whether the command ran.
    bool importPackage(const fs::path& package) {
        mResponder->clear();
        mResponder->queueFileName(TextOfPath(package));
        mResponder->queueAction([](QDialog& dialog) { EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK)); });
        const bool ran = frame().OnCommand(33122);
        platform::ui::processPendingEvents();
        return ran;
    }

    // Opens the publish dialog, types the folder and picks the type with the
    // keyboard, and presses "发布(&P)" with the mouse.
    CModelPublishDlg* publish(const fs::path& location, int type) {
        EXPECT_TRUE(frame().OnCommand(32900));
        const auto dialogs = frame().findChildren<CModelPublishDlg*>();
        if (dialogs.isEmpty()) return nullptr;
        return publishWith(dialogs.back(), location, type);
    }

    // The same in a dialog that is open already.
    CModelPublishDlg* publishWith(CModelPublishDlg* dialog, const fs::path& location, int type) {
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

// The cameras of two views agree to a thousandth of a unit.
bool sameCamera(const osg::Matrixd& a, const osg::Matrixd& b) {
    for (int i = 0; i < 16; ++i)
        if (std::abs(a.ptr()[i] - b.ptr()[i]) > 1e-3) return false;
    return true;
}

// A thumbnail that shows the model: 500 x 500, a plain background at its
// corner and, in the middle, the greens of the ground and the greys of the
// pit walls.
void expectModelPicture(const fs::path& file) {
    const QImage picture(QString::fromStdString(file.string()));
    ASSERT_EQ(picture.size(), QSize(500, 500)) << file;
    const QColor background = picture.pixelColor(2, 2);
    int green = 0, other = 0;
    for (int y = 150; y < 350; ++y)
        for (int x = 150; x < 350; ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c == background) continue;
            if (c.green() > c.red() + 20 && c.green() > c.blue() + 20) ++green;
            else ++other;
        }
    EXPECT_GT(green, 2000) << "the ground surface is seen from above";
    EXPECT_GT(other, 500);
}

// "模型发布" on the sample, both ways, into a folder whose name has a blank
// and Chinese: the folder holds the publish database, the settings, a
// thumbnail of the model and the model, which opens again (the sliced one
// through its index) with the same entities, names, layers and camera.
TEST_F(PublishWindowTest, TheSamplePublishedBothWaysOpensAgainAsTheSameModel) {
    struct Case {
        const char* name;
        int type;
        const char* opened;  // the model in the publish folder
        const char* pubType; // MainPubType of pubinfo.ini
    };
    const Case cases[] = {{"单一文件发布", 0, "main.hvp", "0"}, {"切片发布", 1, "main.hvps/RkHc_Index_.hvb", "1"}};
    const fs::path project = startOnSampleCopy();
    const auto facts = modelFacts();
    ASSERT_EQ(facts.size(), sampleProjectEntities().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mResponder->queueAnswer(platform::IDNO);
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
        frame().OnCommand(32815);  // 前视: a camera that opening the sample does not give
        platform::ui::processPendingEvents();
        const osg::Matrixd camera = viewMatrix();
        const fs::path location = mFolder / ("发布 " + std::to_string(c.type));
        fs::create_directories(location);
        ASSERT_NE(publish(location, c.type), nullptr);
        EXPECT_EQ(lastMessage().rfind(L"发布完成。", 0), 0u) << u8(lastMessage());
        EXPECT_EQ(frame().findChild<CModelPublishDlg*>(), nullptr) << "a published dialog closes";

        EXPECT_TRUE(fs::is_regular_file(location / "main.db"));
        EXPECT_EQ(platform::iniGetString(L"Ctrl", L"MainPubType", L"", location / "pubinfo.ini"),
                  platform::utf8ToWide(c.pubType));
        expectModelPicture(location / "main.bmp");

        mResponder->queueAnswer(platform::IDNO);
        frame().OnCommand(32803);  // 俯视, before the open
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(location / c.opened)));
        platform::ui::processPendingEvents();
        EXPECT_EQ(modelFacts(), facts);
        EXPECT_TRUE(sameCamera(viewMatrix(), camera));
    }
}

// The rows a publish writes into main.db, as the cloud wing reads them: the
// project's type list, the class that the user gave a type code in the
// properties pane, and one component row per entity of that class.
TEST_F(PublishWindowTest, APublishWritesTheTypeClassAndComponentRowsOfTheTypedClassOnce) {
    startOnSampleCopy();
    // The type list, as the drawings made by the editor carry it.
    ASSERT_EQ(WriteXrecordText(L"<ItemGroup><Item EntTypeCode=\"3\" EntTypeName=\"钻孔\" EntTypeGroupName=\"勘察\" "
                               L"SortXH=\"2.5\" Notes=\"现场钻探\"/></ItemGroup>",
                               L"RkStratahub", L"EntTypeCode"),
              1);
    CTreeCtrlEx& tree = frame().dockingPanes()->ClassPane()->ClassTree();
    QTreeWidgetItem* boreholes = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"钻孔");
    ASSERT_NE(boreholes, nullptr);
    tree.scrollToItem(boreholes);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(boreholes).topLeft() + QPoint(8, 5));
    platform::ui::processPendingEvents();
    CPropertiesWnd* properties = frame().dockingPanes()->PropertiesPane();
    PropertyGridProperty* typeCode = properties->Grid().findItemByName(QStringLiteral("类型代码"));
    ASSERT_NE(typeCode, nullptr);
    // The field's button offers the type list's codes; the first is picked.
    auto menus = std::make_shared<platform::ui::PopupMenuResponder>();
    {
        platform::ui::ScopedPopupMenuResponder scoped(menus);
        menus->queuePick(1);
        ASSERT_TRUE(properties->Grid().clickButton(*typeCode));
    }
    platform::ui::processPendingEvents();
    ASSERT_EQ(RecordOfItem(boreholes)->typeCode, L"3");
    std::vector<std::string> holes;
    for (const auto& [guid, facts] : modelFacts())
        if (facts.name.rfind(L"钻孔", 0) == 0) holes.push_back(u8(guid) + "|" + u8(facts.name));
    ASSERT_EQ(holes.size(), 6u);

    // Published twice into the same folder, the second over the first: the
    // rows are those of one publish. The second runs with a German desktop's
    // number format, which must not cut the type list's 2.5 at its point.
    const fs::path location = mFolder / "rows";
    fs::create_directories(location);
    for (int type : {1, 0}) {
        std::optional<ScopedGermanNumbers> german;
        if (type == 0) german.emplace();
        if (german && !german->active()) std::puts("no German locale here: the second publish uses the C one");
        ASSERT_NE(publish(location, type), nullptr);
        EXPECT_EQ(lastMessage().rfind(L"发布完成。\n写数据库（", 0), 0u) << u8(lastMessage());
    }

    auto query = [&](const std::string& sql) {
        return outputOf("sqlite3 '" + (location / "main.db").string() + "' \"" + sql + "\"");
    };
    EXPECT_EQ(query("select EntTypeCode, EntTypeName, EntTypeGroupName, SortXH, Notes from RkSn_Model_EntType"),
              "3|钻孔|勘察|2.5|现场钻探\n");
    EXPECT_EQ(query("select ClassName, EntTypeCode from RkSn_Model_GouJianClass"), "钻孔|3\n");
    std::string expected;
    std::sort(holes.begin(), holes.end());
    for (const std::string& hole : holes) expected += hole + "\n";
    EXPECT_EQ(query("select GouJianID, GJName from RkSn_Model_GouJian order by GouJianID"), expected);
    EXPECT_EQ(query("select count(*) from RkSn_Model_GouJian g join RkSn_Model_GouJianClass c on g.ClassID = c.ClassID"),
              "6\n")
        << "every component names the class row";
}

// A publish that cannot write a part of the publish says what failed and
// not "发布完成"; it leaves no main.hvp or slice index that would make the
// folder look published (an earlier publish's index included), and the
// user's open model is as it was. Each of these was shown as a finished
// publish, and the sliced model with a group that could not be written
// opened with 4 of its 14 entities.
TEST_F(PublishWindowTest, APublishThatCannotWriteItsModelSaysSoAndLeavesNoModelBehind) {
    struct Case {
        const char* name;
        int type;
        std::function<void(const fs::path&)> prepare;  // the publish folder
        uint64_t fileSizeLimit;                         // 0: none
        const wchar_t* message;                         // what the warning starts with
    };
    const Case cases[] = {
        {"the disk fills at the thumbnail", 1, [](const fs::path&) {}, 400000, L"生成缩略图"},
        {"main.hvps is a file", 1, [](const fs::path& f) { std::ofstream(f / "main.hvps") << "x"; }, 0,
         L"写切片模型到"},
        {"a group of slices cannot be written over an earlier publish",
         1,
         [](const fs::path& f) {
             // A folder where the third slice goes: it cannot be replaced.
             fs::create_directories(f / "main.hvps" / "RkHc_hvb_2.hvbx");
             std::ofstream(f / "main.hvps" / "RkHc_Index_.hvb") << "an earlier index";
         },
         0, L"写切片模型到"},
        {"main.hvp is a folder", 0, [](const fs::path& f) { fs::create_directories(f / "main.hvp"); }, 0,
         L"复制模型文件到"},
        {"the slice folder's path is longer than the slicer keeps", 1, {}, 0, L"切片模型的文件夹路径过长"},
    };
    const fs::path project = startOnSampleCopy();
    const auto facts = modelFacts();
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (auto* open = frame().findChild<CModelPublishDlg*>()) open->OnBnClickedCancel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A folder of 130 characters and more, when the case has no preparation.
        const fs::path location =
            mFolder / ("publish" + std::to_string(++number)) / (c.prepare ? "" : std::string(130, 'x'));
        fs::create_directories(location);
        if (c.prepare) c.prepare(location);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit) {
            rlimit limit = old;
            limit.rlim_cur = c.fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        CModelPublishDlg* dialog = publish(location, c.type);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
        ASSERT_NE(dialog, nullptr);

        const auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << u8(boxes[0].text);
        EXPECT_EQ(boxes[0].caption, L"警告");
        EXPECT_EQ(frame().findChild<CModelPublishDlg*>(), dialog) << "the dialog stays for another try";
        EXPECT_FALSE(fs::is_regular_file(location / "main.hvp"));
        EXPECT_FALSE(fs::exists(location / "main.hvps" / "RkHc_Index_.hvb"));
        if (c.fileSizeLimit) EXPECT_FALSE(fs::exists(location / "main.bmp"));
        EXPECT_EQ(modelFacts(), facts);
        EXPECT_EQ(document().GetPathName(), TextOfPath(project));
        EXPECT_FALSE(fs::exists(fs::current_path() / "RkHc_Index_.hvb")) << "nothing in the working folder";
        EXPECT_FALSE(fs::exists(fs::current_path() / "RkHc_hvb_0.hvbx"));
    }
}


// "轻量化数据交换文件" exports the sample with a borehole that carries
// imported component properties; "QMF" imports the package, and the same
// package named .qmfx, into a new project: the same entities come back, and a click on the borehole's row
// in the component pane shows its property group and values in the
// properties pane.
TEST_F(PublishWindowTest, APackageExportedAndImportedIntoANewProjectBringsTheModelAndItsProperties) {
    startOnSampleCopy();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::wstring guid;
    for (int32_t i = 0; i < ids.length() && guid.empty(); ++i) {
        std::wstring name;
        if (GetEntityXDataText(ids[i], L"名称", name) && name == L"钻孔ZK1") {
            GetEntityXDataText(ids[i], L"ID", guid);
            // As the property importers leave it: keyed by the element's GUID.
            ASSERT_TRUE(SetEntityXDataText(
                ids[i], L"ExAttribute",
                L"<?xml version=\"1.0\" encoding=\"utf-8\"?><NodeInfo Number=\"" + guid +
                    L"\"><Attribute CUN=\"勘察信息\"><Param 孔深=\"23.5\"/><Param 地下水位=\"-3.2 m\"/></Attribute></NodeInfo>"));
        }
    }
    ASSERT_FALSE(guid.empty());
    const auto facts = modelFacts();
    const fs::path package = mFolder / "带属性 模型.qmf";
    ASSERT_TRUE(exportPackage(package)) << u8(lastMessage());

    // The same package as .qmfx imports alike.
    const fs::path packageX = mFolder / "带属性 模型.qmfx";
    fs::copy_file(package, packageX);
    for (const fs::path& file : {package, packageX}) {
        SCOPED_TRACE(file.filename().string());
        mResponder->queueAnswer(platform::IDNO);  // the save prompt
        frame().OnCommand(57600);
        ASSERT_TRUE(modelFacts().empty());
        ASSERT_TRUE(importPackage(file));
        EXPECT_TRUE(messageBoxes().empty());
        EXPECT_EQ(modelFacts(), facts);

        HvDbObjectIdArray imported;
        hvedDbGet(imported);
        HvDbObjectIdArray hole;
        for (int32_t i = 0; i < imported.length(); ++i) {
            std::wstring id;
            if (GetEntityXDataText(imported[i], L"ID", id) && id == guid) hole.append(imported[i]);
        }
        ASSERT_EQ(hole.length(), 1);
        frame().RelayEntitySet(EntitySetMessage{&hole, ES_SELECT, 1}, nullptr);
        CComponentView* components = frame().dockingPanes()->ComponentPane();
        ASSERT_EQ(components->List().topLevelItemCount(), 1);
        QTest::mouseClick(components->List().viewport(), Qt::LeftButton, {},
                          components->List().visualItemRect(components->List().topLevelItem(0)).center());
        platform::ui::processPendingEvents();
        CPropertiesWnd* properties = frame().dockingPanes()->PropertiesPane();
        for (const auto& [name, value] : std::vector<std::pair<QString, QString>>{
                 {"名称", "钻孔ZK1"}, {"孔深", "23.5"}, {"地下水位", "-3.2 m"}}) {
            PropertyGridProperty* shown = properties->Grid().findItemByName(name);
            ASSERT_NE(shown, nullptr) << name.toStdString();
            EXPECT_EQ(shown->value().toString(), value);
        }
        EXPECT_NE(properties->Grid().findItemByName(QStringLiteral("勘察信息")), nullptr);
    }
}


// The colour an entity has and the parts it has, as the view draws it.
struct EntityLookFacts {
    uint32_t colour = 0;  // red | green << 8 | blue << 16
    int parts = 0;
};

EntityLookFacts lookOf(const DbObjectId& id) {
    EntityLookFacts facts;
    RkDbObject* object = nullptr;
    if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return facts;
    const HvDbCmColor& colour = RkDbEntity::cast(object)->color();
    facts.colour = uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
    if (HvMulSpTriMesh* multi = HvMulSpTriMesh::cast(object)) facts.parts = multi->GetSubNum();
    object->close();
    return facts;
}

// A 3DS model of one object, loaded with "加载模型", shows the model's colour
// (its one part is drawn in it); exported as a package and imported into a
// new project it comes back in that colour, not in the colour its part kept
// unseen.
TEST_F(PublishWindowTest, AOneObjectModelExportedAndImportedIntoANewProjectKeepsTheColourItShowed) {
    const fs::path fixture = sharedFixture("3ds/fels.3ds");
    if (!fs::exists(fixture)) GTEST_SKIP() << "no 3DS fixtures";
    const fs::path model = mFolder / "fels.3ds";
    fs::copy_file(fixture, model);
    ASSERT_TRUE(start({}, true));
    QApplication::setActiveWindow(&frame());
    ASSERT_TRUE(document().OnNewDocument());
    clickImport(model);
    platform::ui::processPendingEvents();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    ASSERT_EQ(ids.length(), 1);
    std::wstring guid;
    ASSERT_TRUE(GetEntityXDataText(ids[0], L"ID", guid));
    const EntityLookFacts shown = lookOf(ids[0]);
    ASSERT_EQ(shown.parts, 1);
    ASSERT_NE(shown.colour, 0xFFFFFFu) << "the model's colour is not its part's white";

    const fs::path package = mFolder / "岩石.qmf";
    ASSERT_TRUE(exportPackage(package)) << u8(lastMessage());

    mResponder->queueAnswer(platform::IDNO);  // the save prompt
    frame().OnCommand(57600);
    ASSERT_TRUE(modelFacts().empty());
    ASSERT_TRUE(importPackage(package));
    EXPECT_TRUE(messageBoxes().empty());

    HvDbObjectIdArray imported;
    hvedDbGet(imported);
    ASSERT_EQ(imported.length(), 1);
    std::wstring importedGuid;
    GetEntityXDataText(imported[0], L"ID", importedGuid);
    EXPECT_EQ(importedGuid, guid);
    EXPECT_EQ(lookOf(imported[0]).colour, shown.colour);
}


// A viewpoint whose name is longer than a file name can be (typed into the
// pane's label) travels in the package without its camera file: the export
// still writes the package with the other viewpoints, and the import brings
// both back, the other one with the camera it was saved with.
TEST_F(PublishWindowTest, AViewpointNamedLongerThanAFileNameLeavesTheExportAndTheOtherViewpointsWhole) {
    startOnSampleCopy();
    QTreeWidget& tree = frame().dockingPanes()->ViewPointPane()->Tree();
    const auto saveViewpoint = [&](const QString& name) {
        frame().OnCommand(32869);  // 保存视点: a new viewpoint of this camera, its label being edited
        platform::ui::processPendingEvents();
        QLineEdit* label = nullptr;
        for (QLineEdit* editor : tree.viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) label = editor;
        ASSERT_NE(label, nullptr) << "the new viewpoint's name is not being edited";
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        typeText(label, name);
        QTest::keyClick(label, Qt::Key_Return);
        platform::ui::processPendingEvents();
    };
    struct Case {
        const char* what;
        QString longName;
    };
    const Case cases[] = {{"ASCII, 251 bytes", QString(251, QChar('v'))},
                          {"Chinese, 87 characters of three bytes", QString(87, QChar(0x89C6))}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (round++ > 0) {
            mResponder->queueAnswer(platform::IDNO);  // the save prompt
            ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(mFolder / "project.hvp")));
            platform::ui::processPendingEvents();
        }
        ASSERT_EQ(tree.topLevelItemCount(), 0);
        frame().OnCommand(32815);  // 前视
        ASSERT_TRUE(waitForDrawnFrames());
        const osg::Matrixd front = viewMatrix();
        saveViewpoint(QStringLiteral("正面"));
        frame().OnCommand(32803);  // 俯视
        ASSERT_TRUE(waitForDrawnFrames());
        saveViewpoint(c.longName);
        ASSERT_EQ(tree.topLevelItemCount(), 2);
        ASSERT_EQ(tree.topLevelItem(1)->text(0), c.longName);

        const fs::path package = mFolder / ("长名 视点" + std::to_string(round) + ".qmf");
        ASSERT_TRUE(exportPackage(package)) << u8(lastMessage());
        ASSERT_TRUE(fs::is_regular_file(package));

        mResponder->queueAnswer(platform::IDNO);  // the save prompt
        frame().OnCommand(57600);
        ASSERT_EQ(tree.topLevelItemCount(), 0);
        ASSERT_TRUE(importPackage(package));
        ASSERT_EQ(tree.topLevelItemCount(), 2);
        EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("正面"));
        EXPECT_EQ(tree.topLevelItem(1)->text(0), c.longName);

        frame().OnCommand(32803);  // 俯视
        ASSERT_TRUE(waitForDrawnFrames());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.topLevelItem(0)).center());
        ASSERT_TRUE(waitForDrawnFrames());
        EXPECT_TRUE(sameCamera(viewMatrix(), front)) << "the other viewpoint came back with its camera";
    }
}

// The files of a sliced publish, damaged one at a time (cut at spread
// lengths, one bit flipped at spread places, emptied, random bytes), opened
// through the index as a user opens it: each open reads the model whole,
// or with a warning that names what it passed over, or refuses it with one
// error; a refusal leaves the open document as it was.
TEST_F(PublishWindowTest, ADamagedSlicedPublishOpensWholeWithAWarningOrIsRefused) {
    const fs::path project = startOnSampleCopy();
    const auto facts = modelFacts();
    const fs::path location = mFolder / "sliced";
    fs::create_directories(location);
    ASSERT_NE(publish(location, 1), nullptr);
    ASSERT_EQ(lastMessage().rfind(L"发布完成。", 0), 0u);
    const fs::path folder = location / "main.hvps";
    const fs::path index = folder / "RkHc_Index_.hvb";
    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));

    std::mt19937 random(fuzzSeed(2207));
    const int spread = fuzzRounds(6);
    int refused = 0;
    for (const char* name : {"RkHc_Index_.hvb", "RkHc_MAIN_.hvbx", "RkHc_hvb_0.hvbx", "RkHc_hvb_3.hvbx"}) {
        const fs::path file = folder / name;
        const std::string bytes = readTestFile(file);
        ASSERT_GT(bytes.size(), 50u) << name;
        for (int round = 0; round < 2 * spread + 2; ++round) {
            std::string damaged;
            std::string what;
            const size_t at = bytes.size() * size_t(round % spread + 1) / size_t(spread + 1);
            if (round < spread) {
                damaged = bytes.substr(0, at);
                what = "cut at " + std::to_string(at);
            } else if (round < 2 * spread) {
                damaged = bytes;
                damaged[at] = char(damaged[at] ^ (1 << (round % 8)));
                what = "bit flipped at " + std::to_string(at);
            } else if (round == 2 * spread) {
                what = "empty";
            } else {
                damaged.resize(bytes.size());
                for (char& c : damaged) c = char(random() & 0xFF);
                what = "random";
            }
            SCOPED_TRACE(std::string(name) + ", " + what);
            writeTestFile(file, damaged);
            mResponder->clear();
            mResponder->queueAnswer(platform::IDNO);  // the save prompt
            const bool opened = document().OpenDocumentFile(TextOfPath(index));
            std::vector<platform::ui::ShownDialog> told;
            for (const auto& box : messageBoxes())
                if (box.icon != platform::MB_ICONQUESTION) told.push_back(box);
            if (opened) {
                EXPECT_EQ(document().GetPathName(), TextOfPath(index));
                if (modelFacts().size() != facts.size()) {
                    ASSERT_EQ(told.size(), 1u) << "a model opened in part says what it passed over";
                    EXPECT_EQ(told[0].icon, platform::MB_ICONWARNING);
                }
                mResponder->queueAnswer(platform::IDNO);
                ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
            } else {
                ++refused;
                EXPECT_EQ(document().GetPathName(), TextOfPath(project));
                EXPECT_EQ(modelFacts(), facts);
                ASSERT_EQ(told.size(), 1u);
                EXPECT_EQ(told[0].icon, platform::MB_ICONERROR);
                EXPECT_NE(told[0].text.find(TextOfPath(index)), std::wstring::npos) << u8(told[0].text);
            }
        }
        writeTestFile(file, bytes);
    }
    EXPECT_GE(refused, 4 * 2) << "an empty and a random copy of each file at least";
}

// Publishing again into the folder of a model opened from there: the
// published main.hvp, and the sliced model through its index. Each
// publish succeeds and the model opens again whole; a sliced publish there
// that fails part way leaves the open model's own index file in place (it
// was removed with the earlier publish's index, and with it the user's file).
TEST_F(PublishWindowTest, PublishingAgainIntoTheFolderOfTheOpenModelKeepsItsFile) {
    startOnSampleCopy();
    const auto facts = modelFacts();
    const fs::path location = mFolder / "再发布";
    fs::create_directories(location);
    for (const auto& [type, opened] : std::vector<std::pair<int, fs::path>>{
             {0, location / "main.hvp"}, {1, location / "main.hvps" / "RkHc_Index_.hvb"}}) {
        SCOPED_TRACE(type);
        ASSERT_NE(publish(location, type), nullptr);
        ASSERT_EQ(lastMessage().rfind(L"发布完成。", 0), 0u) << u8(lastMessage());
        mResponder->queueAnswer(platform::IDNO);
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(opened)));
        ASSERT_NE(publish(location, type), nullptr);
        EXPECT_EQ(lastMessage().rfind(L"发布完成。", 0), 0u) << u8(lastMessage());
        mResponder->queueAnswer(platform::IDNO);
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(opened)));
        EXPECT_EQ(modelFacts(), facts);
    }
    // The open model is the sliced one; its third group cannot be written.
    fs::remove(location / "main.hvps" / "RkHc_hvb_2.hvbx");
    fs::create_directories(location / "main.hvps" / "RkHc_hvb_2.hvbx");
    CModelPublishDlg* dialog = publish(location, 1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(lastMessage().rfind(L"写切片模型到", 0), 0u) << u8(lastMessage());
    dialog->OnBnClickedCancel();
    EXPECT_TRUE(fs::is_regular_file(location / "main.hvps" / "RkHc_Index_.hvb")) << "the open model's own file";
}

// The publish dialog stays open while the user works on (it is modeless):
// a user who opens another project meanwhile and then presses "发布(&P)"
// publishes the project open then, and the file of the project the dialog
// was opened on stays as it was. A single-file publish rewrote that first
// project's file with the other project's model.
TEST_F(PublishWindowTest, APublishAfterAnotherProjectWasOpenedWritesTheOpenProjectOnly) {
    const fs::path first = startOnSampleCopy();
    const fs::path second = mFolder / "另一个工程.hvp";
    fs::copy_file(sampleProjectFile(), second);
    const std::string firstBytes = readTestFile(first);
    const std::string secondBytes = readTestFile(second);
    ASSERT_TRUE(frame().OnCommand(32900));
    auto* dialog = frame().findChild<CModelPublishDlg*>();
    ASSERT_NE(dialog, nullptr);

    // The other project, with one borehole fewer.
    mResponder->queueAnswer(platform::IDNO);  // the save prompt
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(second)));
    ASSERT_TRUE(readTestFile(first) == firstBytes);
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    for (int32_t i = 0; i < ids.length(); ++i) {
        std::wstring name;
        if (GetEntityXDataText(ids[i], L"名称", name) && name == L"钻孔ZK6") {
            HvDbObjectIdArray one;
            one.append(ids[i]);
            EraseEntities(one);
        }
    }
    const auto facts = modelFacts();
    ASSERT_EQ(facts.size(), sampleProjectEntities().size() - 1);

    const fs::path location = mFolder / "publish";
    fs::create_directories(location);
    publishWith(dialog, location, 0);
    EXPECT_EQ(lastMessage().rfind(L"发布完成。", 0), 0u) << u8(lastMessage());
    EXPECT_TRUE(readTestFile(first) == firstBytes) << "the first project's file is as it was";
    EXPECT_FALSE(readTestFile(second) == secondBytes) << "the open project's file is the one rewritten";

    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(location / "main.hvp")));
    EXPECT_EQ(modelFacts(), facts);
}

// "轻量化数据交换文件" onto the package of an earlier export while the disk
// fills part way (at the package's metadata, the largest of its files):
// the export says it failed, the earlier package is as it was, and no work
// folder is left beside it.
TEST_F(PublishWindowTest, AnExportThatFillsTheDiskKeepsTheEarlierPackage) {
    startOnSampleCopy();
    const fs::path folder = mFolder / "包";
    fs::create_directories(folder);
    const fs::path package = folder / "模型.qmf";
    ASSERT_TRUE(exportPackage(package)) << u8(lastMessage());
    const std::string earlier = readTestFile(package);

    mResponder->clear();
    mResponder->queueFileName(TextOfPath(package));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 20000;
    setrlimit(RLIMIT_FSIZE, &limit);
    frame().OnCommand(33156);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(lastMessage(), L"QMF发布失败或取消发布。");
    EXPECT_TRUE(readTestFile(package) == earlier);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), package.filename()) << "nothing but the package";
}

// "QMF" while the disk fills part way as the package is unpacked: the
// import is refused with one message that says the work folder could not be
// written, not that the sound package is damaged; the open model is as it
// was and no work folder stays beside the package.
TEST_F(PublishWindowTest, APackageImportedWhileTheDiskFillsIsRefusedWithoutBlamingThePackage) {
    startOnSampleCopy();
    const fs::path folder = mFolder / "包";
    fs::create_directories(folder);
    const fs::path package = folder / "模型.qmf";
    ASSERT_TRUE(exportPackage(package)) << u8(lastMessage());
    const auto facts = modelFacts();
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(package));
    mResponder->queueAction([](QDialog& dialog) { EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK)); });
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 20000;  // below the package's metadata file
    setrlimit(RLIMIT_FSIZE, &limit);
    frame().OnCommand(33122);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    platform::ui::processPendingEvents();
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_NE(lastMessage().find(TextOfPath(package)), std::wstring::npos) << u8(lastMessage());
    EXPECT_NE(lastMessage().find(L"无法写入解压用的工作目录"), std::wstring::npos) << u8(lastMessage());
    EXPECT_EQ(lastMessage().find(L"已损坏"), std::wstring::npos) << u8(lastMessage());
    EXPECT_EQ(modelFacts(), facts);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), package.filename()) << "nothing but the package";
}

// "另存为" to a path longer than the drawing database keeps (511 units):
// the file went to the path cut at that length, another file in another
// folder, and the save counted as done. It is refused with a message that
// says why, nothing is written anywhere, and the document keeps its file.
TEST_F(PublishWindowTest, SavingAsAPathLongerThanTheDatabaseKeepsIsRefusedAndWritesNothing) {
    const fs::path project = startOnSampleCopy();
    fs::path folder = mFolder / "深";
    for (int i = 0; i < 9; ++i) folder /= std::string(60, char('a' + i)) + " 项目";
    fs::create_directories(folder);
    const fs::path target = folder / "模型文件.hvp";
    ASSERT_GT(TextOfPath(target).size(), HvDbDatabase::kMaxFilePathLength);
    auto filesUnder = [](const fs::path& root) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    };
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(target));
    frame().OnCommand(57604);  // 另存为
    platform::ui::processPendingEvents();
    EXPECT_TRUE(filesUnder(mFolder / "深").empty());
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_NE(messageBoxes()[0].text.find(L"文件路径过长"), std::wstring::npos) << u8(messageBoxes()[0].text);
    EXPECT_EQ(document().GetPathName(), TextOfPath(project));

    // A model at such a path is not opened from the path cut short either,
    // and the message says why.
    fs::copy_file(sampleProjectFile(), target);
    mResponder->clear();
    mResponder->queueAnswer(platform::IDNO);  // the save prompt
    EXPECT_FALSE(document().OpenDocumentFile(TextOfPath(target)));
    EXPECT_EQ(document().GetPathName(), TextOfPath(project));
    ASSERT_FALSE(messageBoxes().empty());
    EXPECT_NE(lastMessage().find(L"文件路径过长"), std::wstring::npos) << u8(lastMessage());
}

// The walls of the sample's pit stand in the transparent ground and strata:
// seen from above they show through the ground, tinted by it and by the
// strata in front of them. The same model brought back from its package
// into a new project (each entity a multi-mesh whose sub-meshes carry the
// transparency again) looks the same where the walls are.
TEST_F(PublishWindowTest, AnImportedPackageDrawsThePitWallsBehindTheGroundAsTheOpenedProjectDoes) {
    startOnSampleCopy();
    QWidget& shown = *dynamic_cast<QWidget*>(mApp->view());
    const std::vector<std::wstring> walls = {L"基坑北墙", L"基坑南墙", L"基坑东墙", L"基坑西墙"};
    // The colour of the 5 x 5 pixels about the projected centre of each wall,
    // once the picture has settled, from above and from the south-west.
    const std::vector<int> views = {32803, 32817};  // 俯视, 西南等轴测
    auto wallColours = [&] {
      std::map<std::pair<int, std::wstring>, QColor> colours;
      for (int command : views) {
        frame().OnCommand(command);
        // The picture is read once the view has drawn the new camera; two
        // equal reads in a row then say the X server shows that frame. Equal
        // reads alone could both be of the frame before, when the drawing
        // thread is slow to start on a busy machine.
        EXPECT_TRUE(waitForDrawnFrames()) << command;
        QImage picture, previous;
        QElapsedTimer clock;
        clock.start();
        do {
            previous = picture;
            hvedCommand(L"redrawall");
            platform::ui::processPendingEvents();
            QThread::msleep(50);
            picture = QGuiApplication::primaryScreen()->grabWindow(shown.winId()).toImage();
        } while ((previous.isNull() || previous != picture) && clock.elapsed() < 20000);
        HvDbObjectIdArray ids;
        hvedDbGet(ids);
        for (int32_t i = 0; i < ids.length(); ++i) {
            std::wstring name;
            if (!GetEntityXDataText(ids[i], L"名称", name) ||
                std::find(walls.begin(), walls.end(), name) == walls.end())
                continue;
            const QPoint at = projectedCentre(ids[i], shown.height());
            int red = 0, green = 0, blue = 0, count = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (!picture.valid(at + QPoint(dx, dy))) continue;
                    const QColor c = picture.pixelColor(at + QPoint(dx, dy));
                    red += c.red(), green += c.green(), blue += c.blue(), ++count;
                }
            }
            if (count > 0) colours[{command, name}] = QColor(red / count, green / count, blue / count);
        }
      }
      return colours;
    };
    const auto opened = wallColours();
    ASSERT_EQ(opened.size(), views.size() * walls.size());

    const fs::path package = mFolder / "基坑.qmf";
    ASSERT_TRUE(exportPackage(package)) << u8(lastMessage());
    mResponder->queueAnswer(platform::IDNO);  // the save prompt
    frame().OnCommand(57600);
    ASSERT_TRUE(importPackage(package));
    const auto imported = wallColours();
    ASSERT_EQ(imported.size(), opened.size());
    for (const auto& [where, a] : opened) {
        const QColor b = imported.at(where);
        const int difference =
            std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        EXPECT_LE(difference, 7) << where.first << " " << u8(where.second) << ": opened " << a.name().toStdString() << ", imported "
                                  << b.name().toStdString();
    }
}

}  // namespace
