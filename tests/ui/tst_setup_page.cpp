// SPDX-License-Identifier: MIT
#include <QDesktopServices>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "platform/os.h"
#include "quick_support/quick_items.h"
#include "quick_support/window_driver.h"
#include "services/logger.h"
#include "support/loaded_settings.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"

using platform::Os;

namespace {

const QString savedToken = QStringLiteral("github_pat_SavedSecret0123456789");

//! Whether the process has loaded the controls' Material style (its plugin library is mapped).
bool controlsStyleLoaded()
{
#ifdef Q_OS_WIN
    return ::GetModuleHandleW(L"qtquickcontrols2materialstyleplugin.dll") != nullptr;
#else
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("materialstyleplugin");
#endif
}

} // namespace

//! The setup page in the real application view, offscreen: how it is reached on each platform and
//! left again, what it loads, the token field's mask, the token page's link, its look on the brand
//! gradient, and that a saved token never shows.
class TestSetupPage final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<quick_support::WindowDriver> m_screen;
    QList<DeveloperLogEntry> m_entries;
    QList<QUrl> m_opened;

    [[nodiscard]] bool load(Os os)
    {
        platform::setOsOverride(os);
        setupLocator(testing::loadedSettings(
            QStringLiteral("GITHUB_TOKEN=%1\nGITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files\n")
                .arg(savedToken)));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        findVelmoQmlModules(*m_engine);
        m_engine->load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
        if (m_engine->rootObjects().isEmpty())
            return false;
        auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        if (!window)
            return false;
        window->resize(720, 512);
        m_screen = std::make_unique<quick_support::WindowDriver>(window);
        return QTest::qWaitForWindowExposed(window) && m_screen->shown("homePage");
    }

    //! Opens the setup page the way the platform offers it and waits until it shows.
    void openSetup(Os os)
    {
        if (os == Os::Windows) {
            m_screen->click(QStringLiteral("menuButton"));
            QTRY_VERIFY(m_screen->shown("windowMenu"));
            m_screen->click(QStringLiteral("settingsEntry"));
        } else {
            m_screen->click(QStringLiteral("settingsButton"));
        }
        // Loaded in the background, whole: its fields filled from the settings.
        QTRY_COMPARE(m_screen->item("setupLoader")->property("status").toInt(), 1);
        QVERIFY(m_screen->shown("setupPage"));
        QVERIFY(!m_screen->shown("homePage"));
    }

    [[nodiscard]] QString text(const char *name) const { return m_screen->text(QString::fromLatin1(name)); }

