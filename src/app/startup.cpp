// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include <cstdio>
#include <optional>

#include <QDir>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QUrl>

#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "app/velmo_application.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "providers/file_notifier.h"
#include "providers/guarded_run.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/settings_service.h"
#include "ui/common/engine_scoped.h"
#include "ui/common/navigation.h"
#include "ui/common/theme.h"

namespace {

constexpr QSize windowSize(720, 512);

//! Whether the OpenGL the display offers is drawn by the processor (Mesa's llvmpipe and softpipe, as
//! on a machine or virtual machine without a graphics card, or a virtual display).
bool openGlRunsOnTheProcessor()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return false;
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(name ? name : "").toLower();
    context.doneCurrent();
    return renderer.contains("llvmpipe") || renderer.contains("softpipe") || renderer.contains("swrast") ||
           renderer.contains("software rasterizer");
}

} // namespace

void chooseQuickRenderer()
{
    // Never over a renderer named in the environment (the tests name theirs).
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    const QString platform = QGuiApplication::platformName();
    // On Windows Qt takes Direct3D 11, which Wine turns into a blank window that hangs at exit with
    // the threaded render loop; Wine's OpenGL, handed to the host's, draws every item with the
    // basic loop. On Windows itself Qt's choice stands.
    if (platform == QLatin1String("windows")) {
        if (platform::runsUnderWine()) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
            if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
                qputenv("QSG_RENDER_LOOP", "basic");
        }
        return;
    }
    // Elsewhere only where Qt Quick would take OpenGL of its own accord: a Linux desktop.
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return;
    // OpenGL on the processor fills every pixel of the window on every frame, and the pulse never
    // stops; Qt Quick's own software renderer draws only the part of the frame that changed.
    if (openGlRunsOnTheProcessor())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

std::unique_ptr<SettingsService> loadSettings()
{
    QCoreApplication::setApplicationName(QStringLiteral("Velmo"));
    QCoreApplication::setOrganizationName(QString());
    auto settings = std::make_unique<SettingsService>();
    settings->load();
    return settings;
}

VelmoView startView(std::unique_ptr<SettingsService> settings)
{
    const QStringList settingsProblems = settings->problems();
    const QUrl mainUrl(QStringLiteral("qrc:/Velmo/Main.qml"));

    chooseQuickRenderer();
    VelmoView view;
    view.engine = std::make_unique<QQmlApplicationEngine>();
    findVelmoQmlModules(*view.engine);
    // The engine's loader thread reads and links the view's QML while this thread sets up the
    // registry and the fonts; the load below then waits for what is left of it, if anything.
    std::optional<QQmlComponent> prefetch;
    try {
        if (!settingsProblems.isEmpty())
            engineScoped<Navigation>(view.engine.get())->setSettingsProblems(settingsProblems);
        prefetch.emplace(view.engine.get());
        prefetch->loadUrl(mainUrl, QQmlComponent::Asynchronous);
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
    setupLocator(std::move(settings));
    try {
        Theme::applyToApplication();
        view.engine->load(mainUrl);
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
    prefetch.reset();
    if (!view.engine->rootObjects().isEmpty())
        view.window = qobject_cast<QQuickWindow *>(view.engine->rootObjects().constFirst());
    if (!view.window)
        throw VelmoError(QStringLiteral("The application view could not be loaded"));

    if (platform::isWindowsOrMacOS())
        setUpWindowAfterFirstFrame(view.window);
    return view;
}

VelmoView startVelmo(const QStringList &files)
{
    VelmoView view = startView(loadSettings());
    shareAtStart(view, files);
    return view;
}

void shareAtStart(const VelmoView &view, const QStringList &files)
{
    if (files.isEmpty())
        return;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromUserInput(file, QDir::currentPath(), QUrl::AssumeLocalFile);
    QQmlEngine *engine = view.engine.get();
    auto *navigation = engineScoped<Navigation>(engine);
    auto *notifier = engineScoped<FileNotifier>(engine);
    if (navigation->page() == Navigation::Page::Home) {
        notifier->getLinkFromDroppedFiles(urls);
        return;
    }
    // The files wait for settings that can work: the home screen shows once they are saved.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(navigation, &Navigation::pageChanged, notifier,
                                   [navigation, notifier, urls, connection] {
                                       if (navigation->page() != Navigation::Page::Home)
                                           return;
                                       QObject::disconnect(*connection);
                                       notifier->getLinkFromDroppedFiles(urls);
                                   });
}

void setUpWindowAfterFirstFrame(QQuickWindow *window)
{
    // frameSwapped may come from the render thread: the set-up runs on the window's own thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window] {
            window->setMinimumSize(windowSize);
            window->resize(windowSize);
            if (const QScreen *screen = window->screen()) {
                QRect frame(QPoint(), windowSize);
                frame.moveCenter(screen->availableGeometry().center());
                window->setPosition(frame.topLeft());
            }
            window->setTitle(QStringLiteral("Velmo"));
            window->show();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

namespace {

void reportStartupError(const std::exception &error)
{
    std::fprintf(stderr, "velmo: %s\n",
                 Logger::redacted(QString::fromUtf8(error.what())).toUtf8().constData());
}

} // namespace

int runVelmo(int argc, char **argv, const std::function<void(QQuickWindow *)> &beforeEventLoop)
{
    // The settings come first, so that what is wrong with them is told even where no window can
    // open to mend it.
    std::unique_ptr<SettingsService> settings = loadSettings();
    for (const QString &problem : settings->problems())
        std::fprintf(stderr, "velmo: %s\n", Logger::redacted(problem).toUtf8().constData());
    if (!settings->problems().isEmpty() && !platform::displayAvailable())
        return 1;
    VelmoApplication app(argc, argv);
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMO_APP_ID));
    VelmoView view;
    try {
        view = startView(std::move(settings));
    } catch (const std::exception &error) {
        reportStartupError(error);
        return 1;
    }
    // What Qt has not taken as its own options: the files to share, as a file manager hands them.
    shareAtStart(view, QCoreApplication::arguments().mid(1));
    if (beforeEventLoop)
        beforeEventLoop(view.window);
    const int code = VelmoApplication::exec();
    // Services hold Qt objects that must not outlive the application object.
    view = {};
    locator().reset();
    return code;
}
