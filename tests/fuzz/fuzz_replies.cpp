// Every reply handler of the account-server client fed replies as a server
// could send them: the envelope, each reply's data, headers and status.

#include "fuzzenv.h"
#include "fuzzreply.h"

#include "settings/settingdata.h"

struct SettingDataFuzzAccess
{
    static void feed(SettingData& s, const FuzzInput& in)
    {
        FuzzReply reply(in.body, in.status, in.headers);
        const quint64 session = s.m_session;
        switch (in.selector % 9) {
        case 0:
            s.handleRegisterAccountReply(&reply, false, s.m_renewal, session);
            break;
        case 1:
            s.handleRegisterSSOAccountReply(&reply, QStringLiteral("Google"), true, s.m_renewal, session);
            break;
        case 2:
            s.handleCheckVersionReply(&reply);
            break;
        case 3:
            s.handleAddressContactListReply(&reply, 1 + in.status % 3, s.m_directoryGate.newest(), true);
            break;
        case 4:
            s.handleHistoryDataListReply(&reply, QString(), s.m_historyGate.newest(), true);
            break;
        case 5:
            s.handleOutlinePhoneNumberReply(&reply, s.m_outlineGate.issue(), true);
            break;
        case 6:
            s.handlePresenceReply(&reply, SettingData::Presence::Set, QStringLiteral("会議中"), QStringLiteral("30"),
                                  s.m_presenceGate.issue(), true);
            break;
        case 7:
            s.handlePresenceReply(&reply, SettingData::Presence::Get, QString(), QString(), s.m_presenceGate.issue(),
                                  true);
            break;
        default:
            // The SIP password of a sign-in: the user name, a NUL, the cipher.
            const int nul = in.body.indexOf('\0');
            s.decryptSipPassword(QString::fromUtf8(in.body.left(nul)),
                                 QString::fromLatin1(nul >= 0 ? in.body.mid(nul + 1) : QByteArray()));
            break;
        }
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnv::start();
    static SettingData* store = [] {
        auto* s = new SettingData();
        // A signed-in account, so every handler takes its full path.
        QMap<QString, QString> accounts{{"ai_account_login", "true"},
                                        {"ai_server_addr", "127.0.0.1:1"},
                                        {"ai_cookie", "s=1;"},
                                        {"ai_account_email", "a@example.jp"},
                                        {"ai_account_password", "pw"}};
        s->save_accounts(accounts);
        return s;
    }();
    SettingDataFuzzAccess::feed(*store, FuzzInput::parse(data, size));
    // Renewals and repeats are timers: let none pile up across inputs.
    QCoreApplication::processEvents();
    return 0;
}
