// The search box, the sky-box chooser, and the shipped libraries opened in
// their dialogs.

#include "viewer/common/FileUtilities.h"
#include "viewer/libraries/CRkEditSearchCtrl.h"
#include "viewer/libraries/CrkBimAttributeDLG.h"
#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/CrkSkyBoxSetDlg.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/libraries/tests/LibraryTestSupport.h"

#include "platform/ui/ModalRun.h"

#include <QAction>
#include <QListWidget>
#include <QTreeWidget>

#include <cstdlib>

using namespace platform;
using namespace platform::ui;

namespace {

// A window that takes the search text synchronously, copying it.
class SearchParent : public QWidget {
public:
    // One entry for each message in order of arrival, empty texts included.
    std::vector<std::wstring> texts;

protected:
    bool event(QEvent* event) override {
        // Events that are not window messages, and messages with another number, go on to QWidget.
        if (WindowMessageEvent* message = windowMessageOf(event); message && message->message() == kSearchTextMessage) {
            EXPECT_EQ(message->wParam(), 0u);
            texts.emplace_back(reinterpret_cast<const wchar_t*>(message->lParam()));
            message->setResult(1);
            return true;
        }
        return QWidget::event(event);
    }
};

class CRkEditSearchCtrlTest : public LibraryTest {};

class CrkSkyBoxSetDlgTest : public LibraryTest {
protected:
    void SetUp() override {
        // Made out of name order and with a plain file beside them, so that the listing test shows
        // both the sorting and the leaving out of files.
        for (const wchar_t* name : {L"晴空", L"b", L"a"}) std::filesystem::create_directories(below(skyBoxes(), name));
        writeTestFile(skyBoxes() / "file.jpg", "x");
    }
    std::filesystem::path skyBoxes() const { return programFolder() / "Lib" / "SkyBox"; }

    // Runs the chooser, selecting the row labelled `label` (none when empty) and pressing OK.
    std::wstring choose(const QString& label, bool doubleClick = false) {
        CrkSkyBoxSetDlg dialog;
        // The action has to be queued before doModal, which runs it on the shown dialog. It
        // captures locals by reference; they live until doModal has returned.
        dialogs->queueAction([&](QDialog& shown) {
            auto& chooser = static_cast<CrkSkyBoxSetDlg&>(shown);
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < chooser.list()->topLevelItemCount(); ++i) {
                // A label that matches no row, such as the empty one, leaves the row null, and OK
                // is then pressed with nothing selected.
                if (chooser.list()->topLevelItem(i)->text(0) == label) row = chooser.list()->topLevelItem(i);
            }
            if (doubleClick) {
                // A double click has to close the dialog by itself: OK is not pressed on this
                // path, yet IDOK is expected below all the same.
                chooser.OnListDoubleClick(row);
                return;
            }
            if (row) row->setSelected(true);
            clickItem(chooser, IDOK);
        });
        EXPECT_EQ(dialog.doModal(), IDOK);
        return dialog.choice();
    }
};

class ShippedLibrariesTest : public LibraryTest {
protected:
    void SetUp() override {
        const char* source = std::getenv("STRATA_SOURCE_DIR");
        // Without the variable this fatal failure ends SetUp and gtest skips the test body, so no
        // path is built from a null pointer.
        ASSERT_NE(source, nullptr);
        // Replaces the program folder that the base constructor set; the materials folder stays
        // the test's own.
        SetLibraryFolders({TextOfPath(std::filesystem::path(source) / "viewer" / "libraries" / "content"),
                           materialsFolder().wstring()});
    }
};

}  // namespace

TEST_F(CRkEditSearchCtrlTest, TheButtonSendsTheTextToTheParentAtOnce) {
    SearchParent parent;
    auto* search = new CRkEditSearchCtrl(&parent);
    // The box is still empty here, and its empty text is expected as the first entry.
    search->browseButton()->trigger();
    search->setText(QStringLiteral("砖 墙"));
    search->OnBrowse();
    // No event loop runs before this check, so a text that was posted instead of sent would be
    // missing.
    EXPECT_EQ(parent.texts, (std::vector<std::wstring>{L"", L"砖 墙"}));
}

