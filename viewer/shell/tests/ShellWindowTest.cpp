// The viewer's shell as a user meets it in the real main window: printing
// and the print preview, the looks, the recently used files, the states of
// the context menus, the component pane's menu, the class tree's format
// painter and keys, the help guide and the window at two screen sizes.
// Needs an X server (the view's graphics device draws into its window).
#include "platform/os/tests/ProgramRun.h"
#include "viewer/shell/AppLogger.h"
#include "viewer/shell/ApplicationLooks.h"
#include "viewer/shell/CMFCRibbonStatusBarEx.h"
#include "viewer/shell/CMainFrame.h"
#include "viewer/shell/CStrataviewApp.h"
#include "viewer/shell/CStrataviewDoc.h"
#include "viewer/shell/DockingPanes.h"
#include "viewer/shell/PaneGroup.h"
#include "viewer/shell/EntitySearch.h"
#include "viewer/shell/MaterialPreview.h"
#include "viewer/shell/PrintPreviewPane.h"
#include "viewer/shell/tests/StrataviewAppFixture.h"
#include "viewer/samples/SampleProject.h"
#include "viewer/view/CStrataviewView.h"
#include "viewer/view/PlacementDialogs.h"
#include "viewer/publish/CModelPublishDlg.h"

#include "viewer/common/EntityHelpers.h"
#include "viewer/libraries/CrkBimTypeDLG.h"
#include "viewer/libraries/LibraryFolders.h"
#include "viewer/common/EntityGuidIndex.h"
#include "viewer/common/FileUtilities.h"
#include "viewer/common/TextRecords.h"
#include "viewer/panes/CClassView.h"
#include "viewer/panes/CComponentView.h"
#include "viewer/panes/CPropertiesWnd.h"
#include "viewer/panes/CRkBimRoamInfoDlg.h"
#include "viewer/panes/CRkRoamView.h"
#include "viewer/panes/CrkBimViewPointView.h"
#include "viewer/panes/TreeItemRecord.h"
#include "viewer/panes/ViewPointCamera.h"
#include "viewer/panes/tests/PropertyFieldInput.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "database/RkGsView.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/XmlDocument.h"
#include "platform/ui/QtOsgEvents.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/PropertyGrid.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/UiApplication.h"
#include "runtime/HvEdCommandLine.h"
#include "shapes/HvMulSpTriMesh.h"
#include "shapes/HvSp3ds.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "platform/os/tests/SharedFixtures.h"
#include "platform/ui/tests/ColourDialogAnswer.h"

#include <osgGA/GUIEventHandler>
#include <osgGA/StandardManipulator>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QActionGroup>
#include <QCheckBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QStyle>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>

#include <osg/Camera>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using platform::ui::ShownDialog;
using platform::ui::ShownMenu;
using platform::ui::ShownMenuItem;
using platform::ui::PropertyGridProperty;

namespace {

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The number of pages of a PDF file, read by an outside program (0: not a PDF).
int pdfPages(const fs::path& pdf) {
    const std::string info = outputOf("pdfinfo " + quoted(pdf) + " 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The first page of a PDF as a picture, rendered by an outside program.
QImage pdfPicture(const fs::path& pdf, const fs::path& folder) {
    const fs::path stem = folder / "page";
    outputOf("pdftoppm -r 20 -f 1 -l 1 -singlefile -png " + quoted(pdf) + " " + quoted(stem) + " 2>/dev/null");
    return QImage(QString::fromStdString((folder / "page.png").string()));
}

bool allWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 250) return false;
    return !image.isNull();
}

const ShownMenuItem* findItem(const std::vector<ShownMenuItem>& items, int id) {
    for (const ShownMenuItem& item : items) {
        if (item.commandId == id && !item.separator && item.submenu.empty()) return &item;
        if (const ShownMenuItem* inner = findItem(item.submenu, id)) return inner;
    }
    return nullptr;
}

class ShellWindowTest : public StrataviewAppTest {
protected:
    void TearDown() override {
        mScopedMenus.reset();
        StrataviewAppTest::TearDown();
    }

    // Starts the program with its own panes and a recorder of its menus.
    void startWindow(const std::vector<std::wstring>& arguments = {}) {
        ASSERT_TRUE(start(arguments, true));
        // A restart within a test ends the first recorder's scope before the
        // second's begins: a second scope opened first would take the first
        // recorder for the one to put back, and leave it answering the menus
        // of every later test.
        mScopedMenus.reset();
        mScopedMenus = std::make_unique<platform::ui::ScopedPopupMenuResponder>(mMenus);
        // Keys reach the window's accelerators only while it is the active window.
        QApplication::setActiveWindow(&frame());
        platform::ui::processPendingEvents();
    }

    // Ends the program that startWindow started, as the user quits it, so
    // that a test may start it again.
    void endWindow() {
        frame().SetPanes(nullptr);
        EXPECT_EQ(mApp->ExitInstance(), 0);
        mApp.reset();
        mScopedMenus.reset();
    }

    // Makes the main window the active one, as the window manager does when
    // a dialog over it closes (the tests' X server runs none): asks the X
    // server for the keyboard focus and waits until the application has seen
    // it arrive. A dialog asks for the focus once its window is mapped; one
    // the test answered at once may get it from the X server as it closes.
    // The focus events of that reach the application late, and 400 ms after
    // the main window's focus-out with no focus-in it has no active window;
    // until then it takes the main window for the active one, so setting that
    // active in the application alone does nothing.
    bool activateFrame() {
        frame().activateWindow();
        return QTest::qWaitFor(
            [this] {
                return QApplication::activeWindow() == &frame() &&
                       QGuiApplication::focusWindow() == frame().windowHandle();
            },
            10000);
    }

    // Ctrl and `key` pressed in the main window, once it is the active one:
    // its shortcuts (Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+P) fire only there.
    void pressShortcut(Qt::Key key) {
        EXPECT_TRUE(activateFrame()) << "the main window did not become the active one";
        QTest::keyClick(&frame(), key, Qt::ControlModifier);
    }

    CStrataviewView& view() { return *mApp->view(); }
    platform::ui::RibbonBar& ribbon() { return *frame().ribbonBar(); }
    DockingPanes& panes() { return *frame().dockingPanes(); }

    // Starts the program on a fresh copy of the sample project, named on its
    // command line; answers the copy's path.
    fs::path startOnSampleCopy() {
        const fs::path project = mFolder / "project.hvp";
        fs::remove(project);
        fs::copy_file(sampleProjectFile(), project);
        startWindow({TextOfPath(project)});
        return project;
    }

    // A command's own button on the ribbon (not an item of a split button's
    // menu), its category shown; null when it has none.
    platform::ui::RibbonElement* shownButton(int command) {
        platform::ui::RibbonElement* button = nullptr;
        for (platform::ui::RibbonElement* element : ribbon().findElementsById(command))
            if (element->widget && !button) button = element;
        if (!button) return nullptr;
        ribbon().setActiveCategory(button->category);
        platform::ui::processPendingEvents();
        return button;
    }

    // Clicks the ribbon's button of `command` as shownButton finds it and
    // lets the command run; false when the ribbon shows none.
    bool clickShownButton(int command) {
        platform::ui::RibbonElement* button = shownButton(command);
        if (!button) return false;
        QTest::mouseClick(button->widget, Qt::LeftButton);
        platform::ui::processPendingEvents();
        return true;
    }

    // The class tree's item of that name, clicked on its label (which starts
    // at the row's left) as a user selects a class; null when there is none.
    QTreeWidgetItem* clickClass(const wchar_t* name) {
        CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
        QTreeWidgetItem* item = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), name);
        if (!item) return nullptr;
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).topLeft() + QPoint(8, 5));
        return item;
    }

    // The user turns the model with the left button (the default orbit
    // mode) and zooms in with the wheel, in the view, as real mouse events;
    // each event draws its frame before the next comes.
    void orbitAndZoomWithTheMouse() {
        const QPoint from = view().rect().center();
        const QPoint to = from + QPoint(120, -60);
        const auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), QPointF(view().mapToGlobal(at)), button, held, Qt::NoModifier);
            QApplication::sendEvent(&view(), &event);
            platform::ui::processPendingEvents();
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 6; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 6, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent event(QPointF(to), QPointF(view().mapToGlobal(to)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view(), &event);
            platform::ui::processPendingEvents();
        }
    }

    // The screen point of the centre of an entity's extents, projected
    // through the graphics view's camera, in the view's coordinates.
    QPoint projectedCentre(const DbObjectId& id) {
        const RkDbExtents extents = GetEntityExtents(id);
        const RkGePoint low = extents.minPoint(), high = extents.maxPoint();
        const osg::Vec3d centre((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2);
        auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        if (!graphics || !graphics->kernel()) return {};
        // Read while no frame of another thread moves the camera.
        HvSceneChangeScope drawingHeld;
        osg::Camera* camera = graphics->kernel()->getCamera();
        if (!camera || !camera->getViewport()) return {};
        const osg::Matrixd toWindow =
            camera->getViewMatrix() * camera->getProjectionMatrix() * camera->getViewport()->computeWindowMatrix();
        const osg::Vec3d onWindow = centre * toWindow;
        return QPoint(int(onWindow.x()), view().height() - int(onWindow.y()));
    }

    // A picture of the view's window as the X server shows it.
    QImage viewPicture() {
        hvedCommand(L"redrawall");
        QCoreApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->grabWindow(view().winId()).toImage() : QImage();
    }

    // The colour at the centre of an entity once `wanted` holds for it:
    // the frame is drawn by another connection to the X server and the
    // camera a command set takes effect with the next frame, so both the
    // point and its pixels are read again until then. The last colour
    // after 20 s.
    template <class Wanted>
    QColor colourOnceItHolds(const DbObjectId& id, Wanted wanted) {
        QElapsedTimer clock;
        clock.start();
        QColor colour;
        do {
            const QImage picture = viewPicture();
            const QPoint at = projectedCentre(id);
            if (picture.valid(at)) colour = picture.pixelColor(at);
            if (wanted(colour)) break;
            QThread::msleep(20);
        } while (clock.elapsed() < 20000);
        return colour;
    }

    static bool isRed(const QColor& c) { return c.red() > 120 && c.green() < 90 && c.blue() < 90; }

    // A unit box added to the open model (its id; none when the model refused it).
    static DbObjectId addUnitBox() {
        auto* box = new HvSpBox();
        box->LengthX(1);
        box->LengthY(1);
        box->LengthZ(1);
        if (dbHostApplicationServices()->workingDatabase()->addKtDbEntity(box) != Vand::eOk) {
            delete box;
            return DbObjectId();
        }
        const DbObjectId id = box->objectId();
        box->close();
        return id;
    }

    // A red box in an empty model, framed in the view (its id).
    DbObjectId redBoxInView() {
        makeOneBoxModel();
        HvDbObjectIdArray ids;
        hvedDbGet(ids);
        EXPECT_EQ(ids.length(), 1);
        frame().OnCommand(32827);  // zoom to everything
        return ids.length() > 0 ? ids[0] : DbObjectId();
    }

    // The selection, as the view reads it.
    static int selectionSize() {
        HvDbObjectIdArray selected;
        hvedSSGet(selected);
        return selected.length();
    }

    // Takes every entity's highlight off (the program's own command for it
    // belongs to a module the test does not load).
    static void unhighlightAll() {
        HvDbObjectIdArray ids;
        hvedDbGet(ids);
        for (int32_t i = 0; i < ids.length(); ++i) {
            RkDbObject* object = nullptr;
            if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForWrite, false) != Vand::eOk) continue;
            RkDbEntity::cast(object)->unhighlight();
            object->close();
        }
    }

    static bool isVisible(const DbObjectId& id) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return false;
        auto* entity = RkDbEntity::cast(object);
        const bool visible = entity->visibility() == KtDb::kVisible;
        entity->close();
        return visible;
    }

    // The "样式" menu beside the tabs.
    QMenu* looksMenu() {
        for (platform::ui::RibbonElement* element : ribbon().findElementsById(0))
            if (element->text == L"样式")
                if (auto* button = qobject_cast<QToolButton*>(element->widget)) return button->menu();
        return nullptr;
    }

    std::shared_ptr<platform::ui::PopupMenuResponder> mMenus = std::make_shared<platform::ui::PopupMenuResponder>();
    std::unique_ptr<platform::ui::ScopedPopupMenuResponder> mScopedMenus;
};

// ---------------------------------------------------------------- printing

TEST_F(ShellWindowTest, CtrlPPrintsTheFrameworksBlankPageAfterThePrintDialog) {
    startWindow({TextOfPath(sampleProjectFile())});
    const fs::path pdf = mFolder / "printed.pdf";
    QPrinter& printer = mApp->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    mResponder->queueAnswer(platform::IDOK);
    pressShortcut(Qt::Key_P);
    ASSERT_EQ(mResponder->shown().size(), 1u);
    EXPECT_EQ(mResponder->shown()[0].className, "QPrintDialog");
    EXPECT_EQ(mResponder->shown()[0].caption, L"打印");
    // One page, as the framework prints a view whose drawing is empty:
    // nothing of the model is on it.
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_TRUE(allWhite(pdfPicture(pdf, mFolder.path())));
    EXPECT_EQ(printer.docName(), QStringLiteral("sample.hvp"));

    // A cancelled dialog prints nothing.
    fs::remove(pdf);
    mResponder->queueAnswer(platform::IDCANCEL);
    frame().OnCommand(57607);
    EXPECT_FALSE(fs::exists(pdf));
    // Direct printing asks nothing while the printer has a target, and asks
    // as printing does while it has none.
    mResponder->clear();
    frame().OnCommand(57608);
    EXPECT_TRUE(mResponder->shown().empty());
    EXPECT_EQ(pdfPages(pdf), 1);
    printer.setOutputFileName(QString());
    frame().OnCommand(57608);
    ASSERT_EQ(mResponder->shown().size(), 1u);
    EXPECT_EQ(mResponder->shown()[0].className, "QPrintDialog");
    // Print setup: the page setup of the same printer.
    mResponder->clear();
    frame().OnCommand(57606);
    ASSERT_EQ(mResponder->shown().size(), 1u);
    EXPECT_EQ(mResponder->shown()[0].className, "QPageSetupDialog");
    EXPECT_EQ(mResponder->shown()[0].caption, L"打印设置");
}

TEST_F(ShellWindowTest, ThePreviewTakesTheViewsPlaceAndRoutesPrintAndCloseThroughTheFrame) {
    startWindow({TextOfPath(sampleProjectFile())});
    const fs::path pdf = mFolder / "preview.pdf";
    QPrinter& printer = mApp->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    auto previewChecked = [this] {
        bool enabled = false, checked = false;
        EXPECT_TRUE(frame().commandState(57609, enabled, checked));
        return checked;
    };
    auto barButton = [this](const QString& text) -> QWidget* {
        for (QAction* action : frame().printPreview()->bar().actions())
            if (action->text() == text) return frame().printPreview()->bar().widgetForAction(action);
        return nullptr;
    };

    EXPECT_FALSE(previewChecked());
    frame().OnCommand(57609);
    ASSERT_TRUE(frame().inPrintPreview());
    PrintPreviewPane* preview = frame().printPreview();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(view().isVisible());
    EXPECT_TRUE(previewChecked());
    preview->pages().updatePreview();
    EXPECT_EQ(preview->pageCount(), 1);

    // Print inside the preview is posted to the frame as the preview's
    // print: the preview closes, then the print dialog asks.
    mResponder->queueAnswer(platform::IDOK);
    frame().OnCommand(57607);
    EXPECT_TRUE(frame().inPrintPreview());  // posted, not yet run
    platform::ui::processPendingEvents();
    EXPECT_FALSE(frame().inPrintPreview());
    EXPECT_TRUE(view().isVisible());
    ASSERT_EQ(mResponder->shown().size(), 1u);
    EXPECT_EQ(pdfPages(pdf), 1);

    // The preview's own buttons: close, and print (cancelled at the dialog).
    frame().OnCommand(57609);
    ASSERT_NE(barButton(QStringLiteral("关闭(&C)")), nullptr);
    QTest::mouseClick(barButton(QStringLiteral("关闭(&C)")), Qt::LeftButton);
    platform::ui::processPendingEvents();
    EXPECT_FALSE(frame().inPrintPreview());
    fs::remove(pdf);
    frame().OnCommand(57609);
    mResponder->queueAnswer(platform::IDCANCEL);
    QTest::mouseClick(barButton(QStringLiteral("打印(&P)...")), Qt::LeftButton);
    platform::ui::processPendingEvents();
    EXPECT_FALSE(frame().inPrintPreview());
    EXPECT_EQ(mResponder->shown().size(), 2u);
    EXPECT_FALSE(fs::exists(pdf));

    // Print preview again inside the preview closes it; so does closing the window.
    frame().OnCommand(57609);
    frame().OnCommand(57609);
    platform::ui::processPendingEvents();
    EXPECT_FALSE(frame().inPrintPreview());
    frame().OnCommand(57609);
    EXPECT_FALSE(frame().close());
    EXPECT_FALSE(frame().inPrintPreview());
    EXPECT_TRUE(frame().isVisible());
    EXPECT_FALSE(previewChecked());
}

// ---------------------------------------------------------------- looks

TEST_F(ShellWindowTest, EachLookHasItsOwnColoursCarriesTheRadioMarkAndIsRememberedAcrossStarts) {
    const QString styleBefore = QApplication::style()->name();
    startWindow();
    QMenu* menu = looksMenu();
    ASSERT_NE(menu, nullptr);
    auto menuAction = [menu](int index) { return menu->actions().value(index); };
    const int looks[] = {205, 206, 207, 208, 209, 210, 215, 216, 217, 218, 219};
    std::set<QRgb> windows;
    for (int look : looks) {
        if (look >= 215) {
            // A user picks it from the menu.
            ASSERT_NE(menuAction(look - 215), nullptr);
            menuAction(look - 215)->trigger();
            menu = looksMenu();
        } else {
            frame().OnCommand(look);
        }
        EXPECT_EQ(frame().applicationLook(), look);
        const QColor window = frame().palette().color(QPalette::Window);
        EXPECT_EQ(window, LookOfId(look).window) << look;
        EXPECT_EQ(frame().palette().color(QPalette::Highlight), LookOfId(look).highlight) << look;
        EXPECT_TRUE(windows.insert(window.rgb()).second) << "look " << look << " repeats another's colours";
        EXPECT_NE(frame().styleSheet().indexOf(LookOfId(look).button.name()), -1) << look;
        // The radio mark: the menu's current look only, in one exclusive group.
        for (int i = 0; i < 5; ++i) {
            QAction* action = menuAction(i);
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->isChecked(), 215 + i == look) << look << " item " << i;
            ASSERT_NE(action->actionGroup(), nullptr);
            EXPECT_TRUE(action->actionGroup()->isExclusive());
        }
        bool enabled = false, checked = false;
        EXPECT_TRUE(frame().commandState(look, enabled, checked));
        EXPECT_TRUE(checked);
    }
    // Another id keeps the Office 2007 style chosen last (aqua, 218, before Windows 7).
    frame().OnCommand(212);
    EXPECT_EQ(frame().palette().color(QPalette::Window), LookOfId(218).window);

    frame().OnCommand(217);
    frame().SetPanes(nullptr);
    EXPECT_EQ(mApp->ExitInstance(), 0);
    mApp.reset();
    EXPECT_EQ(QApplication::style()->name(), styleBefore);
    startWindow();
    EXPECT_EQ(frame().applicationLook(), 217);
    EXPECT_EQ(frame().palette().color(QPalette::Window), LookOfId(217).window);
    EXPECT_TRUE(looksMenu()->actions().value(2)->isChecked());
}

// ---------------------------------------------------------------- recent files

TEST_F(ShellWindowTest, RecentFilesShowInTheApplicationMenuAndReopenAndAMissingOneLeavesTheList) {
    const fs::path copy = mFolder / "copy.hvp";
    fs::copy_file(sampleProjectFile(), copy);
    startWindow();
    QMenu* menu = ribbon().applicationMenu();
    auto recentAction = [&menu](const fs::path& file) -> QAction* {
        for (QAction* action : menu->actions())
            if (action->data().toString().toStdWString() == TextOfPath(file)) return action;
        return nullptr;
    };
    auto hasSection = [&menu] {
        for (QAction* action : menu->actions())
            if (action->isSeparator() && action->text() == QStringLiteral("最近使用的文档")) return true;
        return false;
    };
    EXPECT_TRUE(hasSection());
    EXPECT_EQ(recentAction(sampleProjectFile()), nullptr);

    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(sampleProjectFile())));
    mResponder->queueAnswer(platform::IDNO);  // the save prompt of the second open
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(copy)));
    ASSERT_NE(recentAction(copy), nullptr);
    ASSERT_NE(recentAction(sampleProjectFile()), nullptr);
    EXPECT_EQ(recentAction(copy)->text(), QStringLiteral("&1 copy.hvp"));
    EXPECT_EQ(recentAction(sampleProjectFile())->text(), QStringLiteral("&2 sample.hvp"));
    EXPECT_EQ(recentAction(copy)->toolTip().toStdWString(), TextOfPath(copy));

    // Picking the sample opens it again (after the save prompt) and puts it first.
    mResponder->queueAnswer(platform::IDNO);
    recentAction(sampleProjectFile())->trigger();
    EXPECT_EQ(document().GetPathName(), TextOfPath(sampleProjectFile()));
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"sample.hvp - Strataview");
    EXPECT_EQ(mApp->recentFiles().front(), TextOfPath(sampleProjectFile()));
    EXPECT_EQ(recentAction(sampleProjectFile())->text(), QStringLiteral("&1 sample.hvp"));

    // A file that is gone: the message, off the list, the document as it was.
    fs::remove(copy);
    const int entities = entityCount();
    mResponder->clear();
    recentAction(copy)->trigger();
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"无法打开文件：" + TextOfPath(copy));
    EXPECT_EQ(recentAction(copy), nullptr);
    EXPECT_EQ(mApp->recentFiles(), std::vector<std::wstring>{TextOfPath(sampleProjectFile())});
    EXPECT_EQ(document().GetPathName(), TextOfPath(sampleProjectFile()));
    EXPECT_EQ(entityCount(), entities);
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"sample.hvp - Strataview");

    // The list outlives the program.
    frame().SetPanes(nullptr);
    EXPECT_EQ(mApp->ExitInstance(), 0);
    mApp.reset();
    startWindow();
    menu = ribbon().applicationMenu();
    ASSERT_NE(recentAction(sampleProjectFile()), nullptr);
    mResponder->clear();
    recentAction(sampleProjectFile())->trigger();  // an empty model: no save prompt
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(entityCount(), int(sampleProjectEntities().size()));
}

TEST_F(ShellWindowTest, TheTitleIsTheDocumentsAndTheProgramsAfterNewAndOpen) {
    startWindow();
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"无标题 - Strataview");
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(sampleProjectFile())));
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"sample.hvp - Strataview");
    mResponder->queueAnswer(platform::IDNO);
    pressShortcut(Qt::Key_N);
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"无标题 - Strataview");
    EXPECT_EQ(CStrataviewApp::GetDocString(0), L"Strataview");
    EXPECT_EQ(CStrataviewApp::GetDocString(1), L"");
    EXPECT_EQ(CStrataviewApp::GetDocString(4), L".hvp");
    EXPECT_EQ(CStrataviewApp::GetDocString(9), L"");
}

// ---------------------------------------------------------------- dropped files

// A file dragged from another program (a file manager) and dropped on the
// 3-D view: the steps of the drag reach the window as Qt delivers them from
// the X server, at the view's centre. Qt derives the action the source
// proposes from the keys held (Shift: a move). A source told that its file
// was moved may delete it, so the window takes every dropped file as a copy
// or a link; a source that offers only a move is refused and nothing opens.
TEST_F(ShellWindowTest, AFileDroppedOnTheWindowOpensAndItsSourceIsToldItWasCopiedNeverMoved) {
    startWindow();
    const fs::path file = mFolder / "dropped.hvp";
    fs::copy_file(sampleProjectFile(), file);
    struct Case {
        const char* what;
        Qt::DropActions offered;
        Qt::KeyboardModifiers held;
        Qt::DropAction proposed;
        Qt::DropAction reported;  // IgnoreAction: the drop is refused
    };
    const Case cases[] = {
        {"copy or move, Shift held", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, Qt::MoveAction,
         Qt::CopyAction},
        {"copy or move", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, Qt::CopyAction, Qt::CopyAction},
        {"move or link, Shift held", Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, Qt::MoveAction,
         Qt::LinkAction},
        {"move only", Qt::MoveAction, Qt::NoModifier, Qt::MoveAction, Qt::IgnoreAction},
    };
    QWindow* window = frame().windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = view().mapTo(&frame(), view().rect().center());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(document().OnNewDocument());
        document().SetPathName(L"", false);
        ASSERT_EQ(entityCount(), 0);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdWString(TextOfPath(file)))});
        const bool taken = c.reported != Qt::IgnoreAction;

        QDragEnterEvent enter(at, c.offered, &data, Qt::LeftButton, c.held);
        ASSERT_EQ(enter.proposedAction(), c.proposed);
        QApplication::sendEvent(window, &enter);
        EXPECT_EQ(enter.isAccepted(), taken);
        if (taken) EXPECT_EQ(enter.dropAction(), c.reported);
        QDragMoveEvent move(at + QPoint(5, 5), c.offered, &data, Qt::LeftButton, c.held);
        // As Qt does between the steps of a drag: the window's last answer
        // stands until it gives another.
        if (enter.isAccepted()) {
            move.setDropAction(enter.dropAction());
            move.accept();
        }
        QApplication::sendEvent(window, &move);
        EXPECT_EQ(move.isAccepted(), taken);
        if (taken) EXPECT_EQ(move.dropAction(), c.reported);
        QDropEvent drop(QPointF(at + QPoint(5, 5)), c.offered, &data, Qt::LeftButton, c.held);
        QApplication::sendEvent(window, &drop);
        platform::ui::processPendingEvents();
        EXPECT_EQ(drop.isAccepted(), taken);
        if (taken) EXPECT_EQ(drop.dropAction(), c.reported);

        EXPECT_EQ(document().GetPathName(), taken ? TextOfPath(file) : std::wstring());
        EXPECT_EQ(entityCount() > 0, taken);
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_TRUE(messageBoxes().empty());
}

