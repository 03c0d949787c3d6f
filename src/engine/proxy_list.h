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
};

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
};

} // namespace brisquel
