// Writes the viewer's user guide as a PDF at build time:
//
//   WriteHelpGuide <guide.md> <help.pdf>
//
// The guide is Markdown (UTF-8); the PDF is written beside the target and
// renamed over it, so a failed run leaves no half-written file and keeps the
// target as it was. Answers 0 on success, 1 with a message on the standard
// error stream otherwise.
#include "platform/os/SaveFileReplacing.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const char* what, const QString& path) {
    std::fprintf(stderr, "WriteHelpGuide: %s: %s\n", what, path.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Nothing is shown: fonts and layout only.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: WriteHelpGuide <guide.md> <help.pdf>\n");
        return 1;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QFile guide(source);
    if (!guide.open(QIODevice::ReadOnly)) return fail("cannot read the guide", source);
    const QString markdown = QString::fromUtf8(guide.readAll());
    if (markdown.trimmed().isEmpty()) return fail("the guide is empty", source);

    QTextDocument document;
    // A face that covers Chinese, when the machine has one.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"), 10);
    if (!QFontDatabase::families().contains(font.family())) font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);

    // The PDF is made in memory, then written beside the target and renamed
    // over it only once every byte is written and flushed: a failed write
    // (a full disk, a folder that cannot be written) leaves the old file.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setTitle(QStringLiteral("Strataview 用户指南"));
        writer.setCreator(QStringLiteral("Strataview"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (pdf.data().isEmpty()) return fail("the PDF could not be made", target);
    // A guide the user made read-only is kept as it is.
    QSaveFile written(target);
    // The last bytes reach the file only at the flush, whose failure the
    // commit would not see.
    if (!platform::openReplacing(written) || written.write(pdf.data()) != pdf.data().size() || !written.flush() ||
        !written.commit())
        return fail("the PDF could not be written", target);
    return 0;
}
