// The viewer's model commands as a user runs them: model imports with their
// file and placement questions, the choice buttons, deleting a sub-model,
// property and classification import, the pipeline import, the type
// attributes, the entity search and the highlight mode.
#include "viewer/shell/EntitySearch.h"
#include "viewer/shell/MeshDump.h"
#include "viewer/shell/CMFCRibbonStatusBarEx.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/shell/tests/StrataviewAppFixture.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"

#include "viewer/Plugin/PropertyImport/PropertyImportLog.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/EntityHelpers.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/ImportState.h"
#include "viewer/common/PlacementGeometry.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/publish/CModelPublishDlg.h"

#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbEntity.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/RibbonBar.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvEditor.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSpTriMesh.h"
#include "platform/os/tests/SharedFixtures.h"


#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QThread>

#include <openctm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>

namespace fs = std::filesystem;
using platform::ui::ModalKind;
using platform::ui::ShownDialog;

namespace {

// Both commands added by serveShapeEditing go under this one group name, so TearDown takes them
// out together with a single removeGroup.
constexpr const wchar_t* kShapeEditingStandIn = L"MODELCOMMANDTESTS";

// Looks the stack up in the system registry on each call and keeps no pointer between tests. The
// result may be null, which serveShapeEditing reports as a failure and TearDown passes over.
HvEdCommandStack* modelTestCommandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

// What the shape-editing module does for "UnHighlightAll".
void unhighlightEveryEntity() {
    // Reads the current selection into a list and hands that same list to hvedSSFree.
    // highlighted() below reads the selection through the same hvedSSGet, so the search tests see
    // the effect of this command there.
    HvDbObjectIdArray highlighted;
    hvedSSGet(highlighted);
    hvedSSFree(highlighted);
}

// The body is empty because the highlight test looks at the command line that ran, not at its
// effect; "UnHideAll" needs a function so that it can run at all.
void commandNotServed() {}

// Hears every command line that runs.
class ModelCommandLines : public HvRxEventReactor {
public:
    // The text is copied into a std::wstring, so the pointer need not outlive the call. It is kept
    // as it was given, prefix included: the highlight test compares with "_UnHighlightAll", while
    // the command is registered as "UnHighlightAll".
    void commandWillStart(const wchar_t* line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// Fixture for the commands run through the frame. A modal dialog is answered from mResponder's
// queues, so file names, button answers and actions must be queued before the command that opens
// the dialog. serveShapeEditing changes state outside the fixture (the command stack and the
// editor's reactors), which TearDown has to undo; the rest of the helpers read the drawing, the
// settings or the record of shown dialogs.
class ModelCommandsTest : public StrataviewAppTest {
protected:
    // Undoes serveShapeEditing before the base class ends the test. The reactor leaves the editor
    // before mLines destroys it, because the editor was given the bare pointer. The base TearDown
    // comes last, since both steps before it still look up the editor and the command stack in the
    // registry.
    void TearDown() override {
        if (mLines) {
            if (HvEditor* editor = HvEditor::cast(hvrxSysRegistry()->at(L"HvEditor"))) editor->removeReactor(mLines.get());
            mLines.reset();
        }
        // A test that did not call serveShapeEditing added no group, and the flag keeps the
        // command stack untouched for it.
        if (HvEdCommandStack* stack = modelTestCommandStack(); stack && mStandInServed)
            stack->removeGroup(kShapeEditingStandIn);
        StrataviewAppTest::TearDown();
    }
    // Serves the shape-editing module's "UnHighlightAll" and "UnHideAll" in
    // place of the module the program loads, and records command lines.
    void serveShapeEditing() {
        // An ASSERT in this helper leaves the helper, not the test that called it; the test goes
        // on with the failure recorded.
        HvEdCommandStack* stack = modelTestCommandStack();
        ASSERT_NE(stack, nullptr);
        // The group goes out before commands of the same names are added, so that its own versions
        // do not answer to "UnHighlightAll" and "UnHideAll" in place of the functions above.
        stack->removeGroup(L"HVSDK_SOLIDPARTS");
        stack->addCommand(kShapeEditingStandIn, L"UnHighlightAll", L"UnHighlightAll", 0, &unhighlightEveryEntity,
                          nullptr, -1, nullptr, nullptr);
        stack->addCommand(kShapeEditingStandIn, L"UnHideAll", L"UnHideAll", 0, &commandNotServed, nullptr, -1,
                          nullptr, nullptr);
        // Set as soon as both commands are added and before the editor is looked up: if that
        // lookup fails and the function returns early, TearDown still removes the group.
        mStandInServed = true;
        mLines = std::make_unique<ModelCommandLines>();
        HvEditor* editor = HvEditor::cast(hvrxSysRegistry()->at(L"HvEditor"));
        ASSERT_NE(editor, nullptr);
        // The editor gets a bare pointer while mLines stays the owner, so the reactor has to be
        // removed from the editor before mLines is reset.
        editor->addReactor(mLines.get());
    }
    // Swaps the recorded lines out, so each call returns what ran since the call before it.
    // Without serveShapeEditing there is no recorder and the result is empty.
    std::vector<std::wstring> takeCommandLines() {
        std::vector<std::wstring> lines;
        if (mLines) lines.swap(mLines->lines);
        return lines;
    }

    // A one-box drawing saved at `path`; the model is empty again afterwards.
    void writeOneBoxDrawing(const fs::path& path) {
        makeOneBoxModel();
        EXPECT_TRUE(document().OnSaveDocument(TextOfPath(path)));
        EXPECT_TRUE(document().OnNewDocument());
    }
    // The placement matrix of a graphics entity.
    static RkGeMatrix placementOf(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        // An entity that cannot be opened gives a default matrix, as does one that is no
        // HvDbEntity further down. A caller comparing with a real offset then sees a mismatch
        // instead of a crash.
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk || !object) return {};
        HvDbEntity* shape = HvDbEntity::cast(object);
        // Copied into a local value while the object is open; `shape` is not used after close().
        const RkGeMatrix matrix = shape ? shape->GetHvDbShapeEntityMartix() : RkGeMatrix();
        object->close();
        return matrix;
    }
    // A box whose name and number are the extended data "名称" and "编号".
    DbObjectId addNamedBox(const std::wstring& name, const std::wstring& number) {
        // Adds a 1 x 1 x 1 box to the working database. Its id is read while the box is still
        // open, then the box is closed, and the extended data are written through the id. The
        // order of the calls matters to the search tests, which expect matches in the order the
        // boxes were added.
        auto* box = new HvSpBox();
        box->LengthX(1);
        box->LengthY(1);
        box->LengthZ(1);
        EXPECT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(box), Vand::eOk);
        const DbObjectId id = box->objectId();
        box->close();
        EXPECT_TRUE(SetEntityXDataText(id, L"名称", name));
        EXPECT_TRUE(SetEntityXDataText(id, L"编号", number));
        return id;
    }
    // Copies the ids into a std::vector, in the same order, so that the checks can compare whole
    // lists with == and name the expected entities in a braced list.
    static std::vector<DbObjectId> idsOf(const HvDbObjectIdArray& ids) {
        std::vector<DbObjectId> list;
        for (int32_t i = 0; i < ids.length(); ++i) list.push_back(ids[i]);
        return list;
    }
    static std::vector<DbObjectId> allIds() {
        HvDbObjectIdArray all;
        hvedDbGet(all);
        return idsOf(all);
    }
    // The ids in the editor's current selection, which is where the search tests look for the
    // match that was found.
    static std::vector<DbObjectId> highlighted() {
        HvDbObjectIdArray selection;
        hvedSSGet(selection);
        return idsOf(selection);
    }
    // The default is an empty text, so an empty result stands for a folder that has not been
    // remembered yet. The file is read anew on each call and shows what the last command wrote.
    std::wstring configValue(const wchar_t* key) {
        return platform::iniGetString(L"AppFilePath", key, L"", PathOfText(mApp->m_strConfigIni));
    }
    // Picks the dialogs of one kind from the responder's record, oldest first. The record goes on
    // growing until mResponder->clear(), which is why tests clear it before they count.
    std::vector<ShownDialog> shownOf(ModalKind kind) const {
        std::vector<ShownDialog> runs;
        for (const ShownDialog& shown : mResponder->shown())
            if (shown.kind == kind) runs.push_back(shown);
        return runs;
    }
    // Answers the next placement dialog with an offset along x, then OK.
    void answerPlacementOffsetX(const std::wstring& offset) {
        // The action runs later, when the placement dialog opens, so it holds its own copy of the
        // offset; the caller's text may be gone by then.
        mResponder->queueAction([offset](QDialog& dialog) {
            EXPECT_TRUE(platform::ui::typeIntoItem(dialog, placement_ids::kInsertX, offset));
            EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
        });
    }
    // Null when the ribbon has no element of this id. One id can belong to several elements, and
    // this takes the first of them.
    platform::ui::RibbonElement* firstElement(int id) {
        const auto elements = frame().ribbonBar()->findElementsById(id);
        return elements.empty() ? nullptr : elements.front();
    }

