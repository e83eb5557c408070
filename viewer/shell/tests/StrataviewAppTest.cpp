// The viewer program run in the test process: start-up and shutdown with
// the per-user folders in a temporary folder, opening and saving models,
// the save prompt, the progress display, the ribbon, the 3-D view's menus,
// entity sets and help key, and snapshots. Needs an X server (the view's
// graphics device draws into its window).
#include "viewer/samples/SampleProject.h"
#include "viewer/shell/CMFCRibbonStatusBarEx.h"
#include "viewer/shell/AppLogger.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/panes/CClassView.h"
#include "viewer/shell/FramePanes.h"
#include "viewer/shell/tests/RecordingPanes.h"
#include "viewer/shell/tests/StrataviewAppFixture.h"
#include "viewer/shell/Reactors.h"
#include "viewer/view/CStrataviewView.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxClient.h"
#include "platform/os/SettingsStore.h"
#include "runtime/HvEdCommandLine.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "database/HvApDocImpManager.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/UiApplication.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpTriMesh.h"
#include "viewer/MFQ/ModelFileImport.h"
#include "platform/os/tests/SharedFixtures.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using platform::ui::ModalKind;
using platform::ui::ModalResponder;
using platform::ui::ShownDialog;

namespace {

TEST_F(StrataviewAppTest, StartUpOpensTheCommandLineFileInTheUsersFoldersAndShutdownUndoesIt) {
    ASSERT_TRUE(fs::exists(sampleProjectFile()));
    ASSERT_TRUE(start({L"-nologo", TextOfPath(sampleProjectFile())}));
    EXPECT_EQ(CStrataviewApp::Instance(), mApp.get());
    // The shape entities came through the program's module list.
    EXPECT_NE(HvSpBox::desc(), nullptr);
    EXPECT_EQ(entityCount(), int(sampleProjectEntities().size()));
    // Opened directly: no recent-file entry; the file is the document's and the caption names it.
    EXPECT_EQ(document().GetPathName(), TextOfPath(sampleProjectFile()));
    EXPECT_TRUE(mApp->recentFiles().empty());
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"sample.hvp - Strataview");
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(frame().statusBar()->firstPaneText(), L"就绪");
    EXPECT_EQ(frame().statusBar()->firstPaneLabel(), L"坐标显示栏");
    EXPECT_EQ(g_nProgressCount, 0);

    // The folders lie below the user's folders, never elsewhere.
    const std::wstring data = TextOfPath(mFolder / "data");
    EXPECT_EQ(mApp->m_strConfigIni.rfind(data, 0), 0u) << platform::wideToUtf8(mApp->m_strConfigIni);
    EXPECT_TRUE(mApp->m_strLogFile.ends_with(L"/Tarnel/RkStratahub/Strataview/Data/RkEditor.log"));
    EXPECT_TRUE(fs::exists(PathOfText(mApp->m_strLogFile)));
    EXPECT_EQ(mApp->m_strRoamFolder.rfind(TextOfPath(mFolder / "tmp"), 0), 0u);
    EXPECT_TRUE(fs::is_directory(PathOfText(mApp->m_strRoamFolder)));
    EXPECT_TRUE(mApp->m_strMaterialsFolder.ends_with(L"/Tarnel/RkStratahub/Strataview/Materials/"));
    EXPECT_TRUE(mApp->m_strHelpFile.ends_with(L"/Help/help.pdf"));

    // The reactors are attached; the document's graphics draw into the view's window.
    ASSERT_NE(mApp->commandReactor(), nullptr);
    EXPECT_TRUE(mApp->commandReactor()->isAttached());
    ASSERT_NE(mApp->databaseReactor(), nullptr);
    EXPECT_TRUE(mApp->databaseReactor()->isAttached());
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->window(), mApp->view()->windowHandle());
    EXPECT_TRUE(messageBoxes().empty());

    EXPECT_EQ(mApp->ExitInstance(), 0);
    EXPECT_EQ(mApp->commandReactor(), nullptr);
    EXPECT_EQ(mApp->databaseReactor(), nullptr);
    EXPECT_EQ(mApp->logger(), nullptr);
    EXPECT_EQ(mApp->mainFrame(), nullptr);
    EXPECT_EQ(CStrataviewApp::Instance(), nullptr);
    EXPECT_EQ(hvDocManagerPtr(), nullptr);
    mApp.reset();
}

