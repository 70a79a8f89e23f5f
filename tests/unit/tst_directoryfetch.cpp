/*
 * Drives SettingData's directory fetch against the local fixture server and checks the pages it
 * asks for, the records it builds, the fetch status and the end signal the screens read. Each test
 * signs in through AccountFixture, sets a handler or a queue of replies for the getDirectories
 * path, calls getAddressContactList and waits for signal_get_address_result. start() records the
 * status at each emission in m_ends. The handlers serve a directory of a set size in pages of 20
 * and report a total that may disagree with it, so the tests can pin down where the fetch stops.
 * After every test, cleanup checks that none of the fixture's password and cookie values leaked.
 */
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QJsonArray>

namespace {
const QString kPath = AccountServer::api("getDirectories");

// Entry i gets id i + 1 and a phone number ending in i padded to three digits. contact(99) gives
// id 100 and a number ending in 099, the record the records test expects after its own entry.
QJsonObject contact(int i)
{
    return {{"id", i + 1},
            {"family_name", "山田"},
            {"given_name", QStringLiteral("太郎%1").arg(i + 1)},
            {"category", "staffs"},
            {"phone_numbers", QJsonArray{QStringLiteral("0312345%1").arg(i, 3, 10, QChar('0'))}}};
}

FixtureReply page(const QJsonArray& entries, int total)
{
    // Wraps the entries in the server's success envelope together with a total, which may differ
    // from the number of entries served.
    return FixtureReply::envelope(true, "", QJsonObject{{"total", total}, {"directory", entries}});
}

// A directory of `size` entries served 20 a page, reporting `total`.
AccountServer::Handler directory(int size, int total)
{
    // The page number arrives as a JSON string, hence toString before toInt. A missing or
    // non-numeric page reads as 0, and the i >= 0 bound then serves nothing.
    return [=](const FixtureRequest& r) {
        const int asked = r.json().value("page").toString().toInt();
        QJsonArray entries;
        // Page p serves entries (p - 1) * 20 up to the smaller of p * 20 and size. With size 45,
        // page 3 serves entries 40 to 44 and page 4 serves nothing.
        for (int i = (asked - 1) * 20; i >= 0 && i < qMin(asked * 20, size); ++i)
            entries << contact(i);
        return page(entries, total);
    };
}

QString describe(const AddressContact& c)
{
    // Flattens every field into one pipe-joined string, with the phones joined by commas, so a
    // record compares as one line and a missing field shows as an empty slot.
    return QStringList{QString::number(c.id), c.family_name, c.family_name_kana, c.given_name, c.given_name_kana,
                       c.phone_numbers.join(','), c.sublabel, c.status, c.category}
        .join('|');
}

QList<int> pagesAsked(AccountServer& server)
{
    // Pages come in the order the requests reached the server, so a repeated page appears twice.
    QList<int> pages;
    for (const FixtureRequest& r : server.requests(kPath))
        pages << r.json().value("page").toString().toInt();
    return pages;
}
} // namespace

// The directory fetch against the local account server: paging, records,
// the fetch status the screens read, and replies that must not count.
class TestDirectoryFetch : public QObject
{
    Q_OBJECT

    // Status at each signal; the fetch ends at the first.
    QList<int> m_ends;

    SettingData* start(AccountFixture& f)
    {
        m_ends.clear();
        SettingData* s = &f.store();
        // The store is the context object, so the connection ends with the store. The status is
        // read inside the slot, at the moment the signal fires.
        connect(s, &SettingData::signal_get_address_result, s,
                [this, s] { m_ends << s->fetchAddressContact_status; });
        return s;
    }

