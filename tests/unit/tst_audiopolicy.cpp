/*
 * Tables the two static rules of AudioDevicePolicy. defaultRow finds which listed device name is
 * the one the system describes as its default. choose picks the device a role should use from the
 * preferred name, the one in use, the listed names and the system default. Each row gives the
 * inputs and the exact result, so the precedence between the rules shows in the row names.
 */
#include "app/audiodevicepolicy.h"
#include "support/testenv.h"

#include <QtTest/QtTest>

// Which device a role takes, as a table of what is plugged in.
class TestAudioPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultRow_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("row");
        const QStringList usb{"USB Headset 2", "USB Headset", "Built-in"};
        // An exact match beats a prefix match, even when a longer name with the same start comes
        // first. A name that only contains the description does not match, and an empty
        // description or an empty list gives -1.
        QTest::newRow("exact wins over a longer name listed first") << usb << "USB Headset" << 1;
        QTest::newRow("else the first that starts with it") << usb << "USB" << 0;
        QTest::newRow("a name only containing it is not it") << QStringList{"Old Built-in Audio"} << "Built-in" << -1;
        QTest::newRow("no system default") << usb << "" << -1;
        QTest::newRow("nothing listed") << QStringList{} << "Built-in" << -1;
    }

    void defaultRow()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, description);
        QFETCH(int, row);
        QCOMPARE(AudioDevicePolicy::defaultRow(names, description), row);
    }

    void choose_data()
    {
        QTest::addColumn<QString>("prefer");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("systemDefault");
        QTest::addColumn<QString>("chosen");
        const QStringList both{"Built-in Speaker", "USB Headset 2", "USB Headset"};
        // An empty preferred name means following the system, so the listed device whose name
        // starts with the default's description is chosen.
        QTest::newRow("first start, the system's") << "" << "" << both << "Built-in" << "Built-in Speaker";
        QTest::newRow("preferred and in effect") << "USB Headset" << "USB Headset" << both << "Built-in"
                                                 << "USB Headset";
        QTest::newRow("preferred returns: its exact name, not a longer one")
            << "USB Headset" << "Built-in Speaker" << both << "Built-in" << "USB Headset";
        // The rows fix this order: the preferred name if it is listed exactly, else the current
        // device if listed, else the system default's row, else the current name kept even though
        // it is not listed.
        QTest::newRow("preferred gone, current still listed")
            << "Jabra" << "USB Headset 2" << both << "Built-in" << "USB Headset 2";
        QTest::newRow("preferred and current gone: the system default")
            << "Jabra" << "Jabra" << both << "Built-in" << "Built-in Speaker";
        QTest::newRow("preferred and current gone, no default: current kept")
            << "Jabra" << "Jabra" << both << "HDMI" << "Jabra";
        // With no preferred device, the system default comes before the current one. The current
        // device is kept only when the default is empty or not listed.
        QTest::newRow("the system's follows a new default") << "" << "Built-in Speaker" << both << "USB Headset"
                                                           << "USB Headset";
        QTest::newRow("the system's, default not listed: current kept")
            << "" << "USB Headset" << both << "HDMI" << "USB Headset";
        QTest::newRow("the system's, no default described: current kept")
            << "" << "USB Headset" << both << "" << "USB Headset";
        // With nothing listed, the current name survives.
        QTest::newRow("nothing listed") << "USB Headset" << "USB Headset" << QStringList{} << "" << "USB Headset";
    }

    void choose()
    {
        QFETCH(QString, prefer);
        QFETCH(QString, current);
        QFETCH(QStringList, listed);
        QFETCH(QString, systemDefault);
        QFETCH(QString, chosen);
        QCOMPARE(AudioDevicePolicy::choose(prefer, current, listed, systemDefault), chosen);
    }
};

// The test runs without a GUI application, since these rules need no windows.
QTEST_GUILESS_MAIN(TestAudioPolicy)
#include "tst_audiopolicy.moc"
