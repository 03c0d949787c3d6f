// What a search and a round of the saved names say when they end: the window's notice, and the
// lines brisquel-cli writes on standard error (whose wording scripts and users rely on).
#include "engine/search/search_summary.h"
#include "engine/search/watch_run.h"

#include <QTest>

using namespace brisquel;

Q_DECLARE_METATYPE(brisquel::SearchReport)
Q_DECLARE_METATYPE(brisquel::WatchCounts)

namespace {

SearchProgress endedAt(qint64 available, qint64 taken, qint64 unanswered)
{
    SearchProgress progress;
    progress.available = available;
    progress.taken = taken;
    progress.unanswered = unanswered;
    progress.total = 300;
    progress.resumeEntry = 51;
    return progress;
}

SearchReport cleanRun()
{
    SearchReport report;
    report.seconds = 2.14;
    report.checked = 40;
    report.available = 10;
    report.registered = 30;
    report.resumePosition = 41;
    return report;
}

ServerPacer::Stats server(const char* name, qint64 refusals)
{
    ServerPacer::Stats stats;
    stats.name = QString::fromLatin1(name);
    stats.queries = 10;
    stats.answers = 10 - refusals;
    stats.refusals = refusals;
    stats.pauses = refusals > 0 ? 1 : 0;
    return stats;
}

WatchCounts watched(qint64 names, qint64 cameFree, qint64 dropping, qint64 moved, qint64 unanswered)
{
    WatchCounts counts;
    counts.watched = names;
    counts.cameFree = cameFree;
    counts.startedDropping = dropping;
    counts.expiryMoved = moved;
    counts.unanswered = unanswered;
    return counts;
}

const QString CleanLine = QStringLiteral(
    "Checked 40 names in 2.1 s: 10 free, 30 taken, 0 not registrable, 0 unanswered. Resume position: 41.");

} // namespace

class TestSearchSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowNotice_data()
    {
        QTest::addColumn<SearchProgress>("progress");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<qint64>("dnsSettled");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("whole");
        const QString finished = QStringLiteral("Search finished: 6 checked, 3 free, 2 taken, 1 unanswered");
        QTest::newRow("finished") << endedAt(3, 2, 1) << false << qint64(0) << finished
                                  << finished + QLatin1Char('.');
        QTest::newRow("stopped: where it goes on")
            << endedAt(20, 25, 5) << true << qint64(0)
            << QStringLiteral("Stopped at entry 51 of 300: 50 checked, 20 free, 25 taken, 5 unanswered")
            << QStringLiteral("Stopped at entry 51 of 300: 50 checked, 20 free, 25 taken, 5 unanswered.");
        SearchProgress dropping = endedAt(3, 2, 1);
        dropping.dropping = 1;
        QTest::newRow("names about to drop: in the line too")
            << dropping << false << qint64(0) << finished + QStringLiteral(" · 1 dropping")
            << finished +
                   QStringLiteral(". This search found 1 taken name about to drop (listed in Dropping.txt).");
        QTest::newRow("what DNS settled: in the sentences only")
            << endedAt(3, 2, 1) << false << qint64(2) << finished
            << finished + QStringLiteral(". DNS settled 2 taken names without a registry query.");
        SearchProgress history = endedAt(3, 2, 1);
        history.historySettled = 1;
        history.historyLost = 2;
        QTest::newRow("what the history settled and lost")
            << history << false << qint64(0) << finished
            << finished +
                   QStringLiteral(". The history settled 1 taken name without asking their registries "
                                  "again. 2 verdicts could not be recorded in the history (they are in "
                                  "the result lists).");
    }

    void windowNotice()
    {
        QFETCH(SearchProgress, progress);
        QFETCH(bool, stopped);
        QFETCH(qint64, dnsSettled);
        QFETCH(QString, line);
        QFETCH(QString, whole);
        const SearchEndNotice notice = searchEndNotice(progress, stopped, dnsSettled);
        QCOMPARE(notice.line, line);
        QCOMPARE(notice.whole, whole);
        // The generator shows the counts alone.
        QVERIFY(line.startsWith(searchEndText(progress, stopped)));
    }

    void commandLineReport_data()
    {
        QTest::addColumn<SearchReport>("report");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("a clean run: one line") << cleanRun() << QStringList{CleanLine};

        SearchReport rounded = cleanRun();
        rounded.seconds = 0.25;
        QTest::newRow("seconds rounded as printf does")
            << rounded
            << QStringList{
                   QStringLiteral("Checked 40 names in 0.2 s: 10 free, 30 taken, 0 not registrable, 0 "
                                  "unanswered. Resume position: 41.")};

        SearchReport spared = cleanRun();
        spared.dnsInEffect = true;
        spared.historySettled = 5;
        spared.historyDays = 7;
        QTest::newRow("what DNS and the history spared, DNS even when it settled none")
            << spared
            << QStringList{
                   CleanLine, QStringLiteral("DNS settled 0 of the taken names without a registry query."),
                   QStringLiteral("History settled 5 of the taken names without a registry query (taken "
                                  "in the last 7 days; --recheck asks them).")};

        SearchReport lost = cleanRun();
        lost.historyLost = 3;
        lost.unconfirmed = 2;
        lost.dropping = 1;
        lost.droppingFile = QStringLiteral("/data/Dropping.txt");
        QTest::newRow("lost, unconfirmed and dropping")
            << lost
            << QStringList{
                   CleanLine,
                   QStringLiteral("3 verdicts could not be recorded in the history (they are in the "
                                  "output and the result files)."),
                   QStringLiteral("2 of the free names are unconfirmed: only WHOIS said they are free."),
                   QStringLiteral("1 taken names are about to drop; they are listed in /data/Dropping.txt.")};

        SearchReport oneServer = cleanRun();
        oneServer.servers = {server("whois 127.0.0.1:43", 0)};
        QTest::newRow("a single server that answered: not listed") << oneServer << QStringList{CleanLine};
        oneServer.servers = {server("whois 127.0.0.1:43", 2)};
        QTest::newRow("a single server that refused: listed")
            << oneServer
            << QStringList{
                   CleanLine,
                   QStringLiteral("  whois 127.0.0.1:43: 10 queries, 8 answers, 2 refusals, 1 pauses")};

        SearchReport servers = cleanRun();
        servers.servers = {server("whois %2.example:43", 0), server("rdap https://rdap.example/", 0)};
        servers.proxies = {{QStringLiteral("socks5://user:***@127.0.0.1:1080"), 5, 1, 1}};
        QTest::newRow("every server and proxy, names as they are")
            << servers
            << QStringList{
                   CleanLine,
                   QStringLiteral("  whois %2.example:43: 10 queries, 10 answers, 0 refusals, 0 pauses"),
                   QStringLiteral(
                       "  rdap https://rdap.example/: 10 queries, 10 answers, 0 refusals, 0 pauses"),
                   QStringLiteral("  via socks5://user:***@127.0.0.1:1080: 5 lookups, 1 failures, 1 rests")};

        SearchReport unanswered = cleanRun();
        unanswered.unanswered = 2;
        unanswered.unansweredFile = QStringLiteral("/data/Unanswered.txt");
        const QString unansweredLine = QStringLiteral("Checked 40 names in 2.1 s: 10 free, 30 taken, 0 not "
                                                      "registrable, 2 unanswered. Resume position: 41.");
        QTest::newRow("unanswered names kept")
            << unanswered
            << QStringList{unansweredLine,
                           QStringLiteral("Unanswered names were added to /data/Unanswered.txt.")};
        unanswered.saveFailure =
            QStringLiteral("Unanswered.txt could not be written: No space left on device");
        QTest::newRow("unanswered names not all kept")
            << unanswered
            << QStringList{unansweredLine,
                           QStringLiteral("Unanswered names could not all be kept: Unanswered.txt "
                                          "could not be written: No space left on device")};
        unanswered.saveFailure =
            QStringLiteral("Registered.txt could not be written: No space left on device");
        QTest::newRow("another file not kept: the unanswered ones were")
            << unanswered
            << QStringList{unansweredLine,
                           QStringLiteral("Unanswered names were added to /data/Unanswered.txt.")};
    }

    void commandLineReport()
    {
        QFETCH(SearchReport, report);
        QFETCH(QStringList, lines);
        QCOMPARE(searchReportLines(report), lines);
    }

    void watchRound_data()
    {
        QTest::addColumn<WatchCounts>("counts");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QString>("news");
        QTest::addColumn<QString>("logged");
        QTest::newRow("nothing saved") << watched(0, 0, 0, 0, 0) << false
                                       << QStringLiteral("There are no saved names to check.") << QString();
        QTest::newRow("stopped before a verdict")
            << watched(0, 0, 0, 0, 0) << true << QStringLiteral("The check of the saved names was stopped.")
            << QString();
        QTest::newRow("nothing changed, one name")
            << watched(1, 0, 0, 0, 0) << false
            << QStringLiteral("Saved names checked: nothing changed (1 name).")
            << QStringLiteral("Saved names checked: 0 came free, 0 started dropping, 0 expiry date moved, 0 "
                              "unanswered.");
        QTest::newRow("nothing changed, some unanswered")
            << watched(4, 0, 0, 0, 2) << true
            << QStringLiteral("Saved names checked: nothing changed (4 names, 2 unanswered).")
            << QStringLiteral("Saved names checked: 0 came free, 0 started dropping, 0 expiry date moved, 2 "
                              "unanswered (stopped).");
        QTest::newRow("changes, only those that happened")
            << watched(4, 1, 0, 2, 0) << false
            << QStringLiteral("Saved names: 1 came free, 2 expiry dates moved, marked in Saved Domains.")
            << QStringLiteral("Saved names checked: 1 came free, 0 started dropping, 2 expiry date moved, 0 "
                              "unanswered.");
        QTest::newRow("one date moved")
            << watched(4, 0, 1, 1, 0) << false
            << QStringLiteral(
                   "Saved names: 1 started dropping, 1 expiry date moved, marked in Saved Domains.")
            << QStringLiteral("Saved names checked: 0 came free, 1 started dropping, 1 expiry date moved, 0 "
                              "unanswered.");
    }

    void watchRound()
    {
        QFETCH(WatchCounts, counts);
        QFETCH(bool, stopped);
        QFETCH(QString, news);
        QFETCH(QString, logged);
        QCOMPARE(watchNewsText(counts, stopped), news);
        if (!logged.isEmpty())
            QCOMPARE(watchRoundText(counts, stopped), logged);
    }

    // The command line's round gives the same counts as the window's log.
    void commandLineWatchLine()
    {
        QCOMPARE(
            watchReportLine(watched(4, 1, 1, 1, 0)),
            QStringLiteral("Watched 4 saved names: 1 came free, 1 started dropping, 1 expiry date moved, 0 "
                           "unanswered."));
    }
};

QTEST_GUILESS_MAIN(TestSearchSummary)
#include "test_search_summary.moc"
