/*
 * Checks a picture chooser built as a table: pictures fill its rows from left to right, and
 * clicking one writes its index into the caller's variable, marks that picture alone and notifies
 * the owner window. A test calls SetBitmaps or SetBitmapFiles first and then Show, which creates
 * the table inside the owner dialog. Picks are real mouse clicks, and the result is read from the
 * bound index, the flags, the painted frame and the messages that the owner received. Tests that
 * skip Show work on a table without an owner and delete it themselves.
 */
#include "KitTestSupport.h"

#include "tablekit/easytable/CEasyBmpSel.h"
#include "tablekit/grid/KitBitmaps.h"

#include "platform/draw/QtText.h"
#include "platform/ui/Dialog.h"

#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::draw::Bitmap;
using platform::draw::ColorRef;
using platform::draw::rgb;
using tablekit::CEasyBmpSel;
namespace msg = tablekit::msg;
namespace ui = platform::ui;

constexpr int kPictureW = 30;
constexpr int kPictureH = 20;
const int kPictureIds[] = {201, 202, 203, 204, 205, 206, 207};
constexpr ColorRef kFrameRed = rgb(255, 0, 0);

class CEasyBmpSelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::ensureApplication());
        for (int id : kPictureIds) {
            QImage picture(kPictureW, kPictureH, QImage::Format_RGB32);
            // Gives each picture its own blue, 101 to 107, with no red in it, so that Framed
            // cannot mistake picture pixels for the frame.
            picture.fill(QColor(0, 0, id - 100));
            tablekit::RegisterKitBitmap(id, Bitmap::fromImage(picture));
        }
        owner = std::make_unique<ui::Dialog>();
        owner->setGeometry(100, 100, 500, 400);
        ownerSpy = std::make_unique<ui::WindowMessageSpy>(owner.get());
        // A bare pointer until Show passes it to the owner. A test that does not call Show has to
        // delete it, since TearDown frees only what the owner holds.
        table = new CEasyBmpSel;
    }

    void TearDown() override {
        // The spy goes first because it watches the owner. Deleting the owner deletes the created
        // table, and the posted deferred deletes are then run at once, before the registered
        // bitmaps are cleared.
        ownerSpy.reset();
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tablekit::ClearKitBitmaps();
    }

    void Show() {
        ASSERT_TRUE(table->Create(platform::draw::Rect{10, 10, 410, 300}, owner.get(), 1023));
        table->show();
        owner->show();
        owner->activateWindow();
        // Waits until the window is active, so that later clicks reach a window that can take
        // focus. A failed ASSERT here returns from Show only, not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
    }

    // Clicks picture k.
    void Pick(int k) {
        platform::draw::Rect r;
        // Cell rows count from 1 and pictures begin in column 2, as column 1 has width 0. With
        // three columns, picture 4 is at row 4 / 3 + 1 = 2 and column 4 % 3 + 2 = 3.
        table->GetCellRect(k / table->m_nColumns + 1, k % table->m_nColumns + 2, &r);
        QTest::mouseClick(table, Qt::LeftButton, Qt::NoModifier, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    // The pictures whose flag is set.
    std::vector<int> Marked() const {
        std::vector<int> marked;
        for (int k = 0; k < table->m_nChoices; ++k) {
            if (table->m_pChecks[size_t(k)] != 0) marked.push_back(k);
        }
        return marked;
    }

    // True when picture k's cell shows the red frame.
    bool Framed(int k) {
        platform::draw::Rect r;
        table->GetCellRect(k / table->m_nColumns + 1, k % table->m_nColumns + 2, &r);
        // Paints the table into an image and scans the five pixels just inside the cell's left
        // border at half height, where the frame's left side must cross. One pure red pixel is
        // enough.
        const QImage image = table->grab().toImage();
        for (int x = r.left + 1; x <= r.left + 5; ++x) {
            if (kittest::PixelOf(image, x, (r.top + r.bottom) / 2) == kFrameRed) return true;
        }
        return false;
    }

    std::unique_ptr<ui::Dialog> owner;
    std::unique_ptr<ui::WindowMessageSpy> ownerSpy;
    CEasyBmpSel* table = nullptr;  // owned by the owner once created
};

}  // namespace

TEST_F(CEasyBmpSelTest, PicturesFillRowsOfTheGivenColumns) {
    int selection = 1;
    // The index starts at 1, so picture 1 is marked before any click.
    EXPECT_EQ(table->SetBitmaps(&selection, kPictureIds, 7, 3), 1);
    Show();
    EXPECT_EQ(table->m_nRowCount, 3);
    EXPECT_EQ(table->m_nRows, 3);
    EXPECT_EQ(table->m_nRowHeight, kPictureH);
    // A picture column is the picture's width and 2 more, 30 + 2 = 32; the row height is the
    // picture's own 20.
    EXPECT_EQ(table->m_arColWidths, (std::vector<int>{0, 32, 32, 32}));
    // The last row holds one picture, in column 2.
    EXPECT_EQ(table->GetChoiceCell(6), table->FindCell(3, 2));
    EXPECT_EQ(table->FindCell(3, 3), nullptr);
    EXPECT_EQ(table->GetChoiceCell(7), nullptr);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(table->GetChoiceCell(k)->m_nCheckImage[0], kPictureIds[k]);
    EXPECT_EQ(Marked(), (std::vector<int>{1}));
    EXPECT_TRUE(Framed(1));
    EXPECT_FALSE(Framed(0));
}