// ---------------------------------------------------------------- roaming

// A roam still being recorded when the project is left is the project it
// was recorded over: it is ended with its own question before the save
// question, so a kept roam is saved with that project and never reaches the
// project that follows.
TEST_F(ShellWindowTest, ARoamRecordingWhenTheProjectIsLeftIsKeptWithThatProject) {
    enum class Leave { New, Open, Exit };
    struct Case {
        const char* name;
        Leave leave;
    };
    const Case cases[] = {{"新建", Leave::New}, {"打开", Leave::Open}, {"退出", Leave::Exit}};
    // The project opened is a copy: the save questions that follow must not reach the sample.
    const fs::path other = mFolder / "other.hvp";
    fs::copy_file(sampleProjectFile(), other);
    startWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame().show();
        makeOneBoxModel();
        document().SetPathName(L"", false);
        const fs::path saved = mFolder / (std::string("roamed-") + std::to_string(&c - cases) + ".hvp");
        frame().OnCommand(32837);  // roaming
        frame().OnCommand(33168);  // recording starts
        ASSERT_TRUE(view().roamRecording());

        mResponder->clear();
        // The file to open is chosen first; then come the roam question and
        // the roam's name, then the save question and the file to save to.
        if (c.leave == Leave::Open) mResponder->queueFileName(TextOfPath(other));
        mResponder->queueAnswer(platform::IDYES);
        mResponder->queueAction([](QDialog& shown) {
            auto* dialog = dynamic_cast<CRkBimRoamInfoDlg*>(&shown);
            if (!dialog) {
                ADD_FAILURE() << "not the roam's name: " << shown.windowTitle().toStdString();
                shown.done(platform::IDCANCEL);
                return;
            }
            static_cast<QLineEdit*>(dialog->item(CRkBimRoamInfoDlg::kNameId))->setText(QStringLiteral("北门"));
            platform::ui::clickItem(*dialog, platform::IDOK);
        });
        mResponder->queueAnswer(platform::IDYES);
        mResponder->queueFileName(TextOfPath(saved));
        switch (c.leave) {
        case Leave::New: pressShortcut(Qt::Key_N); break;
        case Leave::Open: pressShortcut(Qt::Key_O); break;
        case Leave::Exit: frame().OnCommand(57665); break;
        }
        platform::ui::processPendingEvents();

        EXPECT_FALSE(view().roamRecording());
        const std::vector<ShownDialog> boxes = messageBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, L"您是否需要保存本次漫游数据？");
        EXPECT_EQ(boxes[1].caption, L"文档已经修改");
        CRkRoamView* roams = panes().RoamPane();
        ASSERT_NE(roams, nullptr);
        if (c.leave == Leave::Exit) {
            EXPECT_FALSE(frame().isVisible());
        } else {
            // The project that follows holds no roam of the one left.
            for (int row = 0; row < roams->RowCount(); ++row) {
                EXPECT_NE(roams->RecordOf(row)->GetName(), L"北门");
            }
            if (c.leave == Leave::New) {
                EXPECT_EQ(roams->RowCount(), 0);
            }
            EXPECT_EQ(ReadXrecordText(kViewerDictionary, L"RoamXml").find(L"北门"), std::wstring::npos);
        }

        // The roam was saved with the project it was recorded over (what
        // the document holds now is not saved again).
        ASSERT_TRUE(fs::exists(saved));
        mResponder->clear();
        mResponder->queueAnswer(platform::IDNO);
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(saved)));
        ASSERT_EQ(roams->RowCount(), 1);
        EXPECT_EQ(roams->RecordOf(0)->GetName(), L"北门");
        frame().OnCommand(32837);  // roaming ends
    }

    // An open whose file dialog is cancelled leaves the project, and its
    // recording runs on.
    frame().show();
    makeOneBoxModel();
    document().SetPathName(L"", false);
    frame().OnCommand(32837);
    frame().OnCommand(33168);
    mResponder->clear();
    mResponder->queueFileName(std::nullopt);
    pressShortcut(Qt::Key_O);
    EXPECT_TRUE(view().roamRecording());
    EXPECT_TRUE(messageBoxes().empty());
    mResponder->queueAnswer(platform::IDNO);
    frame().OnCommand(33169);
    EXPECT_FALSE(view().roamRecording());
    EXPECT_EQ(messageBoxes().at(0).text, L"您是否需要保存本次漫游数据？");
}

// A roam named without a name would be dropped when the project is opened
// again: a recorded roam whose name is cleared in the roam dialog keeps the
// name the dialog offered, and a roam renamed to nothing keeps its name
// (its remarks change as typed). Both come back with the project.
TEST_F(ShellWindowTest, ARoamGivenNoNameKeepsTheOfferedOrOldNameAndComesBackWithTheProject) {
    const fs::path project = startOnSampleCopy();
    const auto typeIntoRoamDialog = [this](const wchar_t* name, const wchar_t* remarks) {
        mResponder->queueAction([name, remarks](QDialog& shown) {
            auto* dialog = dynamic_cast<CRkBimRoamInfoDlg*>(&shown);
            if (!dialog) {
                ADD_FAILURE() << "not the roam's name: " << shown.windowTitle().toStdString();
                shown.done(platform::IDCANCEL);
                return;
            }
            static_cast<QLineEdit*>(dialog->item(CRkBimRoamInfoDlg::kNameId))->setText(QString::fromWCharArray(name));
            static_cast<QLineEdit*>(dialog->item(CRkBimRoamInfoDlg::kRemarksId))
                ->setText(QString::fromWCharArray(remarks));
            platform::ui::clickItem(*dialog, platform::IDOK);
        });
    };
    frame().OnCommand(32837);  // roaming
    frame().OnCommand(33168);  // recording starts
    ASSERT_TRUE(view().roamRecording());
    mResponder->clear();
    mResponder->queueAnswer(platform::IDYES);  // "您是否需要保存本次漫游数据？"
    typeIntoRoamDialog(L"", L"北门");
    frame().OnCommand(33169);  // recording ends
    CRkRoamView* roams = panes().RoamPane();
    ASSERT_NE(roams, nullptr);
    ASSERT_EQ(roams->RowCount(), 1);
    EXPECT_EQ(roams->RecordOf(0)->GetName(), L"漫游");
    EXPECT_EQ(roams->List().topLevelItem(0)->text(1).toStdWString(), L"漫游");

    roams->List().topLevelItem(0)->setSelected(true);
    typeIntoRoamDialog(L"", L"南门");
    ASSERT_TRUE(roams->OnCommand(ID_ROAM_MODIFY));
    EXPECT_EQ(roams->RecordOf(0)->GetName(), L"漫游");
    EXPECT_EQ(roams->RecordOf(0)->GetRemarks(), L"南门");
    EXPECT_EQ(roams->List().topLevelItem(0)->text(1).toStdWString(), L"漫游");
    frame().OnCommand(32837);  // roaming ends

    pressShortcut(Qt::Key_S);
    mResponder->queueAnswer(platform::IDNO);  // the save prompt of the open
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
    ASSERT_EQ(roams->RowCount(), 1);
    EXPECT_EQ(roams->RecordOf(0)->GetName(), L"漫游");
    EXPECT_EQ(roams->RecordOf(0)->GetRemarks(), L"南门");
}

// ---------------------------------------------------------------- viewpoints

// The width-to-height ratio of the graphics camera's projection and of its
// viewport (0 when there is no camera).
std::pair<double, double> projectionAndViewportRatios() {
    // Read while no frame of another thread moves the camera.
    HvSceneChangeScope drawingHeld;
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    osg::Camera* camera = graphics && graphics->kernel() ? graphics->kernel()->getCamera() : nullptr;
    if (!camera || !camera->getViewport() || camera->getViewport()->height() <= 0) return {0, 0};
    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
    if (!camera->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar) || top <= bottom) return {0, 0};
    return {(right - left) / (top - bottom), camera->getViewport()->width() / camera->getViewport()->height()};
}

// Runs the event loop until `done` holds, at most 10 s; whether it held.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000) return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

// The model's entities whose "名称" starts with `prefix`.
std::vector<DbObjectId> entitiesNamedFrom(const std::wstring& prefix) {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::vector<DbObjectId> found;
    for (int32_t i = 0; i < ids.length(); ++i) {
        std::wstring name;
        if (GetEntityXDataText(ids[i], L"名称", name) && name.rfind(prefix, 0) == 0) found.push_back(ids[i]);
    }
    return found;
}

// A viewpoint shows what was saved, undistorted, whatever the shape of the
// view it is applied in: saved with the side panes shown and applied with
// them hidden (a wider view), and saved with them hidden and applied with
// them shown (a narrower one). Every borehole that showed when it was saved
// shows again. The panes are shown and hidden with the ribbon's check boxes,
// the viewpoint made with the pane's menu and applied with a click on it.
TEST_F(ShellWindowTest, AViewpointAppliedInAViewOfAnotherShapeShowsTheSavedViewUndistorted) {
    startOnSampleCopy();
    CrkBimViewPointView* viewpoints = panes().ViewPointPane();
    ASSERT_NE(viewpoints, nullptr);
    QTreeWidget& tree = viewpoints->Tree();
    const std::vector<DbObjectId> boreholes = entitiesNamedFrom(L"钻孔ZK");
    ASSERT_EQ(boreholes.size(), 6u);
    const auto boreholesInSight = [&] {
        return std::count_if(boreholes.begin(), boreholes.end(),
                             [&](const DbObjectId& id) { return view().rect().contains(projectedCentre(id)); });
    };
    const auto clickToggle = [this](int command) {
        auto* box = qobject_cast<QCheckBox*>(ribbon().findElementsById(command).front()->widget);
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    };
    const auto toggleSidePanes = [&] {
        const QSize before = view().size();
        for (int command : {32791, 32792, 32793}) clickToggle(command);
        EXPECT_TRUE(waitUntil([&] { return view().size() != before; }));
        // The camera takes the view's new shape with the next frame.
        hvedCommand(L"redrawall");
        EXPECT_TRUE(waitUntil([] {
            const auto [projection, viewport] = projectionAndViewportRatios();
            return std::abs(projection - viewport) < 1e-3 * viewport;
        }));
    };
    struct Case {
        const char* what;
        bool panesShownWhenSaved;
    };
    const Case cases[] = {{"saved with the panes, applied without", true},
                          {"saved without the panes, applied with them", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(panes().IsShown(DockingPanes::ClassTree), c.panesShownWhenSaved);
        frame().OnCommand(32827);  // the whole model in sight
        hvedCommand(L"redrawall");
        ASSERT_TRUE(waitUntil([&] { return boreholesInSight() == 6; }))
            << "a view of " << view().width() << "x" << view().height() << ", projection "
            << projectionAndViewportRatios().first << " in a viewport of " << projectionAndViewportRatios().second
            << ", " << boreholesInSight() << " boreholes in sight";
        // A new viewpoint of this camera, its name kept as offered.
        const int count = tree.topLevelItemCount();
        mMenus->queuePick(ID_VIEWPOINT_ADD);
        const QPoint empty(10, tree.viewport()->height() - 5);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, empty, tree.viewport()->mapToGlobal(empty));
        QApplication::sendEvent(tree.viewport(), &menu);
        ASSERT_EQ(tree.topLevelItemCount(), count + 1);
        QTreeWidgetItem* item = tree.topLevelItem(count);
        QLineEdit* label = nullptr;
        for (QLineEdit* editor : tree.viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) label = editor;
        ASSERT_NE(label, nullptr) << "the new viewpoint's name is not being edited";
        QTest::keyClick(label, Qt::Key_Return);
        ASSERT_EQ(item->text(0).left(2).toStdWString(), L"视点");

        toggleSidePanes();
        ASSERT_NE(panes().IsShown(DockingPanes::ClassTree), c.panesShownWhenSaved);
        // The camera elsewhere, then the viewpoint clicked.
        frame().OnCommand(32815);  // from the front
        hvedCommand(L"redrawall");
        tree.setCurrentItem(nullptr);
        tree.clearSelection();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
        EXPECT_TRUE(waitUntil([&] {
            const auto [projection, viewport] = projectionAndViewportRatios();
            return viewport > 0 && std::abs(projection - viewport) < 1e-3 * viewport && boreholesInSight() == 6;
        })) << "projection " << projectionAndViewportRatios().first << " in a view of "
            << projectionAndViewportRatios().second << ", " << boreholesInSight() << " boreholes in sight";
    }
}

// The graphics camera's view and projection matrices, one after the other.
std::vector<double> cameraMatrices() {
    // Read while no frame of another thread moves the camera.
    HvSceneChangeScope drawingHeld;
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    osg::Camera* camera = graphics && graphics->kernel() ? graphics->kernel()->getCamera() : nullptr;
    if (!camera) return {};
    std::vector<double> values;
    for (const osg::Matrixd& matrix : {camera->getViewMatrix(), camera->getProjectionMatrix()})
        values.insert(values.end(), matrix.ptr(), matrix.ptr() + 16);
    return values;
}

bool allFinite(const std::vector<double>& values) {
    return !values.empty() && std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Whether two cameras' matrices agree up to rounding (the projection is fitted
// to the view's field again with each frame).
bool sameCamera(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= 1e-6 * (1 + std::abs(b[i])))) return false;
    return true;
}

// A project whose stored viewpoints were damaged in one camera value (as a
// foreign writer or a damaged drawing leaves them; here loaded into the pane
// and saved with the project) opens with its model and
// all its viewpoints; a click on the damaged one leaves the view's camera as
// it was, finite, while the sound one still applies; and the open and the
// clicks write nothing back over the stored viewpoints.
TEST_F(ShellWindowTest, ADamagedViewpointOfAnOpenedProjectLeavesTheCameraAsItWas) {
    const fs::path project = startOnSampleCopy();
    CrkBimViewPointView* viewpoints = panes().ViewPointPane();
    ASSERT_NE(viewpoints, nullptr);
    QTreeWidget& tree = viewpoints->Tree();
    const auto pumpFrames = [] {
        hvedCommand(L"redrawall");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    };
    // Two viewpoints of two cameras, made with the pane's menu.
    for (int command : {32827, 32815}) {  // the whole model in sight, from the front
        frame().OnCommand(command);
        pumpFrames();
        mMenus->queuePick(ID_VIEWPOINT_ADD);
        const QPoint empty(10, tree.viewport()->height() - 5);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, empty, tree.viewport()->mapToGlobal(empty));
        QApplication::sendEvent(tree.viewport(), &menu);
        QLineEdit* label = nullptr;
        for (QLineEdit* editor : tree.viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) label = editor;
        ASSERT_NE(label, nullptr) << "the new viewpoint's name is not being edited";
        QTest::keyClick(label, Qt::Key_Return);
    }
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    const std::wstring sound = ReadXrecordText(kViewerDictionary, kViewpointXrecord);
    HvDbObjectIdArray entities;
    hvedDbGet(entities);
    const int32_t entityCount = entities.length();
    ASSERT_GT(entityCount, 0);

    struct Case {
        const wchar_t* element;
        const wchar_t* attribute;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"Org", L"x", L"nan"}, {L"Vdir", L"z", L"-inf"}, {L"Udir", L"y", L"1e999"}, {L"Hext", L"value", L"1e400"},
        {L"Vext", L"value", L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::wideToUtf8(std::wstring(c.element) + L"/@" + c.attribute + L" = " + c.text));
        // The second viewpoint damaged, kept in the project and the project opened again.
        platform::XmlDocument stored;
        ASSERT_TRUE(stored.loadXml(sound));
        const std::vector<platform::XmlElement> views = stored.selectNodes(L"/exchange/viewpoints/view");
        ASSERT_EQ(views.size(), 2u);
        platform::XmlElement damagedElement = views[1].selectSingleNode(c.element);
        ASSERT_TRUE(damagedElement);
        damagedElement.setAttribute(c.attribute, c.text);
        panes().LoadViewpointsXml(stored.xml());
        QTest::keyClick(&frame(), Qt::Key_S, Qt::ControlModifier);
        mResponder->clear();
        mResponder->queueAnswer(platform::IDNO);  // the save prompt of the open, if asked
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
        mResponder->clear();
        hvedDbGet(entities);
        EXPECT_EQ(entities.length(), entityCount) << "the model opened whole";
        ASSERT_EQ(tree.topLevelItemCount(), 2) << "every viewpoint listed";
        const std::wstring damaged = ReadXrecordText(kViewerDictionary, kViewpointXrecord);
        ASSERT_NE(damaged, sound);

        frame().OnCommand(32827);
        pumpFrames();
        const std::vector<double> before = cameraMatrices();
        ASSERT_TRUE(allFinite(before));
        QTreeWidgetItem* damagedItem = tree.topLevelItem(1);
        tree.setCurrentItem(nullptr);
        tree.clearSelection();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(damagedItem).center());
        pumpFrames();
        EXPECT_TRUE(sameCamera(cameraMatrices(), before)) << "the damaged viewpoint moved the camera";
        EXPECT_TRUE(allFinite(cameraMatrices()));

        // The sound viewpoint still applies: the camera from the front.
        frame().OnCommand(32815);
        pumpFrames();
        const std::vector<double> front = cameraMatrices();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(tree.topLevelItem(0)).center());
        EXPECT_TRUE(waitUntil([&] { return !sameCamera(cameraMatrices(), front); })) << "the sound viewpoint applied";
        EXPECT_TRUE(allFinite(cameraMatrices()));
        EXPECT_EQ(ReadXrecordText(kViewerDictionary, kViewpointXrecord), damaged) << "nothing written back unasked";
    }
}

// A camera path played on the main manipulator by the document's redraw
// worker: in each frame the worker draws, the frame's event handling (where
// a throw or a played path moves the camera) sets the next camera of the
// path, and the handler keeps every camera the manipulator then had, as it
// gives it back. Eye, centre and up all move from step to step, so that a
// camera made of two steps is none of the path's.
class CameraPathOnTheWorker : public osgGA::GUIEventHandler {
public:
    struct Camera {
        osg::Vec3d eye, centre, up;
    };

    explicit CameraPathOnTheWorker(osgGA::StandardManipulator* main)
        : mMain(main), mUserInterfaceThread(std::this_thread::get_id()) {
        Camera start;
        mMain->getTransformation(start.eye, start.centre, start.up);
        mCameras.push_back(start);
    }

    bool handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter&) override {
        if (event.getEventType() != osgGA::GUIEventAdapter::FRAME) return false;
        if (std::this_thread::get_id() == mUserInterfaceThread) return false;
        const int step = mSteps % 40;
        const double turn = 0.15 * step;
        const osg::Vec3d centre(-10.0 + 0.5 * step, -15.0, 1.0);
        const osg::Vec3d eye = centre + osg::Vec3d(std::cos(turn), std::sin(turn), 0.6) * 90.0;
        const osg::Vec3d up(0.3 * std::sin(2.0 * turn), 0.3 * std::cos(turn), 1.0);
        mMain->setTransformation(eye, centre, up);
        Camera had;
        mMain->getTransformation(had.eye, had.centre, had.up);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mCameras.push_back(had);
        }
        ++mSteps;
        return false;
    }

    int steps() const { return mSteps; }
    // Whether eye, target and up are those of one camera the path set (or
    // the camera before it).
    bool isOnThePath(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up) const {
        const auto near = [](const osg::Vec3d& a, double x, double y, double z) {
            return (a - osg::Vec3d(x, y, z)).length() < 1e-6 * (1.0 + a.length());
        };
        std::lock_guard<std::mutex> lock(mMutex);
        return std::any_of(mCameras.begin(), mCameras.end(), [&](const Camera& c) {
            return near(c.eye, eye.x, eye.y, eye.z) && near(c.centre, target.x, target.y, target.z) &&
                   near(c.up, up.x, up.y, up.z);
        });
    }

private:
    osgGA::StandardManipulator* mMain;
    const std::thread::id mUserInterfaceThread;
    std::atomic<int> mSteps{0};
    mutable std::mutex mMutex;
    std::vector<Camera> mCameras;
};

// The program's graphics view, through which a reader that takes the view's
// camera value by value lets the redraw worker draw a frame after the eye
// (waking it and waiting up to 200 ms for its frame), as the worker may at
// any moment. Everything else goes to the view as it is.
class FrameAfterTheEye : public RkGsView {
public:
    FrameAfterTheEye(RkGsView& view, const CameraPathOnTheWorker& path, HvRxDocClient& client)
        : mView(view), mPath(path), mClient(client) {}

    RkGePoint* eye(RkGePoint& eye) override {
        mView.eye(eye);
        const int before = mPath.steps();
        mClient.wake();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (mPath.steps() == before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (mPath.steps() != before) ++framesBetweenReads;
        return &eye;
    }
    int setView(const RkGePoint& e, const RkGePoint& t, const RkGeVector& u, double w, double h, int p) override {
        return mView.setView(e, t, u, w, h, p);
    }
    RkGePoint* viewCentre(RkGePoint& centre) override { return mView.viewCentre(centre); }
    int setViewCentre(const RkGePoint& centre) override { return mView.setViewCentre(centre); }
    RkGePoint* target(RkGePoint& target) override { return mView.target(target); }
    RkGeVector* upVector(RkGeVector& up) override { return mView.upVector(up); }
    double getViewValue1() override { return mView.getViewValue1(); }
    double getViewValue2() override { return mView.getViewValue2(); }
    void setViewValue1(double value) override { mView.setViewValue1(value); }
    void setViewValue2(double value) override { mView.setViewValue2(value); }
    int startRendering() override { return mView.startRendering(); }
    int home(double time) override { return mView.home(time); }
    void attachModel(RkGsModel* model) override { mView.attachModel(model); }
    int isPerspective() override { return mView.isPerspective(); }
    void zoomExtents(const RkGePoint& min, const RkGePoint& max) override { mView.zoomExtents(min, max); }
    void centerOnPoint(double x, double y, double z) override { mView.centerOnPoint(x, y, z); }
    void setFrustum(double l, double r, double b, double t, double n, double f) override {
        mView.setFrustum(l, r, b, t, n, f);
    }
    void frustum(double& l, double& r, double& b, double& t, double& n, double& f) override {
        mView.frustum(l, r, b, t, n, f);
    }
    void applyFrustum() override { mView.applyFrustum(); }
    void moveCameraBy(const RkGeVector& offset) override { mView.moveCameraBy(offset); }
    void setBlockColor(const uint32_t* colour) override { mView.setBlockColor(colour); }
    int setSkyBox(const wchar_t* folder) override { return mView.setSkyBox(folder); }
    void removeSkyBox() override { mView.removeSkyBox(); }
    void setCameraPathFile(const char* file) override { mView.setCameraPathFile(file); }
    void startPathRecording() override { mView.startPathRecording(); }
    bool cameraPathPoints(KtArray<RkGePoint>& points) override { return mView.cameraPathPoints(points); }
    void loadTravelPath(const char* file) override { mView.loadTravelPath(file); }
    void writeTravelPath(const char* file, const char* text) override { mView.writeTravelPath(file, text); }
    bool addToScene(RkGiDrawable* drawable, RkGsModel* model) override { return mView.addToScene(drawable, model); }
    void setUpOffscreenContext(const RkGsRect& rect) override { mView.setUpOffscreenContext(rect); }
    bool captureToFile(const wchar_t* path) override { return mView.captureToFile(path); }
    bool captureToFileAtSize(const wchar_t* path, int a, int b, const RkGsRect& rect) override {
        return mView.captureToFileAtSize(path, a, b, rect);
    }
    bool writeScene(const wchar_t* path) override { return mView.writeScene(path); }
    void openSceneFile() override { mView.openSceneFile(); }
    void exportPagedLod(const wchar_t* folder, int levels) override { mView.exportPagedLod(folder, levels); }
    void checkSelectionInterference() override { mView.checkSelectionInterference(); }

    // The captures in which the worker drew a frame between the reads.
    int framesBetweenReads = 0;

private:
    RkGsView& mView;
    const CameraPathOnTheWorker& mPath;
    HvRxDocClient& mClient;
};

// Viewpoints saved while the document's redraw worker plays a camera path:
// each keeps a camera the view actually had, its eye, target and up from
// one step of the path, never the eye of one frame and the target or up of
// the next. Saved with the viewpoint pane's menu while the worker is woken
// again and again, and taken by a reader that gives the worker every chance
// to draw between the eye and the rest of the camera.
TEST_F(ShellWindowTest, AViewpointSavedWhileTheWorkerMovesTheCameraIsOneCameraOfThePath) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    CrkBimViewPointView* viewpoints = panes().ViewPointPane();
    ASSERT_NE(viewpoints, nullptr);
    QTreeWidget& tree = viewpoints->Tree();
    HvRxDocClient* client = hvCurrentDocClient();
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_TRUE(client && graphics && graphics->kernel());
    RkVnOsgViewKernelGs& kernel = *graphics->kernel();
    osg::ref_ptr<CameraPathOnTheWorker> path;
    {
        // The handler list changes, and the manipulator is read, while no frame runs.
        HvSceneChangeScope drawingHeld;
        ASSERT_TRUE(kernel.cameraManipulatorIsMain());
        auto* main = dynamic_cast<osgGA::StandardManipulator*>(kernel.getCameraManipulator());
        ASSERT_NE(main, nullptr);
        path = new CameraPathOnTheWorker(main);
        kernel.addEventHandler(path.get());
    }
    const auto onThePath = [&](const CRkViewPointData& record) {
        const RkGePoint target(record.Org.x - record.Vdir.x, record.Org.y - record.Vdir.y,
                               record.Org.z - record.Vdir.z);
        return path->isOnThePath(record.Org, target, record.Udir);
    };
    const auto describe = [](const CRkViewPointData& record) {
        std::ostringstream text;
        text << "eye " << record.Org.x << "," << record.Org.y << "," << record.Org.z << " direction "
             << record.Vdir.x << "," << record.Vdir.y << "," << record.Vdir.z << " up " << record.Udir.x << ","
             << record.Udir.y << "," << record.Udir.z;
        return text.str();
    };

