#include "app/platform.h"
#include "support/testenv.h"

#include <QFile>
#include <QtEndian>

#include <cmath>

namespace {
// The 16-bit mono samples of a PCM WAV file and its rate; empty when the file
// is not one.
QVector<double> readWav(const QString& path, int* rate)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 8) != "WAVEfmt ")
        return {};
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    if (u16(20) != 1 || u16(22) != 1 || u16(34) != 16 || b.mid(36, 4) != "data")
        return {};
    *rate = int(u32(24));
    const int count = int(qMin<quint32>(u32(40), quint32(b.size() - 44)) / 2);
    QVector<double> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = qFromLittleEndian<qint16>(b.constData() + 44 + 2 * i) / 32768.0;
    return samples;
}

// Strength of one frequency in the samples (Goertzel).
double power(const QVector<double>& s, int rate, double hz)
{
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double a = 0, b = 0;
    for (double x : s) {
        const double c = x + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}
} // namespace

// Each pad tone sounds its key's DTMF pair: the row and column frequency
// stand far above the other five.
class TestPadTones : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyPairs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        const char* names[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"star", "0", "pound"}};
        const double rows[] = {697, 770, 852, 941};
        const double columns[] = {1209, 1336, 1477};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                QTest::newRow(names[r][c]) << QString("dtmf-%1.wav").arg(names[r][c]) << rows[r] << columns[c];
    }

    void keyPairs()
    {
        QFETCH(QString, file);
        QFETCH(double, low);
        QFETCH(double, high);
        const QString path = Platform::resourceFile("share/sounds/" + file);
        QVERIFY2(!path.isEmpty(), qPrintable(file));
        int rate = 0;
        const QVector<double> samples = readWav(path, &rate);
        QVERIFY(!samples.isEmpty());
        // Long enough to be heard, short enough not to drag behind typing.
        QVERIFY(samples.size() >= rate / 10 && samples.size() <= rate / 2);
        const double pair = qMin(power(samples, rate, low), power(samples, rate, high));
        for (double other : {697.0, 770.0, 852.0, 941.0, 1209.0, 1336.0, 1477.0}) {
            if (other == low || other == high)
                continue;
            QVERIFY2(power(samples, rate, other) * 100 < pair, qPrintable(QString::number(other)));
        }
    }
};

VAVEZIZ_TEST_MAIN(TestPadTones)
#include "tst_padtones.moc"