    std::unique_ptr<ModelCommandLines> mLines;
    bool mStandInServed = false;
};

// Each file is a copy of the same valid drawing, so the outcome can depend on the name alone:
// "copy.hvp" adds the box, while "copy.txt" with the same bytes adds nothing.
TEST_F(ModelCommandsTest, ImportsDispatchByTheExtensionInAnyCase) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    const fs::path folder = mFolder / "models";
    fs::create_directories(folder);
    writeOneBoxDrawing(folder / "drawing.hvp");
    struct Case {
        const char* name;
        int result;
        int entitiesAdded;
    };
    // Drawings add their entities; points and IFC are accepted unread;
    // geological models and unknown kinds import nothing.
    const Case cases[] = {{"copy.HvB", 1, 1}, {"copy.hvp", 1, 1}, {"copy.WQD", 0, 0}, {"copy.wqd", 0, 0},
                          {"copy.Pnt", 1, 0}, {"copy.IFC", 1, 0}, {"copy.txt", 0, 0},  {"copy", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / c.name;
        // Overwriting lets names that differ just in case, such as "copy.WQD" and "copy.wqd", also
        // work on a file system that takes them for one file.
        fs::copy_file(folder / "drawing.hvp", file, fs::copy_options::overwrite_existing);
        // The document is not emptied between the cases, so the check is relative: the two
        // drawings bring the count from 0 to 1 and from 1 to 2, and it stays at 2 for the other
        // six.
        const int before = entityCount();
        EXPECT_EQ(CStrataviewDoc::ImportByExtension(TextOfPath(file), &frame()), c.result);
        EXPECT_EQ(entityCount(), before + c.entitiesAdded);
    }
}

TEST_F(ModelCommandsTest, TheLoadCommandAsksForFileAndPlacementAndRemembersTheFolder) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    const fs::path folder = mFolder / "模型";
    fs::create_directories(folder);
    writeOneBoxDrawing(folder / "box.hvb");
    mResponder->clear();

    // Cancelling the file question changes nothing and ends the progress display.
    frame().OnProgress(0, -1, {});
    // An empty optional answers the file dialog as a user who cancels it.
    mResponder->queueFileName(std::nullopt);
    EXPECT_TRUE(frame().OnCommand(33103));
    EXPECT_EQ(entityCount(), 0);
    EXPECT_FALSE(frame().statusBar()->IsProgressShown());
    ASSERT_EQ(shownOf(ModalKind::OpenFile).size(), 1u);
    const platform::FileDialogRequest asked = shownOf(ModalKind::OpenFile)[0].file;
    EXPECT_EQ(asked.title, L"导入模型文件");
    EXPECT_EQ(asked.filter,
              L"模型文件(*.hvb;*.hvp;*.qmf;*.qmfx;*.3ds;*.dxf;) | *.hvb;*.hvp;*.qmf;*.qmfx;*.3ds;*.dxf; ||");
    EXPECT_EQ(asked.defaultExtension, L".HVB");
    // No import has written IMPORT yet, so the dialog is asked to start nowhere in particular. The
    // last part of this test finds the same field filled.
    EXPECT_TRUE(asked.folder.empty());

    // Cancelling the placement imports nothing and remembers no folder.
    mResponder->queueFileName(TextOfPath(folder / "box.hvb"));
    // Answers the placement dialog, which opens once the file has been chosen.
    mResponder->queueAnswer(platform::IDCANCEL);
    EXPECT_TRUE(frame().OnCommand(33103));
    EXPECT_EQ(entityCount(), 0);
    // The folder is stored after the placement is accepted, not when the file is chosen; a cancel
    // at this second step still leaves the setting empty.
    EXPECT_TRUE(configValue(L"IMPORT").empty());

    // A scale of 0 (the model collapsed to a point) is refused with a
    // message and the dialog stays; cancelled then, nothing is imported.
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(folder / "box.hvb"));
    // Captured by reference, which is sound because OnCommand returns after the modal dialog has
    // ended, while this variable is still in scope.
    bool stayedOpen = false;
    mResponder->queueAction([&stayedOpen](QDialog& dialog) {
        // The field is emptied first so that it holds exactly "0" and not the typed character next
        // to the text it opened with.
        qobject_cast<QLineEdit*>(platform::ui::findControl(&dialog, placement_ids::kInsertScale))->clear();
        EXPECT_TRUE(platform::ui::typeIntoItem(dialog, placement_ids::kInsertScale, L"0"));
        EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
        // Read between OK and Cancel, the one moment that tells a refused OK from an accepted one:
        // after the Cancel below the dialog is closed in either case.
        stayedOpen = dialog.isVisible();
        EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDCANCEL));
    });
    // Meant for the message box that the refused OK opens while the action above is still running;
    // the placement dialog itself is answered by that action.
    mResponder->queueAnswer(platform::IDOK);
    EXPECT_TRUE(frame().OnCommand(33103));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"比例必须大于0。");
    EXPECT_EQ(entityCount(), 0);
    EXPECT_TRUE(configValue(L"IMPORT").empty());

    // The placement typed in the dialog reaches the importer.
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(folder / "box.hvb"));
    answerPlacementOffsetX(L"10");
    EXPECT_TRUE(frame().OnCommand(33103));
    ASSERT_EQ(entityCount(), 1);
    const std::vector<ShownDialog> dialogs = shownOf(ModalKind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].templateId, 359);
    const RkGeMatrix offset = ComposePlacementMatrix(RkGeVector(10, 0, 0), 0, RkGeVector(0, 0, 1),
                                                     RkGePoint(0.5, 0.5, 0.5), 1, RkGePoint(0, 0, 0));
    // The same expected matrix is compared twice: here with the value the dialog left for the
    // importer, and on the next line with the matrix stored on the imported box. Together they
    // show that the typed 10 went the whole way.
    EXPECT_TRUE(g_insertMatrix.isEqualTo(offset));
    EXPECT_TRUE(placementOf(allIds()[0]).isEqualTo(offset));
    // The folder is remembered with its trailing separator and offered next time.
    EXPECT_EQ(configValue(L"IMPORT"), TextOfPath(folder) + L"/");
    EXPECT_EQ(frame().statusBar()->firstPaneText(), L"就绪");
    mResponder->clear();
    mResponder->queueFileName(std::nullopt);
    // A different import command, with a title of its own, is offered the folder the load command
    // stored: both work with the one IMPORT setting.
    EXPECT_TRUE(frame().OnCommand(33122));
    ASSERT_EQ(shownOf(ModalKind::OpenFile).size(), 1u);
    EXPECT_EQ(shownOf(ModalKind::OpenFile)[0].file.folder, TextOfPath(folder) + L"/");
    EXPECT_EQ(shownOf(ModalKind::OpenFile)[0].file.title, L"导入QMF/QMFX模型文件");
}

