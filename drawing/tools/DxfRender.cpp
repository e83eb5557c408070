// DxfRender: shows a DXF file in a drawing window fitted to it, off the
// screen, and saves what the window shows as an image file.
//
//   DxfRender <in.dxf> <out image> [width height]
//
// The image format follows the output file's suffix (png, bmp, jpg, ...);
// the window is 800 x 600 pixels unless a size is given. The drawing's
// rectangle that the image shows is printed as "view x0 y0 x1 y1". Exit status 0 when
// the image was written, 1 for bad arguments, 2 when the file cannot be
// read, 3 when the image cannot be written. The image is written beside its
// file and renamed over it, so a failed write leaves the file as it was.

#include "drawing/model/Dxf.h"
#include "drawing/view/CDxfWnd.h"
#include "platform/os/SaveFileReplacing.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/SystemMetrics.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool parseSize(const char* text, int* out) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, *out);
    return ec == std::errc() && ptr == end && *out >= 16 && *out <= 8192;
}

// Writes `image` to `file` in the format its suffix names: through a
// temporary file that only a complete, flushed image replaces `file` with.
// A file the user made read-only is kept as it is.
bool saveImage(const QImage& image, const QString& file) {
    const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
    if (image.isNull() || format.isEmpty()) return false;
    QSaveFile out(file);
    if (!platform::openReplacing(out)) return false;
    QImageWriter writer(&out, format);
    // The last bytes reach the file only at the flush, whose failure the
    // commit would not see.
    return writer.write(image) && out.flush() && out.commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: DxfRender <in.dxf> <out image> [width height]\n");
        return 1;
    }
    int width = 800, height = 600;
    if (argc == 5 && (!parseSize(argv[3], &width) || !parseSize(argv[4], &height))) {
        std::fprintf(stderr, "DxfRender: width and height must be whole numbers from 16 to 8192\n");
        return 1;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Drawing is clipped to the screen: make the screen as large as the image.
    platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, width);
    platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, height);

    drawing::DXF drawing;
    drawing.NewDxf();
    if (drawing.ReadDxfFile(platform::utf8ToGbk(argv[1]).c_str()) != 1) {
        std::fprintf(stderr, "DxfRender: cannot read %s\n", argv[1]);
        return 2;
    }
    drawing::CDxfWnd window;
    window.Create({0, 0, width, height}, nullptr, 1);
    window.m_pDxf = &drawing;
    window.RefreshView();
    // One image pixel per window pixel, also on a scaled screen (whose grab
    // has more pixels than the window counts).
    QImage shown(width, height, QImage::Format_RGB32);
    shown.fill(Qt::black);
    window.render(&shown);
    // The drawing's rectangle the image shows, for tools that draw the same view.
    drawing::CFRect view;
    window.m_view.ScreenRectToView(window.ClientRect(), view);
    std::printf("view %.9g %.9g %.9g %.9g\n", double(view.xMin), double(view.yMin), double(view.xMax), double(view.yMax));
    if (!saveImage(shown, QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "DxfRender: cannot write %s\n", argv[2]);
        return 3;
    }
    return 0;
}
