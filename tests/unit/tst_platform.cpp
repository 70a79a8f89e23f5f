#include "app/platform.h"
#include "support/testenv.h"

#include <QFile>
#include <QPalette>

// The desktop integration layer: login item, link handler entry, paths,
// appearance rule.
class TestPlatform : public QObject
{
    Q_OBJECT

    static QString readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void bundlePathAndName()
    {
        // The test binary lives in <build>/tests/unit.
        const QString expected = QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath();
        QCOMPARE(macOSXAppBundlePath(), expected);
        QVERIFY(!macOSXAppBundlePath().endsWith('/'));
        QCOMPARE(macOSXAppBundleName(), QFileInfo(expected).baseName());
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("execLine");
        QTest::newRow("plain") << "/opt/vaveziz/bin/vaveziz" << R"(Exec="/opt/vaveziz/bin/vaveziz" %u)";
        QTest::newRow("blank") << "/home/a b/vaveziz" << R"(Exec="/home/a b/vaveziz" %u)";
        QTest::newRow("quote and dollar") << R"(/x/"q"$HOME/v)" << R"(Exec="/x/\\"q\\"\\$HOME/v" %u)";
        QTest::newRow("backslash") << R"(/x\y/v)" << R"(Exec="/x\\\\y/v" %u)";
        QTest::newRow("percent") << "/x/100%/v" << R"(Exec="/x/100%%/v" %u)";
    }

    void execQuoting()
    {
        QFETCH(QString, exe);
        QFETCH(QString, execLine);
        const QStringList lines = Platform::desktopEntry(exe).split('\n');
        QVERIFY2(lines.contains(execLine), qPrintable(Platform::desktopEntry(exe)));
        QVERIFY(lines.contains(
            "MimeType=x-scheme-handler/tel;x-scheme-handler/sip;x-scheme-handler/callto;x-scheme-handler/vaveziz;"));
    }

    void loginItem()
    {
        const QString folder = TestEnv::root() + "/config/autostart";
        const QString entry = folder + "/vaveziz.desktop";
        QVERIFY(setAppToStartAutomatically(true));
        QVERIFY(readFile(entry).contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\" %u"));
        // Repeated calls leave one entry; switching off removes it.
        QVERIFY(setAppToStartAutomatically(true));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QVERIFY(setAppToStartAutomatically(false));
        QVERIFY(!QFile::exists(entry));

        // A file where the folder belongs: no entry can be written, and the
        // caller is told so.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!setAppToStartAutomatically(true));
        QVERIFY(QFile::remove(folder));
    }

    void linkHandlerEntry()
    {
        setupTelDefaultApp();
        const QString entry = readFile(TestEnv::root() + "/data/applications/vaveziz.desktop");
        QVERIFY(entry.contains("x-scheme-handler/tel;"));
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    }

    void darkRule_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QByteArray>("forced");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light palette") << QColor("#efefef") << QColor("#000000") << QByteArray() << false;
        QTest::newRow("dark palette") << QColor("#2d2d2d") << QColor("#ffffff") << QByteArray() << true;
        QTest::newRow("lightness exactly 50") << QColor::fromHsl(0, 0, 50) << QColor::fromHsl(0, 0, 40)
                                              << QByteArray() << true;
        QTest::newRow("forced dark") << QColor("#efefef") << QColor("#000000") << QByteArray("dark") << true;
        QTest::newRow("forced light") << QColor("#2d2d2d") << QColor("#ffffff") << QByteArray("light") << false;
    }

    void darkRule()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(QByteArray, forced);
        QFETCH(bool, dark);
        qputenv("VAVEZIZ_APPEARANCE", forced);
        QPalette p;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        QCOMPARE(Platform::isDarkPalette(p), dark);
        qunsetenv("VAVEZIZ_APPEARANCE");
    }

    void runtimeDirIsPerUser()
    {
        QCOMPARE(Platform::runtimeDir(), TestEnv::root() + "/runtime");
    }
};

VAVEZIZ_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
