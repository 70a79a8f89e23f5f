/*
 * Helpers for the screen tests: finding the main window's current screen and call page, finding
 * QML items by objectName or by shown text, clicking them through QTest, comparing pixels of
 * grabbed frames, checking that non-ASCII text has glyphs, serving a signed-in account's replies,
 * and reading context menus. The item lookups walk the visual tree as well, because list delegates
 * and pop-ups are drawn in the window without being QObject children of the screen. Every colour
 * check goes through sameColour. The text checks read rich text through shownText before they test
 * it.
 */
#include "screentest.h"

#include "accountserver.h"
#include "app/mainwindow.h"
#include "views/call/popupwindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QGlyphRun>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QtTest>

namespace ScreenTest {

QString className(QObject* o)
{
    return o ? QString::fromLatin1(o->metaObject()->className()) : QString();
}

QWidget* currentScreen(MainWindow& window)
{
    // The central widget is expected to be a stack of screens; when it is anything else, the
    // answer is null.
    auto* stack = qobject_cast<QStackedWidget*>(window.centralWidget());
    return stack ? stack->currentWidget() : nullptr;
}

QString currentScreenClass(MainWindow& window)
{
    return className(currentScreen(window));
}

QWidget* callWindowPage(MainWindow& window)
{
    PopupWindow* popup = window.getPopupWindow();
    return popup ? popup->currentPage() : nullptr;
}

QQuickItem* itemIn(QQuickItem* from, const QString& objectName)
{
    if (!from)
        return nullptr;
    // Depth first in child order: a child is tested before its own descendants, so the first match
    // in that order wins.
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem* found = itemIn(child, objectName))
            return found;
    }
    return nullptr;
}

QQuickItem* item(QQuickWidget* view, const QString& objectName)
{
    QQuickItem* root = view ? view->rootObject() : nullptr;
    if (!root)
        return nullptr;
    // The search goes from cheap to wide: the root itself, then its QObject children, then every
    // item drawn in the window's content item, which is where list rows and pop-ups are found.
    if (root->objectName() == objectName)
        return root;
    if (QQuickItem* found = root->findChild<QQuickItem*>(objectName))
        return found;
    return view->quickWindow() ? itemIn(view->quickWindow()->contentItem(), objectName) : nullptr;
}

QList<QQuickItem*> visualItems(QQuickItem* root)
{
    QList<QQuickItem*> out;
    if (!root)
        return out;
    out << root;
    for (QQuickItem* child : root->childItems())
        out << visualItems(child);
    return out;
}


