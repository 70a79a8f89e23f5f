// Links that web pages and other programs hand to the client.

#include "fuzzenv.h"

#include "app/linkcommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnv::start();
    static const QMap<QString, QString> signedIn{{"ai_account_login", "true"},
                                                 {"ai_outline_phone_number_count", "2"},
                                                 {"ai_outline_phone_number_0_key", "0501234567"},
                                                 {"ai_outline_phone_number_1_key", "0507654321"},
                                                 {"last_used_ai_outline_phone_number", "0501234567"}};
    LinkCommand::parse(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)), signedIn);
    return 0;
}
