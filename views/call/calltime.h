#pragma once
// The running call time of the call screens: a status word, a blank and
// "hh:mm:ss", the whole seconds since `start` plus one (the first tick, 100 ms
// in, already reads 00:00:01), wrapping after a day.

#include <QDateTime>
#include <QString>
#include <QTime>

inline QString callTimeText(const QString& word, const QDateTime& start)
{
    const int elapsed = int(start.secsTo(QDateTime::currentDateTime()));
    return word + QLatin1Char(' ') + QTime(0, 0, 1).addSecs(elapsed).toString(QStringLiteral("hh:mm:ss"));
}