// The two choice commands put their own text, tip and description on button 33103, and the stratum
// commands do the same for button 33126. Cancelled file questions are enough for the first part,
// since the label changes without an import.
TEST_F(ModelCommandsTest, ChoiceButtonsAreRelabelledAndStratumCommandsAreUnderConstruction) {
    ASSERT_TRUE(start());
    struct Case {
        int command;
        const wchar_t* text;
        const wchar_t* description;
    };
    const Case cases[] = {{33119, L"地质模型", L"加载Tarnel地质模型文件。"},
                          {33120, L"其他模型", L"导入其他地质模型文件。"}};
    for (const Case& c : cases) {
        mResponder->queueFileName(std::nullopt);
        EXPECT_TRUE(frame().OnCommand(c.command));
        for (platform::ui::RibbonElement* button : frame().ribbonBar()->findElementsById(33103)) {
            EXPECT_EQ(button->text, c.text);
            EXPECT_EQ(button->toolTip, c.text);
            EXPECT_EQ(button->description, c.description);
            // The button also carries the number of the chosen command, not just its label.
            EXPECT_EQ(button->data, c.command);
        }
    }
    // The loop above would pass without checking anything if the ribbon had no such button; this
    // shows that it had one.
    ASSERT_FALSE(frame().ribbonBar()->findElementsById(33103).empty());

    // The stratum button repeats the choice recorded on it in the active category.
    platform::ui::RibbonBar& ribbon = *frame().ribbonBar();
    ASSERT_TRUE(ribbon.loadDescription("category \"地层\"\npanel \"地层\"\nbutton 33126 \"地层数据\"\n"));
    // The category just loaded is the last one, hence the index categoryCount() - 1. It has to be
    // active, because the choice is looked up on the button of the active category.
    ASSERT_TRUE(ribbon.setActiveCategory(ribbon.category(ribbon.categoryCount() - 1)));
    platform::ui::RibbonElement* stratum = firstElement(33126);
    ASSERT_NE(stratum, nullptr);
    // Traced: 33129 puts its label on the button, 33126 repeats that choice and leaves the label,
    // 33127 puts the other label there, and 33126 now repeats that one. The button's own command
    // therefore follows the last choice and has no label of its own.
    const std::pair<int, const wchar_t*> steps[] = {
        {33129, L"地层属性"}, {33126, L"地层属性"}, {33127, L"地层数据"}, {33126, L"地层数据"}};
    for (const auto& [command, text] : steps) {
        EXPECT_TRUE(frame().OnCommand(command));
        EXPECT_EQ(stratum->text, text) << command;
    }
    // Drops the boxes the four steps above have shown, so that the three commands below account
    // for exactly three.
    mResponder->clear();
    for (int command : {33127, 33129, 33126}) EXPECT_TRUE(frame().OnCommand(command)) << command;
    const std::vector<ShownDialog> boxes = messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    for (const ShownDialog& box : boxes) {
        EXPECT_EQ(box.text, L"建设中....请耐心等待。");
        EXPECT_EQ(box.caption, L"提示");
        EXPECT_EQ(box.icon, platform::MB_ICONINFORMATION);
    }
}

TEST_F(ModelCommandsTest, DeletingASubModelAsksAndIsDisabledWithoutOne) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    const DbObjectId kept = addNamedBox(L"保留", L"1");
    const DbObjectId erased = addNamedBox(L"删除", L"2");
    platform::ui::RibbonElement* button = firstElement(32776);
    ASSERT_NE(button, nullptr);

    // Without a component set the command is disabled and does nothing.
    frame().UpdateCommandStates();
    EXPECT_FALSE(button->enabled);
    mResponder->clear();
    EXPECT_TRUE(frame().OnCommand(32776));
    EXPECT_TRUE(messageBoxes().empty());

    // The command works on the component set the panes hold, not on the selection in the drawing.
    // The fixture's recording panes let the test fill that set directly.
    mPanes.componentIds.append(erased);
    frame().UpdateCommandStates();
    EXPECT_TRUE(button->enabled);
    // No keeps everything.
    mResponder->queueAnswer(platform::IDNO);
    EXPECT_TRUE(frame().OnCommand(32776));
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"删除不可恢复，您确定更要继续吗？");
    EXPECT_EQ(messageBoxes()[0].caption, L"删除提示");
    EXPECT_EQ(messageBoxes()[0].buttons, (std::vector<int>{platform::IDYES, platform::IDNO}));
    EXPECT_EQ(entityCount(), 2);
    EXPECT_EQ(mPanes.componentIds.length(), 1);

    // Yes erases the set's entities and takes them out of the panes.
    mPanes.calls.clear();
    mResponder->queueAnswer(platform::IDYES);
    EXPECT_TRUE(frame().OnCommand(32776));
    // Only the box in the component set is gone; the other one, which was never in the set, stays
    // in the drawing.
    EXPECT_EQ(allIds(), std::vector<DbObjectId>{kept});
    EXPECT_TRUE(mPanes.componentIds.isEmpty());
    EXPECT_EQ(mPanes.calls, (std::vector<std::wstring>{L"delete component items", L"detach 1"}));
    // No UpdateCommandStates is called here: the delete itself brings the button back to disabled
    // once the set is empty.
    EXPECT_FALSE(button->enabled);
    // The properties pane hears that nothing is selected.
    using Set = RecordingReceiver::Set;
    ASSERT_FALSE(mPanes.properties.sets.empty());
    EXPECT_EQ(mPanes.properties.sets.back(), (Set{0, ES_PROPERTIES, 1}));
}

TEST_F(ModelCommandsTest, PropertyAndClassificationImportsRememberTheirFolder) {
    ASSERT_TRUE(start());
    const fs::path folder = mFolder / "属性";
    fs::create_directories(folder);
    writeTestFile(folder / "分类.txt", "<Project/>");

    mPanes.calls.clear();
    mResponder->queueFileName(TextOfPath(folder));
    EXPECT_TRUE(frame().OnCommand(32986));
    // A question for a folder takes its answer from the same queue of file names as a question for
    // a file, but is recorded under its own kind.
    ASSERT_EQ(shownOf(ModalKind::Folder).size(), 1u);
    EXPECT_EQ(shownOf(ModalKind::Folder)[0].file.title, L"请选择属性文件目录：");
    EXPECT_EQ(mPanes.calls, std::vector<std::wstring>{L"properties " + TextOfPath(folder)});
    // A chosen folder is stored as it was given, without a trailing separator. The classification
    // import below stores the folder of a chosen file and ends it with "/", so the two expected
    // values differ by that one character.
    EXPECT_EQ(configValue(L"IMPORT"), TextOfPath(folder));

    mPanes.calls.clear();
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(folder / "分类.txt"));
    EXPECT_TRUE(frame().OnCommand(32987));
    ASSERT_EQ(shownOf(ModalKind::OpenFile).size(), 1u);
    EXPECT_EQ(shownOf(ModalKind::OpenFile)[0].file.filter, L"Navisworks导出信息(*.txt)|*.txt||");
    // The classification import starts in the folder the property import has just stored, since
    // both use IMPORT.
    EXPECT_EQ(shownOf(ModalKind::OpenFile)[0].file.folder, TextOfPath(folder));
    EXPECT_EQ(mPanes.calls, std::vector<std::wstring>{L"reload " + TextOfPath(folder / "分类.txt")});
    EXPECT_EQ(configValue(L"IMPORT"), TextOfPath(folder) + L"/");

    // Cancelled questions change nothing.
    mPanes.calls.clear();
    // No file name is queued for these two, so their questions end as cancelled.
    for (int command : {32986, 32987}) EXPECT_TRUE(frame().OnCommand(command));
    EXPECT_TRUE(mPanes.calls.empty());
}

TEST_F(ModelCommandsTest, ThePropertyImportersWriteToTheApplicationLog) {
    ASSERT_TRUE(start());
    WritePropertyImportLog("CRkBimPropertyTxt.cpp", 42, kLogWarning, L"属性文件过长");
    // Opened as binary and searched as bytes, because the log is not in the encoding of this
    // source's texts.
    std::ifstream log(PathOfText(mApp->m_strLogFile), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("CRkBimPropertyTxt.cpp(42):"), std::string::npos);
    // The log holds its text in GBK, so the expected message is converted before it is searched
    // for; its UTF-8 bytes would not be found.
    EXPECT_NE(text.find(platform::wideToGbk(L"属性文件过长")), std::string::npos);
}

TEST_F(ModelCommandsTest, ThePipelineImportFilesItsEntitiesInTheClassTree) {
    // The second argument starts the program with its real panes in place of the recording ones;
    // the test needs them because it reads the class tree.
    ASSERT_TRUE(start({}, true));
    ASSERT_TRUE(document().OnNewDocument());
    const char* data = std::getenv("STRATA_PIPELINE_TEST_DATA");
    // Without the variable the test fails and is not skipped. It names the folder that holds
    // pipeline.xls.
    ASSERT_NE(data, nullptr);
    const fs::path workbook = fs::path(data) / "pipeline.xls";
    CClassView* classes = frame().dockingPanes()->ClassPane();
    ASSERT_NE(classes, nullptr);

    // Cancelling the placement makes nothing.
    mResponder->queueFileName(TextOfPath(workbook));
    mResponder->queueAnswer(platform::IDCANCEL);
    EXPECT_TRUE(frame().OnCommand(32897));
    // The placement is asked before the workbook's entities are made, so a cancel leaves the
    // drawing empty and the second run can expect exactly 3.
    EXPECT_EQ(entityCount(), 0);

    mResponder->queueFileName(TextOfPath(workbook));
    mResponder->queueAnswer(platform::IDOK);
    EXPECT_TRUE(frame().OnCommand(32897));
    EXPECT_EQ(entityCount(), 3);
    // An empty tree has no item 0 and gives null, so the root is checked before its children are
    // read.
    QTreeWidgetItem* root = classes->ClassTree().topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("管线"));
    // The import ends the progress display its appended pipes stepped.
    EXPECT_EQ(frame().statusBar()->firstPaneText(), L"就绪");
    EXPECT_EQ(frame().statusBar()->progress(), nullptr);
}

