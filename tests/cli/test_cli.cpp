#include "engine/judging/name_score.h"
#include "history/history_reader.h"
#include "support/app_info.h"
#include "support/text_file.h"
#include "tools/fake_dns_server.h"
#include "tools/fake_drop_window.h"
#include "tools/fake_rdap_server.h"
#include "tools/fake_whois_server.h"
#include "tools/socks_proxy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using brisquel::test::FakeDnsServer;
using brisquel::test::FakeRdapServer;
using brisquel::test::FakeWhoisServer;
namespace TextFile = brisquel::TextFile;

namespace {

struct Run
{
    int exitCode = -1;
    QStringList out;
    QString err;
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        // No registry's real RDAP server may be asked when a test's WHOIS server gives no answer.
        TextFile::writeText(m_home->filePath(QStringLiteral("rdap-dns.json")), "{\"services\": []}");
        // Nor the system's DNS resolver: tests that want the pre-check name a fake one with --dns.
        QSettings(m_home->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("Brisquel/Settings/chkDns"), QStringLiteral("0"));
        m_server = std::make_unique<FakeWhoisServer>();
        QVERIFY(m_server->listen());
    }

    void searchPrintsOneLinePerVerdict()
    {
        const QString list = writeList("freeabc.com\r\ntaken.com\r\nfreeabcdefgh\r\n");
        const Run run = cli(searchOf(list) + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.size(), 3);
        QStringList verdicts;
        for (const QString& line : run.out) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            verdicts << object.value(QStringLiteral("domain")).toString() + QLatin1Char('=') +
                            object.value(QStringLiteral("verdict")).toString();
        }
        verdicts.sort();
        QCOMPARE(verdicts,
                 (QStringList{QStringLiteral("freeabc.com=free"), QStringLiteral("freeabcdefgh.com=free"),
                              QStringLiteral("taken.com=taken")}));
        // Same files as the GUI program: the live list files and the resume position.
        QStringList low;
        QVERIFY(TextFile::readLines(m_home->filePath(QStringLiteral("LowProfile.txt")), &low));
        QCOMPARE(low, QStringList{QStringLiteral("freeabcdefgh.com")});
        QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("registrars.txt"))));
        QSettings settings(m_home->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("Velmorra/Settings/CustWordNum")).toString(),
                 QStringLiteral("4"));
        // Only the list's own position: one that belongs to whichever list ran last is never read.
        QVERIFY(!settings.contains(QStringLiteral("Velmorra/Settings/wordNumber")));
    }

    void theProxyIsForThisRunOnly()
    {
        const QString list = writeList("freeone.com\r\n");
        QCOMPARE(cli(searchOf(list)).exitCode, 0);
        QStringList rows;
        QVERIFY(TextFile::readLines(m_home->filePath(QStringLiteral("registrars.txt")), &rows));
        QVERIFY(rows.contains(QStringLiteral("proxy|127.0.0.1|43|Enabled")));
        QSettings settings(m_home->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        QVERIFY(!settings.contains(QStringLiteral("Brisquel/Settings/chkProxy")));
    }

    void aProxyListIsUsedAndSummedUpWithoutItsPasswords()
    {
        if (!brisquel::test::Socks::installed())
            QSKIP("microsocks is not installed (scripts/install-deps installs it)");
        brisquel::test::Socks socks(QStringLiteral("127.0.0.2"),
                                    {QStringLiteral("alice"), QStringLiteral("s3cret")});
        QVERIFY(socks.ready());
        const QString proxies = m_home->filePath(QStringLiteral("pool.txt"));
        const QString dead = QStringLiteral("socks5://127.0.0.1:%1").arg(brisquel::test::freePort());
        TextFile::writeText(proxies, "# two\r\nsocks5://bob:hunter2@nowhere\r\n" + dead.toUtf8() + "\r\n" +
                                         socks.url(QStringLiteral("alice:s3cret")).toUtf8() + "\r\n");
        const Run run = cli(searchOf(writeList(numberedNames(12))) +
                            QStringList{QStringLiteral("--proxy-list"), proxies});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.size(), 12);
        QVERIFY2(run.err.contains(QStringLiteral("pool.txt, line 2: no port; skipped")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("via %1: ").arg(dead)), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("via ") + socks.url(QStringLiteral("alice:***")) +
                                 QStringLiteral(": ")));
        QVERIFY(!run.err.contains(QStringLiteral("hunter2")) && !run.err.contains(QStringLiteral("s3cret")));
        QCOMPARE(m_server->queriesByAddress().keys(), QStringList{QStringLiteral("127.0.0.2")});
    }

    void badArgumentsExitWithAMessage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        const QString search = QStringLiteral("search");
        QTest::newRow("no source") << QStringList{search} << 2;
        QTest::newRow("unknown format")
            << QStringList{search, QStringLiteral("--type"), QStringLiteral("All Two Letter"),
                           QStringLiteral("--format"), QStringLiteral("xml")}
            << 2;
        QTest::newRow("bad proxy port")
            << QStringList{search, QStringLiteral("--type"), QStringLiteral("All Two Letter"),
                           QStringLiteral("--proxy"), QStringLiteral("127.0.0.1:99999")}
            << 2;
        QTest::newRow("unknown type")
            << QStringList{search, QStringLiteral("--type"), QStringLiteral("Nonsense")} << 2;
        QTest::newRow("start not a number")
            << QStringList{search, QStringLiteral("--type"), QStringLiteral("All Two Letter"),
                           QStringLiteral("--start"), QStringLiteral("x")}
            << 2;
        QTest::newRow("missing list file")
            << QStringList{search, QStringLiteral("--list"), QStringLiteral("/no/such/list.txt")} << 1;
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2;
        const QString history = QStringLiteral("history");
        QTest::newRow("no history yet") << QStringList{history} << 1;
        QTest::newRow("unknown verdict")
            << QStringList{history, QStringLiteral("--verdict"), QStringLiteral("gone")} << 2;
        QTest::newRow("since no date")
            << QStringList{history, QStringLiteral("--since"), QStringLiteral("2026-13-01")} << 2;
    }

    void badArgumentsExitWithAMessage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(!run.err.trimmed().isEmpty());
        QVERIFY(run.out.isEmpty());
    }

    void badOptionsAreRefusedBeforeAnythingIsWritten()
    {
        const QString list = writeList("freeabc.com\r\n");
        for (const QString& start : {QStringLiteral("0"), QStringLiteral("abc")}) {
            const Run run = cli(searchOf(list) + QStringList{QStringLiteral("--start"), start});
            QCOMPARE(run.exitCode, 2);
        }
        // Past the end of the list: a typo, not a search of nothing.
        const Run past = cli(searchOf(writeList("one.com\r\ntwo.com\r\nthree.com\r\n")) +
                             QStringList{QStringLiteral("--start"), QStringLiteral("99")});
        QCOMPARE(past.exitCode, 2);
        QVERIFY2(past.err.contains(
                     QStringLiteral("--start 99 is past the end of the list: %1 has 3 entries").arg(list)),
                 qPrintable(past.err));
        QVERIFY(past.out.isEmpty());
        QVERIFY(m_server->queries().isEmpty());
        QSettings settings(m_home->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        QVERIFY(!settings.contains(QStringLiteral("Velmorra/Settings/CustListFile")));
        // The last entry is a start like any other.
        const Run last = cli(searchOf(list) + QStringList{QStringLiteral("--start"), QStringLiteral("3")});
        QCOMPARE(last.exitCode, 0);
        QCOMPARE(last.out, QStringList{QStringLiteral("taken three.com")});

        // An empty --home would make the current folder the data folder.
        QTemporaryDir current;
        const Run run = cli({QStringLiteral("generate"), QStringLiteral("--base"), QStringLiteral("x"),
                             QStringLiteral("--home"), QString()},
                            QString(), current.path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("--home needs the path of a folder")), qPrintable(run.err));
        QCOMPARE(QDir(current.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void endlessInputsEndWithAMessage()
    {
        // Under a memory limit, so that reading /dev/zero whole ends in a crash, not a swapping machine.
        // AddressSanitizer reserves its shadow memory up front and cannot start under such a limit.
#ifdef __SANITIZE_ADDRESS__
        const QString limit = QStringLiteral("exec \"$0\" \"$@\"");
#else
        const QString limit = QStringLiteral("ulimit -v 2000000; exec \"$0\" \"$@\"");
#endif
        QProcess process;
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), limit,
                       program(), QStringLiteral("search"), QStringLiteral("--list"),
                       writeList("freeabc.com\r\n"), QStringLiteral("--proxy-list"),
                       QStringLiteral("/dev/zero"), QStringLiteral("--home"), m_home->path()});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains(
            "/dev/zero holds more than the 1 MB such a file may have"));

        const Run verdict = cli({QStringLiteral("verdict"), QStringLiteral("/dev/zero")});
        QCOMPARE(verdict.exitCode, 1);
        QVERIFY2(verdict.err.contains(QStringLiteral("/dev/zero holds more than the 2 MB")),
                 qPrintable(verdict.err));
        QVERIFY(verdict.out.isEmpty());
    }

    void aSocksPasswordStaysOutOfTheProcessList()
    {
        if (!brisquel::test::Socks::installed())
            QSKIP("microsocks is not installed (scripts/install-deps installs it)");
        brisquel::test::Socks socks(QStringLiteral("127.0.0.2"),
                                    {QStringLiteral("alice"), QStringLiteral("s3cret")});
        QVERIFY(socks.ready());
        m_server->setFaultFor(QStringLiteral("hang.com"), FakeWhoisServer::Fault::NeverAnswer);
        const QStringList socksOption{QStringLiteral("--socks"), socks.url(QStringLiteral("alice"))};
        QProcess process;
        process.start(program(),
                      searchOf(writeList("taken.com\r\nhang.com\r\n")) +
                          QStringList{QStringLiteral("--socks"), socks.url(QStringLiteral("alice:s3cret")),
                                      QStringLiteral("--home"), m_home->path()});
        QVERIFY(process.waitForStarted());
        // A verdict through the proxy: its password was used, and is no longer to be seen.
        QTRY_VERIFY_WITH_TIMEOUT(process.bytesAvailable() > 0, 8000);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        const QByteArray shown = cmdline.readAll();
        process.kill();
        process.waitForFinished();
        QVERIFY2(!shown.contains("s3cret") && shown.contains("alice:******@"), shown.constData());

        const QString names = writeList(numberedNames(3));
        qputenv("BRISQUEL_PROXY_PASSWORD", "s3cret");
        const Run fromEnvironment = cli(searchOf(names) + socksOption);
        qunsetenv("BRISQUEL_PROXY_PASSWORD");
        QCOMPARE(fromEnvironment.exitCode, 0);
        QCOMPARE(fromEnvironment.out.size(), 3);
        const QString file = m_home->filePath(QStringLiteral("password"));
        QVERIFY(TextFile::writeText(file, "s3cret\r\n"));
        const Run fromFile =
            cli(searchOf(names) + socksOption + QStringList{QStringLiteral("--socks-password-file"), file});
        QCOMPARE(fromFile.exitCode, 0);
        QCOMPARE(fromFile.out.size(), 3);
        QCOMPARE(m_server->queriesByAddress().keys(), QStringList{QStringLiteral("127.0.0.2")});
    }

    void interruptStopsCleanlyAndResumes()
    {
        const QString list = writeList(numberedNames(400));
        QProcess process;
        interruptSearch(&process, list);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(process.exitCode(), 130);
        const QStringList first =
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(first.size() < 400);

        // Without --start the same list resumes; together the two runs cover every name.
        const Run second = cli(searchOf(list));
        QCOMPARE(second.exitCode, 0);
        QSet<QString> names;
        for (const QString& line : first + second.out)
            names.insert(line.section(QLatin1Char(' '), 1));
        QCOMPARE(names.size(), 400);
        QVERIFY(second.out.size() < 400);
    }

    void aListChangedAfterAnInterruptStartsAtEntryOne()
    {
        QByteArray bytes = numberedNames(300);
        const QString list = writeList(bytes);
        QProcess process;
        interruptSearch(&process, list);
        if (QTest::currentTestFailed())
            return;
        m_server->setDelayMs(0);

        // Other names of the same count at the same path: every one of them is checked.
        writeList(bytes.replace("name", "nova"));
        const Run second = cli(searchOf(list));
        QCOMPARE(second.exitCode, 0);
        QVERIFY(
            second.err.contains(QStringLiteral("List changed since the last search; starting at entry 1.")));
        QCOMPARE(second.out.size(), 300);
    }

    void resultsReachAPipeAsTheyCome()
    {
        m_server->setFaultFor(QStringLiteral("hang.com"), FakeWhoisServer::Fault::NeverAnswer);
        const QString list = writeList("taken.com\r\nhang.com\r\n");
        QProcess process;
        startSearch(&process, list);
        if (QTest::currentTestFailed())
            return;
        // The run waits for hang.com; the first verdict must be readable before it ends.
        QTRY_VERIFY_WITH_TIMEOUT(process.bytesAvailable() > 0, 8000);
        QCOMPARE(process.readLine(), QByteArray("taken taken.com\n"));
        process.kill();
        process.waitForFinished();
    }

    void aFindThatCannotBeSavedStopsWithStatusThree()
    {
        QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("LowProfile.txt")));
        const QString list = writeList("taken.com\r\nfreeabcdefgh.com\r\ntaken2.com\r\n");
        const Run run = cli(searchOf(list) + QStringList{QStringLiteral("--start"), QStringLiteral("1")});
        QCOMPARE(run.exitCode, 3);
        QVERIFY(run.err.contains(QStringLiteral("Cannot write LowProfile.txt: ")));
        QVERIFY(run.err.contains(QStringLiteral("The search stopped;")));
        QVERIFY(run.err.contains(QStringLiteral("Resume position: 2.")));

        const Run help = cli({QStringLiteral("search"), QStringLiteral("--help")});
        QVERIFY(help.out.first().startsWith(QStringLiteral("Usage: brisquel-cli search [options]")));
        QVERIFY(help.out.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("  3    a find or the search position")));
    }

    void oneSearchAtATimePerDataFolder()
    {
        m_server->setFaultFor(QStringLiteral("hang.com"), FakeWhoisServer::Fault::NeverAnswer);
        const QString list = writeList("taken.com\r\nhang.com\r\n");
        QProcess first;
        startSearch(&first, list);
        if (QTest::currentTestFailed())
            return;
        // Under way, and waiting for hang.com.
        QTRY_VERIFY_WITH_TIMEOUT(first.bytesAvailable() > 0, 8000);
        const QString other = m_home->filePath(QStringLiteral("other.txt"));
        TextFile::writeText(other, "freeabc.com\r\n");
        const Run second = cli(searchOf(other));
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains(QStringLiteral("Another search is writing into this data folder: "
                                                    "brisquel-cli (process %1")
                                         .arg(first.processId())),
                 qPrintable(second.err));
        QVERIFY(second.out.isEmpty());

        // The lock of a search that was killed is taken over.
        first.kill();
        first.waitForFinished();
        const Run third = cli(searchOf(other));
        QCOMPARE(third.exitCode, 0);
        QCOMPARE(third.out, QStringList{QStringLiteral("free freeabc.com")});
    }

    void resultsThatCannotBeWrittenStopWithStatusThree()
    {
        const QString full = QStringLiteral("/dev/full");
        const QString list = writeList("taken.com\r\nfreeabc.com\r\ntaken2.com\r\n");
        for (const QString& format : {QStringLiteral("text"), QStringLiteral("csv")}) {
            const Run run = cli(searchOf(list) + QStringList{QStringLiteral("--format"), format}, full);
            QCOMPARE(run.exitCode, 3);
            QVERIFY2(run.err.contains(QStringLiteral("cannot write to standard output: ")),
                     qPrintable(run.err));
            // The name whose line did not get out is the first asked next time.
            QSettings settings(m_home->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
            QCOMPARE(settings.value(QStringLiteral("Velmorra/Settings/CustWordNum")).toString(),
                     QStringLiteral("1"));
        }
        const QString words = m_home->filePath(QStringLiteral("words.txt"));
        QVERIFY(TextFile::writeText(words, "my\r\n"));
        const Run generate = cli({QStringLiteral("generate"), QStringLiteral("--base"),
                                  QStringLiteral("shop"), QStringLiteral("--words"), words},
                                 full);
        QCOMPARE(generate.exitCode, 3);
        const QString page = m_home->filePath(QStringLiteral("page.html"));
        QVERIFY(TextFile::writeText(page, "<a href=\"http://www.example.com/a\">x</a>"));
        const Run extract = cli({QStringLiteral("extract"), page}, full);
        QCOMPARE(extract.exitCode, 3);
        QVERIFY(extract.err.contains(QStringLiteral("cannot write to standard output: ")));
    }

    // Killed outright in the middle, a search has saved no position past a find that is not in its
    // file and in the history: whatever the kill cost is asked again.
    void aKilledSearchSavedNoPositionPastItsFinds()
    {
        QByteArray bytes;
        for (int i = 1; i <= 3000; ++i)
            bytes += "freename" + QByteArray::number(i) + ".com\r\n";
        const QString list = writeList(bytes);
        m_server->setDelayMs(20);
        QProcess process;
        startSearch(&process, list);
        if (QTest::currentTestFailed())
            return;
        const auto savedPosition = [this] {
            return QSettings(m_home->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
                .value(QStringLiteral("Velmorra/Settings/CustWordNum"))
                .toLongLong();
        };
        QTRY_VERIFY_WITH_TIMEOUT(savedPosition() > 100, 15000);
        ::kill(pid_t(process.processId()), SIGKILL);
        QTRY_VERIFY(process.state() == QProcess::NotRunning);
        const qint64 position = savedPosition();
        QSet<QString> inFiles;
        for (const char* file : {"LowProfile.txt", "HighProfile.txt", "SuperHighProfile.txt"}) {
            QStringList lines;
            TextFile::readLines(m_home->filePath(QLatin1String(file)), &lines);
            inFiles.unite(QSet<QString>(lines.cbegin(), lines.cend()));
        }
        brisquel::HistoryReader history(m_home->filePath(QStringLiteral("history.sqlite")));
        QString error;
        QVERIFY2(history.open(&error), qPrintable(error));
        QSet<QString> recorded;
        for (const brisquel::HistoryRow& row : history.rows({}))
            recorded.insert(row.record.name);
        QVERIFY(position < 3000);
        for (qint64 i = 1; i < position; ++i) {
            const QString name = QStringLiteral("freename%1.com").arg(i);
            QVERIFY2(inFiles.contains(name) && recorded.contains(name), qPrintable(name));
        }
    }

    void aClosedPipeEndsTheSearchQuietlyAndItResumes()
    {
        const int total = 1000;
        const QString list = writeList(numberedNames(total));
        m_server->setDelayMs(20);
        // Standard output is a pipe of the test's own, whose reading end it can close.
        int pipe[2];
        QVERIFY(::pipe2(pipe, O_CLOEXEC) == 0);
        QProcess process;
        process.setChildProcessModifier([out = pipe[1]] { ::dup2(out, STDOUT_FILENO); });
        startSearch(&process, list);
        ::close(pipe[1]);
        // The reader takes a line and goes away, as `| head -1` does.
        ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);
        char buffer[256];
        // Once: reading consumes what it checks.
        const bool gotALine = QTest::qWaitFor([&] { return ::read(pipe[0], buffer, sizeof buffer) > 0; }, 8000);
        ::close(pipe[0]);
        QVERIFY(gotALine);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 8000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 141);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(!err.contains(QStringLiteral("standard output")), qPrintable(err));
        QVERIFY(m_server->queries().size() < total);

        m_server->setDelayMs(0);
        const Run second = cli(searchOf(list));
        QCOMPARE(second.exitCode, 0);
        QVERIFY(!second.out.isEmpty());
        QVERIFY(second.out.size() < total);
    }

    void aSearchNoServerAnsweredExitsWithStatusFour()
    {
        FakeWhoisServer gone;
        QVERIFY(gone.listen());
        const QStringList search{QStringLiteral("search"),
                                 QStringLiteral("--list"),
                                 writeList("one.com\r\ntwo.com\r\n"),
                                 QStringLiteral("--start"),
                                 QStringLiteral("1"),
                                 QStringLiteral("--proxy"),
                                 QStringLiteral("127.0.0.1:%1").arg(gone.port())};
        gone.close();
        Run run = cli(search);
        QCOMPARE(run.exitCode, 4);
        // The server as the summary names it: its protocol, its port.
        QVERIFY2(
            run.err.contains(QStringLiteral("No server answered: whois %1 (2 lookups)").arg(search.last())),
            qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("Unanswered names were added to ")));

        // Where the names cannot be kept, the summary says so instead.
        const QString unanswered = m_home->filePath(QStringLiteral("Unanswered.txt"));
        QVERIFY(QFile::remove(unanswered));
        QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Unanswered.txt")));
        run = cli(search);
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(
                     QStringLiteral("Unanswered names could not all be kept: Cannot write Unanswered.txt")),
                 qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("were added")));

        const Run help = cli({QStringLiteral("search"), QStringLiteral("--help")});
        QVERIFY(
            help.out.join(QLatin1Char('\n')).contains(QStringLiteral("  4    names were sent to servers")));
    }

    void historyReadsBackWhatSearchesRecorded()
    {
        const QString history = QStringLiteral("history");
        const Run none = cli({history});
        QVERIFY2(none.err.contains(QStringLiteral("No history yet: ")), qPrintable(none.err));
        QCOMPARE(cli(searchOf(writeList("freeabc.com\r\ntaken.com\r\ncaf\xc3\xa9.com\r\n"))).exitCode, 0);

        // Text: a title line, then a line per check with the columns aligned.
        Run run = cli({history});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.size(), 4);
        const qsizetype verdictColumn = run.out.at(0).indexOf(QStringLiteral("Verdict"));
        QSet<QString> names;
        for (const QString& line : run.out.mid(1)) {
            names.insert(line.section(QLatin1Char(' '), 0, 0));
            QVERIFY2(line.indexOf(QRegularExpression(QStringLiteral("(?<=  )(free|taken)\\b"))) ==
                         verdictColumn,
                     qPrintable(line));
        }
        QCOMPARE(names, (QSet<QString>{QStringLiteral("freeabc.com"), QStringLiteral("taken.com"),
                                       QStringLiteral("caf\u00e9.com")}));

        run = cli({history, QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.value(0),
                 QStringLiteral("name,ascii,verdict,detail,server,method,state,expires,checked"));
        const QStringList cafe =
            run.out.filter(QStringLiteral("xn--caf-dma.com")).value(0).split(QLatin1Char(','));
        QCOMPARE(cafe.mid(0, 3), (QStringList{QStringLiteral("caf\u00e9.com"),
                                              QStringLiteral("xn--caf-dma.com"), QStringLiteral("taken")}));
        QCOMPARE(cafe.mid(4, 4), (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("whois"), QString(),
                                              QStringLiteral("2030-08-13")}));
        QVERIFY(QDateTime::fromString(cafe.value(8), Qt::ISODateWithMs).secsTo(QDateTime::currentDateTime()) <
                600);

        run = cli({history, QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(run.out.size(), 3);
        const QJsonObject object = QJsonDocument::fromJson(run.out.first().toUtf8()).object();
        QCOMPARE(object.keys(),
                 (QStringList{QStringLiteral("ascii"), QStringLiteral("checked"), QStringLiteral("detail"),
                              QStringLiteral("expires"), QStringLiteral("method"), QStringLiteral("name"),
                              QStringLiteral("server"), QStringLiteral("state"), QStringLiteral("verdict")}));

        // Filters, as the CSV's name column shows them.
        const auto namesOf = [this, &history](const QStringList& options) {
            QStringList found =
                cli(QStringList{history, QStringLiteral("--format"), QStringLiteral("csv")} + options)
                    .out.mid(1);
            for (QString& line : found)
                line = line.section(QLatin1Char(','), 0, 0);
            found.sort();
            return found;
        };
        QCOMPARE(namesOf({QStringLiteral("--name"), QStringLiteral("FREE*")}),
                 QStringList{QStringLiteral("freeabc.com")});
        QCOMPARE(namesOf({QStringLiteral("--name"), QStringLiteral("xn--caf?dma.*")}),
                 QStringList{QStringLiteral("caf\u00e9.com")});
        QCOMPARE(namesOf({QStringLiteral("--name"), QStringLiteral("ken")}),
                 QStringList{QStringLiteral("taken.com")});
        // '*' and '?' are the only wildcards: no name begins with '['.
        QCOMPARE(namesOf({QStringLiteral("--name"), QStringLiteral("[a-z]*")}), QStringList());
        // Either word of a verdict.
        for (const QString& taken : {QStringLiteral("registered"), QStringLiteral("TAKEN")})
            QCOMPARE(namesOf({QStringLiteral("--verdict"), taken}),
                     (QStringList{QStringLiteral("caf\u00e9.com"), QStringLiteral("taken.com")}));
        QCOMPARE(namesOf({QStringLiteral("--verdict"), QStringLiteral("free")}),
                 QStringList{QStringLiteral("freeabc.com")});
        const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        QCOMPARE(namesOf({QStringLiteral("--since"), tomorrow}), QStringList());
        QCOMPARE(namesOf({QStringLiteral("--since"), QDate::currentDate().toString(Qt::ISODate)}).size(), 3);
        run = cli({history, QStringLiteral("--since"), tomorrow});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.isEmpty());
    }

    void answerRulesOfTheDataFolderJudgeSearchesAndSavedAnswers()
    {
        // The user's section for the server replaces the delivered rules; a broken line is named.
        // (A rule reads the registry's words: the name asked about is no part of what it sees.)
        QVERIFY(TextFile::writeText(m_home->filePath(QStringLiteral("answer-rules.txt")),
                                    "[127.0.0.1]\r\nreserved ^Registrar: Example\r\nsometimes x\r\n"));
        const QString list = writeList("reserved.com\r\nfreeone.com\r\n");
        const Run search = cli(searchOf(list));
        QCOMPARE(search.exitCode, 0);
        QVERIFY(search.out.contains(QStringLiteral("not-registrable reserved.com")));
        QVERIFY(search.out.contains(QStringLiteral("free freeone.com")));
        QVERIFY(search.err.contains(QStringLiteral("answer-rules.txt line 3 skipped")));

        const QString saved = m_home->filePath(QStringLiteral("answer.txt"));
        QVERIFY(TextFile::writeText(saved, "Domain Name: RESERVED.COM\r\nRegistrar: Example\r\n"));
        const Run verdict =
            cli({QStringLiteral("verdict"), QStringLiteral("--server"), QStringLiteral("127.0.0.1"), saved});
        QCOMPARE(verdict.exitCode, 0);
        QCOMPARE(verdict.out,
                 QStringList{QStringLiteral("not-registrable\t%1\tnot registrable; [127.0.0.1] reserved, "
                                            "answer-rules.txt line 2\t\t")
                                 .arg(saved)});
        const Run generic = cli({QStringLiteral("verdict"), saved});
        QVERIFY(generic.out.first().startsWith(QStringLiteral("taken\t")));
    }

    void verdictPrintsTheLifeCycleOfWhoisAndRdapAnswers()
    {
        // The data folder's life-cycle.txt gives the server's date order.
        QVERIFY(TextFile::writeText(m_home->filePath(QStringLiteral("life-cycle.txt")),
                                    "[whois.nic.example]\r\ndates mm/dd/yyyy\r\n"));
        const QString whois = m_home->filePath(QStringLiteral("whois.txt"));
        QVERIFY(TextFile::writeText(whois, "Domain Name: SAMPLE.EXAMPLE\r\nStatus: to be released\r\n"
                                           "Expiration Date: 12/11/2030\r\n"));
        const QString rdap = m_home->filePath(QStringLiteral("rdap.json"));
        QVERIFY(TextFile::writeText(
            rdap, R"({"objectClassName":"domain","ldhName":"sample.example","status":["active"],)"
                  R"("events":[{"eventAction":"expiration","eventDate":"2031-02-03T00:00:00Z"}]})"));
        const QString free = m_home->filePath(QStringLiteral("free.json"));
        QVERIFY(TextFile::writeText(free, R"({"errorCode":404,"title":"Not Found"})"));
        const Run run = cli({QStringLiteral("verdict"), QStringLiteral("--server"),
                             QStringLiteral("whois.nic.example"), whois, rdap, free});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.size(), 3);
        QVERIFY2(run.out.at(0).startsWith(QStringLiteral("taken\t") + whois), qPrintable(run.out.at(0)));
        QVERIFY(run.out.at(0).endsWith(QStringLiteral("\tpendingDelete\t2030-12-11")));
        QCOMPARE(run.out.at(1), QStringLiteral("taken\t%1\tHTTP 200 domain\t\t2031-02-03").arg(rdap));
        QCOMPARE(run.out.at(2), QStringLiteral("free\t%1\tHTTP 404\t\t").arg(free));
    }

    void generatePrintsWritesAndSearches()
    {
        const QString words = m_home->filePath(QStringLiteral("words.txt"));
        QVERIFY(TextFile::writeText(words, "my\r\nfree\r\n"));
        const QStringList common{QStringLiteral("generate"),
                                 QStringLiteral("--base"),
                                 QStringLiteral("shop"),
                                 QStringLiteral("--words"),
                                 words,
                                 QStringLiteral("--ext"),
                                 QStringLiteral(".com")};
        const Run printed =
            cli(common + QStringList{QStringLiteral("--forms"), QStringLiteral("prefix,hyphen")});
        QCOMPARE(printed.exitCode, 0);
        QCOMPARE(printed.out, (QStringList{QStringLiteral("myshop.com"), QStringLiteral("my-shop.com"),
                                           QStringLiteral("freeshop.com"), QStringLiteral("free-shop.com")}));

        const Run searched = cli(common + QStringList{QStringLiteral("--forms"), QStringLiteral("suffix"),
                                                      QStringLiteral("--search"), QStringLiteral("--proxy")});
        QCOMPARE(searched.exitCode, 2); // --proxy is no option of generate
        // The search asks the fake server: the only row there is points at it.
        QVERIFY(
            TextFile::writeText(m_home->filePath(QStringLiteral("registrars.txt")),
                                "com|127.0.0.1|" + QByteArray::number(m_server->port()) + "|Enabled\r\n"));
        const Run search = cli(common + QStringList{QStringLiteral("--forms"), QStringLiteral("prefix"),
                                                    QStringLiteral("--search")});
        QCOMPARE(search.exitCode, 0);
        QVERIFY(search.err.contains(QStringLiteral("Created 2 names")));
        QStringList verdicts = search.out;
        verdicts.sort();
        QCOMPARE(verdicts,
                 (QStringList{QStringLiteral("free freeshop.com"), QStringLiteral("taken myshop.com")}));
        QCOMPARE(cli(common + QStringList{QStringLiteral("--forms"), QStringLiteral("sideways")}).exitCode,
                 2);
        QCOMPARE(cli({QStringLiteral("generate"), QStringLiteral("--words"),
                      m_home->filePath(QStringLiteral("none"))})
                     .exitCode,
                 1);
    }

    void rdapConfirmationAndLifeCycleColumns()
    {
        FakeRdapServer rdap;
        QVERIFY(rdap.listen());
        QVERIFY(
            TextFile::writeText(m_home->filePath(QStringLiteral("registrars.txt")),
                                "com|127.0.0.1|" + QByteArray::number(m_server->port()) + "|Enabled\r\n"));
        QVERIFY(TextFile::writeText(m_home->filePath(QStringLiteral("rdap-dns.json")),
                                    R"({"services": [[["com"], [")" + rdap.baseUrl().toUtf8() + R"("]]]})"));
        const QString list = writeList("caf\xc3\xa9.com\r\nfreeabc.com\r\ndropzone.com\r\n");
        // A free name's shortlist score, with the delivered word lists and weights.
        const QString freeabcScore =
            QString::number(brisquel::NameScorer::forDataFolder(m_home->path()).score(u"freeabc.com"));
        const QStringList csv = {
            QStringLiteral("search"),  QStringLiteral("--list"), list,
            QStringLiteral("--start"), QStringLiteral("1"),      QStringLiteral("--format"),
            QStringLiteral("csv")};
        // WHOIS unless asked otherwise, RDAP only to confirm the free name; the ASCII form the
        // registry was asked in, the life cycle and the confirmation have columns of their own.
        Run run = cli(csv);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.value(0), QStringLiteral("domain,verdict,detail,ace,state,expires,confirmed,drops,score"));
        QVERIFY(
            run.out.contains(QStringLiteral("caf\u00e9.com,taken,Registered,xn--caf-dma.com,,2030-08-13,,,")));
        QVERIFY(run.out.contains(QStringLiteral("freeabc.com,free,Mid Profile,freeabc.com,,,rdap,,") + freeabcScore));
        QVERIFY(run.out.contains(
            QStringLiteral("dropzone.com,taken,Registered,dropzone.com,redemptionPeriod,2030-08-13,,") +
            brisquel::test::fakeDropWindow() + QLatin1Char(',')));
        QVERIFY(m_server->queries().contains(QStringLiteral("xn--caf-dma.com")));
        QCOMPARE(rdap.queries(), QStringList{QStringLiteral("freeabc.com")});

        // Over RDAP: its own "not found" counts as confirmed, its record gives the dates; the
        // dropping name is listed once, however often it is found.
        run = cli(csv + QStringList{QStringLiteral("--rdap"), QStringLiteral("--recheck")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("freeabc.com,free,Mid Profile,freeabc.com,,,rdap,,") + freeabcScore));
        QVERIFY(run.out.contains(
            QStringLiteral("dropzone.com,taken,Registered,dropzone.com,redemptionPeriod,2031-05-01,,") +
            brisquel::test::fakeDropWindow() + QLatin1Char(',')));
        QCOMPARE(rdap.queries().size(), 4);
        QStringList dropping;
        QVERIFY(TextFile::readLines(m_home->filePath(QStringLiteral("Dropping.txt")), &dropping));
        QCOMPARE(dropping, QStringList{QStringLiteral("dropzone.com\tredemptionPeriod\t2030-08-13\t") +
                                       brisquel::test::fakeDropWindow()});
        QVERIFY2(run.err.contains(QLatin1String("1 taken names are about to drop")), qPrintable(run.err));

        run = cli(QStringList{QStringLiteral("search"), QStringLiteral("--list"), list,
                              QStringLiteral("--start"), QStringLiteral("1"), QStringLiteral("--format"),
                              QStringLiteral("json"), QStringLiteral("--no-confirm")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(rdap.queries().size(), 4);
        QHash<QString, QJsonObject> byName;
        for (const QString& line : std::as_const(run.out)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            byName.insert(object.value(QStringLiteral("domain")).toString(), object);
        }
        QCOMPARE(byName.value(QStringLiteral("freeabc.com")).value(QStringLiteral("confirmed")).toString(),
                 QStringLiteral("-"));
        const QJsonObject drop = byName.value(QStringLiteral("dropzone.com"));
        QCOMPARE(drop.value(QStringLiteral("state")).toString(), QStringLiteral("redemptionPeriod"));
        QCOMPARE(drop.value(QStringLiteral("expires")).toString(), QStringLiteral("2030-08-13"));
        QVERIFY(drop.value(QStringLiteral("confirmed")).isNull());
        QCOMPARE(drop.value(QStringLiteral("drops")).toString(), brisquel::test::fakeDropWindow());
    }

    void dnsSettlesDelegatedNames()
    {
        FakeDnsServer dns;
        QVERIFY(dns.listen());
        dns.addDelegated(QStringLiteral("takenone.com"));
        const QString list = writeList("takenone.com\r\nfreeone.com\r\n");
        const QStringList search = {
            QStringLiteral("search"), QStringLiteral("--list"),  list,   QStringLiteral("--start"),
            QStringLiteral("1"),      QStringLiteral("--proxy"), proxy()};
        const Run run = cli(search + QStringList{QStringLiteral("--dns"), dns.address()});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.size(), 2);
        QCOMPARE(m_server->queries(), QStringList{QStringLiteral("freeone.com")});
        QVERIFY2(run.err.contains(QStringLiteral("DNS settled 1 of the taken names")), qPrintable(run.err));
        QCOMPARE(cli(search + QStringList{QStringLiteral("--dns"), dns.address(), QStringLiteral("--no-dns")})
                     .exitCode,
                 2);
        QCOMPARE(cli(search + QStringList{QStringLiteral("--dns"), QStringLiteral("dns.example")}).exitCode,
                 2);
    }

    void watchReportsWhatChangedSinceTheLastRound()
    {
        const QStringList watch{QStringLiteral("watch"), QStringLiteral("--proxy"), proxy(),
                                QStringLiteral("--no-dns")};
        const Run none = cli(watch);
        QCOMPARE(none.exitCode, 0);
        QVERIFY2(none.err.contains(QStringLiteral("no saved names")), qPrintable(none.err));

        TextFile::writeText(m_home->filePath(QStringLiteral("Remembered.txt")),
                            "slipping.com\r\nsliding.com\r\nrenewed.com\r\nsteady.com\r\n");
        const QString settingsPath = m_home->filePath(QStringLiteral("settings.ini"));
        const QString position = QStringLiteral("Velmorra/Settings/CustWordNum");
        QSettings(settingsPath, QSettings::IniFormat).setValue(position, QStringLiteral("7"));
        // The first round has nothing to compare with: it records.
        const Run first = cli(watch);
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.out, QStringList());
        QVERIFY2(
            first.err.contains(QStringLiteral("Watched 4 saved names: 0 came free, 0 started dropping, 0 "
                                              "expiry date moved, 0 unanswered.")),
            qPrintable(first.err));

        m_server->addFreeName(QStringLiteral("slipping.com"));
        const QByteArray sliding = FakeWhoisServer::registeredAnswer(QStringLiteral("sliding.com"));
        m_server->setAnswerFor(QStringLiteral("sliding.com"),
                               QByteArray(sliding).replace("clientDeleteProhibited", "pendingDelete"));
        const QByteArray renewed = FakeWhoisServer::registeredAnswer(QStringLiteral("renewed.com"));
        m_server->setAnswerFor(QStringLiteral("renewed.com"),
                               QByteArray(renewed).replace("2030-08-13", "2031-08-13"));
        const Run second = cli(watch);
        QCOMPARE(second.exitCode, 0);
        QStringList lines = second.out;
        lines.sort();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("came free: slipping.com (taken when checked on %1)").arg(today),
                              QStringLiteral("expiry moved: renewed.com 2030-08-13 -> 2031-08-13"),
                              QStringLiteral("started dropping: sliding.com (pendingDelete, expires "
                                             "2030-08-13)")}));
        QVERIFY2(
            second.err.contains(QStringLiteral("Watched 4 saved names: 1 came free, 1 started dropping, 1 "
                                               "expiry date moved, 0 unanswered.")),
            qPrintable(second.err));

        // Nothing new since: only the csv header.
        const Run third = cli(watch + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(third.exitCode, 0);
        QCOMPARE(third.out, QStringList{QStringLiteral("kind,name,before,after")});

        // The watch keeps out of the user's search: no result file, the same resume position.
        for (const char* file : {"LowProfile.txt", "MidProfile.txt", "HighProfile.txt", "Dropping.txt"}) {
            QStringList found;
            TextFile::readLines(m_home->filePath(QLatin1String(file)), &found);
            QVERIFY2(found.isEmpty(), file);
        }
        QSettings settings(settingsPath, QSettings::IniFormat);
        QCOMPARE(settings.value(position).toString(), QStringLiteral("7"));
        QVERIFY(!settings.contains(QStringLiteral("Velmorra/Settings/CustListFile")));
        brisquel::HistoryReader history(m_home->filePath(QStringLiteral("history.sqlite")));
        QString error;
        QVERIFY2(history.open(&error), qPrintable(error));
        QStringList kinds;
        for (const brisquel::WatchChange& change : history.changes())
            kinds << change.kind + QLatin1Char(' ') + change.ascii;
        kinds.sort();
        QCOMPARE(kinds, (QStringList{QStringLiteral("came-free slipping.com"),
                                     QStringLiteral("expiry-moved renewed.com"),
                                     QStringLiteral("started-dropping sliding.com")}));
        QCOMPARE(history.rows({}).size(), 12);
    }

    void extractPrintsCandidateNames()
    {
        const QString page = m_home->filePath(QStringLiteral("page.html"));
        QVERIFY(TextFile::writeText(
            page, "<a href=\"http://www.example.com/a\">x</a> <a href=http://shop.sample.com/>y</a>"
                  "<p>Mail info@mailhost.com</p>"));
        const Run harvest = cli({QStringLiteral("extract"), page});
        QCOMPARE(harvest.exitCode, 0);
        QCOMPARE(harvest.out, (QStringList{QStringLiteral("example.com"), QStringLiteral("sample.com")}));
        const Run browse = cli({QStringLiteral("extract"), QStringLiteral("--browser"), page});
        QCOMPARE(browse.exitCode, 0);
        QVERIFY(browse.out.contains(QStringLiteral("mailhost.com")));
        QCOMPARE(cli({QStringLiteral("extract"), m_home->filePath(QStringLiteral("none.html"))}).exitCode, 2);
    }

    void everyCommandHelpsAndSaysWhatIsWrong()
    {
        // Each command's own usage on standard output.
        for (const QString& command :
             {QStringLiteral("search"), QStringLiteral("watch"), QStringLiteral("history"),
              QStringLiteral("generate"), QStringLiteral("extract"), QStringLiteral("verdict")}) {
            for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
                const Run run = cli({command, help});
                QCOMPARE(run.exitCode, 0);
                QVERIFY2(run.out.value(0).startsWith(QStringLiteral("Usage: brisquel-cli ") + command),
                         qPrintable(command + QLatin1Char(' ') + help + QLatin1Char(' ') + run.err));
            }
        }
        const Run topic = cli({QStringLiteral("help"), QStringLiteral("extract")});
        QCOMPARE(topic.exitCode, 0);
        QVERIFY(topic.out.value(0).startsWith(QStringLiteral("Usage: brisquel-cli extract")));
        // What each command does, a line each.
        const Run usage = cli({QStringLiteral("--help")});
        QCOMPARE(usage.exitCode, 0);
        QVERIFY(usage.out.contains(QStringLiteral(
            "  watch     check the saved names once and print what changed since the last check")));

        const Run typo = cli({QStringLiteral("serch"), QStringLiteral("--list"), QStringLiteral("a.txt")});
        QCOMPARE(typo.exitCode, 2);
        QVERIFY(typo.out.isEmpty());
        QVERIFY2(typo.err.startsWith(QStringLiteral(
                     "brisquel-cli: unknown command 'serch'; did you mean 'search'?\nUsage: ")),
                 qPrintable(typo.err));

        const Run type =
            cli({QStringLiteral("search"), QStringLiteral("--type"), QStringLiteral("nonsense")});
        QCOMPARE(type.exitCode, 2);
        QVERIFY2(type.err.contains(QStringLiteral("the types are \"Generate names\"")) &&
                     type.err.contains(QStringLiteral("\"All Four Letter\"")),
                 qPrintable(type.err));

        const Run version = cli({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringList{QStringLiteral("Brisquel ") + brisquel::AppInfo::version()});
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(brisquel::AppInfo::version())
                    .hasMatch());
    }

    // JSON Lines as "jsonl" (and "json", as scripts know it), or one JSON array; the same objects.
    void jsonLinesOrOneArray()
    {
        const QString list = writeList("freeabc.com\r\ntaken.com\r\n");
        const QStringList search =
            searchOf(list) + QStringList{QStringLiteral("--start"), QStringLiteral("1")};
        const auto objectsOf = [](const QStringList& lines) {
            QStringList objects;
            for (const QString& line : lines) {
                const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
                objects << object.value(QStringLiteral("domain")).toString() + QLatin1Char('=') +
                               object.value(QStringLiteral("verdict")).toString();
            }
            objects.sort();
            return objects;
        };
        const QStringList expected{QStringLiteral("freeabc.com=free"), QStringLiteral("taken.com=taken")};
        for (const QString& format : {QStringLiteral("jsonl"), QStringLiteral("json")}) {
            const Run run = cli(search + QStringList{QStringLiteral("--format"), format});
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(objectsOf(run.out), expected);
        }
        const Run array = cli(search + QStringList{QStringLiteral("--format"), QStringLiteral("json-array")});
        QCOMPARE(array.exitCode, 0);
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(array.out.join(QLatin1Char('\n')).toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isArray(),
                 qPrintable(array.out.join(QLatin1Char('\n'))));
        QStringList objects;
        for (const QJsonValue& value : document.array())
            objects << QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        QCOMPARE(objectsOf(objects), expected);

        // The history's array too, and an empty one when nothing matches.
        const Run history =
            cli({QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json-array")});
        QCOMPARE(history.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(history.out.join(QLatin1Char('\n')).toUtf8()).array().size(), 4);
        const Run none =
            cli({QStringLiteral("history"), QStringLiteral("--format"), QStringLiteral("json-array"),
                 QStringLiteral("--name"), QStringLiteral("nothing*")});
        QCOMPARE(none.out, QStringList{QStringLiteral("[]")});
    }

    // On a terminal the progress bar gives way to each result and each message, ends at the
    // list's last entry, and the summary comes below it.
    void theProgressBarKeepsOutOfTheResults()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script (util-linux) is not installed");
        m_server->setDelayMs(30);
        const QString list = writeList(numberedNames(40));
        const Run run =
            cliOnTerminal(searchOf(list) + QStringList{QStringLiteral("--start"), QStringLiteral("1")});
        QCOMPARE(run.exitCode, 0);
        // What the terminal shows of each line: what follows its last carriage return.
        QStringList shown;
        for (QString line : run.out) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            shown << line.mid(line.lastIndexOf(QLatin1Char('\r')) + 1).remove(QStringLiteral("\033[K"));
        }
        QCOMPARE(shown.filter(QRegularExpression(QStringLiteral("^taken name\\d+\\.com$"))).size(), 40);
        const qsizetype summary = shown.indexOf(QRegularExpression(QStringLiteral("Checked 40 names .*")));
        QVERIFY2(summary > 0, qPrintable(shown.join(QLatin1Char('\n'))));
        QVERIFY2(
            shown.at(summary - 1)
                .startsWith(QStringLiteral("[") + QString(30, QLatin1Char('#')) + QStringLiteral("] 40/40 ")),
            qPrintable(shown.at(summary - 1)));
        // Nothing glued to a bar, on any line.
        for (const QString& line : std::as_const(shown))
            QVERIFY2(!line.startsWith(QLatin1Char('[')) || !line.contains(QLatin1String(".com")),
                     qPrintable(line));
        QVERIFY(run.out.join(QString()).contains(QStringLiteral("\r\033[K")));
    }

