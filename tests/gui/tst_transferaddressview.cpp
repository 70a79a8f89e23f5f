#include "app/stringlistmodel.h"
#include "directoryscreen.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/directoryentries.h"
#include "views/directory/emptyerrorview.h"
#include "views/directory/transfereaddressview.h"

#include <QFontInfo>

using namespace ScreenTest;

namespace {
// Staff and contacts in server order: kana, Latin and digit names, a
// department that begins another ("営業" / "営業部"), a contact labelled like
// a fixed row, pattern characters and markup in names.
QJsonArray company()
{
    return {contact(1, "山田", "ヤマダ", "太郎", "staffs", "営業部", {"0311112222", "0322223333"}, "会議中"),
            contact(2, "smith", "スミス", "john", "contacts", "取引先A"),
            contact(3, "1st", "ワン", "corp", "contacts", "", {"0120999888"}),
            contact(4, "蒲田", "ガマタ", "次郎", "staffs", "第一営業部"),
            contact(5, "上野", "うえの", "花子", "staffs", "営業部"),
            contact(7, "伊藤", "イトウ", "三郎", "staffs", "営業", {"0333334444"}, "外出中"),
            contact(8, "大西", "オオニシ", "", "contacts", "社内"),
            contact(9, "a(b", "エー", "", "contacts", ""),
            contact(10, "Smithers", "スミザーズ", "", "staffs", "営業"),
            contact(11, "内<i>田</i>", "ウチダ", "", "staffs", "総務", {})};
}
const QList<int> kAllIds{3, 9, 10, 2, 5, 7, 11, 8, 4, 1};

struct Picker : DirectoryScreen<TransfereAddressView>
{
    Picker()
    {
        view->resize(270, 481);
        view->show();
    }
    // Opens the page as the call window does and waits for the answer.
    bool open()
    {
        fx.store().fetchAddressContact_status = 0;
        view->viewWillAppear();
        return settled();
    }
    QQuickItem* at(const QString& objectName) const { return shownItem(view.get(), objectName); }
    // Shows row `id` inside the list and clicks it.
    bool clickRow(int id)
    {
        int row = view->contacts()->indexOf(id, true);
        if (row < 0)
            row = view->contacts()->indexOf(id, false);
        QMetaObject::invokeMethod(at("listView"), "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0 /* Beginning */));
        QTest::qWait(50); // rows of an earlier model go
        QQuickItem* r = nullptr;
        if (!TestEnv::waitFor([&] { return (r = at("row" + QString::number(id))) && r->isVisible(); }, 5000))
            return false;
        click(view.get(), r, QPointF(r->width() - 30, 10));
        return true;
    }
};
} // namespace

// The transfer-target picker against the local account server: the
// directory's rows, search and department filter, the typed number, the
// sheets that name the target, the error face, and how it all looks in light
// and dark.
class TestTransferAddressView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VAVEZIZ_APPEARANCE", "light");
        AccountFixture::pki();
    }

    // Each opening fetches page 1 again and lists every entry under its
    // section, in collation order; the departments are the staff's, once
    // each, after "全部署", "社外" and "社内".
    void fetchShowsSectionsAndDepartments()
    {
        Picker p;
        p.serve(company());
        QVERIFY(p.open());
        QCOMPARE(ids(p.view->contacts()), kAllIds);
        QCOMPARE(sections(p.view->contacts()), (QStringList{"1", "A", "S", "S", "う", "ア", "ア", "ア", "カ", "ヤ"}));
        QCOMPARE(listRows(p.view->departs()),
                 (QStringList{"全部署", "社外", "社内", "  営業部", "  第一営業部", "  営業", "  総務"}));
        QCOMPARE(p.root("comboBoxIdx").toInt(), 0);
        QCOMPARE(p.root("err_string").toString(), QString());
        const AddressListItem& yamada = p.view->contacts()->rows().last();
        QCOMPARE(yamada.status, QStringLiteral("会議中"));
        QCOMPARE(yamada.phonenumber, (QStringList{"0311112222", "0322223333"}));
        QCOMPARE(yamada.depart, QStringLiteral("営業部"));

        QVERIFY(p.open());
        QCOMPARE(p.fetches(), 2);
    }

    // Opened again during a call whose login cookie has expired meanwhile:
    // after the silent re-login the rows show (the directory held before did
    // not keep the fetch from being asked again).
    void reopenedAfterTheCookieExpired()
    {
        Picker p;
        p.serve(company());
        QVERIFY(p.open());
        p.fx.server().enqueue("POST", AccountServer::api("getDirectories"), FixtureReply::unauthenticated(401));
        p.fx.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin("vaveziz_session=renewed-3c"));
        QVERIFY(p.open());
        QCOMPARE(p.fx.store().fetchAddressContact_status, 2);
        QCOMPARE(ids(p.view->contacts()), kAllIds);
        QCOMPARE(p.fetches(), 3);
        QCOMPARE(p.fx.server().requests(AccountServer::api("login")).size(), 1);
        QCOMPARE(p.fx.server().requests(AccountServer::api("getDirectories")).last().header("Cookie"),
                 QByteArray("vaveziz_session=renewed-3c;"));
    }

    void searchAndDepartmentFilter_data()
    {
        QTest::addColumn<int>("departRow");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all") << 0 << "" << kAllIds;
        QTest::newRow("external") << 1 << "" << QList<int>{3, 9, 2, 8};
        QTest::newRow("internal drops a contact labelled 社内") << 2 << "" << QList<int>{10, 5, 7, 11, 4, 1};
        QTest::newRow("department exactly") << 3 << "" << QList<int>{5, 1};
        QTest::newRow("longer department") << 4 << "" << QList<int>{4};
        QTest::newRow("department that begins others") << 5 << "" << QList<int>{10, 7};
        QTest::newRow("hiragana finds katakana reading") << 0 << "やま" << QList<int>{1};
        QTest::newRow("katakana reading") << 0 << "ヤマ" << QList<int>{1};
        QTest::newRow("hiragana reading as stored") << 0 << "うえ" << QList<int>{5};
        QTest::newRow("given name") << 0 << "花子" << QList<int>{5};
        QTest::newRow("Latin in any case") << 0 << "SMITH" << QList<int>{10, 2};
        QTest::newRow("digits") << 0 << "1" << QList<int>{3};
        QTest::newRow("department text") << 0 << "営業" << QList<int>{10, 5, 7, 4, 1};
        QTest::newRow("pattern characters are literal") << 0 << "a(" << QList<int>{9};
        QTest::newRow("dot is no wildcard") << 0 << "." << QList<int>{};
        QTest::newRow("nothing found") << 0 << "zzz" << QList<int>{};
        QTest::newRow("filter and search") << 1 << "s" << QList<int>{3, 2};
        QTest::newRow("department and search") << 5 << "伊" << QList<int>{7};
    }

    void searchAndDepartmentFilter()
    {
        QFETCH(int, departRow);
        QFETCH(QString, search);
        QFETCH(QList<int>, expected);
        Picker p;
        p.serve(company());
        QVERIFY(p.open());
        p.view->slot_combox_changedValue(departRow);
        p.view->slot_update_searchtext(search);
        QCOMPARE(ids(p.view->contacts()), expected);
        // The combo and the error are left alone.
        QCOMPARE(p.root("comboBoxIdx").toInt(), 0);
        QCOMPARE(p.root("err_string").toString(), QString());
    }

    // The hit is marked where it stands in the name as typed; the name is
    // escaped first, so the service's text stays text, and the plain name
    // comes back from what the row shows.
    void highlightKeepsNamesText_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        const QString on = QStringLiteral("<font color=\"#5A52CD\">");
        QTest::newRow("no search") << "" << 11 << "内&lt;i&gt;田&lt;/i&gt;" << "内<i>田</i>";
        QTest::newRow("the markup itself") << "<i>" << 11 << "内" + on + "&lt;i&gt;</font>田&lt;/i&gt;"
                                           << "内<i>田</i>";
        QTest::newRow("Latin as typed") << "mith" << 2 << "s" + on + "mith</font>john" << "smithjohn";
        QTest::newRow("other case: listed, not marked") << "SMITH" << 10 << "Smithers" << "Smithers";
        QTest::newRow("found in the reading only") << "やま" << 1 << "山田太郎" << "山田太郎";
        QTest::newRow("pattern characters") << "a(" << 9 << on + "a(</font>b" << "a(b";
    }

    void highlightKeepsNamesText()
    {
        QFETCH(QString, search);
        QFETCH(int, id);
        QFETCH(QString, name);
        Picker p;
        p.serve(company());
        QVERIFY(p.open());
        p.view->slot_update_searchtext(search);
        const QString shown = nameOf(p.view->contacts(), id);
        QCOMPARE(shown, name);
        QTEST(DirectoryEntries::plainText(shown), "plain");
    }

    // The dial button takes ASCII digits only.
    void dialButtonTakesDigitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("digits") << "0312345678" << true;
        QTest::newRow("one digit") << "7" << true;
        QTest::newRow("hyphens") << "03-1234" << false;
        QTest::newRow("plus sign") << "+81312345678" << false;
        QTest::newRow("blank between") << "03 1234" << false;
        QTest::newRow("full-width digits") << "０３１２" << false;
        QTest::newRow("letters") << "sales" << false;
        QTest::newRow("line break after digits") << "0312\n" << false;
        QTest::newRow("empty") << "" << false;
    }

    void dialButtonTakesDigitsOnly()
    {
        QFETCH(QString, text);
        Picker p; // before any answer: the search row works at once
        p.view->slot_update_searchtext(text);
        QTEST(p.root("enableDialButton").toBool(), "enabled");
    }

    // An empty or failed fetch shows the error text with the combo disabled;
    // "再試行", clicked in the window, fetches again, keeping the search and
    // the department, and a directory that arrives later (fetched by another
    // screen) is shown.
    void errorAndRetry()
    {
        Picker p;
        QVERIFY(QTest::qWaitForWindowExposed(p.view.get()));
        p.serveReply(FixtureReply::raw(500, "down"));
        p.view->slot_update_searchtext("営業");
        QVERIFY(p.open());
        QCOMPARE(p.root("err_string").toString(), kLoadError);
        QCOMPARE(p.root("comboBoxIdx").toInt(), -1);
        QCOMPARE(p.view->departs()->rowCount(), 0);
        QCOMPARE(p.view->contacts()->rowCount(), 0);

        p.serve({});
        QQuickItem* retry = withText(p.view.get(), QStringLiteral("再試行"));
        QVERIFY(retry);
        click(p.view.get(), retry);
        QVERIFY(p.settled());
        QCOMPARE(p.fetches(), 2);
        QCOMPARE(p.root("err_string").toString(), kLoadError);

        p.serve(company());
        click(p.view.get(), retry);
        QCOMPARE(p.root("showprogressBar").toBool(), true);
        QCOMPARE(p.root("err_string").toString(), QString());
        QVERIFY(p.settled());
        QCOMPARE(p.root("err_string").toString(), QString());
        QCOMPARE(p.root("search_text").toString(), QStringLiteral("営業"));
        QCOMPARE(ids(p.view->contacts()), (QList<int>{10, 5, 7, 4, 1}));

        // The department chosen stays chosen across a fetch.
        p.view->slot_combox_changedValue(5);
        p.serve({});
        p.view->slot_reload_click();
        QVERIFY(p.settled());
        QCOMPARE(p.root("err_string").toString(), kLoadError);
        p.serve(company());
        p.fx.store().fetchAddressContact_status = 0;
        p.fx.store().getAddressContactList(1);
        QVERIFY(p.settled());
        QCOMPARE(p.root("err_string").toString(), QString());
        QCOMPARE(p.root("comboBoxIdx").toInt(), 5);
        QCOMPARE(item(p.view.get(), "myComboBox")->property("currentIndex").toInt(), 5);
        QCOMPARE(ids(p.view->contacts()), (QList<int>{10, 7}));
    }

    // The department box: its list opens over the box with a row per
    // department (rows exist only while it is open); a click on a row
    // filters, shows the row's text in the box and closes the list.
    void departmentBoxFilters()
    {
        Picker p;
        p.serve(company());
        QVERIFY(QTest::qWaitForWindowExposed(p.view.get()));
        QVERIFY(p.open());
        QQuickItem* combo = p.at("myComboBox");
        QVERIFY(combo->isEnabled());
        auto* popup = combo->property("popup").value<QObject*>();
        QVERIFY(popup);
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QCOMPARE(list->property("count").toInt(), 0);

        click(p.view.get(), combo);
        QVERIFY(TestEnv::waitFor([popup] { return popup->property("opened").toBool(); }, 5000));
        QCOMPARE(list->property("count").toInt(), 7);
        QCOMPARE(popup->property("y").toReal(), 0.0);
        QCOMPARE(popup->property("height").toReal(), 7 * 28 + 24.0);
        QQuickItem* row = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            for (QQuickItem* r : list->property("contentItem").value<QQuickItem*>()->childItems())
                if (r->property("text").toString() == QStringLiteral("  営業"))
                    row = r;
            return row != nullptr;
        }, 5000));
        QCOMPARE(row->height(), 28.0);
        click(p.view.get(), row);
        QVERIFY(TestEnv::waitFor([popup] { return !popup->property("visible").toBool(); }, 5000));
        QCOMPARE(p.root("comboBoxIdx").toInt(), 5);
        QCOMPARE(ids(p.view->contacts()), (QList<int>{10, 7}));
        QCOMPARE(combo->property("contentItem").value<QQuickItem*>()->property("text").toString(),
                 QStringLiteral("  営業"));

        // The main frame's list fetches the directory meanwhile: the rows are
        // rebuilt, the box still shows the department it filters by.
        p.fx.store().fetchAddressContact_status = 0;
        p.fx.store().getAddressContactList(1);
        QVERIFY(TestEnv::waitFor([&] { return p.fx.store().fetchAddressContact_status == 2; }, 10000));
        QCOMPARE(combo->property("currentIndex").toInt(), 5);
        QCOMPARE(combo->property("contentItem").value<QQuickItem*>()->property("text").toString(),
                 QStringLiteral("  営業"));
        QCOMPARE(ids(p.view->contacts()), (QList<int>{10, 7}));
    }

    // The sheets: a row with two numbers opens the number wheel, the tick
    // takes the chosen number to the transfer sheet; one number goes to the
    // transfer sheet at once; the dial button takes the typed number. The
    // dimmed page takes no click; the close buttons clear the target.
    void sheetsChooseTheTarget()
    {
        Picker p;
        p.serve(company());
        QVERIFY(p.open());
        QVERIFY(QTest::qWaitForWindowExposed(p.view.get()));
        QQuickItem* pickerSheet = p.at("phonePickerSheet");
        QQuickItem* transferSheet = p.at("transferSheet");
        QVERIFY(!pickerSheet->isVisible() && !transferSheet->isVisible() && !p.at("dimming")->isVisible());

        QVERIFY(p.clickRow(1));
        QVERIFY(pickerSheet->isVisible() && p.at("dimming")->isVisible());
        QCOMPARE(p.root("curID").toInt(), 1);
        QCOMPARE(p.root("curName").toString(), QStringLiteral("山田太郎"));
        QCOMPARE(p.root("curPhoneNumber").toString(), QStringLiteral("0311112222"));
        QCOMPARE(p.root("curOrganization").toString(), QStringLiteral("営業部"));
        QCOMPARE(p.root("arrPhoneNumbers").toStringList(), (QStringList{"0311112222", "0322223333"}));
        QCOMPARE(p.at("phone_picker_name")->property("text").toString(), QStringLiteral("山田太郎"));
        QCOMPARE(p.at("phone_picker")->property("count").toInt(), 2);

        // The dimmed page takes no click.
        QVERIFY(p.at("row7") && p.at("row7")->isVisible());
        click(p.view.get(), p.at("row7"));
        click(p.view.get(), p.at("dialer_button"));
        QCOMPARE(p.root("curID").toInt(), 1);
        QVERIFY(pickerSheet->isVisible());

        p.at("phone_picker")->setProperty("currentIndex", 1);
        click(p.view.get(), p.at("phonePickerTick"));
        QVERIFY(!pickerSheet->isVisible() && transferSheet->isVisible());
        QCOMPARE(p.root("curPhoneNumber").toString(), QStringLiteral("0322223333"));
        QCOMPARE(p.root("curID").toInt(), 1);
        QCOMPARE(p.at("dial_name")->property("text").toString(), QStringLiteral("山田太郎へ転送"));

        click(p.view.get(), p.at("cancel_select_button"));
        QVERIFY(!transferSheet->isVisible() && !p.at("dimming")->isVisible());
        QCOMPARE(p.root("curID").toInt(), -1);
        QCOMPARE(p.root("curName").toString(), QString());

        // One number: the transfer sheet at once.
        QVERIFY(p.clickRow(7));
        QVERIFY(transferSheet->isVisible() && !pickerSheet->isVisible());
        QCOMPARE(p.root("curPhoneNumber").toString(), QStringLiteral("0333334444"));
        click(p.view.get(), p.at("cancel_select_button"));

        // No number: the row is marked, no sheet opens.
        QVERIFY(p.clickRow(11));
        QCOMPARE(p.root("curID").toInt(), 11);
        QVERIFY(!transferSheet->isVisible() && !pickerSheet->isVisible());

        // The picker's close button.
        QVERIFY(p.clickRow(1));
        click(p.view.get(), p.at("phonePickerClose"));
        QVERIFY(!pickerSheet->isVisible() && !transferSheet->isVisible());
        QCOMPARE(p.root("curID").toInt(), -1);

        // A typed number: the dial button shows with the text, enabled for digits.
        QQuickItem* field = p.at("searchText");
        QQuickItem* dial = p.at("dialer_button");
        QVERIFY(!dial->isVisible());
        QCOMPARE(p.at("searchRECT")->width(), 234.0);
        field->forceActiveFocus();
        QTest::keyClicks(p.view.get(), "03-");
        QVERIFY(dial->isVisible() && !dial->isEnabled());
        QCOMPARE(p.at("searchRECT")->width(), 202.0);
        click(p.view.get(), dial);
        QVERIFY(!transferSheet->isVisible());
        QTest::keyClick(p.view.get(), Qt::Key_Backspace);
        QTest::keyClicks(p.view.get(), "12");
        QCOMPARE(field->property("text").toString(), QStringLiteral("0312"));
        QVERIFY(dial->isEnabled());
        click(p.view.get(), dial);
        QVERIFY(transferSheet->isVisible());
        QCOMPARE(p.root("curID").toInt(), -1);
        QCOMPARE(p.root("curName").toString(), QStringLiteral("0312"));
        QCOMPARE(p.root("curPhoneNumber").toString(), QStringLiteral("0312"));
        QCOMPARE(p.root("curOrganization").toString(), QString());
        QCOMPARE(p.at("dial_name")->property("text").toString(), QStringLiteral("0312へ転送"));
    }

    // Both titles take the largest size from 15 down that fits 226 px,
    // 5 at the least, and grow back for a shorter name.
    void titlesFitTheirWidth_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("transfer sheet") << "dial_name" << "へ転送";
        QTest::newRow("number wheel") << "phone_picker_name" << "";
    }

    void titlesFitTheirWidth()
    {
        QFETCH(QString, title);
        QFETCH(QString, suffix);
        Picker p;
        QQuickItem* t = p.at(title);
        QCOMPARE(t->width(), 226.0);
        const auto sizeFor = [&](const QString& name) {
            p.view->rootObject()->setProperty("curName", name);
            QTest::qWait(20);
            return t->property("font").value<QFont>().pixelSize();
        };
        const auto widthAt = [&](int size) {
            QFont f = t->property("font").value<QFont>();
            f.setPixelSize(size);
            return QFontMetricsF(f).horizontalAdvance(t->property("text").toString());
        };
        QCOMPARE(sizeFor(""), 15);
        QCOMPARE(t->property("text").toString(), suffix);
        QCOMPARE(sizeFor("山田太郎"), 15);
        const int smaller = sizeFor(QString(20, QChar(u'長')));
        QVERIFY2(smaller < 15 && smaller > 5, qPrintable(QString::number(smaller)));
        QVERIFY(t->property("contentWidth").toReal() <= 226);
        QVERIFY(widthAt(smaller + 1) > 226);
        QCOMPARE(sizeFor(QString(200, QChar(u'長'))), 5);
        QVERIFY(t->property("contentWidth").toReal() > 226);
        QCOMPARE(sizeFor("山田"), 15);
    }

    // The page and its sheets as drawn, in light and dark: the Part's
    // colours sampled on the fixture's rows, the images of the set, Japanese
    // as glyphs of the mapped font.
    void screenshot_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("rootColour");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<QColor>("field");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("chosen");
        QTest::addColumn<QColor>("status");
        QTest::addColumn<QColor>("line");
        QTest::addColumn<QColor>("hit");
        QTest::newRow("light") << false << QColor("#fbfbfb") << QColor("#FFFFFF") << QColor("#ebebeb")
                               << QColor("#333333") << QColor("#ebebeb") << QColor("#e6675a") << QColor("#e1e1e1")
                               << QColor("#5A52CD");
        QTest::newRow("dark") << true << QColor("#151D32") << QColor("#283046") << QColor("#3F4860")
                              << QColor("#B4B7BD") << QColor("#343D55") << QColor("#EA5455") << QColor("#3B4253")
                              << QColor("#7452FF");
    }

    void screenshot()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, rootColour);
        QFETCH(QColor, panel);
        QFETCH(QColor, field);
        QFETCH(QColor, text);
        QFETCH(QColor, chosen);
        QFETCH(QColor, status);
        QFETCH(QColor, line);
        QFETCH(QColor, hit);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        const QString set = dark ? "dark" : "light";
        Picker p;
        p.serve(company());
        QVERIFY(p.open());
        QVERIFY(QTest::qWaitForWindowExposed(p.view.get()));
        QCOMPARE(p.view->rootObject()->size(), QSizeF(270, 481));
        QCOMPARE(p.root("darkMode").toBool(), dark);
        QQuickItem* list = p.at("listView");
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        p.view->rootObject()->setProperty("curID", 7);
        QVERIFY(TestEnv::waitFor([&] { return p.at("row1") && p.at("row7"); }, 5000));
        QTest::qWait(50);
        QImage shot = p.view->grabFramebuffer();
        keep(shot, "transfer-" + set);

        expectAt(shot, {4, 4}, panel, "search area");
        expectAt(shot, {4, 85}, panel, "search area below the combo");
        const QRect box = rectIn(p.at("searchRECT"));
        QCOMPARE(box, QRect(30, 10, 234, 30));
        expectAt(shot, {box.center().x(), box.center().y()}, field, "search box");
        const QRect combo = rectIn(p.at("myComboBox"));
        QCOMPARE(combo, QRect(8, 50, 254, 30));
        expectAt(shot, {combo.center().x(), combo.center().y()}, field, "combo box");
        QVERIFY(inkedPixels(shot, combo, text, 40) > 20); // "全部署"
        QCOMPARE(rectIn(p.at("return_button")), QRect(0, 10, 30, 30));
        QCOMPARE(rectIn(p.at("searchImg")), QRect(42, 18, 14, 14));

        const QRect row1 = rectIn(p.at("row1"));
        const QRect row7 = rectIn(p.at("row7"));
        QCOMPARE(row1.size(), QSize(270, 54));
        expectAt(shot, {row1.right() - 2, row1.top() + 4}, panel, "row");
        expectAt(shot, {row7.right() - 2, row7.bottom()}, line, "row's bottom line");
        expectAt(shot, {row7.right() - 2, row7.top() + 4}, chosen, "chosen row");
        // The status, right-aligned on the second line, in red.
        const QRect statusLine(row1.left() + 150, row1.top() + 28, 110, 20);
        QVERIFY2(inkedPixels(shot, statusLine, status, 30) > 20, "status ink");
        QVERIFY(inkedPixels(shot, QRect(row1.left() + 12, row1.top() + 9, 100, 18), text, 40) > 20);
        // The section header above 山田 (ヤ), in the root colour.
        const QRect header(row1.left(), row1.top() - 36, 270, 36);
        expectAt(shot, {header.right() - 4, header.top() + 4}, rootColour, "section header");
        expectAt(shot, {header.right() - 4, header.bottom()}, line, "section header's bottom line");

        // A search marks its hit in the name.
        p.view->slot_update_searchtext("山田");
        QTest::qWait(50);
        QVERIFY(TestEnv::waitFor([&] { return p.at("row1") && p.at("row1")->isVisible(); }, 5000));
        shot = p.view->grabFramebuffer();
        keep(shot, "transfer-search-" + set);
        const QRect hitRow = rectIn(p.at("row1"));
        // "山田" in the hit colour, "太郎" not (a tight tolerance: text edges
        // carry colour fringes).
        QVERIFY2(inkedPixels(shot, QRect(hitRow.left() + 12, hitRow.top() + 9, 30, 18), hit, 16) > 20,
                 "search hit ink");
        QCOMPARE(inkedPixels(shot, QRect(hitRow.left() + 12 + 32, hitRow.top() + 9, 30, 18), hit, 16), 0);
        p.view->slot_update_searchtext("");

        // The transfer sheet over the dimmed page.
        p.view->rootObject()->setProperty("curID", -1);
        QVERIFY(p.clickRow(7));
        QQuickItem* sheet = p.at("transferSheet");
        QVERIFY(sheet->isVisible());
        QTest::qWait(50);
        shot = p.view->grabFramebuffer();
        keep(shot, "transfer-sheet-" + set);
        const QRect s = rectIn(sheet);
        QCOMPARE(s, QRect(2, 301, 266, 180));
        expectAt(shot, {s.left() + 4, s.top() + 4}, panel, "sheet");
        expectAt(shot, {s.left() + 4, s.top() + 33}, line, "sheet divider");
        const QColor dimmed = QColor::fromRgbF(panel.redF() * 0.6, panel.greenF() * 0.6, panel.blueF() * 0.6);
        expectAt(shot, {135, 4}, dimmed, "dimmed search area");
        expectAt(shot, {0, 0}, panel, "undimmed edge");
        QVERIFY(inkedPixels(shot, rectIn(p.at("dial_name")), text, 40) > 20);
        QVERIFY(inkedPixels(shot, rectIn(p.at("left_button")), text, 40) > 20);
        QCOMPARE(rectIn(p.at("left_button")), QRect(2, 335, 133, 146));
        QCOMPARE(rectIn(p.at("right_button")), QRect(135, 335, 133, 146));
        const QRect close = rectIn(p.at("cancel_select_button"));
        QCOMPARE(close.left(), 242);
        QCOMPARE(close.width(), 20);
        QVERIFY(inkedPixels(shot, close, text, 40) > 10);

        // While the call's transfer waits for its outcome, the sheet of its
        // target says so and offers neither choice (greyed); its close is
        // drawn and works as always.
        QQuickItem* root = p.view->rootObject();
        root->setProperty("pendingID", 7);
        root->setProperty("pendingNumber", p.root("curPhoneNumber"));
        root->setProperty("transferPending", true);
        QTest::qWait(50);
        shot = p.view->grabFramebuffer();
        keep(shot, "transfer-sheet-pending-" + set);
        QCOMPARE(p.at("dial_name")->property("text").toString(), QStringLiteral("伊藤三郎へ転送中"));
        QVERIFY(inkedPixels(shot, close, text, 40) > 10);
        QCOMPARE(inkedPixels(shot, rectIn(p.at("right_button")), text, 40), 0);
        click(p.view.get(), p.at("cancel_select_button"));
        QVERIFY(!sheet->isVisible());
        QCOMPARE(p.root("curID").toInt(), -1);
        root->setProperty("transferPending", false);

        // The number wheel of a contact with two numbers.
        QVERIFY(p.clickRow(1));
        QVERIFY(p.at("phonePickerSheet")->isVisible());
        QTest::qWait(50);
        shot = p.view->grabFramebuffer();
        keep(shot, "transfer-numbers-" + set);
        expectAt(shot, {6, 340}, panel, "number wheel");
        QVERIFY(inkedPixels(shot, QRect(2, 335, 266, 146), text, 40) > 40);

        // Every image of the page comes from the set of the appearance.
        for (QQuickItem* i : p.view->rootObject()->findChildren<QQuickItem*>()) {
            const QString source = i->property("source").toString();
            if (source.isEmpty() || !i->inherits("QQuickImage"))
                continue;
            QVERIFY2(source.contains("_" + set + "/"), qPrintable(source));
            QCOMPARE(i->property("status").toInt(), 1); // Image.Ready
        }
        const QList<QQuickItem*> texts = japaneseTexts(p.view->rootObject());
        QVERIFY(texts.size() >= 6);
        for (QQuickItem* t : texts)
            QVERIFY2(missingGlyphs(t).isEmpty(), qPrintable(t->objectName() + " draws boxes for: " + missingGlyphs(t)));
        QCOMPARE(QFontInfo(p.at("dial_name")->property("font").value<QFont>()).family(),
                 QStringLiteral("Noto Sans CJK JP"));

        // An appearance change restyles the open sheet at once.
        p.view->slot_update_ui_appearance(!dark);
        QTest::qWait(50);
        shot = p.view->grabFramebuffer();
        QVERIFY(!sameColour(shot.pixelColor(6, 340), panel, 10));
        qputenv("VAVEZIZ_APPEARANCE", "light");
    }

    // The error faces as drawn: the picker's error area and spinner, and
    // the detail pages' overlay in each of its faces.
    void errorFaces_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("overlayRoot");
        QTest::addColumn<QColor>("errorArea");
        QTest::addColumn<QColor>("button");
        QTest::addColumn<QColor>("spinner");
        QTest::newRow("light") << false << QColor("#FFFFFF") << QColor("#fbfbfb") << QColor("#7266da")
                               << QColor("#909090");
        QTest::newRow("dark") << true << QColor("#283046") << QColor("#151D32") << QColor("#7367F0")
                              << QColor("#B4B7BD");
    }

    void errorFaces()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, overlayRoot);
        QFETCH(QColor, errorArea);
        QFETCH(QColor, button);
        QFETCH(QColor, spinner);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        const QString set = dark ? "dark" : "light";

        Picker p;
        p.serve({});
        QVERIFY(QTest::qWaitForWindowExposed(p.view.get()));
        QVERIFY(p.open());
        QVERIFY(!p.at("listView")->isVisible());
        QImage shot = p.view->grabFramebuffer();
        keep(shot, "transfer-error-" + set);
        expectAt(shot, {4, 100}, errorArea, "picker error area");
        expectAt(shot, {135 - 40, 285 + 40}, button, "picker retry button");
        // Shown again after the load: the spinner is back.
        QTRY_VERIFY_WITH_TIMEOUT(!p.at("progressBar"), 5000); // the load's indicator goes
        p.view->rootObject()->setProperty("showprogressBar", true);
        QQuickItem* busy = p.at("progressBar");
        QVERIFY(busy && busy->isVisible() && busy->property("running").toBool());
        // 20 above the centre of 481 (anchors keep to whole pixels).
        const QPointF centre = busy->mapToScene(QPointF(busy->width() / 2, busy->height() / 2));
        QVERIFY2(centre.x() == 135 && qAbs(centre.y() - 220.5) <= 0.5, qPrintable(QString::number(centre.y())));
        // The spinner fades in.
        QVERIFY2(TestEnv::waitFor([&] { return inkedPixels(p.view->grabFramebuffer(), rectIn(busy), spinner, 12) > 20; },
                                  5000),
                 "picker spinner");
        keep(p.view->grabFramebuffer(), "transfer-loading-" + set);

        EmptyErrorView overlay;
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QCOMPARE(overlay.rootObject()->property("darkMode").toBool(), dark);
        shot = overlay.grabFramebuffer();
        expectAt(shot, {4, 4}, overlayRoot, "overlay, blank");
        // Loading, a quick answer, loading again: the spinner shows each time.
        overlay.rootObject()->setProperty("showprogressBar", true);
        QTest::qWait(30);
        overlay.rootObject()->setProperty("showprogressBar", false);
        QTRY_VERIFY_WITH_TIMEOUT(!shownItem(&overlay, "progressBar"), 5000); // the indicator goes
        overlay.rootObject()->setProperty("showprogressBar", true);
        QQuickItem* overlayBusy = shownItem(&overlay, "progressBar");
        QVERIFY(overlayBusy);
        QVERIFY2(TestEnv::waitFor([&] { return inkedPixels(overlay.grabFramebuffer(), rectIn(overlayBusy), spinner, 12) > 20; },
                                  5000),
                 "overlay spinner");
        shot = overlay.grabFramebuffer();
        keep(shot, "overlay-loading-" + set);
        expectAt(shot, {4, 4}, overlayRoot, "overlay, loading");
        overlay.rootObject()->setProperty("showprogressBar", false);
        overlay.rootObject()->setProperty("err_string", kLoadError);
        QTest::qWait(50);
        shot = overlay.grabFramebuffer();
        keep(shot, "overlay-error-" + set);
        expectAt(shot, {4, 4}, errorArea, "overlay, error");
        expectAt(shot, {135 - 40, 240 + 40}, button, "overlay retry button");
        qputenv("VAVEZIZ_APPEARANCE", "light");
    }
};

VAVEZIZ_TEST_MAIN(TestTransferAddressView)
#include "tst_transferaddressview.moc"