TEST_F(ModelCommandsTest, APluginCommandThatAppendsEntitiesEndsTheProgressDisplay) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    CMFCRibbonStatusBarEx& bar = *frame().statusBar();

    // Outside any read: the display the appended shapes started ends with
    // the command, and the view shows them.
    EXPECT_EQ(hvedCommand(L"randshapes"), kHvedCommandRan);
    EXPECT_EQ(entityCount(), 400);
    EXPECT_EQ(bar.firstPaneText(), L"就绪");
    EXPECT_EQ(bar.progress(), nullptr);
    // The shared count of progress steps is back at 0 too, so the steps of these 400 shapes are
    // not carried into a later display.
    EXPECT_EQ(g_nProgressCount, 0);

    // A display that a read drives already stays with the read, which ends it.
    frame().OnProgress(0, 1000, {});
    EXPECT_EQ(hvedCommand(L"drawshape"), kHvedCommandRan);
    EXPECT_EQ(entityCount(), 401);
    // Contrast with the first part: drawshape also appends an entity (400 + 1), but the display
    // was already running when it started, so it must still be there after the command.
    ASSERT_NE(bar.progress(), nullptr);
    // rfind with position 0 looks at the start of the text only, so this asks whether the pane
    // begins with the reading message, whatever figures follow.
    EXPECT_EQ(bar.firstPaneText().rfind(L"正在读取文件（", 0), 0u) << platform::wideToUtf8(bar.firstPaneText());
    // A first argument of -1 ends the display, as the reader does at the end of its file.
    frame().OnProgress(-1, 0, {});
    EXPECT_EQ(bar.progress(), nullptr);

    // A command that appends nothing leaves the status text alone.
    frame().OnStatusText(L"正在导入管线数据，请耐心等候...");
    EXPECT_EQ(hvedCommand(L"redrawall"), kHvedCommandRan);
    EXPECT_EQ(bar.firstPaneText(), L"正在导入管线数据，请耐心等候...");
}

TEST_F(ModelCommandsTest, TypeAttributesAndClassificationFilesRunFromTheFrame) {
    // The sample project gives the class tree a classification to export, and the real panes are
    // needed because they do the exporting.
    ASSERT_TRUE(start({TextOfPath(sampleProjectFile())}, true));
    EXPECT_TRUE(frame().OnCommand(32978));
    ASSERT_EQ(shownOf(ModalKind::Dialog).size(), 1u);
    EXPECT_EQ(shownOf(ModalKind::Dialog)[0].templateId, 320);

    // The class tree's export writes the classification and remembers the folder.
    const fs::path file = mFolder / "分类信息.xml";
    mResponder->queueFileName(TextOfPath(file));
    EXPECT_TRUE(frame().OnCommand(32980));
    EXPECT_TRUE(fs::exists(file));
    // Exports remember their folder under EXPORT, apart from the IMPORT key of the import
    // commands, and with the same trailing separator.
    EXPECT_EQ(configValue(L"EXPORT"), TextOfPath(mFolder.path()) + L"/");
}

// A plain TEST without the fixture: Matches is called on the class with texts and flags alone, so
// no window and no drawing are needed.
TEST(EntitySearchMatch, NameOrNumberByContainmentOrEqualityWithOrWithoutCase) {
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* number;
        bool matchCase;
        bool wholeWord;
        bool matches;
    };
    // A match in either the name or the number is enough. "zc-0" is part of "ZC-01" when case is
    // ignored and is not when case counts. A whole word has to equal the field: "zc-01" equals
    // "ZC-01" without case, but "ZC-0" is one character short and fails although it is contained.
    const Case cases[] = {
        {L"支撑", L"北侧支撑梁", L"ZC-01", false, false, true},
        {L"zc-0", L"北侧支撑梁", L"ZC-01", false, false, true},
        {L"zc-0", L"北侧支撑梁", L"ZC-01", true, false, false},
        {L"zc-01", L"北侧支撑梁", L"ZC-01", false, true, true},
        {L"ZC-0", L"北侧支撑梁", L"ZC-01", false, true, false},
        {L"北侧支撑梁", L"北侧支撑梁", L"", false, true, true},
        {L"立柱", L"北侧支撑梁", L"ZC-01", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntitySearch::Matches(c.text, c.name, c.number, c.matchCase, c.wholeWord), c.matches)
            << platform::wideToUtf8(c.text) << " " << c.matchCase << c.wholeWord;
}

// The search keeps its place between calls. With three boxes and the text "支撑", the calls go:
// first box, second box, silent end, question answered No, question answered Yes and the first box
// again.
TEST_F(ModelCommandsTest, TheSearchFindsOnePerFindNextAndAsksToStartOver) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    // Puts the tests' "UnHighlightAll" in place, so that the earlier match can be released and
    // each check sees one highlighted entity.
    serveShapeEditing();
    const DbObjectId north = addNamedBox(L"北侧支撑梁", L"ZC-01");
    const DbObjectId south = addNamedBox(L"南侧支撑梁", L"ZC-02");
    const DbObjectId column = addNamedBox(L"立柱", L"LZ-01");

    // One match per find-next, highlighted alone and shown in the panes.
    frame().OnFindNext(L"支撑", false, false);
    EXPECT_EQ(highlighted(), std::vector<DbObjectId>{north});
    EXPECT_EQ(mPanes.classes.sets, (std::vector<RecordingReceiver::Set>{{1, ES_SELECT, 1}}));
    EXPECT_EQ(mPanes.properties.sets, (std::vector<RecordingReceiver::Set>{{1, ES_PROPERTIES, 1}}));
    frame().OnFindNext(L"支撑", false, false);
    // The second call goes on behind the first match; starting from the beginning each time would
    // find the north beam again.
    EXPECT_EQ(highlighted(), std::vector<DbObjectId>{south});
    // The walk reaches the end silently; the next find-next asks to start over.
    mPanes.classes.sets.clear();
    // The third box has neither "支撑" in its name nor in its number, so this call passes it and
    // reaches the end.
    frame().OnFindNext(L"支撑", false, false);
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_TRUE(mPanes.classes.sets.empty());
    mResponder->queueAnswer(platform::IDNO);
    // This call is the one that asks. A No leaves the search at its end, so the call after it asks
    // once more.
    frame().OnFindNext(L"支撑", false, false);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text,
              L"无法找到名称是'支撑'的实体，或者已经找到所有名称是'支撑'的实体。\n继续重头开始查找吗？");
    EXPECT_EQ(messageBoxes()[0].caption, L"");
    EXPECT_EQ(messageBoxes()[0].icon, platform::MB_ICONINFORMATION);
    EXPECT_TRUE(mPanes.classes.sets.empty());
    mResponder->queueAnswer(platform::IDYES);
    frame().OnFindNext(L"支撑", false, false);
    EXPECT_EQ(highlighted(), std::vector<DbObjectId>{north});

    // A changed text starts from the first entity again; a whole word is an equal number.
    frame().OnFindNext(L"zc-02", false, true);
    // The text differs from the last one, so the search starts at the first box without asking.
    // "zc-02" equals the number "ZC-02" when case is ignored.
    EXPECT_EQ(highlighted(), std::vector<DbObjectId>{south});
    frame().OnFindNext(L"-01", false, false);
    // "-01" is part of "ZC-01" and of "LZ-01" but not of "ZC-02", so the matches are the first and
    // the third box, and the second is passed over.
    EXPECT_EQ(highlighted(), std::vector<DbObjectId>{north});
    frame().OnFindNext(L"-01", false, false);
    EXPECT_EQ(highlighted(), std::vector<DbObjectId>{column});
}

