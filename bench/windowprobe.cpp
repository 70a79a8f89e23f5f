// startup.sh's eye: watches a region of another program's window on the X
// display until at least MIN of its pixels are within TOL of COLOUR, then
// prints that moment (CLOCK_REALTIME, in ns) and ends; for "the directory's
// rows are drawn". Ends with 1, printing nothing, after TIMEOUT ms.
// Usage: windowprobe WINDOW-ID X Y W H COLOUR TOL MIN TIMEOUT [SAVE.png]
// (WINDOW-ID as xwininfo prints it; SAVE.png keeps the last look, to choose
// the region and the colour).

#include <QColor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
int inked(const QImage& image, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += std::abs(qRed(line[x]) - colour.red()) <= tolerance &&
                     std::abs(qGreen(line[x]) - colour.green()) <= tolerance &&
                     std::abs(qBlue(line[x]) - colour.blue()) <= tolerance;
    }
    return count;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 10) {
        std::fprintf(stderr, "usage: windowprobe WINDOW-ID X Y W H COLOUR TOL MIN TIMEOUT [SAVE.png]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId window = QByteArray(argv[1]).toULongLong(&ok, 0);
    const QColor colour(QString::fromLatin1(argv[6]));
    if (!ok || !colour.isValid()) {
        std::fprintf(stderr, "windowprobe: bad window id or colour\n");
        return 2;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    const int tolerance = std::atoi(argv[7]), wanted = std::atoi(argv[8]);
    QDeadlineTimer deadline(std::atoi(argv[9]));
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage look;
    while (!deadline.hasExpired()) {
        look = screen->grabWindow(window, x, y, w, h).toImage().convertToFormat(QImage::Format_RGB32);
        if (!look.isNull() && inked(look, colour, tolerance) >= wanted) {
            timespec now;
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            break;
        }
        QThread::msleep(5);
    }
    if (argc > 10)
        look.save(QString::fromLocal8Bit(argv[10]));
    if (!deadline.hasExpired())
        return 0;
    std::fprintf(stderr, "windowprobe: %d pixels of the colour at the end\n",
                 look.isNull() ? 0 : inked(look, colour, tolerance));
    return 1;
}
