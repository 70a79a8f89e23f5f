#include "app/linkcommand.h"

#include "app/mainwindow.h"
#include "app/utility.h"
#include "settings/settingdata.h"
#include "sip/sipphone.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
const char kTag[] = "[vavezIZClineProtocol] ";
// How long a start-up link waits for the engine's account at most.
constexpr int kEngineWaitMs = 10000;

QString decodeField(const QString& field)
{
    return QUrl::fromPercentEncoding(field.toUtf8());
}

// Names go into the call's address: a control character would break the
// request, so it becomes a blank.
QString plainText(QString text)
{
    for (QChar& c : text) {
        if (Utility::isLineBreaking(c))
            c = u' ';
    }
    return text.trimmed();
}

bool hasControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(), Utility::isLineBreaking);
}

// A dialled number as people write it: "03-1234-5678", "(03) 1234.5678",
// "+81 3 1234 5678". Parameters after ";" are not part of it.
QString cleanPhoneNumber(const QString& field)
{
    QString number = field.section(u';', 0, 0);
    static const QRegularExpression separators(QStringLiteral("[-./()\\s]"));
    number.remove(separators);
    static const QRegularExpression dialable(QStringLiteral("^\\+?[0-9*#]+$"));
    return dialable.match(number).hasMatch() ? number : QString();
}

// A SIP address is handed to the engine whole (user, host, port and
// parameters), without the "?" headers part: headers named by a link would
// go out in the INVITE. A host-less one loses them too.
QString sipAddress(const QString& address, QStringList& notes)
{
    const int headers = address.indexOf(u'?');
    if (headers < 0)
        return address;
    notes << QStringLiteral("%1headers of the SIP address dropped").arg(kTag);
    return address.left(headers);
}

QString stripSlashes(const QString& text)
{
    qsizetype from = 0;
    while (from < text.size() && text.at(from) == u'/')
        ++from;
    return text.mid(from);
}

// The fields of a link after its scheme. Split first, decode afterwards: an
// encoded ":" stays inside its field.
QStringList decodedFields(const QString& rest)
{
    QStringList fields = stripSlashes(rest).split(u':');
    for (QString& f : fields)
        f = decodeField(f);
    return fields;
}

// The characters of a SIP URI's user part that need no escaping.
const char kSipUserChars[] = "A-Za-z0-9\\-_.!~*'()=+$,/";

// A SIP user name as a link gives it without a host ("sip:bob").
bool isSipUserName(const QString& text)
{
    static const QRegularExpression user(QStringLiteral("^[") + QLatin1String(kSipUserChars) + QStringLiteral("]+$"));
    return user.match(text).hasMatch();
}

// A port as an address writes it: 1 to 65535.
bool isPort(QStringView digits)
{
    bool ok = false;
    const int port = digits.size() <= 5 ? digits.toInt(&ok) : 0;
    return ok && port >= 1 && port <= 65535;
}

// user@host: a user part (user parameters allowed), the host a name or an
// IPv6 address in brackets, then the port and parameters if any.
bool isSipAddress(const QString& address)
{
    static const QRegularExpression user(QStringLiteral("^[") + QLatin1String(kSipUserChars) +
                                         QStringLiteral(";&]+$"));
    static const QRegularExpression host(QStringLiteral("^(?:[A-Za-z0-9][A-Za-z0-9.\\-]*|\\[[0-9A-Fa-f:.]+\\])"
                                                        "(?::([0-9]+))?(?:;\\S*)?$"));
    const int at = address.indexOf(u'@');
    if (at <= 0 || !user.match(address.left(at)).hasMatch() || hasControl(address))
        return false;
    const QRegularExpressionMatch m = host.match(address.mid(at + 1));
    return m.hasMatch() && (!m.hasCaptured(1) || isPort(m.capturedView(1)));
}