TEST_F(ModelCommandsTest, TheFindDialogDrivesTheSearchAndClosingForgetsIt) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    const DbObjectId column = addNamedBox(L"立柱", L"LZ-01");
    EXPECT_TRUE(frame().OnCommand(32789));
    CEntityFindDialog* dialog = frame().findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The edit field opens with a prompt for its text, which the typed text replaces.
    EXPECT_EQ(dialog->itemText(CEntityFindDialog::kFindText).toStdWString(), L"使用构件\"名称\"或者\"编号\"查找");
    ASSERT_TRUE(dialog->setItemText(CEntityFindDialog::kFindText, QStringLiteral("lz")));
    // OK is the dialog's find-next button and does not close it, as the visibility check below
    // confirms; Cancel is what closes it.
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    EXPECT_EQ(highlighted(), std::vector<DbObjectId>{column});
    EXPECT_TRUE(dialog->isVisible());
    // Match case now finds nothing more and the next find-next asks.
    ASSERT_TRUE(dialog->checkButton(CEntityFindDialog::kMatchCase, 1));
    // "lz" is no part of "LZ-01" once case counts, so even the search started over by this Yes has
    // nothing to find.
    mResponder->queueAnswer(platform::IDYES);
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    EXPECT_EQ(messageBoxes().size(), 1u);

    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDCANCEL));
    // Closing takes the dialog away from the frame, so `dialog` must not be used from here on.
    EXPECT_EQ(frame().findDialog(), nullptr);
    // Opening it again makes a new dialog.
    EXPECT_TRUE(frame().OnCommand(32789));
    // Tested for null alone: the new dialog may lie at the address of the old one, so comparing
    // the two pointers would prove nothing.
    EXPECT_NE(frame().findDialog(), nullptr);
}

// Entity ids remembered from one drawing mean nothing in the next. The test stops a search in the
// middle of a three-column project, replaces the project under the open dialog, and expects the
// search to begin at the first entity of the new one.
TEST_F(ModelCommandsTest, AProjectOpenedDuringASearchIsSearchedFromItsFirstEntity) {
    ASSERT_TRUE(start());
    serveShapeEditing();
    const fs::path first = mFolder / "three-columns.hvp";
    const fs::path second = mFolder / "one-column.hvp";
    ASSERT_TRUE(document().OnNewDocument());
    for (const wchar_t* number : {L"LZ-01", L"LZ-02", L"LZ-03"}) addNamedBox(L"立柱", number);
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(first)));
    ASSERT_TRUE(document().OnNewDocument());
    addNamedBox(L"立柱", L"LZ-11");
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(second)));
    // The number of the one highlighted entity. With none or several highlighted the text stays
    // empty, so a comparison with an expected number fails in those cases too.
    auto foundNumber = [] {
        const std::vector<DbObjectId> found = highlighted();
        std::wstring number;
        if (found.size() == 1) GetEntityXDataText(found[0], L"编号", number);
        return number;
    };

    // Two of the first project's three columns found with the dialog, which stays open.
    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(first)));
    ASSERT_TRUE(frame().OnCommand(32789));
    CEntityFindDialog* dialog = frame().findDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->setItemText(CEntityFindDialog::kFindText, QStringLiteral("立柱")));
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    // The second click moves the search to LZ-02, so its position lies inside the first project,
    // with LZ-03 still ahead, when the second project is opened.
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    ASSERT_EQ(foundNumber(), L"LZ-02");

    // The second project replaces the model: the next find-next finds its
    // column, from its first entity, and asks nothing.
    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(second)));
    // Counted after the project is open, so that a box shown while opening it does not count
    // against the find-next below.
    const size_t questions = messageBoxes().size();
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    EXPECT_EQ(foundNumber(), L"LZ-11");
    EXPECT_EQ(highlighted(), allIds());
    EXPECT_EQ(messageBoxes().size(), questions);
    // So after a new document: nothing to find, and the question to start over.
    mResponder->queueAnswer(platform::IDNO);
    // 57600 is the framework's standard File New command. The No queued above is for the box this
    // command shows, the Yes below for the question of the find-next.
    frame().OnCommand(57600);
    mResponder->queueAnswer(platform::IDYES);
    ASSERT_TRUE(platform::ui::clickItem(*dialog, platform::IDOK));
    // Two boxes came since `questions` was taken: one from the new-document command and one from
    // the search that found nothing in the empty drawing.
    EXPECT_EQ(messageBoxes().size(), questions + 2);
    EXPECT_TRUE(highlighted().empty());
}

// Two runs of one command. Switching the mode on releases the highlighting and turns editing on in
// the panes; switching it off shows the hidden entities and turns editing off.
TEST_F(ModelCommandsTest, TheHighlightModeFlipsAndTheEditFlagsFollow) {
    ASSERT_TRUE(start());
    serveShapeEditing();
    mPanes.calls.clear();
    EXPECT_TRUE(frame().OnCommand(32960));
    EXPECT_TRUE(frame().highlightMode());
    // Taking the lines after each run empties the recorder, so the second check sees the line of
    // the second run alone.
    EXPECT_EQ(takeCommandLines(), std::vector<std::wstring>{L"_UnHighlightAll"});
    EXPECT_TRUE(frame().OnCommand(32960));
    EXPECT_FALSE(frame().highlightMode());
    EXPECT_EQ(takeCommandLines(), std::vector<std::wstring>{L"_UnHideAll"});
    EXPECT_EQ(mPanes.calls, (std::vector<std::wstring>{L"edit on", L"edit off"}));
}

TEST_F(ModelCommandsTest, StartUpKeepsOnlyTheLastWorkFolderOfEachExchangeFolder) {
    const fs::path imports = mFolder / "imports";
    // The folder the program takes its settings from when it starts; they are written before
    // start() because the clean-up under test happens during start-up.
    const fs::path configFolder = mFolder / "data" / "Tarnel" / "RkStratahub" / "Strataview" / "Data";
    fs::create_directories(configFolder);
    const std::wstring first = L"$0A1B2C3D-0000-4000-8000-000000000001";
    const std::wstring last = L"$0A1B2C3D-0000-4000-8000-000000000002";
    for (const std::wstring& name : {first, last}) fs::create_directories(imports / PathOfText(name) / "part");
    // An ordinary file among the work folders, to show that the clean-up leaves it alone.
    writeTestFile(imports / "model.hvp", "kept");
    ASSERT_TRUE(platform::iniWriteString(L"AppFilePath", L"IMPORT", TextOfPath(imports) + L"/", configFolder / "Config.ini"));

    ASSERT_TRUE(start());
    // Proves that the program used the very Config.ini written above; without this the folder
    // checks below could be about another exchange folder.
    EXPECT_EQ(mApp->m_strConfigIni, TextOfPath(configFolder / "Config.ini"));
    EXPECT_FALSE(fs::exists(imports / PathOfText(first)));
    EXPECT_TRUE(fs::exists(imports / PathOfText(last) / "part"));
    EXPECT_TRUE(fs::exists(imports / "model.hvp"));
}


TEST_F(ModelCommandsTest, LoadingReal3dsAndDxfFilesPlacesThemInTheView) {
    const fs::path model = sharedFixture("3ds/RotatingCube.3DS");
    const fs::path drawing = sharedFixture("dxf/ASCII_R12.dxf");
    if (!fs::exists(model) || !fs::exists(drawing)) GTEST_SKIP() << "no 3DS or DXF fixtures";
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    for (const fs::path& file : {model, drawing}) {
        SCOPED_TRACE(file.string());
        const int before = entityCount();
        mResponder->queueFileName(TextOfPath(file));
        mResponder->queueAnswer(platform::IDOK);
        EXPECT_TRUE(frame().OnCommand(33103));
        EXPECT_EQ(entityCount(), before + 1);
    }
    // The 3DS model became a multi-mesh copied from what the graphics system drew.
    const auto imported = allIds();
    ASSERT_FALSE(imported.empty()) << "the imports added nothing";
    RkDbObject* object = nullptr;
    ASSERT_EQ(hvdbOpenRkDbEntity(object, imported.front(), KtDb::kForRead, false), Vand::eOk);
    EXPECT_NE(HvMulSpTriMesh::cast(object), nullptr);
    object->close();
    // Each is drawn: its snapshot shows more than the background.
    HvDbObjectIdArray all;
    hvedDbGet(all);
    for (int32_t i = 0; i < all.length(); ++i) {
        HvDbObjectIdArray one;
        // A list of one, so that each picture shows a single entity and a model that is not drawn
        // cannot hide behind the other.
        one.append(all[i]);
        const fs::path picture = mFolder / ("model" + std::to_string(i) + ".png");
        ASSERT_TRUE(SaveEntitiesSnapshot(TextOfPath(picture), one));
        const QImage image(QString::fromStdString(picture.string()));
        ASSERT_FALSE(image.isNull());
        // The corner pixel serves as the background colour, which assumes that the entity does not
        // reach into the corner of its snapshot.
        const QRgb background = image.pixel(0, 0);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != background;
        EXPECT_GT(drawn, 100) << i;
    }
}