    // Saved with the pane's menu, the worker drawing the path meanwhile.
    const QPoint empty(10, tree.viewport()->height() - 5);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int stepsBefore = path->steps();
        for (int w = 0; w < 1000 && path->steps() < stepsBefore + 3; ++w) {
            client->wake();
            QThread::msleep(5);
        }
        client->wake();
        const int count = tree.topLevelItemCount();
        mMenus->queuePick(ID_VIEWPOINT_ADD);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, empty, tree.viewport()->mapToGlobal(empty));
        QApplication::sendEvent(tree.viewport(), &menu);
        ASSERT_EQ(tree.topLevelItemCount(), count + 1);
        for (QLineEdit* editor : tree.viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible()) QTest::keyClick(editor, Qt::Key_Return);
        platform::ui::processPendingEvents();
        const CRkViewPointData* record = CrkBimViewPointView::RecordOf(tree.topLevelItem(count));
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(onThePath(*record)) << describe(*record);
    }
    EXPECT_GE(path->steps(), 12) << "the worker did not play the path";

    // Taken with a frame of the worker let in after the eye.
    FrameAfterTheEye reader(*graphics, *path, *client);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CRkViewPointData record;
        CaptureViewPoint(record, &reader);
        EXPECT_TRUE(onThePath(record)) << describe(record);
    }
    EXPECT_EQ(reader.framesBetweenReads, 0) << "the worker drew while the camera was being read";

    {
        HvSceneChangeScope drawingHeld;
        kernel.removeEventHandler(path.get());
    }
}

// ---------------------------------------------------------------- panes

// The panes through a visit to the roaming category and back, as the user
// goes there with the ribbon's "漫游" and comes back with a click on the
// "常用" tab: the panes the roaming hid come back, and one the user had
// closed with its own close button stays closed, its check box clear, until
// the check box shows it again.
TEST_F(ShellWindowTest, APaneClosedByTheUserStaysClosedThroughRoamingAndBack) {
    startOnSampleCopy();
    ASSERT_EQ(panes().Group().Mode(), PaneGroup::kModeNormal);
    const auto visibleWidget = [this](int id) -> QWidget* {
        for (platform::ui::RibbonElement* element : ribbon().findElementsById(id))
            if (element->widget && element->widget->isVisible()) return element->widget;
        return nullptr;
    };
    const auto clickTab = [this](const wchar_t* title) {
        for (QTabBar* tabs : ribbon().findChildren<QTabBar*>())
            for (int index = 0; index < tabs->count(); ++index)
                if (tabs->tabText(index) == QString::fromWCharArray(title) && tabs->isVisible())
                    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    };
    const auto propertiesToggle = [&] { return qobject_cast<QCheckBox*>(visibleWidget(32793)); };
    using Kind = DockingPanes::Kind;
    const auto shown = [this](std::initializer_list<Kind> kinds) {
        std::vector<bool> states;
        for (Kind kind : kinds) states.push_back(panes().IsShown(kind));
        return states;
    };
    const std::initializer_list<Kind> kinds = {DockingPanes::ClassTree, DockingPanes::ComponentList,
                                               DockingPanes::Properties, DockingPanes::Viewpoints,
                                               DockingPanes::Roaming};

    // The properties closed with their own close button.
    QDockWidget* properties = panes().Dock(DockingPanes::Properties);
    auto* close = properties->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    ASSERT_TRUE(properties->isHidden());
    ASSERT_NE(propertiesToggle(), nullptr);
    EXPECT_FALSE(propertiesToggle()->isChecked());

    // Roaming shows the roaming list and the viewpoints only.
    QWidget* roam = visibleWidget(33118);
    ASSERT_NE(roam, nullptr);
    QTest::mouseClick(roam, Qt::LeftButton, {}, QPoint(8, roam->height() / 2));
    ASSERT_EQ(panes().Group().Mode(), PaneGroup::kModeRoam);
    EXPECT_EQ(shown(kinds), (std::vector<bool>{false, false, false, true, true}));

    // Back: what roaming hid is back, the closed properties are not.
    clickTab(L"常用");
    ASSERT_EQ(panes().Group().Mode(), PaneGroup::kModeNormal);
    EXPECT_EQ(shown(kinds), (std::vector<bool>{true, true, false, true, false}));
    ASSERT_NE(propertiesToggle(), nullptr);
    EXPECT_FALSE(propertiesToggle()->isChecked());
    QTest::mouseClick(propertiesToggle(), Qt::LeftButton, {}, propertiesToggle()->rect().center());
    EXPECT_TRUE(panes().IsShown(DockingPanes::Properties));
    EXPECT_TRUE(propertiesToggle()->isChecked());
    // Shown again, they go with roaming and come back with it once more.
    QTest::mouseClick(visibleWidget(33118), Qt::LeftButton, {}, QPoint(8, roam->height() / 2));
    EXPECT_FALSE(panes().IsShown(DockingPanes::Properties));
    clickTab(L"常用");
    EXPECT_EQ(shown(kinds), (std::vector<bool>{true, true, true, true, false}));
}

// ---------------------------------------------------------------- roams

// The roam pane's "导入" in the main window: a roam exchange file adds its
// roams; a file that is no such file, or holds no named roam, adds nothing
// and says so. The pane is shown with the ribbon's check box and its menu
// asked for beside the rows.
TEST_F(ShellWindowTest, ARoamImportAddsTheFilesRoamsOrSaysItReadNone) {
    startOnSampleCopy();
    CRkRoamView* roams = panes().RoamPane();
    ASSERT_NE(roams, nullptr);
    auto* toggle = qobject_cast<QCheckBox*>(ribbon().findElementsById(33033).front()->widget);
    ASSERT_NE(toggle, nullptr);
    if (!toggle->isChecked()) QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    ASSERT_TRUE(panes().IsShown(DockingPanes::Roaming));
    const auto writeFile = [this](const char* name, const std::string& text) {
        std::ofstream(mFolder / name, std::ios::binary) << text;
        return TextOfPath(mFolder / name);
    };
    const std::string roamsHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?><exchange><Roams>";
    struct Case {
        const char* what;
        std::string text;
        bool added;
    };
    const Case cases[] = {
        {"not XML", "this is no roam file", false},
        {"cut short", roamsHead + "<roam name=\"北门\"", false},
        {"another XML file", "<?xml version=\"1.0\"?><project><item/></project>", false},
        {"no named roam", roamsHead + "<roam name=\"\" id=\"11111111-1111-1111-1111-111111111111\"/></Roams></exchange>",
         false},
        {"two roams", roamsHead + "<roam name=\"北门\" id=\"11111111-1111-1111-1111-111111111111\" data=\" 1 2\" "
                                  "remarks=\"\"/><roam name=\"南门\" id=\"22222222-2222-2222-2222-222222222222\" "
                                  "data=\" 3 4\" remarks=\"r\"/></Roams></exchange>",
         true},
    };
    QWidget* rows = roams->List().viewport();
    // 导入 of the menu beside the rows, given a file holding `text`.
    const auto importThroughTheMenu = [&](const std::string& text) {
        mResponder->clear();
        mMenus->queuePick(ID_ROAM_IMPORT);
        mResponder->queueFileName(writeFile("import.xml", text));
        const QPoint beside(10, rows->height() - 5);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, beside, rows->mapToGlobal(beside));
        QApplication::sendEvent(rows, &menu);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = roams->RowCount();
        importThroughTheMenu(c.text);
        ASSERT_FALSE(mMenus->shown().empty());
        EXPECT_EQ(mMenus->shown().back().items.size(), 1u) << "beside the rows only 导入";
        ASSERT_FALSE(mResponder->shown().empty());
        EXPECT_EQ(mResponder->shown().front().file.title, L"导入漫游数据文件");
        const std::vector<ShownDialog> boxes = messageBoxes();
        if (c.added) {
            EXPECT_EQ(roams->RowCount(), before + 2);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(roams->RowCount(), before);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, L"读取漫游数据错误。");
        }
    }
    ASSERT_EQ(roams->RowCount(), 2);
    EXPECT_EQ(roams->List().topLevelItem(0)->text(1).toStdWString(), L"北门");
    EXPECT_EQ(roams->List().topLevelItem(1)->text(1).toStdWString(), L"南门");

    // Roam files as other writers make them read as the program's own: one
    // roam "西门" with the remarks "a&b" and the path " 5 6" each time.
    const std::string foreignRoam = "<roam remarks='a&amp;b' data=' 5 6' id='33333333-3333-3333-3333-333333333333' "
                                    "name='&#x897F;&#38376;'/>";
    const Case foreign[] = {
        {"a byte order mark, CRLF line ends, single quotes, attributes in another order, character references",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<exchange>\r\n  <Roams>\r\n    " + foreignRoam +
             "\r\n  </Roams>\r\n</exchange>\r\n",
         true},
        {"GBK bytes under a GB2312 declaration",
         "<?xml version=\"1.0\" encoding=\"GB2312\"?><exchange><Roams><roam name=\"" + platform::wideToGbk(L"西门") +
             "\" id=\"33333333-3333-3333-3333-333333333333\" data=\" 5 6\" remarks=\"a&amp;b\"/></Roams></exchange>",
         true},
        {"no declaration", "<exchange><Roams>" + foreignRoam + "</Roams></exchange>", true},
    };
    for (const Case& c : foreign) {
        SCOPED_TRACE(c.what);
        const int before = roams->RowCount();
        importThroughTheMenu(c.text);
        EXPECT_TRUE(messageBoxes().empty());
        ASSERT_EQ(roams->RowCount(), before + 1);
        const RoamPathData* added = roams->RecordOf(before);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetName(), L"西门");
        EXPECT_EQ(added->GetRemarks(), L"a&b");
        EXPECT_EQ(added->GetPathData(), L" 5 6");
    }
}

// ---------------------------------------------------------------- saving

// The GUID text of an entity; a failure when it has none.
std::wstring entityGuid(const DbObjectId& id) {
    std::wstring guid;
    EXPECT_TRUE(GetEntityXDataText(id, kGuidApplication, guid));
    return guid;
}

// The GUID texts of the model's entities that `keep` accepts (all when it is
// empty), sorted.
std::vector<std::wstring> entityGuids(const std::function<bool(const DbObjectId&)>& keep = {}) {
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    std::vector<std::wstring> guids;
    for (int32_t i = 0; i < ids.length(); ++i) {
        if (keep && !keep(ids[i])) continue;
        guids.push_back(entityGuid(ids[i]));
    }
    std::sort(guids.begin(), guids.end());
    return guids;
}

// The GUID texts of a class's entities, sorted.
std::vector<std::wstring> classGuids(const QTreeWidgetItem* item) {
    const TreeItemRecord* record = item ? RecordOfItem(item) : nullptr;
    if (!record) return {};
    return entityGuids([record](const DbObjectId& id) { return record->entities.count(id) > 0; });
}

// The GUID texts of the model's invisible entities, sorted.
std::vector<std::wstring> hiddenEntityGuids() {
    return entityGuids([](const DbObjectId& id) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return false;
        const bool hidden = RkDbEntity::cast(object)->visibility() != KtDb::kVisible;
        object->close();
        return hidden;
    });
}

// A text as the model file holds it (UTF-16LE).
std::string fileText(const std::wstring& text) {
    std::string bytes;
    for (wchar_t unit : text) {
        bytes.push_back(char(unit & 0xFF));
        bytes.push_back(char((unit >> 8) & 0xFF));
    }
    return bytes;
}

TEST_F(ShellWindowTest, CtrlSSavesTheFileNamedOnTheCommandLineWhereItIs) {
    const fs::path project = startOnSampleCopy();
    EXPECT_EQ(frame().windowTitle().toStdWString(), L"project.hvp - Strataview");
    EXPECT_TRUE(mApp->recentFiles().empty());
    const int opened = entityCount();
    ASSERT_FALSE(addUnitBox().isNull());

    // No name is asked for: the file opened is written, and nothing else.
    mResponder->clear();
    pressShortcut(Qt::Key_S);
    EXPECT_TRUE(mResponder->shown().empty());
    EXPECT_FALSE(fs::exists(fs::current_path() / "project.hvp"));
    for (const auto& entry : fs::directory_iterator(mFolder.path()))
        EXPECT_TRUE(entry.path() == project || entry.is_directory()) << entry.path();
    EXPECT_TRUE(mApp->recentFiles().empty());

    // The save prompt names the file, and what was saved reads back.
    mResponder->queueAnswer(platform::IDNO);
    pressShortcut(Qt::Key_N);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"是否保存文档：" + TextOfPath(project));
    EXPECT_EQ(entityCount(), 0);
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
    EXPECT_EQ(entityCount(), opened + 1);
}

// The whole bytes of a file (empty when it cannot be read).
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lowers this process's file-size limit for its lifetime: a write past it
// fails as it does for a user whose limit the system sets.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        mOk = getrlimit(RLIMIT_FSIZE, &mOld) == 0;
        rlimit lowered = mOld;
        lowered.rlim_cur = bytes;
        mOk = mOk && setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~ScopedFileSizeLimit() {
        if (mOk) setrlimit(RLIMIT_FSIZE, &mOld);
    }
    bool ok() const { return mOk; }

private:
    rlimit mOld{};
    bool mOk = false;
};

// A save the file system refuses (the file would pass the process's size
// limit, the project's folder was taken away while it was open, or the user
// made the file read-only, which keeps it even from root) ends in a message
// that says why, with the file as it was, nothing left beside it, the cause
// in the log, the program running and the model still open; once the cause
// is gone the same save writes it.
TEST_F(ShellWindowTest, ASaveTheFileSystemRefusesSaysWhyKeepsTheFileAndTheModelAndWorksOnceAllowed) {
    enum class Cause { SizeLimit, FolderGone, ReadOnly };
    const struct {
        Cause cause;
        const char* name;
        const wchar_t* reason;
        std::string logged;
    } cases[] = {
        {Cause::SizeLimit, "size limit", L"文件超过了系统允许的大小。", std::strerror(EFBIG)},
        {Cause::FolderGone, "folder gone", L"文件夹不存在。", std::strerror(ENOENT)},
        {Cause::ReadOnly, "read-only", L"没有写入该文件夹或文件的权限。", "the file is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = mFolder / "projects";
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path project = folder / "project.hvp";
        fs::copy_file(sampleProjectFile(), project);
        const std::string before = fileBytes(project);
        if (!mApp) startWindow({TextOfPath(project)});
        else {
            mResponder->queueAnswer(platform::IDNO);  // the save prompt of the open
            ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
        }
        const int opened = entityCount();
        ASSERT_FALSE(addUnitBox().isNull());

        mResponder->clear();
        {
            std::optional<ScopedFileSizeLimit> limit;
            switch (c.cause) {
            case Cause::SizeLimit:
                limit.emplace(rlim_t(before.size() / 2));
                ASSERT_TRUE(limit->ok());
                break;
            case Cause::FolderGone: fs::remove_all(folder); break;
            case Cause::ReadOnly: fs::permissions(project, fs::perms(0444)); break;
            }
            pressShortcut(Qt::Key_S);
        }
        ASSERT_EQ(messageBoxes().size(), 1u);
        EXPECT_EQ(messageBoxes()[0].text,
                  L"无法保存文件：" + TextOfPath(project) + L"\n" + c.reason + L"\n原有文件保持不变。");
        const std::string log = fileBytes(mApp->logger()->FilePath());
        EXPECT_NE(log.find("cannot save " + project.string() + ": " + c.logged), std::string::npos) << log;
        if (c.cause == Cause::FolderGone) {
            EXPECT_FALSE(fs::exists(folder));
            fs::create_directories(folder);
        } else {
            EXPECT_EQ(fileBytes(project), before);
            for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path(), project);
        }
        if (c.cause == Cause::ReadOnly) {
            EXPECT_EQ(fs::status(project).permissions() & fs::perms::all, fs::perms(0444));
            fs::permissions(project, fs::perms(0644));
        }
        EXPECT_EQ(entityCount(), opened + 1);
        EXPECT_EQ(frame().windowTitle().toStdWString(), L"project.hvp - Strataview");

        mResponder->clear();
        pressShortcut(Qt::Key_S);
        EXPECT_TRUE(messageBoxes().empty());
        mResponder->queueAnswer(platform::IDNO);
        pressShortcut(Qt::Key_N);
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
        EXPECT_EQ(entityCount(), opened + 1);
    }
}

// "另存为" chosen from the application menu onto a file the user made
// read-only: the failed-save message, that file as it was (bytes and mode),
// the document's own file untouched and its path kept. Another name saves.
TEST_F(ShellWindowTest, SaveAsOntoAReadOnlyFileKeepsThatFileAndTheDocumentsPath) {
    const fs::path project = startOnSampleCopy();
    ASSERT_FALSE(addUnitBox().isNull());
    const fs::path kept = mFolder / "kept.hvp";
    fs::remove(kept);
    { std::ofstream(kept, std::ios::binary) << "the user's own project"; }
    fs::permissions(kept, fs::perms(0444));
    const std::string projectBytes = fileBytes(project);
    // The menu is rebuilt when the recent files change: its item is looked up each time.
    const auto chooseSaveAs = [this] {
        for (QAction* action : ribbon().applicationMenu()->actions())
            if (action->text().startsWith(QStringLiteral("另存为"))) return action->trigger();
        ADD_FAILURE() << "no 另存为 in the application menu";
    };

    mResponder->clear();
    mResponder->queueFileName(TextOfPath(kept));
    chooseSaveAs();
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text,
              L"无法保存文件：" + TextOfPath(kept) + L"\n没有写入该文件夹或文件的权限。\n原有文件保持不变。");
    EXPECT_EQ(fileBytes(kept), "the user's own project");
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms(0444));
    EXPECT_EQ(fileBytes(project), projectBytes);
    EXPECT_EQ(document().GetPathName(), TextOfPath(project));
    for (const auto& entry : fs::directory_iterator(mFolder.path()))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();

    const fs::path other = mFolder / "other.hvp";
    fs::remove(other);
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(other));
    chooseSaveAs();
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(document().GetPathName(), TextOfPath(other));
    EXPECT_GT(fs::file_size(other), 0u);
    fs::permissions(kept, fs::perms(0644));
}

// The save question has only 是 and 否: Escape and the window's close leave
// it open, as on Windows, and never answer 否 (which replaced the modified
// project unsaved). Left open, the test's run of the box presses its default, 是.
TEST_F(ShellWindowTest, EscapeOrClosingTheSaveQuestionNeitherAnswersNoNorDropsTheChanges) {
    const fs::path project = startOnSampleCopy();
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    for (int i = 1; i < ribbon().categoryCount(); ++i)
        if (ribbon().category(i)->title() == L"编辑") ribbon().setActiveCategory(ribbon().category(i));
    const struct {
        const wchar_t* className;
        bool close;  // the window's close instead of Escape
    } cases[] = {{L"钻孔", false}, {L"地表", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close ? "closed" : "Escape");
        // The user deletes a class's entities, then asks for a new project.
        QTreeWidgetItem* item = clickClass(c.className);
        ASSERT_NE(item, nullptr);
        const size_t deleted = classGuids(item).size();
        ASSERT_GT(deleted, 0u);
        const size_t before = entityGuids().size();
        mResponder->clear();
        mResponder->queueAnswer(platform::IDYES);  // "删除不可恢复，您确定更要继续吗？"
        QTest::keyClick(&tree, Qt::Key_Delete);
        ASSERT_EQ(entityGuids().size(), before - deleted);
        bool openAfter = false;
        mResponder->queueAction([&c, &openAfter](QDialog& question) {
            if (c.close) {
                question.close();
            } else {
                QTest::keyClick(&question, Qt::Key_Escape);
            }
            QCoreApplication::processEvents();
            openAfter = question.isVisible();
        });
        pressShortcut(Qt::Key_N);
        ASSERT_EQ(messageBoxes().size(), 2u);
        EXPECT_EQ(messageBoxes()[1].text, L"是否保存文档：" + TextOfPath(project));
        EXPECT_TRUE(openAfter);
        EXPECT_EQ(messageBoxes()[1].result, platform::IDYES);
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
        EXPECT_EQ(entityGuids().size(), before - deleted) << "the deletion was saved";
    }
}

TEST_F(ShellWindowTest, WhatTheUserDeletedIsNotSavedAndOpeningAndSavingAgainKeepsTheFilesSize) {
    const fs::path project = startOnSampleCopy();
    const std::vector<std::wstring> before = entityGuids();

    // The class "钻孔" is clicked in the tree and its entities deleted with the
    // Delete key, in structure editing (the category "编辑").
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    for (int i = 1; i < ribbon().categoryCount(); ++i)
        if (ribbon().category(i)->title() == L"编辑") ribbon().setActiveCategory(ribbon().category(i));
    QTreeWidgetItem* boreholes = clickClass(L"钻孔");
    ASSERT_NE(boreholes, nullptr);
    const std::vector<std::wstring> deleted = classGuids(boreholes);
    ASSERT_FALSE(deleted.empty());
    ASSERT_EQ(panes().ComponentIdSet()->length(), int(deleted.size()));
    mResponder->clear();
    mResponder->queueAnswer(platform::IDYES);  // "删除不可恢复，您确定更要继续吗？"
    QTest::keyClick(&tree, Qt::Key_Delete);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].caption, L"删除提示");
    std::vector<std::wstring> kept;
    std::set_difference(before.begin(), before.end(), deleted.begin(), deleted.end(), std::back_inserter(kept));
    ASSERT_EQ(entityGuids(), kept);

    pressShortcut(Qt::Key_S);
    // Neither the entities nor any mention of them are in the file.
    const std::string saved = readTestFile(project);
    for (const std::wstring& guid : deleted) EXPECT_EQ(saved.find(fileText(guid)), std::string::npos);
    for (const std::wstring& guid : kept) EXPECT_NE(saved.find(fileText(guid)), std::string::npos);

    // Opened and saved again and again, the file holds the same and stays as large.
    const uintmax_t size = fs::file_size(project);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        mResponder->clear();
        mResponder->queueFileName(TextOfPath(project));
        mResponder->queueAnswer(platform::IDNO);  // the save prompt
        pressShortcut(Qt::Key_O);
        ASSERT_EQ(messageBoxes().size(), 1u);
        EXPECT_EQ(messageBoxes()[0].caption, L"文档已经修改");
        ASSERT_EQ(document().GetPathName(), TextOfPath(project));
        EXPECT_EQ(entityGuids(), kept);
        pressShortcut(Qt::Key_S);
        EXPECT_EQ(fs::file_size(project), size);
    }
}

