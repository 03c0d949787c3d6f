#include "engine/lookup/proxy_list.h"
#include "engine/dispatch/proxy_rotation.h"
#include "engine/lookup/proxy_tester.h"
#include "engine/search/search_driver.h"
#include "engine/search/whois_query.h"
#include "search_harness.h"
#include "tools/fake_rdap_server.h"
#include "tools/fake_whois_server.h"
#include "tools/http_connect_proxy.h"
#include "tools/socks_proxy.h"
#include "whois_config/rdap_bootstrap.h"
#include "whois_config/server_limits.h"

#include <QTest>
#include <memory>

using namespace brisquel;
using brisquel::test::FakeWhoisServer;
using brisquel::test::freePort;
using brisquel::test::Harness;
using brisquel::test::numberedList;
using brisquel::test::Socks;

namespace {


ProxyEntry entry(const QString& url)
{
    ProxyEntry proxy;
    QString error;
    if (!ProxyEntry::parse(url, &proxy, &error))
        qFatal("%s: %s", qPrintable(url), qPrintable(error));
    return proxy;
}

// A bootstrap that sends .com to the RDAP server.
std::shared_ptr<RdapBootstrap> comOver(const test::FakeRdapServer& rdap)
{
    auto bootstrap = std::make_shared<RdapBootstrap>();
    if (!bootstrap->load("{\"services\": [[[\"com\"], [\"" + rdap.baseUrl().toUtf8() + "\"]]]}"))
        qFatal("bootstrap not read");
    return bootstrap;
}

} // namespace