// A triangle mesh of one triangle (three points, shifted by `offset` along x).
HvSpTriMesh* oneTriangleMesh(double offset) {
    // For the offset 2.5 the points are (2.5, 0, 0), (3.5, 0, 0) and (2.5, 1, 0.5). The dump and
    // attach tests expect these coordinates, so changing them here means changing the texts there.
    // The mesh is returned as a bare pointer for the caller to hand on.
    auto* mesh = new HvSpTriMesh();
    KtArray<RkGePoint> points;
    points.append(RkGePoint(offset, 0, 0));
    points.append(RkGePoint(offset + 1, 0, 0));
    points.append(RkGePoint(offset, 1, 0.5));
    KtArray<int> faces;
    // Three indices make one face: the array given here holds 3 numbers, while
    // FaceIndexArray().length() in the attach test counts 1.
    for (int index : {0, 1, 2}) faces.append(index);
    mesh->PointArray(points);
    mesh->FaceIndexArray(faces);
    return mesh;
}

// The vertex counts of the CTM meshes stored one after another in `bytes`.
std::vector<CTMuint> ctmVertexCounts(const std::string& bytes) {
    // Loads one mesh after another from the same bytes. `reader` outlives the single contexts, so
    // each load starts where the one before stopped; a file of two triangles gives {3, 3}.
    struct Reader {
        const std::string* bytes;
        size_t offset = 0;
    } reader{&bytes};
    // The library takes a plain function pointer, so the lambda captures nothing and gets its
    // state through the `data` argument.
    auto read = [](void* buffer, CTMuint count, void* data) -> CTMuint {
        auto* r = static_cast<Reader*>(data);
        // Limited to what is left, so the copy never runs past the end. Returning fewer bytes than
        // asked for tells the library that the data ended early.
        const size_t n = std::min<size_t>(count, r->bytes->size() - r->offset);
        std::memcpy(buffer, r->bytes->data() + r->offset, n);
        r->offset += n;
        return CTMuint(n);
    };
    std::vector<CTMuint> counts;
    while (reader.offset < bytes.size()) {
        CTMcontext context = ctmNewContext(CTM_IMPORT);
        ctmLoadCustom(context, read, &reader);
        // Read before the context is freed, and kept, because the answer is needed again after
        // that.
        const bool loaded = ctmGetError(context) == CTM_NONE;
        if (loaded) counts.push_back(ctmGetInteger(context, CTM_VERTEX_COUNT));
        ctmFreeContext(context);
        // A mesh that cannot be read leaves the position at no known boundary, so the loop stops
        // there and returns the counts found so far.
        if (!loaded) break;
    }
    return counts;
}

// A multi-mesh of two one-triangle meshes (at x 0 and 2.5) in the working drawing.
void addTwoTriangleMultiMesh() {
    // The sub-mesh at x 0 goes in before the one at 2.5. The dump writes them in this order, and
    // the attach test tells them apart by it.
    auto* multi = new HvMulSpTriMesh();
    multi->AddTriMesh(oneTriangleMesh(0));
    multi->AddTriMesh(oneTriangleMesh(2.5));
    ASSERT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(multi), Vand::eOk);
    multi->close();
}

// One multi-mesh and one box, because the dump treats them differently: sub-meshes go into the
// text file and the multi-mesh file, the box into a file of its own.
TEST_F(ModelCommandsTest, TheMeshDumpWritesSubMeshesAsTextAndEveryMeshAsCtm) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    addTwoTriangleMultiMesh();
    addNamedBox(L"盒子", L"1");
    // Draws the drawing first, since the box's triangles are taken from what the graphics system
    // has drawn.
    hvedCommand(L"redrawall");

    // Without a folder setting, or with a missing folder, nothing is written.
    const fs::path folder = mFolder / "dump";
    // OnCommand returns true because the command was handled, not because it wrote something; the
    // result of the dump itself is what OnMeshDump returns on the next line.
    EXPECT_TRUE(frame().OnCommand(33020));
    EXPECT_FALSE(document().OnMeshDump());
    ASSERT_TRUE(platform::iniWriteString(L"MeshDump", L"PATH", TextOfPath(folder), PathOfText(mApp->m_strConfigIni)));
    EXPECT_FALSE(document().OnMeshDump());
    // The dump does not create the folder named in the settings; it has to exist already.
    EXPECT_FALSE(fs::exists(folder));

    fs::create_directories(folder);
    EXPECT_TRUE(frame().OnCommand(33020));
    // The text for the first sub-mesh: its three points with three decimals, then one entry for
    // each point, then the triangle as indices into the points. All three sections open with the
    // same heading, and each line starts with its own index and a tab.
    const std::string part = "--KtGePoint3dPtrArray\n0\t0.000, 0.000, 0.000;\n1\t1.000, 0.000, 0.000;\n"
                             "2\t0.000, 1.000, 0.500;\n--KtGePoint3dPtrArray\n0\t0\n1\t1\n2\t2\n"
                             "--KtGePoint3dPtrArray\n0\t0, 1, 2\n";
    const std::string text = readTestFile(folder / kMeshDumpTextFile);
    EXPECT_EQ(text.substr(0, part.size()), part);
    EXPECT_NE(text.find("0\t2.500, 0.000, 0.000;\n"), std::string::npos);
    EXPECT_EQ(ctmVertexCounts(readTestFile(folder / kMeshDumpMultiMeshFile)), (std::vector<CTMuint>{3, 3}));
    // The box is dumped as the graphics system drew it.
    const std::vector<CTMuint> drawn = ctmVertexCounts(readTestFile(folder / kMeshDumpEntityFile));
    // A box has 8 corners, so the drawn mesh cannot have fewer points; faces that do not share
    // their corners give more. The counts are added up because the drawing may come as several
    // meshes.
    EXPECT_GE(std::accumulate(drawn.begin(), drawn.end(), 0u), 8u);

    // Another run writes the text again and appends to the CTM files.
    EXPECT_TRUE(document().OnMeshDump());
    EXPECT_EQ(readTestFile(folder / kMeshDumpTextFile), text);
    // The two files differ here: the text is the same as after one run, while the multi-mesh file
    // now holds both runs, {3, 3} followed by {3, 3}.
    EXPECT_EQ(ctmVertexCounts(readTestFile(folder / kMeshDumpMultiMeshFile)), (std::vector<CTMuint>{3, 3, 3, 3}));

    // A dump file the user made read-only is kept as it is, and the dump
    // says it failed; the files it may write are written.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const char* name : {kMeshDumpTextFile, kMeshDumpMultiMeshFile}) {
        SCOPED_TRACE(name);
        // The entity file stays writable throughout. Since a run appends to it, a larger size
        // afterwards shows that the dump went on past the file it could not write.
        const std::string drawnBefore = readTestFile(folder / kMeshDumpEntityFile);
        const std::string kept = readTestFile(folder / name);
        fs::permissions(folder / name, readOnly);
        EXPECT_FALSE(document().OnMeshDump());
        EXPECT_EQ(readTestFile(folder / name), kept);
        EXPECT_GT(readTestFile(folder / kMeshDumpEntityFile).size(), drawnBefore.size());
        // Made writable again so that in the next round the other file is the only read-only one.
        fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// A sub-mesh far out (100 digits before the point) is dumped with its
// numbers whole.
TEST_F(ModelCommandsTest, TheMeshDumpWritesFarPointsWhole) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    auto* multi = new HvMulSpTriMesh();
    multi->AddTriMesh(oneTriangleMesh(1e100));
    ASSERT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(multi), Vand::eOk);
    multi->close();
    const fs::path folder = mFolder / "dump";
    fs::create_directories(folder);
    ASSERT_TRUE(platform::iniWriteString(L"MeshDump", L"PATH", TextOfPath(folder), PathOfText(mApp->m_strConfigIni)));
    EXPECT_TRUE(frame().OnCommand(33020));
    // "%.3f" writes 1e100 as 101 digits, the point and three decimals, 105 characters, which fits
    // here with room to spare. The expected text is made by the same conversion so that it has the
    // same digits.
    char far[400];
    std::snprintf(far, sizeof far, "%.3f", 1e100);
    // Ends before the second point's number. At this size neighbouring doubles lie far more than 1
    // apart, so 1e100 + 1 is again 1e100; the third point, with its y and z, is looked for
    // separately below.
    const std::string points = std::string("--KtGePoint3dPtrArray\n0\t") + far + ", 0.000, 0.000;\n1\t";
    const std::string text = readTestFile(folder / kMeshDumpTextFile);
    EXPECT_EQ(text.substr(0, points.size()), points);
    EXPECT_NE(text.find(std::string("2\t") + far + ", 1.000, 0.500;\n--KtGePoint3dPtrArray\n"), std::string::npos);
}