// A class merged into another with the tree's "选中合并" leaves its entities
// to that class: a copy of one of them joins the class the tree shows it in,
// and comes back there with the project. The copy joined no class before
// (the merged class's record, no longer in the tree, was found first), so
// the class tree never showed it.
TEST_F(ShellWindowTest, ACopyOfAnEntityOfAMergedClassJoinsTheClassItWasMergedInto) {
    const fs::path project = startOnSampleCopy();
    for (int i = 1; i < ribbon().categoryCount(); ++i)
        if (ribbon().category(i)->title() == L"编辑") ribbon().setActiveCategory(ribbon().category(i));
    ASSERT_EQ(panes().ClassPane()->DisplayMode(), 1);
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    auto labelPoint = [&tree](const wchar_t* name) {
        QTreeWidgetItem* item = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), name);
        EXPECT_NE(item, nullptr) << platform::wideToUtf8(name);
        return item ? tree.visualItemRect(item).topLeft() + QPoint(8, 5) : QPoint();
    };
    // 钻孔 moved to the first place (Ctrl+Home), then 地表 and 钻孔 selected
    // (a click, then a Shift-click) and merged into 钻孔, the first of them.
    ASSERT_NE(clickClass(L"钻孔"), nullptr);
    QTest::keyClick(&tree, Qt::Key_Home, Qt::ControlModifier);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, labelPoint(L"地表"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ShiftModifier, labelPoint(L"钻孔"));
    ASSERT_EQ(tree.GetSelectedCount(), 2u);
    const std::vector<std::wstring> ground = classGuids(CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"地表"));
    const std::vector<std::wstring> boreholes = classGuids(CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"钻孔"));
    ASSERT_EQ(ground.size(), 1u);
    mMenus->queuePick(ID_TREE_MERGE);
    const QPoint onBoreholes = labelPoint(L"钻孔");
    QTest::mousePress(tree.viewport(), Qt::RightButton, {}, onBoreholes);
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, onBoreholes);
    ASSERT_EQ(mMenus->shown().size(), 1u);
    ASSERT_EQ(CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"地表"), nullptr);
    QTreeWidgetItem* merged = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"钻孔");
    ASSERT_NE(merged, nullptr);
    std::vector<std::wstring> members = boreholes;
    members.insert(members.end(), ground.begin(), ground.end());
    std::sort(members.begin(), members.end());
    ASSERT_EQ(classGuids(merged), members);

    // The ground surface, listed and clicked in the component list, is copied 100 m east.
    const DbObjectId surface = EntityGuidIndex::Instance().FindEntity(ground[0]);
    ASSERT_FALSE(surface.isNull());
    HvDbObjectIdArray listed;
    listed.append(surface);
    frame().RelayEntitySet(EntitySetMessage{&listed, ES_SELECT, 1}, nullptr);
    CComponentViewList& list = panes().ComponentPane()->List();
    ASSERT_EQ(list.topLevelItemCount(), 1);
    unhighlightAll();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(0)).center());
    ASSERT_EQ(selectionSize(), 1);
    const std::vector<std::wstring> before = entityGuids();
    mResponder->queueAction([](QDialog& dialog) {
        EXPECT_TRUE(platform::ui::typeIntoItem(dialog, placement_ids::kMoveAngleX, L"100"));
        EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
    });
    frame().OnCommand(32860);  // 复制
    std::vector<std::wstring> copies;
    const std::vector<std::wstring> after = entityGuids();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(copies));
    ASSERT_EQ(copies.size(), 1u);
    members.push_back(copies[0]);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(classGuids(merged), members);

    pressShortcut(Qt::Key_S);
    mResponder->queueAnswer(platform::IDNO);  // the save prompt of the open
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
    QTreeWidgetItem* reopened = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"钻孔");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(classGuids(reopened), members);
    // A click on the class selects the copy with the others.
    unhighlightAll();
    ASSERT_NE(clickClass(L"钻孔"), nullptr);
    EXPECT_EQ(selectionSize(), int(members.size()));
}

// A class renamed in the properties pane keeps its entities through a save
// and an open; a name cleared there is refused, as the tree's own label edit
// refuses it (a class without a name would not come back with the drawing).
TEST_F(ShellWindowTest, AClassRenamedInThePropertiesPaneComesBackWithItsEntitiesAndAnEmptyNameIsRefused) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* kept;
    };
    const Case cases[] = {{L"", L"地层"}, {L"岩土层", L"岩土层"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::wideToUtf8(c.typed));
        const fs::path project = startOnSampleCopy();
        CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
        // The class is clicked on its label; the properties pane shows it.
        QTreeWidgetItem* strata = clickClass(L"地层");
        ASSERT_NE(strata, nullptr);
        const std::vector<std::wstring> members = classGuids(strata);
        ASSERT_FALSE(members.empty());
        CPropertiesWnd* properties = panes().PropertiesPane();
        ASSERT_NE(properties, nullptr);
        ASSERT_EQ(properties->Mode(), CPropertiesWnd::kClassificationMode);
        PropertyGridProperty* name = properties->Grid().findItemByName(QStringLiteral("名称"));
        ASSERT_NE(name, nullptr);
        ASSERT_EQ(name->value().toString().toStdWString(), L"地层");
        ASSERT_TRUE(properties->Grid().commitEdit(*name, QString::fromWCharArray(c.typed)));
        platform::ui::processPendingEvents();
        EXPECT_EQ(strata->text(0).toStdWString(), c.kept);
        EXPECT_EQ(RecordOfItem(strata)->name, c.kept);
        name = properties->Grid().findItemByName(QStringLiteral("名称"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->value().toString().toStdWString(), c.kept);

        pressShortcut(Qt::Key_S);
        mResponder->queueAnswer(platform::IDNO);  // the save prompt of the open
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
        QTreeWidgetItem* reopened = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), c.kept);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(classGuids(reopened), members);

        endWindow();
    }
}

// 新建 in the class tree makes the new class the caret, and the tree's caret
// is its selection: the class it was made under stops being selected, and
// the component list, the properties pane and the view follow. Delete
// pressed right after it then has nothing of that class to erase.
TEST_F(ShellWindowTest, ANewClassIsTheOneSelectedAndDeleteRightAfterErasesNothingOfTheClassItWasMadeUnder) {
    startOnSampleCopy();
    // Structure editing: the category "编辑" is active.
    for (int i = 1; i < ribbon().categoryCount(); ++i)
        if (ribbon().category(i)->title() == L"编辑") ribbon().setActiveCategory(ribbon().category(i));
    platform::ui::processPendingEvents();
    ASSERT_EQ(panes().ClassPane()->DisplayMode(), 1);
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    QTreeWidgetItem* project = clickClass(L"示例基坑工程");
    ASSERT_NE(project, nullptr);
    platform::ui::processPendingEvents();
    const int entities = entityCount();
    ASSERT_GT(panes().ComponentIdSet()->length(), 0);

    // 新建 on the pane's toolbar; a name typed into the label editor it opens.
    QToolBar& toolBar = panes().ClassPane()->ToolBar();
    ASSERT_FALSE(toolBar.actions().isEmpty());
    QWidget* newButton = toolBar.widgetForAction(toolBar.actions().front());
    ASSERT_NE(newButton, nullptr);
    QTest::mouseClick(newButton, Qt::LeftButton);
    platform::ui::processPendingEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Pit B"));
    QTest::keyClick(editor, Qt::Key_Return);
    platform::ui::processPendingEvents();

    QTreeWidgetItem* made = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"Pit B");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), project);
    EXPECT_EQ(tree.Caret(), made);
    EXPECT_EQ(tree.GetSelectedCount(), 1u);
    EXPECT_EQ(tree.GetFirstSelectedItem(), made);
    EXPECT_EQ(panes().ComponentIdSet()->length(), 0);
    EXPECT_EQ(selectionSize(), 0);
    EXPECT_EQ(panes().PropertiesPane()->CurrentRecord(), RecordOfItem(made));

    // Delete in the tree: nothing is listed, so nothing is asked or erased.
    mResponder->clear();
    QTest::keyClick(&tree, Qt::Key_Delete);
    platform::ui::processPendingEvents();
    EXPECT_TRUE(messageBoxes().empty());
    EXPECT_EQ(entityCount(), entities);
    EXPECT_NE(CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"示例基坑工程"), nullptr);
    EXPECT_NE(CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"Pit B"), nullptr);
}

// The class imports rebuild the class tree and free the records of its
// classes: the properties pane lets go of the class it showed, and a class
// clicked afterwards shows and takes an edit again.
TEST_F(ShellWindowTest, AClassImportEmptiesThePropertiesPaneThatShowedAClassOfTheOldTree) {
    const fs::path text = mFolder / "分类.txt";
    std::ofstream(text) << "x\n";
    for (const int command : {32987, 32981}) {
        SCOPED_TRACE(command);
        startOnSampleCopy();
        ASSERT_NE(clickClass(L"地层"), nullptr);
        CPropertiesWnd* properties = panes().PropertiesPane();
        ASSERT_NE(properties, nullptr);
        ASSERT_NE(properties->CurrentRecord(), nullptr);
        ASSERT_NE(properties->Grid().findItemByName(QStringLiteral("名称")), nullptr);

        mResponder->queueFileName(TextOfPath(text));
        EXPECT_TRUE(frame().OnCommand(command));
        platform::ui::processPendingEvents();
        EXPECT_EQ(properties->CurrentRecord(), nullptr);
        EXPECT_EQ(properties->Grid().findItemByName(QStringLiteral("名称")), nullptr);

        QTreeWidgetItem* strata = clickClass(L"地层");
        ASSERT_NE(strata, nullptr);
        PropertyGridProperty* name = properties->Grid().findItemByName(QStringLiteral("名称"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(properties->Grid().commitEdit(*name, QStringLiteral("岩土层")));
        platform::ui::processPendingEvents();
        EXPECT_EQ(strata->text(0).toStdWString(), L"岩土层");

        endWindow();
    }
}

// "临时全显" shows the hidden entities for a while: a save meanwhile stores
// them hidden, as the user left them, and they stay shown on screen until
// the command is switched off.
TEST_F(ShellWindowTest, ASaveDuringTemporaryShowAllStoresTheHiddenEntitiesHidden) {
    const fs::path project = startOnSampleCopy();
    QTreeWidgetItem* boreholes = clickClass(L"钻孔");
    ASSERT_NE(boreholes, nullptr);
    const std::vector<std::wstring> members = classGuids(boreholes);
    ASSERT_FALSE(members.empty());
    ASSERT_EQ(selectionSize(), int(members.size()));
    frame().OnCommand(32794);  // 隐藏
    ASSERT_EQ(hiddenEntityGuids(), members);
    frame().OnCommand(32797);  // 临时全显 on
    ASSERT_TRUE(view().temporaryShowAll());
    ASSERT_TRUE(hiddenEntityGuids().empty());

    pressShortcut(Qt::Key_S);
    EXPECT_TRUE(view().temporaryShowAll());
    EXPECT_TRUE(hiddenEntityGuids().empty()) << "still shown on screen";
    frame().OnCommand(32797);  // 临时全显 off hides them again
    EXPECT_EQ(hiddenEntityGuids(), members);

    mResponder->queueAnswer(platform::IDNO);  // the save prompt of the open
    ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
    EXPECT_EQ(hiddenEntityGuids(), members);
}

// "隐藏" from the class tree's menu hides the class's entities, which the
// component list lists: the screen shows its rows grey at once, as the list
// draws a hidden entity's row, and black again after "显示全部". The list
// went on showing them black until something else drew it again.
TEST_F(ShellWindowTest, TheComponentListShowsItsRowsGreyOnScreenOnceTheirEntitiesAreHidden) {
    startOnSampleCopy();
    QTreeWidgetItem* boreholes = clickClass(L"钻孔");
    ASSERT_NE(boreholes, nullptr);
    const std::vector<std::wstring> members = classGuids(boreholes);
    ASSERT_FALSE(members.empty());
    CComponentView* components = panes().ComponentPane();
    ASSERT_NE(components, nullptr);
    CComponentViewList& list = components->List();
    ASSERT_EQ(list.topLevelItemCount(), int(members.size()));
    ASSERT_TRUE(list.isVisible());
    ASSERT_TRUE(list.selectedItems().isEmpty()) << "rows drawn black on white";

    // The dark (black text) and grey (hidden text, 177) pixels of the rows
    // in sight, as the X server shows the list.
    struct Counts {
        int dark = 0;
        int grey = 0;
    };
    const auto shownRows = [&] {
        platform::ui::processPendingEvents();
        QWidget* rows = list.viewport();
        const QPoint at = rows->mapTo(&frame(), QPoint(0, 0));
        const QImage picture =
            QGuiApplication::primaryScreen()->grabWindow(frame().winId(), at.x(), at.y(), rows->width(), rows->height()).toImage();
        Counts counts;
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QRect rect = list.visualItemRect(list.topLevelItem(row)).intersected(rows->rect());
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    if (std::max({c.red(), c.green(), c.blue()}) < 90) ++counts.dark;
                    if (std::abs(c.red() - 177) < 12 && std::abs(c.green() - 177) < 12 && std::abs(c.blue() - 177) < 12)
                        ++counts.grey;
                }
            }
        }
        return counts;
    };
    // The rows as they are once the screen shows `wanted`, or after 5 s.
    const auto rowsOnceShown = [&](const std::function<bool(const Counts&)>& wanted) {
        Counts counts;
        QElapsedTimer clock;
        clock.start();
        do {
            counts = shownRows();
            if (wanted(counts)) break;
            QTest::qWait(50);
        } while (clock.elapsed() < 5000);
        return counts;
    };
    const auto black = [](const Counts& c) { return c.dark > 0; };
    const auto grey = [](const Counts& c) { return c.dark == 0 && c.grey > 0; };
    EXPECT_TRUE(black(rowsOnceShown(black))) << "the rows' texts are black";

    // "隐藏" of the class item's menu, right-clicked as the user does.
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    const QPoint item = tree.visualItemRect(boreholes).topLeft() + QPoint(8, 5);
    mMenus->queuePick(32794);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, item, tree.viewport()->mapToGlobal(item));
    QApplication::sendEvent(panes().ClassPane(), &menu);
    ASSERT_FALSE(mMenus->shown().empty());
    ASSERT_EQ(hiddenEntityGuids(), members);
    const Counts hidden = rowsOnceShown(grey);
    EXPECT_EQ(hidden.dark, 0) << "no row is drawn black after 隐藏";
    EXPECT_GT(hidden.grey, 0);

    frame().OnCommand(32974);  // 显示全部
    ASSERT_TRUE(hiddenEntityGuids().empty());
    EXPECT_TRUE(black(rowsOnceShown(black)));
}

// "显示全部" over a classification of many classes shows every entity and
// marks every class shown, and the view draws the model about once for it:
// each class's redraw waited for the frame being drawn, so the window froze
// for a frame per class (minutes over 330 classes of a large model).
TEST_F(ShellWindowTest, ShowAllOverManyClassesShowsEveryEntityAndDrawsTheModelOnce) {
    startWindow();
    ASSERT_TRUE(document().OnNewDocument());
    // Enough entities in each class that the redraw worker starts the frame
    // one class asks for before the next class is shown.
    constexpr int kClasses = 40, kEntitiesEach = 25;
    std::wstring xml = L"<Project><Item Type=\"Node\" ID=\"all\" Name=\"工程\">";
    for (int i = 0; i < kClasses; ++i) {
        const std::wstring id = L"c" + std::to_wstring(i);
        xml += L"<Item Type=\"Node\" ID=\"" + id + L"\" Name=\"类" + std::to_wstring(i) + L"\">";
        for (int j = 0; j < kEntitiesEach; ++j) {
            const DbObjectId box = addUnitBox();
            ASSERT_FALSE(box.isNull());
            const std::wstring guid = NewGuidText();
            ASSERT_TRUE(SetEntityXDataText(box, kGuidApplication, guid));
            xml += L"<Item Type=\"Entity\" ID=\"" + guid + L"\" ParentID=\"" + id + L"\"/>";
        }
        xml += L"</Item>";
    }
    xml += L"</Item></Project>";
    frame().OnProjectXml(16, xml);
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    QTreeWidgetItem* project = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"工程");
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(project->childCount(), kClasses);
    ASSERT_EQ(classGuids(project->child(kClasses - 1)).size(), size_t(kEntitiesEach));

    // All of them selected and hidden, as the user does.
    ASSERT_NE(clickClass(L"工程"), nullptr);
    ASSERT_EQ(selectionSize(), kClasses * kEntitiesEach);
    frame().OnCommand(32794);  // 隐藏
    ASSERT_EQ(hiddenEntityGuids().size(), size_t(kClasses * kEntitiesEach));

    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    ASSERT_TRUE(graphics && graphics->kernel() && device);
    const osg::FrameStamp* stamp = graphics->kernel()->getFrameStamp();
    // The frames drawn so far, once the view has drawn none for half a second.
    auto drawn = [&] {
        unsigned frames = stamp->getFrameNumber();
        QElapsedTimer quiet;
        quiet.start();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (!device->isIdle() || stamp->getFrameNumber() != frames) {
                    frames = stamp->getFrameNumber();
                    quiet.restart();
                }
                return quiet.elapsed() >= 500;
            },
            30000));
        return frames;
    };
    const unsigned before = drawn();
    frame().OnCommand(32974);  // 显示全部
    const unsigned after = drawn();
    EXPECT_TRUE(hiddenEntityGuids().empty());
    for (int i = 0; i < kClasses; ++i) {
        const TreeItemRecord* record = RecordOfItem(project->child(i));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->hidden, 0) << i;
        EXPECT_EQ(ItemImage(project->child(i)), kClassImage) << i;
    }
    // One frame for the command's last redraw, and one more when a wake-up
    // came while it was drawn; never one per class.
    EXPECT_GE(after, before + 1);
    EXPECT_LE(after, before + 2);
}

// A model with materials of its own, drawn anew while hidden (its placement
// set again), looks after "显示全部" as it did before it was hidden: in its
// entity's colour, the model's own materials taken off, with no further change.
TEST_F(ShellWindowTest, AModelDrawnAnewWhileHiddenIsShownInItsEntitysColourAgain) {
    const fs::path fixture = sharedFixture("3ds/test1.3ds");
    if (!fs::exists(fixture)) GTEST_SKIP() << "no 3DS fixtures";
    const fs::path model = mFolder / "model.3ds";
    fs::copy_file(fixture, model, fs::copy_options::overwrite_existing);
    startWindow();
    ASSERT_TRUE(document().OnNewDocument());
    auto* shape = new HvSp3ds();
    shape->SetModelInfo(model.wstring().c_str());
    shape->setColor(HvDbCmColor(255, 0, 0));
    ASSERT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(shape), Vand::eOk);
    const DbObjectId id = shape->objectId();
    shape->close();
    const std::wstring guid = NewGuidText();
    ASSERT_TRUE(SetEntityXDataText(id, kGuidApplication, guid));
    frame().OnProjectXml(16, L"<Project><Item Type=\"Node\" ID=\"all\" Name=\"工程\"><Item Type=\"Node\" ID=\"c\" "
                             L"Name=\"模型\"><Item Type=\"Entity\" ID=\"" + guid +
                                 L"\" ParentID=\"c\"/></Item></Item></Project>");

    // The materials at and below the entity's group other than the graphics
    // system's own; -1 without a group.
    auto foreignMaterials = [&] {
        struct Counter : osg::NodeVisitor {
            Counter() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) { setNodeMaskOverride(~0u); }
            void apply(osg::Node& node) override {
                count += foreign(node.getStateSet());
                if (osg::Geode* geode = node.asGeode())
                    for (unsigned int i = 0; i < geode->getNumDrawables(); ++i)
                        count += foreign(geode->getDrawable(i)->getStateSet());
                traverse(node);
            }
            static int foreign(const osg::StateSet* state) {
                const osg::StateAttribute* material =
                    state ? state->getAttribute(osg::StateAttribute::MATERIAL) : nullptr;
                return material && material->getName() != kDefaultMaterialName &&
                       material->getName() != kDrawingColoursMaterialName;
            }
            int count = 0;
        } counter;
        HvSceneChangeScope drawingHeld;
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) return -1;
        auto* node = dynamic_cast<RkGsOsgNode*>(object->gsNode());
        osg::Node* group = node ? node->getOsgNode() : nullptr;
        if (group) group->accept(counter);
        object->close();
        return group ? counter.count : -1;
    };
    // Framed once the model is drawn and its extents are known.
    hvedCommand(L"redrawall");
    ASSERT_TRUE(QTest::qWaitFor([&] { return GetEntityExtents(id).isValidExtends(); }, 10000));
    frame().OnCommand(32827);  // zoom to everything
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().rect().contains(projectedCentre(id)); }, 10000));
    const QColor neverHidden = colourOnceItHolds(id, isRed);
    EXPECT_TRUE(isRed(neverHidden)) << neverHidden.name().toStdString();
    EXPECT_EQ(foreignMaterials(), 0);

    // Selected in the class tree and hidden, as the user does.
    ASSERT_NE(clickClass(L"模型"), nullptr);
    ASSERT_EQ(selectionSize(), 1);
    frame().OnCommand(32794);  // 隐藏
    ASSERT_FALSE(isVisible(id));
    unhighlightAll();
    // Drawn anew while hidden: the model brings its materials back.
    RkDbObject* object = nullptr;
    ASSERT_EQ(hvdbOpenRkDbEntity(object, id, KtDb::kForWrite, false), Vand::eOk);
    HvSp3ds::cast(object)->SetModelInfo(model.wstring().c_str());
    RkDbEntity::cast(object)->close();  // closed as an entity: its change is drawn
    hvedCommand(L"redrawall");
    ASSERT_TRUE(QTest::qWaitFor([&] { return foreignMaterials() > 0; }, 10000))
        << "the model drawn anew while hidden brings no materials of its own";

    frame().OnCommand(32974);  // 显示全部
    ASSERT_TRUE(isVisible(id));
    const QColor shown = colourOnceItHolds(id, isRed);
    EXPECT_TRUE(isRed(shown)) << shown.name().toStdString();
    EXPECT_EQ(foreignMaterials(), 0) << "shown with the model's own materials";
}

// "模型发布" while "临时全显" is on publishes the entities it shows for a while
// hidden, as the user left them, in a single-file publish (its main.hvp and
// the document's own file, which it rewrites) and in a sliced one; they
// stay shown on screen. Both publishes stored them visible.
TEST_F(ShellWindowTest, APublishDuringTemporaryShowAllStoresTheHiddenEntitiesHidden) {
    struct Case {
        const char* name;
        int type;             // the publish type list's item
        const char* opened;   // the published model, in the publish folder
        bool documentWritten; // the document's own file is rewritten
    };
    const Case cases[] = {{"单一文件发布", 0, "main.hvp", true},
                          {"切片发布", 1, "main.hvps/RkHc_Index_.hvb", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path project = startOnSampleCopy();
        QTreeWidgetItem* boreholes = clickClass(L"钻孔");
        ASSERT_NE(boreholes, nullptr);
        const std::vector<std::wstring> members = classGuids(boreholes);
        ASSERT_FALSE(members.empty());
        frame().OnCommand(32794);  // 隐藏
        ASSERT_EQ(hiddenEntityGuids(), members);
        frame().OnCommand(32797);  // 临时全显 on
        ASSERT_TRUE(hiddenEntityGuids().empty());

        ASSERT_TRUE(frame().OnCommand(32900));  // 模型发布
        auto* dialog = frame().findChild<CModelPublishDlg*>();
        ASSERT_NE(dialog, nullptr);
        const fs::path location = mFolder / ("publish" + std::to_string(c.type));
        fs::create_directories(location);
        dialog->setItemText(CModelPublishDlg::kLocationId, QString::fromStdWString(TextOfPath(location)));
        auto* type = qobject_cast<QComboBox*>(platform::ui::findControl(dialog, CModelPublishDlg::kTypeId));
        ASSERT_NE(type, nullptr);
        type->setCurrentIndex(c.type);
        mResponder->clear();
        dialog->OnPublish();
        platform::ui::processPendingEvents();
        ASSERT_EQ(messageBoxes().size(), 1u);
        EXPECT_EQ(messageBoxes()[0].text.rfind(L"发布完成。", 0), 0u);
        EXPECT_TRUE(view().temporaryShowAll());
        EXPECT_TRUE(hiddenEntityGuids().empty()) << "still shown on screen";

        mResponder->queueAnswer(platform::IDNO);  // the save prompt of the open
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(location / c.opened)));
        EXPECT_EQ(hiddenEntityGuids(), members);
        mResponder->queueAnswer(platform::IDNO);
        ASSERT_TRUE(document().OpenDocumentFile(TextOfPath(project)));
        EXPECT_EQ(hiddenEntityGuids(), c.documentWritten ? members : std::vector<std::wstring>{});

        endWindow();
    }
}

// "轻量化数据交换文件" leaves hidden entities out of the package, also while
// "临时全显" shows them for a while; they stay shown on screen. The package
// carried them.
TEST_F(ShellWindowTest, APackagePublishedDuringTemporaryShowAllLeavesTheHiddenEntitiesOut) {
    startOnSampleCopy();
    QTreeWidgetItem* boreholes = clickClass(L"钻孔");
    ASSERT_NE(boreholes, nullptr);
    const std::vector<std::wstring> members = classGuids(boreholes);
    ASSERT_FALSE(members.empty());
    std::vector<std::wstring> shown;
    const std::vector<std::wstring> all = entityGuids();
    std::set_difference(all.begin(), all.end(), members.begin(), members.end(), std::back_inserter(shown));
    frame().OnCommand(32794);  // 隐藏
    frame().OnCommand(32797);  // 临时全显 on
    ASSERT_TRUE(hiddenEntityGuids().empty());

    const fs::path package = mFolder / "model.qmf";
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(package));
    frame().OnCommand(33156);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_EQ(messageBoxes()[0].text, L"QMF发布成功。");
    EXPECT_TRUE(hiddenEntityGuids().empty()) << "still shown on screen";

    // The package imported into a new document brings the shown entities only.
    mResponder->queueAnswer(platform::IDNO);  // the save prompt
    frame().OnCommand(57600);
    ASSERT_EQ(entityCount(), 0);
    mResponder->queueFileName(TextOfPath(package));
    mResponder->queueAction([](QDialog& dialog) { EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK)); });
    frame().OnCommand(33122);  // QMF
    EXPECT_EQ(entityGuids(), shown);
}

// ---------------------------------------------------------------- menus and panes

