#include "settings_window.h"

#include "engine/dns/dns_precheck.h"
#include "engine/lookup/proxy_list.h"
#include "engine/lookup/proxy_tester.h"
#include "file_dialog.h"
#include "message_box.h"
#include "support/app_info.h"
#include "whois_config/extension_settings.h"
#include "widget_helpers.h"
#include "wrapping_label.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brisquel {

namespace {

QCheckBox* checkBox(const QString& caption, const char* name, const QString& tip, QWidget* parent)
{
    auto* box = named(new QCheckBox(caption, parent), name);
    box->setToolTip(tip);
    return box;
}

RegistrarsDisplayRow rowOf(const QTreeWidgetItem* item)
{
    return {item->text(0), item->text(1), item->text(2), item->text(3)}; // the Limit column is no field
}

// The choices of what a double-click on a name opens, by their place in the box.
enum DoubleClickChoice
{
    OpensPurchasePage,
    OpensWhoisRecord
};

} // namespace

SettingsWindow::SettingsWindow(ExtensionSettings* settings, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Domain extension settings"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    arrange();

    connect(m_extensionList, &QTreeWidget::itemClicked, this, &SettingsWindow::onRowClicked);
    connect(m_extensionList->header(), &QHeaderView::sectionClicked, this, &SettingsWindow::sortByColumn);
    connect(m_saveButton, &QPushButton::clicked, this, &SettingsWindow::saveRow);
    connect(m_toggleButton, &QPushButton::clicked, this, &SettingsWindow::toggleRow);
    connect(m_deleteButton, &QPushButton::clicked, this, &SettingsWindow::deleteSelected);
    connect(m_newExtensionButton, &QPushButton::clicked, this, &SettingsWindow::newExtension);
    connect(m_restoreDefaultsButton, &QPushButton::clicked, this, &SettingsWindow::restoreDefaults);
    connect(m_saveLimitButton, &QPushButton::clicked, this, &SettingsWindow::saveLimit);
    connect(m_proxyBox, &QCheckBox::toggled, m_settings, &ExtensionSettings::setUseProxy);
    connect(m_rdapBox, &QCheckBox::toggled, m_settings, &ExtensionSettings::setPreferRdap);
    connect(m_dnsBox, &QCheckBox::toggled, m_settings, &ExtensionSettings::setCheckDnsFirst);
    connect(m_confirmBox, &QCheckBox::toggled, m_settings, &ExtensionSettings::setConfirmFree);
    connect(m_historyDaysBox, &QSpinBox::valueChanged, m_settings, &ExtensionSettings::setHistoryDays);
    connect(m_watchHoursBox, &QSpinBox::valueChanged, m_settings, &ExtensionSettings::setWatchHours);
    connect(m_checkSavedNowButton, &QPushButton::clicked, this, &SettingsWindow::checkSavedNamesNowRequested);
    connect(m_doubleClickBox, &QComboBox::activated, m_settings,
            [this](int choice) { m_settings->setPurchaseOnDoubleClick(choice == OpensPurchasePage); });
    connect(m_dnsServerEdit, &QLineEdit::editingFinished, this, &SettingsWindow::dnsServerLeft);
    connect(m_defaultExtensionEdit, &QLineEdit::textEdited, m_settings,
            &ExtensionSettings::setDefaultExtension);
    connect(m_defaultExtensionEdit, &QLineEdit::editingFinished, this, &SettingsWindow::defaultExtensionLeft);
    connect(m_netProxiesBox, &QCheckBox::toggled, m_settings, &ExtensionSettings::setUseNetworkProxies);
    connect(m_netProxiesBox, &QCheckBox::toggled, this, &SettingsWindow::showProxyFileProblems);
    connect(m_proxiesFileEdit, &QLineEdit::editingFinished, this, &SettingsWindow::proxiesFileLeft);
    connect(m_browseProxiesButton, &QPushButton::clicked, this, &SettingsWindow::browseProxiesFile);
    connect(m_testProxiesButton, &QPushButton::clicked, this, &SettingsWindow::testProxies);
    connect(m_proxyTester, &ProxyTester::tested, this,
            [this](int, const ProxyTester::Report& report) { m_proxyResults->appendPlainText(report.text); });
    connect(m_proxyTester, &ProxyTester::finished, this, [this] { m_testProxiesButton->setEnabled(true); });

    fillExtensionList();
    m_proxyBox->setChecked(m_settings->useProxy());
    m_rdapBox->setChecked(m_settings->preferRdap());
    m_dnsBox->setChecked(m_settings->checkDnsFirst());
    m_confirmBox->setChecked(m_settings->confirmFree());
    m_historyDaysBox->setValue(m_settings->historyDays());
    m_watchHoursBox->setValue(m_settings->watchHours());
    m_doubleClickBox->setCurrentIndex(m_settings->purchaseOnDoubleClick() ? OpensPurchasePage
                                                                          : OpensWhoisRecord);
    m_dnsServerEdit->setText(m_settings->dnsServer());
    m_defaultExtensionEdit->setText(m_settings->defaultExtension());
    m_netProxiesBox->setChecked(m_settings->useNetworkProxies());
    m_proxiesFileEdit->setText(m_settings->proxiesFile());
    showProxyFileProblems();
}

