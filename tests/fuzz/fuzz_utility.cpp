// The small parsers every reply and link goes through: cookies, Base64URL,
// phone-number conversion, log escaping, JSON objects from text.

#include "fuzzenv.h"
#include "fuzzreply.h"

#include "app/utility.h"
#include "settings/settingdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnv::start();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString text = QString::fromUtf8(bytes);
    Utility::base64UrlDecode(text);
    Utility::convertTextToPhoneNumber(text);
    Utility::logSafe(text);
    SettingData::ObjectFromString(text);
    FuzzReply reply(QByteArray(), 200, {{"Set-Cookie", bytes}});
    Utility::parseCookieAndCombine(&reply);
    return 0;
}
