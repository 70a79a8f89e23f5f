#include "app/stringlistmodel.h"
#include "screentest.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/addressview.h"

#include <QTcpServer>

using namespace ScreenTest;

namespace {
const QString kLoadError = QStringLiteral(
    "一時的な読み込みエラーが発生しました。お手数ですが、時間をおいてからご確認いただくか、再試行してください。");
const QString kNoContacts = QStringLiteral("電話帳の登録がありません。");

// Staff and contacts in server order; the list shows them by section.
QJsonArray company()
{
    return {contact(1, "山田", "ヤマダ", "太郎", "staffs", "営業部"),
            contact(2, "smith", "スミス", "john", "contacts", "取引先A"),
            contact(3, "1st", "ワン", "corp", "contacts", ""),
            contact(4, "蒲田", "ガマタ", "次郎", "staffs", "第一営業部"),
            contact(5, "上野", "うえの", "花子", "staffs", "営業部"),
            contact(6, "ヴィクター", "ヴィクター", "", "contacts", "取引先B"),
            contact(7, "伊藤", "イトウ", "三郎", "staffs", "営業"),
            contact(8, "大西", "オオニシ", "", "contacts", "社内"),
            contact(9, "a(b", "エー", "", "contacts", ""),
            contact(42, "阿部", "アベ", "", "contacts", "取引先A")};
}
const QList<int> kAllIds{3, 9, 2, 5, 42, 7, 8, 4, 1, 6};

// Every visual descendant of `item` that shows text in a format.
void collectTexts(QQuickItem* item, QList<QQuickItem*>& out)
{
    if (!item)
        return;
    if (item->metaObject()->indexOfProperty("textFormat") >= 0)
        out << item;
    for (QQuickItem* child : item->childItems())
        collectTexts(child, out);
}

struct Screen
{
    explicit Screen(const QMap<QString, QString>& accounts = AccountFixture::signedIn()) : fx(accounts)
    {
        view = std::make_unique<AddressView>(nullptr, &fx.store());
        view->show();
    }
    void serve(const QJsonArray& entries)
    {
        fx.server().on("POST", AccountServer::api("getDirectories"),
                       FixtureReply::envelope(true, "", directory(entries)));
    }
    // Shows the list as the main frame does and waits for the fetch's end.
    bool open(int id = -1, bool isStaff = true)
    {
        view->viewWillAppear(id, isStaff);
        return settled();
    }
    bool settled()
    {
        return TestEnv::waitFor(
            [this] { return fx.store().fetchAddressContact_status != 1 && !prop(view.get(), "showprogressBar").toBool(); },
            10000);
    }
    AccountFixture fx;
    std::unique_ptr<AddressView> view;
};
} // namespace