void SettingsWindow::buildControls()
{
    m_extensionList = named(new QTreeWidget(this), "lstDomains");
    m_extensionList->setHeaderLabels({QStringLiteral("Extension"), QStringLiteral("Server"),
                                      QStringLiteral("Port"), QStringLiteral("Status"),
                                      QStringLiteral("Limit")});
    m_extensionList->setRootIsDecorated(false);
    m_extensionList->setUniformRowHeights(true);
    m_extensionList->setAllColumnsShowFocus(true);
    m_extensionList->header()->setSectionsClickable(true);
    // Each column as wide as its widest usual value and its caption; the limit takes the rest.
    const QFontMetrics metrics = m_extensionList->fontMetrics();
    const auto widthFor = [&metrics](std::initializer_list<const char*> samples) {
        int widest = 0;
        for (const char* sample : samples)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(sample)));
        return widest + 2 * metrics.averageCharWidth();
    };
    m_extensionList->setColumnWidth(0, widthFor({"Extension", "co.uk"}));
    m_extensionList->setColumnWidth(1, widthFor({"whois.verisign-grs.com"}));
    m_extensionList->setColumnWidth(2, widthFor({"Port", "43"}));
    m_extensionList->setColumnWidth(3, widthFor({"Status", "Enabled", "Disabled"}));

    m_limitEdit = named(new QLineEdit(this), "txtLimit");
    // A hint, not a value: an empty limit is the default pacing, learned from the answers.
    m_limitEdit->setPlaceholderText(QStringLiteral("default (learned)"));
    m_limitEdit->setToolTip(
        QStringLiteral("How hard the server of this row may be asked, e.g. rate=5/s connections=2 "
                       "daily=1000; empty: the default, learned from its answers."));
    m_saveLimitButton = namedButton(QStringLiteral("Save Limit"), "cmdLimit", nullptr, this);
    m_limitSaved = named(new WrappingLabel(QString(), this), "lblLimitSaved");
    m_extensionEdit = named(new QLineEdit(this), "txtExt");
    m_serverEdit = named(new QLineEdit(this), "txtServer");
    m_serverEdit->setToolTip(QStringLiteral("A WHOIS host name, or an RDAP base URL such as "
                                            "https://rdap.nic.example/ (the port is then not used)"));
    m_portEdit = named(new QLineEdit(this), "txtPort");
    m_saveButton = namedButton(QStringLiteral("Add/Save"), "cmdSave", nullptr, this);
    m_toggleButton = namedButton(QStringLiteral("Enable/Disable"), "cmdToggle", nullptr, this);
    m_deleteButton = namedButton(QStringLiteral("Delete Selected"), "Command2", nullptr, this);
    m_newExtensionButton = namedButton(QStringLiteral("New Extension"), "Command1", nullptr, this);
    m_restoreDefaultsButton = namedButton(QStringLiteral("Restore Defaults"), "Command3", nullptr, this);
    m_proxyBox =
        checkBox(QStringLiteral("Use the server entered under the extension \"proxy\" for all whois lookups"),
                 "chkProxy", QString(), this);
    m_rdapBox =
        checkBox(QStringLiteral("Prefer RDAP where the registry offers it"), "chkRdap",
                 QStringLiteral("Ask every extension that rdap-dns.json lists over RDAP (HTTPS) instead "
                                "of WHOIS. Without it, RDAP is asked only where a WHOIS server gives no "
                                "answer."),
                 this);
    m_confirmBox =
        checkBox(QStringLiteral("Confirm free names over RDAP"), "chkConfirm",
                 QStringLiteral("Ask the registry's RDAP service about each name its WHOIS server "
                                "calls free, before filing it: a name RDAP knows goes to Registered."),
                 this);
    m_dnsBox = checkBox(QStringLiteral("Check DNS first"), "chkDns",
                        QStringLiteral("Ask DNS for each name's name servers before its registry: a name the "
                                       "DNS delegates is taken, and costs no registry query."),
                        this);
    m_historyDaysBox = named(new QSpinBox(this), "txtHistoryDays");
    m_historyDaysBox->setRange(0, 3650);
    m_historyDaysBox->setSuffix(QStringLiteral(" days"));
    connect(m_historyDaysBox, &QSpinBox::valueChanged, m_historyDaysBox, [box = m_historyDaysBox](int days) {
        box->setSuffix(days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
    });
    m_historyDaysBox->setSpecialValueText(QStringLiteral("never"));
    m_historyDaysBox->setToolTip(
        QStringLiteral("A name found taken within these days is filed as taken from the history, "
                       "without asking its registry again, unless it was about to drop or its expiry "
                       "date has passed. Free and unanswered names are always asked again."));
    m_watchHoursBox = named(new QSpinBox(this), "txtWatchHours");
    m_watchHoursBox->setRange(0, 24 * 365);
    m_watchHoursBox->setSuffix(QStringLiteral(" hours"));
    // "1 hour", not "1 hours".
    connect(m_watchHoursBox, &QSpinBox::valueChanged, m_watchHoursBox, [box = m_watchHoursBox](int hours) {
        box->setSuffix(hours == 1 ? QStringLiteral(" hour") : QStringLiteral(" hours"));
    });
    m_watchHoursBox->setSpecialValueText(QStringLiteral("never"));
    m_watchHoursBox->setToolTip(
        QStringLiteral("While Brisquel runs, the Saved Domains are checked this often; a name that "
                       "came free, started to drop or got a new expiry date is announced."));
    m_checkSavedNowButton = namedButton(QStringLiteral("Check saved names now"), "btnCheckSavedNow",
                                        "Check every name of Saved Domains now, without waiting for "
                                        "the interval.",
                                        this);
    m_doubleClickBox = named(new QComboBox(this), "cmbDoubleClick");
    m_doubleClickBox->insertItem(OpensPurchasePage, QStringLiteral("its registrar's purchase page"));
    m_doubleClickBox->insertItem(OpensWhoisRecord, QStringLiteral("its WHOIS record"));
    m_doubleClickBox->setToolTip(QStringLiteral("What a double-click on a name in a result list opens. "
                                                "Right-click a name for both."));
    m_dnsServerEdit = named(new QLineEdit(this), "txtDns");
    m_dnsServerEdit->setPlaceholderText(QStringLiteral("the system's resolver"));
    m_dnsServerEdit->setToolTip(
        QStringLiteral("An IP address, optionally with a port: 9.9.9.9, 127.0.0.1:5353, "
                       "[::1]:53. Empty: the system's resolver."));
    m_defaultExtensionEdit = named(new QLineEdit(this), "txtDefault");
    m_defaultExtensionEdit->setMaximumWidth(90);
    m_proxyTester = new ProxyTester(this);
    // A hint must be read whole: the fields are at least as wide as the hint they show when empty.
    for (QLineEdit* field : {m_limitEdit, m_dnsServerEdit})
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(field->placeholderText()) +
                               4 * field->fontMetrics().averageCharWidth());
}

