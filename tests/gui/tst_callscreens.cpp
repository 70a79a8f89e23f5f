/*
 * Builds each call screen in its own shown window, in a light or dark appearance, sets the root
 * object's properties as the caller of the screen would, and checks the result either on a settled
 * screenshot (single pixels with expectAt, counts of inked pixels inside an item's rectangle with
 * inkedPixels) or on item geometry, opacity and properties. The helpers share no state: showPage
 * owns the window through the returned pointer, so each test gets a fresh page. Pixel positions
 * assume the default 270 by 480 window, whose row unit is 20 px.
 */
#include "screentest.h"
#include "support/testenv.h"
#include "views/call/oncalldialerview.h"
#include "views/call/oncallview.h"
#include "views/call/onreceptioncallview.h"
#include "views/call/ontransferview.h"

#include <QQuickItem>

#include <functional>
#include <memory>

using namespace ScreenTest;

namespace {
// The call screens in a real window at the call window's size, in one
// appearance.
template <class Page> std::unique_ptr<Page> showPage(bool dark, QSize size = QSize(270, 480))
{
    // The variable is set only around construction and unset straight after, so the page must take
    // its appearance while being built, and later pages in the same run fall back to the default.
    qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
    auto page = std::make_unique<Page>(nullptr);
    qunsetenv("VAVEZIZ_APPEARANCE");
    page->resize(size);
    page->show();
    // A window that never gets exposed yields nullptr, which is why every caller checks page &&
    // page->rootObject() before touching it.
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    return page;
}

// Every key is set on the root object by its UTF-8 name. A name the root does not declare becomes
// a dynamic property, so a misspelt key fails silently rather than at this call.
void setProps(QQuickWidget* page, const QVariantMap& props)
{
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        page->rootObject()->setProperty(it.key().toUtf8().constData(), it.value());
}

QImage settledShot(QQuickWidget* page)
{
    QTest::qWait(150); // images load and bindings settle
    return page->grabFramebuffer();
}

// Returns the text item held in a line's "label" property, whose x shows how far a long line has
// scrolled. It returns null when the line itself is not found.
QQuickItem* lineLabel(QQuickWidget* page, const char* line)
{
    QQuickItem* l = item(page, line);
    return l ? l->property("label").value<QQuickItem*>() : nullptr;
}

// Each screen test runs in both appearances.
void appearances()
{
    // Each screen's _data function calls this, so every screen test runs once per appearance with
    // the "dark" column fetched.
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

QColor c(const char* name)
{
    return QColor(QString::fromLatin1(name));
}
} // namespace

// The in-call, reception and attended-transfer screens as a user sees them,
// in light and dark: their colours sampled from a screenshot, the blink of a
// ringing call, long lines that scroll, and the controls' states.
class TestCallScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ScreenTest::withoutEngine();
    }

    void inCallScreen_data() { appearances(); }

    void inCallScreen()
    {
        QFETCH(bool, dark);
        auto page = showPage<OnCallView>(dark);
        QVERIFY(page && page->rootObject());
        // Expected colours for the chosen appearance; the white text colours checked below are the
        // same in both.
        const QColor bar = c(dark ? "#7367f0" : "#655CD0");
        const QColor back = c(dark ? "#161d31" : "#FFFFFF");
        const QColor caption = c(dark ? "#b4b7bd" : "#333333");
        const QColor sub = c(dark ? "#D0D2D6" : "#D3D3D2");

        // Talking, muted: controls live.
        setProps(page.get(), {{"mainLabel", "山田 花子"},
                              {"sub1Label", "営業部"},
                              {"sub2Label", "0311112222"},
                              {"sub3Label", "受付(0501112222)"},
                              {"callStatus", "通話中 00:01:05"},
                              {"enableButton", true},
                              {"micSelected", true}});
        QImage shot = settledShot(page.get());
        keep(shot, QString("oncall-talking-") + (dark ? "dark" : "light"));
        expectAt(shot, {4, 4}, bar, "top bar");
        // Rows are 20 px at a height of 480, so 7 * 20 + 4 = 144 falls in row 7, 18 * 20 + 10 =
        // 370 in row 18 and 23 * 20 + 10 = 470 in the last row.
        expectAt(shot, {4, 7 * 20 + 4}, back, "middle band");
        expectAt(shot, {135, 18 * 20 + 10}, back, "callout band");
        expectAt(shot, {135, 23 * 20 + 10}, back, "bottom space");
        // A count above a threshold means glyphs were actually drawn in that colour, not merely
        // that the rectangle exists; the tolerance is wide because text edges are anti-aliased.
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "mainText")), c("#FFFFFF"), 40) > 20);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "sub1Text")), sub, 40) > 10);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "statusText")), c("#FFFFFF"), 40) > 20);
        for (const char* name : {"micButtonCaption", "padButtonCaption", "pauseButtonCaption", "transferButtonCaption"})
            QVERIFY2(inkedPixels(shot, rectIn(item(page.get(), name)), caption, 40) > 5, name);
        // The mute button shows its selected image; hold its normal one.
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "micButton")), bar, 8) > 200);
        // Unselected, the hold button must show almost none of the bar colour, the counterpart of
        // the mute button's count above 200.
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "pauseButton")), bar, 8) < 20);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "hangupButton")), c("#EA5455"), 8) > 200);
        QCOMPARE(item(page.get(), "micButtonCaption")->property("text").toString(), QStringLiteral("消音"));

        // Ringing: controls greyed but shown, reject and answer instead of
        // the hang-up button; held shows the selected hold image.
        setProps(page.get(), {{"enableButton", false}, {"onReceive", true}, {"micSelected", false},
                              {"pauseSelected", true}, {"callStatus", "着信中"}});
        shot = settledShot(page.get());
        keep(shot, QString("oncall-ringing-") + (dark ? "dark" : "light"));
        // Each button's caption is found by appending "Caption" to its name; greyed captions are
        // matched against #888888 with a tighter tolerance.
        for (const char* name : {"micButton", "padButton", "pauseButton", "transferButton"}) {
            QVERIFY2(item(page.get(), name)->isVisible() && !item(page.get(), name)->isEnabled(), name);
            QVERIFY2(inkedPixels(shot, rectIn(item(page.get(), QString(name) + "Caption")), c("#888888"), 12) > 5,
                     name);
        }
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "pauseButton")), bar, 8) > 200);
        QVERIFY(!item(page.get(), "hangupButton")->isVisible());
        QVERIFY(item(page.get(), "rejectButton")->isVisible() && item(page.get(), "rejectButton")->isEnabled());
        QVERIFY(item(page.get(), "answerButton")->isVisible() && item(page.get(), "answerButton")->isEnabled());
    }

    // The status line and the reject/answer pair blink while the call rings
    // and are fully opaque at once when it stops.
    void blinkWhileRinging()
    {
        auto page = showPage<OnCallView>(false);
        QVERIFY(page && page->rootObject());
        setProps(page.get(), {{"onReceive", true}, {"callStatus", "着信中"}, {"isBlinking", true}});
        QQuickItem* status = item(page.get(), "statusText");
        // The parent of the reject button is sampled, since the reject/answer pair blinks as a
        // group.
        QQuickItem* reject = item(page.get(), "rejectButton")->parentItem();
        // Waiting for dim, then bright, then dim again proves the opacity keeps cycling rather
        // than fading once.
        QVERIFY(QTest::qWaitFor([&] { return status->opacity() < 0.5 && reject->opacity() < 0.5; }, 3000));
        QVERIFY(QTest::qWaitFor([&] { return status->opacity() > 0.95; }, 3000));
        QVERIFY(QTest::qWaitFor([&] { return status->opacity() < 0.9; }, 3000));
        page->rootObject()->setProperty("isBlinking", false);
        // Checked without waiting: the opacity must be restored in the same step that turns
        // blinking off, and the later 600 ms wait shows no animation resumes.
        QCOMPARE(status->opacity(), 1.0);
        QCOMPARE(reject->opacity(), 1.0);
        QTest::qWait(600);
        QCOMPARE(status->opacity(), 1.0);
    }

    void longLinesScroll_data()
    {
        QTest::addColumn<bool>("keypad");
        QTest::newRow("in-call page") << false;
        QTest::newRow("in-call keypad") << true;
    }

    // A line wider than the bar starts at x 10, left-aligned, and scrolls
    // to its end; a short one is centred and still. The in-call page's third
    // line is clipped, never scrolled.
    void longLinesScroll()
    {
        QFETCH(bool, keypad);
        // One pointer holds either screen, which works because both page types derive from
        // QQuickWidget.
        std::unique_ptr<QQuickWidget> page;
        if (keypad)
            page = showPage<OnCallDialerView>(false);
        else
            page = showPage<OnCallView>(false);
        QVERIFY(page && page->rootObject());
        const QString longName = QString("株式会社ずっと長い名前の取引先 営業本部 第一営業部 山田 花子");
        setProps(page.get(), {{"mainLabel", longName}, {"sub2Label", longName}});
        QQuickItem* main = lineLabel(page.get(), "mainText");
        QVERIFY(main);
        QVERIFY(QTest::qWaitFor([&] { return item(page.get(), "mainText")->property("scrolling").toBool(); }, 2000));
        // A scrolling line starts 10 px in and left-aligned, then x turning negative shows it has
        // moved towards its end.
        QCOMPARE(main->x(), 10.0);
        QCOMPARE(main->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        QVERIFY(QTest::qWaitFor([&] { return main->x() < 0; }, 3000));
        // By now the long third line would have started to scroll too.
        if (!keypad) {
            // Only the in-call page has this check; after the main line has already scrolled past
            // x 0, its third line must still sit at x 0 and report no scrolling.
            QVERIFY(!item(page.get(), "sub2Text")->property("scrolling").toBool());
            QCOMPARE(lineLabel(page.get(), "sub2Text")->x(), 0.0);
        }

        // A short name must stop the scroll, put the label back at x 0 and centre it again.
        page->rootObject()->setProperty("mainLabel", "山田");
        QVERIFY(QTest::qWaitFor([&] { return !item(page.get(), "mainText")->property("scrolling").toBool(); }, 2000));
        QCOMPARE(main->x(), 0.0);
        QCOMPARE(main->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    }

    // Rows follow the unit of height / 24, cut to a whole pixel: 500 gives
    // the same unit as 480.
    void unitLayout()
    {
        // 500 / 24 is about 20.8, cut to 20, the same unit as 480 gives. So bottomview sits at 20
        // rows * 20 = 400, and middleView is 11 rows = 220 px tall.
        auto page = showPage<OnCallView>(false, QSize(270, 500));
        QVERIFY(page && page->rootObject());
        QCOMPARE(page->rootObject()->property("heightunit").toInt(), 20);
        QCOMPARE(item(page.get(), "bottomview")->y(), 400.0);
        QCOMPARE(item(page.get(), "middleView")->height(), 220.0);
    }

    void receptionScreen_data() { appearances(); }

    void receptionScreen()
    {
        QFETCH(bool, dark);
        auto page = showPage<OnReceptionCallView>(dark);
        QVERIFY(page && page->rootObject());
        setProps(page.get(), {{"p_name", "佐藤 一郎"}, {"p_company", "ABC商事"}, {"p_event", "午後の打ち合わせ"}});
        const QImage shot = settledShot(page.get());
        keep(shot, QString("reception-") + (dark ? "dark" : "light"));
        const QColor back = c(dark ? "#161d31" : "#FFFFFF");
        const QColor text = c(dark ? "#FFFFFF" : "#333333");
        expectAt(shot, {4, 4}, back, "background");
        expectAt(shot, {135, 470}, back, "background");
        for (const char* name : {"heading", "user_name", "campany_name", "event_name", "respond_title"})
            QVERIFY2(inkedPixels(shot, rectIn(item(page.get(), name)), text, 40) > 20, name);
        QCOMPARE(item(page.get(), "heading")->property("text").toString(), QStringLiteral("受付にお客様が来られました。"));
        QCOMPARE(item(page.get(), "user_name")->property("text").toString(), QStringLiteral("名前：佐藤 一郎"));
        const QList<QPair<const char*, const char*>> buttons = {
            {"answerButton", "#28C76F"}, {"busyButton", "#FF9F43"}, {"rejectButton", "#EA5455"}};
        for (const auto& [name, dot] : buttons)
            QVERIFY2(inkedPixels(shot, rectIn(item(page.get(), name)), c(dot), 30) > 10, name);
        QCOMPARE(item(page.get(), "answerButtonLabel")->property("text").toString(), QStringLiteral("お繋ぎ"));
        QCOMPARE(item(page.get(), "busyButtonLabel")->property("text").toString(), QStringLiteral("AIに指示：対応可"));
        QCOMPARE(item(page.get(), "rejectButtonLabel")->property("text").toString(),
                 QStringLiteral("AIに指示：対応不可"));
        for (QQuickItem* t : japaneseTexts(page->rootObject()))
            QVERIFY2(missingGlyphs(t).isEmpty(), qPrintable(missingGlyphs(t)));
    }

    // A purpose of many lines stops at 180 px: the buttons stay on the page.
    void receptionLongPurpose()
    {
        auto page = showPage<OnReceptionCallView>(false);
        QVERIFY(page && page->rootObject());
        // Twenty copies of the sentence make far more lines than fit, so the 180 px cap on the
        // purpose text is reached.
        page->rootObject()->setProperty("p_event", QString("ご用件の説明がとても長く続きます。").repeated(20));
        // A short wait lets the layout bindings settle before the heights are read.
        QTest::qWait(50);
        QCOMPARE(item(page.get(), "event_name")->height(), 180.0);
        QQuickItem* reject = item(page.get(), "rejectButton");
        // The reject button's bottom at 468 keeps it 12 px inside the 480 px window despite the
        // long purpose.
        QCOMPARE(reject->y() + reject->height(), 468.0);
    }

    void transferScreen_data() { appearances(); }

    void transferScreen()
    {
        QFETCH(bool, dark);
        auto page = showPage<OnTransferView>(dark);
        QVERIFY(page && page->rootObject());
        setProps(page.get(), {{"mainLabel", "加藤 京子"},
                              {"sub1Label", "総務部"},
                              {"sub2Label", "0322223333"},
                              {"callStatus", "転送先通話中 00:00:12"}});
        const QImage shot = settledShot(page.get());
        keep(shot, QString("transfer-") + (dark ? "dark" : "light"));
        const QColor root = c(dark ? "#7367f0" : "#655CD0");
        const QColor panel = c(dark ? "#283046" : "#FFFFFF");
        const QColor label = c(dark ? "#B4B7BD" : "#333333");
        expectAt(shot, {4, 4}, root, "top bar");
        // Between the top bar and the button panel the root colour still shows, so the panel
        // starts below y 300.
        expectAt(shot, {4, 300}, root, "between bar and panel");
        expectAt(shot, {4, 476}, panel, "button panel");
        // Sampled at both the left edge near the bottom and the right edge at y 340, so the panel
        // spans the full width from above y 340 downwards.
        expectAt(shot, {266, 340}, panel, "button panel");
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "mainText")), c("#FFFFFF"), 40) > 20);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "sub1Text")), c(dark ? "#D0D2D6" : "#D3D3D2"), 40) > 10);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "statusText")), c("#FFFFFF"), 40) > 20);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "cancelButtonCaption")), label, 40) > 5);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "transferButtonCaption")), label, 40) > 5);
        // The cancel and transfer buttons are told apart by their fills, red and green, with a
        // tight tolerance and over 100 matching pixels each.
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "cancelButton")), c("#EA5455"), 8) > 100);
        QVERIFY(inkedPixels(shot, rectIn(item(page.get(), "transferButton")), c("#28C76F"), 8) > 100);
    }
};

VAVEZIZ_TEST_MAIN(TestCallScreens)
#include "tst_callscreens.moc"
