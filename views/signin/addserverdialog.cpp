/*
 * A modal dialog asks for a server name and address. Its add button accepts and its cancel button
 * rejects, and the caller reads both fields afterwards. The static usableAddress works apart from
 * the dialog: it trims the typed text and keeps it only when it is a host name (dotted digits also
 * fit this form) or a bracketed IPv6 address, each with an optional port from 1 to 65535.
 */
#include "views/signin/addserverdialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

AddServerDialog::AddServerDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("サーバーの追加"));
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName("serverNameEdit");
    m_addressEdit = new QLineEdit(this);
    m_addressEdit->setObjectName("serverAddressEdit");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("サーバー名:"), m_nameEdit);
    form->addRow(QStringLiteral("サーバーアドレス:"), m_addressEdit);

    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    auto* add = new QPushButton(QStringLiteral("追加する"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(add);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &AddServerDialog::onAccept);
    connect(cancel, &QPushButton::clicked, this, &AddServerDialog::onCancel);
}

QString AddServerDialog::serverName() const
{
    return m_nameEdit->text();
}

QString AddServerDialog::serverAddress() const
{
    return m_addressEdit->text();
}

void AddServerDialog::onAccept()
{
    accept();
}

void AddServerDialog::onCancel()
{
    reject();
}

QString AddServerDialog::usableAddress(const QString& typed)
{
    // Surrounding spaces are dropped before matching, so the trimmed text is what gets returned
    // and stored.
    const QString address = typed.trimmed();
    // host, IPv4 or [IPv6], then an optional :port; ASCII only.
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:([A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*)|\[([0-9A-Fa-f:.]+)\])(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch m = form.match(address);
    // Text longer than 260 characters is refused even when its form matches.
    if (!m.hasMatch() || address.size() > 260)
        return {};
    if (!m.captured(2).isEmpty() && QHostAddress(m.captured(2)).protocol() != QAbstractSocket::IPv6Protocol)
        return {};
    if (m.hasCaptured(3) && !m.captured(3).isEmpty()) {
        // The pattern allows up to five digits, so "0" or "99999" reach this check and are
        // refused. For example, "host:5060" passes and "host:70000" returns empty.
        const int port = m.captured(3).toInt();
        if (port < 1 || port > 65535)
            return {};
    }
    return address;
}
