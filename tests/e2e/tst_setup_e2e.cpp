// SPDX-License-Identifier: MIT
#include <filesystem>
#include <memory>

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup.h"
#include "platform/dotenv.h"
#include "platform/os.h"
#include "quick_support/quick_items.h"
#include "services/expiry_workflow.h"
#include "services/logger.h"
#include "services/sealed_page.h"
#include "stand_in_repository.h"
#include "stand_in_server.h"
#include "support/home_screen.h"
#include "support/owner_only.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "support/share_fixture.h"
#include "support/stand_in_settings.h"

Q_DECLARE_METATYPE(StandInRepository)

namespace {

const QString kToken = QStringLiteral("github_pat_e2eSetup0123456789");
const QString kOwner = QStringLiteral("setup-owner");
const QString kRepo = QStringLiteral("setup-files");

} // namespace

//! The setup page of the started program against the in-process stand-in, as a new user meets it:
//! the check of a token and a repository in words, the save into the settings file, the home screen
//! that follows, and a share on the saved settings.
class TestSetupE2E final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandInServer> m_server;
    VelmoView m_view;
    std::unique_ptr<testing::HomeScreen> m_screen;
    QTemporaryDir m_files;
    QList<DeveloperLogEntry> m_entries;

    static QString settingsPath() { return QDir(testing::velmoConfigFolder()).filePath(".env"); }

    //! The lines that point the settings at the stand-in, as a developer's file would hold them.
    [[nodiscard]] QString standInLines() const
    {
        return QStringLiteral("GITHUB_API_BASE_URL=%1\nSHORTENER_BASE_URL=%2\n")
            .arg(m_server->githubApiBaseUrl().toString(), m_server->shortenerBaseUrl().toString());
    }

    static void writeSettings(const QString &text)
    {
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).path()));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    static QByteArray settingsBytes()
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    //! The program started on the settings file as it is, with the platform checks answering Linux.
    void startProgram()
    {
        platform::setOsOverride(platform::Os::Linux);
        m_view = startVelmo();
        QVERIFY(m_view.window);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window));
        m_screen = std::make_unique<testing::HomeScreen>(m_view.window);
    }

    //! Until the page has loaded in the background, whole: its fields filled from the settings.
    void waitForSetupPage()
    {
        QTRY_COMPARE(m_screen->item("setupLoader")->property("status").toInt(), 1);
        QVERIFY(m_screen->shown("setupPage"));
    }

    void fillIn(const QString &token, const QString &owner, const QString &repo)
    {
        m_screen->typeInto(QStringLiteral("tokenField"), token);
        m_screen->typeInto(QStringLiteral("ownerField"), owner);
        m_screen->typeInto(QStringLiteral("repoField"), repo);
    }

    [[nodiscard]] QUrl writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write a fixture file");
        return QUrl::fromLocalFile(file.fileName());
    }

    [[nodiscard]] bool linkShown() const
    {
        return m_screen->emblemShown() == QStringLiteral("doneIcon") && m_screen->shown("linkRow") &&
               !m_screen->text("linkText").isEmpty();
    }

    [[nodiscard]] bool tokenLogged() const
    {
        for (const DeveloperLogEntry &entry : m_entries) {
            if (entry.text.contains(kToken) || entry.message.contains(kToken) ||
                entry.error.value_or(QString()).contains(kToken))
                return true;
        }
        return false;
    }