// Whether an item below `item` shows `text`.
bool branchHoldsText(const QTreeWidgetItem* item, const std::wstring& text) {
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* child = item->child(i);
        if (child->text(0).toStdWString() == text || branchHoldsText(child, text)) return true;
    }
    return false;
}

// A home folder's name may hold characters that GBK has not (a German
// user's "Jörg Straße"): the log is still written in the data folder below
// it, and no folder of a garbled name is made beside it.
TEST_F(StrataviewAppTest, TheLogLiesInTheDataFolderOfAHomeWhoseNameGbkCannotHold) {
    const fs::path home = mFolder / "Jörg Straße 张三";
    fs::create_directories(home / "data");
    mData.reset();
    mData.emplace("XDG_DATA_HOME", (home / "data").string());
    ASSERT_TRUE(start());
    const fs::path log = home / "data" / "Tarnel" / "RkStratahub" / "Strataview" / "Data" / "RkEditor.log";
    EXPECT_EQ(PathOfText(mApp->m_strLogFile), log);
    ASSERT_NE(mApp->logger(), nullptr);
    EXPECT_EQ(mApp->logger()->FilePath(), log);
    ASSERT_TRUE(mApp->logger()->IsOpen());
    mApp->logger()->Log("a.cpp", 7, 1, "entry %d", 42);
    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("a.cpp(7):\nentry 42\n"), std::string::npos) << text;
    for (const auto& entry : fs::directory_iterator(mFolder.path()))
        EXPECT_TRUE(entry.path() == home || entry.path().filename() == "data" || entry.path().filename() == "config" ||
                    entry.path().filename() == "tmp")
            << entry.path();
}

TEST_F(StrataviewAppTest, TheFrameDocksItsPanesAndTheClassTreeGetsTheSamplesClassification) {
    ASSERT_TRUE(start({TextOfPath(sampleProjectFile())}, true));
    DockingPanes* panes = frame().dockingPanes();
    ASSERT_NE(panes, nullptr);
    EXPECT_EQ(frame().panes(), panes);
    EXPECT_EQ(panes->Group().Mode(), PaneGroup::kModeNormal);
    CClassView* classes = panes->ClassPane();
    ASSERT_NE(classes, nullptr);
    QDockWidget* classDock = panes->Dock(DockingPanes::ClassTree);
    ASSERT_NE(classDock, nullptr);
    EXPECT_EQ(frame().dockWidgetArea(classDock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(classDock->isVisible());

    // Opening the sample at start-up handed its classification to the tree.
    QTreeWidgetItem* root = classes->ModelRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0).toStdWString(), L"BIM模型");
    for (const SampleProjectEntity& entity : sampleProjectEntities())
        EXPECT_TRUE(branchHoldsText(root, entity.group)) << platform::wideToUtf8(entity.group);

    // The toggles tick while their pane is shown; the roaming list shows only while roaming.
    platform::ui::RibbonBar* ribbon = frame().ribbonBar();
    auto toggle = [ribbon](int id) { return ribbon->findElementsById(id).front(); };
    for (int id : {32791, 32792, 32793, 139}) {
        EXPECT_TRUE(toggle(id)->enabled) << id;
        EXPECT_TRUE(toggle(id)->checked) << id;
    }
    EXPECT_TRUE(toggle(33033)->enabled);
    EXPECT_FALSE(toggle(33033)->checked);
    EXPECT_TRUE(frame().OnCommand(32791));
    EXPECT_TRUE(classDock->isHidden());
    EXPECT_FALSE(toggle(32791)->checked);
    EXPECT_TRUE(frame().OnCommand(32791));
    EXPECT_FALSE(classDock->isHidden());
    EXPECT_TRUE(toggle(32791)->checked);
    // F6 and Shift+F6 go round the view and the shown panes.
    QWidget* view = mApp->view();
    for (int step = 0; step < 6 && frame().MoveToPane(true) != view; ++step) {
    }
    const std::vector<QWidget*> round = {classes, panes->PaneWidget(DockingPanes::ComponentList),
                                         panes->PaneWidget(DockingPanes::Properties),
                                         panes->PaneWidget(DockingPanes::Viewpoints), view};
    for (QWidget* expected : round) EXPECT_EQ(frame().MoveToPane(true), expected);
    EXPECT_EQ(frame().MoveToPane(false), panes->PaneWidget(DockingPanes::Viewpoints));
    EXPECT_TRUE(frame().OnCommand(57680));

    // A set relayed by the view reaches the class tree: it selects the class of the entity.
    HvDbObjectIdArray all;
    hvedDbGet(all);
    ASSERT_FALSE(all.isEmpty());
    HvDbObjectIdArray first;
    first.append(all[0]);
    RelayEntitySetToFrame(EntitySetMessage{&first, ES_SELECT, 1}, mApp->view());
    EXPECT_FALSE(classes->ClassTree().selectedItems().isEmpty());

    // The roaming category puts the panes into roaming, which hides the
    // class tree; any other category brings normal work back.
    platform::ui::RibbonCategory* home = ribbon->activeCategory();
    frame().ShowContextCategory();
    ASSERT_EQ(ribbon->activeCategory()->title(), L"漫游");
    EXPECT_EQ(panes->Group().Mode(), PaneGroup::kModeRoam);
    EXPECT_TRUE(classDock->isHidden());
    EXPECT_FALSE(toggle(32791)->checked);
    ASSERT_TRUE(ribbon->setActiveCategory(home));
    EXPECT_EQ(panes->Group().Mode(), PaneGroup::kModeNormal);
    EXPECT_FALSE(classDock->isHidden());
    EXPECT_TRUE(toggle(32791)->checked);

    // A new document empties the panes.
    ASSERT_TRUE(document().OnNewDocument());
    EXPECT_EQ(classes->ModelRoot(), nullptr);
    EXPECT_EQ(classes->ClassTree().topLevelItemCount(), 0);
}

