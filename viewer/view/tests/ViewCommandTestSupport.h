#pragma once

// The viewer program started in the test process on an empty document, with
// the panes recorded, the commands of the shape-editing module and of the
// interaction modes registered by a recording command group (the select-all
// pair acts as the module does), every command line that runs recorded, and
// the view's progress messages recorded. Needs an X server.

#include "viewer/shell/FrameMessages.h"
#include "viewer/shell/tests/RecordingPanes.h"

#include "database/HvApInterface.h"
#include "geometry/RkGePoint.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMainFrame;
class CStrataviewApp;
class CStrataviewView;
class ViewCommandLineRecorder;
namespace platform::ui {
class RibbonBar;
}

// One progress message the view sent.
struct RecordedProgress {
    int32_t step;
    int32_t total;
    std::wstring text;
    friend bool operator==(const RecordedProgress&, const RecordedProgress&) = default;
};

// The panes of the tests: the class tree's show-all does what the tree
// does for its entities (shows every entity, then "redrawall").
class ViewTestPanes : public RecordingPanes {
public:
    void ShowAllItems() override;
};

class ViewCommandTest : public ::testing::Test {
protected:
    ViewCommandTest();
    ~ViewCommandTest() override;
    void SetUp() override;
    void TearDown() override;

    CStrataviewApp& app() { return *m_app; }
    CMainFrame& frame();
    CStrataviewView& view();
    platform::ui::RibbonBar& ribbon();

    // Runs a command as the ribbon would.
    void run(int id);
    // The command lines run since the last call, oldest first; forgets them.
    std::vector<std::wstring> takeLines();
    // Removes the recording command group: its names answer -5001 from now on.
    void removeRecordingGroup();

    // A cube of the edge length standing on `base` (the centre of its
    // bottom face), visible, in the working database, with its
    // extended-data texts (application, text) written.
    DbObjectId addBox(const RkGePoint& base, double edge,
                      const std::vector<std::pair<std::wstring, std::wstring>>& texts = {});
    // Highlights exactly these entities.
    static void select(const std::vector<DbObjectId>& ids);
    // The highlighted entities in database order.
    static std::vector<DbObjectId> selected();
    static HvDbObjectIdArray idArray(const std::vector<DbObjectId>& ids);
    static bool isVisible(const DbObjectId& id);
    // The text of the extended data of the application ("" when none).
    static std::wstring xdataText(const DbObjectId& id, const std::wstring& application);
    // Opens the program's sample project as the document.
    void openSample();
    // A picture of what the view shows now.
    QImage picture();
    // A picture once it differs from `before` in more than `pixels` pixels:
    // the frame is drawn by another connection to the X server, so its
    // pixels may arrive after a first look. The last picture after 5 s.
    QImage pictureChangedFrom(const QImage& before, int pixels);
    // How many pixels of two pictures of the same size differ.
    static int differingPixels(const QImage& a, const QImage& b);

    // The message boxes shown so far.
    std::vector<platform::ui::ShownDialog> messageBoxes() const;

    TestFolder folder;
    std::shared_ptr<platform::ui::ModalResponder> dialogs = std::make_shared<platform::ui::ModalResponder>();
    ViewTestPanes panes;
    std::vector<RecordedProgress> progress;

private:
    class ProgressRecorder;
    struct Environment;
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<platform::ui::ScopedModalResponder> m_scopedDialogs;
    std::unique_ptr<CStrataviewApp> m_app;
    std::unique_ptr<ProgressRecorder> m_progress;
    ViewCommandLineRecorder* m_lines = nullptr;
    bool m_groupRegistered = false;
};
