/*
 * Keeps a call's running time: start() makes a QTimer that fires tick every 100 ms and stamps the
 * start moment, text() formats the seconds since that moment, and stop() deletes the timer so
 * start() can run again.
 */
#include "views/call/calltimer.h"

#include <QTime>
#include <QTimer>

QString callTimeText(const QString& word, const QDateTime& start, const QDateTime& now)
{
    // secsTo counts whole seconds, so 65.4 s elapsed gives 65, and 00:00:01 plus 65 reads
    // 00:01:06.
    const int elapsed = int(start.secsTo(now));
    return word + QLatin1Char(' ') + QTime(0, 0, 1).addSecs(elapsed).toString(QStringLiteral("hh:mm:ss"));
}

bool CallTimer::start()
{
    if (m_timer)
        return false;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CallTimer::tick);
    m_timer->start(100);
    m_start = QDateTime::currentDateTime();
    return true;
}

void CallTimer::stop()
{
    delete m_timer;
    m_timer = nullptr;
}

QString CallTimer::text(const QString& word) const
{
    return callTimeText(word, m_start, QDateTime::currentDateTime());
}
