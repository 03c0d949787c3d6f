#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QString>

namespace brisquel {

// One network proxy lookups may go out through: SOCKS5 (with an optional user name and password)
// or HTTP CONNECT. Its password never leaves this object in text meant for people.
struct ProxyEntry
{
    QNetworkProxy::ProxyType type = QNetworkProxy::Socks5Proxy;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;

    // "socks5://user:***@host:port": how messages, logs and summaries name it.
    QString displayName() const;
    QNetworkProxy networkProxy() const;

    // "socks5://[user:pass@]host:port" or "http://host:port"; false with *error otherwise.
    static bool parse(const QString& text, ProxyEntry* entry, QString* error);

    friend bool operator==(const ProxyEntry&, const ProxyEntry&) = default;
};

// What a lookup failed of when its proxy, not the server behind it, failed: "proxy failed: WHY".
// Setup's test of the proxies and a search's messages both say it so, after the proxy's name.
QString proxyFailure(const QString& why);

// The proxies of a list file: one a line, '#' starting a comment; a bad line is reported (by its
// number, without its text, which may hold a password) and skipped.
struct ProxyList
{
    static constexpr auto FileName = "proxies.txt";
    // Some ten thousand proxies: more than any list of them, less than a device without end.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    QList<ProxyEntry> proxies;
    QStringList problems;

    bool isEmpty() const { return proxies.isEmpty(); }
    static ProxyList fromText(const QString& text, const QString& source);
    // *error when the file cannot be read or is larger than MaxFileBytes; its bad lines go to
    // problems.
    static ProxyList load(const QString& path, QString* error = nullptr);
    // The list for lookups to go out through, with what is wrong with it as the message log and
    // Setup tell it: a file that cannot be read, its bad lines, a list without a proxy.
    static ProxyList loadForUse(const QString& path, QStringList* problems);
};

} // namespace brisquel
