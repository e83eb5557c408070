// The view's section, light and render-mode commands, the sky box, the
// background colour and saving a viewpoint, run in the viewer program.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "viewer/libraries/CrkSkyBoxSetDlg.h"
#include "viewer/view/CStrataviewView.h"

#include "database/HvGsInterface.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/Prompt.h"
#include "platform/ui/RibbonBar.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTreeWidget>

namespace {

// Each test runs command ids as the ribbon would and then compares what came of them: the command
// lines sent, the message boxes, the ribbon elements' state, the scene graph or the drawn picture.
// Lines gather over several runs until takeLines() hands them out, so one check can cover a whole
// sequence in order. Dialogs are answered by actions queued beforehand, so an action has to be
// queued before the run() that opens its dialog.
class SceneCommands : public ViewCommandTest {
protected:
    // Null both when there is no view and when the view is of another type, so callers check
    // before using it.
    static RkVnOsgViewKernelGs* kernel() {
        auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        return view ? view->kernel() : nullptr;
    }
    // Reads the first element with the id. A missing one fails the test but returns false, so
    // front() is not called on an empty list.
    bool ticked(int id) {
        auto elements = ribbon().findElementsById(id);
        EXPECT_FALSE(elements.empty()) << id;
        return !elements.empty() && elements.front()->checked;
    }
    // The 0 for a missing element equals none of the command ids the tests compare it with.
    intptr_t splitData(int id) {
        auto elements = ribbon().findElementsById(id);
        EXPECT_FALSE(elements.empty()) << id;
        return elements.empty() ? 0 : elements.front()->data;
    }
    // Runs the sky-box command; the chooser picks the row labelled `label`
    // and ends with `answer`.
    void chooseSkyBox(const QString& label, int answer = platform::IDOK) {
        dialogs->queueAction([label, answer](QDialog& shown) {
            // The cast is unchecked: the next dialog shown after queueing has to be the sky-box
            // chooser.
            auto& chooser = static_cast<CrkSkyBoxSetDlg&>(shown);
            // Every row is set, not just the match, so a row selected beforehand is cleared.
            for (int i = 0; i < chooser.list()->topLevelItemCount(); ++i)
                chooser.list()->topLevelItem(i)->setSelected(chooser.list()->topLevelItem(i)->text(0) == label);
            platform::ui::clickItem(chooser, answer);
        });
        run(33051);
    }
    // The sky boxes in the scene root.
    static int skyBoxesShown() {
        osg::Group* root = kernel() ? kernel()->rootGroup() : nullptr;
        int count = 0;
        // Without a kernel the root is null and the count is 0; each node named "skybox" adds 1.
        for (unsigned i = 0; root && i < root->getNumChildren(); ++i) count += root->getChild(i)->getName() == "skybox";
        return count;
    }
};

TEST_F(SceneCommands, SectionToggleSendsStartThenStopAndBoxModeLeavesTheFlag) {
    run(32883);
    EXPECT_TRUE(ticked(32883));
    run(32883);
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"Drag_Start", L"ModeEngageRotate", L"Drag_Stop",
                                                       L"ModeEngageRotate"}));
    EXPECT_FALSE(ticked(32883));
    EXPECT_FALSE(view().sectionActive());

    // Box mode starts dragging without the flag, so the toggle starts again.
    run(32887);
    EXPECT_FALSE(view().sectionActive());
    run(32883);
    run(32885);
    // The second "Drag_Start" shows the toggle went by its own flag: had box mode set it,
    // "Drag_Stop" would stand there.
    EXPECT_EQ(takeLines(), (std::vector<std::wstring>{L"Drag_Start", L"ModeEngageRotate", L"Drag_Start",
                                                       L"ModeEngageRotate", L"StartPlaneClip"}));
}