TEST_F(StrataviewAppTest, TheFrameMessagesReachThePanes) {
    ASSERT_TRUE(start());
    struct ProjectXmlCase {
        uint32_t flags;
        const wchar_t* call;
    };
    // Bit 0 picks the loading form; bit 5 the geology root before bit 4 the model root.
    const ProjectXmlCase cases[] = {{16, L"insert 0 16 1"}, {17, L"insert 1 16 1"}, {0x20, L"insert 0 32 1"},
                                    {0x31, L"insert 1 32 1"}, {0, L"insert 0 -1 1"}};
    for (const ProjectXmlCase& c : cases) {
        mPanes.calls.clear();
        EXPECT_EQ(frame().OnProjectXml(c.flags, L"<Project/>"), 1);
        EXPECT_EQ(mPanes.calls, std::vector<std::wstring>{c.call}) << c.flags;
    }
    mPanes.calls.clear();
    std::wstring path = L"/tmp/属性.xlsx";
    EXPECT_EQ(frame().OnPropertyFile(path), 1);
    path.clear();
    EXPECT_EQ(frame().OnViewpointXml(L"<ViewPoints/>"), 1);
    EXPECT_EQ(frame().OnRoamXml(L"<Roams/>"), 1);
    EXPECT_EQ(frame().OnReloadGeologyTree(), 1);
    frame().ResetPanes();
    EXPECT_EQ(mPanes.calls, (std::vector<std::wstring>{L"properties /tmp/属性.xlsx", L"viewpoints", L"roams",
                                                       L"geology", L"reset"}));
}

TEST_F(StrataviewAppTest, AStartWithoutAFileLeavesANewEmptyDocument) {
    ASSERT_TRUE(start({L"-Unregserver"}));
    EXPECT_EQ(entityCount(), 0);
    // The framework's "untitled": the document template names no document.
    EXPECT_EQ(document().GetTitle(), L"无标题");
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"无标题 - Strataview");
    EXPECT_TRUE(mApp->m_strCommandLineFile.empty());
    // The ribbon: the program's categories, the publishing one last; the view tagged them.
    platform::ui::RibbonBar* ribbon = frame().ribbonBar();
    ASSERT_GE(ribbon->categoryCount(), 6);
    EXPECT_EQ(ribbon->category(1)->title(), L"常用");
    EXPECT_EQ(ribbon->category(ribbon->categoryCount() - 1)->title(), L"发布");
    EXPECT_EQ(ribbon->activeCategory(), ribbon->category(1));
    EXPECT_EQ(mApp->view()->ribbonBar(), ribbon);
    for (int i = 1; i < ribbon->categoryCount(); ++i) {
        const platform::ui::RibbonCategory* category = ribbon->category(i);
        const intptr_t expected = category->title() == L"编辑" ? 1 : category->title() == L"漫游" ? 3 : 0;
        EXPECT_EQ(category->data(), expected) << platform::wideToUtf8(category->title());
    }
    // The transparency slider runs from 0 to 90.
    const platform::ui::RibbonElement* slider = ribbon->findElementsById(CMainFrame::kTransparencySliderId).front();
    EXPECT_EQ(slider->rangeMin, 0);
    EXPECT_EQ(slider->rangeMax, 90);
}