// "缩放全部" (also the ribbon's "全屏") brings the model into sight by itself:
// the view draws on demand, so nothing but the command may draw the frame
// that shows the fitted camera (the picture is taken without asking for one).
TEST_F(ShellWindowTest, ZoomAllShowsTheModelWithoutAnotherRedraw) {
    startWindow();
    makeOneBoxModel();
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    ASSERT_EQ(ids.length(), 1);
    const DbObjectId box = ids[0];
    hvedCommand(L"redrawall");
    // The window's own paints of its first showing are over before the test
    // looks, as they are in the program by the time the user clicks.
    auto settle = [] {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 500) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    };
    settle();
    // The camera looks at a place far from the box.
    RkGsView* graphics = hvgsGetGsView(0, 0);
    ASSERT_NE(graphics, nullptr);
    graphics->zoomExtents(RkGePoint(1000, 1000, 0), RkGePoint(1002, 1002, 2));
    settle();
    ASSERT_FALSE(view().rect().contains(projectedCentre(box)));

    frame().OnCommand(32827);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QElapsedTimer clock;
    clock.start();
    QColor colour;
    do {
        QCoreApplication::processEvents();
        const QImage picture = screen->grabWindow(view().winId()).toImage();
        const QPoint at = projectedCentre(box);
        if (picture.valid(at)) colour = picture.pixelColor(at);
        if (isRed(colour)) break;
        QThread::msleep(20);
    } while (clock.elapsed() < 10000);
    EXPECT_TRUE(isRed(colour)) << colour.name().toStdString();
    EXPECT_TRUE(view().rect().contains(projectedCentre(box)));
}

// The camera of the graphics view: eye, centre and up as the view keeps them
// (the model file stores them), and the matrices it draws with.
struct ViewCamera {
    osg::Vec3d eye, centre, up;
    osg::Matrixd view, projection;
};

ViewCamera viewCamera() {
    ViewCamera camera;
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (!graphics || !graphics->kernel()) return camera;
    // Read while no frame of another thread moves the camera.
    HvSceneChangeScope drawingHeld;
    osgGA::CameraManipulator* manipulator = graphics->kernel()->getCameraManipulator();
    if (auto* standard = dynamic_cast<osgGA::StandardManipulator*>(manipulator))
        standard->getTransformation(camera.eye, camera.centre, camera.up);
    if (manipulator) camera.view = manipulator->getInverseMatrix();
    camera.projection = graphics->kernel()->getCamera()->getProjectionMatrix();
    return camera;
}

// Bit for bit: a camera that crept by one step of a double is another camera.
// Names the values that differ.
std::string cameraDifferences(const ViewCamera& actual, const ViewCamera& expected);

// Waits until the view has taken the mouse input sent to it: the scene
// library applies it at its next frames, which on a loaded machine come a
// while after the events were sent. True once the device is idle and the
// camera has stayed bit for bit the same for 300 ms.
bool viewSettled() {
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    ViewCamera last = viewCamera();
    QElapsedTimer quiet;
    quiet.start();
    return QTest::qWaitFor(
        [&] {
            const ViewCamera now = viewCamera();
            if ((device && !device->isIdle()) || cameraDifferences(now, last) != "") {
                last = now;
                quiet.restart();
            }
            return quiet.elapsed() >= 300;
        },
        20000);
}

std::string cameraDifferences(const ViewCamera& actual, const ViewCamera& expected) {
    std::vector<std::pair<std::string, std::pair<double, double>>> values;
    for (int i = 0; i < 3; ++i) {
        values.push_back({"eye " + std::to_string(i), {actual.eye[i], expected.eye[i]}});
        values.push_back({"centre " + std::to_string(i), {actual.centre[i], expected.centre[i]}});
        values.push_back({"up " + std::to_string(i), {actual.up[i], expected.up[i]}});
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const std::string at = std::to_string(r) + "," + std::to_string(c);
            values.push_back({"view " + at, {actual.view(r, c), expected.view(r, c)}});
            // The depth terms are left out: each frame sets the near and far
            // planes from the scene's bounds, and they change nothing seen.
            if (c != 2 || r < 2)
                values.push_back({"projection " + at, {actual.projection(r, c), expected.projection(r, c)}});
        }
    std::string differences;
    char text[128];
    for (const auto& [name, pair] : values) {
        if (pair.first == pair.second) continue;
        std::snprintf(text, sizeof text, "%s: %.17g, not %.17g; ", name.c_str(), pair.first, pair.second);
        differences += text;
    }
    return differences;
}

// The bytes of a project file as far as they are the user's work: the
// classification tree gives its nameless root node a new ID whenever it is
// built from a file, so the 36 characters of that ID are left out.
std::string projectBytesWithoutRootId(const fs::path& file) {
    std::string bytes = fileBytes(file);
    std::string marker;
    for (char c : std::string("<Project TypeCode=\"\" Type=\"Node\" ID=\"")) marker += {c, '\0'};
    const std::size_t at = bytes.find(marker);
    if (at != std::string::npos && at + marker.size() + 72 <= bytes.size())
        bytes.replace(at + marker.size(), 72, 72, '#');
    return bytes;
}

// The model's extents box as the camera shows it on screen (window
// coordinates), and the view's size.
struct ModelOnScreen {
    double left = 0, right = 0, bottom = 0, top = 0;
    double width = 0, height = 0;
};

ModelOnScreen modelOnScreen() {
    ModelOnScreen shown;
    RkDbExtents model;
    bool first = true;
    for (const DbObjectId& id : allEntityIds()) {
        const RkDbExtents extents = GetEntityExtents(id);
        if (!extents.isValidExtends()) continue;
        if (first) model = extents;
        else model.addExt(extents);
        first = false;
    }
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    if (first || !graphics || !graphics->kernel()) return shown;
    HvSceneChangeScope drawingHeld;
    osg::Camera* camera = graphics->kernel()->getCamera();
    if (!camera || !camera->getViewport()) return shown;
    const osg::Matrixd toWindow =
        camera->getViewMatrix() * camera->getProjectionMatrix() * camera->getViewport()->computeWindowMatrix();
    const RkGePoint low = model.minPoint(), high = model.maxPoint();
    for (int corner = 0; corner < 8; ++corner) {
        const osg::Vec3d point(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
        const osg::Vec3d onWindow = point * toWindow;
        if (corner == 0) {
            shown.left = shown.right = onWindow.x();
            shown.bottom = shown.top = onWindow.y();
        }
        shown.left = std::min(shown.left, onWindow.x());
        shown.right = std::max(shown.right, onWindow.x());
        shown.bottom = std::min(shown.bottom, onWindow.y());
        shown.top = std::max(shown.top, onWindow.y());
    }
    shown.width = camera->getViewport()->width();
    shown.height = camera->getViewport()->height();
    return shown;
}

// The model fills the view as a fit leaves it: all of it inside, and
// across most of the view's width or height (the fit widens the model's
// rectangle in tenths until it suits the view's shape).
void expectModelFramed() {
    const ModelOnScreen shown = modelOnScreen();
    ASSERT_GT(shown.width, 0);
    EXPECT_GE(shown.left, -1);
    EXPECT_GE(shown.bottom, -1);
    EXPECT_LE(shown.right, shown.width + 1);
    EXPECT_LE(shown.top, shown.height + 1);
    EXPECT_TRUE(shown.right - shown.left >= 0.8 * shown.width || shown.top - shown.bottom >= 0.8 * shown.height)
        << "the model spans " << shown.right - shown.left << " x " << shown.top - shown.bottom << " of "
        << shown.width << " x " << shown.height;
}

// A project opened and saved again and again without a change keeps the
// viewpoint it was saved with: the file written by each further Ctrl+S is
// the file the first one wrote, its camera to the last bit, and each open
// shows the model from the same camera, framed as a fit frames it. Each
// open fitted the model to the view twice, through values rounded to single
// precision and a field of view that every fit narrowed a little, and the
// eye crept away with every cycle.
TEST_F(ShellWindowTest, OpeningAndSavingAgainAndAgainKeepsTheViewpointToTheLastBit) {
    const fs::path project = startOnSampleCopy();
    expectModelFramed();
    pressShortcut(Qt::Key_S);
    const std::string firstSave = projectBytesWithoutRootId(project);
    // The view section ends the file: extents, kind, eye, target, up and
    // centre, three light ids and the id counter.
    constexpr std::size_t kViewSection = 48 + 2 + 96 + 12 + 4;
    ASSERT_GT(firstSave.size(), kViewSection);
    const ViewCamera first = viewCamera();
    for (int cycle = 2; cycle <= 5; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Ctrl+O with the project named; the question whether to save first answered No.
        mResponder->clear();
        mResponder->queueFileName(TextOfPath(project));
        mResponder->queueAnswer(platform::IDNO);
        pressShortcut(Qt::Key_O);
        ASSERT_EQ(messageBoxes().size(), 1u);
        EXPECT_EQ(cameraDifferences(viewCamera(), first), "");
        pressShortcut(Qt::Key_S);
        const std::string saved = projectBytesWithoutRootId(project);
        ASSERT_EQ(saved.size(), firstSave.size());
        EXPECT_TRUE(saved.compare(saved.size() - kViewSection, kViewSection, firstSave, firstSave.size() - kViewSection,
                                  kViewSection) == 0)
            << "the view section changed";
        EXPECT_TRUE(saved == firstSave) << "the file changed";
    }
    expectModelFramed();
}

// 缩放全部 clicked twice: the second click finds the model fitted and moves
// nothing, to the last bit. Each fit narrowed the field of view a little and
// put the eye a little further back.
TEST_F(ShellWindowTest, ZoomAllTwiceGivesTheSameCameraAsOnce) {
    startOnSampleCopy();
    // The button of its own (全屏 in 展示), not the item of the zoom menu.
    platform::ui::RibbonElement* button = shownButton(32827);
    ASSERT_NE(button, nullptr);
    // The user turns and zooms the view first, and waits to see it.
    orbitAndZoomWithTheMouse();
    ASSERT_TRUE(viewSettled());
    const ViewCamera closeUp = viewCamera();

    QTest::mouseClick(button->widget, Qt::LeftButton);
    const ViewCamera once = viewCamera();
    EXPECT_NE(cameraDifferences(once, closeUp), "") << "the fit moved no camera";
    expectModelFramed();
    QTest::mouseClick(button->widget, Qt::LeftButton);
    EXPECT_EQ(cameraDifferences(viewCamera(), once), "");
}

// A key pressed goes to the main window's focus widget (the window itself
// when none has the focus), as the windowing system delivers it.
void pressKey(CMainFrame& frame, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : &frame, key, modifiers);
}

// The user wheels and at once clicks 缩放全部, or 缩放对象 with every entity
// selected, while the notches wait in the scene's queue for the frame that
// takes them (on a busy machine that frame comes from another thread, after
// the click): the fit is what stays. The frame after the fit applied the
// waiting notches to it, and the model showed zoomed in.
TEST_F(ShellWindowTest, WheelNotchesStillWaitingWhenAFitIsClickedLeaveTheFit) {
    struct Fit {
        const char* what;
        bool selectAll;
        std::function<void()> click;
    };
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    // 全屏 in 展示 is 缩放全部's button of its own; 缩放对象 is an item of the zoom menu.
    platform::ui::RibbonElement* zoomAll = shownButton(32827);
    ASSERT_NE(zoomAll, nullptr);
    const Fit fits[] = {
        {"缩放全部", false, [&] { QTest::mouseClick(zoomAll->widget, Qt::LeftButton); }},
        {"缩放对象", true, [&] { EXPECT_TRUE(view().OnCommand(32826)); }},
    };
    for (const Fit& fit : fits) {
        SCOPED_TRACE(fit.what);
        if (fit.selectAll) {
            pressKey(frame(), Qt::Key_A, Qt::ControlModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return selectionSize() == entityCount(); }, 10000));
        }
        orbitAndZoomWithTheMouse();
        ASSERT_TRUE(viewSettled());

        auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        ASSERT_TRUE(graphics && graphics->kernel());
        const QPoint at = view().rect().center();
        for (int notch = 0; notch < 3; ++notch) {
            // As the view queues a notch, before the frame that applies it.
            const QWheelEvent event(QPointF(at), QPointF(view().mapToGlobal(at)), QPoint(), QPoint(0, 120),
                                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            const double scale = view().devicePixelRatioF();
            platform::ui::feedOsgEvent(event, *graphics->kernel()->getEventQueue(),
                                       platform::ui::devicePixels(view().height(), scale), scale);
        }
        fit.click();
        const ViewCamera fitted = viewCamera();
        hvedCommand(L"redrawall");
        ASSERT_TRUE(viewSettled());
        EXPECT_EQ(cameraDifferences(viewCamera(), fitted), "");
        expectModelFramed();
    }
}

// A project saved after the user turned and zoomed the view opens as it was
// saved: the viewpoint the file carries is the view shown, not a fit of the
// whole model from its direction. Each open fitted the model to the view
// again and the saved viewpoint was lost.
TEST_F(ShellWindowTest, AProjectOpensWithTheViewpointItWasSavedWith) {
    const fs::path project = startOnSampleCopy();
    const ViewCamera framed = viewCamera();
    orbitAndZoomWithTheMouse();
    const ViewCamera closeUp = viewCamera();
    ASSERT_NE(cameraDifferences(closeUp, framed), "") << "the mouse moved no camera";
    pressShortcut(Qt::Key_S);
    const std::string saved = projectBytesWithoutRootId(project);

    // 新建 shows an empty project from a camera of its own; Ctrl+O then
    // opens the saved one.
    // Each asks whether to save first: answered No.
    mResponder->clear();
    mResponder->queueAnswer(platform::IDNO);
    pressShortcut(Qt::Key_N);
    ASSERT_EQ(entityCount(), 0);
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(project));
    mResponder->queueAnswer(platform::IDNO);
    pressShortcut(Qt::Key_O);
    ASSERT_GT(entityCount(), 0);
    const ViewCamera opened = viewCamera();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(opened.eye[i], closeUp.eye[i]) << "eye " << i;
        EXPECT_EQ(opened.centre[i], closeUp.centre[i]) << "centre " << i;
        EXPECT_EQ(opened.up[i], closeUp.up[i]) << "up " << i;
    }
    // Saved again without a change, the file is the one saved.
    pressShortcut(Qt::Key_S);
    EXPECT_TRUE(projectBytesWithoutRootId(project) == saved) << "the file changed";
}

// A project whose file carries no viewpoint (its view section holds the
// model's extents and lights only, as the format allows) is framed on
// opening, so that what was opened is in sight.
TEST_F(ShellWindowTest, AProjectWithoutAViewpointIsFramedOnOpening) {
    const fs::path project = startOnSampleCopy();
    pressShortcut(Qt::Key_S);
    std::string bytes = fileBytes(project);
    // The view section ends the file: extents, kind 3, eye, target, up and
    // centre, three light ids and the id counter. The four points go.
    constexpr std::size_t kPoints = 96, kTail = 12 + 4;
    ASSERT_GT(bytes.size(), 48 + 2 + kPoints + kTail);
    ASSERT_EQ(bytes[bytes.size() - kPoints - kTail - 2], '\x03');
    bytes.erase(bytes.size() - kPoints - kTail, kPoints);
    const fs::path bare = mFolder / "bare.hvp";
    {
        std::ofstream out(bare, std::ios::binary);
        out << bytes;
    }
    // The user turns and zooms the view, then opens the file.
    orbitAndZoomWithTheMouse();
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(bare));
    mResponder->queueAnswer(platform::IDNO);
    pressShortcut(Qt::Key_O);
    ASSERT_GT(entityCount(), 0);
    EXPECT_EQ(frame().windowTitle().contains("bare"), true);
    expectModelFramed();
}

// A model loaded into an empty project is framed, as an opened project is.
// The camera of a program started without a file looked from 50 km above
// the origin, where the sample's boreholes were smaller than a pixel, and
// after 新建 it stayed on the model that was left, away from the pipes of a
// workbook; the view stayed empty either way. Each load is clicked on the
// ribbon: 加载模型 with the sample project in a program started without a
// file, then 新建 and 导入管线数据 with a workbook of pipes. A model loaded
// into a project that shows one already leaves the camera where the user put it.
TEST_F(ShellWindowTest, AModelLoadedIntoAnEmptyProjectIsInSightAndOneLoadedIntoAShownModelKeepsTheCamera) {
    const char* source = std::getenv("STRATA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path workbook = fs::path(source) / "viewer/pipeline/tests/data/pipeline.xls";
    struct Load {
        const char* name;
        int command;
        fs::path file;
        size_t entities;
    };
    const Load loads[] = {
        {"加载模型", 33103, sampleProjectFile(), 14},
        {"导入管线数据", 32897, workbook, 3},
    };
    // The command's button clicked in its category, the file named and the
    // placement taken as offered.
    auto click = [this](const Load& load) {
        mResponder->queueFileName(TextOfPath(load.file));
        mResponder->queueAnswer(platform::IDOK);
        std::vector<platform::ui::RibbonElement*> buttons = ribbon().findElementsById(load.command);
        ASSERT_FALSE(buttons.empty());
        ribbon().setActiveCategory(buttons.front()->category);
        platform::ui::processPendingEvents();
        QTest::mouseClick(buttons.front()->widget, Qt::LeftButton);
    };
    startWindow();
    for (const Load& load : loads) {
        SCOPED_TRACE(load.name);
        ASSERT_TRUE(document().OnNewDocument());
        auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        ASSERT_TRUE(graphics && graphics->kernel());
        click(load);
        const std::vector<DbObjectId> loaded = allEntityIds();
        ASSERT_EQ(loaded.size(), load.entities) << "the model did not come in";
        // The entities that have a size stand in the view, apart from each
        // other, once a frame has drawn the camera that the load set.
        std::vector<DbObjectId> sized;
        for (const DbObjectId& entity : loaded) {
            const RkDbExtents extents = GetEntityExtents(entity);
            if (extents.minPoint().distanceTo(extents.maxPoint()) > 0) sized.push_back(entity);
        }
        ASSERT_GE(sized.size(), 2u);
        const QRect shown = view().rect();
        auto spreadOnScreen = [&] {
            QRect spread(projectedCentre(sized[0]), QSize(1, 1));
            for (const DbObjectId& entity : sized) {
                if (!shown.contains(projectedCentre(entity))) return 0;
                spread |= QRect(projectedCentre(entity), QSize(1, 1));
            }
            return std::max(spread.width(), spread.height());
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                hvedCommand(L"redrawall");
                return spreadOnScreen() > shown.height() / 4;
            },
            20000))
            << "the entities spread over " << spreadOnScreen() << " pixels of " << shown.height();

        // The user looks closely at the first entity; the same model comes in again.
        const RkDbExtents close = GetEntityExtents(loaded[0]);
        graphics->zoomExtents(close.minPoint(), close.maxPoint());
        auto cameraMatrix = [&] {
            HvSceneChangeScope drawingHeld;
            return graphics->kernel()->getCameraManipulator()->getInverseMatrix();
        };
        const osg::Matrixd chosen = cameraMatrix();
        click(load);
        EXPECT_EQ(allEntityIds().size(), 2 * load.entities);
        const osg::Matrixd after = cameraMatrix();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(after(row, column), chosen(row, column), 1e-9) << row << "," << column;
    }
}

// 类型编码 clicked with the boreholes selected while the type-code catalogue
// lies in a program folder the user may not write to (an installed
// program's): the code chosen in the dialog goes onto the boreholes. The
// click on the item marks the catalogue modified, and 确定 only showed
// "库文件无法写入" and left the dialog open, so no code could be chosen.
TEST_F(ShellWindowTest, ATypeCodeIsChosenFromACatalogueInAFolderTheUserMayNotWrite) {
    startOnSampleCopy();
    const fs::path program = mFolder / "program";
    const fs::path catalogue = program / "RkStandardPropertyJson" / "RkStandardProperty.json";
    fs::create_directories(catalogue.parent_path());
    const std::string name = "\"" + platform::wideToGbk(L"名称") + "\"";
    const std::string text = "{ \"01\" : { " + name + " : \"" + platform::wideToGbk(L"岩土") + "\", \"0101\" : { " +
                             name + " : \"" + platform::wideToGbk(L"勘探") + "\", \"010101\" : { \"ID\" : \"010101\", " +
                             name + " : \"" + platform::wideToGbk(L"钻孔") + "\", \"" + platform::wideToGbk(L"材质") +
                             "\" : \"M1\" } } } }\n";
    std::ofstream(catalogue, std::ios::binary) << text;
    fs::permissions(catalogue, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const LibraryFolders previous = GetLibraryFolders();
    SetLibraryFolders({TextOfPath(program), TextOfPath(mFolder / "materials")});

    ASSERT_NE(clickClass(L"钻孔"), nullptr);
    const std::vector<DbObjectId> boreholes = entitiesNamedFrom(L"钻孔ZK");
    ASSERT_EQ(boreholes.size(), 6u);
    ASSERT_EQ(selectionSize(), 6);
    bool stayedOpen = false;
    mResponder->queueAction([&stayedOpen](QDialog& shown) {
        auto& dialog = static_cast<CrkBimTypeDLG&>(shown);
        QTreeWidgetItem* item = dialog.tree()->topLevelItem(0)->child(0)->child(0);
        dialog.OnTreeClick(item);
        platform::ui::clickItem(dialog, platform::IDOK);
        stayedOpen = dialog.isVisible();
        if (stayedOpen) dialog.endDialog(platform::IDCANCEL);
    });
    std::vector<platform::ui::RibbonElement*> buttons = ribbon().findElementsById(32976);
    ASSERT_FALSE(buttons.empty());
    ribbon().setActiveCategory(buttons.front()->category);
    platform::ui::processPendingEvents();
    QTest::mouseClick(buttons.front()->widget, Qt::LeftButton);

    EXPECT_FALSE(stayedOpen) << "确定 left the dialog open";
    for (const ShownDialog& box : messageBoxes()) EXPECT_EQ(box.text.find(L"库文件无法写入"), std::wstring::npos);
    for (const DbObjectId& borehole : boreholes) {
        std::wstring code;
        EXPECT_TRUE(GetEntityXDataText(borehole, L"类型代码", code));
        EXPECT_EQ(code, L"010101");
    }
    std::ifstream stored(catalogue, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), text);
    SetLibraryFolders(previous);
}

// A right click in the 3-D view opens its menu as the button goes down (so
// Qt does on X11), and the menu, shown for real here, takes the button's
// release. Dismissed with Escape, it leaves the view's mouse as it found it:
// the next left drag turns the model exactly as the same drag does without
// the menu. The scene never heard of the release, took the right button for
// held, and panned and zoomed with every later drag whatever the mode.
TEST_F(ShellWindowTest, AfterTheViewsContextMenuALeftDragTurnsTheModelAsWithoutTheMenu) {
    startOnSampleCopy();
    mScopedMenus.reset();
    QWindow* window = frame().windowHandle();
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_TRUE(window && graphics && graphics->kernel());
    osgGA::CameraManipulator* manipulator = graphics->kernel()->getCameraManipulator();
    ASSERT_NE(manipulator, nullptr);
    const auto camera = [&] {
        hvedCommand(L"redrawall");
        HvSceneChangeScope drawingHeld;
        return manipulator->getMatrix();
    };
    const QPoint from = view().mapTo(&frame(), view().rect().center());
    const QPoint to = from + QPoint(160, 0);
    // A left drag across the view in the window, as the X server delivers
    // it; the pointer rests before the release, so the model is not thrown.
    const auto leftDrag = [&] {
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step) {
            QTest::mouseMove(window, from + (to - from) * step / 8);
            platform::ui::processPendingEvents();
        }
        QTest::qWait(150);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        platform::ui::processPendingEvents();
        return camera();
    };
    const auto near = [](const osg::Matrixd& a, const osg::Matrixd& b) {
        double scale = 1, difference = 0;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                scale = std::max(scale, std::abs(a(row, column)));
                difference = std::max(difference, std::abs(a(row, column) - b(row, column)));
            }
        return difference <= 1e-6 * scale;
    };

    const osg::Matrixd start = camera();
    const osg::Matrixd turned = leftDrag();
    ASSERT_FALSE(near(turned, start)) << "the drag did not move the camera";
    {
        HvSceneChangeScope drawingHeld;
        manipulator->setByMatrix(start);
    }
    ASSERT_TRUE(near(camera(), start));

    // The menu comes up on the press; the release goes to it, then Escape.
    bool shown = false;
    QObject menuWatch;  // ends the timer with the test, should the menu never come up
    QTimer::singleShot(300, &menuWatch, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        shown = popup != nullptr;
        if (!popup) return;
        QTest::mouseRelease(popup->windowHandle(), Qt::RightButton, {},
                            popup->mapFromGlobal(frame().mapToGlobal(from)));
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    QTest::mousePress(window, Qt::RightButton, {}, from);
    platform::ui::processPendingEvents();
    ASSERT_TRUE(shown) << "no menu came up";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(near(camera(), start)) << "the right click moved the camera";

    const osg::Matrixd afterMenu = leftDrag();
    EXPECT_TRUE(near(afterMenu, turned)) << "the drag after the menu did not turn the model as without it";
}