class TestProxies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<FakeWhoisServer>();
        QVERIFY(m_server->listen());
    }

    void readsALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::newRow("socks5") << "socks5://127.0.0.1:1080"
                                << "socks5://127.0.0.1:1080";
        QTest::newRow("socks5 with a login, password masked") << "socks5://alice:s3cret@proxy.example:1080"
                                                              << "socks5://alice:***@proxy.example:1080";
        QTest::newRow("escaped password") << "socks5://bob:p%40ss@10.0.0.1:9050"
                                          << "socks5://bob:***@10.0.0.1:9050";
        QTest::newRow("http connect") << "http://10.0.0.2:3128"
                                      << "http://10.0.0.2:3128";
        QTest::newRow("ipv6") << "socks5://[::1]:1080"
                              << "socks5://[::1]:1080";
        QTest::newRow("no port") << "socks5://proxy.example"
                                 << "";
        QTest::newRow("other scheme") << "https://proxy.example:443"
                                      << "";
        QTest::newRow("no scheme") << "proxy.example:1080"
                                   << "";
        QTest::newRow("a path") << "http://proxy.example:8080/x"
                                << "";
        QTest::newRow("login over http") << "http://u:p@proxy.example:8080"
                                         << "";
    }
    void readsALine()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        ProxyEntry proxy;
        QString error;
        QCOMPARE(ProxyEntry::parse(line, &proxy, &error), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(proxy.displayName(), shown);
        else
            QVERIFY(!error.isEmpty());
    }

    void skipsBadLinesWithoutShowingThem()
    {
        const ProxyList list = ProxyList::fromText(
            QStringLiteral("# pool\r\nsocks5://a:pw1@127.0.0.1:1\r\n\r\nsocks5://b:pw2@nowhere\r\n"
                           "http://127.0.0.1:2  # office\rsocks4://127.0.0.1:3\n"),
            QStringLiteral("proxies.txt"));
        QCOMPARE(list.proxies.size(), 2);
        QCOMPARE(list.proxies.at(0).password, QStringLiteral("pw1"));
        QCOMPARE(list.proxies.at(1).displayName(), QStringLiteral("http://127.0.0.1:2"));
        QCOMPARE(list.problems.size(), 2);
        QVERIFY(list.problems.at(0).startsWith(QStringLiteral("proxies.txt, line 4:")));
        QVERIFY(list.problems.at(1).startsWith(QStringLiteral("proxies.txt, line 6:")));
        QVERIFY(!list.problems.join(QString()).contains(QStringLiteral("pw2")));
    }

    void aFailedProxyRestsDoublingAndTheOthersTakeTurns()
    {
        ProxyRotation rotation;
        rotation.setProxies(
            {entry(QStringLiteral("socks5://127.0.0.1:1")), entry(QStringLiteral("http://127.0.0.1:2"))});
        qint64 readyAt = std::numeric_limits<qint64>::max();
        rotation.onSent(0);
        QCOMPARE(rotation.turnOrder(0, &readyAt), (QList<int>{1, 0}));
        QCOMPARE(rotation.onFailure(0, 0), 1000);
        QCOMPARE(rotation.onFailure(0, 500), 0); // sent before the rest: it belongs to it
        QCOMPARE(rotation.turnOrder(500, &readyAt), QList<int>{1});
        QCOMPARE(readyAt, 1000);
        QCOMPARE(rotation.onFailure(0, 1000), 2000);
        QCOMPARE(rotation.onFailure(0, 3000), 4000);
        QCOMPARE(rotation.restsInARow(0), 3);
        QCOMPARE(rotation.onReached(0), 3);
        QCOMPARE(rotation.onFailure(0, 7000), 1000);
        for (qint64 t = 10000; !rotation.allOut(); t += 100000) {
            rotation.onFailure(0, t);
            rotation.onFailure(1, t);
            QVERIFY(t < 2000000);
        }
        QCOMPARE(rotation.stats().at(0).failures, 11);
        QCOMPARE(rotation.stats().at(1).rests, ProxyRotation::FailuresBeforeOut);
    }

    void lookupsGoThroughTheProxy()
    {
        requireMicrosocks();
        Socks socks(QStringLiteral("127.0.0.2"));
        QVERIFY(socks.ready());
        Harness h(m_server->port());
        h.driver.changeSetting(&SearchSettings::proxies, {entry(socks.url())});
        const bool ran = h.run(h.writeList("one.com\r\nfreetwo.com\r\nthree.com\r\n"));
        QVERIFY2(ran, qPrintable(h.lastError + h.problems.join(QLatin1Char(10)) +
                                 QString::number(h.allDomains().size())));
        QCOMPARE(h.domains(Verdict::Unanswered), QStringList());
        QCOMPARE(h.allDomains().size(), 3);
        const QHash<QString, int> seen = m_server->queriesByAddress();
        QCOMPARE(seen.keys(), QStringList{QStringLiteral("127.0.0.2")});
        QCOMPARE(h.driver.proxyStats().at(0).lookups, 3);
    }

    void anHttpConnectProxyCarriesWhois()
    {
        test::HttpConnectProxy proxy{QHostAddress(QStringLiteral("127.0.0.4"))};
        QVERIFY(proxy.listen());
        Harness h(m_server->port());
        h.driver.changeSetting(&SearchSettings::proxies, {entry(proxy.url())});
        QVERIFY(h.run(h.writeList("one.com\r\nfreetwo.com\r\n")));
        QCOMPARE(h.verdicts.value(QStringLiteral("freetwo.com")), Verdict::Available);
        QCOMPARE(h.verdicts.value(QStringLiteral("one.com")), Verdict::Registered);
        QCOMPARE(proxy.tunnelCount(), 2);
        QCOMPARE(m_server->queriesByAddress().keys(), QStringList{QStringLiteral("127.0.0.4")});
    }

    void theRecordWindowsQueryTakesTheSearchsProxies()
    {
        test::HttpConnectProxy proxy{QHostAddress(QStringLiteral("127.0.0.4"))};
        QVERIFY(proxy.listen());
        const ExtensionTable table(
            {{QStringLiteral("com"), QStringLiteral("127.0.0.1"), m_server->port(), true}});
        LookupRouter router(&table);
        router.setProxies({entry(proxy.url())});
        WhoisQuery query;
        QSignalSpy answered(&query, &WhoisQuery::answered);
        query.start(QStringLiteral("taken.com"), router);
        QVERIFY(answered.wait(5000));
        QCOMPARE(m_server->queriesByAddress().keys(), QStringList{QStringLiteral("127.0.0.4")});
    }

    void rdapGoesThroughTheProxiesToo()
    {
        requireMicrosocks();
        Socks socks(QStringLiteral("127.0.0.2"));
        QVERIFY(socks.ready());
        test::FakeRdapServer rdap;
        QVERIFY(rdap.listen());
        Harness h(m_server->port());
        h.driver.changeSetting(&SearchSettings::rdapBootstrap, comOver(rdap));
        h.driver.changeSetting(&SearchSettings::preferRdap, true);
        // A dead proxy fails only what goes through it: RDAP requests do.
        h.driver.changeSetting(
            &SearchSettings::proxies,
            {entry(QStringLiteral("socks5://127.0.0.1:%1").arg(test::freePort())), entry(socks.url())});
        QVERIFY(h.run(h.writeList("freeone.com\r\ntaken.com\r\nfreethree.com\r\n")));
        QVERIFY2(h.domains(Verdict::Unanswered).isEmpty(),
                 qPrintable(h.details.values().join(QLatin1Char(10)) + h.problems.join(QLatin1Char(10))));
        QCOMPARE(h.domains(Verdict::Available),
                 (QStringList{QStringLiteral("freeone.com"), QStringLiteral("freethree.com")}));
        QCOMPARE(h.verdicts.value(QStringLiteral("taken.com")), Verdict::Registered);
        QVERIFY(h.driver.proxyStats().at(0).failures >= 1);
        QCOMPARE(rdap.requestCount(), 3);
        QVERIFY(m_server->queries().isEmpty());
    }

    void aDeadProxyRestsAndTheOtherCarriesItsNames()
    {
        requireMicrosocks();
        Socks socks(QStringLiteral("127.0.0.3"), {QStringLiteral("alice"), QStringLiteral("s3cret")});
        QVERIFY(socks.ready());
        Harness h(m_server->port());
        // The first one is not there at all, the second one refuses its login.
        h.driver.changeSetting(&SearchSettings::proxies,
                               {entry(QStringLiteral("socks5://127.0.0.1:%1").arg(freePort())),
                                entry(socks.url(QStringLiteral("alice:wrong"))),
                                entry(socks.url(QStringLiteral("alice:s3cret")))});
        QVERIFY(h.run(h.writeList(numberedList(30))));
        QCOMPARE(h.allDomains().size(), 30);
        QCOMPARE(h.domains(Verdict::Unanswered), QStringList());
        const QList<SearchDriver::ProxyStats> stats = h.driver.proxyStats();
        QVERIFY(stats.at(0).rests >= 1);
        QVERIFY(stats.at(1).rests >= 1);
        QCOMPARE(stats.at(2).failures, 0);
        QCOMPARE(m_server->queriesByAddress().keys(), QStringList{QStringLiteral("127.0.0.3")});
        const QString told = h.problems.join(QLatin1Char('\n'));
        QVERIFY2(told.contains(QStringLiteral("alice:***")), qPrintable(told));
        QVERIFY(!told.contains(QStringLiteral("wrong")) && !told.contains(QStringLiteral("s3cret")));
        // A rest is told once per run of failures, not once per failure.
        QVERIFY2(h.problems.filter(QStringLiteral("resting it")).size() <= 2, qPrintable(told));
    }

    // Names sent from a WHOIS server that did not answer them to RDAP, through a pool where one
    // proxy is not there and one cannot get out (its outgoing address is not this machine's): every
    // name goes through the live proxy, none is charged to a server or filed unanswered.
    void brokenProxiesFailNoNameOnAnyPath()
    {
        requireMicrosocks();
        Socks socks(QStringLiteral("127.0.0.2"));
        Socks cutOff(QStringLiteral("192.0.2.1"));
        QVERIFY(socks.ready() && cutOff.ready());
        test::FakeRdapServer rdap;
        QVERIFY(rdap.listen());
        Harness h(m_server->port());
        h.driver.changeSetting(&SearchSettings::rdapBootstrap, comOver(rdap));
        QByteArray list;
        for (int i = 1; i <= 12; ++i) {
            const QByteArray name = (i % 3 == 0 ? "hang-" : i % 3 == 1 ? "free" : "taken") + QByteArray::number(i);
            m_server->setFaultFor(QString::fromLatin1(name + ".com"), name.startsWith("hang")
                                                                           ? FakeWhoisServer::Fault::NeverAnswer
                                                                           : FakeWhoisServer::Fault::None);
            list += name + ".com\r\n";
        }
        h.driver.changeSetting(&SearchSettings::proxies,
                               {entry(QStringLiteral("socks5://127.0.0.1:%1").arg(freePort())),
                                entry(cutOff.url()), entry(socks.url())});
        QVERIFY(h.run(h.writeList(list), QStringLiteral("1"), 60000));
        QCOMPARE(h.allDomains().size(), 12);
        QVERIFY2(h.domains(Verdict::Unanswered).isEmpty(),
                 qPrintable(h.details.values().join(QLatin1Char(10)) + h.problems.join(QLatin1Char(10))));
        QVERIFY2(h.problems.filter(QStringLiteral("Cannot connect")).isEmpty(),
                 qPrintable(h.problems.join(QLatin1Char(10))));
        QCOMPARE(h.verdicts.value(QStringLiteral("hang-3.com")), Verdict::Registered);
        QVERIFY(rdap.queries().contains(QStringLiteral("hang-3.com")));
        QVERIFY(h.driver.proxyStats().at(1).failures >= 1);
    }

    // A proxy that refuses the tunnel (403), dies with tunnels open, or takes the connection and
    // never answers its handshake fails itself, not the names or the server.
    void aProxyThatFailsMidWayIsTheProxysFailure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("forbidden") << QStringLiteral("forbidden");
        QTest::newRow("dies with tunnels open") << QStringLiteral("dies");
        QTest::newRow("swallows the handshake") << QStringLiteral("swallows");
    }

    void aProxyThatFailsMidWayIsTheProxysFailure()
    {
        requireMicrosocks();
        QFETCH(QString, kind);
        Socks socks(QStringLiteral("127.0.0.3"));
        QVERIFY(socks.ready());
        test::HttpConnectProxy http{QHostAddress(QStringLiteral("127.0.0.2"))};
        QVERIFY(http.listen());
        FakeWhoisServer swallower;
        QVERIFY(swallower.listen());
        swallower.setFault(FakeWhoisServer::Fault::NeverAnswer);
        QString bad = http.url();
        if (kind == QLatin1String("forbidden"))
            http.setForbidden(true);
        else if (kind == QLatin1String("dies"))
            http.dieAfterTunnels(3, 50);
        else
            bad = QStringLiteral("socks5://127.0.0.1:%1").arg(swallower.port());
        m_server->setDelayMs(150);
        Harness h(m_server->port());
        h.driver.changeSetting(&SearchSettings::proxies, {entry(bad), entry(socks.url())});
        QVERIFY(h.run(h.writeList(numberedList(20)), QStringLiteral("1"), 60000));
        QCOMPARE(h.allDomains().size(), 20);
        QVERIFY2(h.domains(Verdict::Unanswered).isEmpty(),
                 qPrintable(h.details.values().join(QLatin1Char(10)) + h.problems.join(QLatin1Char(10))));
        QVERIFY(h.driver.proxyStats().at(0).failures >= 1);
        QCOMPARE(h.driver.serverStats().first().answers, 20);
    }

    void aSilentServerIsGivenUpThoughOneProxyIsDead()
    {
        requireMicrosocks();
        Socks socks(QStringLiteral("127.0.0.2"));
        QVERIFY(socks.ready());
        m_server->setFault(FakeWhoisServer::Fault::NeverAnswer);
        Harness h(m_server->port());
        SearchSettings settings = h.driver.settings();
        settings.timings.deadServerMs = 1500;
        settings.proxies = {entry(QStringLiteral("socks5://127.0.0.1:%1").arg(test::freePort())),
                            entry(socks.url())};
        h.driver.setSettings(settings);
        // Asked one by one, the names would take half a minute; given up, a few seconds.
        QVERIFY(h.run(h.writeList(numberedList(40)), QStringLiteral("1"), 12000));
        QCOMPARE(h.domains(Verdict::Unanswered).size(), 40);
    }

    void eachProxyHasItsOwnBudget()
    {
        requireMicrosocks();
        Socks first(QStringLiteral("127.0.0.2"));
        Socks second(QStringLiteral("127.0.0.3"));
        QVERIFY(first.ready() && second.ready());
        m_server->setRateLimit(5, "%% Excessive querying, grace period of 1 seconds.\r\n");
        m_server->setRateLimitPerAddress(true);
        Harness h(m_server->port());
        ServerLimitsTable limits;
        limits.load("127.0.0.1 rate=4.5/s burst=1", QStringLiteral("test"));
        h.driver.changeSetting(&SearchSettings::serverLimits, limits);
        h.driver.changeSetting(&SearchSettings::proxies, {entry(first.url()), entry(second.url())});
        QVERIFY(h.run(h.writeList(numberedList(36)), QStringLiteral("1"), 30000));
        // One budget shared by the two would keep the server at 5 in any second; two give it up to 9.
        // (bench/proxies measures the time.)
        QVERIFY2(m_server->highestRatePerSecond() > 5,
                 qPrintable(QString::number(m_server->highestRatePerSecond())));
        QCOMPARE(h.domains(Verdict::Unanswered), QStringList());
        QCOMPARE(m_server->throttledCount(), 0);
        for (const QString& address : {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}) {
            QCOMPARE(m_server->queriesByAddress().value(address), 18);
            QVERIFY(m_server->highestRatePerSecond(address) <= 5);
        }
    }

    void theTesterTellsWhichProxiesWork()
    {
        requireMicrosocks();
        Socks socks(QStringLiteral("127.0.0.2"), {QStringLiteral("alice"), QStringLiteral("s3cret")});
        QVERIFY(socks.ready());
        test::HttpConnectProxy http{QHostAddress(QStringLiteral("127.0.0.3"))};
        QVERIFY(http.listen());
        const QString dead = QStringLiteral("socks5://127.0.0.1:%1").arg(test::freePort());
        ProxyTester tester;
        QSignalSpy finished(&tester, &ProxyTester::finished);
        const auto test = [&](const QList<ProxyEntry>& proxies, quint16 port) {
            tester.start(proxies, QStringLiteral("127.0.0.1"), port);
            QVERIFY(finished.wait(5000));
        };
        test({entry(socks.url(QStringLiteral("alice:s3cret"))),
              entry(socks.url(QStringLiteral("alice:nope"))), entry(dead), entry(http.url())},
             m_server->port());
        QList<ProxyTester::Report> reports = tester.reports();
        QCOMPARE(reports.size(), 4);
        QVERIFY(reports.at(0).reached);
        QVERIFY(reports.at(0).text.startsWith(socks.url(QStringLiteral("alice:***")) +
                                              QStringLiteral(": works (")));
        QVERIFY(!reports.at(1).proxyWorks);
        QVERIFY(!reports.at(1).text.contains(QStringLiteral("nope")));
        QVERIFY(!reports.at(2).proxyWorks);
        QVERIFY(reports.at(3).reached);
        // A proxy that works, asked for a server that is not there.
        test({entry(socks.url(QStringLiteral("alice:s3cret")))}, test::freePort());
        reports = tester.reports();
        QVERIFY2(reports.at(0).proxyWorks && !reports.at(0).reached, qPrintable(reports.at(0).text));
    }

private:
    static void requireMicrosocks()
    {
        if (!Socks::installed())
            QSKIP("microsocks is not installed (scripts/install-deps installs it)");
    }

    std::unique_ptr<FakeWhoisServer> m_server;
};

QTEST_GUILESS_MAIN(TestProxies)
#include "test_proxies.moc"
