// The viewer program: the Qt application, the viewer's application object
// and the event loop.
#include "viewer/shell/CStrataviewApp.h"

#include "platform/ui/UiApplication.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // The graphics device draws into the view's X11 window: the X11 platform
    // plug-in, also under a Wayland session.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Strataview"));
    // A font that covers Chinese for every text of the user interface.
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("WenQuanYi Micro Hei")))
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 10));

    std::vector<std::wstring> arguments;
    const QStringList qtArguments = QApplication::arguments();
    for (qsizetype i = 1; i < qtArguments.size(); ++i) arguments.push_back(qtArguments[i].toStdWString());

    int exitCode = 1;
    {
        CStrataviewApp app;
        if (app.InitInstance(arguments)) exitCode = QApplication::exec();
        const int exitResult = app.ExitInstance();
        if (exitCode == 0) exitCode = exitResult;
    }
    return exitCode;
}
