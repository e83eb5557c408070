// The roam pane: keeping a recording, default names and row numbers, the
// stored exchange XML and its reading, playing a roam through the view,
// editing, deleting and importing roams, and the menu.
#include "PaneTestSupport.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include "platform/os/TextCodec.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CRkBimRoamInfoDlg.h"
#include "viewer/panes/CRkRoamView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>

#include <random>

namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::wstring>;

// Fixture that drives a real CRkRoamView against the view, prompts and dialogs of PaneTest.
// Answers are queued first, then the pane is called, and the outcome is read from the list, the
// records, the roam folder and the stored XML.
class RoamPaneTest : public PaneTest {
protected:
    void SetUp() override {
        // The base goes first, because the pane's callback hands out `view`, which the base holds.
        PaneTest::SetUp();
        pane = std::make_unique<CRkRoamView>();
        // The lambda looks `view` up on each call, so the pane gets whatever view the fixture
        // holds at that moment.
        pane->graphicsView = [this] { return view.get(); };
        pane->SetRoamFolder(folder / "roam");
        // The folder has to be on disk before recording() writes into it and before a test asks
        // whether it is empty.
        fs::create_directories(folder / "roam");
    }
    void TearDown() override {
        // The pane goes before the base is torn down, as its callback refers to this fixture and
        // its view.
        pane.reset();
        PaneTest::TearDown();
    }
    // A recording file with the lines of `text`.
    fs::path recording(const std::string& text) {
        // The name is fixed, so each recording replaces the file of the one before it if that is
        // still there.
        const fs::path path = folder / "roam" / "RoamDefault.path";
        writeTestFile(path, text);
        return path;
    }
    // Keeps a recording under the default name (Yes, then OK).
    void keep(const std::string& text = "1 2 3\n4 5 6") {
        // Both answers must be queued before the call, because SaveRecordedRoam asks the question
        // and shows the dialog while it runs.
        prompts->queueAnswer(platform::IDYES);
        dialogs->queueAnswer(platform::IDOK);
        pane->SaveRecordedRoam(recording(text));
    }
    // The texts of one column from top to bottom: 0 is the row number, 1 the name, 2 the remarks.
    Texts column(int column) {
        Texts texts;
        for (int row = 0; row < pane->RowCount(); ++row)
            texts.push_back(pane->List().topLevelItem(row)->text(column).toStdWString());
        return texts;
    }
    // Leaves exactly one row selected, or none for a negative row. The old selection is cleared
    // first because the commands act on the first selected row.
    void select(int row) {
        pane->List().clearSelection();
        if (row >= 0) pane->List().topLevelItem(row)->setSelected(true);
    }
    // Reads the stored text itself and not the pane, so comparing it with BuildExchangeXml() shows
    // that a change was really stored.
    std::wstring stored() { return ReadXrecordText(kViewerDictionary, kRoamXrecord); }

    TestFolder folder;
    std::unique_ptr<CRkRoamView> pane;
};

// The second recording gets 漫游(1) because 漫游 is taken. Once the first row is deleted, 漫游 is free
// again and the third recording takes it.
TEST_F(RoamPaneTest, KeptRecordingsTakeFreeNamesAndNumbersAreNotReused) {
    keep();
    keep();
    EXPECT_EQ(column(1), (Texts{L"漫游", L"漫游(1)"}));
    select(0);
    pane->OnDeleteRoam();
    keep();
    EXPECT_EQ(column(1), (Texts{L"漫游(1)", L"漫游"}));
    // The row that stays keeps its number 2 after the deletion, and the new row, second in the
    // list, shows 2 as well. So the number column does not identify a roam.
    EXPECT_EQ(column(0), (Texts{L"2", L"2"}));
    EXPECT_EQ(prompts->messageBoxes().at(0).text, L"您是否需要保存本次漫游数据？");
    EXPECT_EQ(prompts->messageBoxes().at(0).caption, L"提示");
    EXPECT_EQ(prompts->messageBoxes().at(0).flags, platform::MB_YESNO);
}