bool isCallScheme(const QString& word)
{
    return word.compare(QLatin1String("sip"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("tel"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("callto"), Qt::CaseInsensitive) == 0;
}

// A scheme where the user should be ("sip:sip:2002@…", "call:sips:…",
// "call:sip:sip@…") is a link written wrong, never the user to call.
bool isSchemeWord(const QString& word)
{
    return isCallScheme(word) || word.compare(QLatin1String("sips"), Qt::CaseInsensitive) == 0;
}

// A decoded user@host as a link writes it, slashes around it and "?"
// headers included: the engine's target ("sip:user@host…"), or empty when it
// is not an address. A dialled number as the user ("03-1234-5678@…") is
// called without its separators, as on the dial pad; a user name such as
// "jean-luc" stays as written.
QString sipTarget(QString address, QStringList& notes)
{
    address = sipAddress(stripSlashes(address), notes);
    while (address.endsWith(u'/'))
        address.chop(1);
    const QString user = address.left(address.indexOf(u'@'));
    if (isSchemeWord(user.section(u';', 0, 0)))
        return QString();
    const QString number = cleanPhoneNumber(user);
    if (!number.isEmpty())
        address.replace(0, user.section(u';', 0, 0).size(), number);
    return isSipAddress(address) ? QStringLiteral("sip:") + address : QString();
}

// A user@host that spans fields, taken from the head of `fields`: an IPv6
// host holds colons of its own, and the field after the host is its port
// when it is one ("sip:bob@host:5060:Bob"); other digits there are the
// display name ("call:2002@host:0312345678").
QString takeAddress(QStringList& fields)
{
    QString address = fields.takeFirst();
    const int at = address.indexOf(u'@');
    if (address.mid(at + 1).startsWith(u'[')) {
        bool closed = address.indexOf(u']', at) >= 0;
        while (!closed && !fields.isEmpty()) {
            const QString next = fields.takeFirst();
            closed = next.contains(u']');
            address += u':' + next;
        }
    }
    static const QRegularExpression port(QStringLiteral("^([0-9]+)(;.*)?/*$"));
    const QRegularExpressionMatch m = port.match(fields.value(0));
    if (m.hasMatch() && isPort(m.capturedView(1)))
        address += u':' + fields.takeFirst();
    return address;
}

// Reads the call target at the head of the decoded `fields` as a link of
// `scheme` writes it, and removes the fields it spans. `scheme` is "" for a
// call command's target written without one. An address with a host (not in
// tel and callto links) is a SIP address, never passed on unchecked; without
// a host the target is a dialled number or, but in tel and callto links, a
// user name called at the account's own domain, as on the dial pad. Sets
// c.target, or c.refusal.
void takeTarget(LinkCommand& c, const QString& scheme, QStringList& fields)
{
    const bool numbersOnly = scheme == QLatin1String("tel") || scheme == QLatin1String("callto");
    if (!numbersOnly && fields.value(0).contains(u'@')) {
        c.target = sipTarget(takeAddress(fields), c.notes);
        if (c.target.isEmpty())
            c.refusal = QStringLiteral("not a SIP address");
        return;
    }
    const QString field = fields.isEmpty() ? QString() : fields.takeFirst();
    if (numbersOnly) {
        c.target = cleanPhoneNumber(field);
        if (c.target.isEmpty())
            c.refusal = QStringLiteral("not a phone number");
        return;
    }
    const QString user = sipAddress(stripSlashes(field), c.notes);
    const QString name = user.section(u';', 0, 0).trimmed();
    c.target = cleanPhoneNumber(user);
    if (c.target.isEmpty() && isSipUserName(name) && !isSchemeWord(name))
        c.target = name;
    if (c.target.isEmpty())
        c.refusal = scheme.isEmpty() ? QStringLiteral("not a phone number or SIP address")
                                     : QStringLiteral("not a SIP address");
}

// A call link's fields after the scheme: the target, then the display name
// and the organization; what follows them stays in `fields`.
void readCallFields(LinkCommand& c, const QString& scheme, QStringList& fields)
{
    takeTarget(c, scheme, fields);
    if (!c.refusal.isEmpty())
        return;
    c.action = LinkCommand::Action::Call;
    c.displayName = plainText(fields.value(0));
    c.organization = plainText(fields.value(1));
    fields = fields.mid(2);
}
} // namespace

QStringList LinkCommand::storedOutboundNumbers(const QMap<QString, QString>& accounts)
{
    QStringList numbers;
    bool ok = false;
    const int count = accounts.value("ai_outline_phone_number_count").toInt(&ok);
    for (int i = 0; ok && i < count; ++i) {
        const QString number = accounts.value(QStringLiteral("ai_outline_phone_number_%1_key").arg(i));
        if (!number.isEmpty())
            numbers << number;
    }
    return numbers;
}

QString LinkCommand::forLog(const QString& text)
{
    return Utility::logSafe(text.left(MaxLength));
}

LinkCommand LinkCommand::parse(const QString& text, const QMap<QString, QString>& accounts)
{
    LinkCommand c;
    // A second launch joins its arguments with "&": the link is the first.
    const QString link = text.section(u'&', 0, 0).trimmed();
    if (text.contains(u'&'))
        c.notes << QStringLiteral("%1arguments after the first ignored").arg(kTag);
    if (link.size() > MaxLength) {
        c.workingText = link.left(80) + QStringLiteral("…");
        c.refusal = QStringLiteral("too long");
        return c;
    }
    const int colon = link.indexOf(u':');
    c.scheme = colon > 0 ? link.left(colon).toLower() : QString();
    const QString rest = colon > 0 ? link.mid(colon + 1) : QString();
    c.workingText = link;

    if (c.scheme == QLatin1String("sip") || c.scheme == QLatin1String("tel") ||
        c.scheme == QLatin1String("callto")) {
        // A sip link's "?" headers go before it is split: "sip:2002:Bob?Subject=x".
        QStringList fields = decodedFields(c.scheme == QLatin1String("sip") ? sipAddress(rest, c.notes) : rest);
        c.workingText = c.scheme + u':' + fields.join(u':');
        readCallFields(c, c.scheme, fields);
    } else if (c.scheme == QLatin1String("vaveziz")) {
        QStringList fields = decodedFields(rest);
        c.workingText = c.scheme + u':' + fields.join(u':');
        QString command = fields.isEmpty() ? QString() : fields.takeFirst().trimmed();
        while (command.endsWith(u'/'))
            command.chop(1);
        // Browsers hand the host part over in small letters.
        command = command.toLower();
        if (command == QLatin1String("reload_history")) {
            c.action = Action::ReloadHistory;
        } else if (command == QLatin1String("reload_contacts")) {
            c.action = Action::ReloadContacts;
        } else if (command == QLatin1String("call")) {
            // The target may name its scheme: encoded with it ("sip%3Abob…"),
            // or written plainly, when the scheme is a field of its own
            // ("call:sip:bob@…:Bob") and the target is the field after it.
            QString scheme;
            if (!fields.isEmpty()) {
                const QString head = stripSlashes(fields.first().trimmed());
                const int end = head.indexOf(u':');
                if (isCallScheme(head.left(end))) {
                    scheme = head.left(end).toLower();
                    if (end < 0)
                        fields.removeFirst();
                    else
                        fields.first() = head.mid(end + 1);
                }
            }
            if (fields.value(0).trimmed().isEmpty()) {
                c.refusal = QStringLiteral("no number to call");
            } else {
                fields.first() = fields.first().trimmed();
                readCallFields(c, scheme, fields);
            }
            if (c.refusal.isEmpty()) {
                // The caller number presented: one of the account's own, the
                // one asked for or else the one last chosen on the dial pad.
                const QStringList stored = storedOutboundNumbers(accounts);
                const QString asked = fields.value(0).trimmed();
                if (!asked.isEmpty() && stored.contains(asked)) {
                    c.calloutNumber = asked;
                } else {
                    if (!asked.isEmpty())
                        c.notes << QStringLiteral("%1callout_number is not one of the account's numbers: %2")
                                       .arg(kTag, Utility::logSafe(asked));
                    const QString last = accounts.value("last_used_ai_outline_phone_number");
                    if (stored.contains(last))
                        c.calloutNumber = last;
                }
            }
        } else {
            c.refusal = QStringLiteral("unknown command: ") + command;
        }
    } else {
        c.refusal = QStringLiteral("not a link");
    }

    if (c.refusal.isEmpty() && accounts.value("ai_account_login") != QLatin1String("true"))
        c.refusal = QStringLiteral("no account is signed in");
    if (!c.refusal.isEmpty()) {
        c.action = Action::None;
        c.calloutNumber.clear();
    }
    return c;
}

namespace {
// The engine places no call before it has made its SIP core, and a call
// placed before the account's first registration is settled goes out
// unauthenticated or not at all.
bool engineSettled(SipPhone& phone)
{
    if (!phone.isCoreReady())
        return false;
    const int state = phone.get_registration_state();
    return state != LinphoneRegistrationNone && state != LinphoneRegistrationProgress;
}

// Runs `action` once the engine has set up the signed-in account (or told
// that it could not), or at the latest kEngineWaitMs after it has made its
// SIP core; at once, from the event loop, when there is nothing to wait for.
void whenEngineSettles(MainWindow& window, const std::function<void()>& action)
{
    auto done = std::make_shared<bool>(false);
    auto fire = [action, done] {
        if (*done)
            return;
        *done = true;
        action();
    };
    SettingData* settings = window.getSettingData();
    SipPhone* phone = SipPhone::existingInstance();
    const bool signedIn = settings && settings->get_accounts().value("ai_account_login") == QLatin1String("true");
    if (!phone || !signedIn) {
        QTimer::singleShot(0, &window, fire);
        return;
    }
    // Connected before the state is looked at, so a report in between is not
    // lost. A report means the account is set up (or cannot be).
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto fireOnce = [fire, connection] {
        QObject::disconnect(*connection);
        fire();
    };
    *connection = QObject::connect(phone, &SipPhone::signal_registration_state, &window,
                                   [fireOnce](int state, const QString&) {
                                       if (state == LinphoneRegistrationOk || state == LinphoneRegistrationFailed)
                                           fireOnce();
                                   });
    const int state = phone->get_registration_state();
    if (state == LinphoneRegistrationOk || state == LinphoneRegistrationFailed) {
        QTimer::singleShot(0, &window, fireOnce);
        return;
    }
    // The wait is bounded from the moment the engine has its core: before
    // that nothing could place the call, however long the making takes on a
    // busy machine.
    QPointer<MainWindow> target(&window);
    auto armed = std::make_shared<bool>(false);
    auto arm = [target, fireOnce, armed] {
        if (*armed || !target)
            return;
        *armed = true;
        QTimer::singleShot(kEngineWaitMs, target, fireOnce);
    };
    QObject::connect(phone, &SipPhone::signal_core_ready, &window, arm, Qt::SingleShotConnection);
    if (phone->isCoreReady())
        arm();
}

// `mayWait`: a call link that arrives while the engine is still starting
// waits for it; false once it has waited.
void carryOut(MainWindow& window, const QString& text, bool mayWait)
{
    qDebug().noquote() << "[vavezIZClineProtocol] paramsString: " + LinkCommand::forLog(text);
    SettingData* settings = window.getSettingData();
    const LinkCommand c = LinkCommand::parse(text, settings ? settings->get_accounts() : QMap<QString, QString>());
    qDebug().noquote() << "[vavezIZClineProtocol] decodedString: " + Utility::logSafe(c.workingText);
    MainWindow::log(Utility::logSafe(c.workingText), 1);
    for (const QString& note : c.notes)
        MainWindow::log(note, 1);
    if (!c.refusal.isEmpty()) {
        MainWindow::log(kTag + Utility::logSafe(c.refusal) + ", link ignored: " + Utility::logSafe(c.workingText), 1);
        return;
    }

    switch (c.action) {
    case LinkCommand::Action::ReloadHistory:
        std::fputs("vaveziz://reload_history\n", stdout);
        std::fflush(stdout);
        emit window.signal_reload_history();
        return;
    case LinkCommand::Action::ReloadContacts:
        std::fputs("vaveziz://reload_contacts\n", stdout);
        std::fflush(stdout);
        emit window.signal_reload_contacts(-1, true);
        return;
    case LinkCommand::Action::Call:
        break;
    case LinkCommand::Action::None:
        return;
    }

    SipPhone* phone = SipPhone::existingInstance();
    if (!phone) {
        MainWindow::log(QStringLiteral("%1no telephony engine").arg(kTag), 2);
        return;
    }
    // A link handed over while the client starts (a second click, or one
    // right after the login item started it) waits as the start-up link
    // does, and is read again when it runs.
    if (mayWait && !engineSettled(*phone)) {
        MainWindow::log(kTag + QStringLiteral("waiting for the telephony engine: ") +
                            Utility::logSafe(c.workingText),
                        1);
        QPointer<MainWindow> target(&window);
        whenEngineSettles(window, [target, text] {
            if (target)
                carryOut(*target, text, false);
        });
        return;
    }
    // One call at a time, as on the dial pad.
    if (!phone->check_curcall_is_end()) {
        if (c.scheme != QLatin1String("vaveziz"))
            MainWindow::log("[vavezIZClineProtocol] curcall is not end", 1);
        return;
    }
    LinphoneAddress* address = phone->normalizeSipOrPhoneAddress(c.target);
    if (!address) {
        MainWindow::log(kTag + QStringLiteral("no address for ") + Utility::logSafe(c.target), 1);
        return;
    }
    if (!c.displayName.isEmpty())
        linphone_address_set_display_name(address, c.displayName.toUtf8().constData());
    if (!c.organization.isEmpty())
        linphone_address_set_header(address, "organization", c.organization.toUtf8().constData());
    if (!c.calloutNumber.isEmpty()) {
        qDebug().noquote() << "[vavezIZClineProtocol] callout_number: " + c.calloutNumber;
        linphone_address_set_header(address, "callout_number", c.calloutNumber.toUtf8().constData());
    }
    if (!phone->startCall(address))
        MainWindow::log(kTag + QStringLiteral("the call could not be placed"), 2);
    linphone_address_unref(address);
}
} // namespace

namespace LinkCommands {

void run(MainWindow& window, const QString& text)
{
    carryOut(window, text, true);
}

void runWhenReady(MainWindow& window, const QString& text)
{
    QPointer<MainWindow> target(&window);
    whenEngineSettles(window, [target, text] {
        if (target)
            carryOut(*target, text, false);
    });
}

} // namespace LinkCommands
