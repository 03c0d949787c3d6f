#pragma once

#include "engine/lookup/proxy_list.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QTcpSocket;
class QTimer;

namespace brisquel {

// Tries each network proxy at once by connecting through it to one server (a WHOIS server, say)
// and reports how each did, for Setup's Test button. A proxy that works but cannot reach the
// server is told apart from one that does not work at all. Reports never hold a password.
class ProxyTester : public QObject
{
    Q_OBJECT
public:
    struct Report
    {
        QString proxy;           // its masked name
        bool proxyWorks = false; // the proxy took the connection (and the login)
        bool reached = false;    // and connected to the server
        qint64 ms = 0;
        QString text; // "socks5://alice:***@host:1080: works (35 ms)"
    };

    explicit ProxyTester(QObject* parent = nullptr);
    ~ProxyTester() override;

    // Replaces a test still running.
    void start(const QList<ProxyEntry>& proxies, const QString& host, quint16 port);
    void cancel();
    bool isRunning() const { return m_pending > 0; }
    QList<Report> reports() const { return m_reports; }

Q_SIGNALS:
    void tested(int index, const brisquel::ProxyTester::Report& report);
    void finished();

private:
    struct Probe;
    void conclude(int index, bool proxyWorks, bool reached, const QString& why);

    static constexpr int TimeoutMs = 10000;
    QString m_target;
    std::vector<std::unique_ptr<Probe>> m_probes;
    QList<Report> m_reports;
    int m_pending = 0;
};

} // namespace brisquel
