#include "app/soundoutput.h"

#include "app/mainwindow.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>

namespace {
// One command kept longer than this and the sound stack counts as stuck.
// Opening an output takes well under a second; the very first, while
// GStreamer reads its plugins, a few.
constexpr qint64 kStuckMs = 3000;
// How long quitting waits for the sound thread. A stuck one is left as it
// is and ends with the process.
constexpr unsigned long kQuitWaitMs = 1000;
// A sound of playOnce is freed at the latest this long after its length
// (or after the start while its length is unknown).
constexpr int kOneShotSpareMs = 5000;

class SoundThread
{
public:
    // Made on first use, on the GUI thread; ended when the application ends.
    static SoundThread& get()
    {
        if (!s_instance)
            s_instance = new SoundThread;
        return *s_instance;
    }
    static SoundThread* existing() { return s_instance; }

    // Runs `job` on the sound thread after every job posted before it;
    // `what` names it in the log when it keeps the thread too long.
    void post(const QString& what, std::function<void()> job)
    {
        ++m_pending;
        QMetaObject::invokeMethod(
            m_home,
            [this, what, job = std::move(job)] {
                {
                    QMutexLocker locker(&m_lock);
                    m_busyWith = what;
                }
                const qint64 start = m_clock.elapsed();
                m_busySince = start;
                job();
                m_busySince = -1;
                --m_pending;
                const qint64 took = m_clock.elapsed() - start;
                if (took > kStuckMs)
                    MainWindow::log(QStringLiteral("[Sound] %1 answered after %2 ms").arg(what).arg(took), 1);
            },
            Qt::QueuedConnection);
        if (!m_watch.isActive())
            m_watch.start();
    }

    // Parent of every player; lives on the sound thread.
    QObject* home() const { return m_home; }

    bool isStuck() const
    {
        const qint64 since = m_busySince;
        return since >= 0 && m_clock.elapsed() - since > kStuckMs;
    }

    std::atomic<int> oneShots{0};

private:
    SoundThread()
    {
        m_clock.start();
        m_thread = new QThread;
        m_thread->setObjectName("sound");
        m_home = new QObject;
        m_home->moveToThread(m_thread);
        m_thread->start();
        m_watch.setInterval(500);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { watch(); });
        qAddPostRoutine(&SoundThread::shutdown);
    }

    // GUI thread: tells once per hang which output keeps the thread.
    void watch()
    {
        if (m_pending == 0)
            m_watch.stop();
        if (!isStuck()) {
            m_reported = false;
            return;
        }
        if (m_reported)
            return;
        m_reported = true;
        QString what;
        {
            QMutexLocker locker(&m_lock);
            what = m_busyWith;
        }
        MainWindow::log(QStringLiteral("[Sound] %1 has not answered for %2 s: the client goes on without sound")
                            .arg(what)
                            .arg(kStuckMs / 1000),
                        2);
    }

    static void shutdown()
    {
        SoundThread* self = s_instance;
        s_instance = nullptr;
        if (!self)
            return;
        self->m_watch.stop();
        QObject* home = self->m_home;
        QThread* thread = self->m_thread;
        // After every command posted so far: the players go with their home.
        QMetaObject::invokeMethod(
            home,
            [home, thread] {
                home->deleteLater();
                thread->quit();
            },
            Qt::QueuedConnection);
        if (!thread->wait(kQuitWaitMs)) {
            // Deleting a running thread would abort the process.
            qWarning("[Sound] the sound thread is stuck in the sound stack; it ends with the process");
            return;
        }
        delete thread;
        delete self;
    }

    static inline SoundThread* s_instance = nullptr;

    QThread* m_thread = nullptr;
    QObject* m_home = nullptr;
    QTimer m_watch;
    QElapsedTimer m_clock;
    std::atomic<int> m_pending{0};
    // m_clock's time when the running command began; -1 while idle.
    std::atomic<qint64> m_busySince{-1};
    mutable QMutex m_lock;
    QString m_busyWith;
    bool m_reported = false;
};
// Counts a sound of playOnce while its player lives (a child of the player;
// the player's own destroyed() does not reach its connections).
class OneShot : public QObject
{
public:
    OneShot(QObject* player, std::atomic<int>* count) : QObject(player), m_count(count) { ++*m_count; }
    ~OneShot() override { --*m_count; }

private:
    std::atomic<int>* m_count;
};

} // namespace

