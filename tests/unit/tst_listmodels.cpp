/*
 * Checks the directory, history and presence list models through their public calls.
 * QAbstractItemModelTester watches row changes, and role values and their types are checked per
 * role. For the directory model it also checks sort order and lookup by id and kind, and for the
 * history model the running total. Row and fill feed the directory model through appendData with a
 * fixed department and one phone number. names reads NameRole back in row order, so a sorted
 * result can be compared as a plain list.
 */
#include "support/testenv.h"
#include "views/directory/addresslistmodel.h"
#include "views/directory/historylistmodel.h"
#include "views/presence/onlinestatuslistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {
// Test-side shape of one directory entry; isStaff defaults to true, so a row written with fewer
// initializers is a staff entry with id 0 unless given.
struct Row
{
    QString sec, name, kana, kana2;
    int id = 0;
    bool isStaff = true;
};

// Appends each row in list order, every one with department "dept", an empty extra text and the
// single phone number that directoryRolesHaveTheirTypes expects back from role 264.
void fill(AddressListModel& model, const QList<Row>& rows)
{
    for (const Row& r : rows)
        model.appendData(r.sec, r.name, r.kana, r.kana2, "dept", r.id, QString(), {"0311112222"}, r.isStaff);
}

QStringList names(const AddressListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), AddressListModel::NameRole).toString();
    return out;
}
} // namespace

// Registers QList<Row> with the meta-type system, which QTest::addColumn and QFETCH need for a
// data column of this type.
Q_DECLARE_METATYPE(QList<Row>)

class TestListModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Views see consistent notifications through every way the rows change.
    void directoryModelKeepsViewsConsistent()
    {
        AddressListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Clearing a model that holds no rows must not emit rowsRemoved, which the spy checks
        // right after.
        model.clear();
        QCOMPARE(removed.count(), 0); // nothing to remove, nothing announced
        fill(model, {{"カ", "b", "カトウ", "", 2}, {"ア", "a", "アオキ", "", 1}});
        // The tester watches the sort and the full replacement by setRows, which takes the model's
        // own nine-value entry, here one whose last value is false.
        model.sortBySection();
        model.setRows({{"サ", "c", "サトウ", "", "d", 3, "", {}, false}});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.rowCount(model.index(0)), 0); // flat
        model.clear();
        // The earlier clear was silent, so this single rowsRemoved comes from removing the one row
        // that setRows left.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 0);
    }

    void directoryRolesHaveTheirTypes()
    {
        AddressListModel model;
        fill(model, {{"ア", "a", "アオキ", "タロウ", 7, false}});
        const QModelIndex i = model.index(0);
        // Role 262 is named Id and must hold an int, 7 here, not its text; roles 256 and 266 lie
        // outside the nine named roles and, like any role on the root index, give an invalid
        // variant.
        QCOMPARE(model.data(i, 262).typeId(), QMetaType::Int);
        QCOMPARE(model.data(i, 262).toInt(), 7);
        QCOMPARE(model.data(i, 264).toStringList(), QStringList{"0311112222"});
        QCOMPARE(model.data(i, 265).typeId(), QMetaType::Bool);
        QVERIFY(!model.data(i, 256).isValid());
        QVERIFY(!model.data(i, 266).isValid());
        QVERIFY(!model.data(QModelIndex(), 258).isValid());
        QCOMPARE(model.roleNames().size(), 9);
        QCOMPARE(model.roleNames().value(262), QByteArray("Id"));
    }

    void directorySortOrder_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("expected");
        // Sections compare by UTF-16 code unit, not by collation: A (0x41) before あ (U+3042)
        // before ア (U+30A2) before カ (U+30AB), giving a, h, ka, k.
        QTest::newRow("sections by code unit") << QList<Row>{{"カ", "k"}, {"A", "a"}, {"あ", "h"}, {"ア", "ka"}}
                                               << QStringList{"a", "h", "ka", "k"};
        QTest::newRow("reading before name")
            << QList<Row>{{"ア", "Aaa", "イトウ"}, {"ア", "Zzz", "アオキ"}} << QStringList{"Zzz", "Aaa"};
        QTest::newRow("given reading next")
            << QList<Row>{{"ア", "x", "アオキ", "ジロウ"}, {"ア", "y", "アオキ", "イチロウ"}} << QStringList{"y", "x"};
        // When section, reading and given reading all match, the name decides in descending order,
        // so Bob precedes Alice.
        QTest::newRow("full tie: names descending")
            << QList<Row>{{"ア", "Alice", "アオキ", "ハナ"}, {"ア", "Bob", "アオキ", "ハナ"}} << QStringList{"Bob", "Alice"};
        // Readings that differ only by punctuation collate alike; the sort
        // must still be consistent (a comparator that is not, crashes sorts).
        QTest::newRow("collation ties fall through")
            << QList<Row>{{"ア", "c", "アオキ", "カ"}, {"ア", "b", "アオキ・", "イ"}, {"ア", "a", "アオキ", "ア"}}
            << QStringList{"a", "b", "c"};
    }

    void directorySortOrder()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, expected);
        AddressListModel model;
        fill(model, rows);
        model.sortBySection();
        QCOMPARE(names(model), expected);
    }

    // An entry is (Id, kind): staff and contacts number their ids apart.
    void directoryFindsEntryByIdAndKind()
    {
        AddressListModel model;
        // An empty model must answer -1 for any lookup.
        QCOMPARE(model.indexOf(5, true), -1);
        // Three entries share id 5: a contact at row 0 and staff at rows 1 and 2; the lookup must
        // honour the kind and return the first staff match, row 1.
        fill(model, {{"ア", "contact", "", "", 5, false}, {"ア", "staff", "", "", 5, true}, {"ア", "again", "", "", 5, true}});
        QCOMPARE(model.indexOf(5, true), 1);
        QCOMPARE(model.indexOf(5, false), 0);
        QCOMPARE(model.indexOf(6, true), -1);
    }

    void historyTotalCountsDates_data()
    {
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<int>("total");
        QTest::newRow("empty") << QStringList{} << 0;
        // The expected total is the row count plus the number of distinct dates: five rows over
        // two dates give 7, and in the apart case three rows with two distinct values give 5, so a
        // date that returns after another is not counted twice.
        QTest::newRow("two dates") << QStringList{"2023/10/05", "2023/10/05", "2023/10/05", "2023/10/07", "2023/10/07"} << 7;
        QTest::newRow("apart") << QStringList{"A", "B", "A"} << 5;
        // An empty date counts as a distinct value too: two rows plus two dates give 4.
        QTest::newRow("empty date counts") << QStringList{"", "A"} << 4;
    }

    void historyTotalCountsDates()
    {
        QFETCH(QStringList, dates);
        QFETCH(int, total);
        HistoryListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<HistoryInfo> rows;
        for (const QString& d : dates) {
            HistoryInfo h;
            h.startAtDate = d;
            rows << h;
        }
        // All rows go in through one appendRows call under the tester, and clear must reset the
        // total as well as the rows.
        model.appendRows(rows);
        QCOMPARE(model.getTotalCount(), total);
        QCOMPARE(model.rowCount(), int(dates.size()));
        model.clear();
        QCOMPARE(model.getTotalCount(), 0);
    }

    void historyRolesHaveTheirTypes()
    {
        HistoryListModel model;
        HistoryInfo h;
        h.id = 9;
        h.answered = true;
        h.main = "山田";
        model.appendData(h);
        const QModelIndex i = model.index(0);
        QCOMPARE(model.data(i, 257).toInt(), 9);
        QCOMPARE(model.data(i, 258).typeId(), QMetaType::Bool);
        QCOMPARE(model.data(i, 260).toString(), QStringLiteral("山田"));
        QVERIFY(!model.data(i, 256).isValid());
        QVERIFY(!model.data(i, 266).isValid());
        QCOMPARE(model.roleNames().value(265), QByteArray("isNewContact"));
    }

    void presenceModelKeepsViewsConsistent()
    {
        OnlineStatusListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        OnlinStatusModelInfo row;
        row.name = "会議中";
        row.ischeck = true;
        // The same row is appended twice and both copies stay as separate rows, so index 1 exists.
        model.appendData(row);
        model.appendData(row);
        QCOMPARE(model.data(model.index(1), 262).typeId(), QMetaType::Bool);
        QCOMPARE(model.data(model.index(0), 259).toString(), QStringLiteral("会議中"));
        QCOMPARE(model.data(model.index(0), 260).typeId(), QMetaType::QString); // empty, not invalid
        // Role 264 is past the roles this model answers, so the variant is invalid.
        QVERIFY(!model.data(model.index(0), 264).isValid());
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }
};

VAVEZIZ_TEST_MAIN(TestListModels)
#include "tst_listmodels.moc"
