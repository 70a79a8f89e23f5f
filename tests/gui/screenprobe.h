#pragma once
// Helpers of the screen tests: a fresh settings store, items by objectName,
// real mouse clicks on them, pixels of what a screen shows, whether a text
// item's Japanese renders as glyphs, and the sign-in screens' message boxes.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>

class QQuickItem;
class QQuickWidget;

namespace ScreenProbe {

// A fresh settings database holding only `accounts`, and no window sizes.
void resetStore(const QMap<QString, QString>& accounts);

QQuickItem* item(QQuickWidget* view, const QString& objectName);
// A left click at `at` inside the item (its centre by default), as the
// window system would deliver it.
void click(QQuickWidget* view, QQuickItem* item, QPointF at = QPointF(-1, -1));
// Where an item lies in the view's pixels.
QRect rectIn(QQuickItem* item);

// The colour of the pixel, and whether two colours match within `tolerance`
// on every channel.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 3);
QString colourText(const QColor& c);

// Every visible text item under `root` (Text, TextEdit, TextInput and
// controls' labels) whose text holds characters beyond ASCII.
QList<QQuickItem*> japaneseTexts(QQuickItem* root);
// The characters of the item's shown text that its font, fallbacks included,
// has no glyph for: each would render as a box.
QString missingGlyphs(QQuickItem* textItem);

// Saves `image` as <VAVEZIZ_SCREENSHOT_DIR>/<name>.png when that is set, for a
// person to look at.
void keep(const QImage& image, const QString& name);

struct ShownBox
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
};

// While it lives, the sign-in screens' message boxes are recorded here
// instead of shown.
class BoxCatcher
{
public:
    BoxCatcher();
    ~BoxCatcher();
    QList<ShownBox> boxes;
};

} // namespace ScreenProbe
