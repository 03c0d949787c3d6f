#include "engine/search/search_driver.h"
#include "engine/search/search_session.h"
#include "engine/search/search_settings.h"
#include "engine/search/startup.h"
#include "support/settings_keys.h"
#include "support/settings_store.h"
#include "whois_config/extension_table.h"
#include "whois_config/registrars_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace brisquel;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One data folder with its settings, and a recorder in place of the desktop browser.
struct Home
{
    Home()
        : folder(dir.path() + QStringLiteral("/home"))
        , settings(folder.settingsPath(), dir.path() + QStringLiteral("/user.ini"))
    {}

    StartupResult run(bool openerWorks = true)
    {
        table = ExtensionTable();
        return Startup(folder, &settings).run(&table, [this, openerWorks](const QUrl& url) {
            opened.append(url);
            return openerWorks;
        });
    }

    QString path(const QString& relative) const { return folder.path(relative); }

    QTemporaryDir dir;
    DataFolder folder;
    SettingsStore settings;
    ExtensionTable table;
    QList<QUrl> opened;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void networkProxiesComeFromTheirFileWhenSwitchedOn()
    {
        Home home;
        QDir().mkpath(home.folder.path(QString()));
        QVERIFY(writeAll(home.path(QStringLiteral("proxies.txt")),
                         "socks5://127.0.0.1:1080\r\nsocks5://u:pw@host\r\n"));
        QVERIFY(home.run().proxies.isEmpty());
        home.settings.setValue(SettingKeys::useNetworkProxies(), QStringLiteral("1"));
        const StartupResult result = home.run();
        QCOMPARE(result.proxies.size(), 1);
        QCOMPARE(result.problems.filter(QStringLiteral("proxies.txt, line 2: no port; skipped")).size(), 1);
    }