void SettingsWindow::arrange()
{
    auto* fields = new QGridLayout;
    struct Row
    {
        const char* caption;
        const char* labelName;
        QLineEdit* field;
    };
    const Row rows[] = {{"Extension:", "Label1", m_extensionEdit},
                        {"Whois Server:", "Label2", m_serverEdit},
                        {"Port:", "Label3", m_portEdit},
                        {"Limit:", "Label7", m_limitEdit}};
    for (int i = 0; i < int(std::size(rows)); ++i) {
        fields->addWidget(namedLabel(QString::fromLatin1(rows[i].caption), rows[i].labelName, this), i, 0);
        fields->addWidget(rows[i].field, i, 1);
    }

    auto* editColumn = new QVBoxLayout;
    editColumn->addLayout(fields);
    for (QPushButton* button : {m_saveButton, m_saveLimitButton, m_toggleButton, m_deleteButton,
                                m_newExtensionButton, m_restoreDefaultsButton}) {
        editColumn->addWidget(button);
        if (button == m_saveLimitButton)
            editColumn->addWidget(m_limitSaved);
    }
    editColumn->addStretch(1);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(namedLabel(QStringLiteral("Enabled/Disabled Extensions:"), "Label4", this));
    listColumn->addWidget(m_extensionList, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(listColumn, 3);
    top->addLayout(editColumn, 2);

    auto* defaults = new QHBoxLayout;
    defaults->addWidget(
        named(new WrappingLabel(QStringLiteral("Use the following extension in wordlist searches "
                                               "or if no extension is present in the domain:"),
                                this),
              "Label6"),
        1);
    defaults->addWidget(namedLabel(QStringLiteral("Default Extension:"), "Label5", this));
    defaults->addWidget(m_defaultExtensionEdit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_proxyBox);
    layout->addWidget(m_rdapBox);
    layout->addWidget(m_confirmBox);
    auto* dnsRow = new QHBoxLayout;
    dnsRow->addWidget(m_dnsBox);
    dnsRow->addStretch(1);
    dnsRow->addWidget(namedLabel(QStringLiteral("DNS server:"), "Label8", this));
    dnsRow->addWidget(m_dnsServerEdit);
    layout->addLayout(dnsRow);
    auto* historyRow = new QHBoxLayout;
    historyRow->addWidget(
        namedLabel(QStringLiteral("Do not ask again names found taken within:"), "Label10", this));
    historyRow->addWidget(m_historyDaysBox);
    historyRow->addStretch(1);
    layout->addLayout(historyRow);
    auto* watchRow = new QHBoxLayout;
    watchRow->addWidget(namedLabel(QStringLiteral("Check saved domains every:"), "Label11", this));
    watchRow->addWidget(m_watchHoursBox);
    watchRow->addWidget(m_checkSavedNowButton);
    watchRow->addStretch(1);
    layout->addLayout(watchRow);
    auto* doubleClickRow = new QHBoxLayout;
    auto* doubleClickLabel = namedLabel(QStringLiteral("A double-click on a name opens:"), "Label12", this);
    doubleClickLabel->setBuddy(m_doubleClickBox);
    doubleClickRow->addWidget(doubleClickLabel);
    doubleClickRow->addWidget(m_doubleClickBox);
    doubleClickRow->addStretch(1);
    layout->addLayout(doubleClickRow);
    layout->addLayout(defaults);
    layout->addWidget(buildProxyBox());
    orderTabs();
    // No smaller minimum than the layout's own: squeezed, the fields of a row would vanish.
    resize(720, 660);
    // A wrapped label's height follows its width, which the first layout gives it; laid out again,
    // the window asks for the height the labels take at its width, not at a stand-in's (which made
    // it taller than a 768-pixel screen).
    layout->activate();
    for (WrappingLabel* label : findChildren<WrappingLabel*>())
        label->updateGeometry();
    layout->activate();
    resize(720, 660);
}

void SettingsWindow::orderTabs()
{
    const QList<QWidget*> order = {m_extensionList,
                                   m_extensionEdit,
                                   m_serverEdit,
                                   m_portEdit,
                                   m_limitEdit,
                                   m_saveButton,
                                   m_saveLimitButton,
                                   m_toggleButton,
                                   m_deleteButton,
                                   m_newExtensionButton,
                                   m_restoreDefaultsButton,
                                   m_proxyBox,
                                   m_rdapBox,
                                   m_confirmBox,
                                   m_dnsBox,
                                   m_dnsServerEdit,
                                   m_historyDaysBox,
                                   m_watchHoursBox,
                                   m_checkSavedNowButton,
                                   m_doubleClickBox,
                                   m_defaultExtensionEdit,
                                   m_netProxiesBox,
                                   m_proxiesFileEdit,
                                   m_browseProxiesButton,
                                   m_testProxiesButton,
                                   m_proxyResults};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

QGroupBox* SettingsWindow::buildProxyBox()
{
    auto* box = named(new QGroupBox(QStringLiteral("Network proxies"), this), "fraProxies");
    m_netProxiesBox = checkBox(
        QStringLiteral("Use network proxies"), "chkNetProxies",
        QStringLiteral("Send WHOIS and RDAP lookups out through the SOCKS5 or HTTP proxies listed in the "
                       "file, taking turns. Each proxy is its own address to the registries and gets its "
                       "own share of their limits, so a pool of three may ask up to three times as much, "
                       "never more per address. A proxy that fails rests while the others carry its "
                       "names. A pool does not hide that the lookups are automated. The DNS pre-check "
                       "goes out directly, so it is off unless a DNS server is set."),
        box);
    m_proxiesFileEdit = named(new QLineEdit(box), "txtProxies");
    m_proxiesFileEdit->setPlaceholderText(QString::fromLatin1(ProxyList::FileName));
    m_proxiesFileEdit->setToolTip(
        QStringLiteral("One proxy a line: socks5://HOST:PORT, socks5://USER:PASSWORD@HOST:PORT or "
                       "http://HOST:PORT; # starts a comment. A path without a folder is in the data "
                       "folder. Passwords are never shown: user:*** stands for them."));
    m_browseProxiesButton = namedButton(QStringLiteral("Browse..."), "cmdProxiesBrowse", nullptr, box);
    m_testProxiesButton = namedButton(
        QStringLiteral("Test"), "cmdProxiesTest",
        "Connect through each listed proxy to the WHOIS server of .com (of the \"proxy\" row while that "
        "one takes every lookup) and say how long it took or what failed. Nothing is asked.",
        box);
    m_proxyResults = named(new QPlainTextEdit(box), "txtProxyResults");
    m_proxyResults->setReadOnly(true);
    // Room for a few proxies' lines; more scroll.
    m_proxyResults->setFixedHeight(m_proxyResults->fontMetrics().lineSpacing() * 5 +
                                   2 * m_proxyResults->frameWidth() + 8);
    m_proxyProblems = named(new WrappingLabel(QString(), box), "lblProxyProblems");
    QPalette warning = m_proxyProblems->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    m_proxyProblems->setPalette(warning);
    m_proxyProblems->hide();

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_netProxiesBox);
    fileRow->addWidget(namedLabel(QStringLiteral("File:"), "Label9", box));
    fileRow->addWidget(m_proxiesFileEdit, 1);
    fileRow->addWidget(m_browseProxiesButton);
    fileRow->addWidget(m_testProxiesButton);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(fileRow);
    layout->addWidget(m_proxyResults);
    layout->addWidget(m_proxyProblems);
    return box;
}

void SettingsWindow::showProxyFileProblems()
{
    QStringList problems;
    if (m_netProxiesBox->isChecked())
        ProxyList::loadForUse(m_settings->proxiesFilePath(), &problems);
    m_proxyProblems->setText(problems.join(QLatin1Char('\n')));
    m_proxyProblems->setVisible(!problems.isEmpty());
}

void SettingsWindow::proxiesFileLeft()
{
    const QString path = m_proxiesFileEdit->text().trimmed();
    if (path != m_settings->proxiesFile())
        m_settings->setProxiesFile(path);
    showProxyFileProblems();
}

void SettingsWindow::browseProxiesFile()
{
    const QString chosen =
        FileDialog::getOpenFileName(this, QStringLiteral("Network proxies"), m_settings->proxiesFilePath(),
                                    QStringLiteral("Text files (*.txt);;All files (*)"));
    if (chosen.isEmpty())
        return;
    m_proxiesFileEdit->setText(chosen);
    proxiesFileLeft();
}

void SettingsWindow::testProxies()
{
    proxiesFileLeft();
    m_proxyResults->clear();
    QString error;
    const ProxyList list = ProxyList::load(m_settings->proxiesFilePath(), &error);
    for (const QString& line : error.isEmpty() ? list.problems : QStringList{error})
        m_proxyResults->appendPlainText(line);
    const auto [host, port] = m_settings->proxyTestTarget();
    if (list.isEmpty()) {
        if (error.isEmpty())
            m_proxyResults->appendPlainText(QStringLiteral("No proxies listed."));
        return;
    }
    if (host.isEmpty()) {
        m_proxyResults->appendPlainText(QStringLiteral("No enabled WHOIS server to connect to."));
        return;
    }
    m_proxyResults->appendPlainText(
        QStringLiteral("Connecting to %1:%2 through %3 %4...")
            .arg(host)
            .arg(port)
            .arg(list.proxies.size())
            .arg(list.proxies.size() == 1 ? QStringLiteral("proxy") : QStringLiteral("proxies")));
    m_testProxiesButton->setEnabled(false);
    m_proxyTester->start(list.proxies, host, port);
}

void SettingsWindow::fillExtensionList()
{
    m_extensionList->clear();
    QList<QTreeWidgetItem*> items;
    const ServerLimitsTable& limits = m_settings->serverLimits();
    for (const RegistrarsDisplayRow& row : m_settings->rows())
        items.append(new QTreeWidgetItem(QStringList(row)
                                         << ServerLimitsTable::describe(limits.limitsFor(row.value(1)))));
    m_extensionList->addTopLevelItems(items);
    if (m_sortColumn >= 0)
        m_extensionList->sortItems(m_sortColumn, m_sortOrder);
}

void SettingsWindow::onRowClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_extensionEdit->setText(item->text(0));
    m_serverEdit->setText(item->text(1));
    m_portEdit->setText(item->text(2));
    m_newRowEnabled = item->text(3) == RegistrarsFile::enabledStatus();
    m_limitEdit->setText(m_settings->serverLimits().textFor(item->text(1)));
}

