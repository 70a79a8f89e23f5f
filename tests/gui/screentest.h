#pragma once
// Helpers of the screen tests: root properties, the account server's
// directory and history replies, and a process without a telephony engine.

#include "sip/sipphone.h"
#include "support/testenv.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWidget>

namespace ScreenTest {

inline QVariant prop(QQuickWidget* screen, const char* name)
{
    return screen->rootObject() ? screen->rootObject()->property(name) : QVariant();
}

// After this, SipPhone::instance() answers null: screens run as they do
// once the engine is gone.
inline void withoutEngine()
{
    SipPhone::Environment env;
    env.dataDir = TestEnv::root() + "/engine";
    SipPhone::setEnvironment(env);
    SipPhone::instance();
    SipPhone::release_instance();
}

// One directory entry as the account server sends it.
inline QJsonObject contact(int id, const QString& family, const QString& familyKana, const QString& given,
                           const QString& category, const QString& sublabel)
{
    return {{"id", id},
            {"family_name", family},
            {"family_name_kana", familyKana},
            {"given_name", given},
            {"given_name_kana", QString()},
            {"phone_numbers", QJsonArray{QStringLiteral("0311112222")}},
            {"sublabel", sublabel},
            {"status", QString()},
            {"category", category}};
}

inline QJsonObject directory(const QJsonArray& entries)
{
    return {{"total", int(entries.size())}, {"directory", entries}};
}

} // namespace ScreenTest
