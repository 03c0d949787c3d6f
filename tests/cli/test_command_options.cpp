#include "cli/command_options.h"
#include "cli/zones_options.h"
#include "cli/drops_command.h"
#include "cli/rank_command.h"

#include <QRegularExpression>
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
        // The types a search can run are listed, as the window names them.
        row("unknown type", {QStringLiteral("--type=Nonsense")},
            "\"Nonsense\" is not a search type with a list file; the types are \"Generate names\", \"Yahoo "
            "Search\", \"Google Search\", \"Full Word List\", \"All Two Letter\", \"All Three Letter\", "
            "\"All "
            "Four Letter\"");
        row("custom list", {QStringLiteral("--type=Custom List")}, "is not a search type with a list file");
        row("type in other case", {QStringLiteral("--type=all  two letter")}, "");
        row("format", {type, QStringLiteral("--format=xml")},
            "unknown format \"xml\" (use text, csv, jsonl or json-array)");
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
        QCOMPARE(options.format, OutputFormat::JsonLines); // "json", its first name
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
                                 QStringLiteral("--name=shop*"), QStringLiteral("--format=json-array")});
        QVERIFY(parsed.options);
        QCOMPARE(parsed.options->verdict, Verdict::NotRegistrable);
        QCOMPARE(parsed.options->namePattern, QStringLiteral("shop*"));
        QCOMPARE(parsed.options->format, OutputFormat::JsonArray);
        QVERIFY(!parsed.options->since.isValid());
    }

    // Either word of a verdict, in any case; what is refused lists the words shown.
    void historyVerdicts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("verdict"); // -1: refused
        QTest::newRow("free") << QStringLiteral("free") << int(Verdict::Available);
        QTest::newRow("available") << QStringLiteral("available") << int(Verdict::Available);
        QTest::newRow("taken") << QStringLiteral("Taken") << int(Verdict::Registered);
        QTest::newRow("registered") << QStringLiteral("REGISTERED") << int(Verdict::Registered);
        QTest::newRow("unanswered") << QStringLiteral("unanswered") << int(Verdict::Unanswered);
        QTest::newRow("no such verdict") << QStringLiteral("gone") << -1;
    }

    void historyVerdicts()
    {
        QFETCH(QString, typed);
        QFETCH(int, verdict);
        const ParsedOptions<HistoryOptions> parsed =
            parseHistoryOptions({QStringLiteral("history"), QStringLiteral("--verdict"), typed});
        QCOMPARE(parsed.options.has_value(), verdict >= 0);
        if (parsed.options)
            QCOMPARE(int(*parsed.options->verdict), verdict);
        else
            QCOMPARE(parsed.error,
                     QStringLiteral("unknown verdict \"%1\" (use free, taken, unanswered or not-registrable)")
                         .arg(typed));
    }

    void outputFormats_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("format"); // -1: refused
        QTest::newRow("text") << QStringLiteral("text") << int(OutputFormat::Text);
        QTest::newRow("csv") << QStringLiteral("CSV") << int(OutputFormat::Csv);
        QTest::newRow("jsonl") << QStringLiteral("jsonl") << int(OutputFormat::JsonLines);
        QTest::newRow("json, as before") << QStringLiteral("json") << int(OutputFormat::JsonLines);
        QTest::newRow("json-array") << QStringLiteral("json-array") << int(OutputFormat::JsonArray);
        QTest::newRow("xml") << QStringLiteral("xml") << -1;
    }

    // Every command with --format reads it alike.
    void outputFormats()
    {
        QFETCH(QString, typed);
        QFETCH(int, format);
        const QString option = QStringLiteral("--format=") + typed;
        const ParsedOptions<SearchOptions> search =
            parseSearchOptions({QStringLiteral("search"), QStringLiteral("--list=a.txt"), option});
        const ParsedOptions<WatchOptions> watch = parseWatchOptions({QStringLiteral("watch"), option});
        const ParsedOptions<HistoryOptions> history =
            parseHistoryOptions({QStringLiteral("history"), option});
        QCOMPARE(search.options ? int(search.options->format) : -1, format);
        QCOMPARE(watch.options ? int(watch.options->format) : -1, format);
        QCOMPARE(history.options ? int(history.options->format) : -1, format);
    }

    // -h and --help give a command's own usage, whatever else is on the line.
    void everyCommandHasItsHelp()
    {
        const auto helpOf = [](const QStringList& arguments) -> QString {
            const QString command = arguments.first();
            if (command == QLatin1String("search"))
                return parseSearchOptions(arguments).help;
            if (command == QLatin1String("generate"))
                return parseGenerateOptions(arguments).help;
            if (command == QLatin1String("verdict"))
                return parseVerdictOptions(arguments).help;
            if (command == QLatin1String("watch"))
                return parseWatchOptions(arguments).help;
            if (command == QLatin1String("zones"))
                return parseZonesOptions(arguments).help;
            if (command == QLatin1String("drops"))
                return parseDropsOptions(arguments).help;
            if (command == QLatin1String("rank"))
                return parseRankOptions(arguments).help;
            return parseHistoryOptions(arguments).help;
        };
        for (const QString& command : commandNames()) {
            if (command == QLatin1String("extract")) // its own reader: test_cli runs it
                continue;
            for (const QString& help : {QStringLiteral("-h"), QStringLiteral("--help")}) {
                const QString text = helpOf({command, QStringLiteral("--home=/tmp"), help});
                QVERIFY2(text.startsWith(QStringLiteral("Usage: brisquel-cli ") + command), qPrintable(text));
            }
        }
    }

    // A command that is none is named, and so is the command it is close to.
    void unknownCommands_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("a letter left out")
            << QStringLiteral("serch") << QStringLiteral("unknown command 'serch'; did you mean 'search'?");
        QTest::newRow("two letters swapped")
            << QStringLiteral("hsitory")
            << QStringLiteral("unknown command 'hsitory'; did you mean 'history'?");
        QTest::newRow("cut short") << QStringLiteral("gen")
                                   << QStringLiteral("unknown command 'gen'; did you mean 'generate'?");
        QTest::newRow("in capitals") << QStringLiteral("WATCH")
                                     << QStringLiteral("unknown command 'WATCH'; did you mean 'watch'?");
        QTest::newRow("nothing like one")
            << QStringLiteral("frobnicate") << QStringLiteral("unknown command 'frobnicate'");
        QTest::newRow("an option first")
            << QStringLiteral("--list") << QStringLiteral("unknown option '--list'; a command comes first");
    }

    void unknownCommands()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QCOMPARE(unknownCommandMessage(typed), message);
    }

    // The usage of brisquel-cli names every command with what it does, and every option of each.
    void usageListsEveryOption()
    {
        const QString usage = topLevelUsage();
        for (const QString& command : commandNames())
            QVERIFY2(usage.contains(QRegularExpression(QStringLiteral("\\n  %1 +[a-z]").arg(command))),
                     qPrintable(command));
        for (const auto& options : {searchCommandOptions(), generateCommandOptions(), verdictCommandOptions(),
                                    historyCommandOptions(), watchCommandOptions(), dropsCommandOptions(),
                                    rankCommandOptions()}) {
            for (const QCommandLineOption& option : options)
                QVERIFY2(usage.contains(QStringLiteral("--") + option.names().constFirst()),
                         qPrintable(option.names().constFirst()));
        }
    }
};

QTEST_GUILESS_MAIN(TestCommandOptions)
#include "test_command_options.moc"
