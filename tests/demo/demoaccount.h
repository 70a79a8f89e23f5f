#pragma once
// The demo company on the local account server: one signed-in member of
// staff with a SIP account, a directory of staff and outside contacts, a call
// history over several days, two outbound numbers, a presence status, and
// plain detail pages.

#include <QString>

class AccountServer;

namespace DemoAccount {
inline const QString Email = QStringLiteral("demo@vaveziz.example");
inline const QString Password = QStringLiteral("demo-1234");
inline const QString SipUser = QStringLiteral("demo_7001_vaveziz");
inline const QString SipPassword = QStringLiteral("demo-sip-7001");
inline const QString PeerUser = QStringLiteral("7002");
inline const QString PeerPassword = QStringLiteral("demo-sip-7002");

// Answers every request of the client on `server`; SIP goes to
// 127.0.0.1:`sipPort`.
void serve(AccountServer& server, int sipPort);
}
