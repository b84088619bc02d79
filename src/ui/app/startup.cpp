// SPDX-License-Identifier: MIT
#include "ui/app/startup.h"

#include <cstdio>
#include <optional>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

#include "platform/dotenv.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "providers/guarded_run.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/settings.h"
#include "ui/app/setup_locator.h"
#include "ui/app/theme.h"
#include "ui/app/velmo_application.h"
#include "ui/app/velmo_qml_types.h"

namespace {

constexpr QSize windowSize(720, 512);

} // namespace

bool isTestRun()
{
    return qEnvironmentVariableIsSet("VELMO_TEST_RUN");
}

void selectTestModeFromEnvironment()
{
    if (isTestRun())
        platform::selectHeadlessDisplay();
}

void loadSettings()
{
    QCoreApplication::setApplicationName(QStringLiteral("Velmo"));
    QCoreApplication::setOrganizationName(QString());
    dotenv().load(settingsFilePath());
    if (const auto token = dotenv().value(QStringLiteral("GITHUB_TOKEN")))
        Logger::addSecret(*token);
    if (const std::optional<QString> problem = Settings::fromDotEnv(dotenv()).startupProblem())
        throw ArgumentError(*problem + QStringLiteral(" (in %1)").arg(settingsFilePath()));
}

VelmoView startView()
{
    const QUrl mainUrl(QStringLiteral("qrc:/Velmo/Main.qml"));

    VelmoView view;
    view.engine = std::make_unique<QQmlApplicationEngine>();
    // The engine's loader thread reads and links the view's QML while this thread sets up the
    // registry and the fonts; the load below then waits for what is left of it, if anything.
    std::optional<QQmlComponent> prefetch;
    try {
        registerVelmoQmlTypes();
        prefetch.emplace(view.engine.get());
        prefetch->loadUrl(mainUrl, QQmlComponent::Asynchronous);
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
    setupLocator();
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

VelmoView startVelmo()
{
    loadSettings();
    return startView();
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
    selectTestModeFromEnvironment();
    // The settings come first, so that their absence is reported even where no window could open.
    try {
        loadSettings();
    } catch (const std::exception &error) {
        reportStartupError(error);
        return 1;
    }
    VelmoApplication app(argc, argv);
    VelmoView view;
    try {
        view = startView();
    } catch (const std::exception &error) {
        reportStartupError(error);
        return 1;
    }
    if (beforeEventLoop)
        beforeEventLoop(view.window);
    const int code = VelmoApplication::exec();
    // Services hold Qt objects that must not outlive the application object.
    view = {};
    locator().reset();
    return code;
}