TEST_F(StrataviewAppTest, OpeningHandsTheRecordsOnAndABadFileKeepsTheDocumentWithAMessage) {
    ASSERT_TRUE(start());
    // The sample holds a classification record and no viewpoints or roams.
    mPanes.calls.clear();
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(sampleProjectFile())));
    EXPECT_EQ(mPanes.calls, (std::vector<std::wstring>{L"reset", L"insert 0 16 1"}));
    EXPECT_EQ(entityCount(), int(sampleProjectEntities().size()));
    EXPECT_EQ(document().GetPathName(), TextOfPath(sampleProjectFile()));
    EXPECT_EQ(mApp->recentFiles().front(), TextOfPath(sampleProjectFile()));
    EXPECT_EQ(frame().statusBar()->firstPaneText(), L"就绪");
    EXPECT_FALSE(frame().statusBar()->IsProgressShown());

    // A file without the records hands nothing on.
    makeOneBoxModel();
    const fs::path plain = mFolder / "plain.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(plain)));
    mPanes.calls.clear();
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(plain)));
    EXPECT_EQ(mPanes.calls, (std::vector<std::wstring>{L"reset"}));
    EXPECT_EQ(entityCount(), 1);

    // Files that cannot be read: a message naming the file and the cause; the
    // model, the panes, the path and the title stay as they were.
    writeTestFile(mFolder / "garbage.hvp", std::string(300, '\x7f'));
    writeTestFile(mFolder / "empty.hvp", "");
    const std::string whole = readTestFile(plain);
    writeTestFile(mFolder / "half.hvp", whole.substr(0, whole.size() / 2));
    writeTestFile(mFolder / "most.hvp", whole.substr(0, whole.size() * 9 / 10));
    mResponder->queueAnswer(platform::IDNO);  // the save prompt (the document's path is the sample's)
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(plain)));
    const std::wstring title = document().GetTitle();
    for (const fs::path& file : {mFolder / "garbage.hvp", mFolder / "empty.hvp", mFolder / "missing.hvp",
                                 mFolder / "half.hvp", mFolder / "most.hvp"}) {
        mResponder->clear();
        mPanes.calls.clear();
        mResponder->queueAnswer(platform::IDNO);  // the save prompt
        EXPECT_FALSE(document().OpenDocumentFile(TextOfPath(file))) << file;
        EXPECT_EQ(entityCount(), 1) << file;
        EXPECT_TRUE(mPanes.calls.empty()) << file;
        EXPECT_EQ(document().GetPathName(), TextOfPath(plain)) << file;
        EXPECT_EQ(document().GetTitle(), title) << file;
        const std::vector<ShownDialog> boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 2u) << file;
        EXPECT_NE(boxes[1].text.find(TextOfPath(file)), std::wstring::npos) << file;
        EXPECT_EQ(frame().statusBar()->firstPaneText(), L"就绪") << file;
    }
    // The cut file is refused as incomplete, with the place where it ends.
    mResponder->clear();
    EXPECT_FALSE(document().OnOpenDocument(TextOfPath(mFolder / "half.hvp")));
    EXPECT_NE(messageBoxes().at(0).text.find(L"不完整"), std::wstring::npos) << platform::wideToUtf8(messageBoxes()[0].text);
}

TEST_F(StrataviewAppTest, ADriveLetterPathOpensFromItsMappedFolderAndAnUnmappedOneSaysWhichToMap) {
    ASSERT_TRUE(start());
    const fs::path drive = mFolder / "d-drive";
    fs::create_directories(drive / "data");
    fs::copy_file(sampleProjectFile(), drive / "data" / "a.hvp");
    ASSERT_TRUE(platform::SettingsStore::user().setString(platform::kDriveLettersKey, L"D", drive.wstring()));

    ASSERT_TRUE(document().OpenDocumentFile(L"D:\\data\\a.hvp"));
    EXPECT_EQ(entityCount(), int(sampleProjectEntities().size()));
    EXPECT_EQ(document().GetPathName(), L"D:\\data\\a.hvp");
    EXPECT_TRUE(messageBoxes().empty());

    EXPECT_FALSE(document().OnOpenDocument(L"Q:\\data\\a.hvp"));
    EXPECT_EQ(entityCount(), int(sampleProjectEntities().size())) << "the open model stays";
    const std::vector<ShownDialog> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"Q:\\data\\a.hvp"), std::wstring::npos);
    EXPECT_NE(boxes[0].text.find(L"盘符 Q:"), std::wstring::npos);
    EXPECT_NE(boxes[0].text.find(L"Q=<文件夹>"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(fs::current_path() / "Q:"));
}

