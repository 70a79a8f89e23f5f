/*
 * Checks the application log file. A newly built Logger is expected to rename numbered files when
 * the current file dates from an earlier day. log must write timestamped lines and write_log raw
 * text, nothing may appear when the logs folder is gone, and lines from two threads must stay
 * whole. init removes the current file and its numbered siblings before each test, and writeFile
 * backdates files so the rotation cases can fake an earlier day.
 */
#include "app/logger.h"
#include "app/platform.h"
#include "support/testenv.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

// Rotation and line format of the application log.
class TestLogger : public QObject
{
    Q_OBJECT

    QString m_path;

    // Closes after writing so the data is flushed before the time is set, then reopens because
    // setFileTime needs an open file; otherwise the pending write could move the time again.
    void writeFile(const QString& path, const QByteArray& content, const QDateTime& mtime)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    }
    // Gives the text "<missing>" for a file that cannot be opened, so the expected lists can state
    // absence as if it were content.
    QByteArray contentOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_path = Logger::logFilePath();
        // Suffixes up to 7 cover every name the rotation cases create or expect.
        for (const QString& suffix : {"", "1", "2", "3", "4", "5", "6", "7"})
            QFile::remove(m_path + suffix);
    }

    // Files present before the start (name suffix -> content), whether the
    // current file was last written today, and the files expected after.
    void rotation_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("writtenToday");
        QTest::addColumn<QStringList>("after");
        // Entries are "<suffix>=<content>"; the current file has suffix "".
        QTest::newRow("same day appends, renames nothing")
            << QStringList{"=cur", "1=one"} << true << QStringList{"=cur", "1=one"};
        // Every file moves up one suffix, the file at 6 is expected to vanish rather than become
        // 7, and no current file exists until something is logged.
        QTest::newRow("later day, full chain")
            << QStringList{"=cur", "1=a", "2=b", "3=c", "4=d", "5=e", "6=f"} << false
            << QStringList{"1=cur", "2=a", "3=b", "4=c", "5=d", "6=e", "7=<missing>", "=<missing>"};
        QTest::newRow("only current file")
            << QStringList{"=cur"} << false << QStringList{"1=cur", "2=<missing>", "=<missing>"};
        QTest::newRow("no current file renames nothing")
            << QStringList{"1=a", "3=c"} << false << QStringList{"1=a", "2=<missing>", "3=c"};
        // Gaps move with the chain: 1 becomes 2 and 3 becomes 4, so 3 ends up absent.
        QTest::newRow("gap in chain")
            << QStringList{"=cur", "1=a", "3=c"} << false << QStringList{"1=cur", "2=a", "3=<missing>", "4=c"};
        // A stray file at 7 must not stop the shift, and it is expected to be gone afterwards.
        QTest::newRow("leftover logger7 does not stall the chain")
            << QStringList{"=cur", "1=a", "2=b", "3=c", "4=d", "5=e", "6=f", "7=old"} << false
            << QStringList{"1=cur", "2=a", "3=b", "4=c", "5=d", "6=e", "7=<missing>"};
    }

    void rotation()
    {
        QFETCH(QStringList, before);
        QFETCH(bool, writtenToday);
        QFETCH(QStringList, after);
        // Numbered files, and the current one unless writtenToday, get a time one day back so they
        // count as from an earlier day.
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        for (const QString& e : before) {
            const QString suffix = e.section('=', 0, 0);
            const QDateTime t = (suffix.isEmpty() && writtenToday) ? QDateTime::currentDateTime() : old;
            writeFile(m_path + suffix, e.section('=', 1).toUtf8(), t);
        }
        // Only constructing the logger can rotate here, since nothing is logged before the files
        // are read.
        Logger logger;
        for (const QString& e : after)
            QCOMPARE(contentOf(m_path + e.section('=', 0, 0)), e.section('=', 1).toUtf8());
    }

    void lineFormats()
    {
        Logger logger;
        logger.log(QStringLiteral("[Tag] 日本語"), 1);
        logger.log(QString(), 2);
        logger.log(QStringLiteral("first\nsecond"), 1);
        // QMap orders its keys, so b, inserted first, is still written after a.
        logger.log(QMap<QString, QString>{{"b", "2"}, {"a", "1"}}, 1);
        const QString text = QString::fromUtf8(contentOf(m_path));
        // Each entry starts with a bracketed date and time and a space; the empty message gives
        // just that prefix, multi-line text keeps its newline, and the map starts after the prefix
        // with one "key: value" line per entry.
        const QString ts = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] )";
        const QRegularExpression re("^" + ts + R"(\[Tag\] 日本語\n)" + ts + R"(\n)" + ts + R"(first\nsecond\n)" + ts +
                                    R"(\na: 1\nb: 2\n$)");
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
        // The file is private to the user.
        QCOMPARE(QFile::permissions(m_path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void levelDoesNotChangeOutput()
    {
        Logger logger;
        // write_log writes the text as given, without a timestamp, and the level does not alter
        // the line.
        logger.write_log("x", 1);
        logger.write_log("x", 2);
        QCOMPARE(contentOf(m_path), QByteArray("x\nx\n"));
    }

    void missingFolderLosesLineSilently()
    {
        // With the logs folder gone the logger must create neither the folder nor the file, and
        // log must return normally.
        QDir(Platform::logsDir()).removeRecursively();
        Logger logger;
        logger.log("lost", 1);
        QVERIFY(!QFile::exists(m_path));
    }

    // Lines from two threads never interleave inside a line.
    void concurrentWritersKeepLinesWhole()
    {
        Logger logger;
        // Two threads each write 200 lines of 300 characters; the file must hold exactly 400
        // lines, each all a or all b.
        const QString a(300, 'a'), b(300, 'b');
        auto writer = [&](const QString& s) {
            for (int i = 0; i < 200; ++i)
                logger.write_log(s, 1);
        };
        std::unique_ptr<QThread> t1(QThread::create(writer, a)), t2(QThread::create(writer, b));
        t1->start();
        t2->start();
        QVERIFY(t1->wait(20000) && t2->wait(20000));
        const QStringList lines = QString::fromUtf8(contentOf(m_path)).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 400);
        for (const QString& l : lines)
            QVERIFY(l == a || l == b);
    }
};

VAVEZIZ_TEST_MAIN(TestLogger)
#include "tst_logger.moc"
