// SPDX-License-Identifier: MIT
#include <QTest>

#include "services/locator.h"

namespace {

struct Leaf
{
    static inline int built = 0;
    static inline int destroyed = 0;
    Leaf() { ++built; }
    ~Leaf() { ++destroyed; }
    Leaf(const Leaf &) = delete;
    Leaf &operator=(const Leaf &) = delete;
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

//! The registry: laziness, one instance per type, order of construction, retry after failure, and
//! instances made before it.
class TestLocator final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        locator().reset();
        Leaf::built = 0;
        Leaf::destroyed = 0;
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

    void renewMakesAnewAndKeepsTheOldAliveForItsUsers()
    {
        locator().registerLazySingleton<Leaf>([] { return std::make_unique<Leaf>(); }, "Leaf");
        locator().registerLazySingleton<Branch>([] { return std::make_unique<Branch>(); }, "Branch");
        locator().renew<Leaf>();
        QCOMPARE(Leaf::built, 0);

        Branch &branch = locator().get<Branch>();
        Leaf *old = &branch.leaf;
        locator().renew<Leaf>();
        QVERIFY(!locator().isConstructed<Leaf>());
        QCOMPARE(Leaf::destroyed, 0);
        Leaf &fresh = locator().get<Leaf>();
        QVERIFY(&fresh != old);
        QCOMPARE(Leaf::built, 2);
        // The branch made with the old one still holds it.
        QCOMPARE(&branch.leaf, old);
        QCOMPARE(&locator().get<Branch>(), &branch);

        locator().reset();
        QCOMPARE(Leaf::destroyed, 2);
    }

    void aRenewedTypeLeavesTheConstructionOrderUntilItIsMadeAgain()
    {
        locator().registerLazySingleton<Leaf>([] { return std::make_unique<Leaf>(); }, "Leaf");
        locator().registerLazySingleton<Branch>([] { return std::make_unique<Branch>(); }, "Branch");
        (void)locator().get<Branch>();
        locator().renew<Leaf>();
        QCOMPARE(locator().constructionOrder(), QStringList({"Branch"}));
        (void)locator().get<Leaf>();
        QCOMPARE(locator().constructionOrder(), QStringList({"Branch", "Leaf"}));
    }

    void aRegisteredInstanceIsHandedOutAsItIs()
    {
        auto made = std::make_unique<Leaf>();
        const Leaf *leaf = made.get();
        locator().registerInstance<Leaf>(std::move(made), "Leaf");
        locator().registerLazySingleton<Branch>([] { return std::make_unique<Branch>(); }, "Branch");
        QCOMPARE(&locator().get<Branch>().leaf, leaf);
        QCOMPARE(Leaf::built, 1);
        QCOMPARE(locator().registeredNames(), QStringList({"Leaf", "Branch"}));
        // The registry did not make it.
        QCOMPARE(locator().constructionOrder(), QStringList({"Branch"}));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, locator().renew<Leaf>());
        QVERIFY_THROWS_EXCEPTION(ArgumentError, locator().registerInstance<Leaf>(std::make_unique<Leaf>()));
        QCOMPARE(Leaf::destroyed, 1);

        locator().reset();
        QCOMPARE(Leaf::destroyed, 2);
    }
};

QTEST_GUILESS_MAIN(TestLocator)
#include "tst_locator.moc"
