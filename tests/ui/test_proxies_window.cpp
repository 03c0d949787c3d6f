#include "engine/filing/result_lists.h"
#include "engine/search/search_driver.h"
#include "main_window_controls.h"
#include "support/settings_keys.h"
#include "support/settings_store.h"
#include "tools/fake_whois_server.h"
#include "tools/socks_proxy.h"
#include "ui/file_dialog.h"
#include "ui/message_log.h"
#include "ui/settings_window/settings_window.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace brisquel;
using brisquel::test::FakeWhoisServer;
using brisquel::test::WindowFixture;

namespace {

constexpr int SearchTimeoutMs = 15000;

// A window whose extension table sends .com to a fake WHOIS server on 127.0.0.1, so that a test of
// the proxies connects nowhere else.
struct ProxyFixture : WindowFixture
{
    ProxyFixture()
    {
        server.listen();
        QDir().mkpath(home);
        write(QStringLiteral("registrars.txt"),
              QStringLiteral("net|127.0.0.1|%1|Disabled\r\ncom|127.0.0.1|%1|Enabled\r\n")
                  .arg(server.port())
                  .toLatin1());
    }

    SettingsWindow* openSetup()
    {
        test::child<QPushButton>(window.get(), "cmdSetup")->click();
        return test::companion<SettingsWindow>(window.get());
    }

    FakeWhoisServer server;
};

} // namespace

class TestProxiesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { MessageBox::clearShown(); }

    // The box writes its settings at once, shows them again, and tests each listed proxy against the
    // .com server, with the file's bad lines and a dead proxy named, passwords masked.
    void setupBoxSavesAndTests()
    {
        ProxyFixture fixture;
        fixture.open();
        SettingsWindow* setup = fixture.openSetup();
        auto* use = test::child<QCheckBox>(setup, "chkNetProxies");
        auto* file = test::child<QLineEdit>(setup, "txtProxies");
        QVERIFY(!use->isChecked());
        QCOMPARE(file->text(), QString());
        use->setChecked(true);
        FileDialog::setNextFileName(fixture.path(QStringLiteral("pool.txt")));
        test::child<QPushButton>(setup, "cmdProxiesBrowse")->click();
        QCOMPARE(file->text(), fixture.path(QStringLiteral("pool.txt")));
        QCOMPARE(fixture.window->settings()->value(SettingKeys::useNetworkProxies()), QStringLiteral("1"));
        QCOMPARE(fixture.window->settings()->value(SettingKeys::networkProxyFile()),
                 fixture.path(QStringLiteral("pool.txt")));
        QPointer<SettingsWindow> closed(setup);
        setup->close();
        QTRY_VERIFY(!closed);
        setup = fixture.openSetup();
        QVERIFY(test::child<QCheckBox>(setup, "chkNetProxies")->isChecked());
        QCOMPARE(test::child<QLineEdit>(setup, "txtProxies")->text(),
                 fixture.path(QStringLiteral("pool.txt")));

        if (!test::Socks::installed())
            QSKIP("microsocks is not installed");
        test::Socks socks(QStringLiteral("127.0.0.1"));
        QVERIFY(socks.ready());
        const quint16 dead = test::freePort();
        fixture.write(
            QStringLiteral("pool.txt"),
            (socks.url() + QStringLiteral("\r\nftp://x:1\r\nsocks5://me:secret@127.0.0.1:%1\r\n").arg(dead))
                .toUtf8());
        test::child<QPushButton>(setup, "cmdProxiesTest")->click();
        auto* results = test::child<QPlainTextEdit>(setup, "txtProxyResults");
        QTRY_VERIFY_WITH_TIMEOUT(test::child<QPushButton>(setup, "cmdProxiesTest")->isEnabled(), 10000);
        const QString shown = results->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("line 2:")), qPrintable(shown));
        QVERIFY2(
            shown.contains(
                QStringLiteral("Connecting to 127.0.0.1:%1 through 2 proxies").arg(fixture.server.port())),
            qPrintable(shown));
        QVERIFY2(shown.contains(socks.url() + QStringLiteral(": works (")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("socks5://me:***@127.0.0.1:%1: proxy failed: ").arg(dead)),
                 qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("secret")));
    }

    // What is wrong with the list is told in the box itself, as in the message log, while proxies
    // are in use.
    void listProblemsShowInTheBox()
    {
        ProxyFixture fixture;
        fixture.write(QStringLiteral("proxies.txt"), "socks5://127.0.0.1:1080\r\nftp://x:1\r\n");
        fixture.open();
        SettingsWindow* setup = fixture.openSetup();
        auto* problems = test::child<QLabel>(setup, "lblProxyProblems");
        QVERIFY(problems->isHidden());
        test::child<QCheckBox>(setup, "chkNetProxies")->setChecked(true);
        QVERIFY(!problems->isHidden());
        QCOMPARE(problems->text(),
                 QStringLiteral("%1, line 2: not socks5://HOST:PORT or http://HOST:PORT; skipped")
                     .arg(fixture.path(QStringLiteral("proxies.txt"))));
        QStringList logged;
        for (const MessageLog::Entry& entry : fixture.window->messageLog()->entries())
            logged << entry.text;
        QVERIFY(logged.contains(problems->text()));

        // A corrected file, once the field is left, leaves nothing to say.
        fixture.write(QStringLiteral("proxies.txt"), "socks5://127.0.0.1:1080\r\n");
        Q_EMIT test::child<QLineEdit>(setup, "txtProxies")->editingFinished();
        QVERIFY(problems->isHidden());
        fixture.write(QStringLiteral("proxies.txt"), "# none yet\r\n");
        Q_EMIT test::child<QLineEdit>(setup, "txtProxies")->editingFinished();
        QVERIFY(problems->text().endsWith(
            QStringLiteral("lists no proxies; lookups go straight to the servers.")));
        test::child<QCheckBox>(setup, "chkNetProxies")->setChecked(false);
        QVERIFY(problems->isHidden());
    }

    // With the box on, a search goes through the listed proxy and the status bar says so.
    void searchGoesThroughTheProxy()
    {
        if (!test::Socks::installed())
            QSKIP("microsocks is not installed");
        test::Socks socks(QStringLiteral("127.0.0.1"));
        QVERIFY(socks.ready());
        ProxyFixture fixture;
        fixture.write(QStringLiteral("proxies.txt"),
                      (socks.url() + QStringLiteral("\r\nbad line\r\n")).toUtf8());
        fixture.server.setFaultFor(QStringLiteral("slow.com"), FakeWhoisServer::Fault::NeverAnswer);
        MainWindow* window = fixture.open();
        window->searchDriver()->changeSetting(&SearchSettings::timings, {2000, 1});
        QCOMPARE(window->searchDriver()->proxyCount(), 0);
        test::child<QCheckBox>(fixture.openSetup(), "chkNetProxies")->setChecked(true);
        QCOMPARE(window->searchDriver()->proxyCount(), 1);
        QVERIFY(window->noticeText().contains(QStringLiteral("proxies.txt, line 2:")));

        fixture.write(QStringLiteral("wordlists/mine.txt"), "free.com\r\nslow.com\r\n");
        FileDialog::setNextFileName(fixture.path(QStringLiteral("wordlists/mine.txt")));
        test::toolsMenuItem(window, SearchType::CustomList)->trigger();
        const qsizetype logged = window->messageLog()->entries().size();
        test::child<QPushButton>(window, "cmdDoSearch")->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            test::child<QLabel>(window, "proxiesPanel")->text() == QStringLiteral("via 1 proxy"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isSearching(), SearchTimeoutMs);
        QCOMPARE(window->resultLists()->entries(ResultList::High), QStringList{QStringLiteral("free.com")});
        QVERIFY(window->searchDriver()->proxyStats().value(0).lookups >= 2);
        // The file's bad line was told when the box was ticked, not again at the search's start.
        for (qsizetype i = logged; i < window->messageLog()->entries().size(); ++i)
            QVERIFY(!window->messageLog()->entries().at(i).text.contains(QStringLiteral("line 2")));
    }
};

QTEST_MAIN(TestProxiesWindow)
#include "test_proxies_window.moc"
