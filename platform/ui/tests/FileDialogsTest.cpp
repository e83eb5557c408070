/*
 * Asks file and folder questions while a responder answers in the user's place. The fixture fills
 * a temporary folder with known files and installs a ModalResponder. A test queues a path, a null
 * for Cancel or an action, then asks the question and compares the result with the ShownDialog
 * record the responder kept. Queued answers are used up in order, so queueing has to come before
 * the call that shows the dialog. Questions go to showFileDialog and browseForFolder directly, or
 * pass through a QtPromptSink. An action receives the running QFileDialog and can read it or type
 * into it.
 */
#include "platform/ui/FileDialogs.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/QtPromptSink.h"
#include "platform/ui/UiApplication.h"

#include "platform/os/tests/TestFolder.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace platform;
using namespace platform::ui;

namespace {

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no dialog is built without
        // an application.
        ASSERT_TRUE(ensureApplication());
        writeTestFile(folder.path() / "model.hvp", "x");
        writeTestFile(folder.path() / "jeep", "3ds");
        writeTestFile(folder.path() / "both", "x");
        // Here the bare name and the name with the extension both exist, so a test can tell which
        // one wins. "jeep" exists only bare and "model" only as model.hvp.
        writeTestFile(folder.path() / "both.hvp", "x");
        std::filesystem::create_directory(folder.path() / "sub");
    }
    // The name is joined as given, so a case can pass separators, parent steps or files that do
    // not exist.
    std::wstring in(const char* name) const { return (folder.path() / name).wstring(); }

    TestFolder folder;
    std::shared_ptr<ModalResponder> responder = std::make_shared<ModalResponder>();
    // Has to follow responder: members are initialised in declaration order and this one is built
    // from it. Destruction runs backwards, so the scope ends before the fixture releases the
    // responder and the folder.
    ScopedModalResponder scoped{responder};
};

FileDialogRequest question(bool save, std::wstring extension = std::wstring()) {
    FileDialogRequest request;
    request.save = save;
    request.title = save ? L"保存" : L"打开";
    // Labels and patterns alternate between the bars and a double bar ends the list, so this holds
    // two filters: *.xml first, then *.hvp together with *.hvpx.
    request.filter = L"HVP分类信息(*.xml)|*.xml|模型 (*.hvp; *.hvpx)|*.hvp; *.hvpx||";
    request.defaultExtension = std::move(extension);
    return request;
}

}  // namespace

