// SPDX-License-Identifier: MIT
// A second floor for start-up: the least a program on Velmo's stack does to present a window with a
// line of text: linked with the libraries Velmo links (Widgets, Network, QCoro, libdeflate,
// qrcodegen), the application object the file dialog needs (Widgets), and the six font files
// Velmo packages. Timed as bench_startup.cpp is; it shows how much of the start-up the stack
// itself takes before any of Velmo's own work.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    for (const char *file : {":/fonts/Poppins_200ExtraLight.ttf", ":/fonts/Poppins_300Light.ttf",
                             ":/fonts/Poppins_400Regular.ttf", ":/fonts/Poppins_500Medium.ttf",
                             ":/fonts/Poppins_700Bold.ttf", ":/fonts/MaterialIcons-Regular.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/floor/StackFloor.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf(
                "first_frame_ns=%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            std::_Exit(0);
        },
        Qt::DirectConnection);
    return QApplication::exec();
}