// Package and IFC publishing hand the panes' exchange texts to their
// exporters and report the result; empty texts publish nothing. The IFC
// export only says it is not built and counts as done; the replaced-GUID
// map is emptied first.
TEST_F(ModelCommandsTest, PublishingPackagesAndIfcFilesReportTheirResult) {
    // The recording panes have no exchange texts: both fail.
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    mResponder->clear();
    EXPECT_TRUE(frame().OnCommand(33156));
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"QMF发布失败或取消发布。");
    EXPECT_EQ(messageBoxes()[0].caption, L"警告");
    EXPECT_EQ(messageBoxes()[0].icon, platform::MB_ICONWARNING);
    const fs::path ifc = mFolder / "model.IFC";
    mResponder->clear();
    // Unlike the package command above, the IFC command is given a file name before it fails.
    mResponder->queueFileName(TextOfPath(ifc));
    EXPECT_TRUE(frame().OnCommand(33180));
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"IFC文件发布失败。");
    EXPECT_EQ(messageBoxes()[0].caption, L"发布失败");
    EXPECT_EQ(messageBoxes()[0].icon, platform::MB_ICONERROR);
    // The folder is remembered although the publishing failed: it is stored once the file is
    // chosen.
    EXPECT_EQ(platform::iniGetString(L"AppFilePath", L"EXPORT", L"", PathOfText(mApp->m_strConfigIni)),
              TextOfPath(ifc.parent_path()) + L"/");
}

TEST_F(ModelCommandsTest, PublishingWithTheRealPanesReachesTheExporters) {
    ASSERT_TRUE(start({}, true));
    ASSERT_TRUE(document().OnNewDocument());
    // A GUID given twice leaves a replacement behind, which publishing clears.
    std::wstring guid = L"{00000000-0000-0000-0000-000000000001}";
    EntityGuidIndex::Instance().RegisterEntity(addNamedBox(L"甲", L"1"), guid);
    // Set again so that both boxes are registered with the same GUID, whatever the first call has
    // left in the variable.
    guid = L"{00000000-0000-0000-0000-000000000001}";
    EntityGuidIndex::Instance().RegisterEntity(addNamedBox(L"乙", L"2"), guid);
    // A precondition: with a map that was empty from the start, the check after publishing would
    // prove nothing.
    ASSERT_FALSE(EntityGuidIndex::Instance().ReplacedGuidMap().empty());
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(mFolder / "model.IFC"));
    // No IFC exporter exists: the user hears only that, and nothing counts as published.
    EXPECT_EQ(document().OnPublishIfc(), 0);
    EXPECT_TRUE(EntityGuidIndex::Instance().ReplacedGuidMap().empty());
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"IFC文件发布正在建设中。");
    EXPECT_EQ(messageBoxes()[0].caption, L"提示");
    // A file name was chosen, yet no file may appear under it.
    EXPECT_FALSE(fs::exists(mFolder / "model.IFC"));
    // The package exporter asks for its file itself; a cancel publishes nothing.
    mResponder->clear();
    mResponder->queueFileName(std::nullopt);
    EXPECT_EQ(document().OnPublishPackage(), 0);
    EXPECT_EQ(messageBoxes().back().text, L"QMF发布失败或取消发布。");
}

// "附加CTM" reads back the meshes a dump appended, one triangle mesh each,
// remembers the file, and adds nothing for a cancel or a damaged file.
TEST_F(ModelCommandsTest, AttachingACtmFileAddsEachOfItsMeshes) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OnNewDocument());
    addTwoTriangleMultiMesh();
    const fs::path folder = mFolder / "dump";
    fs::create_directories(folder);
    const fs::path ini = PathOfText(mApp->m_strConfigIni);
    ASSERT_TRUE(platform::iniWriteString(L"MeshDump", L"PATH", TextOfPath(folder), ini));
    ASSERT_TRUE(document().OnMeshDump());
    const fs::path meshes = folder / kMeshDumpMultiMeshFile;

    // Empties the drawing, so that the entities counted from here on come from the attached file
    // and not from the dumped model.
    ASSERT_TRUE(document().OnNewDocument());
    mResponder->queueFileName(std::nullopt);
    EXPECT_EQ(document().OnAttachCtm(), 0);
    EXPECT_EQ(entityCount(), 0);

    mResponder->queueFileName(TextOfPath(meshes));
    EXPECT_TRUE(frame().OnCommand(33021));
    // The whole file path is stored here, not just its folder as with the IMPORT and EXPORT
    // settings.
    EXPECT_EQ(platform::iniGetString(L"CTMPATH", L"PATH", L"", ini), TextOfPath(meshes));
    const std::vector<DbObjectId> ids = allIds();
    ASSERT_EQ(ids.size(), 2u);
    for (size_t i = 0; i < ids.size(); ++i) {
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, ids[i], KtDb::kForRead, false), Vand::eOk);
        auto* mesh = HvSpTriMesh::cast(RkDbEntity::cast(object));
        // A failed cast is reported after close() and not with an ASSERT here, which would leave
        // the test with the object still open.
        if (mesh) {
            EXPECT_EQ(mesh->PointArray().length(), 3);
            EXPECT_EQ(mesh->FaceIndexArray().length(), 1);
            EXPECT_DOUBLE_EQ(mesh->PointArray()[0]->x, i == 0 ? 0.0 : 2.5);
        }
        object->close();
        EXPECT_NE(mesh, nullptr) << i;
    }

    // A file whose meshes cannot be read adds nothing.
    ASSERT_TRUE(document().OnNewDocument());
    const fs::path damaged = mFolder / "damaged.ctm";
    // Begins with the four letters that open a CTM file, followed by bytes that make no usable
    // header, so the file fails while its content is read and not for a wrong signature.
    writeTestFile(damaged, "OCTM" + std::string(40, '\x7f'));
    mResponder->queueFileName(TextOfPath(damaged));
    EXPECT_EQ(document().OnAttachCtm(), 0);
    EXPECT_EQ(entityCount(), 0);
}

}  // namespace

TEST_F(ModelCommandsTest, PublishCommandPublishesTheClassifiedModel) {
    ASSERT_TRUE(start({}, true));
    makeOneBoxModel();
    const fs::path drawing = mFolder / "隧道.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(drawing)));
    // Gives the document its name from the file; the publish dialog below shows it as "隧道",
    // without folder and extension.
    document().SetPathName(TextOfPath(drawing), false);
    DbObjectId box = allIds().front();
    // The same "B-1" is used three times: in the box's extended data, in the GUID index and as the
    // entity item in the project text. It is what ties the box in the drawing to its place in the
    // tree.
    ASSERT_TRUE(SetEntityXDataText(box, L"ID", L"B-1"));
    std::wstring guid = L"B-1";
    EntityGuidIndex::Instance().RegisterEntity(box, guid);
    CClassView* classes = frame().panes()->classTree();
    ASSERT_NE(classes, nullptr);
    // The text holds two items, the node "衬砌" and the box below it. The message expected at the
    // end counts 2 records.
    classes->LoadProjectXmlText(
        LR"(<Project><Item ID="1" Name="衬砌" Type="Node" TypeCode="3"><Item ID="B-1" Type="Entity" ParentID="1"/></Item></Project>)");

    // The command shows the modeless dialog with the document's title as model name.
    EXPECT_TRUE(frame().OnCommand(32900));
    // The dialog is modeless, so OnCommand has returned while it is still open, and it is found as
    // a child of the frame.
    CModelPublishDlg* dialog = frame().findChild<CModelPublishDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->itemText(CModelPublishDlg::kNameId), QStringLiteral("隧道"));
    const fs::path location = mFolder / "publish";
    fs::create_directories(location);
    dialog->setItemText(CModelPublishDlg::kLocationId, QString::fromStdWString(TextOfPath(location)));
    dialog->OnPublish();

    const auto boxes = messageBoxes();
    ASSERT_FALSE(boxes.empty());
    // Compares just the beginning of the message, since more text may follow the record count.
    EXPECT_EQ(boxes.back().text.rfind(L"发布完成。\n写数据库（2条记录）", 0), 0u)
        << QString::fromStdWString(boxes.back().text).toStdString();
    const QImage thumbnail(QString::fromStdWString(TextOfPath(location / "main.bmp")));
    EXPECT_EQ(thumbnail.size(), QSize(500, 500));
    EXPECT_TRUE(fs::exists(location / "main.hvp"));
    EXPECT_TRUE(fs::exists(location / "main.db"));
    // The index is one instance shared by all tests of the process, so "B-1" is taken out before
    // the next test registers its own entities.
    EntityGuidIndex::Instance().ClearGuidMap();
}

