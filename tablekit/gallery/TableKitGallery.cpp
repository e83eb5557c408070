// TableKitGallery [--screenshot <file.png>]
//
// One window with the table kit's pieces side by side, for a look by hand:
// an input form, a definition-driven grid with every kind of cell (and the
// row menu on the right button), a skinned toolbar with its page bar and an
// information list. With --screenshot the window is drawn into the PNG file
// and the program ends (exit code 0, or 1 when the file cannot be written;
// the picture is written beside the file and renamed over it, so a failed
// write leaves the file as it was).
#include "drawing/DrawingResources.h"
#include "tablekit/easytable/CEasyInput.h"
#include "tablekit/easytable/CEasyTableWnd.h"
#include "tablekit/grid/KitBitmaps.h"
#include "tablekit/widgets/CRkBcgToolBar.h"
#include "tablekit/widgets/CRkInfoList.h"

#include "platform/draw/QtText.h"
#include "platform/os/SaveFileReplacing.h"
#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using platform::draw::Rect;
using tablekit::CEasyCell;

// Bitmap ids of the picture-combo cells.
constexpr int kGalleryRed = 7101;
constexpr int kGalleryBlue = 7102;

void RegisterGalleryBitmaps() {
    const auto swatch = [](int id, Qt::GlobalColor color) {
        QImage picture(16, 14, QImage::Format_RGB32);
        picture.fill(color);
        tablekit::RegisterKitBitmap(id, platform::draw::Bitmap::fromImage(picture));
    };
    swatch(kGalleryRed, Qt::red);
    swatch(kGalleryBlue, Qt::blue);
}

// A definition-driven page with one row per kind of cell.
class CellKindsPage : public tablekit::CEasyTableWnd {
public:
    CellKindsPage() {
        m_bRowMenu = 1;
        m_nHeaderHeight = 22;
    }

    int FillTable() override {
        ResetItems();
        int widths[] = {0, 70, 130, 130, -1};
        AccumulateWidths(widths);
        const std::string headers[] = {"种类", "数值", "说明"};
        SetColumns(0, 0, widths, headers);
        int row = 0;
        const auto label = [this, &row](const char* kind, const char* note) {
            ++row;
            AddLabelCell(row, 1, "%s", kind);
            AddLabelCell(row, 3, "%s", note);
        };
        label("整数", "可编辑");
        AddComboCell(row, 2, &m_nInt, 0, nullptr, nullptr, nullptr, 1);
        label("短整数", "范围 0~99");
        AddComboCell(row, 2, &m_nShort, 0, nullptr, nullptr, nullptr, 1)->SetRange(0, 99);
        label("单精度", "%.2f");
        AddFloatCell(row, 2, &m_fFloat, "%.2f");
        label("双精度", "%.4f");
        AddDoubleCell(row, 2, &m_dDouble, "%.4f");
        label("文字", "H`2~O 下标");
        AddTextCell(row, 2, &m_strText);
        label("选择", "下拉列表");
        AddComboCell(row, 2, &m_nChoice, 3, kChoices, nullptr, nullptr, 0);
        label("图片", "图片列表");
        AddComboCell(row, 2, &m_nPicture, 2, nullptr, kPictures, nullptr, 0);
        label("勾选", "点击切换");
        AddCheckCell(row, 2, &m_nCheck);
        label("按钮", "单元格按钮");
        AddTextCell(row, 2, &m_strButton)->SetButton(1, 1);
        label("灰色", "不可编辑");
        AddDoubleCell(row, 2, &m_dDouble, "%.1f")->SetState(tablekit::ETCS_GRAY);
        label("隐藏", "值不显示");
        AddComboCell(row, 2, &m_nInt, 0, nullptr, nullptr, nullptr, 0)->SetState(tablekit::ETCS_NONE);
        m_nRowCount = row;
        return 1;
    }

private:
    static inline const std::string kChoices[] = {"砂岩", "泥岩", "灰岩"};
    static inline const int kPictures[] = {kGalleryRed, kGalleryBlue};
    int m_nInt = 12;
    int16_t m_nShort = 7;
    float m_fFloat = 3.25f;
    double m_dDouble = 1.5;
    std::string m_strText = "H`2~O";
    int m_nChoice = 1;
    int m_nPicture = 0;
    int m_nCheck = 1;
    std::string m_strButton = "…";
};