QRect rectIn(QQuickItem* item)
{
    // Maps the item's own bounds into scene coordinates; toAlignedRect rounds outward to whole
    // pixels.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

void click(QQuickWidget* view, QQuickItem* item, QPointF at)
{
    // A negative x means no point was given, so the click goes to the centre: a 60×60 item is
    // clicked at 30,30.
    if (at.x() < 0)
        at = QPointF(item->width() / 2, item->height() / 2);
    // The point is mapped to scene coordinates, which are the QQuickWidget's own, so QTest
    // delivers the click where the item is drawn.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, item->mapToScene(at).toPoint());
}

namespace {
// Every visible item under `item`, in the order they are drawn.
QList<QQuickItem*> shownItems(QQuickItem* item)
{
    QList<QQuickItem*> out;
    // An invisible item drops its whole subtree, visible children included.
    if (!item || !item->isVisible())
        return out;
    out << item;
    for (QQuickItem* child : item->childItems())
        out << shownItems(child);
    return out;
}
} // namespace

QQuickItem* withText(QQuickWidget* view, const QString& text, bool whole)
{
    QQuickItem* found = nullptr;
    for (QQuickItem* i : shownItems(view ? view->rootObject() : nullptr)) {
        const QString shown = i->property("text").toString();
        // Later matches overwrite earlier ones, so the last item in drawing order, the topmost, is
        // returned. Items without a text property read as an empty string.
        if (whole ? shown == text : shown.contains(text))
            found = i;
    }
    return found;
}

QQuickItem* ofType(QQuickWidget* view, const char* type)
{
    // The first match in drawing order, parents before their children.
    for (QQuickItem* i : shownItems(view ? view->rootObject() : nullptr))
        if (i->inherits(type))
            return i;
    return nullptr;
}

void serveSignedInAccount(AccountServer& server)
{
    server.on("POST", AccountServer::api("getDirectories"),
              FixtureReply::envelope(true, "",
                                     directory({contact(11, "山田", "やまだ", "太郎", "staffs", "営業部"),
                                                contact(12, "佐藤", "さとう", "花子", "contacts", "本社")})));
    const QJsonObject call{{"id", 70},        {"answered", true},          {"dialout", false},
                           {"main", "佐藤 花子"}, {"secondary", "本社"},        {"startAt", "2024-05-02 10:00:00"},
                           {"lastAction", "応答"}, {"isAbleToCreateContact", false}};
    server.on("GET", AccountServer::api("callHistory"),
              FixtureReply::envelope(true, "", QJsonObject{{"items", QJsonArray{call}}, {"next_page_url", ""}}));
    server.on("GET", AccountServer::api("checkVersion"),
              FixtureReply::envelope(true, "", QJsonObject{{"versionInfo", "OK"}}));
    // Any request with no reply of its own gets this: a GET under /api/mobile/ gets an HTML page,
    // as detail pages load, and any other request gets an empty successful envelope.
    server.onAnyOther([](const FixtureRequest& r) {
        if (r.method == "GET" && r.path.startsWith("/api/mobile/"))
            return FixtureReply::raw(200, "<html><body>詳細</body></html>", "text/html; charset=utf-8");
        return FixtureReply::envelope(true, "", QJsonObject());
    });
}

bool sameColour(const QColor& a, const QColor& b, int tolerance)
{
    // Alpha is ignored. With the default tolerance of 3, (10,20,30) matches (12,20,33), but
    // (10,20,34) does not.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QString colourText(const QColor& c)
{
    // Written as "#rrggbb" with alpha dropped, which is the form the failure messages show.
    return c.name(QColor::HexRgb);
}

void expectAt(const QImage& image, const QPoint& p, const QColor& want, const char* what)
{
    const QColor got = image.pixelColor(p);
    // The message names the spot, for example "search box at 246,25: #ffffff, want #ebebeb".
    QVERIFY2(sameColour(got, want), qPrintable(QString("%1 at %2,%3: %4, want %5")
                                                   .arg(what)
                                                   .arg(p.x())
                                                   .arg(p.y())
                                                   .arg(colourText(got), colourText(want))));
}

int inkedPixels(const QImage& image, const QRect& rect, const QColor& colour, int tolerance)
{
    int inked = 0;
    // Clipped to the image first, so a rectangle partly off the frame counts only the pixels that
    // exist.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            inked += sameColour(image.pixelColor(x, y), colour, tolerance);
    return inked;
}

namespace {
bool isVisibleTo(QQuickItem* item)
{
    // An item counts as hidden if it, or any ancestor, is invisible or fully transparent.
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0)
            return false;
    return true;
}

// The text an item shows: rich text read as a document, the rest as it is.
QString shownText(QQuickItem* item)
{
    const QString text = item->property("text").toString();
    const int format = item->property("textFormat").toInt();
    // Text.RichText and TextEdit.RichText are both 1.
    if (format == 1) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}
} // namespace

QList<QQuickItem*> japaneseTexts(QQuickItem* root)
{
    QList<QQuickItem*> found;
    // findChildren only covers QObject children; the root is added by hand so that it is tested
    // too.
    QList<QQuickItem*> all = root->findChildren<QQuickItem*>();
    all.prepend(root);
    for (QQuickItem* i : all) {
        const QMetaObject* mo = i->metaObject();
        if (mo->indexOfProperty("text") < 0 || mo->indexOfProperty("font") < 0 ||
            mo->indexOfProperty("horizontalAlignment") < 0)
            continue; // controls carry text and font too; only their label draws
        if (!isVisibleTo(i))
            continue;
        const QString text = shownText(i);
        // Any character above 0x7f counts, so accented Latin letters are picked up along with
        // Japanese.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7f; }))
            found << i;
    }
    return found;
}

QString missingGlyphs(QQuickItem* textItem)
{
    const QFont font = textItem->property("font").value<QFont>();
    QString missing;
    for (const QChar c : shownText(textItem)) {
        // Spaces and format characters such as zero-width joiners draw no glyph by nature, so they
        // are skipped.
        if (c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        // Each character is laid out alone in the item's font, so that font fallback picks
        // whatever font can draw it. The character counts as drawn when any glyph in any run is
        // not 0.
        QTextLayout layout(QString(c), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool drawn = false;
        for (const QGlyphRun& run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes())
                drawn = drawn || glyph != 0; // glyph 0 is the font's box
        // Each missing character is listed once, in the order it first appears.
        if (!drawn && !missing.contains(c))
            missing += c;
    }
    return missing;
}

void keep(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("VAVEZIZ_SCREENSHOT_DIR");
    // When the variable is unset, nothing is written.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
}

QStringList menuEntriesOf(QWidget* widget, QPoint at)
{
    QStringList entries;
    bool shown = false;
    // The timer is set before the event is sent. When the widget runs its menu in an event loop of
    // its own, sendEvent only returns after the menu closes, so this timer, firing inside that
    // loop, is what reads the entries and closes the menu.
    QTimer::singleShot(300, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = true;
            for (QAction* a : menu->actions())
                entries << a->text();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    // Waits past the timer's 300 ms, so a menu that does not block is read and closed too.
    QTest::qWait(400);
    return shown ? entries : QStringList{"(no menu)"};
}

} // namespace ScreenTest
