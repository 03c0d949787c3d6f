#include "engine/proxy_tester.h"
#include "tools/fake_whois_server.h"
#include "tools/microsocks_process.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace brisquel;

class TestProxyTester : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A live proxy reaches the server; a dead one is named as such, its neighbour unaffected.
    void reportsEachProxy()
    {
        if (!test::MicrosocksProcess::installed())
            QSKIP("microsocks is not installed");
        test::MicrosocksProcess socks;
        QVERIFY(socks.ready());
        test::FakeWhoisServer whois;
        QVERIFY(whois.listen());

        ProxyEntry live;
        ProxyEntry dead;
        QString error;
        QVERIFY(ProxyEntry::parse(socks.url(), &live, &error));
        QVERIFY(ProxyEntry::parse(
            QStringLiteral("socks5://me:secret@127.0.0.1:%1").arg(test::MicrosocksProcess::unusedPort()),
            &dead, &error));

        ProxyTester tester;
        QSignalSpy results(&tester, &ProxyTester::resultReady);
        QSignalSpy finished(&tester, &ProxyTester::finished);
        tester.start({dead, live}, QStringLiteral("127.0.0.1"), whois.port());
        QVERIFY(finished.wait(5000) || finished.count() == 1);
        QCOMPARE(results.count(), 2);
        QVERIFY(!tester.isRunning());

        const ProxyTester::Result& bad = tester.results().at(0);
        QVERIFY(!bad.ok);
        QVERIFY2(bad.text().contains(QLatin1String("refused")), qPrintable(bad.text()));
        QVERIFY2(bad.text().startsWith(QLatin1String("socks5://me:***@127.0.0.1:")), qPrintable(bad.text()));
        QVERIFY(!bad.text().contains(QLatin1String("secret")));

        const ProxyTester::Result& good = tester.results().at(1);
        QVERIFY2(good.ok, qPrintable(good.text()));
        QVERIFY(good.text().endsWith(QLatin1String(" ms")));
        QVERIFY(good.text().contains(QLatin1String(": ok in ")));
    }

    // Through a live proxy to a port nothing listens on: the server is the trouble, not the proxy.
    void namesAnUnreachableServer()
    {
        if (!test::MicrosocksProcess::installed())
            QSKIP("microsocks is not installed");
        test::MicrosocksProcess socks;
        QVERIFY(socks.ready());
        ProxyEntry live;
        QString error;
        QVERIFY(ProxyEntry::parse(socks.url(), &live, &error));
        ProxyTester tester;
        QSignalSpy finished(&tester, &ProxyTester::finished);
        const quint16 closed = test::MicrosocksProcess::unusedPort();
        tester.start({live}, QStringLiteral("127.0.0.1"), closed);
        QVERIFY(finished.wait(5000) || finished.count() == 1);
        const ProxyTester::Result& result = tester.results().at(0);
        QVERIFY(!result.ok);
        QVERIFY2(result.failure.contains(QStringLiteral("127.0.0.1:%1 cannot be reached").arg(closed)),
                 qPrintable(result.text()));
    }

    // A proxy that takes the connection and then says nothing is given up at the time limit.
    void silentProxyTimesOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ProxyEntry entry;
        QString error;
        QVERIFY(ProxyEntry::parse(QStringLiteral("socks5://127.0.0.1:%1").arg(silent.serverPort()), &entry,
                                  &error));
        ProxyTester tester;
        tester.setTimeLimitMs(300);
        QSignalSpy finished(&tester, &ProxyTester::finished);
        tester.start({entry}, QStringLiteral("127.0.0.1"), 43);
        QVERIFY(finished.wait(5000));
        QCOMPARE(tester.results().at(0).failure,
                 QStringLiteral("no connection to 127.0.0.1:43 within 0.3 s"));
    }

    void emptyListFinishesAtOnce()
    {
        ProxyTester tester;
        QSignalSpy finished(&tester, &ProxyTester::finished);
        tester.start({}, QStringLiteral("127.0.0.1"), 43);
        QCOMPARE(finished.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestProxyTester)
#include "test_proxy_tester.moc"