private slots:
    void init()
    {
        testing::failOnQmlWarnings();
        QFile::remove(settingsPath());
        m_entries.clear();
        Logger::reset();
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });
        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo);
        QVERIFY(m_server->start());
    }

    void cleanup()
    {
        m_screen.reset();
        m_view = {};
        m_server.reset();
        testing::resetProcessState();
    }

    void checkSaysWhatGitHubFound_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("repo");
        QTest::addColumn<StandInRepository>("looks");
        QTest::addColumn<int>("githubStatus");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QStringList>("words");

        const QString good = QStringLiteral("\ue86c");
        const QString warning = QStringLiteral("\ue002");
        const QString bad = QStringLiteral("\ue000");
        const StandInRepository plain;
        QTest::newRow("bad token") << "github_pat_mistyped" << kRepo << plain << 0 << bad
                                   << QStringList({"does not accept this token", "not valid"});
        QTest::newRow("missing repository")
            << kToken << "nowhere" << plain << 0 << bad
            << QStringList({"setup-owner/nowhere does not exist", "cannot see it"});
        QTest::newRow("no push permission")
            << kToken << kRepo << StandInRepository{false, false, false} << 0 << bad
            << QStringList({"octo-kat", "cannot write to setup-owner/setup-files"});
        QTest::newRow("private") << kToken << kRepo << StandInRepository{true, true, false} << 0 << warning
                                 << QStringList({"setup-owner/setup-files is private",
                                                 "stop working for others", "belongs to octo-kat"});
        QTest::newRow("all well") << kToken << kRepo << plain << 0 << good
                                  << QStringList({"All is well", "belongs to octo-kat",
                                                  "can write to setup-owner/setup-files"});
        QTest::newRow("GitHub in trouble")
            << kToken << kRepo << plain << 503 << bad << QStringList({"GitHub is having trouble (503)"});
    }

    void checkSaysWhatGitHubFound()
    {
        QFETCH(QString, token);
        QFETCH(QString, repo);
        QFETCH(StandInRepository, looks);
        QFETCH(int, githubStatus);
        QFETCH(QString, glyph);
        QFETCH(QStringList, words);

        m_server->setLogin(QStringLiteral("octo-kat"));
        m_server->addRepository(kOwner, kRepo, looks);
        // Pages as sealed links need it, so that only what the row names is wrong.
        m_server->enablePages(kOwner, kRepo, SealedPage::branch);
        if (githubStatus != 0) {
            StandInFault fault;
            fault.status = githubStatus;
            m_server->setFault(StandInServer::Service::GitHub, fault);
        }
        writeSettings(standInLines());
        startProgram();
        waitForSetupPage();
        fillIn(token, kOwner, repo);
        m_screen->click(QStringLiteral("checkButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->text("verdictIcon"), glyph, 20000);
        const QString verdict = m_screen->text("verdictText");
        for (const QString &word : words)
            QVERIFY2(verdict.contains(word), qPrintable(verdict));
        QVERIFY(!verdict.contains(token));
        QVERIFY(!tokenLogged());
        // A check writes nothing.
        QCOMPARE(QString::fromUtf8(settingsBytes()), standInLines());
        QVERIFY(m_screen->shown("setupPage"));
    }

    // Pages off is a warning that says what to do, never a reason to keep the setup from being saved.
    void pagesOffIsAWarningThatStopsNoSave()
    {
        writeSettings(standInLines());
        startProgram();
        waitForSetupPage();
        fillIn(kToken, kOwner, kRepo);
        m_screen->click(QStringLiteral("checkButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->text("verdictIcon"), QStringLiteral("\ue002"), 20000);
        const QString verdict = m_screen->text("verdictText");
        for (const QString &word :
             {QStringLiteral("All is well"),
              QStringLiteral("Sealed links need GitHub Pages, which is off for setup-owner/setup-files"),
              SealedPage::pagesPermission(), SealedPage::pagesSettingsWords()})
            QVERIFY2(verdict.contains(word), qPrintable(verdict));
        QVERIFY(!m_server->pagesEnabled(kOwner, kRepo));

        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->shown("homePage"), 20000);
        QVERIFY(settingsBytes().contains(QStringLiteral("\nGITHUB_TOKEN=%1\n").arg(kToken).toUtf8()));
        QVERIFY(!tokenLogged());
    }

    // A pasted token keeps what a single-line field hides: its line breaks.
    void checkAndSaveRefuseWhatGitHubWouldNotTake_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("words");

        QTest::newRow("a request after the token")
            << "abc\r\nContent-Length: 0\r\n\r\nDELETE /repos/alice/files/contents/x HTTP/1.1\r\nX-Pad: x"
            << kOwner << kRepo
            << "GITHUB_TOKEN holds a space, a control character (a line break, a tab) or a letter outside "
               "ASCII, which no GitHub token has: paste the token again.";
        QTest::newRow("a token cut short")
            << "tok" << kOwner << kRepo
            << "GITHUB_TOKEN is shorter than 8 characters, which no GitHub token is: paste the whole token.";
        QTest::newRow("an owner of one dot")
            << kToken << "." << kRepo
            << "GITHUB_USERNAME is not a GitHub account name: letters, digits and single hyphens, not first "
               "or last, at most 39 characters.";
        QTest::newRow("a repository of two dots")
            << kToken << kOwner << ".."
            << "GITHUB_REPO_NAME is not a GitHub repository name: letters, digits, \"-\", \"_\" and \".\", "
               "at most 100 characters, and neither \".\" nor \"..\".";
    }

    void checkAndSaveRefuseWhatGitHubWouldNotTake()
    {
        QFETCH(QString, token);
        QFETCH(QString, owner);
        QFETCH(QString, repo);
        QFETCH(QString, words);

        writeSettings(standInLines());
        startProgram();
        waitForSetupPage();
        m_screen->item("tokenField")->setProperty("text", token);
        m_screen->typeInto(QStringLiteral("ownerField"), owner);
        m_screen->typeInto(QStringLiteral("repoField"), repo);

        const QString bad = QStringLiteral("\ue000");
        m_screen->click(QStringLiteral("checkButton"));
        QTRY_COMPARE(m_screen->text("verdictIcon"), bad);
        // The words whole: a short token is no reason to hide a word it is part of.
        QCOMPARE(m_screen->text("verdictText"), words);

        m_screen->click(QStringLiteral("saveButton"));
        QTRY_COMPARE(m_screen->text("verdictText"), words);
        QCOMPARE(m_screen->text("verdictIcon"), bad);
        QVERIFY(m_screen->shown("setupPage"));
        QCOMPARE(QString::fromUtf8(settingsBytes()), standInLines());
        QTest::qWait(100);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void saveWritesTheFileAndTheHomeScreenShares()
    {
        // A file a person began by hand: comments, the stand-in's addresses, the owner, no token
        // and no repository yet.
        const QString before = QStringLiteral("# My Velmo settings\n") + standInLines() +
                               QStringLiteral("\nexport GITHUB_USERNAME=someone-else # who\n# the end\n");
        writeSettings(before);
        startProgram();
        waitForSetupPage();
        QVERIFY(
            m_screen->text("settingsProblems").contains(QStringLiteral("GITHUB_TOKEN and GITHUB_REPO_NAME")));
        QCOMPARE(m_screen->text("ownerField"), QStringLiteral("someone-else"));

        fillIn(kToken, kOwner, kRepo);
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY(m_screen->shown("homePage"));
        QVERIFY(!m_screen->shown("setupPage"));

        QCOMPARE(testing::whoElseMayReadOrWrite(settingsPath()), QString());
        QCOMPARE(QString::fromUtf8(settingsBytes()),
                 QStringLiteral("# My Velmo settings\n") + standInLines() +
                     QStringLiteral("\nexport GITHUB_USERNAME=%1 # who\n# the end\nGITHUB_TOKEN=%2\n"
                                    "GITHUB_REPO_NAME=%3\nSHARE_LIFETIME=15h\n")
                         .arg(kOwner, kToken, kRepo));
        // Nothing the window holds shows the token, nor does anything logged.
        QVERIFY(!quick_support::textsBelow(m_view.window->contentItem()).join(u'\n').contains(kToken));

        // The share runs on the saved settings, without a restart: the stand-in takes only this token.
        m_screen->dropFiles({writeFile(QStringLiteral("after-setup.txt"), "saved and shared")},
                            QPoint(100, 400));
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 30000);
        QCOMPARE(m_server->storedPaths().size(), 1);
        QVERIFY(m_server->storedPaths().first().startsWith(kOwner + u'/' + kRepo + u'/'));
        QVERIFY(!tokenLogged());
    }

    void theLifetimeIsSavedAsTheSettingsWriteItOrRefusedInTheirWords_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("verdict");

        QTest::newRow("the default shown, a lifetime of its own written in its largest unit")
            << QString() << "15h"
            << "120M"
            << "SHARE_LIFETIME=2h" << QString();
        QTest::newRow("the saved one shown, never written") << "SHARE_LIFETIME=7d\n"
                                                            << "7d"
                                                            << "never"
                                                            << "SHARE_LIFETIME=never" << QString();
        QTest::newRow("a lifetime that is none")
            << "SHARE_LIFETIME=7d\n"
            << "7d"
            << "15 hours"
            << "SHARE_LIFETIME=7d"
            << "SHARE_LIFETIME in the settings is \"15 hours\", which is not a lifetime; use a whole number "
               "of minutes, hours or days from 1m to 365d (30m, 15h, 7d), or never.";
        QTest::newRow("none at all") << QString() << "15h" << QString() << QString()
                                     << "Fill in how long shares stay: 30m, 15h, 7d or never.";
    }

    void theLifetimeIsSavedAsTheSettingsWriteItOrRefusedInTheirWords()
    {
        QFETCH(QString, saved);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, verdict);
        const QString before = QStringLiteral("GITHUB_TOKEN=%1\nGITHUB_USERNAME=%2\nGITHUB_REPO_NAME=%3\n")
                                   .arg(kToken, kOwner, kRepo) +
                               standInLines() + saved;
        writeSettings(before);
        startProgram();
        QTRY_VERIFY(m_screen->shown("homePage"));
        m_screen->click(QStringLiteral("settingsButton"));
        waitForSetupPage();
        QCOMPARE(m_screen->text("lifetimeField"), shown);

        m_screen->typeInto(QStringLiteral("lifetimeField"), typed);
        m_screen->click(QStringLiteral("saveButton"));
        if (!verdict.isEmpty()) {
            QTRY_COMPARE(m_screen->text("verdictText"), verdict);
            QVERIFY(m_screen->shown("setupPage"));
            QCOMPARE(QString::fromUtf8(settingsBytes()), before);
            return;
        }
        QTRY_VERIFY(m_screen->shown("homePage"));
        const QString after = QString::fromUtf8(settingsBytes());
        QVERIFY2(after.endsWith(written + u'\n') && after.count(QStringLiteral("SHARE_LIFETIME")) == 1,
                 qPrintable(after));
        // The next share's choice follows the saved setting.
        QTRY_VERIFY(m_screen->item("lifetimePill"));
        QCOMPARE(m_screen->item("lifetimePill")->property("chosen").toString(), written.section(u'=', 1));
    }

    void theOptInPutsTheWorkflowIntoTheRepository()
    {
        writeSettings(QStringLiteral("GITHUB_TOKEN=%1\nGITHUB_USERNAME=%2\nGITHUB_REPO_NAME=%3\n")
                          .arg(kToken, kOwner, kRepo) +
                      standInLines());
        startProgram();
        m_screen->click(QStringLiteral("settingsButton"));
        waitForSetupPage();
        QCOMPARE(m_screen->text("expiryWorkflowBox"),
                 QStringLiteral("Delete expired shares even while Velmo is closed"));
        QVERIFY(!m_screen->item("expiryWorkflowBox")->property("checked").toBool());
        QVERIFY(m_screen->text("expiryWorkflowHint").contains(QStringLiteral("About every hour")));

        m_screen->click(QStringLiteral("expiryWorkflowBox"));
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->shown("homePage"), 20000);
        const QString repository = kOwner + u'/' + kRepo;
        QCOMPARE(m_server->storedFile(kOwner, kRepo, ExpiryWorkflow::path).value_or("<none>"),
                 ExpiryWorkflow::text(repository).toUtf8());
        QVERIFY(settingsBytes().contains("\nEXPIRY_WORKFLOW=on\n"));

        // Turned off again: the workflow goes, so nothing is deleted behind the person's back.
        m_screen->click(QStringLiteral("settingsButton"));
        waitForSetupPage();
        QVERIFY(m_screen->item("expiryWorkflowBox")->property("checked").toBool());
        m_screen->click(QStringLiteral("expiryWorkflowBox"));
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->shown("homePage"), 20000);
        QVERIFY(!m_server->storedFile(kOwner, kRepo, ExpiryWorkflow::path));
        QVERIFY(settingsBytes().contains("\nEXPIRY_WORKFLOW=off\n"));
    }

    void aTokenWithoutTheWorkflowPermissionIsTold()
    {
        // A classic token without the workflow scope: Check can tell before anything is written.
        m_server->setClassicScopes(QStringList{QStringLiteral("repo")});
        writeSettings(standInLines());
        startProgram();
        waitForSetupPage();
        fillIn(kToken, kOwner, kRepo);
        m_screen->click(QStringLiteral("expiryWorkflowBox"));
        m_screen->click(QStringLiteral("checkButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->text("verdictIcon"), QStringLiteral("\ue000"), 20000);
        QVERIFY2(m_screen->text("verdictText").contains(QStringLiteral("All is well")),
                 qPrintable(m_screen->text("verdictText")));
        QVERIFY(m_screen->text("verdictText").contains(QStringLiteral("without the workflow scope")));

        // A fine-grained one GitHub refuses at the save: the page stays and says what it needs.
        m_server->setClassicScopes(std::nullopt);
        StandInRepository looks;
        looks.canWriteWorkflows = false;
        m_server->addRepository(kOwner, kRepo, looks);
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->text("verdictIcon"), QStringLiteral("\ue000"), 20000);
        QVERIFY2(
            m_screen->text("verdictText").contains(QStringLiteral("\u201cWorkflows: read and write\u201d")),
            qPrintable(m_screen->text("verdictText")));
        QVERIFY(m_screen->shown("setupPage"));
        QVERIFY(!m_server->storedFile(kOwner, kRepo, ExpiryWorkflow::path));
        QVERIFY(!tokenLogged());
    }

    void aWorkflowGitHubPausedIsEnabledAgainAtStart()
    {
        const QString settings = QStringLiteral("GITHUB_TOKEN=%1\nGITHUB_USERNAME=%2\nGITHUB_REPO_NAME=%3\n"
                                                "EXPIRY_WORKFLOW=on\n")
                                     .arg(kToken, kOwner, kRepo) +
                                 standInLines();
        const auto placed =
            testing::runToEnd(ExpiryWorkflow::place(Settings::fromText(settings), QStringLiteral("d")));
        QCOMPARE(placed->value->outcome, ExpiryWorkflow::Outcome::Good);
        m_server->setWorkflowState(kOwner, kRepo, ExpiryWorkflow::fileName,
                                   QStringLiteral("disabled_inactivity"));
        writeSettings(settings);
        startProgram();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->workflowState(kOwner, kRepo, ExpiryWorkflow::fileName),
                                  QStringLiteral("active"), 20000);
    }

    void settingsSavedLaterReachTheNextShare()
    {
        writeSettings(QStringLiteral("GITHUB_TOKEN=%1\nGITHUB_USERNAME=%2\nGITHUB_REPO_NAME=%3\n")
                          .arg(kToken, kOwner, kRepo) +
                      standInLines());
        startProgram();
        QTRY_VERIFY(m_screen->item("linkRow"));
        const QUrl file = writeFile(QStringLiteral("twice.txt"), "shared twice");
        QObject *notifier = m_screen->item("homePage")->property("notifier").value<QObject *>();
        m_screen->dropFiles({file}, QPoint(100, 400));
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 30000);

        // Another repository and a new token, saved from the corner button's page: the old token
        // stops working at once.
        const QString newToken = QStringLiteral("github_pat_second987654321");
        m_server->setToken(newToken);
        m_server->addRepository(kOwner, QStringLiteral("other-files"));
        m_screen->click(QStringLiteral("settingsButton"));
        waitForSetupPage();
        QCOMPARE(m_screen->text("tokenField"), QString());
        fillIn(newToken, kOwner, QStringLiteral("other-files"));
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY(m_screen->shown("homePage"));

        m_screen->dropFiles({file}, QPoint(100, 400));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->storedPaths().size(), 2, 30000);
        QVERIFY2(m_server->storedPaths().last().startsWith(kOwner + QStringLiteral("/other-files/")),
                 qPrintable(m_server->storedPaths().last()));
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 30000);
        // The screen still watches the same share state.
        QCOMPARE(m_screen->item("homePage")->property("notifier").value<QObject *>(), notifier);
        QVERIFY(!quick_support::textsBelow(m_view.window->contentItem()).join(u'\n').contains(newToken));
    }
};

QTEST_MAIN(TestSetupE2E)
#include "tst_setup_e2e.moc"