    // Any emission counts as an end, whatever its status. 15 s allows for several pages, including
    // delayed ones.
    bool waitForEnd() { return TestEnv::waitFor([&] { return !m_ends.isEmpty(); }, 15000); }

private Q_SLOTS:
    void cleanup()
    {
        const QStringList leaks = AccountFixture::leakedSecrets({"pw-Secret-1", "session=old", "renewed-77c1"});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join("; ")));
    }

    // The whole directory is read page after page until the server's total
    // is held; the screens hear of it once.
    void paging_data()
    {
        QTest::addColumn<int>("size");  // entries the server has
        QTest::addColumn<int>("total"); // what it reports
        QTest::addColumn<QList<int>>("pages");
        // The fetch stops once it holds the reported total or gets an empty page. 45 of 45 needs
        // pages 1 to 3 and 21 needs 2, while 20 stops after page 1 without asking for an empty
        // page 2.
        QTest::newRow("45 entries in three pages") << 45 << 45 << QList<int>{1, 2, 3};
        QTest::newRow("exactly one page") << 20 << 20 << QList<int>{1};
        QTest::newRow("one entry more") << 21 << 21 << QList<int>{1, 2};
        // A total of 0 stops after page 1, yet the 7 entries that page carried are kept, since the
        // list must hold all of size.
        QTest::newRow("total 0 ends after the first page") << 7 << 0 << QList<int>{1};
        QTest::newRow("empty directory") << 0 << 0 << QList<int>{1};
        // A total above what the server can give stops at page 3, which comes back empty.
        QTest::newRow("total above what is delivered ends at an empty page") << 30 << 500 << QList<int>{1, 2, 3};
    }

    void paging()
    {
        QFETCH(int, size);
        QFETCH(int, total);
        QFETCH(QList<int>, pages);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        f.server().on("POST", kPath, directory(size, total));
        s->getAddressContactList(1);
        // The status is 1 right after the call, before any reply. The end signal comes later, with
        // 2.
        QCOMPARE(s->fetchAddressContact_status, 1);
        QVERIFY(waitForEnd());
        QCOMPARE(m_ends, QList<int>{2});
        QCOMPARE(pagesAsked(f.server()), pages);
        QCOMPARE(s->m_addressList.size(), size);
        for (int i = 0; i < size; ++i)
            QCOMPARE(s->m_addressList.at(i).id, i + 1);

        // The last request shows the fetch's wire form: a JSON body with limit 20 and the page as
        // a string, the signed-in session cookie, the server's host as Origin and a JSON content
        // type.
        const FixtureRequest r = f.server().requests(kPath).last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.body, QStringLiteral(R"({"limit":20,"page":"%1"})").arg(pages.last()).toUtf8());
        QCOMPARE(r.header("Cookie"), QByteArray("session=old;"));
        QCOMPARE(r.header("Origin"), f.server().hostPort().toUtf8());
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(TestEnv::readLog().contains("[getAddressContactList] success:1"));
        // No further page arrives within 300 ms and there is still one end, so the fetch neither
        // asks past the end nor signals twice.
        QVERIFY(!f.server().waitForRequests(kPath, pages.size() + 1, 300));
        QCOMPARE(m_ends.size(), 1);
    }

    // Each entry becomes one record; missing or odd members fall back to
    // their defaults and never fail the page.
    void records_data()
    {
        QTest::addColumn<QJsonValue>("entry");
        QTest::addColumn<QString>("record"); // "" when no record is made
        QTest::newRow("full entry")
            << QJsonValue(QJsonObject{{"id", 7},
                                      {"family_name", "髙橋"},
                                      {"family_name_kana", "タカハシ"},
                                      {"given_name", "𠮷子"},
                                      {"given_name_kana", "よしこ"},
                                      {"phone_numbers", QJsonArray{"03-1111-2222", "090-3333-4444", "#100"}},
                                      {"sublabel", "営業部 <b>課長</b>"},
                                      {"status", "active"},
                                      {"category", "contacts"}})
            << "7|髙橋|タカハシ|𠮷子|よしこ|03-1111-2222,090-3333-4444,#100|営業部 <b>課長</b>|active|contacts";
        // An id given as text with spaces still reads as a number, and an id that is not a number
        // becomes 0.
        QTest::newRow("only an id, as text") << QJsonValue(QJsonObject{{"id", " 42 "}}) << "42||||||||";
        QTest::newRow("id not a number") << QJsonValue(QJsonObject{{"id", "abc"}, {"family_name", "佐藤"}})
                                         << "0|佐藤|||||||";
        // Wrong types take their text form, except null and objects, which stay empty. Inside
        // phone_numbers a number becomes text and a null becomes an empty element, and
        // phone_numbers that is not an array gives no numbers.
        QTest::newRow("wrong types take their text form")
            << QJsonValue(QJsonObject{{"family_name", 12.5},
                                      {"given_name", true},
                                      {"sublabel", QJsonValue::Null},
                                      {"status", QJsonObject{{"x", 1}}},
                                      {"phone_numbers", QJsonArray{312, QJsonValue::Null, "0120"}}})
            << "0|12.5||true||312,,0120|||";
        QTest::newRow("phone_numbers not an array") << QJsonValue(QJsonObject{{"phone_numbers", "03-1111"}})
                                                    << "0||||||||";
        // An entry that is not an object makes no record but does not fail the page, so the entry
        // after it is still read.
        QTest::newRow("an entry that is not an object") << QJsonValue("山田") << "";
    }

    void records()
    {
        QFETCH(QJsonValue, entry);
        QFETCH(QString, record);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        // Page 1 holds the entry; the server has no second page.
        f.server().enqueue("POST", kPath, page(QJsonArray{entry, contact(99)}, 2));
        // Later requests get an empty page, so the fetch ends even when the row that is not an
        // object leaves one record against a total of 2.
        f.server().on("POST", kPath, page(QJsonArray{}, 2));
        s->getAddressContactList(1);
        QVERIFY(waitForEnd());
        QCOMPARE(m_ends, QList<int>{2});
        QStringList got;
        for (const AddressContact& c : std::as_const(s->m_addressList))
            got << describe(c);
        QStringList expected;
        if (!record.isEmpty())
            expected << record;
        // contact(99) follows the entry in every row, which also proves that an odd entry did not
        // stop the page.
        expected << "100|山田||太郎100||0312345099|||staffs";
        QCOMPARE(got, expected);
    }

    // A failed page ends the fetch as an error; pages already received stay.
    void failures_data()
    {
        QTest::addColumn<int>("failingPage");
        QTest::addColumn<FixtureReply>("reply");
        QTest::addColumn<QString>("logged");
        // A refusal, a dropped connection and an HTTP error are logged as errors, while a 200
        // reply that is not JSON logs success:0.
        QTest::newRow("server refusal on page 1") << 1 << FixtureReply::envelope(false, "Internal Error")
                                                  << "[getAddressContactList] ret_message :Internal Error";
        QTest::newRow("connection dropped on page 2") << 2 << FixtureReply::drop() << "[getAddressContactList] Error:";
        QTest::newRow("HTTP 502 page on page 3") << 3 << FixtureReply::raw(502, "<html>bad gateway</html>", "text/html")
                                                 << "[getAddressContactList] Error:";
        QTest::newRow("not JSON on page 2") << 2 << FixtureReply::raw(200, "{oops", "application/json")
                                            << "[getAddressContactList] success:0";
    }

    void failures()
    {
        QFETCH(int, failingPage);
        QFETCH(FixtureReply, reply);
        QFETCH(QString, logged);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        const AccountServer::Handler whole = directory(45, 45);
        f.server().on("POST", kPath, [=](const FixtureRequest& r) {
            // Only the failing page gets the bad reply. Every other page comes from a whole
            // directory of 45, so the pages before it succeed.
            return r.json().value("page").toString().toInt() == failingPage ? reply : whole(r);
        });
        s->getAddressContactList(1);
        QVERIFY(waitForEnd());
        // The fetch ends once, with 3, and keeps the 20 entries of each page before the failing
        // one, so failing on page 3 leaves 40.
        QCOMPARE(m_ends, QList<int>{3});
        QCOMPARE(s->m_addressList.size(), (failingPage - 1) * 20);
        QVERIFY2(TestEnv::readLog().contains(logged), qPrintable(TestEnv::readLog()));
        // No page after the failing one is asked for within 300 ms, so a failure stops the paging.
        QVERIFY(!TestEnv::waitFor([&] { return pagesAsked(f.server()).contains(failingPage + 1); }, 300));
    }

    // A refresh replaces the directory only once the whole of it arrived: the
    // directory stays readable meanwhile, and a failed refresh leaves it as
    // it was. The directory of an earlier sign-in is never kept.
    void failedRefreshKeepsTheDirectory_data()
    {
        QTest::addColumn<int>("failingPage");
        QTest::addColumn<bool>("signedInAgain");
        QTest::addColumn<int>("held"); // entries held after the failure
        QTest::newRow("fails on page 1") << 1 << false << 45;
        QTest::newRow("fails on page 3") << 3 << false << 45;
        QTest::newRow("after a new sign-in, fails on page 2") << 2 << true << 20;
    }

    void failedRefreshKeepsTheDirectory()
    {
        QFETCH(int, failingPage);
        QFETCH(bool, signedInAgain);
        QFETCH(int, held);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        const AccountServer::Handler whole = directory(45, 45);
        bool failing = false;
        // The handler captures failing by reference, so flipping it later changes what the same
        // handler serves. The 100 ms delay keeps the refresh in flight while the list is checked.
        f.server().on("POST", kPath, [&](const FixtureRequest& r) {
            const bool fail = failing && r.json().value("page").toString().toInt() == failingPage;
            return fail ? FixtureReply::envelope(false, "Internal Error") : whole(r).withDelay(100);
        });
        s->getAddressContactList(1);
        QVERIFY(waitForEnd());
        QCOMPARE(s->m_addressList.size(), 45);

        // Signing out and saving the signed-in account again stands for a new sign-in, whose
        // refresh starts from an empty list.
        if (signedInAgain) {
            f.signOut();
            QMap<QString, QString> accounts = s->get_accounts();
            accounts.insert(AccountFixture::signedIn());
            s->save_accounts(accounts);
        }
        failing = true;
        m_ends.clear();
        // Setting the status back to 0 makes the next call fetch again. With 2 and a held list it
        // would answer at once, as earlyAnswers shows.
        s->fetchAddressContact_status = 0;
        s->getAddressContactList(1);
        // Checked straight after the call, before the delayed first page arrives. The old
        // directory is still there, except after a new sign-in.
        QCOMPARE(s->m_addressList.size(), signedInAgain ? 0 : 45); // readable while it refreshes
        QVERIFY(waitForEnd());
        QCOMPARE(m_ends, QList<int>{3});
        // After a plain refresh fails, the old 45 entries stay untouched. After a new sign-in,
        // only the 20 entries of page 1 are held, in order.
        QCOMPARE(s->m_addressList.size(), held);
        for (int i = 0; i < held; ++i)
            QCOMPARE(s->m_addressList.at(i).id, i + 1);

        // The next refresh that succeeds replaces it whole.
        failing = false;
        m_ends.clear();
        s->fetchAddressContact_status = 0;
        // A third fetch, now without failures, replaces whatever was held with the full 45.
        s->getAddressContactList(1);
        QVERIFY(waitForEnd());
        QCOMPARE(m_ends, QList<int>{2});
        QCOMPARE(s->m_addressList.size(), 45);
    }

    // Calls answered at once, without asking the server.
    void earlyAnswers_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("statusBefore");
        QTest::addColumn<bool>("listHeld");
        QTest::addColumn<int>("statusAfter"); // -1: a new fetch ran and ended
        // These rows answer inside the call with the status as it stands, and no request reaches
        // the server. Signed out gives 0, and a signed-in store gives back the 2, 3 or 1 it was
        // set to.
        QTest::newRow("signed out") << false << 2 << true << 0;
        QTest::newRow("already fetched") << true << 2 << true << 2;
        QTest::newRow("already fetched, with an error") << true << 3 << true << 3;
        QTest::newRow("still loading") << true << 1 << true << 1;
        // A status of 2 with an empty list, or a status of 0, starts a real fetch instead, and its
        // end comes later.
        QTest::newRow("done but nothing held fetches") << true << 2 << false << -1;
        QTest::newRow("reset by a screen fetches") << true << 0 << true << -1;
    }

    void earlyAnswers()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, statusBefore);
        QFETCH(bool, listHeld);
        QFETCH(int, statusAfter);
        auto accounts = AccountFixture::signedIn();
        // Only the login flag changes between rows; the rest of the signed-in account stays.
        accounts["ai_account_login"] = signedIn ? "true" : "false";
        AccountFixture f(accounts);
        SettingData* s = start(f);
        f.server().on("POST", kPath, directory(3, 3));
        s->fetchAddressContact_status = statusBefore;
        if (listHeld)
            s->m_addressList << AddressContact{};
        s->getAddressContactList(1);
        if (statusAfter >= 0) {
            // Compared without waiting, because an early answer is emitted before
            // getAddressContactList returns.
            QCOMPARE(m_ends, QList<int>{statusAfter});
            QCOMPARE(s->m_addressList.size(), listHeld ? 1 : 0);
            QVERIFY(!f.server().waitForRequests(kPath, 1, 300));
        } else {
            // A real fetch has not ended when the call returns, so m_ends is still empty here.
            QVERIFY(m_ends.isEmpty());
            QVERIFY(waitForEnd());
            QCOMPARE(m_ends, QList<int>{2});
            QCOMPARE(s->m_addressList.size(), 3);
            QCOMPARE(s->m_addressList.first().id, 1);
        }
    }

    // An expired cookie: one re-login, the refused page again, the pages
    // already held stay. Also on page 1 of a refresh while a directory is
    // held, as the reload button and the call window's transfer picker ask.
    void expiredCookieRepeatsThePage_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("refusedPage");
        QTest::addColumn<QList<int>>("pages");
        // The refused page is asked again right after the one re-login. A first fetch refused on
        // page 3 asks 1, 2, 3, 3, and a refresh refused on page 1 asks 1, 1, 2, 3.
        QTest::newRow("page 3 of a first fetch") << false << "3" << QList<int>{1, 2, 3, 3};
        QTest::newRow("page 1 of a refresh") << true << "1" << QList<int>{1, 1, 2, 3};
    }

    void expiredCookieRepeatsThePage()
    {
        QFETCH(bool, held);
        QFETCH(QString, refusedPage);
        QFETCH(QList<int>, pages);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        const AccountServer::Handler whole = directory(45, 45);
        if (held) {
            f.server().on("POST", kPath, whole);
            s->getAddressContactList(1);
            QVERIFY(waitForEnd());
            QCOMPARE(s->m_addressList.size(), 45);
            m_ends.clear();
            // Clearing the recorded requests makes pagesAsked count only the refresh.
            f.server().clearRequests();
            s->fetchAddressContact_status = 0; // as a screen forcing a new fetch
        }
        bool refused = false;
        f.server().on("POST", kPath, [&](const FixtureRequest& r) {
            // Only the first request for the refused page gets 401, so the repeat succeeds. The
            // page is compared as the string the body carries.
            if (r.json().value("page").toString() == refusedPage && !refused) {
                refused = true;
                return FixtureReply::unauthenticated(401);
            }
            return whole(r);
        });
        // The login reply hands out a new session cookie, and the repeated page and the pages
        // after it must carry it.
        f.server().on("POST", AccountServer::api("login"), AccountFixture::renewedLogin("vaveziz_session=renewed-77c1"));
        s->getAddressContactList(1);
        QVERIFY(waitForEnd());
        QCOMPARE(m_ends, QList<int>{2});
        QCOMPARE(pagesAsked(f.server()), pages);
        // The last request carries the renewed cookie and only one login was made, so the fetch
        // does not log in again for each page.
        QCOMPARE(f.server().requests(kPath).last().header("Cookie"), QByteArray("vaveziz_session=renewed-77c1;"));
        QCOMPARE(f.server().requests(AccountServer::api("login")).size(), 1);
        // All 45 entries are held in order, so the repeat neither dropped nor doubled a page.
        QCOMPARE(s->m_addressList.size(), 45);
        QCOMPARE(s->m_addressList.at(44).id, 45);
        QVERIFY(TestEnv::readLog().contains("[getAddressContactList] the cookie is expired"));
    }

    // A reply that arrives after sign-out, or after the fetch was started
    // anew, is dropped: the current list never holds its entries.
    void staleRepliesDropped_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("after sign-out") << true;
        QTest::newRow("after a new fetch") << false;
    }

    void staleRepliesDropped()
    {
        QFETCH(bool, signOut);
        AccountFixture f(AccountFixture::signedIn());
        SettingData* s = start(f);
        // The first reply is held back 600 ms, long enough to sign out or start anew before it
        // lands. The second reply comes at once with a different entry.
        f.server().enqueue("POST", kPath, page(QJsonArray{QJsonObject{{"id", 1}, {"family_name", "旧"}}}, 1).withDelay(600));
        f.server().enqueue("POST", kPath, page(QJsonArray{QJsonObject{{"id", 2}, {"family_name", "新"}}}, 1));
        s->getAddressContactList(1);
        // Waiting for the first request makes sure the old reply is in flight when the state
        // changes.
        QVERIFY(f.server().waitForRequests(kPath, 1, 5000));
        if (signOut) {
            f.signOut();
        } else {
            s->fetchAddressContact_status = 0; // as a screen forcing a new fetch
            s->getAddressContactList(1);
        }
        const QString dropped =
            signOut ? "[getAddressContactList] reply after sign-out, dropped" : "reply of an earlier request, dropped";
        // The log line for a dropped reply differs between the two cases, so the test knows which
        // check discarded it.
        QVERIFY(TestEnv::waitFor([&] { return TestEnv::readLog().contains(dropped); }, 10000));
        if (signOut) {
            // After sign-out nothing from the late reply is held and no end is signalled. A call
            // made while signed out then answers 0 at once.
            QVERIFY(s->m_addressList.isEmpty());
            QVERIFY(m_ends.isEmpty());
            s->getAddressContactList(1);
            QCOMPARE(m_ends, QList<int>{0});
        } else {
            QVERIFY(waitForEnd());
            QCOMPARE(m_ends, QList<int>{2});
            // After a new fetch only the second reply counts: one entry, the one from the
            // undelayed reply.
            QCOMPARE(s->m_addressList.size(), 1);
            QCOMPARE(s->m_addressList.first().family_name, QString("新"));
        }
        // No third request arrives within 300 ms, so dropping the stale reply does not start
        // another page.
        QVERIFY(!f.server().waitForRequests(kPath, 3, 300));
    }
};

VAVEZIZ_TEST_MAIN(TestDirectoryFetch)
#include "tst_directoryfetch.moc"