TEST_F(FileDialogsTest, AnswersAreWhatAUserCouldPickThere) {
    struct Case {
        const char* name;
        // The cases spell the default extension as "*.hvp", ".hvp"-style or plain "hvp", and all
        // of these forms must work. Opening "jeep" with ".3ds" falls back to the bare file because
        // jeep.3ds does not exist, while saving "jeep" gives jeep.hvp even though the bare file is
        // there.
        FileDialogRequest request;
        // Null stands for Cancel. A null in expected covers both a cancelled question and a path
        // that was refused.
        std::optional<std::wstring> answer;
        std::optional<std::wstring> expected;
    } cases[] = {
        {"open an existing file", question(false), in("model.hvp"), in("model.hvp")},
        {"open takes backslashes", question(false), in("sub\\..\\model.hvp"), in("model.hvp")},
        {"open adds the default extension", question(false, L"*.hvp"), in("model"), in("model.hvp")},
        {"open takes an existing file without an extension", question(false, L".3ds"), in("jeep"), in("jeep")},
        {"open prefers the name with the extension", question(false, L"hvp"), in("both"), in("both.hvp")},
        {"save adds the extension to an existing name", question(true, L"hvp"), in("jeep"), in("jeep.hvp")},
        {"open a missing file", question(false), in("none.hvp"), std::nullopt},
        {"open a folder", question(false), in("sub"), std::nullopt},
        {"save a new name", question(true, L".xml"), in("sub/out"), in("sub/out.xml")},
        {"save keeps its own extension", question(true, L"xml"), in("out.txt"), in("out.txt")},
        {"save into a missing folder", question(true), in("none/out.xml"), std::nullopt},
        {"cancelled", question(false), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Drops the previous case's record, so that the size of 1 and index 0 below belong to this
        // question.
        responder->clear();
        responder->queueFileName(c.answer);
        EXPECT_EQ(showFileDialog(c.request), c.expected) << c.name;
        ASSERT_EQ(responder->shown().size(), 1u);
        const ShownDialog shown = responder->shown()[0];
        EXPECT_EQ(shown.kind, c.request.save ? ModalKind::SaveFile : ModalKind::OpenFile) << c.name;
        EXPECT_EQ(shown.caption, c.request.title) << c.name;
        EXPECT_EQ(shown.file.filter, c.request.filter) << c.name;
        // A refused path is recorded exactly like a cancel: none.hvp gives IDCANCEL and no file
        // name.
        EXPECT_EQ(shown.result, c.expected ? IDOK : IDCANCEL) << c.name;
        EXPECT_EQ(shown.fileName, c.expected) << c.name;
    }
}

TEST_F(FileDialogsTest, TheDialogShowsTheQuestionsFilterFolderAndName) {
    FileDialogRequest request = question(true, L"*.xml");
    // The folder part of this full path is what the dialog must open in; it is compared with
    // directory below.
    request.fileName = in("sub") + L"\\draft.xml";
    QStringList filters;
    QString directory;
    QString suffix;
    bool saving = false;
    // The action runs inside showFileDialog, so capturing these locals by reference is sound, and
    // they are filled by the time the call returns.
    responder->queueAction([&](QDialog& running) {
        auto& dialog = static_cast<QFileDialog&>(running);
        filters = dialog.nameFilters();
        directory = dialog.directory().absolutePath();
        suffix = dialog.defaultSuffix();
        saving = dialog.acceptMode() == QFileDialog::AcceptSave;
    });
    EXPECT_EQ(showFileDialog(request), std::nullopt);  // left open: cancelled
    // Qt reads the patterns from the last brackets, separated by spaces. The label is therefore
    // kept whole, its own brackets included, and "*.hvp; *.hvpx" is appended as "*.hvp *.hvpx".
    EXPECT_EQ(filters, (QStringList{QStringLiteral("HVP分类信息(*.xml) (*.xml)"),
                                    QStringLiteral("模型 (*.hvp; *.hvpx) (*.hvp *.hvpx)")}));
    EXPECT_EQ(directory, QString::fromStdWString(in("sub")));
    // Qt wants the bare suffix, so "*.xml" has lost its star and dot.
    EXPECT_EQ(suffix, QStringLiteral("xml"));
    EXPECT_TRUE(saving);
    EXPECT_EQ(responder->shown().at(0).result, IDCANCEL);
}

TEST_F(FileDialogsTest, FolderQuestionsTakeExistingFoldersOnly) {
    // One queued entry serves one question, in this order: sub is returned, the null cancels, and
    // the missing folder is refused.
    responder->queueFileName(in("sub"));
    responder->queueFileName(std::nullopt);
    responder->queueFileName(in("no/such/folder"));
    responder->queueAnswer(IDOK);  // a code answers no file question
    EXPECT_EQ(browseForFolder(L"选择目录"), in("sub"));
    EXPECT_EQ(browseForFolder(L"second"), std::nullopt);
    EXPECT_EQ(browseForFolder(L"third"), std::nullopt);
    EXPECT_EQ(browseForFolder(L"fourth"), std::nullopt);
    const std::vector<ShownDialog> shown = responder->shown();
    // Refused and cancelled questions are recorded too, hence four entries for one successful
    // answer.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, ModalKind::Folder);
    EXPECT_EQ(shown[0].caption, L"选择目录");
    EXPECT_TRUE(shown[0].file.pickFolder);
    EXPECT_EQ(shown[3].caption, L"fourth");
}

TEST_F(FileDialogsTest, ThePromptSinksFileQuestionsShowTheQtDialogs) {
    QtPromptSink sink(nullptr);
    FileDialogRequest request;
    // This flag alone turns the file question into a folder question; the record below has the
    // kind Folder.
    request.pickFolder = true;
    request.title = L"请选择数据目录";
    responder->queueFileName(folder.path().wstring());
    EXPECT_EQ(sink.fileDialog(request), folder.path().wstring());
    ASSERT_EQ(responder->shown().size(), 1u);
    EXPECT_EQ(responder->shown()[0].kind, ModalKind::Folder);
}

TEST_F(FileDialogsTest, SeveralFilesAreAnsweredTogetherAndOneMissingFileCancelsThem) {
    writeTestFile(folder.path() / "other.hvp", "y");
    // askFileNames takes no sink argument, so it reaches the Qt dialogs through the sink installed
    // for this scope.
    ScopedPromptSink sink(std::make_shared<QtPromptSink>(nullptr));
    // Several paths travel in one string with a null character between them. It is added as a
    // character, since appending the literal L"\0" would add nothing.
    responder->queueFileName(in("model.hvp") + L'\0' + in("other.hvp"));
    EXPECT_EQ(askFileNames(question(false)), (std::vector<std::wstring>{in("model.hvp"), in("other.hvp")}));
    ASSERT_EQ(responder->shown().size(), 1u);
    // The dialog allows several files although question() sets no such flag.
    EXPECT_TRUE(responder->shown()[0].file.multiSelect);

    responder->queueFileName(in("model.hvp") + L'\0' + in("none.hvp"));
    EXPECT_TRUE(askFileNames(question(false)).empty());
    // Cancel gives the same empty list as a missing file, so a caller cannot tell the two apart.
    responder->queueFileName(std::nullopt);
    EXPECT_TRUE(askFileNames(question(false)).empty());
}

// Typed into the dialog itself: a name without an extension is taken with
// the default extension, or as typed when only that file exists.
TEST_F(FileDialogsTest, TheDialogAcceptsAnExistingFileWithoutAnExtension) {
    struct Case {
        const char* typed;
        std::optional<std::wstring> expected;
    } cases[] = {{"jeep", in("jeep")}, {"model", in("model.hvp")}, {"both", in("both.hvp")}, {"none", std::nullopt}};
    for (const Case& c : cases) {
        responder->queueAction([&](QDialog& running) {
            auto& dialog = static_cast<QFileDialog&>(running);
            // The typed names carry no folder, so the dialog must stand in the test folder before
            // Enter resolves them.
            dialog.setDirectory(QString::fromStdString(folder.path().string()));
            // This is the object name of the name field in Qt's own widget dialog; a native dialog
            // would have no such child.
            QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Inside the lambda a failed ASSERT leaves just the lambda. The dialog is then still
            // open and showFileDialog carries on.
            ASSERT_NE(name, nullptr);
            name->clear();
            QTest::keyClicks(name, QString::fromUtf8(c.typed));
            // A name that is not there is answered by Qt's own warning, which
            // must not stay open; the dialog then stays open and is cancelled.
            QTimer::singleShot(0, [] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(widget)) box->done(QMessageBox::Ok);
            });
            // The key press is handled before this call returns. If Qt opens its warning, the
            // warning's nested event loop fires the timer set above, so the timer has to be armed
            // first.
            QTest::keyClick(name, Qt::Key_Return);
            // Enter on the name field answers the dialog; a dialog still open was not answered.
            if (running.isVisible()) running.reject();
        });
        EXPECT_EQ(showFileDialog(question(false, L"*.hvp")), c.expected) << c.typed;
    }
}

TEST_F(FileDialogsTest, TheFilterPickedIsReportedBack) {
    // The index counts from 1: 1 is the HVP filter and 2 the 模型 filter.
    for (int shownFirst : {1, 2}) {
        int filterIndex = shownFirst;
        FileDialogRequest request = question(true);
        request.filterIndex = &filterIndex;
        QString selected;
        responder->queueAction([&](QDialog& running) {
            selected = static_cast<QFileDialog&>(running).selectedNameFilter();
            // done() ends the dialog without passing through accept(), which would want a file
            // name first.
            running.done(QDialog::Accepted);
        });
        showFileDialog(request);
        EXPECT_EQ(selected.startsWith(shownFirst == 1 ? QStringLiteral("HVP") : QStringLiteral("模型")), true);
        // Nothing changes the filter while the dialog runs, so an index of 2 has to come back as
        // 2.
        EXPECT_EQ(filterIndex, shownFirst);
    }
}
