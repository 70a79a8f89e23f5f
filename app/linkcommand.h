#pragma once
// Links handed to the client from outside: "tel:", "sip:" and "callto:" links
// place a call, "vaveziz:" links carry a command ("call", "reload_history",
// "reload_contacts"). They come from web pages and other programs, so the
// text is read as untrusted: the kind is the scheme before the first ":",
// fields are split before they are decoded, a target is a checked number,
// user name or SIP address without headers, and a call presents only one of
// the account's own outbound numbers.

#include <QMap>
#include <QString>
#include <QStringList>

class MainWindow;

struct LinkCommand
{
    enum class Action { None, Call, ReloadHistory, ReloadContacts };

    Action action = Action::None;
    // The scheme in small letters ("tel", "sip", "callto", "vaveziz"), or "".
    QString scheme;
    // What to call: a phone number, or a whole SIP address.
    QString target;
    QString displayName;
    QString organization;
    // The outbound number the call presents ("" for none).
    QString calloutNumber;
    // The link with each field decoded, for the log.
    QString workingText;
    // Why nothing is done ("" when the link runs).
    QString refusal;
    // Remarks for the log that do not stop the link.
    QStringList notes;

    // No real link is longer; a longer one is refused before it is read.
    static constexpr int MaxLength = 8192;

    // Reads the text a second launch or the desktop handed over; only the
    // first of the handed-over arguments (joined by "&") is the link.
    // `accounts` is the settings' accounts map: signed out, nothing runs.
    static LinkCommand parse(const QString& text, const QMap<QString, QString>& accounts);

    // A handed-over text as a log line writes it: no longer than a link can
    // be, line breaks made safe.
    static QString forLog(const QString& text);

    // The account's stored outbound numbers, in order.
    static QStringList storedOutboundNumbers(const QMap<QString, QString>& accounts);
};

namespace LinkCommands {
// Carries out a link for the main window: places the call through the engine
// or emits the main window's reload broadcast. Logs what it did. A call link
// that arrives while the engine is still making its SIP core or setting up
// the account waits as runWhenReady does, and runs once.
void run(MainWindow& window, const QString& text);
// The link the client was started with: run once the engine has set up the
// signed-in account (or told that it could not), or at the latest a few
// seconds after it has made its SIP core.
void runWhenReady(MainWindow& window, const QString& text);
}
