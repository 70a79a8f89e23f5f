#pragma once
// Helpers of the screen tests: root properties, which screen the main window
// shows, items by objectName, real mouse clicks on them, pixels of what a
// screen shows, whether a text item's Japanese renders as glyphs, the account
// server's directory replies, and a process without a telephony engine.
// A fresh settings store is TestEnv::freshStore().

#include "app/stringlistmodel.h"
#include "sip/sipphone.h"
#include "support/testenv.h"
#include "views/directory/addresslistmodel.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QQuickItem>
#include <QQuickWidget>
#include <QString>
#include <QStringList>

class AccountServer;
class MainWindow;

namespace ScreenTest {

// What a list or a detail page shows when its load failed.
inline const QString kLoadError = QStringLiteral(
    "一時的な読み込みエラーが発生しました。お手数ですが、時間をおいてからご確認いただくか、再試行してください。");

// A root property of the screen (invalid when there is no screen or root).
inline QVariant prop(QQuickWidget* screen, const char* name)
{
    return screen && screen->rootObject() ? screen->rootObject()->property(name) : QVariant();
}

// The class name of `o` ("" for none).
QString className(QObject* o);
// The screen the main window shows (null when none), and its class name.
QWidget* currentScreen(MainWindow& window);
QString currentScreenClass(MainWindow& window);
// The page the main window's call window shows (null when it has none).
QWidget* callWindowPage(MainWindow& window);
// That page when it is a `Page`.
template <class Page> Page* callPage(MainWindow& window)
{
    return qobject_cast<Page*>(callWindowPage(window));
}

// The item named `objectName`: a QObject child of the screen, or else any
// item drawn in its window (list rows, pop-ups).
QQuickItem* item(QQuickWidget* view, const QString& objectName);
// The first item named `objectName` drawn inside `from`, depth first.
QQuickItem* itemIn(QQuickItem* from, const QString& objectName);
// `root` and every item below it in the visual tree (list delegates too,
// which are no QObject children of the screen).
QList<QQuickItem*> visualItems(QQuickItem* root);
// Kept for the tests that name it: item() finds list rows too.
inline QQuickItem* shownItem(QQuickWidget* view, const QString& objectName) { return item(view, objectName); }
// A left click at `at` inside the item (its centre by default), as the
// window system would deliver it.
void click(QQuickWidget* view, QQuickItem* item, QPointF at = QPointF(-1, -1));
// Where an item lies in the view's pixels.
QRect rectIn(QQuickItem* item);

// The topmost visible item of the page whose text is `text` (holds it, when
// not `whole`); list rows count, they are items of the list.
QQuickItem* withText(QQuickWidget* view, const QString& text, bool whole = true);
// The first visible item of the page of the given type ("QQuickTextField").
QQuickItem* ofType(QQuickWidget* view, const char* type);

// The entries of the context menu `widget` shows for a click at `at` (read
// while it runs, then closed); "(no menu)" when none comes up.
QStringList menuEntriesOf(QWidget* widget, QPoint at);

// Whether two colours match within `tolerance` on every channel.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 3);
QString colourText(const QColor& c);
// Fails the running test, naming `what`, unless the pixel at `p` is `want`.
void expectAt(const QImage& image, const QPoint& p, const QColor& want, const char* what);
// How many pixels of `rect` are drawn in `colour` (within `tolerance`).
int inkedPixels(const QImage& image, const QRect& rect, const QColor& colour, int tolerance);

// Every visible text item under `root` (Text, TextEdit, TextInput and
// controls' labels) whose text holds characters beyond ASCII.
QList<QQuickItem*> japaneseTexts(QQuickItem* root);
// The characters of the item's shown text that its font, fallbacks included,
// has no glyph for: each would render as a box.
QString missingGlyphs(QQuickItem* textItem);

// The rows of a test run in both appearances: the column "dark", false then true.
inline void addAppearanceRows()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Saves `image` as <VAVEZIZ_SCREENSHOT_DIR>/<name>.png when that is set, for a
// person to look at.
void keep(const QImage& image, const QString& name);

// After this, SipPhone::instance() answers null: screens run as they do
// once the engine is gone.
inline void withoutEngine()
{
    SipPhone::Environment env;
    env.dataDir = TestEnv::root() + "/engine";
    SipPhone::setEnvironment(env);
    SipPhone::instance();
    SipPhone::release_instance();
}

// One directory entry as the account server sends it.
inline QJsonObject contact(int id, const QString& family, const QString& familyKana, const QString& given,
                           const QString& category, const QString& sublabel,
                           const QStringList& numbers = {QStringLiteral("0311112222")}, const QString& status = {})
{
    return {{"id", id},
            {"family_name", family},
            {"family_name_kana", familyKana},
            {"given_name", given},
            {"given_name_kana", QString()},
            {"phone_numbers", QJsonArray::fromStringList(numbers)},
            {"sublabel", sublabel},
            {"status", status},
            {"category", category}};
}

inline QJsonObject directory(const QJsonArray& entries)
{
    return {{"total", int(entries.size())}, {"directory", entries}};
}

// A directory list's rows by id, in list order.
inline QList<int> ids(const AddressListModel* m)
{
    QList<int> out;
    for (const AddressListItem& r : m->rows())
        out << r.Id;
    return out;
}

// The section of each row, in list order.
inline QStringList sections(const AddressListModel* m)
{
    QStringList out;
    for (const AddressListItem& r : m->rows())
        out << r.sec;
    return out;
}

// The name row `id` shows ("" when it is not listed).
inline QString nameOf(const AddressListModel* m, int id)
{
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->rows().at(i).Id == id)
            return m->name(i);
    return QString();
}

// The rows of a drop-down (departments, sound devices), as shown.
inline QStringList listRows(StringListModel* m)
{
    QStringList out;
    for (int i = 0; i < m->rowCount(); ++i)
        out << m->data(i);
    return out;
}

// The account server's replies to a signed-in main frame: a directory of two
// (山田 太郎, staff, id 11; 佐藤 花子, contact, id 12), a call history of one
// call (佐藤 花子, id 70), the version verdict "OK", and a page for every
// other GET of the service's paths (the detail pages).
void serveSignedInAccount(AccountServer& server);

} // namespace ScreenTest
