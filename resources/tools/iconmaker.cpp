// Renders the client's icon drawing (resources/images/vaveziz.svg: rounded
// rectangles and paths of line and cubic segments) into the window icon file.
// Usage: iconmaker <drawing.svg> <out.ico|out.png> <size>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// Path data with the commands M, L, C, Z in absolute and relative form.
QPainterPath parsePath(const QString& d)
{
    // Each match is either a command letter or a number with an optional leading minus and an
    // optional fraction, as in 12, 3.5 or .5. Commas and spaces match nothing, so they only
    // separate tokens, and "10-5" splits into 10 and -5.
    static const QRegularExpression token(R"([MmLlCcZz]|-?(?:\d+\.?\d*|\.\d+))");
    QPainterPath path;
    QChar cmd;
    QList<double> nums;
    QPointF cur, start;
    // Applies the numbers collected since the last command letter to that letter. The command
    // repeats for every full group of arity numbers, and any numbers left over short of a full
    // group are dropped.
    auto flush = [&] {
        const bool rel = cmd.isLower();
        const QChar c = cmd.toUpper();
        // C takes six numbers (two control points and an end point), M and L take two, and Z takes
        // none.
        const int arity = c == 'C' ? 6 : (c == 'Z' ? 0 : 2);
        if (arity == 0) {
            path.closeSubpath();
            // After a close, the current point returns to the subpath's start, so a following
            // relative command measures from there.
            cur = start;
            return;
        }
        for (int i = 0; i + arity <= nums.size(); i += arity) {
            const QPointF base = rel ? cur : QPointF();
            // Only the first pair after M moves the pen; later pairs draw lines, so "m 10 10 5 0"
            // gives moveTo(10,10) and then lineTo(15,10).
            if (c == 'M' && i == 0) {
                cur = base + QPointF(nums[i], nums[i + 1]);
                start = cur;
                path.moveTo(cur);
            } else if (c == 'M' || c == 'L') {
                cur = base + QPointF(nums[i], nums[i + 1]);
                path.lineTo(cur);
            } else {
                // In relative form both control points and the end point are offsets from the same
                // base, the point before this segment.
                const QPointF c1 = base + QPointF(nums[i], nums[i + 1]);
                const QPointF c2 = base + QPointF(nums[i + 2], nums[i + 3]);
                cur = base + QPointF(nums[i + 4], nums[i + 5]);
                path.cubicTo(c1, c2, cur);
            }
        }
    };
    auto it = token.globalMatch(d);
    while (it.hasNext()) {
        const QString t = it.next().captured(0);
        // A letter closes the run of the command before it, so that command is drawn only now.
        if (t.at(0).isLetter()) {
            if (!cmd.isNull())
                flush();
            cmd = t.at(0);
            nums.clear();
        } else {
            nums << t.toDouble();
        }
    }
    // The last command has no letter after it, so it is flushed here.
    if (!cmd.isNull())
        flush();
    return path;
}

// A missing or unreadable attribute gives 0.
double attr(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)).toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: iconmaker <drawing.svg> <out> <size>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "iconmaker: cannot read %s\n", argv[1]);
        return 1;
    }
    const int size = QByteArray(argv[3]).toInt();
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are only filled and never stroked.
    p.setPen(Qt::NoPen);

    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Scales the viewBox width and height onto the image, so viewBox "0 0 64 64" at size 256
        // scales by 4. The scale applies only to shapes drawn after the svg element.
        if (xml.name() == QLatin1String("svg")) {
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(' ', Qt::SkipEmptyParts);
            if (box.size() == 4)
                p.scale(size / box[2].toDouble(), size / box[3].toDouble());
        } else if (xml.name() == QLatin1String("rect")) {
            // The fill string is parsed by QColor, and rx is used for both corner radii.
            p.setBrush(QColor(a.value(QLatin1String("fill")).toString()));
            p.drawRoundedRect(QRectF(attr(a, "x"), attr(a, "y"), attr(a, "width"), attr(a, "height")), attr(a, "rx"),
                              attr(a, "rx"));
        } else if (xml.name() == QLatin1String("path")) {
            p.setBrush(QColor(a.value(QLatin1String("fill")).toString()));
            p.drawPath(parsePath(a.value(QLatin1String("d")).toString()));
        }
    }
    // The painter must end before the image is written.
    p.end();
    // On a parse error, the shapes read before it have been drawn, but no file is written.
    if (xml.hasError()) {
        std::fprintf(stderr, "iconmaker: %s\n", qPrintable(xml.errorString()));
        return 1;
    }
    // QImageWriter picks the output format from the file's suffix.
    QImageWriter out(QString::fromLocal8Bit(argv[2]));
    if (!out.write(image)) {
        std::fprintf(stderr, "iconmaker: %s\n", qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
