#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/call/dialerview.h"
#include "views/call/oncalldialerview.h"
#include "views/call/oncallview.h"
#include "views/call/popupwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

using namespace ScreenTest;
using Settings = QMap<QString, QString>;

namespace {
// Signed out (the engine registers nothing), with outbound numbers stored.
Settings withNumbers(int count, int lastUsed)
{
    Settings s{{"Terms_Alert", "true"}, {"ai_account_login", "false"}, {"ai_app_version", "1.1.8"}};
    s["ai_outline_phone_number_count"] = QString::number(count);
    for (int i = 0; i < count; ++i) {
        s[QString("ai_outline_phone_number_%1_key").arg(i)] = QString("05011100%1").arg(i, 2, 10, QChar('0'));
        // Row 1 has no scenario name.
        s[QString("ai_outline_phone_number_%1_value").arg(i)] = i == 1 ? QString() : QString("受付シナリオ%1").arg(i);
    }
    if (lastUsed >= 0)
        s["last_used_ai_outline_phone_number"] = s.value(QString("ai_outline_phone_number_%1_key").arg(lastUsed));
    return s;
}

QQuickItem* padKey(QQuickWidget* page, int index)
{
    // Drawn by a repeater: no QObject child of the screen.
    return itemIn(page->rootObject(), QString("padKey%1").arg(index));
}

} // namespace