TEST_F(CrkSkyBoxSetDlgTest, ListsFoldersOnlyAfterNone) {
    CrkSkyBoxSetDlg dialog;
    std::vector<QString> labels;
    // The action reads the rows and presses nothing, so the run is expected to end as cancelled
    // with an empty choice.
    dialogs->queueAction([&labels](QDialog& shown) {
        auto& chooser = static_cast<CrkSkyBoxSetDlg&>(shown);
        for (int i = 0; i < chooser.list()->topLevelItemCount(); ++i) labels.push_back(chooser.list()->topLevelItem(i)->text(0));
    });
    EXPECT_EQ(dialog.doModal(), IDCANCEL);
    EXPECT_EQ(labels, (std::vector<QString>{"无", "a", "b", "晴空"}));
    EXPECT_EQ(dialog.choice(), L"");
}

TEST_F(CrkSkyBoxSetDlgTest, AChoiceIsTheFolderWithASeparatorAndNoneIsEmpty) {
    // The parts are joined without a separator, so the folder has to end in one, although the
    // fixture passes it without.
    const std::wstring folder = GetLibraryFolders().programFolder + L"Lib/SkyBox/晴空/";
    EXPECT_EQ(choose(QStringLiteral("晴空")), folder);
    EXPECT_EQ(choose(QStringLiteral("晴空"), true), folder) << "a double click chooses too";
    EXPECT_EQ(choose(QStringLiteral("无")), L"");
    EXPECT_EQ(choose(QString()), L"") << "no selection";
    // The last entry belongs to the fourth run, the one with no selection.
    EXPECT_EQ(dialogs->shown().back().templateId, CrkSkyBoxSetDlg::kTemplateId);
    EXPECT_EQ(dialogs->shown().back().caption, L"选择");
}

TEST_F(CrkSkyBoxSetDlgTest, AFolderThatWentAwayGivesAnEmptyChoice) {
    CrkSkyBoxSetDlg dialog;
    dialogs->queueAction([this](QDialog& shown) {
        auto& chooser = static_cast<CrkSkyBoxSetDlg&>(shown);
        // The folder goes after the list was filled, so row 1 still names it: the rows are 无, a,
        // b, 晴空.
        std::filesystem::remove(skyBoxes() / "a");
        chooser.list()->topLevelItem(1)->setSelected(true);
        clickItem(chooser, IDOK);
    });
    EXPECT_EQ(dialog.doModal(), IDOK);
    EXPECT_EQ(dialog.choice(), L"");
}

TEST_F(ShippedLibrariesTest, OpenInTheirDialogsWithReadableNames) {
    dialogs->queueAction([](QDialog& shown) {
        auto& types = static_cast<CrkBimTypeDLG&>(shown);
        // A wrong count leaves the action only, before the two rows are read; the test body goes
        // on.
        ASSERT_EQ(types.tree()->topLevelItemCount(), 2);
        EXPECT_EQ(types.tree()->topLevelItem(0)->text(0), QStringLiteral("建筑结构"));
        EXPECT_EQ(types.tree()->topLevelItem(1)->text(0), QStringLiteral("岩土工程"));
    });
    CrkBimTypeDLG types(true);
    // Checked before doModal: the constructor alone has to load the catalogue.
    EXPECT_EQ(types.GetCatalogue().state(), LibraryJsonFile::State::Loaded);
    EXPECT_EQ(types.doModal(), IDCANCEL);

    Json::Value column;
    // Asked after the dialog closed, since the object still holds its catalogue.
    ASSERT_TRUE(types.FindTypeEntry(column, L"020101"));
    EXPECT_EQ(LibraryText(column, LibraryNameMember()), L"柱");
    std::set<std::wstring> names;
    dialogs->queueAction([&names](QDialog& shown) {
        auto& materials = static_cast<CrkBimAttributeDLG&>(shown);
        for (int i = 0; i < materials.list()->count(); ++i) names.insert(materials.list()->item(i)->text().toStdWString());
    });
    CrkBimAttributeDLG materials(0);
    EXPECT_EQ(materials.doModal(), IDCANCEL);
    EXPECT_TRUE(names.count(L"默认贴图"));
    EXPECT_TRUE(names.count(L"混凝土"));
    EXPECT_TRUE(prompts->messageBoxes().empty()) << "every shipped picture loads";
    // The material named by the type entry is looked up as a member key of the other library,
    // which ties the two shipped files together.
    const std::string columnMaterial = LibraryString(column, LibraryMaterialMember());
    EXPECT_TRUE(materials.GetLibrary().root().isMember(columnMaterial)) << "type materials are library materials";

    for (const char* face : {"front", "back", "left", "right", "up", "down"}) {
        EXPECT_TRUE(std::filesystem::exists(PathOfText(GetLibraryFolders().programFolder + L"Lib/SkyBox/晴空/") /
                                            (std::string(face) + ".jpg")));
    }
}