// Goes through the three ways out of SaveRecordedRoam in turn on one pane, so each part relies on
// the earlier ones having added no row.
TEST_F(RoamPaneTest, TheAnswersDecideWhatHappensToARecording) {
    // No: the file goes, nothing is added.
    prompts->queueAnswer(platform::IDNO);
    pane->SaveRecordedRoam(recording("1 2"));
    EXPECT_FALSE(fs::exists(folder / "roam" / "RoamDefault.path"));
    // Yes, then Cancel: the file stays, nothing is added or stored.
    prompts->queueAnswer(platform::IDYES);
    // The answers are taken in order: Yes passes the question and brings up the dialog, which is
    // then cancelled.
    dialogs->queueAnswer(platform::IDCANCEL);
    pane->SaveRecordedRoam(recording("1 2"));
    EXPECT_TRUE(fs::exists(folder / "roam" / "RoamDefault.path"));
    EXPECT_EQ(pane->RowCount(), 0);
    EXPECT_TRUE(stored().empty());
    // Yes, then a name and remarks and OK: a row with the path text, stored.
    prompts->queueAnswer(platform::IDYES);
    // The action runs on the dialog while it is shown and has to press OK itself; setting the
    // texts alone would not close it.
    dialogs->queueAction([](QDialog& shown) {
        auto& dialog = static_cast<CRkBimRoamInfoDlg&>(shown);
        // The free default name is already in the field before anything is typed.
        EXPECT_EQ(dialog.itemText(CRkBimRoamInfoDlg::kNameId).toStdWString(), L"漫游");
        static_cast<QLineEdit*>(dialog.item(CRkBimRoamInfoDlg::kNameId))->setText(QStringLiteral("北门"));
        static_cast<QLineEdit*>(dialog.item(CRkBimRoamInfoDlg::kRemarksId))->setText(QStringLiteral("入口"));
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    pane->SaveRecordedRoam(recording("1 2\n3 4"));
    ASSERT_EQ(pane->RowCount(), 1);
    EXPECT_EQ(column(0), (Texts{L"1"}));
    EXPECT_EQ(column(1), (Texts{L"北门"}));
    EXPECT_EQ(column(2), (Texts{L"入口"}));
    // Each line of the file is put behind one space, so "1 2" and "3 4" become " 1 2 3 4" with a
    // leading space.
    EXPECT_EQ(pane->RecordOf(0)->GetPathData(), L" 1 2 3 4");
    EXPECT_EQ(stored(), pane->BuildExchangeXml());
    EXPECT_NE(stored().find(L"北门"), std::wstring::npos);
}

TEST_F(RoamPaneTest, PlayingWritesThePathFileAndWalksAlongIt) {
    keep("1 2\n3 4");
    bool categoryShown = false;
    pane->showRoamCategory = [&] { categoryShown = true; };
    // Takes away the commands sent so far, so that the later check sees just those of this play.
    takeCommands();
    pane->OnPlayItem(0);
    // The path file is named by the roam's id alone, with no extension, and lies in the roam
    // folder.
    const fs::path file = folder / "roam" / platform::wideToUtf8(pane->RecordOf(0)->GetId());
    EXPECT_EQ(readTestFile(file), " 1 2 3 4");
    EXPECT_TRUE(categoryShown);
    ASSERT_EQ(view->walkPaths, (std::vector<std::string>{file.string()}));
    // The view notes which commands had been sent when it got the path. Rotate mode must come
    // before the path and the walk command after it, as the next check shows.
    EXPECT_EQ(view->commandsBeforeWalkPath, (Texts{L"ModeEngageRotate"}));
    EXPECT_EQ(takeCommands(), (Texts{L"ModeEngageRotate", L"Mode_3DWALKBYPATH"}));

    // The menu's play command plays the first selected row.
    select(0);
    // The command has no row argument, so it depends on the selection made just above; a second
    // walk path shows that it played.
    pane->OnCommand(ID_ROAM_PLAY);
    EXPECT_EQ(view->walkPaths.size(), 2u);
}

// Row 0 has a proper id but no path data, row 1 has data but an id that is no GUID. The id becomes
// a file name, so "../outside" would otherwise lead out of the roam folder.
TEST_F(RoamPaneTest, RoamsWithoutAPathOrWithAnIdThatIsNoGuidDoNotPlay) {
    pane->LoadFromXml(L"<exchange><Roams><roam name=\"空\" id=\"11111111-1111-1111-1111-111111111111\" data=\"\" remarks=\"\"/>"
                      L"<roam name=\"坏\" id=\"../outside\" data=\" 1 2\" remarks=\"\"/></Roams></exchange>");
    ASSERT_EQ(pane->RowCount(), 2);
    takeCommands();
    pane->OnPlayItem(0);
    pane->OnPlayItem(1);
    // A row number past the two rows is ignored like the other two.
    pane->OnPlayItem(7);
    EXPECT_TRUE(takeCommands().empty());
    EXPECT_TRUE(view->walkPaths.empty());
    EXPECT_TRUE(fs::is_empty(folder / "roam"));
    // This is where the id of row 1 would lead when joined to the roam folder.
    EXPECT_FALSE(fs::exists(folder / "outside"));
    EXPECT_TRUE(pane->GetItemRoam(-1).empty());

    // Without a roam folder nothing is written anywhere.
    pane->LoadFromXml(L"<exchange><Roams><roam name=\"r\" id=\"11111111-1111-1111-1111-111111111111\" data=\" 1\"/>"
                      L"</Roams></exchange>");
    // Joined to an empty folder, the id would be a relative path, so the last check looks for the
    // file in the working directory.
    pane->SetRoamFolder({});
    pane->OnPlayItem(0);
    EXPECT_TRUE(view->walkPaths.empty());
    EXPECT_FALSE(fs::exists("11111111-1111-1111-1111-111111111111"));
}

TEST_F(RoamPaneTest, TheExchangeXmlReadsBackToTheSameRoams) {
    keep("1 2");
    keep("3 4");
    keep("5 6");
    // Deleting the middle one of three leaves a gap in the row numbers, which loading closes: the
    // two roams are then numbered 1 and 2.
    select(1);
    pane->OnDeleteRoam();
    const std::wstring xml = pane->BuildExchangeXml();
    // The texts are copied out, as LoadFromXml replaces the rows and their records.
    std::vector<Texts> before;
    for (int row = 0; row < pane->RowCount(); ++row) {
        const RoamPathData* r = pane->RecordOf(row);
        before.push_back({r->GetName(), r->GetId(), r->GetPathData(), r->GetRemarks()});
    }
    pane->LoadFromXml(xml);
    std::vector<Texts> after;
    for (int row = 0; row < pane->RowCount(); ++row) {
        const RoamPathData* r = pane->RecordOf(row);
        after.push_back({r->GetName(), r->GetId(), r->GetPathData(), r->GetRemarks()});
    }
    // The ids are compared too: reading must keep the stored id and not make a new one, since the
    // path file is named by it.
    EXPECT_EQ(after, before);
    EXPECT_EQ(column(0), (Texts{L"1", L"2"}));

    // Roams without a name are dropped; a text that does not parse empties the list.
    pane->LoadFromXml(L"<exchange><Roams><roam name=\"\" id=\"x\"/><roam name=\"r\"/></Roams></exchange>");
    // A name is enough for a roam to be kept; the missing id, data and remarks do not drop it.
    EXPECT_EQ(column(1), (Texts{L"r"}));
    // Loading replaces the list even when the text is cut off. An import of such a file leaves the
    // rows alone.
    pane->LoadFromXml(L"<exchange><Roams>");
    EXPECT_EQ(pane->RowCount(), 0);
}

TEST_F(RoamPaneTest, ModifyingTakesTheDialogsTextsAndStoresEitherWay) {
    keep();
    select(0);
    dialogs->queueAction([](QDialog& shown) {
        auto& dialog = static_cast<CRkBimRoamInfoDlg&>(shown);
        // Just the remarks are typed; the name field keeps what the dialog was filled with.
        static_cast<QLineEdit*>(dialog.item(CRkBimRoamInfoDlg::kRemarksId))->setText(QStringLiteral("改"));
        platform::ui::clickItem(dialog, platform::IDOK);
    });
    pane->OnCommand(ID_ROAM_MODIFY);
    EXPECT_EQ(column(2), (Texts{L"改"}));
    EXPECT_EQ(pane->RecordOf(0)->GetRemarks(), L"改");
    // Overwrites the stored text so that storing can be seen. Cancel changes no field, so without
    // the marker the old text would match whether or not it was written again.
    WriteXrecordText(L"marker", kViewerDictionary, kRoamXrecord);
    dialogs->queueAnswer(platform::IDCANCEL);
    pane->OnCommand(ID_ROAM_MODIFY);
    EXPECT_EQ(column(2), (Texts{L"改"}));
    EXPECT_EQ(stored(), pane->BuildExchangeXml());
}

TEST_F(RoamPaneTest, ImportAddsTheRoamsOfAnExchangeFile) {
    keep();
    // keep() has already asked its question, so later checks count from here: a good import adds
    // no message box, a broken one adds exactly one.
    const size_t asked = prompts->messageBoxes().size();
    writeTestFile(folder / "roams.xml",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?><exchange><Roams><roam name=\"导入\" "
                  "id=\"22222222-2222-2222-2222-222222222222\" data=\" 7 8\" remarks=\"r\"/></Roams></exchange>");
    writeTestFile(folder / "broken.xml", "<exchange><Roams>");
    // Answers the file dialog that the import command opens.
    prompts->queueFileName((folder / "roams.xml").wstring());
    pane->OnCommand(ID_ROAM_IMPORT);
    EXPECT_EQ(column(1), (Texts{L"漫游", L"导入"}));
    // Imported rows go on counting after the rows that are there.
    EXPECT_EQ(column(0), (Texts{L"1", L"2"}));
    EXPECT_EQ(prompts->fileDialogs().back().title, L"导入漫游数据文件");
    EXPECT_EQ(prompts->messageBoxes().size(), asked);
    // A file that does not parse adds nothing and says so.
    prompts->queueFileName((folder / "broken.xml").wstring());
    pane->OnCommand(ID_ROAM_IMPORT);
    EXPECT_EQ(pane->RowCount(), 2);
    ASSERT_EQ(prompts->messageBoxes().size(), asked + 1);
    EXPECT_EQ(prompts->messageBoxes().back().text, L"读取漫游数据错误。");
    // After the refused import the stored text still holds both rows, the kept one and the
    // imported one.
    EXPECT_EQ(stored(), pane->BuildExchangeXml());
}

// Damaged copies of a roam exchange file (attribute values made markup or
// odd references, markup put in, text taken out, bits flipped, the file cut
// short), imported as the user does: each either says "读取漫游数据错误。"
// once and leaves the rows as they were, or adds named roams after the rows
// there were, untouched; either way the stored exchange XML is the rows'.
TEST_F(RoamPaneTest, DamagedExchangeFilesAddNamedRoamsOrSaySoAndLeaveTheRows) {
    // The rows to protect are this one roam, while the file to damage holds three. With several
    // roams in it, damage to one can still leave others to import.
    keep("1 2");
    const std::wstring before = pane->BuildExchangeXml();
    keep("3 4 5");
    keep("6");
    std::string file = platform::wideToUtf8(pane->BuildExchangeXml());
    const size_t declaration = file.find("?>");
    // This must stop the test: npos + 2 wraps round to 1, and the replace below would then spoil
    // the file unnoticed.
    ASSERT_NE(declaration, std::string::npos);
    // The bytes in `file` are UTF-8, so the declaration is replaced by one that says so.
    file.replace(0, declaration + 2, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    // Back to the single roam, so every row from index 1 on must come from an import.
    pane->LoadFromXml(before);
    // Copies all four texts of each record, so a change to any field of an existing row is noticed
    // and not just a change in the row count.
    const auto records = [this] {
        std::vector<Texts> rows;
        for (int row = 0; row < pane->RowCount(); ++row) {
            const RoamPathData* r = pane->RecordOf(row);
            rows.push_back({r->GetName(), r->GetId(), r->GetPathData(), r->GetRemarks()});
        }
        return rows;
    };
    const std::vector<Texts> rows = records();
    ASSERT_EQ(rows.size(), 1u);

    // Replacements for attribute values: an empty value, bare markup, character references XML
    // does not allow, an undeclared entity and bytes that are not UTF-8.
    const char* const values[] = {"", "<", "&", "&#0;", "&#xD800;", "&bogus;", "\xFF\xFE", "]]>"};
    const char* const markup[] = {"<", ">", "\"", "&", "</roam>", "<roam name=\"\"/>", "<!--", "\xE6\xBC"};
    std::mt19937 random(fuzzSeed(197));
    int added = 0;
    int refused = 0;
    for (int round = 0, rounds = fuzzRounds(300); round < rounds; ++round) {
        const std::string copy = damagedMarkup(file, values, markup, "\"", "\"", 7, random);
        // Prints the round and the damaged text with any failure, so the case can be rebuilt.
        SCOPED_TRACE("round " + std::to_string(round) + ": " + copy);
        writeTestFile(folder / "damaged.xml", copy);
        // Taken anew each round, because the message boxes of earlier rounds stay in the list.
        const size_t asked = prompts->messageBoxes().size();
        prompts->queueFileName((folder / "damaged.xml").wstring());
        pane->OnCommand(ID_ROAM_IMPORT);
        const std::vector<Texts> after = records();
        // Must stop the test on failure, as std::equal below reads rows.size() elements from
        // `after`.
        ASSERT_GE(after.size(), rows.size());
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), after.begin())) << "the rows there were stay as they were";
        // An unchanged row count counts as refused, also when the file still parses but holds no
        // named roam; the message is required then too.
        if (after.size() == rows.size()) {
            ++refused;
            ASSERT_EQ(prompts->messageBoxes().size(), asked + 1);
            EXPECT_EQ(prompts->messageBoxes().back().text, L"读取漫游数据错误。");
        } else {
            ++added;
            EXPECT_EQ(prompts->messageBoxes().size(), asked);
            // Index 0 is the name; a roam without one must not get into the list.
            for (size_t row = rows.size(); row < after.size(); ++row) EXPECT_FALSE(after[row][0].empty());
        }
        EXPECT_EQ(stored(), pane->BuildExchangeXml());
        // Drops the roams just added, so the next round starts from one row again.
        pane->LoadFromXml(before);
    }
    // Both outcomes must occur, or one branch above would never have been checked.
    EXPECT_GT(added, 0) << "no damaged copy added a roam: the damage is too coarse to test anything";
    EXPECT_GT(refused, 0) << "every damaged copy added roams: the damage is too fine to test anything";
}

TEST_F(RoamPaneTest, BesideTheRowsTheMenuOffersOnlyImport) {
    keep();
    // The pane gets a size and is shown so that the row and viewport rectangles used below are
    // real ones.
    pane->resize(400, 300);
    pane->show();
    QTreeWidget& list = pane->List();
    // Five pixels above the bottom of the list is below its single row, so no row is hit. The
    // second call points at the middle of that row.
    pane->ShowContextMenu(list.viewport()->mapToGlobal(QPoint(5, list.viewport()->height() - 5)));
    pane->ShowContextMenu(list.viewport()->mapToGlobal(list.visualItemRect(list.topLevelItem(0)).center()));
    ASSERT_EQ(menus->shown().size(), 2u);
    ASSERT_EQ(menus->shown()[0].items.size(), 1u);
    EXPECT_EQ(menus->shown()[0].items[0].commandId, ID_ROAM_IMPORT);
    EXPECT_EQ(menus->shown()[0].items[0].text, L"导入");
    // Over a row the menu has five entries, against the single import entry beside the rows.
    EXPECT_EQ(menus->shown()[1].items.size(), 5u);
}

}  // namespace
