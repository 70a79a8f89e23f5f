// Renders one of the client's SVG drawings into an image file: at the
// drawing's own size (its width and height attributes), or with its longer
// side `size` pixels. The output's suffix names the format (png, ico).
// Usage: svgtopng <drawing.svg> <out.png|out.ico> [size]

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Text in a drawing needs the font database, hence a GUI application;
    // a build has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: svgtopng <drawing.svg> <out.png|out.ico> [size]\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid() || svg.defaultSize().isEmpty()) {
        std::fprintf(stderr, "svgtopng: cannot read %s\n", argv[1]);
        return 1;
    }
    QSize size = svg.defaultSize();
    if (argc == 4) {
        bool ok = false;
        const int side = QByteArray(argv[3]).toInt(&ok);
        if (!ok || side < 1 || side > 4096) {
            std::fprintf(stderr, "svgtopng: size must be 1 to 4096, not %s\n", argv[3]);
            return 2;
        }
        size.scale(side, side, Qt::KeepAspectRatio);
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    p.end();
    QImageWriter out(QString::fromLocal8Bit(argv[2]));
    if (!out.write(image)) {
        std::fprintf(stderr, "svgtopng: cannot write %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
