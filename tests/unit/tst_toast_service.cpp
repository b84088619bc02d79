// SPDX-License-Identifier: MIT
#include <QTest>

#include <memory>

#include "errors/errors.h"
#include "services/logger.h"
#include "services/toast_service.h"

namespace {

//! An overlay that writes down what the service asks of it, on screen until the test hides it.
class RecordingOverlay final : public QObject, public ToastOverlay
{
    Q_OBJECT

public:
    [[nodiscard]] bool isOnScreen() const override { return visible; }
    void removeToast() override { calls << QStringLiteral("remove"); }
    void showToast(const QString &icon, const QString &text, std::chrono::milliseconds shownFor) override
    {
        calls << icon + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(shownFor.count());
    }

    QStringList calls;
    bool visible = true;
};

} // namespace

//! The toast service: bound to the layer of each page, it shows each toast on the visible one bound
//! last, replaces the toast on screen with each new one, and refuses to show anything while unbound.
class TestToastService final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Logger::reset(); }

    void eachToastReplacesTheOneOnScreen()
    {
        ToastService service;
        RecordingOverlay overlay;
        service.init(&overlay);
        service.showToast(QStringLiteral("check"));
        service.showToast(QStringLiteral("other"));
        QCOMPARE(overlay.calls, QStringList({"remove", "check|Link copied to clipboard.|2000", "remove",
                                             "other|Link copied to clipboard.|2000"}));
    }

    // A reason, or a notice that ends a share, takes longer to read than a confirmation: 6 s
    // against the copy's 2 s.
    void aFailureStaysLongerInOneRunOfTextWithoutSecrets()
    {
        Logger::addSecret(QStringLiteral("ghp_secretToken123"));
        ToastService service;
        RecordingOverlay overlay;
        service.init(&overlay);
        service.showFailureToast(QStringLiteral("error"),
                                 QStringLiteral("Bad credentials\n for ghp_secretToken123"));
        QCOMPARE(overlay.calls.last(),
                 QStringLiteral("error|Sharing failed: Bad credentials for [redacted]|6000"));
        service.showNotice(QStringLiteral("error"), QStringLiteral("2 pipes were left out."));
        QCOMPARE(overlay.calls.last(), QStringLiteral("error|2 pipes were left out.|6000"));
    }

    void showsOnTheVisibleLayerBoundLast()
    {
        ToastService service;
        RecordingOverlay home;
        auto page = std::make_unique<RecordingOverlay>();
        service.init(&home);
        service.init(page.get());

        service.showToast(QStringLiteral("check"));
        QCOMPARE(page->calls.size(), 2);
        QVERIFY(home.calls.isEmpty());

        // The page is hidden, the home screen shows again: its layer takes the toast.
        page->visible = false;
        service.showMessage(QStringLiteral("error"), QStringLiteral("one\nline"));
        QCOMPARE(home.calls, QStringList({"remove", "error|one line|2000"}));

        // Binding a layer again makes it the newest; a layer gone with its page is forgotten.
        page->visible = true;
        service.init(&home);
        service.showToast(QStringLiteral("check"));
        QCOMPARE(home.calls.size(), 4);
        page.reset();
        home.visible = false;
        service.showToast(QStringLiteral("check"));
        QCOMPARE(home.calls.size(), 6);
    }

    void refusesToShowWhileUnbound()
    {
        ToastService service;
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, service.showToast(QStringLiteral("check")));

        QVERIFY_THROWS_EXCEPTION(ArgumentError, service.init(static_cast<RecordingOverlay *>(nullptr)));

        auto overlay = std::make_unique<RecordingOverlay>();
        service.init(overlay.get());
        overlay.reset();
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, service.showToast(QStringLiteral("check")));
    }
};

QTEST_MAIN(TestToastService)
#include "tst_toast_service.moc"