TEST_F(StrataviewAppTest, SavingWritesWholeFilesAndAFailedSaveKeepsWhatWasThere) {
    ASSERT_TRUE(start());
    // An empty model writes nothing.
    const fs::path target = mFolder / "model.hvp";
    EXPECT_FALSE(document().OnSaveDocument(TextOfPath(target)));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(messageBoxes().empty());

    makeOneBoxModel();
    mPanes.projectXml = L"<Project Name=\"p\"/>";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(target)));
    EXPECT_EQ(ReadXrecordText(kViewerDictionary, L"Construct"), mPanes.projectXml);
    EXPECT_EQ(std::wstring(dbHostApplicationServices()->workingDatabase()->originalFileName()), TextOfPath(target));
    // Saving under the same name again writes in place; no temporary file stays.
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(target)));
    for (const auto& entry : fs::directory_iterator(mFolder.path()))
        EXPECT_TRUE(entry.path() == target || entry.is_directory()) << entry.path();
    const std::string saved = readTestFile(target);

    // A target that cannot be replaced: a message naming it, nothing changed.
    const fs::path folder = mFolder / "taken.hvp";
    fs::create_directories(folder);
    EXPECT_FALSE(document().OnSaveDocument(TextOfPath(folder)));
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_NE(messageBoxes()[0].text.find(TextOfPath(folder)), std::wstring::npos);
    EXPECT_EQ(readTestFile(target), saved);

    // What was saved reads back.
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(target)));
    EXPECT_EQ(entityCount(), 1);
    EXPECT_EQ(mPanes.calls.back(), L"insert 0 16 1");
}

TEST_F(StrataviewAppTest, TheSavePromptAsksWhileTheModelHoldsAnEntityAndYesSaves) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(document().SaveModified());
    EXPECT_TRUE(messageBoxes().empty());  // empty model: no question

    makeOneBoxModel();
    mResponder->queueAnswer(platform::IDNO);
    EXPECT_TRUE(document().SaveModified());
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"是否保存文档?");
    EXPECT_EQ(messageBoxes()[0].caption, L"文档已经修改");
    EXPECT_EQ(messageBoxes()[0].icon, platform::MB_ICONQUESTION);
    EXPECT_EQ(messageBoxes()[0].buttons, (std::vector<int>{platform::IDYES, platform::IDNO}));

    // Yes on a document with a path saves it there.
    const fs::path target = mFolder / "prompted.hvp";
    document().SetPathName(TextOfPath(target), false);
    mResponder->clear();
    mResponder->queueAnswer(platform::IDYES);
    EXPECT_TRUE(document().SaveModified());
    EXPECT_EQ(messageBoxes().at(0).text, L"是否保存文档：" + TextOfPath(target));
    EXPECT_TRUE(fs::exists(target));

    // Yes without a path asks for a name; cancelling it stops what asked.
    document().SetPathName(L"", false);
    mResponder->clear();
    mResponder->queueAnswer(platform::IDYES);
    mResponder->queueFileName(std::nullopt);
    EXPECT_FALSE(document().SaveModified());
    EXPECT_EQ(mResponder->shown().back().kind, ModalKind::SaveFile);
}