TEST_F(SceneCommands, LightAndRenderModesRecordThemselvesAndOnlyShadedAndWireFrameAct) {
    auto* drawn = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_NE(drawn, nullptr);
    struct Case {
        int id;
        int split;
        std::wstring toolTip;
        bool replies;    // only the under-construction reply
        int drawnMode;   // the view's work mode when the command runs (2 lines, 8 filled)
        bool switches;   // sends "ModeShader"
    };
    const Case cases[] = {
        {32870, 33153, L"全光源", true, 8, false},  {32872, 33153, L"场景光源", true, 8, false},
        {32873, 33153, L"头光源", true, 8, false},  {32874, 33153, L"无光源", true, 8, false},
        {32875, 33154, L"完全渲染", true, 8, false}, {32878, 33154, L"隐藏线", true, 8, false},
        // Shaded and wire frame send the mode text only to change the drawing.
        {32876, 33154, L"着色", false, 8, false},   {32876, 33154, L"着色", false, 2, true},
        {32877, 33154, L"线框", false, 8, true},    {32877, 33154, L"线框", false, 2, false},
    };
    // Split buttons read their choice in the active category.
    ASSERT_TRUE(ribbon().setActiveCategory(ribbon().findElementsById(33154).front()->category));
    for (const Case& c : cases) {
        // Drops the boxes of the case before, so the count below belongs to this command alone.
        dialogs->clear();
        // Set for each row, so no case depends on the one before: 32876 sends nothing on mode 8
        // but "ModeShader" on mode 2, and 32877 the reverse.
        drawn->setWorkMode(c.drawnMode);
        const std::vector<std::wstring> sent =
            c.switches ? std::vector<std::wstring>{L"ModeShader"} : std::vector<std::wstring>{};
        run(c.id);
        EXPECT_EQ(splitData(c.split), c.id);
        EXPECT_EQ(ribbon().findElementsById(c.split).front()->toolTip, c.toolTip);
        EXPECT_EQ(takeLines(), sent) << c.id << " on mode " << c.drawnMode;
        const auto boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), c.replies ? 1u : 0u) << c.id;
        if (c.replies) {
            EXPECT_EQ(boxes[0].text, L"建设中....请耐心等待。");
        }
        // The split button repeats the choice.
        run(c.split);
        // The mode is not set again before this second run, so expecting the same lines relies on
        // it still being c.drawnMode.
        EXPECT_EQ(takeLines(), sent) << c.id << " on mode " << c.drawnMode;
    }
}

TEST_F(SceneCommands, SkyBoxOkReplacesTheOldOneNoneOnlyRemovesAndCancelKeeps) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    // Has to come before the path is built, which may not be done from a null pointer.
    ASSERT_NE(source, nullptr);
    const std::filesystem::path shipped =
        std::filesystem::path(source) / "viewer" / "libraries" / "content" / "Lib" / "SkyBox" / "晴空";
    ASSERT_TRUE(std::filesystem::is_directory(shipped)) << shipped;
    std::filesystem::create_directories(folder / "program" / "Lib" / "SkyBox");
    // Both folders hold the same content, so a replacement is told by the node's address and not
    // by its look.
    for (const char* name : {"晴空", "second"})
        std::filesystem::copy(shipped, folder / "program" / "Lib" / "SkyBox" / name,
                              std::filesystem::copy_options::recursive);
    ASSERT_NE(kernel(), nullptr);

    chooseSkyBox(QStringLiteral("晴空"));
    ASSERT_NE(kernel()->skyBox(), nullptr);
    // The reference keeps the old node alive after the scene lets go of it; otherwise its parents
    // could not be counted, and a new node might reuse its address.
    osg::ref_ptr<osg::Node> first = kernel()->skyBox();
    chooseSkyBox(QStringLiteral("second"));
    EXPECT_NE(kernel()->skyBox(), first.get());
    EXPECT_EQ(first->getNumParents(), 0u) << "the old sky box is removed";
    EXPECT_EQ(skyBoxesShown(), 1);

    // A row is selected before the cancel, so selecting alone must not add or remove a box.
    chooseSkyBox(QStringLiteral("second"), platform::IDCANCEL);
    EXPECT_EQ(skyBoxesShown(), 1);
    chooseSkyBox(QStringLiteral("无"));
    EXPECT_EQ(kernel()->skyBox(), nullptr);
    EXPECT_EQ(skyBoxesShown(), 0);
}

TEST_F(SceneCommands, BackgroundColourCancelChangesNothingOkChangesTheDrawnBackground) {
    // A corner, where no model is drawn, shows the background.
    const auto cornerIsRed = [](const QImage& image) {
        const QColor corner = image.pixelColor(image.width() - 3, 3);
        // The limits leave room for small colour differences; pure red (255, 0, 0) passes.
        return corner.red() > 200 && corner.green() < 60 && corner.blue() < 60;
    };
    dialogs->queueAction([](QDialog& dialog) {
        // Red is chosen before rejecting, so a command that took the colour without heeding the
        // answer would be caught.
        static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(255, 0, 0));
        dialog.reject();
    });
    run(32998);
    EXPECT_FALSE(cornerIsRed(picture()));

    dialogs->queueAction([](QDialog& dialog) {
        static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(255, 0, 0));
        dialog.accept();
    });
    run(32998);
    // The frame is drawn by another connection to the X server: look again
    // until it has arrived (5 s at most).
    QElapsedTimer clock;
    clock.start();
    bool red = cornerIsRed(picture());
    // Ends at the first red corner or when the time is up, so a frame that never comes fails the
    // check below instead of hanging.
    while (!red && clock.elapsed() < 5000) {
        QThread::msleep(20);
        red = cornerIsRed(picture());
    }
    EXPECT_TRUE(red);
}

TEST_F(SceneCommands, SaveAddsAViewpointInTheViewpointPane) {
    // The whole list is compared below, so calls the panes received earlier have to go first.
    panes.calls.clear();
    run(32869);
    EXPECT_EQ(panes.calls, std::vector<std::wstring>{L"add viewpoint"});
    EXPECT_TRUE(takeLines().empty());
}

}  // namespace
