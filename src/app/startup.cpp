// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include <cstdio>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "app/single_instance.h"
#include "app/velmo_application.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "providers/file_notifier.h"
#include "providers/guarded_run.h"
#include "services/expiry_service.h"
#include "services/expiry_workflow.h"
#include "services/github_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/settings_service.h"
#include "services/toast_service.h"
#include "ui/common/engine_scoped.h"
#include "ui/common/navigation.h"
#include "ui/common/theme.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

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

//! Qt's raster painting splits every fill of more than about a hundred rows into parts for Qt's
//! global thread pool (one thread per core) and waits for them on the UI thread. The home screen
//! fades a glow of a few hundred rows for a third of every pulse: waking a thread per part on each
//! of those frames costs the process more than the fill itself. One helper does the parts in turn.
//! Velmo runs none of its own work on that pool (see platform::workPool()).
void keepPaintingOnOneHelper()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

//! Sets one of Qt's environment variables for this process, unless the environment names it: a
//! value the user gives stands.
void defaultTo(const char *name, const char *value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

void chooseFrameSettings()
{
    // Where a platform has no display clock to follow (X11, Windows, offscreen), Qt holds each
    // update request up to 5 ms so the event loop may gather more events into the frame. Velmo's
    // changes come from one animation clock and from single events: the wait only delays the frame,
    // and a heavier frame, such as the one that shows a drop, then misses the screen's next refresh.
    defaultTo("QT_QPA_UPDATE_IDLE_TIME", "0");
    // Nothing in the window is drawn in depth. Qt Quick keeps a depth buffer so that it may draw
    // opaque items front to back, each pixel once; where OpenGL runs on the processor, testing and
    // writing it costs every pixel of every frame more than it saves in a window of a few layers.
    defaultTo("QSG_NO_DEPTH_BUFFER", "1");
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
            defaultTo("QSG_RENDER_LOOP", "basic");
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
    keepPaintingOnOneHelper();
    chooseFrameSettings();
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
    keepExpiryWorkflow();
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

    startExpiryAfterFirstFrame(view.window);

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
    shareWhenHome(view, fileAddresses(files, QDir::currentPath()), false);
}

void shareHandedOver(const VelmoView &view, const QList<QUrl> &files)
{
    view.window->setWindowStates(view.window->windowStates() & ~Qt::WindowMinimized);
    view.window->show();
    view.window->raise();
    view.window->requestActivate();
    shareWhenHome(view, files, true);
}

void shareWhenHome(const VelmoView &view, const QList<QUrl> &urls, bool leaveHistory)
{
    if (urls.isEmpty())
        return;
    QQmlEngine *engine = view.engine.get();
    auto *navigation = engineScoped<Navigation>(engine);
    auto *notifier = engineScoped<FileNotifier>(engine);
    if (leaveHistory && navigation->page() == Navigation::Page::History)
        navigation->open(Navigation::Page::Home);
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

void startExpiryAfterFirstFrame(QQuickWindow *window)
{
    const auto start = [] {
        runGuarded([] { locator().get<ExpiryService>().start(); });
    };
    // After the first frame, so that reading the history never holds it back.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [start] {
            SettingsService &settings = locator().get<SettingsService>();
            if (settings.problems().isEmpty()) {
                start();
                return;
            }
            // Nothing can be deleted without settings that work: from when they are saved, then.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(&settings, &SettingsService::changed, &settings,
                                           [start, connection, &settings] {
                                               if (!settings.problems().isEmpty())
                                                   return;
                                               QObject::disconnect(*connection);
                                               start();
                                           });
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

namespace {

QCoro::Task<void> placeExpiryWorkflow(Settings settings)
{
    // Named before the co_await: g++ 12 destroys a temporary made in its expression twice.
    const QString date = GithubService::formatCommitDate(QDateTime::currentDateTime());
    const ExpiryWorkflow::Report report = co_await ExpiryWorkflow::place(std::move(settings), date);
    if (report.outcome == ExpiryWorkflow::Outcome::Good) {
        logger().debug(report.text);
        co_return;
    }
    logger().error(QStringLiteral("Expired shares may not be deleted while Velmo is closed."), report.text);
    try {
        locator().get<ToastService>().showMessage(
            QStringLiteral("error"),
            QStringLiteral(
                "Expired shares may not go while Velmo is closed: Check on the setup page says why."));
    } catch (const NotInitializedError &) {
        // No page to show it on; the log has it.
    }
}

} // namespace

void keepExpiryWorkflow()
{
    const SettingsService &service = locator().get<SettingsService>();
    if (!service.problems().isEmpty() || !service.settings().expiryWorkflow())
        return;
    startGuarded(placeExpiryWorkflow(service.settings()));
}

QStringList commandLineFiles(int argc, char **argv)
{
    QStringList arguments;
#ifdef Q_OS_WIN
    // The narrow argv holds only what the code page can say; the command line itself holds it all.
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    int count = 0;
    if (wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments << QString::fromWCharArray(wide[i]);
        ::LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(QByteArray(argv[i]));
#endif
    QStringList files;
    bool optionsEnded = false;
    for (const QString &argument : std::as_const(arguments)) {
        if (argument == u"--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        files << argument;
    }
    return files;
}

QList<QUrl> fileAddresses(const QStringList &files, const QString &workingFolder)
{
    // An address only where it says so: a file named "notes:1.txt" is a file.
    static const QRegularExpression address(QStringLiteral("^(file:|[A-Za-z][A-Za-z0-9+.-]+://)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const QString &file : files) {
        if (address.match(file).hasMatch())
            urls << QUrl(file);
        else
            urls << QUrl::fromLocalFile(QDir(workingFolder).absoluteFilePath(file));
    }
    return urls;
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
    // Velmo has no options of its own and Qt is given none: every argument is a file to share, so
    // that a file named "-style" or "-reverse" is shared and not taken as one of Qt's.
    const QStringList arguments = commandLineFiles(argc, argv);
    // The settings come first, so that what is wrong with them is told even where no window can
    // open to mend it.
    std::unique_ptr<SettingsService> settings = loadSettings();
    if (!settings->problems().isEmpty() && !platform::displayAvailable()) {
        for (const QString &problem : settings->problems())
            std::fprintf(stderr, "velmo: %s\n", Logger::redacted(problem).toUtf8().constData());
        return 1;
    }
    int qtArgc = 1;
    VelmoApplication app(qtArgc, argv);
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMO_APP_ID));
    // Made absolute here: the Velmo that takes them works in a folder of its own.
    const QList<QUrl> files = fileAddresses(arguments, QDir::currentPath());
    SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    try {
        if (instance.start(files) == SingleInstance::Start::HandedOver)
            return 0;
    } catch (const std::exception &error) {
        reportStartupError(error);
        return 1;
    }
    for (const QString &problem : settings->problems())
        std::fprintf(stderr, "velmo: %s\n", Logger::redacted(problem).toUtf8().constData());
    VelmoView view;
    try {
        view = startView(std::move(settings));
    } catch (const std::exception &error) {
        reportStartupError(error);
        return 1;
    }
    shareWhenHome(view, files, false);
    instance.setReceiver([&view](const QList<QUrl> &handed) { shareHandedOver(view, handed); });
    if (beforeEventLoop)
        beforeEventLoop(view.window);
    const int code = VelmoApplication::exec();
    // Services hold Qt objects that must not outlive the application object.
    instance.setReceiver({});
    view = {};
    locator().reset();
    return code;
}