TEST_F(StrataviewAppTest, TheProgressDisplayFollowsTheFrameMessages) {
    ASSERT_TRUE(start());
    CMFCRibbonStatusBarEx& bar = *frame().statusBar();
    // A marquee bar: it steps on its timer and wraps.
    frame().OnProgress(0, -1, {});
    EXPECT_EQ(bar.firstPaneText(), L"正在处理，请稍候..........");
    ASSERT_NE(bar.progress(), nullptr);
    EXPECT_TRUE(bar.timers().isRunning(CMFCRibbonStatusBarEx::kMarqueeTimerId));
    EXPECT_EQ(bar.timers().period(CMFCRibbonStatusBarEx::kMarqueeTimerId), 10);
    for (int i = 0; i < bar.progress()->maximum(); ++i) bar.OnTimer(CMFCRibbonStatusBarEx::kMarqueeTimerId);
    EXPECT_EQ(bar.progress()->value(), bar.progress()->maximum());
    bar.OnTimer(CMFCRibbonStatusBarEx::kMarqueeTimerId);
    EXPECT_EQ(bar.progress()->value(), bar.progress()->minimum());
    // A second start while a bar shows changes nothing.
    frame().OnProgress(0, 10, {});
    EXPECT_TRUE(bar.timers().isRunning(CMFCRibbonStatusBarEx::kMarqueeTimerId));
    frame().OnProgress(-1, 0, {});
    EXPECT_EQ(bar.progress(), nullptr);
    EXPECT_FALSE(bar.timers().isRunning(CMFCRibbonStatusBarEx::kMarqueeTimerId));
    EXPECT_EQ(bar.firstPaneText(), L"就绪");

    // Steps within a range, held to it; other negative steps do nothing.
    g_nProgressCount = 5;
    frame().OnProgress(0, 10, {});
    frame().OnProgress(3, 0, L"正在读取文件（30%）");
    EXPECT_EQ(bar.progress()->value(), 3);
    EXPECT_EQ(bar.firstPaneText(), L"正在读取文件（30%）");
    frame().OnProgress(25, 0, L"t");
    EXPECT_EQ(bar.progress()->value(), 10);
    frame().OnProgress(-2, 0, {});
    EXPECT_NE(bar.progress(), nullptr);
    frame().OnProgress(-1, 0, {});
    EXPECT_EQ(g_nProgressCount, 0);
    EXPECT_EQ(bar.progress(), nullptr);

    // A bar too narrow to hold a bar shows none and ignores the steps.
    bar.setMinimumWidth(0);
    bar.setFixedWidth(bar.freeWidth() > 0 ? bar.width() - bar.freeWidth() + 10 : bar.width());
    ASSERT_LT(bar.freeWidth(), CMFCRibbonStatusBarEx::kMinimumProgressWidth);
    frame().OnProgress(0, 10, {});
    EXPECT_TRUE(bar.IsProgressShown());
    EXPECT_EQ(bar.progress(), nullptr);
    frame().OnProgress(4, 0, L"t");
    EXPECT_EQ(bar.progress(), nullptr);
    frame().OnProgress(-1, 0, {});
}

TEST_F(StrataviewAppTest, EachEntityReadAdvancesTheProgressAndTheCountWraps) {
    ASSERT_TRUE(start());
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    ASSERT_TRUE(addSampleBoxGrid(db, 10));
    const fs::path target = mFolder / "ten.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(target)));
    ASSERT_TRUE(document().OnOpenDocument(TextOfPath(target)));
    EXPECT_EQ(entityCount(), 10);
    // The open ended the display and reset the count.
    EXPECT_EQ(g_nProgressCount, 0);
    EXPECT_FALSE(frame().statusBar()->IsProgressShown());

    // The reactor as a read reports each entity: a share of the database's objects.
    const int total = db->approxNumObjects();
    ASSERT_GT(total, 0);
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    RkDbObject* entity = nullptr;
    ASSERT_EQ(hvdbOpenRkDbEntity(entity, ids[0], KtDb::kForRead, false), Vand::eOk);
    CDatabaseReactorEx& reactor = *mApp->databaseReactor();
    reactor.objectAppended(db, nullptr);  // not an entity: nothing
    EXPECT_EQ(g_nProgressCount, 0);
    for (int i = 1; i <= total; ++i) {
        reactor.objectAppended(db, entity);
        wchar_t expected[64];
        std::swprintf(expected, 64, L"正在读取文件（%.0f%%）", double(float(i * 100.0 / total)));
        EXPECT_EQ(frame().statusBar()->firstPaneText(), expected) << i;
        EXPECT_EQ(frame().statusBar()->progress()->value(), i);
        EXPECT_EQ(mApp->m_nProgressTotal, total);
    }
    // One more wraps the count to 0; a step of 0 moves no shown bar.
    reactor.objectAppended(db, entity);
    EXPECT_EQ(g_nProgressCount, 0);
    EXPECT_EQ(frame().statusBar()->progress()->value(), total);
    EXPECT_TRUE(frame().statusBar()->IsProgressShown());
    entity->close();
    reactor.objectSaved(db, nullptr);
    frame().OnProgress(-1, 0, {});
}

