#include "views/call/padkey.h"

#include "sip/sipphone.h"
#include "views/call/popupwindow.h"

namespace PadKey {

char digit(int index)
{
    static const char digits[] = "123456789*0#";
    return index >= 0 && index < 12 ? digits[index] : '\0';
}

void press(PopupWindow* popup, int index)
{
    const char key = digit(index);
    if (!key)
        return;
    if (popup)
        popup->play_native_audio_file(popup->m_dtmfSoundList.value(index));
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->send_dtmf(key);
}

} // namespace PadKey
