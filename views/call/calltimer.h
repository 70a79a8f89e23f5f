#pragma once
// The running call time of the call screens' status lines.

#include <QDateTime>
#include <QObject>
#include <QString>

class QTimer;

// A status word, a blank and "hh:mm:ss": the whole seconds from `start` to
// `now` plus one (the first tick, 100 ms in, already reads 00:00:01),
// wrapping after a day.
QString callTimeText(const QString& word, const QDateTime& start, const QDateTime& now);

// Ticks every 100 ms from start() to stop(). The screens show `firstText` at
// the start and `text` at each tick.
class CallTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False, changing nothing, while it runs: a later start keeps the first
    // start time.
    bool start();
    void stop();
    bool isRunning() const { return m_timer != nullptr; }

    static QString firstText(const QString& word) { return word + QStringLiteral(" 00:00:00"); }
    QString text(const QString& word) const;

Q_SIGNALS:
    void tick();

private:
    QTimer* m_timer = nullptr;
    QDateTime m_start;
};
