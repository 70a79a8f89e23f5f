#pragma once
// Which sound device a role (microphone, speaker, ring device) uses, given
// the user's preference, the device in effect, what is plugged in and the
// system's default. The main window and the media settings page share it, so
// "the system default" means one thing everywhere.

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace AudioDevicePolicy {

// The row of `names` that is the system default `description`: the first
// name equal to it, else the first that starts with it; -1 when there is
// none or the system names no default (an empty description).
int defaultRow(const QStringList& names, const QString& description);

// The device the role should use now. `prefer` is the user's choice ("" for
// the system's), `current` the device in effect, `listed` what the engine
// lists for the role, `systemDefault` the system's default description. The
// preference is never changed here, so a preferred device that was unplugged
// is taken again when it comes back.
QString choose(const QString& prefer, const QString& current, const QStringList& listed,
               const QString& systemDefault);

// Where device names and the system defaults come from: by default the engine
// and the system; tests, which cannot count on sound hardware, give their own.
struct Source
{
    std::function<QMap<QString, QStringList>()> devices; // "playback" and "capture"
    std::function<QString()> defaultInput;
    std::function<QString()> defaultOutput;

    static Source system();
};

} // namespace AudioDevicePolicy