private:
    QString program() const { return QStringLiteral(BRISQUEL_CLI); }
    QString proxy() const { return QStringLiteral("127.0.0.1:%1").arg(m_server->port()); }
    // A search of the list that asks the fake server only.
    QStringList searchOf(const QString& list) const
    {
        return {QStringLiteral("search"), QStringLiteral("--list"), list, QStringLiteral("--proxy"), proxy()};
    }

    // "name1.com" to "nameN.com", a line each.
    static QByteArray numberedNames(int count)
    {
        QByteArray bytes;
        for (int i = 1; i <= count; ++i)
            bytes += "name" + QByteArray::number(i) + ".com\r\n";
        return bytes;
    }

    // The search of the list, running beside the test (whose event loop the fake server needs).
    void startSearch(QProcess* process, const QString& list)
    {
        process->start(program(), searchOf(list) + QStringList{QStringLiteral("--home"), m_home->path()});
        QVERIFY(process->waitForStarted());
    }

    // The search of the list against a slow server, stopped with Ctrl-C once it is well under way.
    void interruptSearch(QProcess* process, const QString& list)
    {
        m_server->setDelayMs(50);
        startSearch(process, list);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(m_server->queries().size() > 60);
        ::kill(pid_t(process->processId()), SIGINT);
        QTRY_VERIFY(process->state() == QProcess::NotRunning);
    }

    QString writeList(const QByteArray& bytes)
    {
        const QString path = m_home->filePath(QStringLiteral("list.txt"));
        TextFile::writeText(path, bytes);
        return path;
    }

    // outFile: where standard output goes instead of being read.
    Run cli(QStringList arguments, const QString& outFile = QString(), const QString& workingDir = QString())
    {
        arguments << QStringLiteral("--home") << m_home->path();
        return runProcess(program(), arguments, outFile, workingDir);
    }

    // The program on a terminal of its own (script(1) makes one): standard output and error both go
    // there, and come back as `out`, a line each with its carriage returns and escapes as written.
    Run cliOnTerminal(QStringList arguments)
    {
        arguments.prepend(program());
        arguments << QStringLiteral("--home") << m_home->path();
        QStringList quoted;
        for (const QString& argument : std::as_const(arguments))
            quoted << QLatin1Char('\'') +
                          QString(argument).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                          QLatin1Char('\'');
        Run run =
            runProcess(QStringLiteral("script"),
                       {QStringLiteral("-qefc"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
        return run;
    }

    Run runProcess(const QString& name, const QStringList& arguments, const QString& outFile = QString(),
                   const QString& workingDir = QString())
    {
        QProcess process;
        if (!outFile.isEmpty())
            process.setStandardOutputFile(outFile);
        if (!workingDir.isEmpty())
            process.setWorkingDirectory(workingDir);
        process.start(name, arguments);
        Run run;
        // The fake server lives in this process: keep the event loop turning while the program runs.
        if (!process.waitForStarted())
            return run;
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000)
            QTest::qWait(10);
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out =
            QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeWhoisServer> m_server;
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