    void firstStartInEmptyFolder()
    {
        Home home;
        const StartupResult result = home.run();

        QVERIFY2(result.problems.isEmpty(), qPrintable(result.problems.join(QLatin1Char('\n'))));
        for (const char* name : {"BrowserSearch.txt", "CreatedDomains.txt", "Remembered.txt"})
            QCOMPARE(readAll(home.path(QString::fromLatin1(name))), QByteArray("\r\n"));
        QVERIFY(QFileInfo(home.path(QStringLiteral("Appends.txt"))).isFile());
        // The help's pictures beside it, byte for byte.
        for (const char* name : {"help/main-window.png", "help/whois-window.png", "help/about-box.png"}) {
            const QByteArray bytes = readAll(home.path(QString::fromLatin1(name)));
            QVERIFY2(bytes.startsWith("\x89PNG") &&
                         bytes == readAll(QStringLiteral(":/data/") + QString::fromLatin1(name)),
                     name);
        }
        for (const char* name : {"backups", "overflow", "wordlists", "searches"})
            QVERIFY2(QFileInfo(home.path(QString::fromLatin1(name))).isDir(), name);

        // The delivered rules and limits stay built in; the folder gets commented templates only.
        for (const char* name : {"answer-rules.txt", "server-limits.txt", "life-cycle.txt"}) {
            const QList<QByteArray> lines = readAll(home.path(QString::fromLatin1(name))).split('\n');
            QVERIFY2(lines.size() > 5 && lines.last().isEmpty(), name);
            for (const QByteArray& line : lines.mid(0, lines.size() - 1))
                QVERIFY2(line.startsWith('#') && line.endsWith('\r'), line.constData());
        }
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("rdap-dns.json"))));
        QCOMPARE(result.rdapBootstrap->publication(), QStringLiteral("2026-06-26T18:00:02Z"));
        QCOMPARE(result.answerRules->judge("No match for \"A.COM\".\r\n", QString()).verdict,
                 Verdict::Available);

        QVERIFY(QFileInfo(home.path(QStringLiteral("registrars.txt"))).isFile());
        QCOMPARE(home.table.rows(), defaultExtensionRows());
        QVERIFY(result.registrarProblems.isEmpty());
        QVERIFY(result.savedDomains.isEmpty());
        QVERIFY(!result.useProxy);
        QCOMPARE(result.defaultExtension, QStringLiteral(".com"));
    }

    void helpOpensOnlyOnTheFirstStart()
    {
        Home home;
        QVERIFY(home.run().helpOpened);
        QCOMPARE(home.opened, QList<QUrl>{QUrl::fromLocalFile(home.path(QStringLiteral("Help.html")))});
        QCOMPARE(home.settings.value(SettingKeys::showHelpAtStart()), QStringLiteral("0"));

        QVERIFY(!home.run().helpOpened);
        QCOMPARE(home.opened.size(), 1);
    }

    // Opening the help may end the program (the web engine as root); what it leaves must be whole.
    void folderIsCompleteWhenTheHelpOpens()
    {
        Home home;
        QStringList missing;
        Startup(home.folder, &home.settings).run(&home.table, [&](const QUrl&) {
            for (const char* name : {"settings.ini", "registrars.txt", "Remembered.txt", "backups"}) {
                if (!QFileInfo::exists(home.path(QString::fromLatin1(name))))
                    missing << QString::fromLatin1(name);
            }
            return true;
        });
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void helpStaysDueWhenItCouldNotBeOpened()
    {
        Home home;
        QVERIFY(!home.run(false).helpOpened);
        QCOMPARE(home.settings.value(SettingKeys::showHelpAtStart()), QStringLiteral("1"));
        QVERIFY(home.run(true).helpOpened);
    }

    void existingFilesAreKept()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        QVERIFY(writeAll(home.path(QStringLiteral("BrowserSearch.txt")), "a.com\r\nb.com\r\n"));
        QVERIFY(writeAll(home.path(QStringLiteral("registrars.txt")), "com|127.0.0.1|4343|Enabled\r\n"));
        home.run();
        QCOMPARE(readAll(home.path(QStringLiteral("BrowserSearch.txt"))), QByteArray("a.com\r\nb.com\r\n"));
        QCOMPARE(home.table.rowCount(), 1);
        QCOMPARE(home.table.row(0).port, 4343);
    }

    void savedDomainsSkipBlankLines()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        const QByteArray bytes("\r\na.com\r\n\r\n \r\nb.com\n\nc.com");
        QVERIFY(writeAll(home.path(QStringLiteral("Remembered.txt")), bytes));
        const StartupResult result = home.run();
        QCOMPARE(result.savedDomains,
                 (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.com")}));
        QVERIFY(result.savedDomainsReadable);
        QCOMPARE(readAll(home.path(QStringLiteral("Remembered.txt"))), bytes);
    }

    void carriesOnWhenFilesCannotBeMade()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("BrowserSearch.txt"))));
        QVERIFY(writeAll(home.path(QStringLiteral("backups")), "in the way"));
        const StartupResult result = home.run();
        QCOMPARE(result.problems.size(), 2);
        QVERIFY(result.problems.at(0).contains(QStringLiteral("BrowserSearch.txt")));
        QVERIFY(result.problems.at(1).contains(QStringLiteral("backups")));
        QCOMPARE(readAll(home.path(QStringLiteral("Remembered.txt"))), QByteArray("\r\n"));
        QVERIFY(QFileInfo(home.path(QStringLiteral("searches"))).isDir());
        QCOMPARE(home.table.rows(), defaultExtensionRows());
    }

    void badRegistrarLinesAreReported()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        QVERIFY(writeAll(
            home.path(QStringLiteral("registrars.txt")),
            "com|whois.example|43|Enabled\r\nno bars at all\r\nnet|whois.example|99999|Enabled\r\n"));
        const StartupResult result = home.run();
        QCOMPARE(home.table.rowCount(), 1);
        QCOMPARE(result.registrarProblems.size(), 2);
        QCOMPARE(result.registrarProblems.at(0).lineNumber, 2);
    }

    void unreadableRegistrarsFallBackToTheDefaults()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("registrars.txt"))));
        const StartupResult result = home.run();
        QVERIFY(!result.problems.isEmpty());
        QCOMPARE(home.table.rows(), defaultExtensionRows());
    }

    void copiesOfDeliveredFilesAreRetired()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        // Unchanged copies, as an earlier version left them (here with CR LF line ends).
        QByteArray rules = readAll(QStringLiteral(":/data/answer-rules.txt"));
        rules.replace("\n", "\r\n");
        QVERIFY(writeAll(home.path(QStringLiteral("answer-rules.txt")), rules));
        const QByteArray limits = readAll(QStringLiteral(":/data/server-limits.txt"));
        QVERIFY(writeAll(home.path(QStringLiteral("server-limits.txt")), limits));
        const StartupResult result = home.run();
        QCOMPARE(result.problems.size(), 2);
        QVERIFY2(
            result.problems.at(0).startsWith(QStringLiteral(
                "answer-rules.txt was an unchanged copy of the delivered rules; it was moved to backups/")),
            qPrintable(result.problems.at(0)));
        QVERIFY(result.problems.at(1).startsWith(QStringLiteral("server-limits.txt was an unchanged copy")));
        const QStringList kept = QDir(home.path(QStringLiteral("backups"))).entryList(QDir::Files);
        QCOMPARE(kept.size(), 2);
        QVERIFY(QRegularExpression(QStringLiteral("^answer-rules-\\d{8}-\\d{6}\\.txt$"))
                    .match(kept.at(0))
                    .hasMatch());
        QCOMPARE(readAll(home.path(QStringLiteral("backups/") + kept.at(0))), rules);
        QVERIFY(readAll(home.path(QStringLiteral("answer-rules.txt"))).startsWith("# Your own answer rules"));
        QVERIFY(
            readAll(home.path(QStringLiteral("server-limits.txt"))).startsWith("# Your own server limits"));
        QVERIFY(home.run().problems.isEmpty());

        // A changed copy is the user's: kept, and said nothing of.
        QVERIFY(
            writeAll(home.path(QStringLiteral("server-limits.txt")), limits + "whois.example rate=1/s\n"));
        QVERIFY(home.run().problems.isEmpty());
        QVERIFY(readAll(home.path(QStringLiteral("server-limits.txt"))).endsWith("whois.example rate=1/s\n"));
    }

    void userAnswerRulesThatFindNothingFreeFallBack()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        QVERIFY(writeAll(home.path(QStringLiteral("answer-rules.txt")),
                         "[*]\r\nreplace delivered\r\ntaken ^owner:\r\n"));
        const StartupResult result = home.run();
        QCOMPARE(result.problems.size(), 1);
        QVERIFY(result.problems.at(0).contains(QStringLiteral("the delivered generic rules are used")));
        QCOMPARE(result.answerRules->judge("No match for \"A.COM\".\r\n", QString()).verdict,
                 Verdict::Available);
    }

    void userLifeCycleLinesAreAddedAndPutInForce()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        QVERIFY(writeAll(home.path(QStringLiteral("life-cycle.txt")),
                         "[whois.nic.example]\r\ndates mm/dd/yyyy\r\nexpires soon\r\ndates 2025\r\n"));
        const StartupResult result = home.run();
        QCOMPARE(result.lifeCycleProblems.size(), 2);
        QCOMPARE(result.lifeCycleProblems.at(0).lineNumber, 3);
        QCOMPARE(result.lifeCycleProblems.at(1).lineNumber, 4);
        QCOMPARE(LifeCycleRules::current(), result.lifeCycleRules);
        const auto own = result.lifeCycleRules->forServer(QStringLiteral("whois.nic.example"));
        QCOMPARE(own.dateOrder(), LifeCycleRules::DateOrder::MonthFirst);
        // The delivered lines stay beside the user's.
        QVERIFY(own.isExpiryKey(QStringLiteral("fechadevencimiento")));
        LifeCycleRules::install(nullptr);
    }

    void anOlderRdapBootstrapGivesWayToTheDelivered()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        const QByteArray older =
            R"({"publication": "2024-01-01T00:00:00Z", "services": [[["example"], ["https://rdap.example/"]]]})";
        QVERIFY(writeAll(home.path(QStringLiteral("rdap-dns.json")), older));
        StartupResult result = home.run();
        QCOMPARE(result.rdapBootstrap->publication(), QStringLiteral("2026-06-26T18:00:02Z"));
        QCOMPARE(result.problems.size(), 1);
        QVERIFY2(result.problems.at(0).contains(QStringLiteral("before the delivered copy")),
                 qPrintable(result.problems.at(0)));
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("rdap-dns.json"))));
        QCOMPARE(
            QDir(home.path(QStringLiteral("backups"))).entryList({QStringLiteral("rdap-dns-*.json")}).size(),
            1);
        QVERIFY(home.run().problems.isEmpty());

        // A newer one, or one without a date, is the user's choice.
        for (const QByteArray& own :
             {QByteArray(older).replace("2024", "2030"), QByteArray(R"({"services": []})")}) {
            QVERIFY(writeAll(home.path(QStringLiteral("rdap-dns.json")), own));
            result = home.run();
            QVERIFY(result.problems.isEmpty());
            QCOMPARE(result.rdapBootstrap->baseFor(QStringLiteral("a.example")).isValid(),
                     own.contains("2030"));
        }
    }

    void oversizedDataFilesAreRefused()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        struct Oversized
        {
            const char* name;
            qint64 size;
        };
        // Sparse files: large on paper, nothing on the disk.
        const Oversized files[] = {{"settings.ini", SettingsStore::MaxFileBytes + 1},
                                   {"registrars.txt", RegistrarsFile::MaxFileBytes + 1},
                                   {"answer-rules.txt", AnswerRules::MaxFileBytes + 1},
                                   {"server-limits.txt", ServerLimitsTable::MaxFileBytes + 1},
                                   {"life-cycle.txt", LifeCycleRules::MaxFileBytes + 1},
                                   {"rdap-dns.json", RdapBootstrap::MaxFileBytes + 1}};
        for (const Oversized& file : files) {
            QFile big(home.path(QString::fromLatin1(file.name)));
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(file.size));
        }
        SettingsStore settings(home.folder.settingsPath(), home.dir.path() + QStringLiteral("/user.ini"));
        const StartupResult result = Startup(home.folder, &settings).run(&home.table, {});
        QCOMPARE(result.problems.size(), 6);
        for (const Oversized& file : files) {
            const QString name = QString::fromLatin1(file.name);
            QVERIFY2(result.problems
                             .filter(QRegularExpression(QStringLiteral("%1 is \\d+\\.\\d MB, more than")
                                                            .arg(QRegularExpression::escape(name))))
                             .size() == 1,
                     file.name);
        }
        QCOMPARE(home.table.rows(), defaultExtensionRows());
        QCOMPARE(result.answerRules->judge("No match for \"A.COM\".\r\n", QString()).verdict,
                 Verdict::Available);
        QCOMPARE(result.rdapBootstrap->publication(), QStringLiteral("2026-06-26T18:00:02Z"));
        // The settings work for this run, but the user's file is never written over.
        QVERIFY(settings.setValue(SettingKeys::defaultExtension(), QStringLiteral(".net")));
        QCOMPARE(settings.value(SettingKeys::defaultExtension()), QStringLiteral(".net"));
        QCOMPARE(QFileInfo(home.folder.settingsPath()).size(), SettingsStore::MaxFileBytes + 1);
        QVERIFY(!readAll(home.folder.settingsPath()).contains("DefaultExt"));
    }

    void dataFilesThatAreFifosAreRefused()
    {
        Home home;
        QVERIFY(QDir().mkpath(home.folder.root()));
        const QStringList names{QStringLiteral("settings.ini"),     QStringLiteral("registrars.txt"),
                                QStringLiteral("answer-rules.txt"), QStringLiteral("server-limits.txt"),
                                QStringLiteral("life-cycle.txt"),   QStringLiteral("rdap-dns.json")};
        // Nobody writes to them: opened to be read, they would hold start-up for ever.
        for (const QString& name : names)
            QCOMPARE(::mkfifo(QFile::encodeName(home.path(name)).constData(), 0600), 0);
        SettingsStore settings(home.folder.settingsPath(), home.dir.path() + QStringLiteral("/user.ini"));
        const StartupResult result = Startup(home.folder, &settings).run(&home.table, {});
        for (const QString& name : names)
            QVERIFY2(
                result.problems.filter(home.path(name) + QStringLiteral(" is not a regular file")).size() ==
                    1,
                qPrintable(name));
        QCOMPARE(home.table.rows(), defaultExtensionRows());
    }

    void aSessionHandsTheSettingsToItsDriver()
    {
        QTemporaryDir dir;
        SearchSession session(DataFolder(dir.path() + QStringLiteral("/home")),
                              dir.path() + QStringLiteral("/user.ini"));
        session.settings()->setValue(SettingKeys::useProxy(), QStringLiteral("1"));
        session.settings()->setValue(SettingKeys::defaultExtension(), QStringLiteral(".net"));
        session.settings()->setValue(SettingKeys::useRdap(), QStringLiteral("1"));
        session.settings()->setValue(SettingKeys::dnsServer(), QStringLiteral("no address"));
        QString dnsError;
        const StartupResult& result = session.start({}, &dnsError);
        QVERIFY(result.useProxy);
        QCOMPARE(result.defaultExtension, QStringLiteral(".net"));
        QVERIFY(session.driver()->settings().useProxy);
        QVERIFY(session.driver()->settings().preferRdap);
        // A server in the settings that is no address turns the pre-check off, and says why.
        QVERIFY(!session.driver()->settings().dnsPrecheck);
        QVERIFY(!dnsError.isEmpty());
        QVERIFY(session.answerRules());
        QVERIFY(!session.table()->isEmpty());
    }

    // Every choice start-up read reaches the search; what it does not know stays as it was.
    void theSearchSettingsTakeEveryStartupChoice()
    {
        StartupResult startup;
        startup.useProxy = true;
        startup.defaultExtension = QStringLiteral(".org");
        startup.answerRules = std::make_shared<AnswerRules>();
        startup.serverLimits.load("whois.example.com rate=2/s", QStringLiteral("test"));
        startup.rdapBootstrap = std::make_shared<RdapBootstrap>();
        startup.preferRdap = true;
        startup.checkDnsFirst = false;
        startup.confirmFree = false;
        startup.dnsServer = QStringLiteral("127.0.0.1:5353");
        startup.deadServerMs = 5000;
        startup.historyDays = 3;
        startup.proxies = {ProxyEntry{QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 1080, {}, {}}};
        SearchSettings base;
        base.poolSize = 3;
        base.timings.attemptMs = 700;
        base.serverOverride = ServerOverride{QStringLiteral("127.0.0.1"), 4343};
        base.keepsPosition = false;

        const SearchSettings settings = searchSettingsFrom(startup, base);
        QVERIFY(settings.useProxy);
        QCOMPARE(settings.defaultExtension, QStringLiteral(".org"));
        QCOMPARE(settings.answerRules, startup.answerRules);
        QVERIFY(settings.serverLimits == startup.serverLimits);
        QVERIFY(!(settings.serverLimits == ServerLimitsTable::delivered()));
        QCOMPARE(settings.rdapBootstrap, startup.rdapBootstrap);
        QVERIFY(settings.preferRdap);
        QVERIFY(!settings.dnsPrecheck);
        QVERIFY(!settings.confirmFree);
        QCOMPARE(settings.dnsServer, QStringLiteral("127.0.0.1:5353"));
        QCOMPARE(settings.timings.deadServerMs, qint64(5000));
        QCOMPARE(settings.historyDays, 3);
        QVERIFY(settings.proxies == startup.proxies);
        QCOMPARE(settings.poolSize, 3);
        QCOMPARE(settings.timings.attemptMs, 700);
        QCOMPARE(settings.serverOverride->port, 4343);
        QVERIFY(!settings.keepsPosition);
    }

    // The window's proxies: none while the setting is off; the settings' file (in the data folder
    // unless the path says otherwise) while on, its troubles told and never fatal.
    void aSessionLoadsTheWindowsProxies_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("setting"); // the NetProxyFile setting; null: never written
        QTest::addColumn<QString>("written"); // the file written, in the data folder or (/...) beside it
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("problem");
        QTest::newRow("off") << false << QString() << QStringLiteral("proxies.txt") << 0 << QString();
        QTest::newRow("default file") << true << QString() << QStringLiteral("proxies.txt") << 2 << QString();
        QTest::newRow("emptied setting")
            << true << QStringLiteral("") << QStringLiteral("proxies.txt") << 2 << QString();
        QTest::newRow("other name") << true << QStringLiteral("pool.txt") << QStringLiteral("pool.txt") << 2
                                    << QString();
        QTest::newRow("absolute path")
            << true << QStringLiteral("/elsewhere.txt") << QStringLiteral("/elsewhere.txt") << 2 << QString();
        QTest::newRow("missing") << true << QStringLiteral("gone.txt") << QStringLiteral("proxies.txt") << 0
                                 << QStringLiteral("Cannot read");
    }
    void aSessionLoadsTheWindowsProxies()
    {
        QFETCH(bool, on);
        QFETCH(QString, setting);
        QFETCH(QString, written);
        QFETCH(int, count);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        const auto place = [&](const QString& name) {
            return name.startsWith(QLatin1Char('/')) ? dir.path() + name : home + QLatin1Char('/') + name;
        };
        QVERIFY(writeAll(place(written),
                         "socks5://u:p@127.0.0.1:1080\r\n# a comment\r\nhttp://127.0.0.1:3128\r\n"));
        SearchSession session(DataFolder(home), dir.path() + QStringLiteral("/user.ini"));
        session.settings()->setValue(SettingKeys::useNetworkProxies(),
                                     on ? QStringLiteral("1") : QStringLiteral("0"));
        if (!setting.isNull())
            session.settings()->setValue(SettingKeys::networkProxyFile(),
                                         setting.startsWith(QLatin1Char('/')) ? place(setting) : setting);
        QStringList problems;
        QCOMPARE(session.reloadProxies(&problems), count);
        QCOMPARE(session.driver()->proxyCount(), count);
        QCOMPARE(problems.isEmpty(), problem.isEmpty());
        if (!problem.isEmpty())
            QVERIFY2(problems.join(QLatin1Char('\n')).contains(problem),
                     qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void badLinesOfTheProxiesFileAreTold()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        SearchSession session(DataFolder(home), dir.path() + QStringLiteral("/user.ini"));
        session.settings()->setValue(SettingKeys::useNetworkProxies(), QStringLiteral("1"));
        QStringList problems;
        QVERIFY(writeAll(home + QStringLiteral("/proxies.txt"), "# none yet\r\n"));
        QCOMPARE(session.reloadProxies(&problems), 0);
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().endsWith(
            QStringLiteral("proxies.txt lists no proxies; lookups go straight to the servers.")));
        problems.clear();
        QVERIFY(writeAll(home + QStringLiteral("/proxies.txt"),
                         "ftp://me:secret@host:21\r\nsocks5://127.0.0.1:1080\r\n"));
        QCOMPARE(session.reloadProxies(&problems), 1);
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().contains(QStringLiteral("proxies.txt, line 1:")));
        QVERIFY(!problems.first().contains(QStringLiteral("secret")));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
