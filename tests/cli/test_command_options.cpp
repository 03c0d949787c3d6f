#include "cli/command_options.h"

#include <QTest>

using namespace brisquel;

// The command line's options read without running anything.
class TestCommandOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void searchOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // a part of it; empty: the options are read
        const QString type = QStringLiteral("--type=All Two Letter");
        const auto row = [](const char* name, QStringList arguments, const char* error) {
            arguments.prepend(QStringLiteral("search"));
            QTest::newRow(name) << arguments << QString::fromLatin1(error);
        };
        row("type", {type}, "");
        row("list and type", {type, QStringLiteral("--list=a.txt")},
            "give either --list FILE or --type TYPE");
        row("neither", {}, "give either --list FILE or --type TYPE");
        row("unknown type", {QStringLiteral("--type=Nonsense")}, "is not a search type with a list file");
        row("format", {type, QStringLiteral("--format=xml")}, "unknown format \"xml\"");
        row("proxy port", {type, QStringLiteral("--proxy=h:0")}, "--proxy needs HOST or HOST:PORT");
        row("proxy host", {type, QStringLiteral("--proxy=:43")}, "--proxy needs HOST or HOST:PORT");
        row("socks scheme", {type, QStringLiteral("--socks=socks4://h:1")}, "--socks needs socks5://");
        row("socks and a list",
            {type, QStringLiteral("--socks=socks5://h:1"), QStringLiteral("--proxy-list=p.txt")},
            "give either --socks URL or --proxy-list FILE");
        row("dns both", {type, QStringLiteral("--dns=127.0.0.1"), QStringLiteral("--no-dns")},
            "give either --dns SERVER or --no-dns");
        row("dns empty", {type, QStringLiteral("--dns= ")}, "--dns needs a server address");
        row("stray word", {type, QStringLiteral("extra")}, "unexpected argument \"extra\"");
        row("unknown option", {type, QStringLiteral("--frob")}, "Unknown option 'frob'");
    }

    void searchOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedOptions<SearchOptions> parsed = parseSearchOptions(arguments);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
        QCOMPARE(parsed.options.has_value(), error.isEmpty());
    }

    void searchOptionsAreRead()
    {
        const ParsedOptions<SearchOptions> parsed = parseSearchOptions(
            {QStringLiteral("search"), QStringLiteral("--list"), QStringLiteral("/tmp/names.txt"),
             QStringLiteral("--proxy"), QStringLiteral("whois.example:4343"), QStringLiteral("--format"),
             QStringLiteral("json"), QStringLiteral("--no-confirm"), QStringLiteral("--dns"),
             QStringLiteral("127.0.0.1:5353"), QStringLiteral("--start"), QStringLiteral("7"),
             QStringLiteral("--socks"), QStringLiteral("socks5://me:secret@127.0.0.1:1080")});
        QVERIFY(parsed.options);
        const SearchOptions& options = *parsed.options;
        QVERIFY(!options.type);
        QCOMPARE(options.listFile, QStringLiteral("/tmp/names.txt"));
        QCOMPARE(options.proxy->host, QStringLiteral("whois.example"));
        QCOMPARE(options.proxy->port, 4343);
        QCOMPARE(options.format, OutputFormat::Json);
        QVERIFY(!options.confirmFree);
        QCOMPARE(options.dns, SearchOptions::Dns::Server);
        QCOMPARE(options.start, QStringLiteral("7"));
        QCOMPARE(options.socks->displayName(), QStringLiteral("socks5://me:***@127.0.0.1:1080"));
        QCOMPARE(options.socks->password, QStringLiteral("secret"));

        const ParsedOptions<SearchOptions> help =
            parseSearchOptions({QStringLiteral("search"), QStringLiteral("--help")});
        QVERIFY(!help.options);
        QVERIFY(help.help.startsWith(QStringLiteral("Usage: brisquel-cli search [options]")));
    }

    void generateOptions()
    {
        const ParsedOptions<GenerateOptions> parsed =
            parseGenerateOptions({QStringLiteral("generate"), QStringLiteral("--forms=Suffix, hyphen"),
                                  QStringLiteral("--ext=.COM,,.net")});
        QVERIFY(parsed.options);
        QVERIFY(!parsed.options->baseWord);
        QCOMPARE(*parsed.options->forms, (std::array<bool, 3>{false, true, true}));
        QCOMPARE(*parsed.options->extensions, (QStringList{QStringLiteral(".com"), QStringLiteral(".net")}));
        const ParsedOptions<GenerateOptions> bad =
            parseGenerateOptions({QStringLiteral("generate"), QStringLiteral("--forms=infix")});
        QVERIFY(!bad.options);
        QCOMPARE(bad.error, QStringLiteral("unknown form \"infix\" (use prefix, suffix, hyphen)"));
    }

    void watchOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // a part of it; empty: the options are read
        const auto row = [](const char* name, QStringList arguments, const char* error) {
            arguments.prepend(QStringLiteral("watch"));
            QTest::newRow(name) << arguments << QString::fromLatin1(error);
        };
        row("nothing", {}, "");
        row("all",
            {QStringLiteral("--format=csv"), QStringLiteral("--no-dns"), QStringLiteral("--proxy=h:43")}, "");
        row("format", {QStringLiteral("--format=xml")}, "unknown format \"xml\"");
        row("proxy port", {QStringLiteral("--proxy=h:0")}, "--proxy needs HOST or HOST:PORT");
        row("dns both", {QStringLiteral("--dns=127.0.0.1"), QStringLiteral("--no-dns")},
            "give either --dns SERVER or --no-dns");
        row("dns empty", {QStringLiteral("--dns= ")}, "--dns needs a server address");
        row("a search's option", {QStringLiteral("--list=a.txt")}, "Unknown option 'list'");
    }

    void watchOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedOptions<WatchOptions> parsed = parseWatchOptions(arguments);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
        QCOMPARE(parsed.options.has_value(), error.isEmpty());
    }

    // A day starts at local midnight; a moment without a zone is local time.
    void historySince_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused
        const QDate day(2026, 12, 1);
        QTest::newRow("day") << QStringLiteral("2026-12-01") << day.startOfDay();
        QTest::newRow("moment") << QStringLiteral("2026-12-01T14:30") << QDateTime(day, QTime(14, 30));
        QTest::newRow("moment with a space")
            << QStringLiteral("2026-12-01 14:30") << QDateTime(day, QTime(14, 30));
        QTest::newRow("moment in UTC")
            << QStringLiteral("2026-12-01T14:30:05Z") << QDateTime(day, QTime(14, 30, 5), Qt::UTC);
        QTest::newRow("no such day") << QStringLiteral("2026-02-30") << QDateTime();
        QTest::newRow("words") << QStringLiteral("last week") << QDateTime();
    }

    void historySince()
    {
        QFETCH(QString, since);
        QFETCH(QDateTime, expected);
        const ParsedOptions<HistoryOptions> parsed =
            parseHistoryOptions({QStringLiteral("history"), QStringLiteral("--since"), since});
        QCOMPARE(parsed.options.has_value(), expected.isValid());
        if (parsed.options)
            QCOMPARE(parsed.options->since, expected);
        else
            QVERIFY(parsed.error.startsWith(QStringLiteral("--since needs a day")));
    }

    void historyOptions()
    {
        const ParsedOptions<HistoryOptions> parsed =
            parseHistoryOptions({QStringLiteral("history"), QStringLiteral("--verdict=Not-Registrable"),
                                 QStringLiteral("--name=shop*"), QStringLiteral("--format=json")});
        QVERIFY(parsed.options);
        QCOMPARE(parsed.options->verdict, Verdict::NotRegistrable);
        QCOMPARE(parsed.options->namePattern, QStringLiteral("shop*"));
        QCOMPARE(parsed.options->format, OutputFormat::Json);
        QVERIFY(!parsed.options->since.isValid());
    }

    // The usage of brisquel-cli names every option of every command.
    void usageListsEveryOption()
    {
        const QString usage = topLevelUsage();
        for (const auto& options : {searchCommandOptions(), generateCommandOptions(), verdictCommandOptions(),
                                    historyCommandOptions(), watchCommandOptions()}) {
            for (const QCommandLineOption& option : options)
                QVERIFY2(usage.contains(QStringLiteral("--") + option.names().constFirst()),
                         qPrintable(option.names().constFirst()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandOptions)
#include "test_command_options.moc"
