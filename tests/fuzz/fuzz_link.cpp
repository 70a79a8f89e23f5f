// Links that web pages and other programs hand to the client.

#include "fuzzenv.h"

#include "app/linkcommand.h"
#include "app/utility.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnv::start();
    static const QMap<QString, QString> signedIn{{"ai_account_login", "true"},
                                                 {"ai_outline_phone_number_count", "2"},
                                                 {"ai_outline_phone_number_0_key", "0501234567"},
                                                 {"ai_outline_phone_number_1_key", "0507654321"},
                                                 // A stale choice: no longer one of the account's.
                                                 {"last_used_ai_outline_phone_number", "0509999999"}};
    const LinkCommand c =
        LinkCommand::parse(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)), signedIn);
    if (c.action != LinkCommand::Action::Call)
        return 0;
    // What a link hands the engine is checked text: a target without headers
    // or control characters, an address always as a SIP address, never a
    // scheme as the user, names on one line, and only an outbound number of
    // the account's own.
    const auto oneLine = [](const QString& text) {
        return std::none_of(text.begin(), text.end(), Utility::isLineBreaking);
    };
    // The user without its parameters ("sip:tel;user=phone@…").
    const QString user =
        (c.target.startsWith(QLatin1String("sip:")) ? c.target.mid(4).section(u'@', 0, 0) : c.target).section(u';', 0, 0);
    const bool schemeAsUser = QStringList{"sip", "sips", "tel", "callto"}.contains(user, Qt::CaseInsensitive);
    const bool targetSound = !c.target.isEmpty() && !c.target.contains(u'?') && oneLine(c.target) &&
                             (!c.target.contains(u'@') || c.target.startsWith(QLatin1String("sip:"))) &&
                             !schemeAsUser;
    const bool calloutSound = c.calloutNumber.isEmpty() || c.calloutNumber == QLatin1String("0501234567") ||
                              c.calloutNumber == QLatin1String("0507654321");
    if (!targetSound || !calloutSound || !oneLine(c.displayName) || !oneLine(c.organization))
        std::abort();
    return 0;
}