// The dial pad and the in-call keypad as a user meets them in the call
// window: keys and pad clicks against the number shown, the delete button
// and its long press, copy and paste, the outbound-number box, and both
// appearances by the colours of their drawings.
class TestDialPads : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;
    std::unique_ptr<MainWindow> m_main;

    // The call window opened by `open` with `accounts` stored and the given
    // appearance, active, and the page it shows with the keyboard focus.
    // One main window serves every test: each opening resets the page.
    template <class Page> Page* openPage(const Settings& accounts, void (MainWindow::*open)(), bool dark)
    {
        m_main->getSettingData()->save_accounts(accounts);
        (m_main.get()->*open)();
        PopupWindow* popup = m_main->getPopupWindow();
        if (!popup)
            return nullptr;
        popup->activateWindow();
        if (!QTest::qWaitForWindowActive(popup))
            return nullptr;
        auto* page = qobject_cast<Page*>(popup->currentPage());
        if (page) {
            page->slot_update_ui_appearance(dark);
            page->setFocus();
        }
        return page;
    }

    DialerView* openDialPad(const Settings& accounts, bool dark = false)
    {
        return openPage<DialerView>(accounts, &MainWindow::change_to_dialerView, dark);
    }

    OnCallDialerView* openKeypad(bool dark = false)
    {
        return openPage<OnCallDialerView>(withNumbers(1, -1), &MainWindow::change_to_onCallDialerView, dark);
    }

    static QString number(QQuickWidget* page) { return prop(page, "dialnumbers").toString(); }

    // One action on the pad: "k<key>" a keyboard key, "c<index>" a click on
    // a pad key.
    static void act(QQuickWidget* page, const QString& step)
    {
        static const QMap<QString, Qt::Key> named{{"Backspace", Qt::Key_Backspace}, {"Return", Qt::Key_Return},
                                                  {"Enter", Qt::Key_Enter},         {"Delete", Qt::Key_Delete},
                                                  {"Space", Qt::Key_Space}};
        const QString what = step.mid(1);
        if (step.startsWith('c')) {
            QQuickItem* key = padKey(page, what.toInt());
            QVERIFY(key);
            click(page, key);
        } else if (named.contains(what)) {
            QTest::keyClick(page, named.value(what));
        } else if (what.startsWith("KP")) {
            QTest::keyClick(page, Qt::Key(Qt::Key_0 + what.mid(2).toInt()), Qt::KeypadModifier);
        } else {
            QTest::keyClicks(page, what);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        ScreenTest::withoutEngine();
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        TestEnv::freshStore(withNumbers(1, -1));
        m_main = std::make_unique<MainWindow>(m_logger.get());
    }

    void cleanupTestCase()
    {
        m_main.reset();
        MainWindow::setLogger(nullptr);
    }

    // The twelve pad keys and the keyboard against the number shown.
    void padAndKeys_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::newRow("every key typed") << QStringList{"k0123456789*#"} << "0123456789*#";
        QTest::newRow("every pad clicked")
            << QStringList{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11"} << "123456789*0#";
        QTest::newRow("star pad appends the plain star") << QStringList{"c9"} << "*";
        QTest::newRow("keypad digits") << QStringList{"kKP5", "kKP0"} << "50";
        QTest::newRow("backspace removes the last") << QStringList{"k123", "kBackspace"} << "12";
        QTest::newRow("backspace on empty") << QStringList{"kBackspace", "k7"} << "7";
        QTest::newRow("letters and signs do nothing") << QStringList{"k1a+-. ", "kDelete", "kSpace", "k2"} << "12";
        QTest::newRow("keypad Enter does nothing") << QStringList{"k5", "kEnter"} << "5";
        QTest::newRow("typing goes on after a click") << QStringList{"c0", "k2", "c11", "k*"} << "12#*";
    }

    void padAndKeys()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        DialerView* page = openDialPad(withNumbers(1, -1));
        QVERIFY(page);
        for (const QString& step : steps)
            act(page, step);
        QCOMPARE(number(page), shown);
        // What is shown is the number, as the user sees it.
        QCOMPARE(item(page, "numberText")->property("text").toString(), shown);
    }

    // A number too long for its band shows its end.
    void longNumberShowsItsEnd()
    {
        DialerView* page = openDialPad(withNumbers(1, -1));
        QVERIFY(page);
        QTest::keyClicks(page, QString("0312345678").repeated(5));
        QQuickItem* text = item(page, "numberText");
        QVERIFY(text->property("truncated").toBool());
        const QImage shot = page->grabFramebuffer();
        const QRect band = rectIn(text);
        // The ellipsis stands at the left, the last digits reach the right.
        const QColor ink("#333333");
        QVERIFY(inkedPixels(shot, QRect(band.right() - 20, band.top(), 20, band.height()), ink, 60) > 10);
    }

    // The delete button: a click removes the last character, a hold of one
    // second clears the whole number.
    void deleteAndLongPress()
    {
        DialerView* page = openDialPad(withNumbers(1, -1));
        QVERIFY(page);
        QTest::keyClicks(page, "0312345678");
        QQuickItem* del = item(page, "deleteButton");
        const QPoint at = del->mapToScene(QPointF(del->width() / 2, del->height() / 2)).toPoint();

        click(page, del);
        QCOMPARE(number(page), QStringLiteral("031234567"));

        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(500);
        QCOMPARE(number(page), QStringLiteral("031234567"));
        QCOMPARE(del->opacity(), 0.7);
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, at);
        // A short press is a click: one character less.
        QCOMPARE(number(page), QStringLiteral("03123456"));
        QCOMPARE(del->opacity(), 1.0);

        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(QTest::qWaitFor([&] { return number(page).isEmpty(); }, 2000));
        QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(number(page), QString());
        // Typing goes on at once.
        QTest::keyClicks(page, "9");
        QCOMPARE(number(page), QStringLiteral("9"));
    }

    // Paste appends the digits the clipboard's text dials; copy puts the
    // number on the clipboard, and an empty number leaves it alone.
    void pasteAndCopy_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        QTest::newRow("hyphens") << "" << "03-1234-5678" << "0312345678";
        QTest::newRow("letters to keypad digits") << "" << "1-800-FLOWERS#" << "18003569377";
        QTest::newRow("full-width digits") << "0" << "３１２" << "0312";
        QTest::newRow("appended to the number") << "99" << "(03) 1234" << "99031234";
        QTest::newRow("a plus only in front") << "" << "+81 3 1234" << "+8131234";
        QTest::newRow("no plus after digits") << "0" << "+81" << "081";
        QTest::newRow("markup and line breaks") << "1" << "<b>2</b>\n3;*#" << "12223";
        QTest::newRow("nothing to dial") << "5" << "-- ! --" << "5";
    }

    void pasteAndCopy()
    {
        QFETCH(QString, before);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        DialerView* page = openDialPad(withNumbers(1, -1));
        QVERIFY(page);
        QTest::keyClicks(page, before);
        QGuiApplication::clipboard()->setText(clipboard);
        QTest::keyClick(page, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(number(page), after);

        QGuiApplication::clipboard()->setText("untouched");
        page->rootObject()->setProperty("dialnumbers", QString());
        QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        page->rootObject()->setProperty("dialnumbers", after);
        QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), after.isEmpty() ? QStringLiteral("untouched") : after);
    }

    // The context menu lives over the number band only, and offers what
    // applies.
    void contextMenu()
    {
        DialerView* page = openDialPad(withNumbers(1, -1));
        QVERIFY(page);
        const int band = prop(page, "topbarHeight").toInt();
        QCOMPARE(band, 140);
        QGuiApplication::clipboard()->clear();
        const QStringList nothing = menuEntriesOf(page, {100, 50});
        QVERIFY2(nothing.isEmpty() || nothing == QStringList{"(no menu)"}, qPrintable(nothing.join(',')));
        QGuiApplication::clipboard()->setText("03-1111");
        QCOMPARE(menuEntriesOf(page, {100, 50}), QStringList{QStringLiteral("ペースト")});
        QTest::keyClicks(page, "12");
        QCOMPARE(number(page), QStringLiteral("12"));
        QCOMPARE(menuEntriesOf(page, {100, band - 1}), (QStringList{QStringLiteral("コピー"), QStringLiteral("ペースト")}));
        QCOMPARE(menuEntriesOf(page, {100, band}), QStringList{"(no menu)"});
    }

    // The outbound numbers: the last used one selected, two lines when it has
    // a scenario, a list of at most four rows, and a pick stored.
    void outboundBox()
    {
        DialerView* page = openDialPad(withNumbers(5, 2));
        QVERIFY(page);
        QCOMPARE(prop(page, "curComboBoxIdx").toInt(), 2);
        QCOMPARE(page->outlinePhoneNumber(), QStringLiteral("0501110002"));
        QVERIFY(!item(page, "placeholderText")->isVisible());
        QQuickItem* combo = item(page, "outCombo");
        QVERIFY(combo->isVisible());
        QCOMPARE(combo->property("shownScenario").toString(), QStringLiteral("受付シナリオ2"));

        click(page, combo);
        QQuickItem* list = combo->property("popup").value<QObject*>()->property("contentItem").value<QQuickItem*>();
        QVERIFY(QTest::qWaitFor([&] { return list && list->isVisible() && list->height() > 0; }, 2000));
        QCOMPARE(list->height(), 160.0);
        QVERIFY(list->property("contentHeight").toDouble() > 160);
        // The second row (no scenario, "---") is picked.
        keep(page->grabFramebuffer(), "dialpad-list");
        QQuickItem* second = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, second), Q_ARG(int, 1));
        QVERIFY(second);
        click(page, second);
        QVERIFY(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
        QCOMPARE(prop(page, "curComboBoxIdx").toInt(), 1);
        QCOMPARE(page->outlinePhoneNumber(), QStringLiteral("0501110001"));
        QCOMPARE(m_main->getSettingData()->get_accounts().value("last_used_ai_outline_phone_number"),
                 QStringLiteral("0501110001"));
        QCOMPARE(combo->property("shownScenario").toString(), QString());
        // Typing still reaches the pad.
        QTest::keyClicks(page, "3");
        QCOMPARE(number(page), QStringLiteral("3"));
    }

    // The outbound numbers at the dial pad's controller. With none stored
    // the box says "通知番号選択" while the server is asked, and the answer
    // fills it without the page being opened again; a failed request leaves
    // none; a last-used number no longer offered gives way to the first row,
    // which is stored as the one in use.
    void outboundNumbersAtTheController_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("lastUsed");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("placeholder"); // "" when the box offers rows
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("chosen");
        const FixtureReply two = FixtureReply::envelope(
            true, "",
            QJsonObject{{"phone_numbers", QJsonArray{"0501234500", "0501234501"}},
                        {"scenario_names", QJsonArray{"受付", "予約"}}});
        QTest::newRow("none stored, the answer fills the box")
            << 0 << "" << two << "" << QStringList{"0501234500", "0501234501"} << 0 << "0501234500";
        QTest::newRow("none stored, the request fails")
            << 0 << "" << FixtureReply::raw(500, "down") << "番号がありません" << QStringList() << -1 << "";
        QTest::newRow("last used no longer offered") << 2 << "0999999999" << two << ""
                                                     << QStringList{"0501110000", "0501110001"} << 0 << "0501110000";
    }

    void outboundNumbersAtTheController()
    {
        QFETCH(int, stored);
        QFETCH(QString, lastUsed);
        QFETCH(FixtureReply, reply);
        AccountServer server(AccountFixture::pki());
        QVERIFY(server.listen());
        server.on("POST", AccountServer::api("getPhoneNumber"), reply);
        SettingData* settings = m_main->getSettingData();
        const auto signOut = qScopeGuard([&] { settings->save_accounts(withNumbers(1, -1)); });
        // Opened before with a single number, the box shows that number: what
        // it says next is the controller's doing, not the screen's first text.
        settings->save_accounts(withNumbers(1, -1));
        m_main->change_to_dialerView();
        auto* page = qobject_cast<DialerView*>(m_main->getPopupWindow()->currentPage());
        QVERIFY(page);
        QCOMPARE(prop(page, "comboPlaceholder").toString(), QStringLiteral("0501110000"));

        Settings accounts = withNumbers(stored, -1);
        accounts.insert(AccountFixture::signedIn());
        accounts["ai_server_addr"] = server.hostPort();
        accounts["last_used_ai_outline_phone_number"] = lastUsed;
        settings->save_accounts(accounts);
        m_main->change_to_dialerView();
        QCOMPARE(m_main->getPopupWindow()->currentPage(), page);
        if (stored == 0) {
            // Asked, not yet answered.
            QCOMPARE(prop(page, "comboPlaceholder").toString(), QStringLiteral("通知番号選択"));
            QVERIFY(item(page, "placeholderText")->isVisible());
            QVERIFY(!prop(page, "enableComboBox").toBool());
            QVERIFY(server.waitForRequests(AccountServer::api("getPhoneNumber"), 1, 5000));
            QVERIFY(QTest::qWaitFor(
                [&] { return prop(page, "comboPlaceholder").toString() != QStringLiteral("通知番号選択") ||
                             prop(page, "enableComboBox").toBool(); },
                5000));
        } else {
            QVERIFY(server.requests().isEmpty());
        }
        QFETCH(QString, placeholder);
        QFETCH(QStringList, rows);
        QCOMPARE(prop(page, "enableComboBox").toBool(), placeholder.isEmpty());
        QCOMPARE(item(page, "placeholderText")->isVisible(), !placeholder.isEmpty());
        if (!placeholder.isEmpty())
            QCOMPARE(prop(page, "comboPlaceholder").toString(), placeholder);
        auto* model = qobject_cast<StringListModel*>(
            item(page, "outCombo")->property("model").value<QObject*>());
        QVERIFY(model);
        if (!rows.isEmpty())
            QCOMPARE(listRows(model), rows);
        QTEST(item(page, "outCombo")->property("currentIndex").toInt(), "index");
        QTEST(page->outlinePhoneNumber(), "chosen");
        QTEST(settings->get_accounts().value("last_used_ai_outline_phone_number"), "chosen");
    }

    // Both appearances, by the colours of the dial pad's parts.
    void dialPadLooks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void dialPadLooks()
    {
        QFETCH(bool, dark);
        DialerView* page = openDialPad(withNumbers(2, 0), dark);
        QVERIFY(page);
        QCOMPARE(prop(page, "darkMode").toBool(), dark);
        QTest::keyClicks(page, "0312345678");
        QTest::qWait(100);
        const QImage shot = page->grabFramebuffer();
        keep(shot, QString("dialpad-") + (dark ? "dark" : "light"));
        QCOMPARE(shot.size(), QSize(270, 480));

        const QColor background(dark ? "#161d31" : "#FFFFFF");
        expectAt(shot, {4, 4}, background, "number band");
        expectAt(shot, {4, 300}, background, "pad band");
        expectAt(shot, {4, 470}, background, "bottom margin");
        QVERIFY(inkedPixels(shot, rectIn(item(page, "numberText")), QColor(dark ? "#FFFFFF" : "#333333"), 40) > 30);
        // The pad labels' font is drawn with coloured edges: a wider margin.
        QVERIFY(inkedPixels(shot, rectIn(padKey(page, 4)), QColor(dark ? "#b4b7bd" : "#333333"), 70) > 10);
        QQuickItem* box = item(page, "outBox");
        const QRect r = rectIn(box);
        QCOMPARE(r.height(), 32);
        QCOMPARE(r.width(), 270 - 34);
        expectAt(shot, {r.center().x(), r.top()}, QColor(dark ? "#3b4253" : "#e1e1e1"), "outbound box border");
        expectAt(shot, {r.center().x() + 60, r.top() + 3}, QColor(dark ? "#3f4860" : "#FFFFFF"), "outbound box fill");
        // Pill-shaped: the corner lies outside the box.
        expectAt(shot, {r.left() + 1, r.top() + 1}, background, "rounded corner");
        QVERIFY(inkedPixels(shot, r, QColor(dark ? "#B4B7BD" : "#333333"), 40) > 20);

        // One number only: the placeholder shows it in its own colour.
        m_main->getSettingData()->save_accounts(withNumbers(1, -1));
        page->viewWillAppear();
        QTest::qWait(100);
        const QImage one = page->grabFramebuffer();
        keep(one, QString("dialpad-one-number-") + (dark ? "dark" : "light"));
        QVERIFY(item(page, "placeholderText")->isVisible());
        QVERIFY(inkedPixels(one, r, QColor(dark ? "#D3D3D2" : "#999999"), 30) > 20);
    }

    // The keypad: keys against the digit line, the caller lines and status
    // the in-call screen gives it, and the way back.
    void keypadKeys_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");
        QTest::newRow("every key typed") << QStringList{"k0123456789*#"} << "0123456789*#";
        QTest::newRow("star pad appends the plain star") << QStringList{"c9", "c10"} << "*0";
        QTest::newRow("only the twelve keys act")
            << QStringList{"k5", "kBackspace", "kReturn", "kab", "k6"} << "56";
        QTest::newRow("typing goes on after a click") << QStringList{"c0", "k2"} << "12";
    }

    void keypadKeys()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        OnCallDialerView* page = openKeypad();
        QVERIFY(page);
        page->setLabels("山田 花子", "営業部", "0312345678", "受付シナリオ");
        QVERIFY(item(page, "sub2Text")->isVisible());
        for (const QString& step : steps)
            act(page, step);
        QCOMPARE(prop(page, "numberString").toString(), shown);
        QVERIFY(!item(page, "sub2Text")->isVisible());
        QVERIFY(item(page, "flickableText")->isVisible());
    }

    void keypadLinesAndWayBack()
    {
        OnCallDialerView* page = openKeypad();
        QVERIFY(page);
        // By name, as the in-call page tells the keypad.
        QVERIFY(QMetaObject::invokeMethod(page, "setLabels", Q_ARG(QString, "山田 花子"), Q_ARG(QString, "営業部"),
                                          Q_ARG(QString, "0312345678"), Q_ARG(QString, "受付シナリオ")));
        QVERIFY(QMetaObject::invokeMethod(page, "setCallStatus", Q_ARG(QString, "通話中 00:01:05")));
        QCOMPARE(prop(page, "sub3Label").toString(), QStringLiteral("受付シナリオ"));
        QCOMPARE(item(page, "statusText")->property("text").toString(), QStringLiteral("通話中 00:01:05"));
        // A long digit line shows its newest digits at the right edge.
        QTest::keyClicks(page, QString("1234567890").repeated(6));
        QQuickItem* flick = item(page, "flickableText");
        QVERIFY(QTest::qWaitFor(
            [&] {
                const double content = flick->property("contentWidth").toDouble();
                return content > flick->width() &&
                       qAbs(flick->property("contentX").toDouble() - (content - flick->width())) < 1;
            },
            2000));
        // A main line too wide for its row scrolls, starting 10 px in.
        page->setLabels(QString("とても長いお名前").repeated(4), "営業部", "", "");
        QQuickItem* mainText = item(page, "mainText");
        QQuickItem* label = mainText->childItems().value(0);
        QVERIFY(QTest::qWaitFor([&] { return label->x() == 10; }, 1000));
        page->setLabels("山田", "営業部", "", "");
        QVERIFY(QTest::qWaitFor([&] { return label->x() == 0; }, 1000));

        // "非表示" leads back to the in-call page; shown again, the keypad
        // starts empty.
        click(page, item(page, "nonDisplayButton"));
        PopupWindow* popup = m_main->getPopupWindow();
        QVERIFY(qobject_cast<OnCallView*>(popup->currentPage()));
        m_main->change_to_onCallDialerView();
        QCOMPARE(popup->currentPage(), page);
        QCOMPARE(prop(page, "numberString").toString(), QString());
        QCOMPARE(prop(page, "mainLabel").toString(), QStringLiteral("山田"));
    }

    void keypadLooks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void keypadLooks()
    {
        QFETCH(bool, dark);
        OnCallDialerView* page = openKeypad(dark);
        QVERIFY(page);
        page->setLabels("山田 花子", "株式会社ブリンモ 営業部", "0312345678", "受付シナリオ");
        page->setCallStatus("通話中 00:00:42");
        QTest::keyClicks(page, "0123456789*#");
        QTest::qWait(200);
        const QImage shot = page->grabFramebuffer();
        keep(shot, QString("keypad-") + (dark ? "dark" : "light"));
        const int u = prop(page, "heightunit").toInt();
        QCOMPARE(u, 20);

        const QColor background(dark ? "#161d31" : "#FFFFFF");
        const QColor bar(dark ? "#7367f0" : "#655CD0");
        expectAt(shot, {4, 4}, bar, "top bar");
        expectAt(shot, {4, 7 * u - 2}, bar, "top bar bottom");
        expectAt(shot, {4, 7 * u + 5}, background, "gap");
        expectAt(shot, {4, 21 * u}, background, "bottom bar");
        expectAt(shot, {4, 470}, background, "below the bottom bar");
        const QColor white("#FFFFFF");
        QVERIFY(inkedPixels(shot, rectIn(item(page, "mainText")), white, 40) > 30);
        QVERIFY(inkedPixels(shot, rectIn(item(page, "statusText")), white, 40) > 30);
        QVERIFY(inkedPixels(shot, rectIn(item(page, "sub1Text")), QColor(dark ? "#D0D2D6" : "#D3D3D2"), 20) > 20);
        QVERIFY(inkedPixels(shot, rectIn(item(page, "flickableText")), QColor(dark ? "#D0D2D6" : "#D3D3D2"), 40) > 20);
        QVERIFY(inkedPixels(shot, rectIn(padKey(page, 4)), QColor(dark ? "#b4b7bd" : "#333333"), 40) > 10);
        QVERIFY(inkedPixels(shot, rectIn(item(page, "nonDisplayButton")), QColor(dark ? "#FFFFFF" : "#333333"), 40) > 20);
        // The hang-up drawing, centred in the bottom bar.
        const QRect hangup = rectIn(item(page, "hangupButton"));
        QVERIFY(qAbs(hangup.center().x() - 135) <= 1);
        QVERIFY(inkedPixels(shot, hangup, QColor("#EA5455"), 20) > 200);
    }

    // The pad tones are our own files, one for each key, in pad order.
    void padTones()
    {
        PopupWindow popup;
        const QStringList expected = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "star", "0", "pound"};
        QCOMPARE(popup.m_dtmfSoundList.size(), 12);
        for (int i = 0; i < 12; ++i) {
            const QFileInfo file(popup.m_dtmfSoundList.at(i));
            QVERIFY2(file.isFile(), qPrintable(expected.at(i)));
            QCOMPARE(file.fileName(), "dtmf-" + expected.at(i) + ".wav");
        }
    }
};

VAVEZIZ_TEST_MAIN(TestDialPads)
#include "tst_dialpads.moc"
