/*
 * Checks the pure rules behind the call screens, with no call running. They cover the three caller
 * lines built from a party's address and caller record, the scenario line, the call timer's text
 * for a given start and now, and the key table shared by the pads. Each rule is a free function or
 * a small table type, so a test fills a CallParty or picks a key index, calls the rule and
 * compares strings. For the caller lines, the record is laid over the party with withCallerRecord
 * before partyLines builds the lines.
 */
#include "support/testenv.h"
#include "views/call/calltimer.h"
#include "views/call/padkey.h"
#include "views/call/partylines.h"

#include <QTest>

// The call screens' pure rules: the caller lines, the scenario line, the
// call timer's text from a given clock, and the pads' key table.
class TestCallLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The three caller lines of the in-call and attended-transfer pages, from
    // the far party's address and the INVITE's caller record.
    void callerLines_data()
    {
        QTest::addColumn<QStringList>("address"); // number, display name, organization
        QTest::addColumn<QStringList>("record");  // name, organization, number
        QTest::addColumn<QStringList>("lines");
        // An empty record, for rows that test the address alone.
        const QStringList none{QString(), QString(), QString()};
        // A number starting with internal- never shows. Such a party shows only its name and
        // organization, and nothing at all when it has neither.
        QTest::newRow("internal extension") << QStringList{"internal-205", "受付", "総務部"} << none
                                            << QStringList{"受付", "総務部", QString()};
        QTest::newRow("internal, no name") << QStringList{"internal-205", QString(), QString()} << none
                                           << QStringList{QString(), QString(), QString()};
        QTest::newRow("number only") << QStringList{"0312345678", QString(), QString()} << none
                                     << QStringList{"0312345678", QString(), QString()};
        QTest::newRow("anonymous caller") << QStringList{"非通知設定", QString(), QString()} << none
                                          << QStringList{"非通知設定", QString(), QString()};
        // A known display name takes the main line and the number moves down, below the
        // organization when there is one. With an organization but no name, the main line stays
        // empty.
        QTest::newRow("name and number") << QStringList{"bob", "Bob", QString()} << none
                                         << QStringList{"Bob", "bob", QString()};
        QTest::newRow("name, organization, number") << QStringList{"bob", "Bob", "ABC商事"} << none
                                                    << QStringList{"Bob", "ABC商事", "bob"};
        QTest::newRow("organization without name") << QStringList{"bob", QString(), "ABC商事"} << none
                                                   << QStringList{QString(), "ABC商事", "bob"};
        // Non-empty record fields replace the address's fields one by one. Empty ones leave the
        // address's value, as the next row shows with the organization and number kept.
        QTest::newRow("record overrides the address")
            << QStringList{"0311112222", "0311112222", QString()}
            << QStringList{"山田 太郎", "株式会社ヤマダ", "0312345678"}
            << QStringList{"山田 太郎", "株式会社ヤマダ", "0312345678"};
        QTest::newRow("empty record fields override nothing")
            << QStringList{"bob", "Bob", "ABC商事"} << QStringList{"山田 太郎", QString(), QString()}
            << QStringList{"山田 太郎", "ABC商事", "bob"};
        // A record that only names the caller puts that name on top and moves the address's number
        // to the second line.
        QTest::newRow("record with no name known") << QStringList{"0312345678", QString(), QString()}
                                                   << QStringList{"不明", QString(), QString()}
                                                   << QStringList{"不明", "0312345678", QString()};
    }

    void callerLines()
    {
        QFETCH(QStringList, address);
        QFETCH(QStringList, record);
        CallParty party;
        party.number = address[0];
        party.displayName = address[1];
        party.organization = address[2];
        party.caller.name = record[0];
        party.caller.organization = record[1];
        party.caller.number = record[2];
        // The record is merged into the party before the lines are built. QTEST compares the three
        // lines as one list, so a line moved to the wrong slot shows up as a single failure.
        const PartyLines lines = partyLines(withCallerRecord(party));
        QTEST((QStringList{lines.main, lines.sub1, lines.sub2}), "lines");
    }

    // The scenario line shows only for a company with two or more outbound
    // numbers.
    void scenarioLine_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("aiPhoneNumber");
        QTest::addColumn<QString>("line");
        // The count arrives as text and must read as a number of 2 or more. A missing count, 0, 1
        // or text that is not a number gives no line.
        QTest::newRow("count missing") << QString() << "受付" << "0501112222" << QString();
        QTest::newRow("count 0") << "0" << "受付" << "0501112222" << QString();
        QTest::newRow("count 1") << "1" << "受付" << "0501112222" << QString();
        QTest::newRow("count not a number") << "two" << "受付" << "0501112222" << QString();
        // The line is the scenario name followed by the number in parentheses. Each part is
        // dropped when empty, and the line is empty when both are.
        QTest::newRow("both known") << "2" << "受付" << "0501112222" << "受付(0501112222)";
        QTest::newRow("scenario only") << "2" << "受付" << QString() << "受付";
        QTest::newRow("number only") << "3" << QString() << "0501112222" << "(0501112222)";
        QTest::newRow("neither") << "2" << QString() << QString() << QString();
    }

    void scenarioLine()
    {
        QFETCH(QString, count);
        CallParty party;
        QFETCH(QString, scenario);
        QFETCH(QString, aiPhoneNumber);
        party.scenarioName = scenario;
        party.aiPhoneNumber = aiPhoneNumber;
        QTEST(::scenarioLine(count, party), "line");
    }

    // The running time: the whole seconds elapsed plus one, wrapping after a
    // day; the first text, at the start, reads 00:00:00.
    void callTime_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        // Worked through: 999 ms is 0 whole seconds, plus one gives 00:00:01, and 1000 ms gives 2
        // seconds. 86398000 ms is 86398 s plus one, or 23:59:59. 86399000 ms reaches 86400, which
        // wraps to 00:00:00.
        QTest::newRow("first tick") << qint64(100) << "通話中 00:00:01";
        QTest::newRow("just before a second") << qint64(999) << "通話中 00:00:01";
        QTest::newRow("one second") << qint64(1000) << "通話中 00:00:02";
        QTest::newRow("a minute") << qint64(59000) << "通話中 00:01:00";
        QTest::newRow("an hour") << qint64(3599000) << "通話中 01:00:00";
        QTest::newRow("last second of the day") << qint64(86398000) << "通話中 23:59:59";
        QTest::newRow("wraps after 23:59:59") << qint64(86399000) << "通話中 00:00:00";
    }

    void callTime()
    {
        QFETCH(qint64, elapsedMs);
        // The start is fixed and now is derived from it, so the text depends only on the elapsed
        // time, not on the wall clock.
        const QDateTime start(QDate(2026, 4, 1), QTime(9, 0));
        QTEST(callTimeText(QStringLiteral("通話中"), start, start.addMSecs(elapsedMs)), "text");
        // firstText is the text shown before any tick, so it reads zero rather than the plus-one
        // of a running timer.
        QCOMPARE(CallTimer::firstText(QStringLiteral("転送先通話中")), QStringLiteral("転送先通話中 00:00:00"));
    }

    // The one key table of both pads: what a key shows, the digit it adds
    // and sends, and the keyboard key that presses it.
    void padKeys_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("digit");
        // Indexes 0 to 8 are keys 1 to 9, then 9 is star, 10 is zero and 11 is pound, a phone pad
        // read row by row.
        QTest::newRow("1") << 0 << int(Qt::Key_1) << "1" << "1";
        QTest::newRow("9") << 8 << int(Qt::Key_9) << "9" << "9";
        // The star's label is a different character from the digit it sends, so label and digit
        // are checked separately.
        QTest::newRow("star") << 9 << int(Qt::Key_Asterisk) << "＊" << "*";
        QTest::newRow("0") << 10 << int(Qt::Key_0) << "0" << "0";
        QTest::newRow("pound") << 11 << int(Qt::Key_NumberSign) << "#" << "#";
    }

    void padKeys()
    {
        QFETCH(int, index);
        QFETCH(QString, digit);
        PadKeyTable table;
        QTEST(table.labels().value(index), "label");
        QCOMPARE(table.digitAt(index), digit);
        // PadKey::digit gives the same digit as a single char, and it must agree with the table.
        QCOMPARE(QString(QLatin1Char(PadKey::digit(index))), digit);
        QFETCH(int, key);
        // indexOfKey maps the keyboard key back to the same index, so typing and clicking reach
        // the same key.
        QCOMPARE(table.indexOfKey(key), index);
    }

    void padKeysOutsideThePad()
    {
        PadKeyTable table;
        // The table has exactly 12 keys. Indexes past either end give the null char, an empty
        // string or -1, and keys not on the pad, such as A or plus, find no index.
        QCOMPARE(table.labels().size(), 12);
        QCOMPARE(PadKey::digit(12), '\0');
        QCOMPARE(PadKey::digit(-1), '\0');
        QCOMPARE(table.digitAt(12), QString());
        QCOMPARE(table.indexOfKey(Qt::Key_A), -1);
        QCOMPARE(table.indexOfKey(Qt::Key_Plus), -1);
    }
};

VAVEZIZ_TEST_MAIN(TestCallLines)
#include "tst_calllines.moc"
