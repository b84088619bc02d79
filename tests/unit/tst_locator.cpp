// SPDX-License-Identifier: MIT
#include <QTest>

#include "services/locator.h"

namespace {

struct Leaf
{
    static inline int built = 0;
    Leaf() { ++built; }
};

struct Branch
{
    Leaf &leaf;
    Branch() : leaf(locator().get<Leaf>()) {}
};

struct Flaky
{
    static inline int attempts = 0;
    Flaky()
    {
        if (++attempts == 1)
            throw VelmoError(QStringLiteral("first construction fails"));
    }
};

} // namespace

//! The registry: laziness, one instance per type, order of construction, and retry after failure.
class TestLocator final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        locator().reset();
        Leaf::built = 0;
        Flaky::attempts = 0;
    }

    void registersWithoutConstructing()
    {
        locator().registerLazySingleton<Leaf>([] { return std::make_unique<Leaf>(); }, "Leaf");
        locator().registerLazySingleton<Branch>([] { return std::make_unique<Branch>(); }, "Branch");
        QCOMPARE(Leaf::built, 0);
        QCOMPARE(locator().registeredNames(), QStringList({"Leaf", "Branch"}));
        QVERIFY(locator().constructionOrder().isEmpty());
    }

    void getConstructsOnceAndDependenciesFirst()
    {
        locator().registerLazySingleton<Leaf>([] { return std::make_unique<Leaf>(); }, "Leaf");
        locator().registerLazySingleton<Branch>([] { return std::make_unique<Branch>(); }, "Branch");
        Branch &first = locator().get<Branch>();
        Branch &second = locator().get<Branch>();
        QCOMPARE(&first, &second);
        QCOMPARE(&first.leaf, &locator().get<Leaf>());
        QCOMPARE(Leaf::built, 1);
        QCOMPARE(locator().constructionOrder(), QStringList({"Leaf", "Branch"}));
    }

    void registeringTwiceIsRefused()
    {
        locator().registerLazySingleton<Leaf>([] { return std::make_unique<Leaf>(); }, "Leaf");
        QVERIFY_THROWS_EXCEPTION(
            ArgumentError, locator().registerLazySingleton<Leaf>([] { return std::make_unique<Leaf>(); }));
    }

    void failingFactoryRunsAgainOnNextGet()
    {
        locator().registerLazySingleton<Flaky>([] { return std::make_unique<Flaky>(); }, "Flaky");
        QVERIFY_THROWS_EXCEPTION(VelmoError, (void)locator().get<Flaky>());
        QVERIFY(!locator().isConstructed<Flaky>());
        (void)locator().get<Flaky>();
        QCOMPARE(Flaky::attempts, 2);
        QVERIFY(locator().isConstructed<Flaky>());
    }
};

QTEST_GUILESS_MAIN(TestLocator)
#include "tst_locator.moc"