// "附加CTM" on the sample: the mesh, which carries no colour, is drawn in
// the colour its entity is given, not in the black of layer "0". A quad
// laid over the whole model fills the middle of the top view.
TEST_F(ModelCommandsTest, AnAttachedCtmMeshIsDrawnInItsEntitysColour) {
    ASSERT_TRUE(start({TextOfPath(sampleProjectFile())}));
    HvDbObjectIdArray model;
    hvedDbGet(model);
    ASSERT_GT(model.length(), 0);
    RkDbExtents extents;
    GloGetGroupIdRkExtendsBaseUI(model, extents);
    const RkGePoint low = extents.minPoint(), high = extents.maxPoint();
    const fs::path ctm = mFolder / "cover.ctm";
    {
        // One unit above the highest point of the model, so nothing of the model covers the quad
        // when it is seen from above.
        const float z = float(high.z + 1);
        const CTMfloat vertices[] = {float(low.x),  float(low.y),  z, float(high.x), float(low.y),  z,
                                     float(high.x), float(high.y), z, float(low.x),  float(high.y), z};
        // Two triangles that share the diagonal from corner 0 to corner 2 and together fill the
        // rectangle of the model's extents.
        const CTMuint indices[] = {0, 1, 2, 0, 2, 3};
        CTMcontext context = ctmNewContext(CTM_EXPORT);
        ctmDefineMesh(context, vertices, 4, indices, 2, nullptr);
        ctmSave(context, ctm.string().c_str());
        // The error is asked for while the context still exists, before the free below.
        ASSERT_EQ(ctmGetError(context), CTM_NONE);
        ctmFreeContext(context);
    }
    const std::vector<DbObjectId> before = allIds();
    mResponder->queueFileName(TextOfPath(ctm));
    ASSERT_TRUE(frame().OnCommand(33021));
    DbObjectId added;
    // The new entity is the one whose id was not there before the import. If nothing was added,
    // `added` stays null and the next check fails.
    for (const DbObjectId& id : allIds())
        if (std::find(before.begin(), before.end(), id) == before.end()) added = id;
    ASSERT_FALSE(added.isNull());
    RkDbObject* object = nullptr;
    ASSERT_EQ(hvdbOpenRkDbEntity(object, added, KtDb::kForRead, false), Vand::eOk);
    // Colour and index are copied out before the close, and the checks come after it, so a failing
    // check does not leave the entity open.
    const HvDbCmColor colour = RkDbEntity::cast(object)->color();
    const uint16_t index = RkDbEntity::cast(object)->colorIndex();
    object->close();
    EXPECT_EQ(colour, HvDbCmColor(204, 204, 204));
    EXPECT_NE(index, 256) << "drawn by layer";

    hvedCommand(L"operView top");
    // The frame is drawn by another connection to the X server: look again
    // until the middle shows the mesh (5 s at most).
    auto middle = [this] {
        // Each call asks for a new drawing and lets Qt handle its events before it grabs the
        // window, so a repeated call can see a later frame than the one before.
        hvedCommand(L"redrawall");
        QCoreApplication::processEvents();
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(mApp->view()->winId()).toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    // Grey means that green and blue lie within 16 of red; lit means red above 100. The entity's
    // 204, 204, 204 passes even when shading darkens it somewhat, while black (0, 0, 0) is grey
    // but not lit.
    auto isLitGrey = [](const QColor& c) {
        return c.red() > 100 && std::abs(c.red() - c.green()) < 16 && std::abs(c.red() - c.blue()) < 16;
    };
    QElapsedTimer clock;
    clock.start();
    QColor shown = middle();
    // Stops at the first grey frame and otherwise tries again every 20 ms, so a slow server costs
    // time and not the test.
    while (!isLitGrey(shown) && clock.elapsed() < 5000) {
        QThread::msleep(20);
        shown = middle();
    }
    EXPECT_TRUE(isLitGrey(shown)) << "shows (" << shown.red() << ", " << shown.green() << ", " << shown.blue() << ")";
}

// A user whose folders' names GBK cannot hold (a home "jörg", a folder with
// "ß" and an emoji): the project opens from there and saves there, models
// import from there with their pictures, and snapshots are written there.
TEST_F(ModelCommandsTest, FoldersWhoseNamesGbkCannotHoldServeOpenSaveImportAndPictures) {
    const fs::path model = sharedFixture("3ds/cube_with_diffuse_texture.3DS");
    const fs::path drawing = sharedFixture("dxf/ASCII_R12.dxf");
    if (!fs::exists(model) || !fs::exists(drawing)) GTEST_SKIP() << "no 3DS or DXF fixtures";
    const fs::path home = mFolder / "home" / "jörg";
    const fs::path projects = home / "Projekte ß \xF0\x9F\x98\x80";
    fs::create_directories(projects);
    for (const char* sub : {"data", "tmp"}) fs::create_directories(home / sub);
    // The data and temporary folders are redirected before start(), so that the program runs with
    // them from the beginning. The pictures are later looked for below home / "tmp".
    mData.emplace("XDG_DATA_HOME", (home / "data").string());
    mTemp.emplace("TMPDIR", (home / "tmp").string());
    const fs::path project = projects / "Baugrube.hvp";
    fs::copy_file(sampleProjectFile(), project);
    fs::copy_file(model, projects / "Würfel.3ds");
    // The picture the model names, beside it.
    QImage texture(8, 8, QImage::Format_RGB32);
    // Plain red, because the snapshot check further down counts red pixels to tell whether the
    // picture is on the cube.
    texture.fill(Qt::red);
    ASSERT_TRUE(texture.save(QString::fromStdString((projects / "TEST.PNG").string()), "PNG"));
    fs::copy_file(drawing, projects / "Grundriß.dxf");

    ASSERT_TRUE(start());
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
    const int opened = entityCount();
    ASSERT_GT(opened, 0);
    for (const char* name : {"Würfel.3ds", "Grundriß.dxf"}) {
        SCOPED_TRACE(name);
        const int before = entityCount();
        mResponder->clear();
        mResponder->queueFileName(TextOfPath(projects / name));
        mResponder->queueAnswer(platform::IDOK);
        EXPECT_TRUE(frame().OnCommand(33103));
        EXPECT_EQ(entityCount(), before + 1);
        // Any message box during an import counts as a failure, and its text goes into the report
        // so that the reason can be read there.
        for (const auto& shown : messageBoxes()) ADD_FAILURE() << "told: " << platform::wideToUtf8(shown.text);
    }
    // The model's picture was written below the user's temporary folder.
    int pictures = 0;
    // The picture is recognised by its width of 8, the size it was made with above. A file that is
    // no image loads as a null image of width 0 and is not counted.
    for (const auto& entry : fs::recursive_directory_iterator(home / "tmp"))
        pictures += entry.is_regular_file() && QImage(QString::fromStdString(entry.path().string())).width() == 8;
    EXPECT_GT(pictures, 0);

    // The model is drawn with its picture (the cube shows red), and the
    // snapshot of it is written into the user's folder.
    HvDbObjectIdArray all;
    hvedDbGet(all);
    HvDbObjectIdArray cube;
    // The two imports added one entity each, the cube first and the DXF drawing last, so the cube
    // is the last but one.
    cube.append(all[all.length() - 2]);
    const fs::path picture = projects / "Übersicht.png";
    ASSERT_TRUE(SaveEntitiesSnapshot(TextOfPath(picture), cube));
    const QImage shown(QString::fromStdString(picture.string()));
    ASSERT_FALSE(shown.isNull());
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            // Limits and not an exact colour, since lighting changes the shade: (200, 20, 20)
            // counts as red, a grey of (200, 200, 200) does not.
            red += colour.red() > 150 && colour.green() < 80 && colour.blue() < 80;
        }
    EXPECT_GT(red, 100);

    mResponder->clear();
    ASSERT_TRUE(document().OnFileSave());
    // The project already has its path, so saving must ask for no file name and show no message.
    EXPECT_TRUE(mResponder->shown().empty());
    mResponder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
    // Opened again from the saved file, the project has its own entities and the two imported
    // ones, which shows that the save reached the folder.
    EXPECT_EQ(entityCount(), opened + 2);
}