TEST_F(StrataviewAppTest, TheViewsMenusEntitySetsAndHelpKey) {
    ASSERT_TRUE(start({TextOfPath(sampleProjectFile())}));
    CStrataviewView& view = *mApp->view();
    auto menus = std::make_shared<platform::ui::PopupMenuResponder>();
    platform::ui::ScopedPopupMenuResponder scopedMenus(menus);
    // Without a selection the view and look submenus; with one the general menu.
    EXPECT_EQ(view.OnContextMenu(10, 10), CStrataviewView::kMenuGeneralViews);
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    ASSERT_GE(ids.length(), 2);
    HvDbObjectIdArray two;
    two.append(ids[0]);
    two.append(ids[1]);
    // Another pane's selection: the view highlights exactly that set.
    RecordingPanes other;
    CStrataviewView* own = &view;
    auto* stranger = reinterpret_cast<const CFieldscopeBaseCtrl*>(&other);
    EXPECT_EQ(view.NotifyEntitySet(&two, ES_SELECT, 1, stranger), 0);
    auto selectionSize = [] {
        HvDbObjectIdArray selected;
        hvedSSGet(selected);
        return selected.length();
    };
    EXPECT_EQ(selectionSize(), 2);
    // Its own set and sets of other kinds change nothing.
    HvDbObjectIdArray one;
    one.append(ids[2]);
    view.NotifyEntitySet(&one, ES_SELECT, 1, own);
    view.NotifyEntitySet(&one, ES_HIDE, 1, stranger);
    EXPECT_EQ(selectionSize(), 2);
    EXPECT_EQ(view.OnContextMenu(10, 10), CStrataviewView::kMenuGeneral);
    view.SetRibbonMode(2);
    EXPECT_EQ(view.OnContextMenu(10, 10), CStrataviewView::kMenuGeology);
    const std::vector<platform::ui::ShownMenu> shown = menus->shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].items.size(), 2u);
    EXPECT_EQ(shown[0].items[0].text, L"视图");
    EXPECT_EQ(shown[1].items[0].commandId, 32790);
    EXPECT_EQ(shown[1].items[0].text, L"居中显示");
    EXPECT_EQ(shown[2].items.back().text, L"设置");

    // F1 opens the help file once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    ASSERT_EQ(mOpened.size(), 1u);
    EXPECT_EQ(mOpened[0], mApp->m_strHelpFile);
    // A command not built yet only says so.
    EXPECT_TRUE(frame().OnCommand(32847));
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"建设中....请耐心等待。");
    EXPECT_EQ(messageBoxes()[0].caption, L"提示");
}

TEST_F(StrataviewAppTest, ASnapshotIsAPictureOf500By500AndNoEntitiesGiveNone) {
    ASSERT_TRUE(start({TextOfPath(sampleProjectFile())}));
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    const fs::path picture = mFolder / "snapshot.png";
    EXPECT_FALSE(SaveEntitiesSnapshot(TextOfPath(picture), HvDbObjectIdArray()));
    EXPECT_FALSE(fs::exists(picture));
    ASSERT_TRUE(SaveEntitiesSnapshot(TextOfPath(picture), ids));
    QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), kEntitySnapshotSide);
    EXPECT_EQ(image.height(), kEntitySnapshotSide);
    // The picture shows something besides the background.
    const QRgb corner = image.pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < image.height(); y += 10)
        for (int x = 0; x < image.width(); x += 10) differing += image.pixel(x, y) != corner;
    EXPECT_GT(differing, 20);
}