void SettingsWindow::saveLimit()
{
    QString error;
    if (m_serverEdit->text().trimmed().isEmpty() ||
        !m_settings->saveServerLimit(m_serverEdit->text(), m_limitEdit->text(), &error)) {
        m_limitSaved->clear();
        showFailure(error.isEmpty() ? ExtensionSettings::invalidFieldsMessage() : error);
        return;
    }
    fillExtensionList();
    const QString server = m_serverEdit->text().trimmed();
    m_limitSaved->setText(
        QStringLiteral("Limit saved for %1: %2")
            .arg(server, ServerLimitsTable::describe(m_settings->serverLimits().limitsFor(server))));
}

void SettingsWindow::sortByColumn(int column)
{
    if (m_extensionList->topLevelItemCount() == 0)
        return;
    // One order for all columns: each click flips it, whichever column it is.
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    m_extensionList->sortItems(column, m_sortOrder);
    m_extensionList->header()->setSortIndicatorShown(true);
    m_extensionList->header()->setSortIndicator(column, m_sortOrder);
}

void SettingsWindow::saveRow()
{
    QString error;
    const bool saved = m_settings->saveRow(m_extensionEdit->text(), m_serverEdit->text(), m_portEdit->text(),
                                           m_newRowEnabled, &error);
    fillExtensionList();
    if (!saved)
        showFailure(error);
}