TEST_F(CEasyBmpSelTest, ColumnsAndCountsOutsideTheirRanges) {
    struct Case {
        int count;
        int columns;
        int takenColumns;
        int rows;
    };
    // One registered id repeated 300 times, more than the largest count of 250, so the table can
    // read as many ids as it is told to.
    const std::vector<int> ids(300, 201);
    // Columns are held to 1 to 100, and a negative count acts as 0. For 250 pictures and 250
    // columns, 100 columns are taken and the rows round up to 3.
    const Case cases[] = {{7, 250, 100, 1}, {250, 250, 100, 3}, {7, 0, 1, 7}, {7, -3, 1, 7}, {0, 3, 3, 0}, {-2, 3, 3, 0}};
    int selection = 0;
    for (const Case& c : cases) {
        table->SetBitmaps(&selection, ids.data(), c.count, c.columns);
        table->UpdateContent();
        EXPECT_EQ(table->m_nColumns, c.takenColumns) << c.count << " " << c.columns;
        EXPECT_EQ(table->m_nRowCount, c.rows) << c.count << " " << c.columns;
        // One entry more than the picture columns, for the zero-width column 1.
        EXPECT_EQ(int(table->m_arColWidths.size()), c.takenColumns + 1) << c.count << " " << c.columns;
    }
    // Create was not called, so no owner will free the table.
    delete table;
}

TEST_F(CEasyBmpSelTest, AFirstPictureThatDoesNotLoadGivesTheMinimumCell) {
    int selection = 0;
    // Id 999 is not registered while 201 is. The cell size comes from the first picture alone, so
    // the second one's 30 by 20 does not count.
    const int ids[] = {999, 201};
    table->SetBitmaps(&selection, ids, 2, 2);
    EXPECT_EQ(table->m_nBmpWidth, CEasyBmpSel::kMinPictureSize);
    EXPECT_EQ(table->m_nBmpHeight, CEasyBmpSel::kMinPictureSize);
    const std::string missing[] = {"/nonexistent/a.bmp"};
    table->SetBitmapFiles(&selection, missing, 1, 1);
    table->UpdateContent();
    EXPECT_EQ(table->m_nRowHeight, CEasyBmpSel::kMinPictureSize);
    EXPECT_EQ(table->m_arColWidths, (std::vector<int>{0, CEasyBmpSel::kMinPictureSize + 2}));
    delete table;
}

TEST_F(CEasyBmpSelTest, APickSetsTheIndexTellsTheOwnerAndLeavesOnlyItMarked) {
    int selection = 9;  // outside the pictures: none marked
    table->SetBitmaps(&selection, kPictureIds, 7, 3);
    Show();
    EXPECT_TRUE(Marked().empty());
    for (int k : {4, 6, 0}) {
        // Cleared before each click, so the count below covers the messages of this pick only.
        ownerSpy->clear();
        Pick(k);
        EXPECT_EQ(selection, k);
        EXPECT_EQ(Marked(), (std::vector<int>{k}));
        const std::vector<uint32_t> told = ownerSpy->messages();
        // Exactly one notification a pick; other messages to the owner are not counted.
        EXPECT_EQ(std::count(told.begin(), told.end(), msg::RuleCellChanged), 1) << k;
    }
    // Picking the chosen picture again keeps it chosen and marked.
    Pick(0);
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(Marked(), (std::vector<int>{0}));
    EXPECT_TRUE(Framed(0));
    EXPECT_FALSE(Framed(6));
}

TEST_F(CEasyBmpSelTest, CaptionsSurviveRebuildsAndNewPicturesReplaceTheOld) {
    int selection = 0;
    table->SetBitmaps(&selection, kPictureIds, 7, 3);
    Show();
    // The cell is fetched anew before each later check instead of being kept, because a rebuild
    // may replace the cell objects.
    table->GetChoiceCell(2)->SetCaption("砂岩");
    Pick(5);
    EXPECT_EQ(table->GetChoiceCell(2)->m_strCaption, "砂岩");
    table->Refresh();
    EXPECT_EQ(table->GetChoiceCell(2)->m_strCaption, "砂岩");

    // Starts at the fourth id, so the new pictures are 204 and 205 and choice 1 shows
    // kPictureIds[4]. Two pictures in two columns need one row, and choice 2 no longer exists.
    table->SetBitmaps(&selection, kPictureIds + 3, 2, 2);
    table->Refresh();
    EXPECT_EQ(table->m_nRowCount, 1);
    EXPECT_EQ(table->GetChoiceCell(1)->m_nCheckImage[0], kPictureIds[4]);
    EXPECT_EQ(table->GetChoiceCell(2), nullptr);
}

TEST_F(CEasyBmpSelTest, PictureFilesAreTheGridsImageFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        // Widths of 24, 25 and 26 make it visible which file sets the cell size: the table takes
        // 24, that of the first.
        QImage picture(24 + i, 14, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = folder.filePath(QStringLiteral("图%1.bmp").arg(i));
        ASSERT_TRUE(picture.save(path, "BMP"));
        files.push_back(platform::draw::gbkFromQString(path));
    }
    int selection = 2;
    table->SetBitmapFiles(&selection, files.data(), 3, 2);
    Show();
    EXPECT_EQ(table->m_arImageFiles, files);
    EXPECT_EQ(table->m_nBmpWidth, 24);
    EXPECT_EQ(table->m_nRowHeight, 14);
    // Files get negative ids, file i being -(i + 1), which keeps them apart from the positive ids
    // of registered bitmaps.
    EXPECT_EQ(table->m_arChoiceIds, (std::vector<int>{-1, -2, -3}));
    EXPECT_EQ(table->GetChoiceCell(2)->m_nCheckImage[0], -3);
    Pick(1);
    EXPECT_EQ(selection, 1);
    EXPECT_EQ(Marked(), (std::vector<int>{1}));
}
