/*
 * Exercises SettingData on its real SQLite file, which is deleted along with the log file before
 * each test, and inspects the table through a second named connection in rows(). Tests cover an
 * empty first start with owner-only permissions, round trips across reopening with categories kept
 * apart, saves that update or insert but never delete, a save blocked by an exclusive lock, a
 * corrupt or unopenable file, and one thread copying the accounts while another saves them.
 * Failures are checked through the log file that initTestCase routes MainWindow logging into.
 */
#include "app/logger.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "settings/settingdata.h"
#include "support/testenv.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

// The settings store through a real SQLite file.
class TestSettingData : public QObject
{
    Q_OBJECT

    std::unique_ptr<Logger> m_logger;

    // The same path the store opens; init deletes it, so each test starts with no file.
    static QString dbPath() { return SettingData::databasePath(); }

    // Rows of the settings table read through a separate connection.
    static QList<QStringList> rows()
    {
        QList<QStringList> out;
        {
            // A named connection separate from the store's; the inner block destroys db before
            // removeDatabase, which must not run while a handle to the connection is alive.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            db.setDatabaseName(dbPath());
            if (db.open()) {
                // Ordered, so comparisons against a fixed list do not depend on insert order.
                QSqlQuery q("SELECT Category, Key, Value FROM settings ORDER BY Category, Key", db);
                while (q.next())
                    out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
            }
        }
        QSqlDatabase::removeDatabase("inspect");
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Platform::ensureDataDirs());
        m_logger = std::make_unique<Logger>();
        // Log lines go to the logger's file, which the tests read back with readLog.
        MainWindow::setLogger(m_logger.get());
    }

    void init()
    {
        QFile::remove(dbPath());
        QFile::remove(Logger::logFilePath());
    }

    void firstStartIsEmpty()
    {
        SettingData s;
        QVERIFY(s.get_accounts().isEmpty());
        QVERIFY(s.get_devices().isEmpty());
        QVERIFY(s.get_others().isEmpty());
        QCOMPARE(s.get_accounts().value("ai_account_login"), QString());
        QVERIFY(QFile::exists(dbPath()));
        // Neither group nor others may read the database file.
        QCOMPARE(QFile::permissions(dbPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        // The data folder must not be readable or enterable by group or others.
        QCOMPARE(QFile::permissions(Platform::dataDir()) & (QFileDevice::ExeGroup | QFileDevice::ExeOther |
                                                            QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // A clean first start writes nothing to the log.
        QVERIFY(TestEnv::readLog().isEmpty());
    }

    void roundTripAcrossReopenAndCategoriesApart()
    {
        {
            SettingData s;
            // A 1000-character value checks that values are not cut short.
            QVERIFY(s.save_accounts({{"ai_account_login", "true"}, {"shared", "accounts"}, {"long", QString(1000, 'x')}}));
            QVERIFY(s.save_devices({{"playback", "スピーカー"}, {"shared", "devices"}}));
            QVERIFY(s.save_others({{"debugModel", "1"}}));
            // Update of an existing key and insert of a new one in one save.
            auto acc = s.get_accounts();
            acc["ai_account_login"] = "false";
            acc["ai_cookie"] = "c";
            QVERIFY(s.save_accounts(acc));
        }
        SettingData s;
        QCOMPARE(s.get_accounts(), (QMap<QString, QString>{{"ai_account_login", "false"},
                                                           {"ai_cookie", "c"},
                                                           {"long", QString(1000, 'x')},
                                                           {"shared", "accounts"}}));
        QCOMPARE(s.get_devices(), (QMap<QString, QString>{{"playback", "スピーカー"}, {"shared", "devices"}}));
        QCOMPARE(s.get_others(), (QMap<QString, QString>{{"debugModel", "1"}}));
        // One row per key and category; the category is stored as its number.
        const auto r = rows();
        // Seven rows: four account keys, two device keys and one other; the same key in two
        // categories makes two rows.
        QCOMPARE(r.size(), 7);
        QVERIFY(r.contains(QStringList{"1", "shared", "accounts"}));
        QVERIFY(r.contains(QStringList{"3", "shared", "devices"}));
        QVERIFY(r.contains(QStringList{"4", "debugModel", "1"}));
    }

    void keysAreNeverDeleted()
    {
        SettingData s;
        s.save_accounts({{"a", "1"}, {"b", "2"}});
        auto acc = s.get_accounts();
        acc.remove("a");
        acc["b"] = "3";
        // A key left out of the map keeps its stored value, and an empty save succeeds without
        // changing anything.
        s.save_accounts(acc);
        QVERIFY(s.save_accounts({}));
        QCOMPARE(s.get_accounts(), (QMap<QString, QString>{{"a", "1"}, {"b", "3"}}));
        QCOMPARE(rows().size(), 2);
    }

    // A save that cannot complete writes nothing and leaves the cache as it
    // was: another process holds the database locked.
    void failedSaveLeavesNoHalfCategory()
    {
        SettingData s;
        s.save_accounts({{"a", "1"}, {"b", "1"}});
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "locker");
            other.setDatabaseName(dbPath());
            // Zero busy timeout so this connection fails at once instead of waiting on a lock.
            other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY2(lock.exec("BEGIN EXCLUSIVE"), qPrintable(lock.lastError().text()));
            // The save still reports true; the failure shows only in the log and in the unchanged
            // cache.
            QVERIFY(s.save_accounts({{"a", "2"}, {"b", "2"}, {"c", "2"}}));
            QCOMPARE(s.get_accounts(), (QMap<QString, QString>{{"a", "1"}, {"b", "1"}}));
            lock.exec("ROLLBACK");
        }
        QSqlDatabase::removeDatabase("locker");
        QVERIFY(TestEnv::readLog().contains("[SettingData::save_accounts]"));
        // No part of the three-key save reached the file.
        QCOMPARE(rows(), (QList<QStringList>{{"1", "a", "1"}, {"1", "b", "1"}}));
        // The store recovers once the lock is gone.
        s.save_accounts({{"a", "3"}});
        QCOMPARE(s.get_accounts().value("a"), QString("3"));
    }

    void corruptFileRunsOnEmpty()
    {
        {
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of filler give SQLite a file it cannot read as a database.
            f.write(QByteArray(4096, 'Z'));
        }
        SettingData s;
        QVERIFY(s.get_accounts().isEmpty());
        const QString log = TestEnv::readLog();
        QVERIFY2(log.contains("[SettingData::init_db]"), qPrintable(log));
        // The damaged file is kept for support, and settings work again.
        const QStringList aside = QDir(Platform::dataDir()).entryList({"settings.db.damaged-*"});
        // The corrupt file is moved aside under a single damaged-suffix name, and a new database
        // takes its place.
        QCOMPARE(aside.size(), 1);
        QFile::remove(Platform::dataDir() + "/" + aside.first());
        s.save_others({{"debugModel", "1"}});
        QCOMPARE(rows(), (QList<QStringList>{{"4", "debugModel", "1"}}));
    }

    void unopenableDatabaseIsLoggedAndEmpty()
    {
        // The database path is a folder: it can never be opened.
        QVERIFY(QDir().mkpath(dbPath()));
        {
            SettingData s;
            QVERIFY(s.get_accounts().isEmpty());
            // Saving to an unopenable store reports true yet stores nothing, and the failure is
            // logged.
            QVERIFY(s.save_accounts({{"a", "1"}}));
            QVERIFY(s.get_accounts().isEmpty());
        }
        QDir(dbPath()).removeRecursively();
        const QString log = TestEnv::readLog();
        QVERIFY2(log.contains("[SettingData::init_db]"), qPrintable(log));
        QVERIFY(log.contains("[SettingData::save_accounts]"));
    }

    // The engine's thread copies the accounts while the GUI thread saves
    // them: every copy is one whole save, never part of one, and never older
    // than a copy before it.
    void engineThreadCopiesWhileGuiSaves()
    {
        SettingData s;
        // Each save writes all 40 keys with the save's index as the value, so a whole copy holds
        // one value throughout.
        const int keys = 40, saves = 150;
        std::atomic<bool> stop{false};
        std::atomic<int> copies{0}, midway{0};
        QString torn; // the first inconsistent copy, written by the reader only
        std::unique_ptr<QThread> reader(QThread::create([&] {
            int newest = -1;
            // Stops at the first torn copy; torn is written only here and read only after wait()
            // returns.
            while (!stop && torn.isEmpty()) {
                const auto copy = s.get_accounts();
                ++copies;
                // Copies taken before the first save are empty and prove nothing.
                if (copy.isEmpty())
                    continue;
                const QString first = copy.value("k00");
                bool whole = copy.size() == keys;
                for (auto it = copy.cbegin(); whole && it != copy.cend(); ++it)
                    whole = it.value() == first;
                const int save = first.toInt();
                // A copy older than the previous one would mean the reader saw the saves out of
                // order.
                if (!whole || save < newest)
                    torn = QStringLiteral("after save %1: %2 keys, k00=%3, k%4=%5")
                               .arg(newest).arg(copy.size()).arg(first).arg(keys - 1)
                               .arg(copy.value(QStringLiteral("k%1").arg(keys - 1)));
                // Counts copies taken strictly between the first and last save, which shows the
                // two threads overlapped.
                if (save > 0 && save < saves - 1)
                    ++midway;
                newest = save;
            }
        }));
        reader->start();
        // The reader must be running before the saves begin.
        QVERIFY(TestEnv::waitFor([&] { return copies > 0; }, 5000));
        for (int i = 0; i < saves; ++i) {
            QMap<QString, QString> map;
            for (int k = 0; k < keys; ++k)
                map.insert(QStringLiteral("k%1").arg(k, 2, 10, QLatin1Char('0')), QString::number(i));
            s.save_accounts(map);
        }
        stop = true;
        QVERIFY(reader->wait(10000));
        QVERIFY2(torn.isEmpty(), qPrintable(torn));
        QVERIFY2(midway > 0, "the reader never copied while the saves ran");
        // The value from the last save, 149, is what remains.
        QCOMPARE(s.get_accounts().value(QStringLiteral("k%1").arg(keys - 1)), QString::number(saves - 1));
    }
};

VAVEZIZ_TEST_MAIN(TestSettingData)
#include "tst_settingdata.moc"