TEST_F(ShellWindowTest, TheViewsContextMenuShowsTheStatesItsUpdateHandlersGive) {
    startWindow();
    const DbObjectId box = redBoxInView();
    // The box is in sight, as framed, before the menu is asked for over it.
    EXPECT_TRUE(isRed(colourOnceItHolds(box, isRed)));
    // A second entity, so that the one box is not everything.
    const DbObjectId otherId = addUnitBox();
    ASSERT_FALSE(otherId.isNull());
    HvDbObjectIdArray one;
    one.append(box);
    HighlightEntities(one);
    const QPoint at = projectedCentre(box);
    ASSERT_TRUE(view().rect().contains(at)) << at.x() << "," << at.y();
    auto rightClick = [this, at] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view().mapToGlobal(at));
        QApplication::sendEvent(&view(), &event);
        return mMenus->shown().back();
    };

    // What the view's update handler says of a command.
    auto handler = [this](int id) {
        CStrataviewView::CommandUi ui;
        EXPECT_TRUE(view().OnUpdateCommand(id, ui)) << id;
        return ui;
    };

    // One visible entity of two selected: "隐藏" and "隐藏未选定对象" are
    // enabled, as their handlers say, with the handlers' marks.
    ShownMenu shown = rightClick();
    ASSERT_NE(findItem(shown.items, 32794), nullptr);
    ASSERT_NE(findItem(shown.items, 32962), nullptr);
    EXPECT_TRUE(findItem(shown.items, 32794)->enabled);
    EXPECT_FALSE(findItem(shown.items, 32794)->checked);
    EXPECT_TRUE(findItem(shown.items, 32962)->enabled);
    EXPECT_EQ(findItem(shown.items, 32962)->checked, handler(32962).checked);
    // Picking "隐藏" hides the selected box; then "隐藏" carries the tick
    // (picking it again shows the box).
    mMenus->queuePick(32794);
    rightClick();
    EXPECT_FALSE(isVisible(box));
    EXPECT_TRUE(isVisible(otherId));
    shown = rightClick();
    EXPECT_TRUE(handler(32794).checked);
    EXPECT_TRUE(findItem(shown.items, 32794)->checked);
    EXPECT_TRUE(findItem(shown.items, 32794)->enabled);
    // With everything selected there is nothing else to hide: greyed.
    HvDbObjectIdArray both;
    both.append(box);
    both.append(otherId);
    HighlightEntities(both);
    shown = rightClick();
    EXPECT_FALSE(findItem(shown.items, 32962)->enabled);
    // Nothing selected: the views menu only.
    unhighlightAll();
    EXPECT_EQ(rightClick().items.size(), 2u);
}

// The buttons that act on the selection (贴图, 类型编码, 隐藏 and the frame
// lines' 重算框线 and 删除框线, in every category that carries them) are
// greyed while nothing is selected and usable once something is: from
// start-up on, and when the selection is made in the class tree, the
// component list or the find dialog rather than in the view.
TEST_F(ShellWindowTest, SelectionButtonsFollowTheSelectionFromStartUpThePanesAndTheFindDialog) {
    startOnSampleCopy();
    ASSERT_EQ(selectionSize(), 0);
    const int selectionCommands[] = {32853, 32976, 32794, 33163, 32997};
    // Every ribbon button of these commands, as the user finds it on screen.
    auto buttonStates = [this, &selectionCommands](bool wanted) {
        platform::ui::processPendingEvents();
        std::vector<std::string> wrong;
        int buttons = 0;
        for (int id : selectionCommands) {
            for (platform::ui::RibbonElement* element : ribbon().findElementsById(id)) {
                if (!element->widget) continue;
                ++buttons;
                if (element->widget->isEnabled() != wanted)
                    wrong.push_back(std::to_string(id) + " in " + platform::wideToUtf8(element->category->title()));
            }
        }
        // 贴图 in two categories, the others in one each (常用 has 隐藏 in a menu).
        EXPECT_EQ(buttons, 6);
        return wrong;
    };
    const std::vector<std::string> none;
    EXPECT_EQ(buttonStates(false), none) << "after start-up with nothing selected";

    // A class chosen in the tree selects its entities in the view.
    ASSERT_NE(clickClass(L"钻孔"), nullptr);
    ASSERT_GT(selectionSize(), 0);
    EXPECT_EQ(buttonStates(true), none) << "after a class was chosen in the tree";

    // A row of the component list chosen alone leaves its one entity
    // selected; a click in the class tree beside every class, nothing.
    CComponentViewList& list = panes().ComponentPane()->List();
    ASSERT_GT(list.topLevelItemCount(), 1);
    const QPoint row = list.visualItemRect(list.topLevelItem(0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row);
    ASSERT_EQ(selectionSize(), 1);
    EXPECT_EQ(buttonStates(true), none) << "after a row of the component list was chosen";
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    const QPoint below(8, tree.viewport()->height() - 5);
    ASSERT_EQ(tree.itemAt(below), nullptr);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, below);
    ASSERT_EQ(selectionSize(), 0);
    EXPECT_EQ(buttonStates(false), none) << "after a click in the class tree beside every class";

    // An entity found by its name in the find dialog.
    frame().OnCommand(32789);
    CEntityFindDialog* dialog = frame().findDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = qobject_cast<QLineEdit*>(dialog->item(CEntityFindDialog::kFindText));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("素填土"));
    QApplication::sendEvent(field, &typed);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(selectionSize(), 1);
    EXPECT_EQ(buttonStates(true), none) << "after an entity was found by its name";
    frame().OnFindDialogClosed();
}

TEST_F(ShellWindowTest, TheComponentPanesHideHidesTheClickedEntityOnScreen) {
    startWindow();
    const DbObjectId box = redBoxInView();
    EXPECT_TRUE(isRed(colourOnceItHolds(box, isRed)));
    ASSERT_TRUE(view().rect().contains(projectedCentre(box)));

    // The box is listed, as a selection in another pane lists it; a click on
    // its row selects it in the view.
    HvDbObjectIdArray ids;
    ids.append(box);
    frame().RelayEntitySet(EntitySetMessage{&ids, ES_SELECT, 1}, nullptr);
    CComponentView* components = panes().ComponentPane();
    ASSERT_NE(components, nullptr);
    ASSERT_EQ(components->List().topLevelItemCount(), 1);
    unhighlightAll();
    ASSERT_EQ(selectionSize(), 0);
    QWidget* rows = components->List().viewport();
    const QPoint row = components->List().visualItemRect(components->List().topLevelItem(0)).center();
    QTest::mouseClick(rows, Qt::LeftButton, {}, row);
    EXPECT_EQ(selectionSize(), 1);

    // Its menu's "隐藏" (menu 129, a row under the pointer) hides it.
    mMenus->queuePick(32794);
    QContextMenuEvent event(QContextMenuEvent::Mouse, row, rows->mapToGlobal(row));
    QApplication::sendEvent(rows, &event);
    ASSERT_FALSE(mMenus->shown().empty());
    EXPECT_EQ(mMenus->shown().back().items.front().commandId, 32790);
    EXPECT_FALSE(isVisible(box));
    EXPECT_FALSE(isRed(colourOnceItHolds(box, [](const QColor& c) { return !isRed(c); })));
    // Beside the rows the views menu; its commands reach the view too.
    const long before = long(mMenus->shown().size());
    mMenus->queuePick(32803);
    const QPoint beside(row.x(), rows->height() - 2);
    QContextMenuEvent besideEvent(QContextMenuEvent::Mouse, beside, rows->mapToGlobal(beside));
    QApplication::sendEvent(rows, &besideEvent);
    ASSERT_EQ(long(mMenus->shown().size()), before + 1);
    EXPECT_EQ(mMenus->shown().back().items.size(), 2u);
}

// Rows selected with the keyboard are what the view's commands act on, as
// rows selected with the mouse are.
TEST_F(ShellWindowTest, RowsSelectedWithTheKeyboardAreWhatTheComponentPanesHideHides) {
    startOnSampleCopy();
    HvDbObjectIdArray all;
    hvedDbGet(all);
    ASSERT_GE(all.length(), 4);
    HvDbObjectIdArray listed;
    for (int32_t i = 0; i < 4; ++i) listed.append(all[i]);
    frame().RelayEntitySet(EntitySetMessage{&listed, ES_SELECT, 1}, nullptr);
    CComponentView* components = panes().ComponentPane();
    ASSERT_NE(components, nullptr);
    CComponentViewList& list = components->List();
    ASSERT_EQ(list.topLevelItemCount(), 4);
    QWidget* rows = list.viewport();
    const QPoint first = list.visualItemRect(list.topLevelItem(0)).center();
    unhighlightAll();
    QTest::mouseClick(rows, Qt::LeftButton, {}, first);
    ASSERT_EQ(selectionSize(), 1);

    auto selected = [] {
        HvDbObjectIdArray ids;
        hvedSSGet(ids);
        std::set<DbObjectId> set;
        for (int32_t i = 0; i < ids.length(); ++i) set.insert(ids[i]);
        return set;
    };
    auto idsOf = [&](std::initializer_list<int> indices) {
        std::set<DbObjectId> set;
        for (int i : indices) set.insert(listed[i]);
        return set;
    };
    struct Step {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::set<DbObjectId> wanted;
    };
    const Step steps[] = {
        {"Shift+Down takes the second row in", Qt::Key_Down, Qt::ShiftModifier, idsOf({0, 1})},
        {"Shift+Down again the third", Qt::Key_Down, Qt::ShiftModifier, idsOf({0, 1, 2})},
        {"Shift+Up gives the third back", Qt::Key_Up, Qt::ShiftModifier, idsOf({0, 1})},
        {"Down alone moves to the third row", Qt::Key_Down, Qt::NoModifier, idsOf({2})},
        {"Ctrl+A takes every row", Qt::Key_A, Qt::ControlModifier, idsOf({0, 1, 2, 3})},
        {"Home goes back to the first row alone", Qt::Key_Home, Qt::NoModifier, idsOf({0})},
        {"Shift+End takes every row from there", Qt::Key_End, Qt::ShiftModifier, idsOf({0, 1, 2, 3})},
        {"Up alone leaves the third", Qt::Key_Up, Qt::NoModifier, idsOf({2})},
        {"Shift+Up takes the second with it", Qt::Key_Up, Qt::ShiftModifier, idsOf({1, 2})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        unhighlightAll();
        QTest::keyClick(&list, step.key, step.modifiers);
        HvDbObjectIdArray shown;
        list.GetSelectedIds(shown);
        std::set<DbObjectId> rowsShown;
        for (int32_t i = 0; i < shown.length(); ++i) rowsShown.insert(shown[i]);
        EXPECT_EQ(rowsShown, step.wanted);
        EXPECT_EQ(selected(), step.wanted);
    }

    // "隐藏" from the menu of a selected row hides both selected entities and no other.
    mMenus->queuePick(32794);
    const QPoint second = list.visualItemRect(list.topLevelItem(1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, second, rows->mapToGlobal(second));
    QApplication::sendEvent(rows, &event);
    ASSERT_FALSE(mMenus->shown().empty());
    EXPECT_TRUE(isVisible(listed[0]));
    EXPECT_FALSE(isVisible(listed[1]));
    EXPECT_FALSE(isVisible(listed[2]));
    EXPECT_TRUE(isVisible(listed[3]));
}

TEST_F(ShellWindowTest, TheFormatPainterNeedsASelectedClassAndFlipsTheTreesFlagAndTheTick) {
    startWindow({TextOfPath(sampleProjectFile())});
    CClassView* classes = panes().ClassPane();
    ASSERT_NE(classes, nullptr);
    CTreeCtrlEx& tree = classes->ClassTree();
    auto ticked = [this] {
        bool enabled = false, checked = false;
        EXPECT_TRUE(frame().commandState(32977, enabled, checked));
        return checked;
    };
    tree.SetCaret(nullptr);
    frame().OnCommand(32977);
    EXPECT_EQ(tree.m_bFormatPainter, 0);
    EXPECT_FALSE(ticked());

    QTreeWidgetItem* strata = CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"地层");
    ASSERT_NE(strata, nullptr);
    tree.SetCaret(strata);
    frame().OnCommand(32977);
    EXPECT_EQ(tree.m_bFormatPainter, 1);
    EXPECT_EQ(tree.m_pFormatPainterRecord, RecordOfItem(strata));
    EXPECT_TRUE(ticked());
    frame().OnCommand(32977);
    EXPECT_EQ(tree.m_bFormatPainter, 0);
    EXPECT_EQ(tree.m_pFormatPainterRecord, nullptr);
    EXPECT_FALSE(ticked());
    // A new document takes the remembered class with its records.
    frame().OnCommand(32977);
    mResponder->queueAnswer(platform::IDNO);
    frame().OnCommand(57600);
    EXPECT_EQ(tree.m_bFormatPainter, 0);
    EXPECT_EQ(tree.m_pFormatPainterRecord, nullptr);
}

TEST_F(ShellWindowTest, TheKeypadDecimalKeyWithNumLockOnDeletesInTheTreeAsDeleteDoes) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Delete", Qt::Key_Delete, Qt::NoModifier},
        {"keypad decimal", Qt::Key_Period, Qt::KeypadModifier},
    };
    startWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DbObjectId box = redBoxInView();
        // Structure editing: the category "编辑" is active.
        for (int i = 1; i < ribbon().categoryCount(); ++i)
            if (ribbon().category(i)->title() == L"编辑") ribbon().setActiveCategory(ribbon().category(i));
        ASSERT_EQ(panes().ClassPane()->DisplayMode(), 1);
        HvDbObjectIdArray ids;
        ids.append(box);
        frame().RelayEntitySet(EntitySetMessage{&ids, ES_SELECT, 1}, nullptr);
        mResponder->clear();
        mResponder->queueAnswer(platform::IDYES);  // "删除不可恢复，您确定更要继续吗？"
        QTest::keyClick(&panes().ClassPane()->ClassTree(), c.key, c.modifiers);
        ASSERT_EQ(messageBoxes().size(), 1u);
        EXPECT_EQ(messageBoxes()[0].caption, L"删除提示");
        EXPECT_EQ(entityCount(), 0);
    }
}

TEST_F(ShellWindowTest, TheFindDialogsLabelShowsWholeWithItsAccessKey) {
    startWindow();
    frame().OnCommand(32789);
    CEntityFindDialog* dialog = frame().findDialog();
    ASSERT_NE(dialog, nullptr);
    QLabel* label = nullptr;
    for (QLabel* candidate : dialog->findChildren<QLabel*>())
        if (candidate->text().startsWith(QStringLiteral("查找内容"))) label = candidate;
    ASSERT_NE(label, nullptr);
    // "&N" is the access key of the search field, not text; the label is wide enough for the rest.
    ASSERT_NE(label->buddy(), nullptr);
    EXPECT_EQ(label->buddy(), dialog->item(CEntityFindDialog::kFindText));
    EXPECT_LE(label->sizeHint().width(), label->width());
    EXPECT_LE(label->geometry().right(), label->buddy()->geometry().left());
    frame().OnFindDialogClosed();
}

TEST_F(ShellWindowTest, TheFindDialogFindsNothingWithAnEmptyTextAndTheNamedEntityWithOne) {
    startOnSampleCopy();
    frame().OnCommand(32789);
    CEntityFindDialog* dialog = frame().findDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = qobject_cast<QLineEdit*>(dialog->item(CEntityFindDialog::kFindText));
    QWidget* findNext = dialog->item(platform::IDOK);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(findNext, nullptr);
    field->setFocus();

    // The user empties the field: find-next waits, and Enter selects nothing
    // (an empty text would match the first entity of the project).
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(findNext->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(selectionSize(), 0);
    EXPECT_TRUE(messageBoxes().empty());

    // A name that no entity has finds nothing; one that exists finds it.
    QTest::keyClicks(field, QStringLiteral("zzzq"));
    EXPECT_TRUE(findNext->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(selectionSize(), 0);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // Chinese text arrives as an input method gives it: one key event that
    // carries the characters.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("素填土"));
    QApplication::sendEvent(field, &typed);
    ASSERT_EQ(field->text(), QStringLiteral("素填土"));
    QTest::keyClick(field, Qt::Key_Return);
    HvDbObjectIdArray selected;
    hvedSSGet(selected);
    ASSERT_EQ(selected.length(), 1);
    std::wstring name;
    ASSERT_TRUE(GetEntityXDataText(selected[0], L"名称", name));
    EXPECT_EQ(name, L"素填土");
    frame().OnFindDialogClosed();
}

// ---------------------------------------------------------------- help

TEST_F(ShellWindowTest, F1OpensTheUserGuideAPdfThatNamesTheMainCommands) {
    startWindow();
    QTest::keyClick(&view(), Qt::Key_F1);
    ASSERT_EQ(mOpened.size(), 1u);
    const fs::path guide = PathOfText(mOpened[0]);
    EXPECT_EQ(mOpened[0], mApp->m_strHelpFile);
    ASSERT_TRUE(fs::is_regular_file(guide)) << guide;
    std::ifstream file(guide, std::ios::binary);
    char head[5] = {};
    file.read(head, 5);
    EXPECT_EQ(std::string(head, 5), "%PDF-");
    EXPECT_GE(pdfPages(guide), 2);
    const std::string text = outputOf("pdftotext -enc UTF-8 " + quoted(guide) + " - 2>/dev/null");
    for (const char* command : {"打开", "保存", "加载模型", "平移", "缩放", "选择", "查找实体", "隐藏实体", "分类视图",
                                "构件视图", "属性视图", "视点", "漫游", "导入管线数据", "轻量化数据交换文件", "打印",
                                "样式", "F1"})
        EXPECT_NE(text.find(command), std::string::npos) << command;
}

// ---------------------------------------------------------------- the window

TEST_F(ShellWindowTest, AtTwoScreenSizesEveryRibbonPanelShowsWholeAndThePromptSpeaksChinese) {
    startWindow({TextOfPath(sampleProjectFile())});
    for (const QSize size : {QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        frame().showNormal();
        frame().setGeometry(QRect(QPoint(0, 0), size));
        platform::ui::processPendingEvents();
        // The longest texts the split buttons take from their commands.
        for (int id : {32826, 32784, 32797, 32832, 32839}) frame().OnCommand(id);
        for (int i = 1; i < ribbon().categoryCount(); ++i) {
            platform::ui::RibbonCategory* category = ribbon().category(i);
            if (!category->isVisible()) continue;
            ribbon().setActiveCategory(category);
            platform::ui::processPendingEvents();
            auto* scroller = qobject_cast<QScrollArea*>(ribbon().categoryPage(category));
            ASSERT_NE(scroller, nullptr);
            EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << category->title().size();
            const QRect shown = scroller->viewport()->rect();
            for (QFrame* panel : scroller->widget()->findChildren<QFrame*>(QStringLiteral("RibbonPanel"))) {
                const QRect place(panel->mapTo(scroller->viewport(), QPoint(0, 0)), panel->size());
                EXPECT_TRUE(shown.contains(place)) << platform::wideToUtf8(category->title());
            }
        }
        // The whole window, and the save prompt over it: the standard
        // buttons are Qt's own in Chinese.
        const QImage window = frame().grab().toImage();
        EXPECT_EQ(window.size(), frame().size());
        QStringList buttons;
        mResponder->queueAction([&buttons](QDialog& box) {
            QAbstractButton* no = nullptr;
            for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
                buttons << button->text();
                if (button->text().startsWith(QStringLiteral("否"))) no = button;
            }
            EXPECT_FALSE(box.grab().isNull());
            if (no) no->click();
            else box.done(0);
        });
        EXPECT_TRUE(document().SaveModified());
        EXPECT_EQ(messageBoxes().back().caption, L"文档已经修改");
        EXPECT_TRUE(buttons.contains(QStringLiteral("是(&Y)"))) << buttons.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("否(&N)"))) << buttons.join(QLatin1Char(',')).toStdString();
        for (const QString& text : buttons) EXPECT_EQ(text.indexOf(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))), -1) << text.toStdString();
    }
}

}  // namespace

// ---------------------------------------------------------------- keyboard focus

// The main window loses its activation to another window and gets it back,
// as when the user comes back from another program.
void reactivate(CMainFrame& frame) {
    QApplication::setActiveWindow(nullptr);
    platform::ui::processPendingEvents();
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    platform::ui::processPendingEvents();
}

namespace {

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

// The steps of a large model's read or save: every step shows its value and
// text, and the bar is painted at once (the work goes on without the event
// loop) whenever its filled part moves, but not again for steps that move it
// by less than a pixel.
TEST_F(ShellWindowTest, ProgressStepsPaintTheBarWhenItsFilledPartMoves) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    CMFCRibbonStatusBarEx& bar = *frame().statusBar();
    constexpr int kSteps = 60000;
    for (int pass = 0; pass < 2; ++pass) {
        frame().OnProgress(0, kSteps, {});
        QProgressBar* progress = bar.progress();
        ASSERT_NE(progress, nullptr);
        ASSERT_TRUE(progress->isVisible());
        const int width = progress->width();
        ASSERT_GT(width, 0);
        PaintCounter counter(progress);
        int wrongValues = 0, wrongTexts = 0, unpainted = 0, lastFill = -1;
        for (int step = 1; step <= kSteps; ++step) {
            const std::wstring text = L"正在保存文件（" + std::to_wstring(step * 100 / kSteps) + L"%）";
            const int paintsBefore = counter.paints;
            frame().OnProgress(step, 0, text);
            if (progress->value() != step) ++wrongValues;
            if (bar.firstPaneText() != text) ++wrongTexts;
            const int fill = int(int64_t(step) * width / kSteps);
            if (fill != lastFill && counter.paints == paintsBefore) ++unpainted;
            lastFill = fill;
        }
        EXPECT_EQ(wrongValues, 0);
        EXPECT_EQ(wrongTexts, 0);
        EXPECT_EQ(unpainted, 0) << "a step that moved the filled part left the old picture; width " << width << ", paints " << counter.paints;
        EXPECT_LE(counter.paints, 2 * (width + 1)) << "steps that move nothing repaint the bar";
        // The display ends; the next one (a new bar) is painted from its first step.
        frame().OnProgress(-1, 0, {});
        EXPECT_EQ(bar.progress(), nullptr);
    }
}

// Keys go to the 3-D view from start-up on, without a click into it first
// (its Ctrl+A selects every entity), and again once a dialog over the window
// closed (its Delete erases what is selected).
TEST_F(ShellWindowTest, KeysReachTheViewFromStartUpAndAfterADialogClosed) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    const int entities = entityCount();
    ASSERT_GT(entities, 0);
    unhighlightAll();
    ASSERT_EQ(selectionSize(), 0);
    pressKey(frame(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectionSize() == entities; }, 10000)) << selectionSize();

    // The sky-box dialog, from its ribbon button, takes the focus while it
    // shows; when it closes the window manager makes the main window the
    // active one again.
    QToolButton* button = nullptr;
    for (platform::ui::RibbonElement* element : ribbon().findElementsById(33051))
        if (auto* tool = qobject_cast<QToolButton*>(element->widget)) button = tool;
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < ribbon().categoryCount() && !button->isVisible(); ++i)
        ribbon().setActiveCategory(ribbon().category(i));
    ASSERT_TRUE(button->isVisible());
    bool dialogHadFocus = false;
    mResponder->clear();
    mResponder->queueAction([&dialogHadFocus](QDialog& dialog) {
        dialog.activateWindow();
        dialogHadFocus = QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }, 5000);
        dialog.reject();
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_EQ(mResponder->shown().size(), 1u);
    EXPECT_TRUE(dialogHadFocus);
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &frame(); }, 5000));
    pressKey(frame(), Qt::Key_Delete);
    EXPECT_TRUE(QTest::qWaitFor([] { return entityCount() == 0; }, 10000)) << entityCount();
}

// Holds the first frame that the document's redraw worker draws, inside the
// frame's event handling as a key or pick handler runs, until the worker is
// asked to stop (waiting at most 20 s), and notes what the frame could still
// reach then: the working database it saw and the program's reactors and log.
class FrameHeldUntilStop : public osgGA::GUIEventHandler {
public:
    explicit FrameHeldUntilStop(HvRxDocWorkerRecord* record)
        : mRecord(record), mUserInterfaceThread(std::this_thread::get_id()) {}

    bool handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter&) override {
        if (event.getEventType() != osgGA::GUIEventAdapter::FRAME) return false;
        if (std::this_thread::get_id() == mUserInterfaceThread || entered.exchange(true)) return false;
        HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!mRecord->stopRequested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopCameFirst = mRecord->stopRequested();
        databaseKept = database && dbHostApplicationServices()->workingDatabase() == database;
        CStrataviewApp* app = CStrataviewApp::Instance();
        reactorsKept = app && app->databaseReactor() && app->commandReactor() && app->logger();
        // The hand-over of a key handler reads the database's pending lists.
        if (database) database->ImpDatabase()->hasPending();
        return false;
    }

    std::atomic<bool> entered{false};
    std::atomic<bool> stopCameFirst{false};
    std::atomic<bool> databaseKept{false};
    std::atomic<bool> reactorsKept{false};

private:
    HvRxDocWorkerRecord* mRecord;
    std::thread::id mUserInterfaceThread;
};

// The program ends while the document's redraw worker is inside a frame's
// event handling: the worker is asked to stop, and its frame ends, before the
// program deletes its reactors and log and the database library deletes the
// working database.
TEST_F(ShellWindowTest, ExitWaitsForTheFrameTheRedrawWorkerIsHandlingEvents) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    ASSERT_GT(entityCount(), 0);
    HvRxDocClient* client = hvCurrentDocClient();
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_TRUE(client && graphics && graphics->kernel());
    osg::ref_ptr<FrameHeldUntilStop> held = new FrameHeldUntilStop(client->workerRecord());
    {
        // The handler list changes while no frame runs.
        HvSceneChangeScope drawingHeld;
        graphics->kernel()->addEventHandler(held.get());
    }
    client->wake();
    for (int i = 0; i < 20000 && !held->entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(held->entered) << "the worker drew no frame";

    frame().SetPanes(nullptr);
    EXPECT_EQ(mApp->ExitInstance(), 0);
    mApp.reset();
    EXPECT_TRUE(held->stopCameFirst) << "the exit went on without stopping the worker";
    EXPECT_TRUE(held->databaseKept);
    EXPECT_TRUE(held->reactorsKept);
}