// The gallery window and the values its form is bound to.
class GalleryWindow : public QWidget {
public:
    GalleryWindow() : m_form(90, 150) {
        setWindowTitle(platform::draw::qStringFromGbk("表格工具一览"));
        resize(940, 560);
        setAutoFillBackground(true);
        BuildForm();
        m_cells.Create(Rect{270, 10, 600, 290}, this, 1002);
        m_cells.show();
        BuildToolBar();
        BuildInfoList();
    }

private:
    void BuildForm() {
        m_form.AddInfoRow("说明", "%s", "输入表单");
        m_form.AddTextRow("名称", &m_strName)->SetTipText("工程的名称");
        m_form.AddDoubleRow("深度", &m_dDepth, "%.2f");
        const std::string kinds[] = {"钻孔", "探井"};
        m_form.AddComboRow("类型", &m_nKind, 2, kinds, nullptr, nullptr, 0);
        m_form.AddCheckRow("启用", &m_nEnabled);
        m_form.Create(Rect{10, 10, 255, 200}, this, 1001);
        m_form.show();
    }

    void BuildToolBar() {
        // A light background, on which the page bar's blue texts show.
        m_toolbar.m_crBack = platform::draw::rgb(225, 236, 248);
        m_toolbar.m_nPageCount = 3;
        m_toolbar.m_nCurPage = 1;
        const tablekit::CRkBcgItemGrid grid{70, 28, 8, 8, 6};
        const char* names[] = {"新建", "打开", "保存", "导出", "帮助"};
        for (int n = 0; n < 5; ++n) m_toolbar.AddItem(grid.ItemRect(n, false), names[n], names[n]);
        m_toolbar.Create(Rect{10, 310, 610, 380}, this, 1003);
        m_toolbar.CreatePageBar();
        m_toolbar.show();
    }

    void BuildInfoList() {
        m_info.InitSkin();
        m_info.m_nColCount = 3;
        m_info.m_nColWidth[0] = 60;
        m_info.m_nColWidth[1] = 110;
        m_info.m_nColWidth[2] = 110;
        m_info.AddHeaderText(1, "项目", 1);
        m_info.AddHeaderText(2, "状态", 1);
        const char* states[] = {"进行中", "已完成", "暂停"};
        for (int row = 0; row < 14; ++row) {
            m_info.AddCell(row, 0, std::to_string(row + 1), "");
            m_info.AddCell(row, 1, "工程" + std::to_string(row + 1), "");
            m_info.AddCell(row, 2, states[row % 3], "");
        }
        m_info.Create(Rect{620, 10, 930, 540}, this, 1004);
        m_info.show();
    }

    std::string m_strName = "一号楼";
    double m_dDepth = 12.5;
    int m_nKind = 0;
    int m_nEnabled = 1;
    tablekit::CEasyInput m_form;
    CellKindsPage m_cells;
    tablekit::CRkBcgToolBar m_toolbar;
    tablekit::CRkInfoList m_info;
};

// Writes `picture` as a PNG file through a temporary file that only a
// complete, flushed picture replaces `file` with. A file the user made
// read-only is kept as it is.
bool SavePicture(const QImage& picture, const QString& file) {
    if (picture.isNull()) return false;
    QSaveFile out(file);
    if (!platform::openReplacing(out)) return false;
    QImageWriter writer(&out, "PNG");
    // The last bytes reach the file only at the flush, whose failure the
    // commit would not see.
    return writer.write(picture) && out.flush() && out.commit();
}

int Usage() {
    std::fprintf(stderr, "usage: TableKitGallery [--screenshot <file.png>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) {
        screenshot = argv[2];
    } else if (argc != 1) {
        return Usage();
    }
    QApplication app(argc, argv);
    platform::ui::init();
    drawing::RegisterDrawingResources();
    RegisterGalleryBitmaps();
    int code = 0;
    {
        GalleryWindow window;
        window.show();
        if (screenshot == nullptr) {
            code = QApplication::exec();
        } else {
            platform::ui::processPendingEvents();
            const QImage picture = window.grab().toImage();
            if (!SavePicture(picture, QString::fromLocal8Bit(screenshot))) {
                std::fprintf(stderr, "TableKitGallery: cannot write %s\n", screenshot);
                code = 1;
            }
        }
    }
    platform::ui::fini();
    return code;
}