// Shared by an output and the commands queued for it: the player is touched
// on the sound thread only.
struct SoundOutput::Shared
{
    QMediaPlayer* player = nullptr;
    std::atomic<bool> playing{false};
};

SoundOutput::SoundOutput(const QAudioDevice& device, float volume, const QString& name)
    : m_shared(std::make_shared<Shared>()), m_name(name)
{
    SoundThread& thread = SoundThread::get();
    QObject* home = thread.home();
    thread.post(m_name, [shared = m_shared, device, volume, home] {
        auto* player = new QMediaPlayer(home);
        // The output goes with its player.
        auto* output = new QAudioOutput(device, player);
        output->setVolume(volume);
        // Where a sound stack that hangs holds on.
        player->setAudioOutput(output);
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                         [shared](QMediaPlayer::PlaybackState s) { shared->playing = s == QMediaPlayer::PlayingState; });
        shared->player = player;
    });
}

SoundOutput::~SoundOutput()
{
    // Without the thread, the player went with it.
    SoundThread* thread = SoundThread::existing();
    if (!thread)
        return;
    thread->post(m_name, [shared = m_shared] {
        delete shared->player;
        shared->player = nullptr;
        shared->playing = false;
    });
}

void SoundOutput::play(const QString& path, int loops)
{
    m_source = path;
    m_loops = loops;
    SoundThread::get().post(m_name, [shared = m_shared, path, loops] {
        QMediaPlayer* player = shared->player;
        if (!player)
            return;
        if (player->playbackState() == QMediaPlayer::PlayingState)
            player->stop();
        player->setSource(QUrl::fromLocalFile(path));
        player->setLoops(loops);
        player->play();
    });
}

void SoundOutput::stopRepeating()
{
    SoundThread::get().post(m_name, [shared = m_shared] {
        QMediaPlayer* player = shared->player;
        if (player && player->playbackState() == QMediaPlayer::PlayingState &&
            player->loops() == QMediaPlayer::Infinite)
            player->stop();
    });
}

bool SoundOutput::isPlaying() const
{
    return m_shared->playing;
}

void SoundOutput::playOnce(const QString& path)
{
    SoundThread& thread = SoundThread::get();
    // Tones queued behind a hang would all sound at once when it ends.
    if (thread.isStuck())
        return;
    QObject* home = thread.home();
    std::atomic<int>* count = &thread.oneShots;
    thread.post(QStringLiteral("a pad tone's output"), [path, home, count] {
        auto* player = new QMediaPlayer(home);
        new OneShot(player, count);
        auto* output = new QAudioOutput(player);
        player->setAudioOutput(output);
        auto* limit = new QTimer(player);
        limit->setSingleShot(true);
        const auto done = [player] { player->deleteLater(); };
        QObject::connect(limit, &QTimer::timeout, player, done);
        QObject::connect(player, &QMediaPlayer::durationChanged, limit,
                         [limit](qint64 ms) { limit->start(int(qMin<qint64>(ms, 60000)) + kOneShotSpareMs); });
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, [done](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                done();
        });
        QObject::connect(player, &QMediaPlayer::playbackStateChanged, player, [done](QMediaPlayer::PlaybackState s) {
            if (s == QMediaPlayer::StoppedState)
                done();
        });
        QObject::connect(player, &QMediaPlayer::errorOccurred, player, done);
        limit->start(kOneShotSpareMs);
        player->setSource(QUrl::fromLocalFile(path));
        player->play();
    });
}

int SoundOutput::playingOnce()
{
    SoundThread* thread = SoundThread::existing();
    return thread ? thread->oneShots.load() : 0;
}

bool SoundOutput::isStuck()
{
    SoundThread* thread = SoundThread::existing();
    return thread && thread->isStuck();
}