// Counts the frames drawn of a view by threads other than the user's (the
// redraw workers', the rendering thread's).
class FrameCounter : public osgGA::GUIEventHandler {
public:
    bool handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter&) override {
        if (event.getEventType() == osgGA::GUIEventAdapter::FRAME && std::this_thread::get_id() != mUserInterfaceThread)
            ++frames;
        return false;
    }
    std::atomic<int> frames{0};

private:
    const std::thread::id mUserInterfaceThread = std::this_thread::get_id();
};

// The physical material manager's preview is a document of its own, current
// while it shows. A scene-change hold of the preview that is still in force
// when the preview ends touches nothing of the preview's (its client and
// device are gone) as it ends; a redraw of the user's document refused under
// a hold that ends while the preview is current is drawn once the user's
// document is current again, not lost to a frame of the preview.
TEST_F(ShellWindowTest, HoldsAroundTheMaterialPreviewLeaveNoRedrawOfTheModelOwedAndTouchNothingOfThePreview) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    HvRxDocClient* own = hvCurrentDocClient();
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_TRUE(own && graphics && graphics->kernel());
    osg::ref_ptr<FrameCounter> counter = new FrameCounter();
    {
        HvSceneChangeScope drawingHeld;
        graphics->kernel()->addEventHandler(counter.get());
    }
    const auto drawnAndSettled = [own] {
        return !own->redrawPending() && own->workerRecord()->isIdle();
    };
    hvedCommand(L"redrawall");
    ASSERT_TRUE(QTest::qWaitFor(drawnAndSettled, 20000));

    // The preview ends while a hold of its own is in force.
    {
        auto preview = std::make_unique<MaterialPreview>(&frame());
        ASSERT_NE(hvCurrentDocClient(), own);
        HvSceneChangeScope previewHeld;
        ASSERT_TRUE(previewHeld.holds());
        preview.reset();
        ASSERT_EQ(hvCurrentDocClient(), own);
    }
    const int before = counter->frames;
    hvedCommand(L"redrawall");
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->frames > before && drawnAndSettled(); }, 20000))
        << "the model was not drawn after the preview";

    // The model's redraw is refused under a hold that ends once the preview shows.
    const int framesBefore = counter->frames;
    std::unique_ptr<MaterialPreview> preview;
    {
        HvSceneChangeScope modelHeld;
        ASSERT_TRUE(modelHeld.holds());
        platform::Event* wakeEvent = own->workerRecord()->wakeEvent();
        ASSERT_NE(wakeEvent, nullptr);
        own->wake();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wakeEvent->isSet(); }, 5000));
        preview = std::make_unique<MaterialPreview>(&frame());
    }
    QTest::qWait(200);
    EXPECT_EQ(counter->frames, framesBefore) << "the model was drawn while the preview was current";
    EXPECT_TRUE(own->redrawPending()) << "the model's redraw was forgotten";
    preview.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->frames > framesBefore && drawnAndSettled(); }, 20000))
        << "the model's owed redraw was not drawn once it was current again";
    {
        HvSceneChangeScope drawingHeld;
        graphics->kernel()->removeEventHandler(counter.get());
    }
}

// The view draws continuously (its rendering thread runs) and a new document
// waits among the window's messages, as when the user pressed Ctrl+N while
// the program was busy. 显示全部 holds the scene back, and stopping the
// rendering thread handles the messages that waited: the new document
// empties the model and the class tree before the classes are walked. The
// walk takes the tree as it is then (empty), not the items the new document
// deleted.
TEST_F(ShellWindowTest, ShowAllWalksTheClassTreeAsAWaitingNewDocumentLeftIt) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    ASSERT_GT(entityCount(), 0);
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    ASSERT_GT(tree.topLevelItemCount(), 0);
    ASSERT_GT(tree.topLevelItem(0)->childCount(), 0);
    auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_NE(graphics, nullptr);
    bool renewed = false;
    QMetaObject::invokeMethod(
        &frame(), [this, &renewed] { renewed = document().OnNewDocument(); }, Qt::QueuedConnection);
    graphics->startRendering();
    ASSERT_TRUE(graphics->hasRenderingThread());
    EXPECT_TRUE(view().OnCommand(32974));  // 显示全部
    EXPECT_TRUE(renewed) << "the waiting new document was not handled inside the hold";
    EXPECT_EQ(entityCount(), 0);
    hvedCommand(L"redrawall");
    EXPECT_EQ(entityCount(), 0);
}

// The view draws continuously and a new document (a posted 新建), a file
// dropped on the window or 退出 waits among the window's messages while the
// user clicks a class in the tree or a row of the component list, other
// entities highlighted. Taking their highlight off holds drawing, and
// stopping the rendering thread handles the messages that waited: a new
// model came in there, deleting the one whose entity ids the click went on to
// highlight (AddressSanitizer: heap-use-after-free), and the class records it
// went on to hand to the other panes. What replaces or closes the model waits
// until the click's work is done: the click highlights the entities it named
// in the model they belong to, and then the save prompt comes and the model
// is replaced or the window closes.
TEST_F(ShellWindowTest, AModelReplacementWaitingAsAClickSelectsComesAfterTheClicksHighlight) {
    struct Click {
        const char* what;
        // Readies the pane; answers the GUIDs the click will highlight.
        std::function<std::vector<std::wstring>()> ready;
        std::function<void()> click;
    };
    const auto componentList = [this]() -> CComponentViewList& { return panes().ComponentPane()->List(); };
    const Click clicks[] = {
        {"a class of the tree",
         [this] {
             // Another class's entities highlighted.
             EXPECT_NE(clickClass(L"地层"), nullptr);
             EXPECT_GT(selectionSize(), 0);
             CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
             return classGuids(CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"钻孔"));
         },
         [this] { EXPECT_NE(clickClass(L"钻孔"), nullptr); }},
        {"a row of the component list",
         [this, componentList] {
             // The class's entities listed and highlighted.
             EXPECT_NE(clickClass(L"钻孔"), nullptr);
             EXPECT_GT(selectionSize(), 1);
             CComponentViewList& list = componentList();
             EXPECT_GT(list.topLevelItemCount(), 0);
             if (list.topLevelItemCount() == 0) return std::vector<std::wstring>();
             const DbObjectId row = list.RowEntity(0);
             return entityGuids([row](const DbObjectId& id) { return id == row; });
         },
         [componentList] {
             CComponentViewList& list = componentList();
             QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                               list.visualItemRect(list.topLevelItem(0)).center());
         }},
    };
    const fs::path dropped = mFolder / "dropped.hvp";
    fs::copy_file(sampleProjectFile(), dropped);
    struct Waiting {
        const char* what;
        std::function<void()> post;
        // The replacement is done.
        std::function<bool()> done;
    };
    const Waiting waiting[] = {
        {"a new document",
         [this] { QMetaObject::invokeMethod(&frame(), [this] { frame().OnCommand(57600); }, Qt::QueuedConnection); },
         [this] { return entityCount() == 0 && document().GetTitle() == CStrataviewDoc::kNewTitle; }},
        {"a dropped file",
         [this, dropped] {
             QMetaObject::invokeMethod(
                 &frame(),
                 [this, dropped] {
                     QWindow* window = frame().windowHandle();
                     const QPoint at = view().mapTo(&frame(), view().rect().center());
                     QMimeData data;
                     data.setUrls({QUrl::fromLocalFile(QString::fromStdWString(TextOfPath(dropped)))});
                     QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(window, &enter);
                     QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     move.setDropAction(Qt::CopyAction);
                     move.accept();
                     QApplication::sendEvent(window, &move);
                     QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(window, &drop);
                     EXPECT_TRUE(drop.isAccepted());
                 },
                 Qt::QueuedConnection);
         },
         [this, dropped] { return document().GetPathName() == TextOfPath(dropped) && entityCount() > 0; }},
        {"退出",
         [this] { QMetaObject::invokeMethod(&frame(), [this] { frame().OnCommand(57665); }, Qt::QueuedConnection); },
         [this] { return !frame().isVisible(); }},
    };
    for (const Waiting& w : waiting) {
        for (const Click& c : clicks) {
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            const fs::path project = startOnSampleCopy();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
            const int opened = entityCount();
            ASSERT_GT(opened, 0);
            const std::vector<std::wstring> named = c.ready();
            ASSERT_FALSE(named.empty());
            auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
            ASSERT_NE(graphics, nullptr);
            // The redraw worker's frame of what was readied is drawn first:
            // while it draws, the rendering thread would wait for its end.
            HvRxDocClient* own = hvCurrentDocClient();
            ASSERT_NE(own, nullptr);
            ASSERT_TRUE(
                QTest::qWaitFor([own] { return !own->redrawPending() && own->workerRecord()->isIdle(); }, 20000));

            mResponder->clear();
            mResponder->queueAnswer(platform::IDNO);  // the save prompt
            w.post();
            graphics->startRendering();
            ASSERT_TRUE(graphics->hasRenderingThread());
            c.click();

            // The click's work is done on the model it clicked in.
            EXPECT_TRUE(frame().isVisible());
            EXPECT_EQ(entityCount(), opened);
            EXPECT_EQ(document().GetPathName(), TextOfPath(project));
            EXPECT_TRUE(messageBoxes().empty()) << "the model was replaced inside the click";
            HvDbObjectIdArray selected;
            hvedSSGet(selected);
            EXPECT_EQ(entityGuids([&selected](const DbObjectId& id) { return selected.find(id) >= 0; }), named);

            // The replacement comes next, from the event loop.
            EXPECT_TRUE(QTest::qWaitFor(w.done, 20000));
            ASSERT_EQ(messageBoxes().size(), 1u);
            EXPECT_EQ(messageBoxes()[0].caption, L"文档已经修改");
        }
    }
}

// The view draws continuously and a class import (导入分类, or the class
// tree's own import) waits among the window's messages while the user clicks
// a class in the tree, another class highlighted. The import rebuilds the
// class tree and frees the records of its classes; run inside the click's
// hold, it freed the records and items the click went on to use.
TEST_F(ShellWindowTest, AClassImportWaitingAsAClassIsClickedComesAfterTheClick) {
    const fs::path text = mFolder / "分类.txt";
    std::ofstream(text) << "x\n";
    for (const int command : {32987, 32981}) {
        SCOPED_TRACE(command);
        startOnSampleCopy();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
        ASSERT_NE(clickClass(L"地层"), nullptr);
        CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
        const std::vector<std::wstring> named = classGuids(CTreeCtrlEx::FindItemByText(tree.topLevelItem(0), L"钻孔"));
        ASSERT_FALSE(named.empty());
        auto* graphics = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
        ASSERT_NE(graphics, nullptr);
        HvRxDocClient* own = hvCurrentDocClient();
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([own] { return !own->redrawPending() && own->workerRecord()->isIdle(); }, 20000));

        mResponder->clear();
        mResponder->queueFileName(TextOfPath(text));
        bool imported = false;
        QMetaObject::invokeMethod(
            &frame(), [this, command, &imported] { imported = frame().OnCommand(command); }, Qt::QueuedConnection);
        graphics->startRendering();
        ASSERT_TRUE(graphics->hasRenderingThread());
        EXPECT_NE(clickClass(L"钻孔"), nullptr);

        // The click's work is done on the tree it clicked in: its class's
        // entities highlighted and its record shown.
        HvDbObjectIdArray selected;
        hvedSSGet(selected);
        EXPECT_EQ(entityGuids([&selected](const DbObjectId& id) { return selected.find(id) >= 0; }), named);
        CPropertiesWnd* properties = panes().PropertiesPane();
        ASSERT_NE(properties, nullptr);
        EXPECT_NE(properties->CurrentRecord(), nullptr);
        // The import comes next, from the event loop: the rebuilt tree's
        // records replace the one shown.
        EXPECT_TRUE(imported);
        EXPECT_TRUE(QTest::qWaitFor([properties] { return properties->CurrentRecord() == nullptr; }, 20000));

        endWindow();
    }
}

// A pane the user clicked into keeps the focus when the window is activated
// again, and what is typed into a pane's field (the class name in the
// properties pane, 'a' included, which the view takes for its section-box
// key) goes into the field: the view takes none of it.
TEST_F(ShellWindowTest, APaneClickedIntoKeepsTheFocusAndTypingIntoItsFieldGoesIntoTheField) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    QTreeWidgetItem* strata = clickClass(L"地层");
    ASSERT_NE(strata, nullptr);
    CTreeCtrlEx& tree = panes().ClassPane()->ClassTree();
    ASSERT_EQ(QApplication::focusWidget(), &tree);
    reactivate(frame());
    EXPECT_EQ(QApplication::focusWidget(), &tree);

    // The name's value cell in the properties pane, double-clicked, opens the cell's field.
    CPropertiesWnd* properties = panes().PropertiesPane();
    ASSERT_NE(properties, nullptr);
    QLineEdit* field = panestest::openValueField(*properties, QStringLiteral("名称"));
    ASSERT_NE(field, nullptr);
    const int selected = selectionSize();
    pressKey(frame(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar character : QStringLiteral("a-layer"))
        QTest::keyClicks(QApplication::focusWidget(), QString(character));
    EXPECT_EQ(field->text(), QStringLiteral("a-layer"));
    pressKey(frame(), Qt::Key_Return);
    platform::ui::processPendingEvents();
    EXPECT_EQ(strata->text(0), QStringLiteral("a-layer"));
    // The pane's list above the grid names the class as it is named now.
    EXPECT_EQ(properties->Combo().currentText().toStdString(), "a-layer");
    // The view's Ctrl+A would have selected everything.
    EXPECT_EQ(selectionSize(), selected);
}

// The ribbon's widget of a command, of the kind asked for, in the category
// that shows it, made the active one (null when no category shows one).
template <class Widget>
Widget* shownRibbonWidget(platform::ui::RibbonBar& ribbon, int id) {
    for (platform::ui::RibbonElement* element : ribbon.findElementsById(id)) {
        auto* widget = qobject_cast<Widget*>(element->widget);
        if (!widget) continue;
        for (int i = 0; i < ribbon.categoryCount() && !widget->isVisible(); ++i)
            if (ribbon.category(i)->isVisible()) ribbon.setActiveCategory(ribbon.category(i));
        if (widget->isVisible()) return widget;
    }
    return nullptr;
}

// A click on the ribbon's transparency slider or on one of its check boxes
// (the pane toggles) leaves the keyboard focus with the view: the arrow keys
// then do not move the slider, the space bar does not click the check box
// again, and Delete erases what is selected.
TEST_F(ShellWindowTest, ARibbonSliderOrCheckBoxClickedLeavesTheKeysToTheView) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    const int entities = entityCount();
    ASSERT_GT(entities, 0);
    unhighlightAll();
    pressKey(frame(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectionSize() == entities; }, 10000)) << selectionSize();

    auto* slider = shownRibbonWidget<QSlider>(ribbon(), 32800);
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->isEnabled());
    const int before = slider->value();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 4, slider->height() / 2));
    const int clicked = slider->value();
    EXPECT_NE(clicked, before) << "the click moves the slider";
    EXPECT_EQ(QApplication::focusWidget(), &view());
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_PageDown}) pressKey(frame(), key);
    EXPECT_EQ(slider->value(), clicked);

    auto* box = shownRibbonWidget<QCheckBox>(ribbon(), 139);  // the viewpoint pane's toggle
    ASSERT_NE(box, nullptr);
    const bool shown = panes().IsShown(DockingPanes::Viewpoints);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    ASSERT_NE(panes().IsShown(DockingPanes::Viewpoints), shown);
    EXPECT_EQ(QApplication::focusWidget(), &view());
    pressKey(frame(), Qt::Key_Space);
    EXPECT_NE(panes().IsShown(DockingPanes::Viewpoints), shown) << "the space bar clicked the check box again";

    pressKey(frame(), Qt::Key_Delete);
    EXPECT_TRUE(QTest::qWaitFor([] { return entityCount() == 0; }, 10000)) << entityCount();
}

// A pane that is hidden while it has the keyboard focus hands the focus to
// the view, not to the next widget of the window (the component list, whose
// rows Ctrl+A would select): after the class tree was clicked into and then
// closed by its ribbon check box, by its dock's close button or by going
// into roaming (which hides it), Ctrl+A selects every entity.
TEST_F(ShellWindowTest, APaneHiddenWhileItHasTheFocusHandsItToTheView) {
    enum class Hide { RibbonCheckBox, CloseButton, Roaming };
    const std::pair<const char*, Hide> cases[] = {
        {"the ribbon's check box", Hide::RibbonCheckBox},
        {"the dock's close button", Hide::CloseButton},
        {"roaming", Hide::Roaming},
    };
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    const int entities = entityCount();
    ASSERT_GT(entities, 0);
    QDockWidget* dock = panes().Dock(DockingPanes::ClassTree);
    ASSERT_NE(dock, nullptr);
    for (const auto& [name, hide] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(panes().IsShown(DockingPanes::ClassTree));
        unhighlightAll();
        ASSERT_NE(clickClass(L"地层"), nullptr);
        ASSERT_EQ(QApplication::focusWidget(), &panes().ClassPane()->ClassTree());
        ASSERT_LT(selectionSize(), entities);
        switch (hide) {
        case Hide::RibbonCheckBox: {
            auto* box = shownRibbonWidget<QCheckBox>(ribbon(), 32791);
            ASSERT_NE(box, nullptr);
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            break;
        }
        case Hide::CloseButton: {
            auto* close = dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
            break;
        }
        case Hide::Roaming: {
            auto* roam = shownRibbonWidget<QToolButton>(ribbon(), 33118);
            ASSERT_NE(roam, nullptr);
            QTest::mouseClick(roam, Qt::LeftButton, {}, QPoint(8, roam->height() / 2));
            break;
        }
        }
        platform::ui::processPendingEvents();
        ASSERT_FALSE(panes().IsShown(DockingPanes::ClassTree));
        EXPECT_EQ(QApplication::focusWidget(), &view());
        pressKey(frame(), Qt::Key_A, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return selectionSize() == entities; }, 10000)) << selectionSize();
        // The pane back for the next case.
        if (hide == Hide::Roaming) frame().OnCommand(32837);
        else frame().OnCommand(32791);
        platform::ui::processPendingEvents();
    }

    // A pane put behind another tab of its dock: in roaming the viewpoints
    // share a dock with the roaming list, whose tab the user clicks.
    frame().OnCommand(32837);
    panes().Dock(DockingPanes::Viewpoints)->raise();
    platform::ui::processPendingEvents();
    QTreeWidget& viewpoints = panes().ViewPointPane()->Tree();
    ASSERT_TRUE(viewpoints.isVisible());
    QTest::mouseClick(viewpoints.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(QApplication::focusWidget(), &viewpoints);
    QTabBar* tabs = nullptr;
    int roamTab = -1;
    for (QTabBar* bar : frame().findChildren<QTabBar*>())
        for (int i = 0; i < bar->count() && !tabs; ++i)
            if (bar->tabText(i) == QStringLiteral("漫游管理") && !ribbon().isAncestorOf(bar)) {
                tabs = bar;
                roamTab = i;
            }
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(roamTab).center());
    platform::ui::processPendingEvents();
    ASSERT_EQ(tabs->currentIndex(), roamTab);
    EXPECT_EQ(QApplication::focusWidget(), &view());
}

// ---------------------------------------------------------------- roam playback from the pane

// The ribbon's button of a command (the first one).
QToolButton* ribbonButton(platform::ui::RibbonBar& ribbon, int id) {
    for (platform::ui::RibbonElement* element : ribbon.findElementsById(id))
        if (auto* button = qobject_cast<QToolButton*>(element->widget)) return button;
    return nullptr;
}

// A roam double-clicked in the roaming pane, or played with its menu's
// "播放", plays as the ribbon's 开始 plays it: the view's playing flag is
// set, so 开始 shows held down and the recording buttons are disabled until
// 停止, after which 开始 shows released again on the screen. While a walk is recorded, when 开始 is disabled, the menu's "播放"
// shows disabled and a double-click plays nothing.
TEST_F(ShellWindowTest, ARoamPlayedFromThePaneShowsAsPlayingAndNotWhileRecording) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    frame().OnCommand(32837);  // roaming, which shows the roaming pane
    CRkRoamView* roams = panes().RoamPane();
    ASSERT_NE(roams, nullptr);
    roams->LoadFromXml(L"<exchange><Roams><roam name=\"北门\" id=\"11111111-1111-1111-1111-111111111111\" "
                       L"data=\" 0 0 -200 5 0 0 0 1 1 0 -100 5 0 0 0 1\" remarks=\"\"/></Roams></exchange>");
    ASSERT_EQ(roams->RowCount(), 1);
    // The roaming list in front of the viewpoints, its tab's neighbour.
    panes().Dock(DockingPanes::Roaming)->raise();
    platform::ui::processPendingEvents();
    QWidget* rows = roams->List().viewport();
    ASSERT_TRUE(rows->isVisible());
    const QPoint row = roams->List().visualItemRect(roams->List().topLevelItem(0)).center();
    QToolButton* play = ribbonButton(ribbon(), 33170);
    QToolButton* recordStart = ribbonButton(ribbon(), 33168);
    QToolButton* recordEnd = ribbonButton(ribbon(), 33169);
    ASSERT_TRUE(play && recordStart && recordEnd);

    // The row's menu, opened by a right-click on it, picking "播放" (0: none).
    const auto openMenuOnRow = [&](int pick) {
        mMenus->clear();
        mMenus->queuePick(pick);
        QTest::mouseClick(rows, Qt::RightButton, {}, row);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, row, rows->mapToGlobal(row));
        QApplication::sendEvent(rows, &menu);
        platform::ui::processPendingEvents();
    };
    // The button as the screen shows it.
    const auto shown = [this](QWidget* button) {
        platform::ui::processPendingEvents();
        const QPoint at = button->mapTo(&frame(), QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(frame().winId(), at.x(), at.y(), button->width(), button->height())
            .toImage();
    };
    const QImage playReleased = shown(play);
    enum class Play { DoubleClick, Menu };
    const std::pair<const char*, Play> cases[] = {{"double-click", Play::DoubleClick}, {"menu", Play::Menu}};
    for (const auto& [name, how] : cases) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(view().roamPlaying());
        if (how == Play::DoubleClick) {
            // The row clicked, then double-clicked.
            QTest::mouseClick(rows, Qt::LeftButton, {}, row);
            QTest::mouseDClick(rows, Qt::LeftButton, {}, row);
        } else {
            openMenuOnRow(ID_ROAM_PLAY);
        }
        platform::ui::processPendingEvents();
        EXPECT_TRUE(view().roamPlaying());
        EXPECT_TRUE(play->isChecked());
        EXPECT_FALSE(recordStart->isEnabled());
        EXPECT_FALSE(recordEnd->isEnabled());
        QTest::mouseClick(ribbonButton(ribbon(), 33173), Qt::LeftButton);  // 停止
        EXPECT_FALSE(view().roamPlaying());
        EXPECT_FALSE(play->isChecked());
        EXPECT_TRUE(recordStart->isEnabled());
        // 开始 no longer shows held down (the screen may lag a little behind).
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(play) == playReleased; }, 2000));
    }

    QTest::mouseClick(recordStart, Qt::LeftButton);
    ASSERT_TRUE(view().roamRecording());
    ASSERT_FALSE(play->isEnabled());
    openMenuOnRow(0);
    const std::vector<ShownMenu> menus = mMenus->shown();
    ASSERT_FALSE(menus.empty());
    const ShownMenuItem* entry = findItem(menus.back().items, ID_ROAM_PLAY);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->enabled);
    QTest::mouseDClick(rows, Qt::LeftButton, {}, row);
    platform::ui::processPendingEvents();
    EXPECT_FALSE(view().roamPlaying());
    EXPECT_TRUE(view().roamRecording());
    mResponder->clear();
    mResponder->queueAnswer(platform::IDNO);
    QTest::mouseClick(recordEnd, Qt::LeftButton);
    EXPECT_FALSE(view().roamRecording());
    EXPECT_EQ(messageBoxes().size(), 1u);
}

