/*
 * Exercises the two-column list model through its C++ calls, the Qt model tester and a QML scene.
 * Rows go in only through appendData(name, subname). They come out through data() by row or role,
 * get() as a map, contain() as a text search, and the roles name and subname in QML. clear()
 * empties the model. Each slot builds its own model, so no state passes from one test to the next.
 */
#include "app/stringlistmodel.h"
#include "support/testenv.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

// The two-column model behind the screens' combo boxes.
class TestStringListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Appends and clears under the model tester, which checks every
    // notification against the model's state.
    void consistentUnderTester()
    {
        StringListModel model;
        // QtTest reporting turns any mismatch the tester finds between the model's signals and its
        // state into a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        model.clear();
        QCOMPARE(removed.count(), 0); // nothing to announce on an empty model

        model.appendData("全部署", "");
        model.appendData("  営業部", "");
        model.appendData("  営業部", ""); // rows are kept as given, twice too
        QCOMPARE(inserted.count(), 3);
        // rowsInserted carries (parent, first, last); the third append lands at row 2, so both
        // bounds are 2.
        QCOMPARE(inserted.last().at(1).toInt(), 2);
        QCOMPARE(inserted.last().at(2).toInt(), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.rowCount(model.index(0)), 0); // a flat list

        const QModelIndex second = model.index(1);
        QCOMPARE(model.data(second, StringListModel::NameRole).toString(), QStringLiteral("  営業部"));
        QCOMPARE(model.data(second, StringListModel::SubnameRole).toString(), QString());
        // Only the two custom roles answer. Qt's display role gives an invalid QVariant, and so
        // does any role on an invalid index.
        QVERIFY(!model.data(second, Qt::DisplayRole).isValid());
        QVERIFY(!model.data(QModelIndex(), StringListModel::NameRole).isValid());

        model.clear();
        QCOMPARE(removed.count(), 1);
        // One removal signal covers all three rows, first 0 and last 2, rather than one signal per
        // row.
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(removed.first().at(2).toInt(), 2);
        QCOMPARE(model.rowCount(), 0);
    }

    void rowsByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("map");
        QTest::newRow("first") << 0 << "03-1234-5678" << QVariantMap{{"name", "03-1234-5678"}, {"subname", "受付"}};
        QTest::newRow("last") << 1 << "050-1111-2222" << QVariantMap{{"name", "050-1111-2222"}, {"subname", ""}};
        // Out of range on either side, data() gives an empty string and get() an empty map instead
        // of failing.
        QTest::newRow("negative") << -1 << "" << QVariantMap();
        QTest::newRow("one past the end") << 2 << "" << QVariantMap();
    }

    void rowsByIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QVariantMap, map);
        StringListModel model;
        model.appendData("03-1234-5678", "受付");
        model.appendData("050-1111-2222", "");
        QCOMPARE(model.data(index), name);
        QCOMPARE(model.get(index), map);
    }

    // Departments are listed once each, matched exactly, as the directory
    // stores them ("  " + department) after its fixed rows.
    void contain_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        const QStringList departs{"全部署", "社外", "社内", "  営業部", "  第一営業部"};
        // The stored rows carry two leading blanks, yet a bare department name matches them. A
        // part of a name, or a name with more text around it, does not.
        QTest::newRow("listed department") << departs << "営業部" << true;
        QTest::newRow("shorter name inside a listed one") << departs << "営業" << false;
        QTest::newRow("longer name around a listed one") << departs << "東営業部" << false;
        QTest::newRow("fixed row") << departs << "社内" << true;
        // Matching is case-sensitive.
        QTest::newRow("case differs") << QStringList{"  Sales"} << "sales" << false;
        // contain() also searches the subname column.
        QTest::newRow("subname") << QStringList{"03-1234-5678|受付"} << "受付" << true;
        QTest::newRow("empty model") << QStringList{} << "営業部" << false;
    }

    void contain()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, text);
        QFETCH(bool, found);
        StringListModel model;
        // Each row is split at '|' into name and subname; a row with no '|' gets an empty subname.
        for (const QString& r : rows)
            model.appendData(r.section('|', 0, 0), r.section('|', 1));
        QCOMPARE(model.contain(text), found);
    }

    // QML sees the rows through the roles "name" and "subname" and get().
    void readFromQml()
    {
        StringListModel model;
        model.appendData("Speaker", "default");
        model.appendData("Headset", "");
        QQmlEngine engine;
        // The model is exposed as a context property, so the QML reads it as rows without
        // registering a type.
        engine.rootContext()->setContextProperty("rows", &model);
        QQmlComponent component(&engine);
        // The Repeater builds one delegate per row and reads the roles by name. get(5), past the
        // two rows, must return an object with no keys.
        component.setData("import QtQuick\n"
                          "Item {\n"
                          "  function texts() { var t = []; for (var i = 0; i < r.count; ++i) t.push(r.itemAt(i).text); return t }\n"
                          "  property string picked: rows.get(0).subname\n"
                          "  property int missing: Object.keys(rows.get(5)).length\n"
                          "  Repeater { id: r; model: rows; Item { property string text: name + '|' + subname } }\n"
                          "}\n",
                          QUrl());
        // create() hands ownership of the root to the caller, hence the unique_ptr. A null root
        // means the QML failed to load, and the error text becomes the failure message.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        QCOMPARE(root->property("picked").toString(), QStringLiteral("default"));
        QCOMPARE(root->property("missing").toInt(), 0);
        QVariant texts;
        // texts() is a JavaScript function returning var, so its result comes back as a QVariant
        // holding a list.
        QVERIFY(QMetaObject::invokeMethod(root.get(), "texts", Q_RETURN_ARG(QVariant, texts)));
        QCOMPARE(texts.toStringList(), QStringList({"Speaker|default", "Headset|"}));
    }
};

VAVEZIZ_TEST_MAIN(TestStringListModel)
#include "tst_stringlistmodel.moc"
