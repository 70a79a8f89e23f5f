/*
 * Picks the device name a sound role uses. defaultRow finds the system default among the names the
 * engine lists, and choose falls back to that row, or else to the current device, when the
 * preference is empty or unlisted. Source::system reads the engine's device map and the system
 * defaults through callables.
 */
#include "app/audiodevicepolicy.h"

#include "app/utility.h"
#include "sip/sipphone.h"

int AudioDevicePolicy::defaultRow(const QStringList& names, const QString& description)
{
    if (description.isEmpty())
        return -1;
    // An exact match wins over a prefix match: with names {"HDA 2", "HDA"} and description "HDA",
    // the result is row 1, not 0.
    const int exact = int(names.indexOf(description));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).startsWith(description))
            return i;
    return -1;
}

QString AudioDevicePolicy::choose(const QString& prefer, const QString& current, const QStringList& listed,
                                  const QString& systemDefault)
{
    const int row = defaultRow(listed, systemDefault);
    // When no listed name matches the system default, the device already in effect stays.
    const QString fallback = row >= 0 ? listed.at(row) : current;
    if (prefer.isEmpty())
        return fallback;
    // A listed preference is taken by its exact name ("USB Headset" is not
    // "USB Headset 2").
    if (listed.contains(prefer))
        return prefer;
    return listed.contains(current) ? current : fallback;
}

AudioDevicePolicy::Source AudioDevicePolicy::Source::system()
{
    Source source;
    source.devices = [] {
        SipPhone* phone = SipPhone::instance();
        return phone ? phone->get_sound_devices() : QMap<QString, QStringList>();
    };
    source.defaultInput = [] { return Utility::getDefaultAudioInput(); };
    source.defaultOutput = [] { return Utility::getDefaultAudioOutput(); };
    return source;
}
