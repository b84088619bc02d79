// SPDX-License-Identifier: MIT
#include <QTest>

#include "services/web_link.h"

using Schemes = WebLink::Schemes;

Q_DECLARE_METATYPE(Schemes)

//! What counts as a link wherever one is taken from outside: the boundaries the service tests do
//! not reach (the scheme an https service may give, the exact length, every kind of reordering
//! character, the addresses that are links).
class TestWebLink final : public QObject
{
    Q_OBJECT

private slots:
    void isALinkOnlyWhenItIsAWholeWebAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Schemes>("schemes");
        QTest::addColumn<bool>("link");

        const QString host = QStringLiteral("https://s.example/");
        QTest::newRow("https") << "https://is.gd/AbC" << Schemes::HttpsOnly << true;
        QTest::newRow("http from an https service") << "http://is.gd/AbC" << Schemes::HttpsOnly << false;
        QTest::newRow("http from an http service")
            << "http://127.0.0.1:4000/s/AbC" << Schemes::HttpOrHttps << true;
        QTest::newRow("a script from an http service")
            << "javascript:alert(1)" << Schemes::HttpOrHttps << false;
        QTest::newRow("no host") << "https:AbC" << Schemes::HttpsOnly << false;
        QTest::newRow("relative") << "//is.gd/AbC" << Schemes::HttpsOnly << false;
        QTest::newRow("a password before the host")
            << "https://is.gd:x@evil.example/" << Schemes::HttpsOnly << false;
        QTest::newRow("a space around it") << " https://is.gd/AbC" << Schemes::HttpsOnly << false;
        QTest::newRow("exactly 2,000 characters") << host + QString(1982, u'a') << Schemes::HttpsOnly << true;
        QTest::newRow("2,001 characters") << host + QString(1983, u'a') << Schemes::HttpsOnly << false;
        QTest::newRow("a letter outside ASCII")
            << QStringLiteral(u"https://s.example/\u00e9t\u00e9") << Schemes::HttpsOnly << true;
        QTest::newRow("an international host")
            << QStringLiteral(u"https://\u4f8b\u3048.jp/a") << Schemes::HttpsOnly << true;
        QTest::newRow("DEL") << host + u'\x7f' << Schemes::HttpsOnly << false;
        QTest::newRow("a C1 control") << host + QChar(0x85) << Schemes::HttpsOnly << false;
        for (const char16_t reorders : {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                                        0x2066, 0x2067, 0x2068, 0x2069}) {
            QTest::addRow("U+%04X", unsigned(reorders))
                << host + QChar(reorders) + "a" << Schemes::HttpsOnly << false;
        }
    }

    void isALinkOnlyWhenItIsAWholeWebAddress()
    {
        QFETCH(QString, text);
        QFETCH(Schemes, schemes);
        QFETCH(bool, link);
        QCOMPARE(WebLink::isLink(text, schemes), link);
    }

    void anHttpBaseAddressAllowsHttpLinks()
    {
        QCOMPARE(WebLink::schemesFor(QUrl("http://127.0.0.1:4000/")), Schemes::HttpOrHttps);
        QCOMPARE(WebLink::schemesFor(QUrl("https://api.github.com")), Schemes::HttpsOnly);
    }
};

QTEST_GUILESS_MAIN(TestWebLink)
#include "tst_web_link.moc"