// The ribbons of the extensions in the program folder join the frame's
// ribbon; one that adds none (0xFFFFFFFF) adds nothing; their commands reach them.
TEST_F(StrataviewAppTest, AnExtensionsRibbonJoinsTheFrameAndItsCommandsReachIt) {
    const char* built = std::getenv("STRATA_TEST_EXTENSIONS");
    ASSERT_NE(built, nullptr);
    const fs::path program = mFolder / "program";
    fs::create_directories(program);
    const fs::perms plain = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(program, plain);
    for (const char* name : {"RkAlphaEditor.so", "RkEditor.so"}) {
        fs::copy_file(fs::path(built) / name, program / name);
        fs::permissions(program / name, plain);
    }
    ScopedEnvironment commandLog("RK_EXTENSION_TEST_LOG", (mFolder / "commands.txt").string());
    CMainFrame frame(TextOfPath(program));
    ASSERT_TRUE(frame.OnCreate());
    EXPECT_EQ(frame.extensions().Handles().size(), 2u);
    EXPECT_EQ(frame.extensionRibbonCount(), 1);
    platform::ui::RibbonBar* ribbon = frame.ribbonBar();
    // The program's ribbon, the extension's category, then the publishing ribbon.
    EXPECT_EQ(ribbon->category(ribbon->categoryCount() - 2)->title(), L"alpha");
    EXPECT_EQ(ribbon->category(ribbon->categoryCount() - 1)->title(), L"发布");
    ASSERT_EQ(ribbon->findElementsById(0x9005).size(), 1u);
    ribbon->runCommand(0x9005);
    const std::string received = readTestFile(mFolder / "commands.txt");
    EXPECT_NE(received.find("alpha 36869"), std::string::npos) << received;
    EXPECT_NE(received.find("plain 36869"), std::string::npos) << received;
}

// The command reactor hands the selection to the panes after "SelectedCmds"
// and "EscapeKey", spelt exactly so.
TEST_F(StrataviewAppTest, SelectionCommandsRefreshThePanes) {
    ASSERT_TRUE(start({TextOfPath(sampleProjectFile())}));
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    HvDbObjectIdArray one;
    one.append(ids[0]);
    HighlightEntities(one);
    hvedCommand(L"SelectedCmds");
    using Set = RecordingReceiver::Set;
    EXPECT_EQ(mPanes.classes.sets, (std::vector<Set>{{1, ES_SELECT, 1}}));
    EXPECT_EQ(mPanes.components.sets, (std::vector<Set>{{1, ES_SELECT, 1}}));
    EXPECT_EQ(mPanes.properties.sets, (std::vector<Set>{{1, ES_PROPERTIES, 1}}));
    hvedCommand(L"selectedcmds");
    hvedCommand(L"redrawall");
    EXPECT_EQ(mPanes.classes.sets.size(), 1u);
    hvedCommand(L"EscapeKey");
    EXPECT_EQ(mPanes.classes.sets.size(), 2u);

    // Announced on another thread, as the pick and key handlers of a frame
    // the redraw worker draws do: the panes hear it on the user-interface
    // thread, in its next turn.
    std::thread worker([] { hvedCommand(L"SelectedCmds"); });
    worker.join();
    EXPECT_EQ(mPanes.classes.sets.size(), 2u) << "a pane was reached from another thread";
    platform::ui::processPendingEvents();
    EXPECT_EQ(mPanes.classes.sets, (std::vector<Set>{{1, ES_SELECT, 1}, {1, ES_SELECT, 1}, {1, ES_SELECT, 1}}));
    EXPECT_EQ(mPanes.properties.sets.back(), (Set{1, ES_PROPERTIES, 1}));
}

// A 3DS model imported into the running program is read by the graphics
// library and comes back out of its scene node as one multi-mesh holding
// the model's triangles; the temporary 3DS entity is gone.
TEST_F(StrataviewAppTest, ARealThreeDsModelImportsAsOneMultiMeshOfItsTriangles) {
    const fs::path model = sharedFixture("3ds/RotatingCube.3DS");
    if (!fs::exists(model)) GTEST_SKIP() << "no 3DS fixture";
    ASSERT_TRUE(start());
    ASSERT_EQ(Import3dsFile(TextOfPath(model), nullptr), 1);
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    ASSERT_EQ(ids.length(), 1);
    RkDbObject* object = nullptr;
    ASSERT_EQ(hvdbOpenRkDbEntity(object, ids[0], KtDb::kForRead, false), Vand::eOk);
    auto* multi = HvMulSpTriMesh::cast(RkDbEntity::cast(object));
    int triangles = 0;
    if (multi) {
        for (int part = 0; part < multi->GetSubNum(); ++part)
            triangles += multi->GetSubMesh(part)->FaceIndexArray().length();
    }
    object->close();
    ASSERT_NE(multi, nullptr) << "the 3DS entity was not replaced";
    // The fixture is one cube: twelve triangles.
    EXPECT_EQ(triangles, 12);
}

}  // namespace