// A roam file whose path was damaged in its last control point (a rotation
// of no length, where the camera rests when the path ends) imports beside a
// sound one; played with a double click on its row,
// the view's camera stays finite all through the playing, as it does for the
// sound one.
TEST_F(ShellWindowTest, PlayingARoamWithADamagedPathKeepsTheCameraFinite) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    frame().OnCommand(32837);  // roaming, which shows the roaming pane
    CRkRoamView* roams = panes().RoamPane();
    ASSERT_NE(roams, nullptr);
    panes().Dock(DockingPanes::Roaming)->raise();
    platform::ui::processPendingEvents();
    std::ofstream(mFolder / "import.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><exchange><Roams>"
           "<roam name=\"北门\" id=\"11111111-1111-1111-1111-111111111111\" "
           "data=\" 0 0 -200 5 0 0 0 1 1 0 -100 5 0 0 0 1\" remarks=\"\"/>"
           "<roam name=\"南门\" id=\"22222222-2222-2222-2222-222222222222\" "
           "data=\" 0 0 -200 5 0 0 0 1 0.5 0 -150 5 0 0 0 1 1 0 -100 5 0 0 0 0\" remarks=\"\"/></Roams></exchange>";
    mResponder->clear();
    mMenus->queuePick(ID_ROAM_IMPORT);
    mResponder->queueFileName(TextOfPath(mFolder / "import.xml"));
    QWidget* rows = roams->List().viewport();
    ASSERT_TRUE(rows->isVisible());
    const QPoint beside(10, rows->height() - 5);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, beside, rows->mapToGlobal(beside));
    QApplication::sendEvent(rows, &menu);
    ASSERT_EQ(roams->RowCount(), 2);
    EXPECT_TRUE(messageBoxes().empty());

    for (int row : {1, 0}) {
        SCOPED_TRACE(row == 1 ? "the damaged roam" : "the sound roam");
        const std::vector<double> before = cameraMatrices();
        const QPoint place = roams->List().visualItemRect(roams->List().topLevelItem(row)).center();
        QTest::mouseClick(rows, Qt::LeftButton, {}, place);
        QTest::mouseDClick(rows, Qt::LeftButton, {}, place);
        platform::ui::processPendingEvents();
        ASSERT_TRUE(view().roamPlaying());
        // The camera reaches the path's start and follows it for a while.
        QElapsedTimer clock;
        clock.start();
        bool finite = true;
        bool moved = false;
        while (clock.elapsed() < 1500 && finite) {
            hvedCommand(L"redrawall");
            QCoreApplication::processEvents();
            QThread::msleep(10);
            const std::vector<double> now = cameraMatrices();
            finite = allFinite(now);
            moved = moved || now != before;
        }
        EXPECT_TRUE(finite) << "the camera took undefined values while the roam played";
        EXPECT_TRUE(moved) << "the roam did not play";
        QTest::mouseClick(ribbonButton(ribbon(), 33173), Qt::LeftButton);  // 停止
        EXPECT_FALSE(view().roamPlaying());
        EXPECT_TRUE(allFinite(cameraMatrices()));
    }
}

// 结束 ends a recording only: without one it is disabled, and the command
// (from the roaming toggle's shortcut or a stale button) asks nothing and
// keeps nothing, not even the file an earlier recording left in the roam
// folder when its naming was cancelled.
TEST_F(ShellWindowTest, EndWithoutARecordingAsksNothingAndKeepsNoRoam) {
    startOnSampleCopy();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    frame().OnCommand(32837);
    CRkRoamView* roams = panes().RoamPane();
    ASSERT_NE(roams, nullptr);
    const int rows = roams->RowCount();
    QToolButton* recordStart = ribbonButton(ribbon(), 33168);
    QToolButton* recordEnd = ribbonButton(ribbon(), 33169);
    ASSERT_TRUE(recordStart && recordEnd);
    EXPECT_FALSE(recordEnd->isEnabled());

    // A recording kept with Yes whose naming is cancelled leaves its file.
    QTest::mouseClick(recordStart, Qt::LeftButton);
    ASSERT_TRUE(view().roamRecording());
    EXPECT_TRUE(recordEnd->isEnabled());
    const fs::path file = PathOfText(view().recordedRoamFile());
    mResponder->clear();
    mResponder->queueAnswer(platform::IDYES);
    mResponder->queueAction([](QDialog& dialog) { dialog.done(platform::IDCANCEL); });
    QTest::mouseClick(recordEnd, Qt::LeftButton);
    ASSERT_EQ(messageBoxes().size(), 1u);
    EXPECT_FALSE(recordEnd->isEnabled());
    std::ofstream(file) << "0 0 -200 5 0 0 0 1\n";

    mResponder->clear();
    mResponder->queueAnswer(platform::IDYES);
    mResponder->queueAction([](QDialog& dialog) { dialog.done(platform::IDOK); });
    frame().OnCommand(33169);
    EXPECT_TRUE(mResponder->shown().empty()) << "asked about a recording that was not made";
    EXPECT_EQ(roams->RowCount(), rows);
}

// The viewpoint and roaming panes' toolbars hold one button, whose command
// neither pane handles: it shows disabled, as a button without a handler.
TEST_F(ShellWindowTest, TheViewpointAndRoamingPanesToolButtonWithoutACommandShowsDisabled) {
    startWindow();
    frame().OnCommand(32837);  // roaming shows both panes
    platform::ui::processPendingEvents();
    const std::pair<const char*, QToolBar*> toolBars[] = {
        {"viewpoints", panes().ViewPointPane() ? &panes().ViewPointPane()->ToolBar() : nullptr},
        {"roaming", panes().RoamPane() ? &panes().RoamPane()->ToolBar() : nullptr},
    };
    for (const auto& [name, toolBar] : toolBars) {
        SCOPED_TRACE(name);
        ASSERT_NE(toolBar, nullptr);
        ASSERT_EQ(toolBar->actions().size(), 1);
        QAction* action = toolBar->actions().front();
        EXPECT_EQ(action->data().toInt(), 135);
        QWidget* button = toolBar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
    }
}

// Entities selected when the project is saved keep their highlight in the
// file: the project opens with them selected everywhere, in the view (their
// flags and the document's selection set) as in the component list, the
// properties pane and the ribbon, and Escape in the view lets go of them in
// all those places. Saved again without a change, the file keeps its size.
TEST_F(ShellWindowTest, EntitiesSavedSelectedOpenSelectedInTheViewAndThePanesAlike) {
    const fs::path project = startOnSampleCopy();
    ASSERT_NE(clickClass(L"钻孔"), nullptr);
    CComponentViewList& list = panes().ComponentPane()->List();
    ASSERT_GE(list.topLevelItemCount(), 2);
    unhighlightAll();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(0)).center());
    HvDbObjectIdArray picked;
    hvedSSGet(picked);
    ASSERT_EQ(picked.length(), 1);
    const DbObjectId chosen = picked[0];
    const QString name = list.topLevelItem(0)->text(2);
    ASSERT_FALSE(name.isEmpty());
    pressShortcut(Qt::Key_S);
    const uintmax_t size = fs::file_size(project);

    mResponder->clear();
    mResponder->queueFileName(TextOfPath(project));
    mResponder->queueAnswer(platform::IDNO);  // the save prompt
    pressShortcut(Qt::Key_O);
    ASSERT_EQ(document().GetPathName(), TextOfPath(project));
    platform::ui::processPendingEvents();

    const auto idsOf = [](const HvDbObjectIdArray& ids) {
        std::vector<DbObjectId> out;
        for (int32_t i = 0; i < ids.length(); ++i) out.push_back(ids[i]);
        return out;
    };
    HvDbObjectIdArray highlighted, selectionSet, rows;
    hvedSSGet(highlighted);
    acedGetCurrentSelectionSet(selectionSet);
    EXPECT_EQ(idsOf(highlighted), std::vector<DbObjectId>{chosen});
    EXPECT_EQ(idsOf(selectionSet), std::vector<DbObjectId>{chosen});
    ASSERT_EQ(list.topLevelItemCount(), 1) << "the component list lists the selection";
    EXPECT_EQ(list.topLevelItem(0)->text(2), name);
    EXPECT_EQ(panes().PropertiesPane()->CurrentEntity(), chosen);
    const std::vector<platform::ui::RibbonElement*> hide = ribbon().findElementsById(32794);
    ASSERT_FALSE(hide.empty());
    for (const platform::ui::RibbonElement* element : hide)
        EXPECT_TRUE(element->enabled) << "隐藏 has a selection to hide";

    pressShortcut(Qt::Key_S);
    EXPECT_EQ(fs::file_size(project), size) << "saved again unchanged, the file keeps its size";

    // Escape in the view lets go of the selection everywhere.
    ASSERT_TRUE(activateFrame());
    view().setFocus();
    platform::ui::processPendingEvents();
    pressKey(frame(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectionSize() == 0 && list.topLevelItemCount() == 0; }, 10000))
        << selectionSize() << " selected, " << list.topLevelItemCount() << " rows";
    selectionSet.removeAll();
    acedGetCurrentSelectionSet(selectionSet);
    EXPECT_TRUE(selectionSet.isEmpty());
    EXPECT_TRUE(panes().PropertiesPane()->CurrentEntity().isNull());
}

// The tick of 显示框线 and the view's flag behind it tell what the shown
// model does: a model that comes with 新建 or with an open shows no frame
// lines (the show switch of a mesh is not kept in the file), so the tick is
// off whatever the model before showed, and one click shows the new model's
// frame lines.
TEST_F(ShellWindowTest, TheFrameLinesTickFollowsTheModelThatNewAndOpenShow) {
    startWindow();
    ASSERT_TRUE(document().OnNewDocument());
    auto* multi = new HvMulSpTriMesh();
    ASSERT_EQ(dbHostApplicationServices()->workingDatabase()->addKtDbEntity(multi), Vand::eOk);
    multi->close();
    const fs::path project = mFolder / "meshes.hvp";
    ASSERT_TRUE(document().OnSaveDocument(TextOfPath(project)));

    auto* tick = shownRibbonWidget<QCheckBox>(ribbon(), 33162);
    ASSERT_NE(tick, nullptr);
    // Every multi-mesh of the model shows its frame lines, or none does.
    const auto meshesShowLines = [](bool shown) {
        int meshes = 0;
        for (const DbObjectId& id : allEntityIds()) {
            RkDbObject* object = nullptr;
            if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) continue;
            if (HvMulSpTriMesh* mesh = HvMulSpTriMesh::cast(object)) {
                ++meshes;
                EXPECT_EQ(mesh->IsShowOutLine(), shown);
            }
            object->close();
        }
        return meshes;
    };
    const auto clickTick = [&] {
        tick = shownRibbonWidget<QCheckBox>(ribbon(), 33162);
        ASSERT_NE(tick, nullptr);
        QTest::mouseClick(tick, Qt::LeftButton, {}, tick->rect().center());
    };
    const auto expectTick = [&](bool checked) {
        tick = shownRibbonWidget<QCheckBox>(ribbon(), 33162);
        ASSERT_NE(tick, nullptr);
        EXPECT_EQ(tick->isChecked(), checked);
        EXPECT_EQ(view().frameLinesShown(), checked);
    };
    clickTick();
    expectTick(true);
    EXPECT_EQ(meshesShowLines(true), 1);

    struct Step {
        const char* what;
        Qt::Key shortcut;  // Ctrl+N or Ctrl+O
        int meshes;        // the multi-meshes of the model it brings
    };
    const Step steps[] = {
        {"the project opened over the model that showed its lines", Qt::Key_O, 1},
        {"新建 over the opened model that showed its lines", Qt::Key_N, 0},
        {"the project opened over the empty model with the tick on", Qt::Key_O, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        mResponder->clear();
        if (step.shortcut == Qt::Key_O) mResponder->queueFileName(TextOfPath(project));
        if (entityCount() > 0) mResponder->queueAnswer(platform::IDNO);  // the save prompt
        pressShortcut(step.shortcut);
        platform::ui::processPendingEvents();
        expectTick(false);
        EXPECT_EQ(meshesShowLines(false), step.meshes);
        // One click shows the lines of the model now shown.
        clickTick();
        expectTick(true);
        EXPECT_EQ(meshesShowLines(true), step.meshes);
    }
}

// A model merged into the shown one (加载模型 and the HVB, QMF, 3DS and DXF
// buttons) is told to the panes and the ribbon as an opened one is: the
// entities it brings highlighted, saved while selected and so selected in
// the view, show selected in the component list and the properties pane
// too, and the 显示框线 tick comes on when the multi-meshes it brings show
// their frame lines. Both stayed as they were before the merge.
TEST_F(ShellWindowTest, AModelMergedIntoTheShownOneIsToldToThePanesAsAnOpenedOneIs) {
    const fs::path project = startOnSampleCopy();
    // The sample saved with one borehole selected.
    ASSERT_NE(clickClass(L"钻孔"), nullptr);
    CComponentViewList& list = panes().ComponentPane()->List();
    ASSERT_GE(list.topLevelItemCount(), 2);
    unhighlightAll();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(0)).center());
    ASSERT_EQ(selectionSize(), 1);
    const QString name = list.topLevelItem(0)->text(2);
    ASSERT_FALSE(name.isEmpty());
    // 重算框线 gives the borehole its frame lines, which a package keeps.
    mResponder->clear();
    mResponder->queueAnswer(platform::IDOK);  // the frame-line dialog
    ASSERT_TRUE(frame().OnCommand(33163));
    pressShortcut(Qt::Key_S);
    const fs::path selected = mFolder / "selected.hvp";
    fs::copy_file(project, selected);
    // A package of the sample: its meshes carry the entities' frame lines.
    const fs::path package = mFolder / "lines.qmf";
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(package));
    ASSERT_TRUE(frame().OnCommand(33156));
    ASSERT_EQ(messageBoxes().size(), 1u);
    ASSERT_EQ(messageBoxes()[0].text, L"QMF发布成功。");

    // The sample as it comes, nothing selected, opened with Ctrl+O.
    const fs::path plain = mFolder / "plain.hvp";
    fs::copy_file(sampleProjectFile(), plain);
    mResponder->clear();
    mResponder->queueFileName(TextOfPath(plain));
    mResponder->queueAnswer(platform::IDNO);  // the save prompt
    pressShortcut(Qt::Key_O);
    ASSERT_EQ(document().GetPathName(), TextOfPath(plain));
    platform::ui::processPendingEvents();
    ASSERT_EQ(selectionSize(), 0);
    ASSERT_EQ(list.topLevelItemCount(), 0);
    auto* tick = shownRibbonWidget<QCheckBox>(ribbon(), 33162);
    ASSERT_NE(tick, nullptr);
    ASSERT_FALSE(tick->isChecked());

    // The command's button clicked in its category, the file named and the
    // placement taken as offered.
    const auto merge = [this](int command, const fs::path& file) {
        mResponder->clear();
        mResponder->queueFileName(TextOfPath(file));
        mResponder->queueAnswer(platform::IDOK);
        platform::ui::RibbonElement* button = nullptr;
        for (platform::ui::RibbonElement* element : ribbon().findElementsById(command))
            if (element->widget && !button) button = element;
        ASSERT_NE(button, nullptr);
        ribbon().setActiveCategory(button->category);
        platform::ui::processPendingEvents();
        QTest::mouseClick(button->widget, Qt::LeftButton);
        platform::ui::processPendingEvents();
    };

    // 加载模型 with the project saved with the borehole selected: the merged
    // borehole is the selection, in the view and in the panes.
    const std::vector<DbObjectId> before = allEntityIds();
    merge(33103, selected);
    ASSERT_EQ(allEntityIds().size(), 2 * before.size()) << "the model did not come in";
    HvDbObjectIdArray highlighted;
    hvedSSGet(highlighted);
    ASSERT_EQ(highlighted.length(), 1);
    EXPECT_EQ(std::count(before.begin(), before.end(), highlighted[0]), 0) << "the merged borehole is selected";
    EXPECT_EQ(list.topLevelItemCount(), 1) << "the component list lists the selection";
    if (list.topLevelItemCount() == 1) EXPECT_EQ(list.topLevelItem(0)->text(2), name);
    EXPECT_EQ(panes().PropertiesPane()->CurrentEntity(), highlighted[0]);
    for (const platform::ui::RibbonElement* element : ribbon().findElementsById(32794))
        EXPECT_TRUE(element->enabled) << "隐藏 has a selection to hide";

    // QMF with the package: its meshes show their frame lines, and so does the tick.
    merge(33122, package);
    int showingLines = 0;
    for (const DbObjectId& id : allEntityIds()) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, KtDb::kForRead, false) != Vand::eOk) continue;
        if (HvMulSpTriMesh* mesh = HvMulSpTriMesh::cast(object); mesh && mesh->IsShowOutLine()) ++showingLines;
        object->close();
    }
    ASSERT_GT(showingLines, 0) << "the package brought no frame lines";
    tick = shownRibbonWidget<QCheckBox>(ribbon(), 33162);
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(tick->isChecked());
    EXPECT_TRUE(view().frameLinesShown());
}

// ---------------------------------------------------------------- what a project keeps

// What the user changed through the window (a borehole's name, transparency
// and reflection typed into the properties pane, its colour chosen with 颜色,
// its place moved with 移动, and another borehole hidden with 隐藏) is what
// the project shows when it is opened again, with another project opened in
// between; that other one, a copy of the same sample, shows its boreholes as
// its own file has them and nothing of the first.
TEST_F(ShellWindowTest, WhatTheUserChangedComesBackWithItsProjectAndNothingOfItWithAnother) {
    const fs::path project = startOnSampleCopy();
    const fs::path other = mFolder / "other.hvp";
    fs::copy_file(sampleProjectFile(), other);
    CComponentViewList& list = panes().ComponentPane()->List();
    CPropertiesWnd& properties = *panes().PropertiesPane();

    // A borehole clicked on its row of the class's list: the properties pane
    // shows it. Answers its id (null when there is no such row).
    const auto clickBorehole = [&](int row) -> DbObjectId {
        if (!clickClass(L"钻孔") || list.topLevelItemCount() <= row) return {};
        unhighlightAll();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(row)).center());
        platform::ui::processPendingEvents();
        return properties.CurrentEntity();
    };
    struct Shown {
        std::wstring name, transparency, reflection, colour;
        RkGePoint low, high;
    };
    // The entity as the properties pane shows it, and where it lies.
    const auto shownOf = [&](const DbObjectId& id) {
        const auto value = [&](const wchar_t* row) {
            const PropertyGridProperty* item = properties.Grid().findItemByName(QString::fromWCharArray(row));
            return item ? item->formatValue().toStdWString() : std::wstring(L"-");
        };
        const RkDbExtents extents = GetEntityExtents(id);
        return Shown{value(L"名称"), value(L"透明度"), value(L"反光度"), value(L"颜色"), extents.minPoint(),
                     extents.maxPoint()};
    };
    const auto expectShown = [](const Shown& shown, const Shown& wanted) {
        EXPECT_EQ(shown.name, wanted.name);
        EXPECT_EQ(shown.transparency, wanted.transparency);
        EXPECT_EQ(shown.reflection, wanted.reflection);
        EXPECT_EQ(shown.colour, wanted.colour);
        EXPECT_NEAR(shown.low.distanceTo(wanted.low), 0, 1e-9);
        EXPECT_NEAR(shown.high.distanceTo(wanted.high), 0, 1e-9);
    };
    const auto openThroughTheWindow = [&](const fs::path& file) {
        mResponder->clear();
        mResponder->queueFileName(TextOfPath(file));
        mResponder->queueAnswer(platform::IDNO);  // the save prompt
        pressShortcut(Qt::Key_O);
        platform::ui::processPendingEvents();
        return document().GetPathName() == TextOfPath(file);
    };

    const DbObjectId borehole = clickBorehole(0);
    ASSERT_FALSE(borehole.isNull());
    const std::wstring guid = entityGuid(borehole);
    const Shown asSaved = shownOf(borehole);
    const std::pair<const wchar_t*, const wchar_t*> typed[] = {
        {L"名称", L"钻孔甲"}, {L"透明度", L"50"}, {L"反光度", L"40"}};
    for (const auto& [row, text] : typed) {
        PropertyGridProperty* item = properties.Grid().findItemByName(QString::fromWCharArray(row));
        ASSERT_NE(item, nullptr) << platform::wideToUtf8(row);
        ASSERT_TRUE(properties.Grid().commitEdit(*item, QString::fromWCharArray(text)));
        platform::ui::processPendingEvents();
    }
    // 颜色: the user sets the colour in the colour dialog and presses OK.
    platform::ui::test::ColourDialogAnswer coloured(QColor(0x40, 0x80, 0xC0));
    ASSERT_TRUE(clickShownButton(32799));
    ASSERT_TRUE(coloured.answered());
    // 移动 by 10 along x, typed into its dialog.
    mResponder->queueAction([](QDialog& dialog) {
        EXPECT_TRUE(platform::ui::typeIntoItem(dialog, placement_ids::kMoveX, L"10"));
        EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
    });
    ASSERT_TRUE(clickShownButton(32861));
    ASSERT_EQ(properties.CurrentEntity(), borehole);
    properties.FillGrid();
    const Shown changed = shownOf(borehole);
    EXPECT_EQ(changed.name, L"钻孔甲");
    EXPECT_EQ(changed.transparency, L"50");
    EXPECT_EQ(changed.reflection, L"40");
    EXPECT_EQ(changed.colour, L"64,128,192");
    EXPECT_NEAR(changed.low.x, asSaved.low.x + 10, 1e-9);
    // Another borehole hidden.
    const DbObjectId second = clickBorehole(1);
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(second, borehole);
    frame().OnCommand(32794);  // 隐藏
    const std::vector<std::wstring> hidden{entityGuid(second)};
    ASSERT_EQ(hiddenEntityGuids(), hidden);
    pressShortcut(Qt::Key_S);

    ASSERT_TRUE(openThroughTheWindow(other));
    EXPECT_TRUE(hiddenEntityGuids().empty()) << "the other project shows the first one's hidden borehole hidden";
    const DbObjectId own = clickBorehole(0);
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(entityGuid(own), guid);
    {
        SCOPED_TRACE("the other project");
        expectShown(shownOf(own), asSaved);
    }

    ASSERT_TRUE(openThroughTheWindow(project));
    EXPECT_EQ(hiddenEntityGuids(), hidden);
    const DbObjectId reopened = clickBorehole(0);
    ASSERT_FALSE(reopened.isNull());
    EXPECT_EQ(entityGuid(reopened), guid);
    {
        SCOPED_TRACE("the project opened again");
        expectShown(shownOf(reopened), changed);
    }
}

// An offset typed into 移动 or 复制 that would carry the selected borehole
// beyond the largest number (it lies at 1e308 after a first move, and 1e308
// more is typed) is refused in the dialog, which stays open: the borehole
// keeps its place, nothing is copied, and the project saved afterwards
// opens with the borehole where the first move put it.
TEST_F(ShellWindowTest, AnOffsetCarryingTheSelectionBeyondRangeIsRefusedAndTheSavedProjectKeepsItsPlace) {
    struct Case {
        const char* name;
        int command;
        int field;
    };
    const Case cases[] = {{"移动", 32861, placement_ids::kMoveX}, {"复制", 32860, placement_ids::kMoveAngleX}};
    const auto finite = [](const RkGePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (const Case& command : cases) {
        SCOPED_TRACE(command.name);
        const fs::path project = startOnSampleCopy();
        CComponentViewList& list = panes().ComponentPane()->List();
        ASSERT_NE(clickClass(L"钻孔"), nullptr);
        ASSERT_GT(list.topLevelItemCount(), 0);
        unhighlightAll();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(0)).center());
        platform::ui::processPendingEvents();
        const DbObjectId borehole = panes().PropertiesPane()->CurrentEntity();
        ASSERT_FALSE(borehole.isNull());
        const std::wstring guid = entityGuid(borehole);

        // The first move, to 1e308 along x, is still within range.
        mResponder->queueAction([](QDialog& dialog) {
            EXPECT_TRUE(platform::ui::typeIntoItem(dialog, placement_ids::kMoveX, L"1e308"));
            EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
        });
        ASSERT_TRUE(clickShownButton(32861));
        const RkDbExtents moved = GetEntityExtents(borehole);
        ASSERT_TRUE(finite(moved.minPoint()) && finite(moved.maxPoint()));
        ASSERT_GT(moved.minPoint().x, 9e307);
        const std::vector<std::wstring> before = entityGuids();

        mResponder->clear();
        bool stayedOpen = false;
        mResponder->queueAction([&](QDialog& dialog) {
            EXPECT_TRUE(platform::ui::typeIntoItem(dialog, command.field, L"1e308"));
            EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDOK));
            stayedOpen = dialog.isVisible();
            EXPECT_TRUE(platform::ui::clickItem(dialog, platform::IDCANCEL));
        });
        ASSERT_TRUE(clickShownButton(command.command));
        EXPECT_TRUE(stayedOpen) << "the dialog closed on an offset it cannot place";
        const std::vector<platform::ui::ShownDialog> shown = mResponder->shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].kind, platform::ui::ModalKind::MessageBox);
        EXPECT_EQ(shown[1].text, L"放置后的坐标超出数值范围，请输入较小的数值。");
        const RkDbExtents kept = GetEntityExtents(borehole);
        EXPECT_TRUE(finite(kept.minPoint()) && finite(kept.maxPoint()));
        EXPECT_EQ(kept.minPoint().x, moved.minPoint().x);
        EXPECT_EQ(entityGuids(), before) << "entities were added or lost";

        pressShortcut(Qt::Key_S);
        platform::ui::processPendingEvents();
        endWindow();
        startWindow({TextOfPath(project)});
        HvDbObjectIdArray ids;
        hvedDbGet(ids);
        DbObjectId reopened;
        for (int32_t i = 0; i < ids.length(); ++i)
            if (entityGuid(ids[i]) == guid) reopened = ids[i];
        ASSERT_FALSE(reopened.isNull());
        const RkDbExtents opened = GetEntityExtents(reopened);
        EXPECT_TRUE(finite(opened.minPoint()) && finite(opened.maxPoint()));
        EXPECT_EQ(opened.minPoint().x, moved.minPoint().x);
        EXPECT_EQ(entityGuids(), before);
        endWindow();
    }
}
