#pragma once
// One single sign-on attempt, from its entry point to its end: the user's
// sign-in with a provider, or the silent renewal of an account signed in with
// one. It records at its start which of the two it is, and its failures and
// hand-over are reported in that mode. Only the interactive path (the
// provider's page in the browser) has a loopback listener and a redirect
// wait; a renewal whose wait ends leaves its account signed in. Once over
// (handed over, failed, cancelled, its wait ended, replaced by a newer
// attempt, or its account signed out) nothing of it runs or writes any more.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QOAuthHttpServerReplyHandler;

class SignOnAttempt : public QObject
{
public:
    enum class Mode { SignIn, Renewal };

    SignOnAttempt(quint64 serial, const QString& provider, Mode mode, quint64 session, QObject* parent);

    bool isRenewal() const { return mode == Mode::Renewal; }
    // Stops the redirect wait and closes the listener; from now on the
    // attempt is over.
    void end();

    const quint64 serial;
    const QString provider;
    const Mode mode;
    const quint64 session; // the sign-in session it started in
    bool granted = false;  // the provider has given its token
    bool codeRedeemed = false; // Apple: the page's code has gone to the token endpoint
    bool over = false;
    // The interactive path only.
    QPointer<QOAuthHttpServerReplyHandler> listener;
    QTimer wait;
};
