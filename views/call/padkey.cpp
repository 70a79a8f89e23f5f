/*
 * Keeps the one table of the twelve pad keys, each with its DTMF digit, the label it shows and the
 * Qt keyboard key that types it. Both the PadKey functions and PadKeyTable read only this table,
 * so pad index, tone, label and keyboard shortcut stay in step.
 */
#include "views/call/padkey.h"

#include "sip/sipphone.h"
#include "views/call/popupwindow.h"

#include <QQmlContext>

#include <iterator>

namespace {
struct Key
{
    char digit;
    const char16_t* label;
    int keyboard; // Qt::Key
};

// The star is shown full-width, as the pads draw it.
constexpr Key kKeys[] = {
    {'1', u"1", Qt::Key_1}, {'2', u"2", Qt::Key_2}, {'3', u"3", Qt::Key_3},         {'4', u"4", Qt::Key_4},
    {'5', u"5", Qt::Key_5}, {'6', u"6", Qt::Key_6}, {'7', u"7", Qt::Key_7},         {'8', u"8", Qt::Key_8},
    {'9', u"9", Qt::Key_9}, {'*', u"＊", Qt::Key_Asterisk}, {'0', u"0", Qt::Key_0}, {'#', u"#", Qt::Key_NumberSign},
};
// The count comes from the table itself (12), so the range check in digit follows any change to
// the table.
constexpr int kCount = int(std::size(kKeys));
} // namespace

namespace PadKey {

char digit(int index)
{
    // For example, index 9 gives '*', and index 12 or -1 gives '\0', which press and digitAt treat
    // as no key.
    return index >= 0 && index < kCount ? kKeys[index].digit : '\0';
}

void press(PopupWindow* popup, int index)
{
    const char key = digit(index);
    if (!key)
        return;
    // The tone is played even when no call is in progress; its path is this index's entry in the
    // pad-ordered m_dtmfSoundList.
    if (popup)
        popup->play_native_audio_file(popup->m_dtmfSoundList.value(index));
    if (SipPhone* phone = SipPhone::existingInstance())
        phone->send_dtmf(key);
}

void publish(QQmlContext* context, QObject* owner)
{
    // The table is parented to owner, so it lives as long as the owner; with a null context
    // nothing is created.
    if (context)
        context->setContextProperty("padKeys", new PadKeyTable(owner));
}

} // namespace PadKey

QStringList PadKeyTable::labels() const
{
    QStringList labels;
    for (const Key& key : kKeys)
        labels << QString::fromUtf16(key.label);
    return labels;
}

QString PadKeyTable::digitAt(int index) const
{
    const char key = PadKey::digit(index);
    return key ? QString(QLatin1Char(key)) : QString();
}

int PadKeyTable::indexOfKey(int key) const
{
    // A linear scan of the twelve entries; the first match wins, and -1 means the key is not on
    // the pad.
    for (int i = 0; i < kCount; ++i)
        if (kKeys[i].keyboard == key)
            return i;
    return -1;
}
