// SPDX-License-Identifier: MIT
#include <QHash>
#include <QSet>
#include <QTest>

#include "services/random_service.h"

namespace {

const QString alphabet = QString::fromUtf16(RandomService::alphabet);

} // namespace

//! Random names: length, alphabet, even spread, a fixed sequence for a seed, runs that differ.
class TestRandomService final : public QObject
{
    Q_OBJECT

private slots:
    void drawsFifteenCharactersOfTheAlphabet()
    {
        QCOMPARE(alphabet, QStringLiteral("AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890"));
        RandomService random;
        for (int i = 0; i < 2000; ++i) {
            const QString text = random.getRandomString();
            QCOMPARE(text.size(), 15);
            for (QChar c : text)
                QVERIFY2(alphabet.contains(c), qPrintable(text));
        }
    }

    void spreadsDrawsEvenlyOverAllCharacters()
    {
        RandomService random(2024);
        QHash<QChar, int> counts;
        const int strings = 8000;
        for (int i = 0; i < strings; ++i) {
            for (QChar c : random.getRandomString())
                ++counts[c];
        }
        QCOMPARE(counts.size(), 62);
        // Chi-square over 62 equally likely characters (61 degrees of freedom): a character never or
        // rarely drawn, or a bias towards part of the alphabet, pushes it far past 100.
        const double expected = strings * 15.0 / 62.0;
        double chiSquare = 0;
        for (int n : std::as_const(counts))
            chiSquare += (n - expected) * (n - expected) / expected;
        QVERIFY2(chiSquare < 100.0, qPrintable(QString::number(chiSquare)));
    }

    void aSeedGivesAFixedSequence()
    {
        RandomService first(42);
        RandomService second(42);
        RandomService other(43);
        QStringList a, b, c;
        for (int i = 0; i < 5; ++i) {
            a << first.getRandomString();
            b << second.getRandomString();
            c << other.getRandomString();
        }
        QCOMPARE(a, b);
        QVERIFY(a != c);
        QCOMPARE(QSet<QString>(a.begin(), a.end()).size(), 5);
    }

    void platformSeededServicesDiffer()
    {
        RandomService first;
        RandomService second;
        QVERIFY(first.getRandomString() != second.getRandomString());
    }
};

QTEST_GUILESS_MAIN(TestRandomService)
#include "tst_random_service.moc"