public slots:
    //! Not a test: stands in for the browser.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void init()
    {
        testing::failOnQmlWarnings();
        testing::startFromFreshProcessState(m_entries);
        m_opened.clear();
    }

    void cleanup()
    {
        m_screen.reset();
        m_engine.reset();
        testing::resetProcessState();
    }

    // First, while nothing has asked for a control yet in this process.
    void theHomeScreenStartsWithoutTheControls()
    {
        QVERIFY(load(Os::Linux));
        QTest::qWait(300);
        QVERIFY(!controlsStyleLoaded());
        openSetup(Os::Linux);
        QVERIFY(controlsStyleLoaded());
    }

    void reachedFromThePlatformsPlaceAndLeftForTheSameHome_data()
    {
        QTest::addColumn<Os>("os");
        QTest::newRow("Linux: the corner button") << Os::Linux;
        QTest::newRow("macOS: the corner button") << Os::MacOS;
        QTest::newRow("Windows: the title bar's menu button") << Os::Windows;
    }

    void reachedFromThePlatformsPlaceAndLeftForTheSameHome()
    {
        QFETCH(Os, os);
        QVERIFY(load(os));
        QCOMPARE(m_screen->shown("settingsButton"), os != Os::Windows);
        const QQuickItem *home = m_screen->item("homePage");
        if (os != Os::Windows) {
            QCOMPARE(m_screen->item("settingsButton")->cursor().shape(), Qt::PointingHandCursor);
            // The notice's colour: white at 20 %.
            QCOMPARE(m_screen->item("cornerGlyph")->property("color").value<QColor>(),
                     QColor::fromRgba(0x33ffffff));
        }
        openSetup(os);
        // Settings that work: the page can be left without saving, back to the same home screen.
        m_screen->click(QStringLiteral("backButton"));
        QTRY_VERIFY(m_screen->shown("homePage"));
        QCOMPARE(m_screen->item("homePage"), home);
        QVERIFY(!m_screen->shown("setupPage"));
    }

    void theTokenIsMaskedUntilShown()
    {
        QVERIFY(load(Os::Linux));
        openSetup(Os::Linux);
        const QString typed = QStringLiteral("github_pat_Typed42");
        m_screen->typeInto(QStringLiteral("tokenField"), typed);
        QCOMPARE(text("tokenField"), typed);
        const QString masked = m_screen->item("tokenField")->property("displayText").toString();
        QCOMPARE(masked.size(), typed.size());
        QVERIFY(!masked.contains(QStringLiteral("Typed")));
        m_screen->click(QStringLiteral("showTokenButton"));
        QCOMPARE(m_screen->item("tokenField")->property("displayText").toString(), typed);
        m_screen->click(QStringLiteral("showTokenButton"));
        QCOMPARE(m_screen->item("tokenField")->property("displayText").toString(), masked);
    }

    void theSavedTokenNeverShows()
    {
        QVERIFY(load(Os::Linux));
        openSetup(Os::Linux);
        QCOMPARE(text("ownerField"), QStringLiteral("someone"));
        QCOMPARE(text("repoField"), QStringLiteral("files"));
        QCOMPARE(text("tokenField"), QString());
        m_screen->click(QStringLiteral("showTokenButton"));
        const QStringList texts = quick_support::textsBelow(m_screen->window()->contentItem());
        QVERIFY(!texts.join(u'\n').contains(savedToken));
        QVERIFY(texts.join(u'\n').contains(QStringLiteral("Saved")));
    }

    void theTokenPageOpensInTheBrowser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QVERIFY(load(Os::Linux));
        openSetup(Os::Linux);
        QQuickItem *hint = m_screen->item("tokenHint");
        QVERIFY(hint->property("text").toString().contains(QStringLiteral("Contents: read and write")));
        // Where the link is drawn in the next frame, as a person finds it: the first point along the
        // lines that is on it.
        (void)m_screen->window()->grabWindow();
        QPointF onLink(-1, -1);
        for (qreal y = 2; y < hint->height() && onLink.x() < 0; y += 4) {
            for (qreal x = 2; x < hint->width(); x += 4) {
                QString link;
                QMetaObject::invokeMethod(hint, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x),
                                          Q_ARG(qreal, y));
                if (!link.isEmpty()) {
                    onLink = QPointF(x + 2, y);
                    break;
                }
            }
        }
        QVERIFY(onLink.x() >= 0);
        QTest::mouseClick(m_screen->window(), Qt::LeftButton, {}, hint->mapToScene(onLink).toPoint());
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(
            m_opened,
            QList<QUrl>({QUrl(QStringLiteral("https://github.com/settings/personal-access-tokens/new"))}));
    }

    void sharesTheHomeScreensLook()
    {
        QVERIFY(load(Os::Linux));
        openSetup(Os::Linux);
        QTRY_VERIFY(m_screen->item("saveButton")->width() > 0);
        const QImage frame = m_screen->window()->grabWindow();
        const auto pixelAt = [&](const char *name, QPointF at) {
            const QQuickItem *it = m_screen->item(QString::fromLatin1(name));
            const QPointF scene = it->mapToScene(at);
            return QColor(frame.pixel(scene.toPoint()));
        };
        // The gradient's top-left corner is the brand purple.
        QCOMPARE(QColor(frame.pixel(2, 2)), QColor(0x7d, 0x5d, 0xec));
        // A white card, and the main button in the brand purple rather than the style's own.
        QCOMPARE(pixelAt("settingsPathText", {0, -6}), QColor(Qt::white));
        const QQuickItem *save = m_screen->item("saveButton");
        const QColor button = pixelAt("saveButton", {6, save->height() / 2});
        QVERIFY2(std::abs(button.red() - 0x7d) <= 3 && std::abs(button.green() - 0x5d) <= 3 &&
                     std::abs(button.blue() - 0xec) <= 3,
                 qPrintable(button.name()));
        QCOMPARE(m_screen->item("saveButton")->property("font").value<QFont>().family(),
                 m_screen->item("setupTitle")->property("font").value<QFont>().family());
    }
};

QTEST_MAIN(TestSetupPage)
#include "tst_setup_page.moc"