class TestAddressView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VAVEZIZ_APPEARANCE", "light");
        AccountFixture::pki();
    }

    // A fetch lists every entry under its section, in collation order, and
    // offers the departments of the staff once each.
    void fetchShowsSectionsAndDepartments()
    {
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        QCOMPARE(ids(s.view->contacts()), kAllIds);
        QStringList sections;
        for (const AddressListItem& r : s.view->contacts()->rows())
            sections << r.sec;
        QCOMPARE(sections, (QStringList{"1", "A", "S", "う", "ア", "ア", "ア", "カ", "ヤ", "ヴ"}));
        QCOMPARE(departRows(s.view->departs()),
                 (QStringList{"全て", "社外", "社内", "  営業部", "  第一営業部", "  営業"}));
        QCOMPARE(prop(s.view.get(), "comboBoxIdx").toInt(), 0);
        QCOMPARE(prop(s.view.get(), "err_string").toString(), QString());
        QCOMPARE(prop(s.view.get(), "curID").toInt(), -1);
        QCOMPARE(s.fx.server().requests(AccountServer::api("getDirectories")).size(), 1);
    }

    void searchAndDepartmentFilter_data()
    {
        QTest::addColumn<int>("departRow");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all") << 0 << "" << kAllIds;
        QTest::newRow("external") << 1 << "" << QList<int>{3, 9, 2, 42, 8, 6};
        QTest::newRow("internal drops a contact labelled 社内") << 2 << "" << QList<int>{5, 7, 4, 1};
        QTest::newRow("department exactly") << 3 << "" << QList<int>{5, 1};
        QTest::newRow("shorter department") << 5 << "" << QList<int>{7};
        QTest::newRow("hiragana finds katakana reading") << 0 << "やま" << QList<int>{1};
        QTest::newRow("katakana reading") << 0 << "ヤマ" << QList<int>{1};
        QTest::newRow("department text") << 0 << "営業" << QList<int>{5, 7, 4, 1};
        QTest::newRow("any case") << 0 << "SMITH" << QList<int>{2};
        QTest::newRow("pattern characters are literal") << 0 << "a(" << QList<int>{9};
        QTest::newRow("dot is no wildcard") << 0 << "." << QList<int>{};
        QTest::newRow("filter and search") << 2 << "営業" << QList<int>{5, 7, 4, 1};
    }

    void searchAndDepartmentFilter()
    {
        QFETCH(int, departRow);
        QFETCH(QString, search);
        QFETCH(QList<int>, expected);
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        s.view->slot_combox_changedValue(departRow);
        s.view->slot_update_searchtext(search);
        QCOMPARE(ids(s.view->contacts()), expected);
    }

    // Typing in the screen's own field filters the list.
    void searchFieldFilters()
    {
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        QObject* field = s.view->rootObject()->findChild<QObject*>("searchText");
        QVERIFY(field);
        field->setProperty("text", "やま");
        QCOMPARE(ids(s.view->contacts()), QList<int>{1});
        QCOMPARE(prop(s.view.get(), "search_text").toString(), QStringLiteral("やま"));
    }

    // Names from the service are text: escaped before the highlight markup
    // goes in, and the search is found as written.
    void highlightKeepsNamesText_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        const QString on = QStringLiteral("<font color=\"#5A52CD\">");
        QTest::newRow("no search") << "" << 10 << "&lt;i&gt;山&lt;/i&gt;&amp;田";
        QTest::newRow("inside markup-like text") << "山" << 10 << "&lt;i&gt;" + on + "山</font>&lt;/i&gt;&amp;田";
        QTest::newRow("the markup itself") << "<i>" << 10 << on + "&lt;i&gt;</font>山&lt;/i&gt;&amp;田";
        QTest::newRow("entity") << "&" << 10 << "&lt;i&gt;山&lt;/i&gt;" + on + "&amp;</font>田";
        QTest::newRow("other case: listed, not marked") << "abc" << 11 << "ABCdef";
    }

    void highlightKeepsNamesText()
    {
        QFETCH(QString, search);
        QFETCH(int, id);
        QFETCH(QString, name);
        Screen s;
        s.serve({contact(10, "<i>山</i>", "ヤマ", "&田", "staffs", ""), contact(11, "ABC", "エー", "def", "staffs", "")});
        QVERIFY(s.open());
        s.view->slot_update_searchtext(search);
        QCOMPARE(nameOf(s.view->contacts(), id), name);
    }

    void failureAndEmptyTexts_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("server failure") << true << FixtureReply::envelope(false, "boom") << "" << kLoadError;
        QTest::newRow("connection dropped") << true << FixtureReply::drop() << "" << kLoadError;
        QTest::newRow("empty directory")
            << true << FixtureReply::envelope(true, "", directory({})) << kNoContacts << " ";
        QTest::newRow("signed out") << false << FixtureReply::envelope(true, "", directory(company())) << kNoContacts
                                    << " ";
    }

    void failureAndEmptyTexts()
    {
        QFETCH(bool, signedIn);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Screen s(signedIn ? AccountFixture::signedIn() : QMap<QString, QString>{});
        s.fx.server().on("POST", AccountServer::api("getDirectories"), reply);
        QVERIFY(s.open());
        QCOMPARE(prop(s.view.get(), "err_title").toString(), title);
        QCOMPARE(prop(s.view.get(), "err_string").toString(), text);
        QCOMPARE(prop(s.view.get(), "comboBoxIdx").toInt(), -1);
        QCOMPARE(s.view->contacts()->rowCount(), 0);
        QCOMPARE(s.fx.server().requests(AccountServer::api("getDirectories")).isEmpty(), !signedIn);
    }

    // A reload asked for an entry selects it when the new list has it.
    void reloadSelectsEntry_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("isStaff");
        QTest::addColumn<int>("curID");
        QTest::newRow("listed contact") << 42 << false << 42;
        QTest::newRow("no staff of that id") << 42 << true << -1;
        QTest::newRow("nothing asked") << -1 << true << -1;
    }

    void reloadSelectsEntry()
    {
        QFETCH(int, id);
        QFETCH(bool, isStaff);
        QFETCH(int, curID);
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        s.view->slot_reload_contacts(id, isStaff);
        QVERIFY(s.settled());
        QCOMPARE(prop(s.view.get(), "curID").toInt(), curID);
        QCOMPARE(s.fx.server().requests(AccountServer::api("getDirectories")).size(), 2);
    }

    // While a fetch runs, showing the list again asks nothing more; once it
    // is done, showing it again keeps the chosen department, and only a
    // reload fetches anew and starts from the whole list.
    void showAgainAndReload()
    {
        Screen s;
        s.fx.server().on("POST", AccountServer::api("getDirectories"),
                         FixtureReply::envelope(true, "", directory(company())).withDelay(300));
        s.view->viewWillAppear(-1, true);
        s.view->viewWillAppear(-1, true);
        QVERIFY(prop(s.view.get(), "showprogressBar").toBool());
        QVERIFY(s.settled());
        QCOMPARE(s.fx.server().requests(AccountServer::api("getDirectories")).size(), 1);

        s.view->slot_combox_changedValue(5);
        s.view->viewWillAppear(-1, true);
        QCOMPARE(prop(s.view.get(), "comboBoxIdx").toInt(), 5);
        QCOMPARE(ids(s.view->contacts()), QList<int>{7});
        QCOMPARE(s.fx.server().requests(AccountServer::api("getDirectories")).size(), 1);

        s.view->slot_reload_click();
        QVERIFY(s.settled());
        QCOMPARE(s.fx.server().requests(AccountServer::api("getDirectories")).size(), 2);
        QCOMPARE(prop(s.view.get(), "comboBoxIdx").toInt(), 0);
        QCOMPARE(ids(s.view->contacts()), kAllIds);
    }

    // Department names are text in the filter's drop-down too: markup shows
    // as written, and an image named in it is never fetched.
    void departmentNamesStayText()
    {
        QTcpServer images;
        QVERIFY(images.listen(QHostAddress::LocalHost));
        const QString depart =
            QStringLiteral("<b>営業</b><img src=\"http://127.0.0.1:%1/a.png\">").arg(images.serverPort());
        Screen s;
        s.serve({contact(1, "山田", "ヤマダ", "太郎", "staffs", depart)});
        QVERIFY(s.open());
        QObject* combo = s.view->rootObject()->findChild<QObject*>("departCombo");
        QVERIFY(combo);
        combo->setProperty("currentIndex", 3);
        auto* popup = combo->property("popup").value<QObject*>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QVERIFY(TestEnv::waitFor([popup] { return popup->property("opened").toBool(); }, 5000));
        QVERIFY(!s.view->grabFramebuffer().isNull());

        QList<QQuickItem*> texts;
        collectTexts(popup->property("contentItem").value<QQuickItem*>(), texts);
        collectTexts(qobject_cast<QQuickItem*>(combo), texts);
        int shown = 0;
        for (QQuickItem* t : std::as_const(texts)) {
            if (!t->property("text").toString().contains(QStringLiteral("<b>")))
                continue;
            ++shown;
            QCOMPARE(t->property("text").toString(), "  " + depart);
            QCOMPARE(t->property("textFormat").toInt(), 0); // Text.PlainText
        }
        QCOMPARE(shown, 2); // the popup's row and the box itself
        QVERIFY(!TestEnv::waitFor([&images] { return images.hasPendingConnections(); }, 500));
    }

    // Sign-out empties the rows; the filter rows stay.
    void clearTableEmptiesRows()
    {
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        s.view->clearTable();
        QCOMPARE(s.view->contacts()->rowCount(), 0);
        QCOMPARE(s.view->departs()->rowCount(), 6);
    }
};

VAVEZIZ_TEST_MAIN(TestAddressView)
#include "tst_addressview.moc"