void SettingsWindow::toggleRow()
{
    QString error;
    bool toggled = true;
    if (QTreeWidgetItem* item = m_extensionList->currentItem(); item && item->isSelected())
        toggled = m_settings->toggleRow(rowOf(item), &error);
    fillExtensionList();
    if (!toggled)
        showFailure(error);
}

void SettingsWindow::deleteSelected()
{
    QTreeWidgetItem* item = m_extensionList->currentItem();
    if (!item || !item->isSelected())
        return;
    delete item;
    // The list as shown is the new file, in the order shown.
    QList<RegistrarsDisplayRow> rows;
    for (int i = 0; i < m_extensionList->topLevelItemCount(); ++i)
        rows.append(rowOf(m_extensionList->topLevelItem(i)));
    QString error;
    if (!m_settings->writeRows(rows, &error))
        showFailure(error);
    m_extensionEdit->clear();
    m_serverEdit->clear();
    m_portEdit->clear();
}

void SettingsWindow::newExtension()
{
    m_extensionEdit->clear();
    m_serverEdit->clear();
    m_portEdit->clear();
    m_extensionEdit->setFocus();
    m_newRowEnabled = true;
}

void SettingsWindow::restoreDefaults()
{
    QString error;
    const bool restored = m_settings->restoreDefaults(&error);
    fillExtensionList();
    if (!restored)
        showFailure(error);
}

void SettingsWindow::defaultExtensionLeft()
{
    const QString normalized = ExtensionSettings::normalizedDefaultExtension(m_defaultExtensionEdit->text());
    if (normalized != m_defaultExtensionEdit->text()) {
        m_defaultExtensionEdit->setText(normalized);
        m_settings->setDefaultExtension(normalized);
    }
}

void SettingsWindow::dnsServerLeft()
{
    const QString server = m_dnsServerEdit->text().trimmed();
    if (server == m_settings->dnsServer())
        return;
    QString error;
    if (!DnsPrecheck::isResolverAddress(server, &error)) {
        // The stored server stays; the field shows it again.
        m_dnsServerEdit->setText(m_settings->dnsServer());
        showFailure(error);
        return;
    }
    m_settings->setDnsServer(server);
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    defaultExtensionLeft();
    proxiesFileLeft();
    QWidget::closeEvent(event);
}

void SettingsWindow::showFailure(const QString& message)
{
    MessageBox::information(this, AppInfo::productTitle(), message);
}

} // namespace brisquel
