#include "network_proxies_box.h"

#include "engine/lookup/proxy_list.h"
#include "engine/lookup/proxy_tester.h"
#include "setup_widgets.h"
#include "ui/file_dialog.h"
#include "ui/wrapping_label.h"
#include "whois_config/extension_settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brisquel {

NetworkProxiesBox::NetworkProxiesBox(ExtensionSettings* settings, QWidget* parent)
    : QGroupBox(QStringLiteral("Network proxies"), parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("fraProxies"));
    m_useProxiesBox = setupCheckBox(
        QStringLiteral("Use network proxies"), "chkNetProxies",
        QStringLiteral("Send WHOIS and RDAP lookups out through the SOCKS5 or HTTP proxies listed in the "
                       "file, taking turns. Each proxy is its own address to the registries and gets its "
                       "own share of their limits, so a pool of three may ask up to three times as much, "
                       "never more per address. A proxy that fails rests while the others carry its "
                       "names. A pool does not hide that the lookups are automated. The DNS pre-check "
                       "goes out directly, so it is off unless a DNS server is set."),
        this);
    m_proxiesFileEdit = named(new QLineEdit(this), "txtProxies");
    m_proxiesFileEdit->setPlaceholderText(QString::fromLatin1(ProxyList::FileName));
    m_proxiesFileEdit->setToolTip(
        QStringLiteral("One proxy a line: socks5://HOST:PORT, socks5://USER:PASSWORD@HOST:PORT or "
                       "http://HOST:PORT; # starts a comment. A path without a folder is in the data "
                       "folder. Passwords are never shown: user:*** stands for them."));
    m_browseButton = namedButton(QStringLiteral("Browse..."), "cmdProxiesBrowse", nullptr, this);
    m_testButton = namedButton(
        QStringLiteral("Test"), "cmdProxiesTest",
        "Connect through each listed proxy to the WHOIS server of .com (of the \"proxy\" row while that "
        "one takes every lookup) and say how long it took or what failed. Nothing is asked.",
        this);
    m_results = named(new QPlainTextEdit(this), "txtProxyResults");
    m_results->setReadOnly(true);
    // Room for a few proxies' lines; more scroll.
    m_results->setFixedHeight(m_results->fontMetrics().lineSpacing() * 5 + 2 * m_results->frameWidth() + 8);
    m_problems = named(new WrappingLabel(QString(), this), "lblProxyProblems");
    QPalette warning = m_problems->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    m_problems->setPalette(warning);
    m_problems->hide();
    m_tester = new ProxyTester(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_useProxiesBox);
    fileRow->addWidget(namedLabel(QStringLiteral("File:"), "Label9", this));
    fileRow->addWidget(m_proxiesFileEdit, 1);
    fileRow->addWidget(m_browseButton);
    fileRow->addWidget(m_testButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(m_results);
    layout->addWidget(m_problems);

    connect(m_useProxiesBox, &QCheckBox::toggled, m_settings, &ExtensionSettings::setUseNetworkProxies);
    connect(m_useProxiesBox, &QCheckBox::toggled, this, &NetworkProxiesBox::showProxyFileProblems);
    connect(m_proxiesFileEdit, &QLineEdit::editingFinished, this, &NetworkProxiesBox::proxiesFileLeft);
    connect(m_browseButton, &QPushButton::clicked, this, &NetworkProxiesBox::browseProxiesFile);
    connect(m_testButton, &QPushButton::clicked, this, &NetworkProxiesBox::testProxies);
    connect(m_tester, &ProxyTester::tested, this,
            [this](int, const ProxyTester::Report& report) { m_results->appendPlainText(report.text); });
    connect(m_tester, &ProxyTester::finished, this, [this] { m_testButton->setEnabled(true); });

    m_useProxiesBox->setChecked(m_settings->useNetworkProxies());
    m_proxiesFileEdit->setText(m_settings->proxiesFile());
    showProxyFileProblems();
}

QList<QWidget*> NetworkProxiesBox::tabOrder() const
{
    return {m_useProxiesBox, m_proxiesFileEdit, m_browseButton, m_testButton, m_results};
}

void NetworkProxiesBox::showProxyFileProblems()
{
    QStringList problems;
    if (m_useProxiesBox->isChecked())
        ProxyList::loadForUse(m_settings->proxiesFilePath(), &problems);
    m_problems->setText(problems.join(QLatin1Char('\n')));
    m_problems->setVisible(!problems.isEmpty());
}

void NetworkProxiesBox::proxiesFileLeft()
{
    const QString path = m_proxiesFileEdit->text().trimmed();
    if (path != m_settings->proxiesFile())
        m_settings->setProxiesFile(path);
    showProxyFileProblems();
}

void NetworkProxiesBox::browseProxiesFile()
{
    const QString chosen = FileDialog::getOpenFileName(window(), QStringLiteral("Network proxies"),
                                                       m_settings->proxiesFilePath(),
                                                       QStringLiteral("Text files (*.txt);;All files (*)"));
    if (chosen.isEmpty())
        return;
    m_proxiesFileEdit->setText(chosen);
    proxiesFileLeft();
}

void NetworkProxiesBox::testProxies()
{
    proxiesFileLeft();
    m_results->clear();
    QString error;
    const ProxyList list = ProxyList::load(m_settings->proxiesFilePath(), &error);
    for (const QString& line : error.isEmpty() ? list.problems : QStringList{error})
        m_results->appendPlainText(line);
    const auto [host, port] = m_settings->proxyTestTarget();
    if (list.isEmpty()) {
        if (error.isEmpty())
            m_results->appendPlainText(QStringLiteral("No proxies listed."));
        return;
    }
    if (host.isEmpty()) {
        m_results->appendPlainText(QStringLiteral("No enabled WHOIS server to connect to."));
        return;
    }
    m_results->appendPlainText(
        QStringLiteral("Connecting to %1:%2 through %3 %4...")
            .arg(host)
            .arg(port)
            .arg(list.proxies.size())
            .arg(list.proxies.size() == 1 ? QStringLiteral("proxy") : QStringLiteral("proxies")));
    m_testButton->setEnabled(false);
    m_tester->start(list.proxies, host, port);
}

} // namespace brisquel
