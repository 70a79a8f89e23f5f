#pragma once
// Every sound the client plays is opened and played on one thread of its
// own. Opening an audio output can block without end inside the system's
// sound stack (a sound server that does not answer, a stale lock of one);
// on that thread such a hang costs the sound, never the window or quitting.
// Commands run there in the order they were given. What was asked for is
// known at once on the GUI thread; whether it plays is reported back.

#include <QAudioDevice>
#include <QString>

#include <memory>

class SoundOutput
{
public:
    // An output on `device` (the system's default when null) at `volume`;
    // `name` tells the log which output it is. GUI thread only.
    SoundOutput(const QAudioDevice& device, float volume, const QString& name);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Plays the file, replacing what plays; loops -1 repeats it until stopped.
    void play(const QString& path, int loops);
    // Stops the sound only when it repeats without end.
    void stopRepeating();

    // The last file asked for and its loops ("" and 0 before any).
    QString source() const { return m_source; }
    int loops() const { return m_loops; }
    // Whether it plays, as the sound thread last reported.
    bool isPlaying() const;

    // Plays a file once on the default output (pad tones). What is made for
    // it is freed however the playing ends: at its end, on an error, when
    // it stops, or at the latest some seconds after its length.
    static void playOnce(const QString& path);
    // Sounds of playOnce not freed yet.
    static int playingOnce();
    // True while one command has kept the sound thread longer than a sound
    // stack that works ever takes: new sounds of playOnce are dropped then.
    static bool isStuck();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QString m_name;
    QString m_source;
    int m_loops = 0;
};
