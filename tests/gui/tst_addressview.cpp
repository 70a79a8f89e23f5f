/*
 * Screen tests of AddressView, the directory list. Each test builds a Screen, a DirectoryScreen
 * over its own store and local account server, serves a directory reply, opens the screen as the
 * main frame does and waits for the fetch to settle. It then checks the list model, the QML root's
 * properties or the pixels of a grabbed frame. The company() fixture mixes staff and contacts with
 * kana readings, Latin names, pattern characters and nested department names, so that sorting,
 * sections, department filters, search and highlighting all meet edge cases. kAllIds is that
 * fixture's order on screen. Tests that look at pixels choose the appearance through
 * VAVEZIZ_APPEARANCE before they build a screen.
 */
#include "app/stringlistmodel.h"
#include "directoryscreen.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/addressview.h"

#include <QTcpServer>

using namespace ScreenTest;

namespace {
// The error title a screen shows when a directory holds no entries, or when the account is signed
// out.
const QString kNoContacts = QStringLiteral("電話帳の登録がありません。");

// Staff and contacts in server order; the list shows them by section.
QJsonArray company()
{
    // Contact 8 is labelled 社内 but is a contact, and staff 7's department 営業 is a prefix of 営業部,
    // so the filters must go by category and by whole department names. Entry 9's "a(" and 3's
    // leading digit test pattern characters and non-kana sorting.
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
// The fixture in list order. Latin and digit names come first (1st, a(b, smith), then the readings
// in kana order: うえの, アベ, イトウ, オオニシ, ガマタ, ヤマダ, ヴィクター.
const QList<int> kAllIds{3, 9, 2, 5, 42, 7, 8, 4, 1, 6};

// The list's row of the entry (id, isStaff), once the list has made it.
QQuickItem* rowOf(QQuickWidget* view, int id, bool isStaff)
{
    // Rows are matched on both entryId and isStaff, because a staff member and a contact can share
    // an id.
    for (QQuickItem* i : visualItems(view->rootObject())) {
        if (i->property("entryId").isValid() && i->property("entryId").toInt() == id &&
            i->property("isStaff").toBool() == isStaff)
            return i;
    }
    return nullptr;
}

// The first section header the list shows.
QQuickItem* firstHeader(QQuickWidget* view)
{
    for (QQuickItem* i : visualItems(view->rootObject()))
        if (i->property("section").isValid() && i->isVisible() && i->height() == 36)
            return i;
    return nullptr;
}

// `count` staff members, each of a department of their own.
QJsonArray departments(int count)
{
    QJsonArray entries;
    // Ids start at 1 and each department is distinct, so the drop-down holds its 3 fixed rows plus
    // `count`.
    for (int i = 0; i < count; ++i)
        entries << contact(i + 1, QStringLiteral("社員%1").arg(i), "アイ", "", "staffs", QStringLiteral("部署%1").arg(i));
    return entries;
}

// Every visual descendant of `item` that shows text in a format.
void collectTexts(QQuickItem* item, QList<QQuickItem*>& out)
{
    if (!item)
        return;
    // The textFormat property marks text-drawing items: Text, TextEdit and the labels inside
    // controls.
    if (item->metaObject()->indexOfProperty("textFormat") >= 0)
        out << item;
    for (QQuickItem* child : item->childItems())
        collectTexts(child, out);
}

struct Screen : DirectoryScreen<AddressView>
{
    explicit Screen(const QMap<QString, QString>& accounts = AccountFixture::signedIn()) : DirectoryScreen(accounts)
    {
        // Shown at construction, so the view has a window to click in and frames to grab.
        view->show();
    }
    // Shows the list as the main frame does and waits for the fetch's end.
    bool open(int id = -1, bool isStaff = true)
    {
        // Showing the screen is what starts the directory fetch. settled() then waits until the
        // store's status is no longer 1 and the spinner is gone.
        view->viewWillAppear(id, isStaff);
        return settled();
    }
};
} // namespace

class TestAddressView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The light appearance is the default for every test that does not pick one itself.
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
        // Kana readings group by row, so アベ, イトウ and オオニシ all fall under ア, while ヴ keeps a
        // section of its own and hiragana う stays apart from ア.
        QCOMPARE(sections(s.view->contacts()), (QStringList{"1", "A", "S", "う", "ア", "ア", "ア", "カ", "ヤ", "ヴ"}));
        // Three fixed rows (all, external, internal), then each staff department once, indented
        // two spaces, in the order it first appears: 営業部 from id 1, 第一営業部 from id 4, 営業 from id 7.
        // Id 5's 営業部 adds nothing.
        QCOMPARE(listRows(s.view->departs()),
                 (QStringList{"全て", "社外", "社内", "  営業部", "  第一営業部", "  営業"}));
        QCOMPARE(s.root("comboBoxIdx").toInt(), 0);
        QCOMPARE(s.root("err_string").toString(), QString());
        // A curID of -1 means no entry is chosen.
        QCOMPARE(s.root("curID").toInt(), -1);
        QCOMPARE(s.fetches(), 1);
    }

    void searchAndDepartmentFilter_data()
    {
        QTest::addColumn<int>("departRow");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all") << 0 << "" << kAllIds;
        // Row 1 (社外) keeps only the contacts, and row 2 (社内) only the staff.
        QTest::newRow("external") << 1 << "" << QList<int>{3, 9, 2, 42, 8, 6};
        QTest::newRow("internal drops a contact labelled 社内") << 2 << "" << QList<int>{5, 7, 4, 1};
        // Row 3 is 営業部: ids 5 and 1 match, but 4 (第一営業部) and 7 (営業) do not, although their names
        // contain or share its text.
        QTest::newRow("department exactly") << 3 << "" << QList<int>{5, 1};
        QTest::newRow("shorter department") << 5 << "" << QList<int>{7};
        QTest::newRow("hiragana finds katakana reading") << 0 << "やま" << QList<int>{1};
        QTest::newRow("katakana reading") << 0 << "ヤマ" << QList<int>{1};
        QTest::newRow("department text") << 0 << "営業" << QList<int>{5, 7, 4, 1};
        QTest::newRow("any case") << 0 << "SMITH" << QList<int>{2};
        QTest::newRow("pattern characters are literal") << 0 << "a(" << QList<int>{9};
        // A dot in the search is matched as a character, and no name holds one.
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
        // The department filter and the search text apply together: each row must pass both.
        s.view->slot_update_searchtext(search);
        QCOMPARE(ids(s.view->contacts()), expected);
    }

    // A department is offered and chosen by its name without surrounding
    // blanks, lists every entry of it and stays chosen when the list is shown
    // again; the rows carry no status and no numbers (this list shows neither).
    void departmentWithBlanksListsItsStaff()
    {
        // The padded department " 総務 " trims to the same name as id 1's 総務, and id 3's blank label
        // gives no department row at all. The status set here must not reach the rows.
        QJsonObject padded = contact(2, "伊藤", "イトウ", "", "staffs", " 総務 ");
        padded["status"] = QStringLiteral("会議中");
        Screen s;
        s.serve({padded, contact(1, "山田", "ヤマダ", "太郎", "staffs", "総務"),
                 contact(3, "上野", "ウエノ", "", "staffs", "  ")});
        QVERIFY(s.open());
        QCOMPARE(listRows(s.view->departs()), (QStringList{"全て", "社外", "社内", "  総務"}));
        s.view->slot_combox_changedValue(3);
        QCOMPARE(ids(s.view->contacts()), (QList<int>{2, 1}));
        for (const AddressListItem& r : s.view->contacts()->rows()) {
            QCOMPARE(r.status, QString());
            QCOMPARE(r.phonenumber, QStringList());
        }
        // The result handler runs again, as when the list is shown once more. The chosen row,
        // index 3, and its filtering survive it.
        s.view->slot_get_address_result();
        QCOMPARE(s.root("comboBoxIdx").toInt(), 3);
        QCOMPARE(ids(s.view->contacts()), (QList<int>{2, 1}));
    }

    // Typing in the screen's own field filters the list.
    void searchFieldFilters()
    {
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        QObject* field = s.view->rootObject()->findChild<QObject*>("searchText");
        QVERIFY(field);
        // Setting the field's text goes through the same binding as typing, so the screen's
        // search_text follows it.
        field->setProperty("text", "やま");
        QCOMPARE(ids(s.view->contacts()), QList<int>{1});
        QCOMPARE(s.root("search_text").toString(), QStringLiteral("やま"));
    }

    // Names from the service are text: escaped before the highlight markup
    // goes in, and the search is found as written.
    void highlightKeepsNamesText_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        // The highlight wraps matches in this font tag. The name is family plus given name,
        // "<i>山</i>&田", and it is escaped first, so a search for "&" marks the whole &amp; entity
        // and "<i>" marks the escaped tag.
        const QString on = QStringLiteral("<font color=\"#5A52CD\">");
        QTest::newRow("no search") << "" << 10 << "&lt;i&gt;山&lt;/i&gt;&amp;田";
        QTest::newRow("inside markup-like text") << "山" << 10 << "&lt;i&gt;" + on + "山</font>&lt;/i&gt;&amp;田";
        QTest::newRow("the markup itself") << "<i>" << 10 << on + "&lt;i&gt;</font>山&lt;/i&gt;&amp;田";
        QTest::newRow("entity") << "&" << 10 << "&lt;i&gt;山&lt;/i&gt;" + on + "&amp;</font>田";
        // The search finds ABC whatever the case, but the highlight is only set on a match of the
        // same case, so the name carries no markup.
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
        // A failure shows no title and the load-error text. An empty directory and a signed-out
        // account both show kNoContacts as the title, with a single space as the text.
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
        s.serveReply(reply);
        QVERIFY(s.open());
        QCOMPARE(s.root("err_title").toString(), title);
        QCOMPARE(s.root("err_string").toString(), text);
        // The department box stays at -1 whenever no entries arrived.
        QCOMPARE(s.root("comboBoxIdx").toInt(), -1);
        QCOMPARE(s.view->contacts()->rowCount(), 0);
        // A signed-out screen sends no request at all.
        QCOMPARE(s.fetches() == 0, !signedIn);
    }

    // A reload asked for an entry selects it when the new list has it; one
    // that names none keeps the entry chosen before (contact 42 in `chosen`).
    void reloadSelectsEntry_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("isStaff");
        QTest::addColumn<int>("curID");
        QTest::newRow("listed contact") << false << 42 << false << 42;
        // 42 is only a contact here, so asking for staff 42 selects nothing.
        QTest::newRow("no staff of that id") << false << 42 << true << -1;
        QTest::newRow("nothing asked") << false << -1 << true << -1;
        // A reload that names no entry (-1) keeps the one chosen earlier; naming another replaces
        // it.
        QTest::newRow("nothing asked, one chosen") << true << -1 << true << 42;
        QTest::newRow("another asked, one chosen") << true << 5 << true << 5;
    }

    void reloadSelectsEntry()
    {
        QFETCH(bool, chosen);
        QFETCH(int, id);
        QFETCH(bool, isStaff);
        QFETCH(int, curID);
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        if (chosen)
            s.view->slot_didselect_row_at(42, QStringLiteral("阿部"), false);
        s.view->slot_reload_contacts(id, isStaff);
        QVERIFY(s.settled());
        QCOMPARE(s.root("curID").toInt(), curID);
        // Every reload fetches again, whichever entry it names.
        QCOMPARE(s.fetches(), 2);
    }

    // While a fetch runs, showing the list again asks nothing more; once it
    // is done, showing it again keeps the chosen department, and only a
    // reload fetches anew and starts from the whole list, nothing chosen.
    void showAgainAndReload()
    {
        Screen s;
        // The 300 ms delay keeps the first fetch running, so the second show finds it in progress
        // and asks nothing.
        s.serveReply(FixtureReply::envelope(true, "", directory(company())).withDelay(300));
        s.view->viewWillAppear(-1, true);
        s.view->viewWillAppear(-1, true);
        QVERIFY(s.root("showprogressBar").toBool());
        QVERIFY(s.settled());
        QCOMPARE(s.fetches(), 1);

        // Row 5 is 営業, whose only member is id 7. Showing the screen again keeps that filter and
        // fetches nothing.
        s.view->slot_combox_changedValue(5);
        s.view->viewWillAppear(-1, true);
        QCOMPARE(s.root("comboBoxIdx").toInt(), 5);
        QCOMPARE(ids(s.view->contacts()), QList<int>{7});
        QCOMPARE(s.fetches(), 1);

        s.view->slot_didselect_row_at(7, QStringLiteral("伊藤三郎"), true);
        // The reload sets the box back to the whole list and drops the chosen entry, although id 7
        // was just selected.
        s.view->slot_reload_click();
        QVERIFY(s.settled());
        QCOMPARE(s.fetches(), 2);
        QCOMPARE(s.root("comboBoxIdx").toInt(), 0);
        QCOMPARE(ids(s.view->contacts()), kAllIds);
        QCOMPARE(s.root("curID").toInt(), -1);
    }

    // A fetch from elsewhere (the transfer picker's) that no longer lists the
    // chosen department: the box and the list agree on the whole directory.
    void departmentGoneShowsAll()
    {
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        s.view->slot_combox_changedValue(5); // "  営業"
        QCOMPARE(ids(s.view->contacts()), QList<int>{7});
        QJsonArray without = company();
        without.removeAt(6); // 伊藤, the only one in 営業
        s.serve(without);
        // Resetting the status and asking the store directly stands for a fetch started from the
        // transfer picker, not from this screen. The wait ends when the status reaches 2.
        s.fx.store().fetchAddressContact_status = 0;
        s.fx.store().getAddressContactList(1);
        QVERIFY(TestEnv::waitFor([&] { return s.fx.store().fetchAddressContact_status == 2; }, 10000));
        QCOMPARE(s.root("comboBoxIdx").toInt(), 0);
        QQuickItem* combo = item(s.view.get(), "departCombo");
        // The box's shown text is checked as well as its index, so the two agree.
        QCOMPARE(combo->property("contentItem").value<QQuickItem*>()->property("text").toString(), QStringLiteral("全て"));
        QList<int> all = kAllIds;
        all.removeAll(7);
        QCOMPARE(ids(s.view->contacts()), all);
    }

    // Department names are text in the filter's drop-down too: markup shows
    // as written, and an image named in it is never fetched.
    void departmentNamesStayText()
    {
        // A local listener stands for an image host. If the department name were read as rich
        // text, the img tag would connect to it.
        QTcpServer images;
        QVERIFY(images.listen(QHostAddress::LocalHost));
        const QString depart =
            QStringLiteral("<b>営業</b><img src=\"http://127.0.0.1:%1/a.png\">").arg(images.serverPort());
        Screen s;
        s.serve({contact(1, "山田", "ヤマダ", "太郎", "staffs", depart)});
        QVERIFY(s.open());
        QObject* combo = s.view->rootObject()->findChild<QObject*>("departCombo");
        QVERIFY(combo);
        // Index 3 is the department's row, so the closed box shows the department's text too.
        s.view->rootObject()->setProperty("comboBoxIdx", 3);
        auto* popup = combo->property("popup").value<QObject*>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QVERIFY(TestEnv::waitFor([popup] { return popup->property("opened").toBool(); }, 5000));
        // Grabbing a frame makes the pop-up's delegates exist before their texts are collected.
        QVERIFY(!s.view->grabFramebuffer().isNull());

        QList<QQuickItem*> texts;
        collectTexts(popup->property("contentItem").value<QQuickItem*>(), texts);
        collectTexts(qobject_cast<QQuickItem*>(combo), texts);
        int shown = 0;
        for (QQuickItem* t : std::as_const(texts)) {
            if (!t->property("text").toString().contains(QStringLiteral("<b>")))
                continue;
            ++shown;
            // The row text is the department as written, after the two-space indent, and
            // textFormat 0 is plain text.
            QCOMPARE(t->property("text").toString(), "  " + depart);
            QCOMPARE(t->property("textFormat").toInt(), 0); // Text.PlainText
        }
        QCOMPARE(shown, 2); // the popup's row and the box itself
        // No connection within 500 ms shows that the image named in the text was never requested.
        QVERIFY(!TestEnv::waitFor([&images] { return images.hasPendingConnections(); }, 500));
    }

    // A refresh that fails keeps the directory shown: the rows stay, with no
    // error text over them, as for any failure after entries arrived.
    void failedRefreshKeepsTheRows()
    {
        Screen s;
        s.serve(company());
        QVERIFY(s.open(42, false));
        s.serveReply(FixtureReply::envelope(false, "boom"));
        s.view->slot_reload_click();
        QVERIFY(s.settled());
        // The store's status is 3 after this failed refresh, yet the screen keeps its rows and
        // shows no error.
        QCOMPARE(s.fx.store().fetchAddressContact_status, 3);
        QCOMPARE(ids(s.view->contacts()), kAllIds);
        QCOMPARE(s.root("err_string").toString(), QString());
        QCOMPARE(s.root("comboBoxIdx").toInt(), 0);
        QVERIFY(item(s.view.get(), "listView")->isVisible());
    }

    // "再試行" under the error, clicked in the window, fetches the directory
    // again, and the list it brings takes the error's place.
    void retryClickFetchesAgain()
    {
        Screen s;
        // The window must be exposed before a real click can land on an item.
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        s.serveReply(FixtureReply::envelope(false, "boom"));
        QVERIFY(s.open());
        QCOMPARE(s.root("err_string").toString(), kLoadError);
        s.serve(company());
        QQuickItem* retry = withText(s.view.get(), QStringLiteral("再試行"));
        QVERIFY(retry);
        click(s.view.get(), retry);
        // The second request reaching the server proves the click fetched again; settled() then
        // waits for the reply to be handled.
        QVERIFY(s.fx.server().waitForRequests(AccountServer::api("getDirectories"), 2, 10000));
        QVERIFY(s.settled());
        QCOMPARE(s.fetches(), 2);
        QCOMPARE(s.root("err_string").toString(), QString());
        QCOMPARE(ids(s.view->contacts()), kAllIds);
    }

    // An error shown by this screen goes once a complete directory arrives,
    // whichever screen fetched it.
    void goodListEndsAnError()
    {
        Screen s;
        s.serveReply(FixtureReply::envelope(false, "boom"));
        QVERIFY(s.open());
        QCOMPARE(s.root("err_string").toString(), kLoadError);
        s.serve(company());
        // Setting the status to 0 before asking is how the transfer picker starts a fetch.
        s.fx.store().fetchAddressContact_status = 0; // as the transfer picker does
        s.fx.store().getAddressContactList(1);
        QVERIFY(s.settled());
        QCOMPARE(s.root("err_string").toString(), QString());
        QCOMPARE(ids(s.view->contacts()), kAllIds);
    }

    // The screen in both appearances, with a member of staff and a contact
    // that share an id: only the chosen one shows selected.
    void screenshot_data()
    {
        addAppearanceRows();
    }

    void screenshot()
    {
        QFETCH(bool, dark);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        const QString set = dark ? "dark" : "light";
        // c picks the dark colour or the light one for this row of the test.
        const auto c = [dark](const char* d, const char* l) { return QColor(dark ? d : l); };
        // Built in the other appearance: the fetch brings the screen's.
        qputenv("VAVEZIZ_APPEARANCE", dark ? "light" : "dark");
        Screen s;
        s.serve({contact(1, "山田", "ヤマダ", "太郎", "staffs", "営業部"), contact(2, "smith", "スミス", "john", "contacts", "取引先A"),
                 contact(42, "阿部", "アベ", "", "contacts", "取引先A"), contact(42, "青木", "アオキ", "", "staffs", "総務")});
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        // darkMode starts as the opposite appearance, so the switch after the fetch proves that
        // the fetch reads the appearance again.
        QCOMPARE(s.root("darkMode").toBool(), !dark);
        qputenv("VAVEZIZ_APPEARANCE", dark ? "dark" : "light");
        QVERIFY(s.open(42, false));
        QCOMPARE(s.root("darkMode").toBool(), dark);
        QCOMPARE(s.root("curIsStaff").toBool(), false);
        QQuickItem* chosen = nullptr;
        QQuickItem* other = nullptr;
        // Delegates and section headers are created after the fetch, so the test waits for both
        // rows and a header to exist.
        QVERIFY(TestEnv::waitFor([&] {
            chosen = rowOf(s.view.get(), 42, false);
            other = rowOf(s.view.get(), 42, true);
            return chosen && other && firstHeader(s.view.get());
        }, 5000));
        QImage shot = s.view->grabFramebuffer();
        keep(shot, "directory-" + set);

        expectAt(shot, {2, 45}, c("#283046", "#FFFFFF"), "search area");
        const QRect box = rectIn(item(s.view.get(), "searchBox"));
        // An 8-pixel margin on each side: 8 + 254 + 8 = 270, the view's width.
        QCOMPARE(box, QRect(8, 10, 254, 30));
        expectAt(shot, {box.right() - 20, box.center().y()}, c("#3F4860", "#ebebeb"), "search box");
        expectAt(shot, {box.center().x(), box.top()}, c("#3B4253", "#e1e1e1"), "search box border");
        QCOMPARE(rectIn(item(s.view.get(), "searchIcon")), QRect(20, 18, 14, 14));
        QVERIFY(inkedPixels(shot, rectIn(item(s.view.get(), "searchIcon")), c("#676D7D", "#999999"), 40) > 10);
        QCOMPARE(rectIn(item(s.view.get(), "searchText")).left(), 38);
        QVERIFY(inkedPixels(shot, rectIn(item(s.view.get(), "searchPlaceholder")), c("#676D7D", "#999999"), 40) > 10);

        const QRect combo = rectIn(item(s.view.get(), "departCombo"));
        expectAt(shot, {combo.center().x() + 30, combo.center().y()}, c("#3F4860", "#ebebeb"), "combo");
        QVERIFY(inkedPixels(shot, rectIn(item(s.view.get(), "departComboText")), c("#B4B7BD", "#333333"), 40) > 10);
        const QRect arrow = rectIn(item(s.view.get(), "departComboIndicator"));
        // The arrow is 12 pixels wide and sits 12 pixels inside the combo's right edge.
        QCOMPARE(arrow.right(), combo.right() - 12);
        QCOMPARE(arrow.width(), 12);
        QVERIFY(inkedPixels(shot, arrow, c("#B4B7BD", "#333333"), 60) > 5);

        expectAt(shot, {135, 90}, c("#3B4253", "#e1e1e1"), "list top line");
        const QRect header = rectIn(firstHeader(s.view.get()));
        expectAt(shot, {header.right() - 5, header.center().y()}, c("#151D32", "#fbfbfb"), "section header");
        expectAt(shot, {header.right() - 5, header.bottom()}, c("#3B4253", "#e1e1e1"), "header line");
        const QRect mine = rectIn(chosen);
        const QRect theirs = rectIn(other);
        expectAt(shot, {mine.right() - 5, mine.top() + 5}, c("#343D55", "#ebebeb"), "selected row");
        expectAt(shot, {mine.right() - 5, mine.bottom()}, c("#3B4253", "#e1e1e1"), "row line");
        // The staff row with the same id stays in the plain row colour: only the chosen contact is
        // shaded.
        expectAt(shot, {theirs.right() - 5, theirs.top() + 5}, c("#283046", "#FFFFFF"), "row of the same id");
        QVERIFY(inkedPixels(shot, QRect(mine.left() + 12, mine.top() + 9, 100, 16), c("#B4B7BD", "#333333"), 40) > 10);
        QVERIFY(inkedPixels(shot, QRect(mine.left() + 12, mine.top() + 28, 100, 16), c("#676D7D", "#999999"), 40) > 10);

        const QRect func = rectIn(item(s.view.get(), "funcButton"));
        // A 60×60 button, 20 pixels from the right and 50 from the bottom of a 270×480 view.
        QCOMPARE(func, QRect(270 - 20 - 60, 480 - 50 - 60, 60, 60));
        expectAt(shot, func.center() - QPoint(0, 12), c("#7367F0", "#7266da"), "function button");

        // Every image comes from the appearance's set and is there.
        int images = 0;
        for (QQuickItem* i : s.view->rootObject()->findChildren<QQuickItem*>()) {
            const QString source = i->property("source").toString();
            if (source.isEmpty())
                continue;
            ++images;
            // Each image path must come from the chosen appearance's folder, named with "_dark/"
            // or "_light/".
            QVERIFY2(source.contains("_" + set + "/"), qPrintable(source));
            QVERIFY2(i->property("status").toInt() == 1, qPrintable(source)); // Image.Ready
        }
        // Exactly five images are expected on this screen.
        QCOMPARE(images, 5);

        // A new spinner for every load: none while nothing loads.
        QTRY_VERIFY(!item(s.view.get(), "progressBar")); // the load's spinner goes
        s.view->rootObject()->setProperty("showprogressBar", true);
        QQuickItem* busy = item(s.view.get(), "progressBar");
        QVERIFY(busy && busy->isVisible() && busy->property("running").toBool());
        // 135 is half the view's width; the spinner is centred on it, one pixel up and to the
        // left.
        QCOMPARE(rectIn(busy).center(), QPoint(135, 220) - QPoint(1, 1));
        const QColor ink = busy->property("palette").value<QObject*>()->property("text").value<QColor>();
        // The spinner draws in its palette's text colour, which follows the appearance.
        QCOMPARE(ink, c("#B4B7BD", "#909090"));
        // Unset, so that later tests fall back to the case's default.
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    // The function button unfolds add and reload; a click on the combo folds
    // them and opens the styled drop-down over the combo.
    void menuAndDropDown()
    {
        qputenv("VAVEZIZ_APPEARANCE", "dark");
        Screen s;
        s.serve(company());
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QVERIFY(s.open());
        QQuickWidget* v = s.view.get();
        QQuickItem* add = item(v, "addButton");
        QVERIFY(!add->isVisible());
        click(v, item(v, "funcButton"));
        QVERIFY(add->isVisible() && item(v, "reloadButton")->isVisible());
        // When unfolded, add sits one button height (60) above the function button, and reload one
        // button width to its left.
        QCOMPARE(rectIn(add), rectIn(item(v, "funcButton")).translated(0, -60));
        QCOMPARE(rectIn(item(v, "reloadButton")), rectIn(item(v, "funcButton")).translated(-60, 0));
        bool pressedImage = false;
        for (QQuickItem* i : item(v, "funcButton")->childItems())
            pressedImage = pressedImage || i->property("source").toString().endsWith("/func_dark_press.png");
        QVERIFY(pressedImage);

        // Only the console lines written after this point are searched.
        const qsizetype before = AccountFixture::debugLines().size();
        click(v, item(v, "departCombo"));
        QVERIFY(!add->isVisible());
        QVERIFY(AccountFixture::debugLines().mid(before).join('\n').contains("ComboBox clicked"));
        QObject* popup = item(v, "departCombo")->property("popup").value<QObject*>();
        QVERIFY(TestEnv::waitFor([popup] { return popup->property("opened").toBool(); }, 5000));
        QQuickItem* list = item(v, "departComboList");
        QVERIFY(list);
        QCOMPARE(popup->property("y").toReal(), 0.0);
        // The pop-up opens over the combo (y 0). Its height is 6 rows of 28 plus 24: the 3 fixed
        // rows and the fixture's 3 departments.
        QCOMPARE(popup->property("height").toReal(), 6 * 28 + 24.0);
        QQuickItem* current = nullptr;
        QVERIFY(TestEnv::waitFor([&] {
            current = list->property("currentItem").value<QQuickItem*>();
            return current && current->height() == 28;
        }, 5000));
        QImage shot = v->grabFramebuffer();
        keep(shot, "directory-dropdown-dark");
        // The list's rectangle, cut down to its first 28-pixel row.
        const QRect first = rectIn(list).adjusted(0, 0, 0, 28 - list->height());
        // The current row, 全て, draws its text in the accent colour, and the row below draws in the
        // plain text colour.
        QVERIFY(inkedPixels(shot, first, QColor("#7367F0"), 40) > 10); // the current row, 全て
        QVERIFY(inkedPixels(shot, first.translated(0, 28), QColor("#B4B7BD"), 40) > 10);
        expectAt(shot, {first.right() - 4, first.center().y()}, QColor("#3F4860"), "drop-down row");

        // A row of the drop-down filters the list and closes it.
        ScreenTest::click(v, list, QPointF(20, 28 + 14));
        QVERIFY(TestEnv::waitFor([popup] { return !popup->property("visible").toBool(); }, 5000));
        QCOMPARE(prop(v, "comboBoxIdx").toInt(), 1);
        QCOMPARE(ids(s.view->contacts()), (QList<int>{3, 9, 2, 42, 8, 6}));
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    // The drop-down's list is as high as its rows up to 240, then scrolls.
    void dropDownHeight_data()
    {
        QTest::addColumn<int>("departs");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("scrolls");
        // The drop-down holds 3 + departs rows. Five departments make 8 rows, 8 × 28 + 24 = 248.
        // From 9 rows the list stops at 240, so the pop-up stays at 240 + 24 = 264 and the list
        // scrolls.
        QTest::newRow("eight rows") << 5 << 8 * 28 + 24.0 << false;
        QTest::newRow("nine rows") << 6 << 264.0 << true;
        QTest::newRow("twelve rows") << 9 << 264.0 << true;
    }

    void dropDownHeight()
    {
        QFETCH(int, departs);
        QFETCH(qreal, height);
        QFETCH(bool, scrolls);
        Screen s;
        s.serve(departments(departs));
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QVERIFY(s.open());
        QCOMPARE(s.view->departs()->rowCount(), 3 + departs);
        click(s.view.get(), item(s.view.get(), "departCombo"));
        QObject* popup = item(s.view.get(), "departCombo")->property("popup").value<QObject*>();
        QVERIFY(TestEnv::waitFor([popup] { return popup->property("opened").toBool(); }, 5000));
        QQuickItem* list = item(s.view.get(), "departComboList");
        QTRY_COMPARE_WITH_TIMEOUT(popup->property("height").toReal(), height, 5000);
        // The list scrolls exactly when its content is higher than the list.
        QCOMPARE(list->property("contentHeight").toReal() > list->height(), scrolls);
    }

    // A row darkens and shrinks while pressed, and comes back when the
    // pointer moves; a click selects the entry and says so on the console.
    void rowPressAndClick()
    {
        Screen s;
        s.serve(company());
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QVERIFY(s.open());
        QQuickWidget* v = s.view.get();
        QQuickItem* row = nullptr;
        QVERIFY(TestEnv::waitFor([&] { return (row = rowOf(v, 2, false)) != nullptr; }, 5000));
        const QPoint at = row->mapToScene(QPointF(100, 20)).toPoint();
        QTest::mousePress(v, Qt::LeftButton, {}, at);
        // Pressing sets the row's opacity to 0.7 and its scale to 0.9. A 3-pixel move is enough to
        // set both back.
        QCOMPARE(row->opacity(), 0.7);
        QCOMPARE(row->scale(), 0.9);
        QTest::mouseMove(v, at + QPoint(3, 0));
        QCOMPARE(row->opacity(), 1.0);
        QCOMPARE(row->scale(), 1.0);
        QTest::mouseRelease(v, Qt::LeftButton, {}, at + QPoint(3, 0));

        const qsizetype before = AccountFixture::debugLines().size();
        click(v, row, QPointF(100, 20));
        QCOMPARE(prop(v, "curID").toInt(), 2);
        QCOMPARE(prop(v, "curIsStaff").toBool(), false);
        QCOMPARE(row->opacity(), 1.0);
        // The console names the entry by family and given name run together, followed by its id.
        QVERIFY(AccountFixture::debugLines().mid(before).join('\n').contains("Item clicked: smithjohn id : 2"));
    }

    // While the list moves the function button steps aside (and the menu
    // folds); it comes back when the list stops.
    void functionButtonHidesWhileTheListMoves()
    {
        Screen s;
        QJsonArray many = company();
        // Twenty more staff members make the list long enough to scroll.
        for (int i = 0; i < 20; ++i)
            many << contact(100 + i, QStringLiteral("社員%1").arg(i), "タナカ", "", "staffs", "");
        s.serve(many);
        QVERIFY(QTest::qWaitForWindowExposed(s.view.get()));
        QVERIFY(s.open());
        QQuickWidget* v = s.view.get();
        QQuickItem* func = item(v, "funcButton");
        click(v, func);
        QVERIFY(item(v, "addButton")->isVisible());
        QPoint at(60, 400);
        QTest::mousePress(v, Qt::LeftButton, {}, at);
        bool hidden = false;
        // Fifteen upward moves of 15 pixels, 225 pixels in all, with a 10 ms pause before each.
        // Any step may be the one where the button hides.
        for (int step = 0; step < 15; ++step) {
            at -= QPoint(0, 15);
            QTest::mouseMove(v, at, 10);
            hidden = hidden || !func->isVisible();
        }
        QVERIFY(hidden);
        QVERIFY(!item(v, "addButton")->isVisible());
        QTest::mouseRelease(v, Qt::LeftButton, {}, at);
        QVERIFY(TestEnv::waitFor([func] { return func->isVisible(); }, 5000));
        // When the button comes back, the menu stays folded.
        QVERIFY(!item(v, "addButton")->isVisible());
    }

    // Sign-out empties the rows; the filter rows stay.
    void clearTableEmptiesRows()
    {
        Screen s;
        s.serve(company());
        QVERIFY(s.open());
        s.view->clearTable();
        QCOMPARE(s.view->contacts()->rowCount(), 0);
        // The six filter rows from the fetch stay after the rows are cleared.
        QCOMPARE(s.view->departs()->rowCount(), 6);
    }
};

VAVEZIZ_TEST_MAIN(TestAddressView)
#include "tst_addressview.moc"
