// SPDX-License-Identifier: MIT
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "platform/clipboard.h"
#include "platform/os.h"
#include "providers/file_notifier.h"
#include "quick_support/fake_share_state.h"
#include "quick_support/manual_animation_driver.h"
#include "quick_support/quick_items.h"
#include "services/file_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/preferences_service.h"
#include "services/toast_service.h"
#include "support/home_screen.h"
#include "support/loaded_settings.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "ui/home/pulse_clock.h"

using Phase = quick_support::FakeShareState::Phase;
using platform::Os;

using quick_support::findItem;

namespace {

// The link that FakeShareState gives when setPhase(Phase::Done) is called without one. The two
// must stay equal, as several tests compare against this constant after such a call.
const QString theLink = QStringLiteral("https://short.example/AbC12");

//! The y of a cubic Bezier timing curve from (0, 0) to (1, 1) at x, found by bisection.
double timingCurve(double x1, double y1, double x2, double y2, double x)
{
    // One coordinate of the curve at parameter s, with the inner control points at a and b. The
    // start point is 0, so its term drops out, and the end point is 1, which leaves s cubed.
    const auto bezier = [](double a, double b, double s) {
        return 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s;
    };
    double lo = 0;
    double hi = 1;
    // x grows with s for the curves used here, so halving the interval closes in on the s that
    // gives x. Sixty halvings leave a width of about 1e-18, finer than a double can tell apart
    // near 1.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

double easeOut(double x)
{
    // Fast at first, slow at the end. At s = 0.5 the curve passes x = 0.3425 and y = 0.5, so half
    // the way is done after about a third of the time. The pulse is held against this curve.
    return timingCurve(0, 0, 0.58, 1, x);
}

double easeIn(double x)
{
    // The mirror image of easeOut(): slow at first, with y = 0.5 reached only at x = 0.6575. The
    // toast's fade is held against it.
    return timingCurve(0.42, 0, 1, 1, x);
}

bool near(double a, double b, double tolerance = 0.01)
{
    // The default suits sizes in pixels. Phases, opacities and the pulse's value are compared with
    // tolerances of their own.
    return std::abs(a - b) <= tolerance;
}

} // namespace

//! The home screen in the real application view, offscreen: what each state shows on each
//! platform, the sizes that follow the window, the pulse and its glow phases, drops, hover and
//! taps through the real handlers, the copy toast and its timing, the QR overlay and its code.
class TestHomePage final : public QObject
{
    Q_OBJECT

private:
    // Animation time moves only when settle() advances this clock, so a test can look at an exact
    // millisecond without sleeping. One clock serves the whole run, which is why tests use
    // differences of elapsed() and not its absolute value.
    quick_support::ManualAnimationDriver m_clock;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // The window and the page are borrowed from the engine and die with it.
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_page = nullptr;
    std::unique_ptr<testing::HomeScreen> m_screen;
    std::unique_ptr<quick_support::FakeShareState> m_state;
    QList<DeveloperLogEntry> m_entries;

    //! The view with a share state the test sets by hand (no request leaves the process), on
    //! settings with `moreSettings` added.
    void loadWithFakeState(Os os, QSize size = QSize(720, 512), const QString &moreSettings = {})
    {
        setupLocator(testing::loadedSettings(
            QStringLiteral("GITHUB_TOKEN=ghp_unused\nGITHUB_USERNAME=u\nGITHUB_REPO_NAME=r\n") +
            moreSettings));
        load(os, size);
        if (QTest::currentTestFailed())
            return;
        m_state = std::make_unique<quick_support::FakeShareState>();
        QVERIFY(m_page->setProperty("notifier", QVariant::fromValue(&m_state->notifier())));
    }

    void load(Os os, QSize size)
    {
        platform::setOsOverride(os);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        findVelmoQmlModules(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        m_screen = std::make_unique<testing::HomeScreen>(m_window);
        m_window->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_page = item("homePage");
        QVERIFY(m_page);
        settle(0);
    }

    [[nodiscard]] QQuickItem *item(const char *name) const
    {
        return m_screen->item(QString::fromLatin1(name));
    }
    [[nodiscard]] QVariant pageValue(const char *name) const { return m_page->property(name); }
    [[nodiscard]] QString text(const char *name) const { return m_screen->text(QString::fromLatin1(name)); }
    [[nodiscard]] bool shown(const char *name) const { return m_screen->shown(QString::fromLatin1(name)); }
    [[nodiscard]] QString emblemShown() const { return m_screen->emblemShown(); }
    [[nodiscard]] QPoint centreOf(const char *name) const
    {
        return m_screen->centreOf(QString::fromLatin1(name));
    }
    [[nodiscard]] QQuickItem *toast() const { return item("toast"); }
    [[nodiscard]] QRectF sceneRect(const char *name) const
    {
        const QQuickItem *it = item(name);
        // Maps the item's own box to window coordinates, so parents that are offset or scaled are
        // taken into account.
        return it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
    }
    [[nodiscard]] static QString describe(const QRectF &rect)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }
    [[nodiscard]] bool toastShowing() const { return m_screen->toastShowing(); }
    [[nodiscard]] double toastOpacity() const { return toast()->property("opacity").toDouble(); }

    //! Lets newly started animations join the clock, then moves it by `ms`. Joining takes two turns
    //! of the event loop for the first QML animation after none ran (the pulse is no QML one).
    void settle(qint64 ms)
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        m_clock.advanceBy(ms);
        QCoreApplication::processEvents();
        // Positioners lay their children out when the window next polishes: until then a row that
        // just appeared stands where the column put it before, and a pointer sent there misses it.
        // A hidden window polishes nothing until it is shown again (a row made in the background
        // meanwhile waits for that), so only a shown one is waited for.
        if (m_window->isExposed())
            QVERIFY(QQuickTest::qWaitForPolish(m_window));
    }

    //! Holds the pulse where it is, so the glow phase only changes when the test sets t.
    void holdPulse()
    {
        QObject *pulse = m_page->findChild<QObject *>(QStringLiteral("pulse"));
        QVERIFY(pulse);
        // The pulse is stopped before t is set, otherwise it would overwrite the value. With t at
        // 0 the glow is strong, which fixes the bubble's margin until a test moves t itself.
        pulse->setProperty("running", false);
        m_page->setProperty("t", 0.0);
        QCOMPARE(pageValue("isGlowing").toBool(), true);
    }

    void click(const char *name) { m_screen->click(QString::fromLatin1(name)); }
    void sendDrag(QEvent::Type type, const QList<QUrl> &urls, QPoint at)
    {
        m_screen->sendDrag(type, urls, at);
    }
    // The default point lies away from the emblem and the tap square, over plain background.
    void dropFiles(const QList<QUrl> &urls, QPoint at = QPoint(100, 400)) { m_screen->dropFiles(urls, at); }

    [[nodiscard]] int tintAlpha() const
    {
        // On a scale of 0 to 255. The full tint of 51 is 20 % opacity.
        return item("dropTint")->property("color").value<QColor>().alpha();
    }

    [[nodiscard]] QString idleText(Os os) const
    {
        return os == Os::Linux ? QStringLiteral("Tap to share files.")
                               : QStringLiteral("Drop files to start.");
    }

    [[nodiscard]] bool logged(const QString &text) const
    {
        // Only messages at error level count. An entry at a lower level with the same text gives
        // false.
        return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const DeveloperLogEntry &entry) {
            return entry.level == LogLevel::Error && entry.message.contains(text);
        });
    }

    [[nodiscard]] QString decodeQrInWindow() const { return m_screen->decodeQrInWindow(); }

