#pragma once
// Small helpers the engine's source files share; nothing outside sip/ uses
// them.

#include "app/utility.h"
#include "sip/sipphone.h"

#include <QString>

#include <algorithm>

namespace SipPhonePrivate {

// Text the library hands out, which may be null.
inline QString fromLibrary(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The engine a core's callbacks were registered for.
inline SipPhone* engineOf(LinphoneCore* lc)
{
    LinphoneCoreCbs* cbs = linphone_core_get_current_callbacks(lc);
    return cbs ? static_cast<SipPhone*>(linphone_core_cbs_get_user_data(cbs)) : nullptr;
}

// The stored microphone gain in dB as the library may take it: 0 when none
// is stored, else a finite number from 1 to 10 (the settings page's range).
// A value out of range is clamped; one that is not a number is refused (0)
// and logged as `where`'s.
float micGain(const QString& stored, const char* where);

// Numbers the redial offers: not the service's own 999, nor internal lines.
inline bool isRedialable(const QString& number)
{
    return number != QLatin1String("999") && !number.contains(QLatin1String("internal"));
}

// A directory name is only shown to the other side: a control character in
// it would break the request, so it goes out as a blank instead.
inline QString fitForDisplay(QString name)
{
    std::replace_if(name.begin(), name.end(), Utility::isLineBreaking, QChar(u' '));
    return name;
}

// Writes the address's name back cleaned as fitForDisplay does; the name.
inline QString cleanDisplayName(LinphoneAddress* address)
{
    const QString name = fitForDisplay(Utility::displayNameForAddress(address));
    if (!name.isEmpty())
        linphone_address_set_display_name(address, name.toUtf8().constData());
    return name;
}

// An incoming call that has not been answered yet.
inline bool isRinging(LinphoneCall* call)
{
    return call && linphone_call_get_dir(call) == LinphoneCallIncoming &&
           linphone_call_get_state(call) == LinphoneCallIncomingReceived;
}

} // namespace SipPhonePrivate