private slots:
    void initTestCase()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_clock.install();
    }

    void init()
    {
        testing::failOnQmlWarnings();
        // The list outlives each test, so the last one's entries have to go before logged() can be
        // relied on.
        m_entries.clear();
        Logger::reset();
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });
    }

    void cleanup()
    {
        // The helper goes before the window it works on. The fake state goes after the engine,
        // because the page refers to it until it is destroyed. The process state is reset last,
        // with no view left that uses the services.
        m_screen.reset();
        m_window = nullptr;
        m_page = nullptr;
        m_engine.reset();
        m_state.reset();
        testing::resetProcessState();
    }

    // ---------------------------------------------------------------------------------------
    // The application view

    void applicationViewTheme_data()
    {
        // The `frameless` column also decides whether the view's own resize edges must exist.
        QTest::addColumn<Os>("os");
        QTest::addColumn<bool>("frameless");
        QTest::newRow("linux") << Os::Linux << false;
        QTest::newRow("windows") << Os::Windows << true;
        // A frameless window on macOS would have no buttons and no edges to resize it by.
        QTest::newRow("macos") << Os::MacOS << false;
    }

    void applicationViewTheme()
    {
        QFETCH(Os, os);
        QFETCH(bool, frameless);
        loadWithFakeState(os);

        QCOMPARE(m_window->property("applicationTitle").toString(),
                 QStringLiteral("Velmo - Open Source easy file sharing for everyone."));
        QCOMPARE(m_window->property("locale").value<QLocale>().name(), QStringLiteral("en_US"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(bool(m_window->flags() & Qt::FramelessWindowHint), frameless);
        // The frameless window brings its own resizable edges; a framed one has the system's.
        QCOMPARE(item("resizeTopLeft") != nullptr, frameless);

        // The controls are Material, light, on the deep purple palette, from the application's
        // style settings: the window itself holds no control to carry them.
        QCOMPARE(QQuickStyle::name(), QStringLiteral("Material"));
        // The Material values are attached properties, which only a control carries. A bar made in
        // the application's own engine reads them and hands them on as plain properties.
        QQmlComponent control(m_engine.get());
        control.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Controls.Material\n"
                        "ProgressBar { readonly property color primary: Material.primary;"
                        " readonly property int theme: Material.theme }",
                        QUrl());
        std::unique_ptr<QObject> bar(control.create());
        QVERIFY2(bar, qPrintable(control.errorString()));
        QCOMPARE(bar->property("primary").value<QColor>(), QColor(0x67, 0x3a, 0xb7));
        QCOMPARE(bar->property("theme").toInt(), 0); // Material.Light

        // Plain text, anywhere a text sets no font of its own: Body 2.
        QQmlComponent plain(m_engine.get());
        plain.setData("import QtQuick\nText { text: \"plain\" }", QUrl());
        std::unique_ptr<QObject> plainText(plain.create());
        QVERIFY2(plainText, qPrintable(plain.errorString()));
        const QFont plainFont = plainText->property("font").value<QFont>();
        QCOMPARE(plainFont.family(), QStringLiteral("Poppins"));
        QCOMPARE(plainFont.pixelSize(), 13);
        // Exact, because 0.25 is 16/64 and QFont can hold it. textRoles() has spacings that do not
        // fall on such a step.
        QCOMPARE(plainFont.letterSpacing(), 0.25);
        // The packaged faces are what draws it, not a fallback.
        QCOMPARE(QFontInfo(plainFont).family(), QStringLiteral("Poppins"));
    }

    void textRoles_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        // Some of these cannot be stored exactly: 0.15 lies between 9/64 and 10/64. The comparison
        // allows for one such step.
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QString>("face");
        // Weight and face name have to agree: 300 is Light, 400 is Regular and 500 is Medium. A
        // role with a new weight also needs a packaged face for it.
        QTest::newRow("headline1") << QByteArray("headline1") << 93 << 300 << -1.5 << "Light";
        QTest::newRow("headline2") << QByteArray("headline2") << 58 << 300 << -0.5 << "Light";
        QTest::newRow("headline3") << QByteArray("headline3") << 46 << 400 << 0.0 << "Regular";
        QTest::newRow("headline4") << QByteArray("headline4") << 33 << 400 << 0.25 << "Regular";
        QTest::newRow("headline5") << QByteArray("headline5") << 23 << 400 << 0.0 << "Regular";
        QTest::newRow("headline6") << QByteArray("headline6") << 19 << 500 << 0.15 << "Medium";
        QTest::newRow("subtitle1") << QByteArray("subtitle1") << 15 << 400 << 0.15 << "Regular";
        QTest::newRow("subtitle2") << QByteArray("subtitle2") << 13 << 500 << 0.1 << "Medium";
        QTest::newRow("bodyText1") << QByteArray("bodyText1") << 15 << 400 << 0.5 << "Regular";
        QTest::newRow("bodyText2") << QByteArray("bodyText2") << 13 << 400 << 0.25 << "Regular";
        QTest::newRow("button") << QByteArray("button") << 13 << 500 << 1.25 << "Medium";
        QTest::newRow("caption") << QByteArray("caption") << 12 << 400 << 0.4 << "Regular";
        QTest::newRow("overline") << QByteArray("overline") << 10 << 400 << 1.5 << "Regular";
    }

    void textRoles()
    {
        QFETCH(QByteArray, role);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFETCH(double, spacing);
        QFETCH(QString, face);
        loadWithFakeState(Os::Linux);
        QQmlComponent reader(m_engine.get());
        reader.setData("import QtQuick\nimport Velmo.Common\nQtObject { property font value: Theme." + role +
                           " }",
                       QUrl());
        std::unique_ptr<QObject> object(reader.create());
        QVERIFY2(object, qPrintable(reader.errorString()));
        const QFont font = object->property("value").value<QFont>();
        QCOMPARE(font.family(), QStringLiteral("Poppins"));
        QCOMPARE(font.pixelSize(), size);
        QCOMPARE(int(font.weight()), weight);
        // QFont keeps spacing in 1/64 px steps.
        QVERIFY2(std::abs(font.letterSpacing() - spacing) <= 1.0 / 64,
                 qPrintable(QString::number(font.letterSpacing())));
        QCOMPARE(font.style(), QFont::StyleNormal);
        QCOMPARE(QFontInfo(font).styleName(), face);
    }

    void screenStartsItsServices()
    {
        loadWithFakeState(Os::Linux);
        // The screen's state asks first, then the notifier pulls in the share flow.
        const QStringList order = locator().constructionOrder();
        // Checked first so that a failure prints the whole order. Only the first two places are
        // fixed. FileService may come anywhere after them.
        QVERIFY2(order.size() >= 3, qPrintable(order.join(", ")));
        QCOMPARE(order.mid(0, 2),
                 QStringList({QStringLiteral("ToastService"), QStringLiteral("PreferencesService")}));
        QVERIFY(order.contains(QStringLiteral("FileService")));
        // Started, not awaited: the store arrives on a later turn of the event loop.
        QTRY_VERIFY(locator().get<PreferencesService>().preferences() != nullptr);
    }

    void theScreenWatchesTheProgramsShareStateUntilTheViewGoes()
    {
        setupLocator(testing::loadedSettings(
            QStringLiteral("GITHUB_TOKEN=ghp_unused\nGITHUB_USERNAME=u\nGITHUB_REPO_NAME=r\n")));
        load(Os::Linux, QSize(720, 512));
        const auto *notifier = m_page->property("notifier").value<FileNotifier *>();
        QVERIFY(notifier);
        QCOMPARE(notifier->state(), &locator().get<FileService>().state());
        // Every row made, so each binding on the state is there when the view goes.
        settle(300);
        QTRY_VERIFY(item("linkRow") && item("shareRow") && item("qrOverlay"));

        // Torn down within the test, where any QML warning fails it: no binding may read a
        // notifier or a state that is already gone.
        m_screen.reset();
        m_window = nullptr;
        m_page = nullptr;
        m_engine.reset();
    }

    // ---------------------------------------------------------------------------------------
    // States and sizes

    void screenStates_data()
    {
        QTest::addColumn<Os>("os");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("bubbleText");
        QTest::addColumn<double>("bubbleWidth");
        QTest::addColumn<QString>("emblem");
        QTest::addColumn<QStringList>("rows");

        // Seven states on two platforms. The idle text is the only expectation in the table that
        // differs between the platforms.
        for (const Os os : {Os::Linux, Os::Windows}) {
            const char *platform = os == Os::Linux ? "linux" : "windows";
            const QString idle = os == Os::Linux ? "Tap to share files." : "Drop files to start.";
            const QString notice = QStringLiteral("notice");
            QTest::addRow("%s idle", platform)
                << os << "idle" << idle << 220.0 << "logo" << QStringList{notice};
            QTest::addRow("%s processing", platform)
                << os << "processing"
                << "Processing." << 160.0 << "logo" << QStringList{"progressBar", notice};
            QTest::addRow("%s uploading", platform)
                << os << "uploading"
                << "Uploading." << 160.0 << "logo" << QStringList{"fileChip", notice};
            // A finished share shows the idle text again in the wide bubble, since the next one
            // can start right away. Only the emblem and the link row tell it from idle.
            QTest::addRow("%s done", platform)
                << os << "done" << idle << 220.0 << "doneIcon" << QStringList{"linkRow", notice};
            // The drop icon wins over what the run would show: over the logo here, and over the
            // done icon in the hover row below.
            QTest::addRow("%s drag-over uploading", platform)
                << os << "drag-over"
                << "Uploading." << 160.0 << "dropIcon" << QStringList{"fileChip", notice};
            QTest::addRow("%s hover done", platform)
                << os << "hover" << idle << 220.0 << "dropIcon" << QStringList{"linkRow", notice};
            QTest::addRow("%s qr shown", platform)
                << os << "qr" << idle << 220.0 << "doneIcon" << QStringList{"linkRow", notice, "qrOverlay"};
        }
    }

    void screenStates()
    {
        QFETCH(Os, os);
        QFETCH(QString, state);
        QFETCH(QString, bubbleText);
        QFETCH(double, bubbleWidth);
        QFETCH(QString, emblem);
        QFETCH(QStringList, rows);
        loadWithFakeState(os);
        holdPulse();

        if (state == "processing")
            m_state->setPhase(Phase::Processing);
        else if (state == "uploading" || state == "drag-over")
            m_state->setPhase(Phase::Uploading);
        else if (state != "idle")
            m_state->setPhase(Phase::Done);
        if (state == "drag-over")
            sendDrag(QEvent::DragEnter, {QUrl::fromLocalFile("/tmp/a.txt")}, QPoint(50, 300));
        if (state == "hover")
            QTest::mouseMove(m_window, centreOf("tapSquare"));
        if (state == "qr")
            click("qrCard");
        settle(1600);

        QCOMPARE(text("statusText"), bubbleText);
        QCOMPARE(item("statusBubble")->width(), bubbleWidth);
        QCOMPARE(emblemShown(), emblem);
        for (const char *row : {"shareRow", "progressBar", "fileChip", "linkRow", "notice", "qrOverlay"}) {
            const bool expected = rows.contains(QLatin1String(row)) ||
                                  (QLatin1String(row) == "shareRow" &&
                                   (rows.contains("progressBar") || rows.contains("fileChip")));
            QVERIFY2(shown(row) == expected, row);
        }
        QCOMPARE(tintAlpha(), state == "drag-over" ? 51 : 0);
        if (rows.contains("fileChip")) {
            QCOMPARE(text("fileNameText"), QStringLiteral("report_pdf_AbCdEfGhIjKlMnO.zip"));
            QCOMPARE(text("fileBadgeLetter"), QStringLiteral("r"));
        }
        if (rows.contains("linkRow"))
            QCOMPARE(text("linkText"), theLink);
        // The fake's share has no lifetime: it stays until deleted by hand.
        QCOMPARE(
            text("notice"),
            rows.contains("linkRow")
                ? QStringLiteral("The link works until you delete it.")
                : QStringLiteral("Files are uploaded to your GitHub repository. Anyone with the link can "
                                 "download them."));
        QCOMPARE(item("notice")->property("font").value<QFont>().pixelSize(), os == Os::Linux ? 12 : 10);
    }

    void theFirstFrameShowsEveryBoxInItsPlace()
    {
        // The boxes animate their changes, not their first layout: nothing glides in at start-up.
        loadWithFakeState(Os::Linux);
        // The disc's target on Linux is 0.4 of the width, 288 px here. The bubble's margin is 720
        // / 1.6 = 450. Both must be there although the clock has not moved since loading.
        QVERIFY(near(item("glowDisc")->width(), 0.4 * 720));
        QVERIFY(near(item("statusBubble")->property("margin").toDouble(), 720 / 1.6));
        QCOMPARE(item("statusBubble")->width(), 220.0);
    }

    void theBarSweepsAcrossItsTrackWhileProcessing()
    {
        loadWithFakeState(Os::Linux);
        m_state->setPhase(Phase::Processing);
        settle(0);
        const QQuickItem *bar = item("progressBar");
        QVERIFY(bar && bar->isVisible());
        // Looked up inside this bar and not in the whole window, because the upload's progress bar
        // has parts with the same names.
        const QQuickItem *track = findItem(bar, QStringLiteral("barTrack"));
        const QQuickItem *sweep = findItem(bar, QStringLiteral("barSweep"));
        QVERIFY(track && sweep);
        // White with an alpha of 26 out of 255, about a tenth.
        QCOMPARE(track->property("color").value<QColor>().rgba(), 0x1AFFFFFFu);
        QCOMPARE(sweep->property("color").value<QColor>(), QColor(Qt::white));
        QCOMPARE(track->width(), bar->width());

        // The head runs from 0 to the track's width plus the segment's length in 1.4 s, then again.
        const double length = bar->width() * 0.4;
        const auto head = [&] {
            return bar->property("sweep").toDouble();
        };
        settle(700);
        // 700 ms is half a run. With a track of width w and a segment of 0.4w, the head has
        // covered half of 1.4w and stands at 0.7w.
        QVERIFY(std::abs(head() - (bar->width() + length) / 2) < 2);
        // The segment reaches from 0.3w to 0.7w at this moment, so neither end of the track cuts
        // it and its full length is drawn.
        QVERIFY(std::abs(sweep->width() - length) < 2);
        QVERIFY(std::abs(sweep->x() - (head() - length)) < 1e-9);
        // The first 700 ms end the run and the other 350 are a quarter of the next. The head is
        // back at about 0.35w, left of the middle.
        settle(700 + 350);
        QVERIFY(head() < bar->width() / 2);
    }

    void sizesFollowTheWindow_data()
    {
        QTest::addColumn<Os>("os");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("tapSide");
        QTest::addColumn<double>("strongMargin");
        QTest::addColumn<double>("weakMargin");
        QTest::addColumn<double>("rowWidth");
        QTest::addColumn<double>("s");
        QTest::addColumn<double>("q");
        // The Linux numbers follow from the width w: emblem and rows 0.4w, tap square w / 4.8,
        // margins w / 1.6 and w / 1.7, QR box 0.8w and code 0.7w. At 720 that gives 288, 150, 450,
        // 423.529, 576 and 504.
        QTest::newRow("linux 720") << Os::Linux << QSize(720, 512) << 288.0 << 150.0 << 450.0 << 423.529
                                   << 288.0 << 576.0 << 504.0;
        QTest::newRow("linux 1000") << Os::Linux << QSize(1000, 700) << 400.0 << 208.333 << 625.0 << 588.235
                                    << 400.0 << 800.0 << 700.0;
        // Here the emblem is as wide as the tap square, w / 4.8. The margins are w / 3 and w /
        // 3.2, the rows w / 4, the QR box w / 2.4 and the code w / 2.6.
        QTest::newRow("windows 720") << Os::Windows << QSize(720, 512) << 150.0 << 150.0 << 240.0 << 225.0
                                     << 180.0 << 300.0 << 276.923;
        QTest::newRow("windows 1000") << Os::Windows << QSize(1000, 700) << 208.333 << 208.333 << 333.333
                                      << 312.5 << 250.0 << 416.667 << 384.615;
    }

    void sizesFollowTheWindow()
    {
        QFETCH(Os, os);
        QFETCH(QSize, size);
        QFETCH(double, d);
        QFETCH(double, tapSide);
        QFETCH(double, strongMargin);
        QFETCH(double, weakMargin);
        QFETCH(double, rowWidth);
        QFETCH(double, s);
        QFETCH(double, q);
        // Start at another size: the sizes must follow a resize, not only the first layout.
        loadWithFakeState(os, size == QSize(720, 512) ? QSize(900, 600) : QSize(720, 512));
        holdPulse();
        settle(1600);
        m_state->setPhase(Phase::Uploading);
        m_window->resize(size);
        settle(0);

        // Where the bounce has the box (it is shown on the nearest whole pixel).
        const auto bubbleMargin = [&] {
            const QQuickItem *bubble = item("statusBubble");
            return size.height() - 2 * bubble->property("exactY").toDouble() - bubble->height();
        };
        // At once: emblem, tap square, rows. The glow disc glides over 300 ms, the bubble's margin
        // with its elastic bounce over 1500 ms.
        QVERIFY(near(item("emblem")->width(), d));
        QVERIFY(near(item("emblem")->height(), d));
        QCOMPARE(centreOf("emblem"), QPoint(size.width() / 2, size.height() / 2));
        QVERIFY(near(item("tapSquare")->width(), tapSide));
        QCOMPARE(centreOf("tapSquare"), QPoint(size.width() / 2, size.height() / 2));
        QVERIFY(near(item("fileChip")->width(), rowWidth));
        QVERIFY(!near(item("glowDisc")->width(), d, 1));
        settle(300);
        QVERIFY(near(item("glowDisc")->width(), d));
        settle(1300);
        QVERIFY2(near(bubbleMargin(), strongMargin), qPrintable(QString::number(bubbleMargin())));

        m_page->setProperty("t", 0.75);
        QCOMPARE(pageValue("isGlowing").toBool(), false);
        settle(1600);
        QVERIFY2(near(bubbleMargin(), weakMargin), qPrintable(QString::number(bubbleMargin())));

        m_state->setPhase(Phase::Done);
        click("qrCard");
        settle(0);
        // The formula holds where the card fits with 16 px to spare; elsewhere the box gives way,
        // just enough, and the code keeps its share of the box.
        const QRectF card = sceneRect("qrOverlayCard");
        QVERIFY2(QRectF(16, 16, size.width() - 32, size.height() - 32).contains(card),
                 qPrintable(describe(card)));
        const double box = item("qrBox")->width();
        if (s + 32 <= size.width() - 32 && card.height() - box + s <= size.height() - 32) {
            QVERIFY(near(box, s));
        } else {
            QVERIFY2(box < s, qPrintable(QString::number(box)));
            QVERIFY(near(card.height(), size.height() - 32) || near(card.width(), size.width() - 32));
        }
        QVERIFY(near(item("qrCode")->width(), q * box / s));
        QCOMPARE(centreOf("qrBox").x(), size.width() / 2);
    }

    // ---------------------------------------------------------------------------------------
    // Animation

    void pulseRunsOnTheEaseOutCurveWithItsGlowPhases()
    {
        loadWithFakeState(Os::Windows);
        QVERIFY(near(pageValue("animationValue").toDouble(), 0.4, 0.02));
        QCOMPARE(pageValue("isGlowing").toBool(), true);

        double lastT = pageValue("t").toDouble();
        QList<qint64> weakAt;
        QList<qint64> restarts;
        bool glowing = true;
        // 200 steps of 16 ms make 3200 ms, more than two cycles. That is enough for two restarts
        // and two changes to the weak glow, which the spacing checks below need.
        for (int step = 0; step < 200; ++step) {
            settle(16);
            const double t = pageValue("t").toDouble();
            const double value = pageValue("animationValue").toDouble();
            // The value runs from 0.4 to 1 along the curve, so it is checked against t at every
            // step and not just at the ends.
            QVERIFY2(near(value, 0.4 + 0.6 * easeOut(t), 0.003),
                     qPrintable(QStringLiteral("t %1 value %2").arg(t).arg(value)));
            const bool nowGlowing = pageValue("isGlowing").toBool();
            // t only ever grows within a cycle, so a smaller value means that a new one has begun.
            if (t < lastT)
                restarts << m_clock.elapsed();
            if (glowing && !nowGlowing) {
                QVERIFY2(t >= 0.7, qPrintable(QString::number(t)));
                weakAt << m_clock.elapsed();
            }
            // The strong glow has to come back early in the new cycle. One step is about 0.011 of
            // a cycle, so the first step after the restart lies well below 0.1.
            if (!glowing && nowGlowing)
                QVERIFY2(t <= 0.1, qPrintable(QString::number(t)));
            if (nowGlowing && t >= 0.7)
                QFAIL("still glowing strongly past 0.7");
            glowing = nowGlowing;
            lastT = t;
        }
        // A cycle is 1500 ms; the weak glow comes about 1050 ms into each.
        QVERIFY(restarts.size() >= 2);
        // A moment is noticed up to one step late, hence the tolerance of 16 ms here and below.
        QVERIFY(std::abs(restarts[1] - restarts[0] - 1500) <= 16);
        QVERIFY(weakAt.size() >= 2);
        QVERIFY(std::abs(weakAt[1] - weakAt[0] - 1500) <= 16);
        // The first weak glow comes before the first restart. From 1050 ms to the end of the cycle
        // leaves 450.
        QVERIFY(std::abs((restarts[0] - weakAt[0]) - 450) <= 16);
    }

    void aPulseNobodyCanSeeIsHeldAndPicksUpWhereTheClockSays_data()
    {
        QTest::addColumn<bool>("minimised");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }

    void aPulseNobodyCanSeeIsHeldAndPicksUpWhereTheClockSays()
    {
        QFETCH(bool, minimised);
        loadWithFakeState(Os::Linux);
        auto *pulse = qobject_cast<PulseClock *>(m_page->findChild<QObject *>(QStringLiteral("pulse")));
        QVERIFY(pulse);
        qint64 steadyMs = 0;
        // Two clocks are in play: settle() drives the frames, while this one tells the pulse how
        // much time has really passed. It stands still until the test moves it, so the catching up
        // can be told apart from ordinary animation.
        pulse->setClock([&steadyMs] { return steadyMs; });
        settle(300);
        const double before = pageValue("t").toDouble();
        QVERIFY(before > 0);
        // Where the pulse is `ms` after phase t.
        const auto later = [](double t, double ms) {
            // Whole cycles drop out. From phase 0.2, 700 ms lead to 0.2 + 0.467 = 0.667, and a
            // result past 1 wraps round to the start.
            return std::fmod(t + ms / 1500, 1.0);
        };

        if (minimised)
            m_window->showMinimized();
        else
            m_window->hide();
        // Nothing animates: once the glides under way have ended (the bubble's takes 1.5 s), the
        // animation clock has nothing left to drive.
        settle(1600);
        // Exactly equal: with nobody to see it, the phase may not move at all, even though 1600 ms
        // of frames have gone by.
        QCOMPARE(pageValue("t").toDouble(), before);
        // A pulse that merely hid its changes would keep the clock running and cost power, so the
        // clock itself has to stop.
        QTRY_VERIFY(!m_clock.isRunning());

        // Shown again a period and 700 ms later: the pulse is where it would be had it run on.
        steadyMs += 1500 + 700;
        m_window->showNormal();
        // Read without settling: the phase is right as soon as the window is shown, not from the
        // next frame on. The whole period in the 2200 ms must leave no trace.
        const double after = pageValue("t").toDouble();
        QVERIFY2(near(after, later(before, 700), 0.002), qPrintable(QString::number(after)));
        settle(160);
        // After catching up, the pulse goes on with the frames again: 160 ms add about 0.107.
        QVERIFY2(near(pageValue("t").toDouble(), later(after, 160), 0.002),
                 qPrintable(QString::number(pageValue("t").toDouble())));
        QVERIFY(near(pageValue("animationValue").toDouble(), 0.4 + 0.6 * easeOut(pageValue("t").toDouble()),
                     0.003));
    }

    void bubbleBouncesOnEveryChange()
    {
        loadWithFakeState(Os::Linux);
        holdPulse();
        QCOMPARE(item("statusBubble")->width(), 220.0);

        // Elastic-out, period 0.4: on target at a tenth of the run, 25 % past it at a fifth.
        m_state->setPhase(Phase::Processing);
        settle(150);
        QVERIFY(near(item("statusBubble")->width(), 160));
        settle(150);
        QVERIFY(near(item("statusBubble")->width(), 145));
        settle(1200);
        QCOMPARE(item("statusBubble")->width(), 160.0);

        const auto margin = [&] {
            return 512 - 2 * item("statusBubble")->property("exactY").toDouble() - 55;
        };
        QVERIFY(near(margin(), 450));
        m_page->setProperty("t", 0.8);
        settle(300);
        QVERIFY(near(margin(), 450 + (720 / 1.7 - 450) * 1.25));
        QCOMPARE(item("statusBubble")->y(), std::round(item("statusBubble")->property("exactY").toDouble()));
    }

    // A picture that the renderer copies pixel for pixel, unfiltered, stands on whole pixels at any
    // size of the window, the glow's as it glides to a new size too.
    void copiedPicturesStandOnWholePixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("720x512") << QSize(720, 512);
        QTest::addRow("odd") << QSize(723, 517);
        QTest::addRow("large, odd") << QSize(1001, 777);
    }
    void copiedPicturesStandOnWholePixels()
    {
        QFETCH(QSize, size);
        loadWithFakeState(Os::Linux);
        holdPulse();
        m_window->resize(size);
        for (const qint64 step : {0, 150, 300}) {
            settle(step);
            int copied = 0;
            const QList<QQuickItem *> items = m_page->findChildren<QQuickItem *>();
            for (const QQuickItem *picture : items) {
                if (!picture->property("wholePixels").toBool())
                    continue;
                ++copied;
                const QPointF at = picture->mapToScene(QPointF(0, 0));
                QVERIFY2(
                    at == QPointF(std::round(at.x()), std::round(at.y())),
                    qPrintable(
                        QStringLiteral("%1 at %2, %3").arg(picture->objectName()).arg(at.x()).arg(at.y())));
            }
            // At the usual size every picture of the emblem and the glow does.
            if (size == QSize(720, 512))
                QCOMPARE(copied, 5);
        }
    }

    // The box and its text stand on whole pixels, and the bubble looks as it would placed exactly
    // where the bounce has it: the text's glyphs land on the pixel row nearest their baseline.
    void theBouncingBubbleLooksAsIfPlacedExactly_data()
    {
        QTest::addColumn<double>("exactY");
        for (const double y : {10.0, 10.2, 10.45, 10.7, 10.9, 11.3})
            QTest::addRow("%.2f", y) << y;
    }
    void theBouncingBubbleLooksAsIfPlacedExactly()
    {
        QFETCH(double, exactY);
        loadWithFakeState(Os::Linux);
        holdPulse();
        // The margin jumps to its value instead of bouncing there.
        m_page->setProperty("ready", false);
        QQuickItem *bubble = item("statusBubble");
        QQuickItem *text = item("statusText");
        bubble->setProperty("margin", 512 - 55 - 2 * exactY);
        settle(0);
        QVERIFY(near(bubble->property("exactY").toDouble(), exactY));
        const QRect box(240, 0, 240, 90);
        const QImage shown = m_window->grabWindow().copy(box);

        bubble->setY(exactY);
        text->setY(0);
        settle(0);
        const QImage exact = m_window->grabWindow().copy(box);
        QVERIFY(shown == exact);
    }

    // The frames of a fade, with the bubble bouncing beside the glow, are painted on the window's
    // thread alone: Qt's raster engine gives its thread pool every fill clipped to an area of
    // several rectangles, and the window then waits for the pool on each of those frames.
    void aFadeIsPaintedOnTheWindowsThreadAlone()
    {
#ifndef Q_OS_LINUX
        QSKIP("The pool's threads are counted by their names in /proc");
#endif
        loadWithFakeState(Os::Linux);
        holdPulse();
        QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
        // The first frames are out and every picture of the screen is made (the glow's strengths a
        // moment after the first frame), as on a screen that has been up for a moment.
        for (int frame = 0; frame < 3; ++frame) {
            m_window->update();
            QVERIFY(frames.wait());
            settle(150);
        }
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->waitForDone();
        const int expiry = pool->expiryTimeout();
        pool->setExpiryTimeout(-1);
        const auto restore = qScopeGuard([pool, expiry] { pool->setExpiryTimeout(expiry); });
        // Every pool's threads bear one name, and the program's own pools may still hold threads from
        // an earlier test: a thread of the window's pool is one that was not there before the fade.
        const auto pooledThreads = [] {
            QSet<QString> pooled;
            for (const QString &task :
                 QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
                if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("Thread (pooled"))
                    pooled.insert(task);
            }
            return pooled;
        };
        const QSet<QString> before = pooledThreads();

        frames.clear();
        m_page->setProperty("t", 0.8);
        for (int step = 0; step < 20; ++step) {
            settle(16);
            QVERIFY(frames.count() > 0 || frames.wait());
            frames.clear();
        }
        QCOMPARE(pageValue("isGlowing").toBool(), false);
        QCOMPARE(item("weakGlow")->opacity(), 1.0);
        QCOMPARE(pooledThreads() - before, QSet<QString>());
    }

    // ---------------------------------------------------------------------------------------
    // Drops, hover and taps

    void dragsTintTheWindowAndDropsShareInOrder()
    {
        loadWithFakeState(Os::Linux);
        // Deliberately not in alphabetical order, so sorting the files anywhere on the way would
        // be noticed.
        const QList<QUrl> files{QUrl::fromLocalFile("/data/c.txt"), QUrl::fromLocalFile("/data/a.txt"),
                                QUrl::fromLocalFile("/data/b.txt")};

        sendDrag(QEvent::DragEnter, files, QPoint(40, 300));
        QCOMPARE(pageValue("isDragging").toBool(), true);
        QCOMPARE(emblemShown(), QStringLiteral("dropIcon"));
        settle(150);
        // Halfway through the 300 ms fade the tint must lie strictly between its ends. A tint that
        // jumped would fail.
        QVERIFY(tintAlpha() > 0 && tintAlpha() < 51);
        settle(150);
        QCOMPARE(tintAlpha(), 51);

        sendDrag(QEvent::DragLeave, {}, QPoint());
        QCOMPARE(pageValue("isDragging").toBool(), false);
        QCOMPARE(emblemShown(), QStringLiteral("logo"));
        settle(300);
        QCOMPARE(tintAlpha(), 0);
        // A drag that leaves the window again must not start a share.
        QVERIFY(m_state->droppedRuns.isEmpty());

        // Dropped on the emblem itself: the whole window takes drops, whatever lies over it.
        dropFiles(files, centreOf("emblem"));
        QCOMPARE(pageValue("isDragging").toBool(), false);
        // One drop makes one run that holds all its files, not a run for each file.
        QCOMPARE(m_state->droppedRuns, QList<QList<QUrl>>{files});

        // Even over the QR overlay.
        m_state->setPhase(Phase::Done);
        click("qrCard");
        QVERIFY(shown("qrOverlay"));
        dropFiles({files.first()}, QPoint(30, 480));
        // The overlay stops taps from reaching what lies below it, yet drops have to get through.
        QCOMPARE(m_state->droppedRuns.size(), 2);
        QCOMPARE(m_state->droppedRuns.last(), QList<QUrl>{files.first()});
    }

    void hoverAndTapOnTheTapSquare()
    {
        loadWithFakeState(Os::Linux);
        QQuickItem *square = item("tapSquare");
        QCOMPARE(square->cursor().shape(), Qt::PointingHandCursor);

        // Outside Windows and macOS the emblem's rim lies outside the square.
        const QPoint rim(360 + 130, 256);
        // 130 px right of the centre. The emblem is 288 px wide and reaches 144, the square is 150
        // and reaches only 75, so this point is on the emblem and off the square.
        QTest::mouseMove(m_window, rim);
        QCOMPARE(pageValue("isHovering").toBool(), false);
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, rim);
        QCOMPARE(m_state->pickerRuns, 0);

        QTest::mouseMove(m_window, QPoint(360, 256));
        QCOMPARE(pageValue("isHovering").toBool(), true);
        QCOMPARE(emblemShown(), QStringLiteral("dropIcon"));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(360, 256));
        QCOMPARE(m_state->pickerRuns, 1);
        // A tap while a run is under way starts another.
        m_state->setPhase(Phase::Uploading);
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(360, 256));
        QCOMPARE(m_state->pickerRuns, 2);

        QTest::mouseMove(m_window, QPoint(20, 480));
        QCOMPARE(pageValue("isHovering").toBool(), false);
        // The upload set above is still under way, so once the pointer has left, the logo returns
        // and not the done icon.
        QCOMPARE(emblemShown(), QStringLiteral("logo"));
    }

    // ---------------------------------------------------------------------------------------
    // Copy and the toast

    void copyPutsTheLinkOnTheClipboardWithAToast()
    {
        loadWithFakeState(Os::Windows);
        m_state->setPhase(Phase::Done);
        settle(0);
        click("copyCard");
        // Checked before any time passes: the link is on the clipboard with the click itself, not
        // when the toast has faded in.
        QCOMPARE(platform::clipboardText(), theLink);
        QVERIFY(toastShowing());
        QCOMPARE(item("toastText")->property("text").toString(), QStringLiteral("Link copied to clipboard."));
        QCOMPARE(item("toastIcon")->property("name").toString(), QStringLiteral("check"));

        // A second copy a second later: the first toast goes at once, the new one gets its own 2 s.
        settle(1000);
        QCOMPARE(toastOpacity(), 1.0);
        m_state->setPhase(Phase::Done, QStringLiteral("x.zip"),
                          QStringLiteral("https://short.example/Second"));
        click("copyCard");
        QCOMPARE(platform::clipboardText(), QStringLiteral("https://short.example/Second"));
        // The new toast starts its own fade from nothing. If the old one had merely been kept
        // longer, the opacity would still be 1.
        QCOMPARE(toastOpacity(), 0.0);
        settle(1500);
        // 2500 ms after the first copy, the first toast would be gone. Only a fresh time limit for
        // the second keeps one on screen.
        QVERIFY(toastShowing());
        QCOMPARE(toastOpacity(), 1.0);
        settle(900);
        // 2400 ms after the second copy: 2000 ms of showing and 350 of fading out are over.
        QVERIFY(!toastShowing());
    }

    void copyRefusesAnEmptyLink()
    {
        loadWithFakeState(Os::Linux);
        // A known text put there first, so that even writing an empty string to the clipboard
        // would be noticed.
        platform::copyToClipboard(QStringLiteral("kept"));
        // A finished run that got no short link.
        m_state->setPhase(Phase::Done, QStringLiteral("x.zip"), QString());
        settle(0);
        // The run did finish, so the row and the done icon appear although there is no link to
        // copy.
        QVERIFY(shown("linkRow"));
        QCOMPARE(emblemShown(), QStringLiteral("doneIcon"));
        click("copyCard");
        QCOMPARE(platform::clipboardText(), QStringLiteral("kept"));
        QVERIFY(!toastShowing());
        // The refusal goes to the log as an error, and no toast claims that something was copied.
        QVERIFY(logged(QStringLiteral("Please enter a string")));
    }

    void aLongFailureReasonTakesTwoLinesThenIsCut_data()
    {
        QTest::addColumn<int>("reasonLength");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("one line") << 40 << 1 << false;
        QTest::newRow("two lines") << 120 << 2 << false;
        QTest::newRow("more") << 400 << 2 << true;
    }

    void aLongFailureReasonTakesTwoLinesThenIsCut()
    {
        QFETCH(int, reasonLength);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        loadWithFakeState(Os::Windows);
        QString reason = QStringLiteral("The server said: ");
        while (reason.size() < reasonLength)
            reason += QStringLiteral("words ");
        emit m_state->notifier().failed(reason.trimmed());
        QVERIFY(toastShowing());
        settle(400);
        const QQuickItem *message = item("toastText");
        QCOMPARE(message->property("lineCount").toInt(), lines);
        QCOMPARE(message->property("truncated").toBool(), cut);
        QVERIFY(message->property("text").toString().startsWith(
            QStringLiteral("Sharing failed: The server said: ")));
        // Wider than the copy toast (once laid out), still inside the window and centred.
        QTRY_VERIFY2(toast()->width() > 250 && toast()->width() <= 720 - 32,
                     qPrintable(QString::number(toast()->width())));
        QCOMPARE(toast()->x() + toast()->width() / 2, 360.0);
        // Each line is drawn: the pill grows with them.
        QVERIFY2(near(item("toastPill")->height(), message->height() + 16),
                 qPrintable(QString::number(message->height())));
        QVERIFY(message->height() > (lines - 0.5) * message->property("font").value<QFont>().pixelSize());
    }

    void aFailureStaysSixSecondsUnlessClicked()
    {
        loadWithFakeState(Os::Linux);
        emit m_state->notifier().failed(QStringLiteral("GitHub refused the upload (403 Forbidden)"));
        settle(352);
        QCOMPARE(toastOpacity(), 1.0);
        settle(6000 - 352);
        QCOMPARE(toastOpacity(), 1.0);
        settle(350);
        QCOMPARE(toastOpacity(), 0.0);
        settle(20);
        QVERIFY(!toastShowing());

        // A click on it takes it away at once.
        emit m_state->notifier().failed(QStringLiteral("GitHub refused the upload (403 Forbidden)"));
        settle(1000);
        QVERIFY(toastShowing());
        click("toastPill");
        QVERIFY(!toastShowing());
        // The copy's confirmation keeps its 2 s.
        m_state->setPhase(Phase::Done);
        settle(0);
        click("copyCard");
        settle(1640);
        QCOMPARE(toastOpacity(), 1.0);
        settle(720);
        QVERIFY(!toastShowing());
    }

    void toastFadesInStaysFadesOutAndLeaves()
    {
        loadWithFakeState(Os::Windows);
        // Sent through the service, so this covers the toast for any sender and not just the copy
        // button.
        locator().get<ToastService>().showToast(QStringLiteral("check"));
        QVERIFY(toastShowing());
        // A toast 250 px wide is centred with its left edge 125 px from the middle, at 235 here.
        QCOMPARE(toast()->property("x").toDouble(), 720 / 2 - 125.0);
        QCOMPARE(toast()->property("y").toDouble(), 32.0);
        QCOMPARE(toast()->property("width").toDouble(), 250.0);
        // Black with an alpha of 138 out of 255, about 54 %.
        QCOMPARE(item("toastPill")->property("color").value<QColor>().rgba(), 0x8A000000u);

        settle(176);
        // Halfway through the fade the ease-in curve gives about 0.32. A linear fade would be at
        // 0.5 and miss the tolerance.
        QVERIFY2(near(toastOpacity(), easeIn(176 / 350.0), 0.02),
                 qPrintable(QString::number(toastOpacity())));
        settle(176);
        QCOMPARE(toastOpacity(), 1.0);
        // Resized while shown: still centred on the current width.
        m_window->resize(1000, 600);
        settle(0);
        QCOMPARE(toast()->property("x").toDouble(), 1000 / 2 - 125.0);
        // Brings the total to 2000 ms, the last moment before the fade-out begins.
        settle(1648);
        QCOMPARE(toastOpacity(), 1.0);
        // Fading out: the ease-in curve run backwards.
        settle(176);
        QVERIFY2(near(toastOpacity(), easeIn(1 - 176 / 350.0), 0.03),
                 qPrintable(QString::number(toastOpacity())));
        // 356 ms into a fade-out of 350, so the opacity has reached 0.
        settle(180);
        QCOMPARE(toastOpacity(), 0.0);
        // Invisible and gone are two steps: the toast stays for a few milliseconds after its fade.
        // A test that waits for it to leave has to allow for them.
        QVERIFY(toastShowing());
        settle(8);
        QVERIFY(!toastShowing());
    }

    // ---------------------------------------------------------------------------------------
    // Progress, cancel and the private repository's notice

    void theBarShowsThePartSentThenSweepsWhileGitHubAnswers()
    {
        loadWithFakeState(Os::Linux);
        m_state->setPhase(Phase::Uploading);
        settle(0);
        const QQuickItem *bar = item("fileProgressBar");
        QVERIFY(bar && bar->isVisible());
        // Searched within this bar, because the bar shown while the archive is built has parts of
        // the same names.
        const QQuickItem *fill = findItem(bar, QStringLiteral("barSweep"));
        const QQuickItem *track = findItem(bar, QStringLiteral("barTrack"));
        QCOMPARE(track->property("color").value<QColor>().rgba(), 0x1AFFFFFFu);
        QCOMPARE(fill->property("color").value<QColor>(), QColor(Qt::white));

        // 0.0 matters as well: at the start of an upload the bar is empty and does not sweep.
        for (const double part : {0.0, 0.25, 0.6}) {
            m_state->setProgress(part);
            // The part sent stays where it is while the clock runs: nothing sweeps it along.
            settle(500);
            QCOMPARE(bar->property("sweeping").toBool(), false);
            QCOMPARE(fill->x(), 0.0);
            QVERIFY2(near(fill->width(), bar->width() * part),
                     qPrintable(QStringLiteral("%1 of %2").arg(fill->width()).arg(bar->width())));
        }
        // White over the part sent, the faint track beyond it.
        const QImage frame = m_window->grabWindow();
        // The middle of the bar's height, away from its rounded or blended edges.
        const QPointF rowStart = bar->mapToScene(QPointF(0, bar->height() / 2));
        // The part sent was last set to 0.6, so 0.3 of the width lies inside it and 0.9 beyond it.
        const QColor sent = frame.pixelColor((rowStart + QPointF(bar->width() * 0.3, 0)).toPoint());
        const QColor left = frame.pixelColor((rowStart + QPointF(bar->width() * 0.9, 0)).toPoint());
        QVERIFY2(sent.red() > 240 && sent.green() > 240 && sent.blue() > 240, qPrintable(sent.name()));
        QVERIFY2(left.green() < 200, qPrintable(left.name()));

        // Every byte out, the answer still to come: the sweep again, moving with the clock.
        m_state->setProgress(1.0);
        settle(0);
        // All bytes sent is not the end of the share. A full bar standing still would look stuck,
        // so it turns to the sweep.
        QCOMPARE(bar->property("sweeping").toBool(), true);
        settle(700);
        const double head = bar->property("sweep").toDouble();
        QVERIFY(head > 0);
        // 900 ms in all, still within one run of 1.4 s. The head cannot have wrapped, so it has to
        // be further on.
        settle(200);
        QVERIFY(bar->property("sweep").toDouble() > head);
        // The bare bar of the archive being built always sweeps.
        m_state->setPhase(Phase::Processing);
        settle(0);
        QCOMPARE(item("progressBar")->property("sweeping").toBool(), true);
    }

    void theCloseButtonAndEscapeCancelTheShareOnScreen_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("cancels");

        // `cancels` also tells whether the button is there at all: with nothing to cancel it is
        // hidden, so the idle and done rows can only be tried with the key.
        QTest::newRow("button while building") << "processing" << false << 1;
        QTest::newRow("button while sending") << "uploading" << false << 1;
        QTest::newRow("escape while building") << "processing" << true << 1;
        QTest::newRow("escape while sending") << "uploading" << true << 1;
        QTest::newRow("escape when idle") << "idle" << true << 0;
        QTest::newRow("escape when done") << "done" << true << 0;
    }

    void theCloseButtonAndEscapeCancelTheShareOnScreen()
    {
        QFETCH(QString, phase);
        QFETCH(bool, byKey);
        QFETCH(int, cancels);
        loadWithFakeState(Os::Linux);
        m_state->setPhase(phase == u"processing"  ? Phase::Processing
                          : phase == u"uploading" ? Phase::Uploading
                          : phase == u"done"      ? Phase::Done
                                                  : Phase::Idle);
        settle(0);

        QCOMPARE(shown("cancelButton"), cancels > 0);
        if (cancels > 0) {
            // At the row's right end, with the hand pointer and the row's white glyph.
            QQuickItem *button = item("cancelButton");
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            QQuickItem *row = item("shareRow");
            // The button begins 8 px beyond the row's right end. It hangs outside the row, so it
            // does not move the centred content.
            QCOMPARE(button->mapToItem(row, QPointF(0, 0)).x(), row->width() + 8);
            const QQuickItem *glyph = button->childItems().constFirst();
            QCOMPARE(glyph->property("name").toString(), QStringLiteral("close"));
            QCOMPARE(glyph->property("color").value<QColor>(), QColor(Qt::white));
        }
        if (byKey)
            QTest::keyClick(m_window, Qt::Key_Escape);
        else
            click("cancelButton");
        QCOMPARE(m_state->cancels, cancels);
        // The cancelling click stays with the button and must not open the file picker as well.
        QCOMPARE(m_state->pickerRuns, 0);
    }

    // The rows and the QR card are made in the background a moment after the first frame; a share
    // that comes while they are still being made shows them at once, bound to the share and
    // answering taps.
    void aShareThatComesWhileTheRowsAreMadeShowsThemAtOnce()
    {
        loadWithFakeState(Os::Linux);
        m_page->setProperty("started", true);
        m_state->setPhase(Phase::Uploading, QStringLiteral("first.zip"));
        QVERIFY(shown("shareRow"));
        QCOMPARE(item("shareRow")->property("fileName").toString(), QStringLiteral("first.zip"));
        m_state->setProgress(0.5);
        QCOMPARE(item("shareRow")->property("progress").toDouble(), 0.5);
        click("cancelButton");
        QCOMPARE(m_state->cancels, 1);

        m_state->setPhase(Phase::Done, QStringLiteral("first.zip"),
                          QStringLiteral("https://short.example/Xy1"));
        QVERIFY(shown("linkRow"));
        QCOMPARE(item("linkRow")->property("link").toString(), QStringLiteral("https://short.example/Xy1"));
        m_page->setProperty("showQr", true);
        QVERIFY(shown("qrOverlay"));
        QCOMPARE(item("qrOverlay")->property("link").toString(), QStringLiteral("https://short.example/Xy1"));
        m_state->setPhase(Phase::Done, QStringLiteral("second.zip"),
                          QStringLiteral("https://short.example/Zz2"));
        QCOMPARE(item("linkRow")->property("link").toString(), QStringLiteral("https://short.example/Zz2"));
        QCOMPARE(item("qrOverlay")->property("link").toString(), QStringLiteral("https://short.example/Zz2"));
    }

    void aCancelledShareSaysSoInAToast()
    {
        loadWithFakeState(Os::Linux);
        emit m_state->notifier().cancelled();
        QVERIFY(toastShowing());
        QCOMPARE(text("toastText"), QStringLiteral("Sharing cancelled."));
        QCOMPARE(item("toastIcon")->property("name").toString(), QStringLiteral("close"));
        QVERIFY(m_entries.isEmpty() || !logged(QStringLiteral("cancel")));
    }

    void aPrivateRepositoryHasANoticeOfItsOwn()
    {
        loadWithFakeState(Os::Windows);
        const QString usual = QStringLiteral(
            "Files are uploaded to your GitHub repository. Anyone with the link can download them.");
        QCOMPARE(text("notice"), usual);
        // Changed while the page is up: what the repository is may become known only after the
        // screen is shown, so the notice has to follow the property.
        m_state->setPrivateRepository(true);
        QCOMPARE(
            text("notice"),
            QStringLiteral("This repository is private: its links stop working for others within minutes."));
        // And back again, so the private notice does not stick.
        m_state->setPrivateRepository(false);
        QCOMPARE(text("notice"), usual);
    }

    void theNoticeSaysWhatBecomesOfTheShare_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("lifetime");
        QTest::addColumn<QString>("notice");

        const QString usual = QStringLiteral(
            "Files are uploaded to your GitHub repository. Anyone with the link can download them.");
        const QString closed =
            QStringLiteral(" If Velmo is closed then, it deletes the file when it next starts.");
        const QString privately =
            QStringLiteral("This repository is private: its links stop working for others within minutes.");
        QTest::newRow("before a share") << false << false << "15h" << usual;
        QTest::newRow("15 hours") << false << true << "15h"
                                  << "The link stops working in 15 hours." + closed;
        QTest::newRow("a minute") << false << true << "1m"
                                  << "The link stops working in 1 minute." + closed;
        QTest::newRow("never") << false << true << "never"
                               << "The link works until you delete it.";
        QTest::newRow("private, before a share") << true << false << "15h" << privately;
        QTest::newRow("private, 7 days")
            << true << true << "7d" << privately + " Velmo deletes the file in 7 days.";
        QTest::newRow("private, never") << true << true << "never" << privately;
    }

    void theNoticeSaysWhatBecomesOfTheShare()
    {
        QFETCH(bool, isPrivate);
        QFETCH(bool, done);
        QFETCH(QString, lifetime);
        QFETCH(QString, notice);
        loadWithFakeState(Os::Linux);
        m_state->setPrivateRepository(isPrivate);
        m_state->setShareLifetime(*ShareLifetime::parse(lifetime));
        m_state->setPhase(done ? Phase::Done : Phase::Idle);
        QCOMPARE(text("notice"), notice);
    }

    void theLifetimeChoiceOffersTheSettingsOwnAndGoesWithTheNextShare_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("chosen");

        QTest::newRow("the default") << QString()
                                     << QStringList({"30 minutes", "15 hours", "7 days", "never"}) << 1;
        QTest::newRow("one of the four")
            << "SHARE_LIFETIME=7D" << QStringList({"30 minutes", "15 hours", "7 days", "never"}) << 2;
        QTest::newRow("one of its own, in its place")
            << "SHARE_LIFETIME=120m" << QStringList({"30 minutes", "2 hours", "15 hours", "7 days", "never"})
            << 1;
        QTest::newRow("never") << "SHARE_LIFETIME=never"
                               << QStringList({"30 minutes", "15 hours", "7 days", "never"}) << 3;
    }

    void theLifetimeChoiceOffersTheSettingsOwnAndGoesWithTheNextShare()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, labels);
        QFETCH(int, chosen);
        loadWithFakeState(Os::Linux, QSize(720, 512), setting);
        settle(0);
        const auto shownChoice = [this](int at) {
            return item(qPrintable(QStringLiteral("lifetimeChoice%1").arg(at)));
        };
        for (int at = 0; at < labels.size(); ++at) {
            QVERIFY2(shownChoice(at) && shownChoice(at)->isVisible(), qPrintable(labels.at(at)));
            QCOMPARE(shownChoice(at)->property("modelData").toString(), labels.at(at));
            QCOMPARE(shownChoice(at)->property("chosen").toBool(), at == chosen);
        }
        QVERIFY(!shownChoice(int(labels.size())));
        // Below the rows, within the window, clear of the corner buttons.
        const QRectF pill = sceneRect("lifetimePill");
        QVERIFY2(pill.top() >= sceneRect("notice").bottom() && pill.bottom() <= 512 &&
                     !pill.intersects(sceneRect("cornerButtons")),
                 qPrintable(describe(pill)));

        // Untouched, a share takes the settings' lifetime.
        dropFiles({QUrl::fromLocalFile("/tmp/a.txt")});
        QVERIFY(m_state->lifetimes == (QList<std::optional<ShareLifetime::Value>>{std::nullopt}));

        // A tap on the first choice, then the arrow keys once the pill has the focus.
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf("lifetimeChoice0"));
        QVERIFY(shownChoice(0)->property("chosen").toBool());
        dropFiles({QUrl::fromLocalFile("/tmp/b.txt")});
        QVERIFY(m_state->lifetimes.last() == ShareLifetime::parse(QStringLiteral("30m")));

        item("lifetimePill")->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Left);
        QVERIFY(shownChoice(0)->property("chosen").toBool());
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(m_window, Qt::Key_Right);
        QVERIFY(shownChoice(int(labels.size()) - 1)->property("chosen").toBool());
        m_state->notifier().getLinkFromFilePicker();
        QCOMPARE(m_state->lifetimes.size(), 3);
        QVERIFY(m_state->lifetimes.last() == std::optional<ShareLifetime::Value>(ShareLifetime::Value()));
    }

    void tabReachesTheLifetimeChoice()
    {
        loadWithFakeState(Os::Linux);
        settle(0);
        QVERIFY(!item("lifetimePill")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Tab);
        QTRY_VERIFY(item("lifetimePill")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Right);
        QVERIFY(item("lifetimeChoice2")->property("chosen").toBool());
    }

    // ---------------------------------------------------------------------------------------
    // QR overlay

    // The card's glow fades with the pulse while it is shown; hidden, it follows at once, and the
    // frames of a fade have nothing of it to draw.
    void theQrGlowFadesOnlyWhileTheCardIsShown()
    {
        loadWithFakeState(Os::Windows);
        holdPulse();
        m_state->setPhase(Phase::Done);
        settle(0);
        // The card is kept, hidden, once the screen has started.
        m_page->setProperty("started", true);
        // Shown once, so that it is made, then hidden.
        click("qrCard");
        QTRY_VERIFY(shown("qrOverlay") && item("qrCardGlow"));
        const QPointer<QQuickItem> glow = item("qrCardGlow");
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 480));
        QVERIFY(!shown("qrOverlay"));
        QVERIFY(glow);
        const auto blur = [glow] {
            return glow->property("blurRadius").toDouble();
        };
        settle(0);
        QCOMPARE(blur(), 40.0);

        m_page->setProperty("t", 0.8);
        settle(16);
        QCOMPARE(blur(), 10.0);
        m_page->setProperty("t", 0.0);
        settle(16);
        QCOMPARE(blur(), 40.0);

        click("qrCard");
        QVERIFY(shown("qrOverlay"));
        m_page->setProperty("t", 0.8);
        settle(150);
        QVERIFY2(blur() > 10.0 && blur() < 40.0, qPrintable(QString::number(blur())));
        settle(200);
        QCOMPARE(blur(), 10.0);
    }

    void threeQrTapsShowHideShow()
    {
        loadWithFakeState(Os::Windows);
        // Gives the last check below something to compare with: no tap in this test may put the
        // link on the clipboard.
        platform::copyToClipboard(QStringLiteral("kept"));
        m_state->setPhase(Phase::Done);
        settle(0);
        QVERIFY(!shown("qrOverlay"));
        click("qrCard");
        QVERIFY(shown("qrOverlay"));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 480));
        // That point is on the backdrop, away from the card, and it closes the overlay.
        QVERIFY(!shown("qrOverlay"));
        click("qrCard");
        QVERIFY(shown("qrOverlay"));
        // The backdrop covers the tap square and the cards; the overlay's card toggles it too.
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf("qrOverlayCard"));
        QVERIFY(!shown("qrOverlay"));
        // The tap on the card came down over the tap square, which must not have seen it.
        QCOMPARE(m_state->pickerRuns, 0);
        QCOMPARE(platform::clipboardText() == theLink, false);
    }

    void nothingUnderTheOverlayReactsToThePointer_data()
    {
        QTest::addColumn<Os>("os");
        QTest::newRow("linux") << Os::Linux;
        QTest::newRow("windows") << Os::Windows;
    }

    void nothingUnderTheOverlayReactsToThePointer()
    {
        QFETCH(Os, os);
        loadWithFakeState(os);
        m_state->setPhase(Phase::Done);
        settle(0);
        // Taken before the overlay opens, while the places can still be reached and checked.
        const QPoint emblem = centreOf("tapSquare");
        const QPoint copyCard = centreOf("copyCard");
        const QPoint qrCard = centreOf("qrCard");
        const QPoint away(20, 200);

        // Without the overlay, the places the test points at do react.
        QTest::mouseMove(m_window, emblem);
        QCOMPARE(m_window->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(emblemShown(), QStringLiteral("dropIcon"));
        // Off to a neutral spot in between, so that the hand over the copy card is a new one and
        // not left over from the square.
        QTest::mouseMove(m_window, away);
        QTest::mouseMove(m_window, copyCard);
        QCOMPARE(m_window->cursor().shape(), Qt::PointingHandCursor);

        click("qrCard");
        QVERIFY(shown("qrOverlay"));
        // The emblem comes first and last: the first move follows straight on the click that
        // opened the overlay, the last one enters it afresh from outside.
        for (const QPoint at : {emblem, copyCard, qrCard, away, emblem}) {
            QTest::mouseMove(m_window, at);
            // The window's cursor is the one the person sees. An item's own cursor setting would
            // stay the same under the overlay and prove nothing.
            QVERIFY2(m_window->cursor().shape() != Qt::PointingHandCursor,
                     qPrintable(QStringLiteral("hand at %1,%2").arg(at.x()).arg(at.y())));
            QCOMPARE(pageValue("isHovering").toBool(), false);
            // A hover that slipped through would show the drop icon here.
            QCOMPARE(emblemShown(), QStringLiteral("doneIcon"));
        }
    }

    void showQrSurvivesANewRun()
    {
        loadWithFakeState(Os::Linux);
        m_state->setPhase(Phase::Done);
        click("qrCard");
        QVERIFY(shown("qrOverlay"));

        m_state->setPhase(Phase::Processing);
        QVERIFY(!shown("qrOverlay"));
        // Hidden and switched off are different things: a new run hides the overlay for lack of a
        // link but keeps the person's choice.
        QCOMPARE(pageValue("showQr").toBool(), true);

        m_state->setPhase(Phase::Done, QStringLiteral("b.zip"), QStringLiteral("https://short.example/Next"));
        // It comes back by itself, without another tap, and the code and the text below must both
        // hold the new link.
        QVERIFY(shown("qrOverlay"));
        QCOMPARE(item("qrCode")->property("text").toString(), QStringLiteral("https://short.example/Next"));
        QCOMPARE(text("qrLinkText"), QStringLiteral("https://short.example/Next"));
    }

    void qrCodeInTheFrameDecodesToTheLink_data()
    {
        QTest::addColumn<Os>("os");
        QTest::addColumn<QSize>("size");
        QTest::newRow("windows") << Os::Windows << QSize(720, 512);
        QTest::newRow("linux") << Os::Linux << QSize(600, 900);
    }

    void qrCodeInTheFrameDecodesToTheLink()
    {
        QFETCH(Os, os);
        QFETCH(QSize, size);
        loadWithFakeState(os, size);
        // A link with a query and percent-encoded bytes. It has to come out letter for letter:
        // decoding %C3%A9 or dropping what follows the & would change it.
        m_state->setPhase(Phase::Done, QStringLiteral("x.zip"),
                          QStringLiteral("https://short.example/Zq9-long_path?id=42&v=%C3%A9"));
        click("qrCard");
        // Lets the overlay come to rest before the frame is read.
        settle(400);
        // The name is an attached property, which the plain property() call does not reach. The
        // item's context is needed to resolve the word Accessible.
        QCOMPARE(
            QQmlProperty(item("qrCode"), "Accessible.name", qmlContext(item("qrCode"))).read().toString(),
            QStringLiteral("qr code"));
        // Read from the pixels of the window, so size, contrast and border all have to be good
        // enough for a reader.
        QCOMPARE(decodeQrInWindow(), QStringLiteral("https://short.example/Zq9-long_path?id=42&v=%C3%A9"));
    }

    // A QR code at level L holds at most 2,953 bytes: a link within 2,000 characters passes that
    // only with characters that take more than one byte.
    void aLinkNoQrCodeCanHoldIsSaidSo_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("fits");
        // 23 + 2 x 1,465 = 2,953 bytes, and 22 + 2 x 1,466 = 2,954, both 1,488 characters.
        QTest::newRow("2,953 bytes") << QStringLiteral("https://short.example/x") + QString(1465, QChar(0xE9))
                                     << true;
        QTest::newRow("2,954 bytes") << QStringLiteral("https://short.example/") + QString(1466, QChar(0xE9))
                                     << false;
    }

    void aLinkNoQrCodeCanHoldIsSaidSo()
    {
        QFETCH(QString, link);
        QFETCH(bool, fits);
        QCOMPARE(link.size(), 1488);
        loadWithFakeState(Os::Windows);
        m_state->setPhase(Phase::Done, QStringLiteral("x.zip"), link);
        settle(0);
        // The row shows the link, cut in its middle, and copies it whole.
        QCOMPARE(text("linkText"), link);
        QCOMPARE(item("linkText")->property("truncated").toBool(), true);
        click("qrCard");
        settle(400);
        QVERIFY(shown("qrOverlay"));
        QCOMPARE(item("qrCode")->property("modules").toInt(), fits ? 177 : 0);
        QCOMPARE(shown("qrTooLong"), !fits);
        if (!fits) {
            QCOMPARE(text("qrTooLong"),
                     QStringLiteral("This link is too long for a QR code. Copy it instead."));
            // The words stand inside the box, on as many lines as they need.
            (void)m_window->grabWindow();
            QVERIFY2(sceneRect("qrBox").contains(sceneRect("qrTooLong")),
                     qPrintable(describe(sceneRect("qrTooLong"))));
            QVERIFY(!item("qrTooLong")->property("truncated").toBool());
        }
        QCOMPARE(text("qrLinkText"), link);
        click("qrOverlayCard");
        click("copyCard");
        QCOMPARE(platform::clipboardText(), link);
    }
};

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
