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

    static QString dbPath() { return SettingData::databasePath(); }

    // Rows of the settings table read through a separate connection.
    static QList<QStringList> rows()
    {
        QList<QStringList> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            db.setDatabaseName(dbPath());
            if (db.open()) {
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
        QCOMPARE(QFile::permissions(dbPath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(Platform::dataDir()) & (QFileDevice::ExeGroup | QFileDevice::ExeOther |
                                                            QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QVERIFY(TestEnv::readLog().isEmpty());
    }

    void roundTripAcrossReopenAndCategoriesApart()
    {
        {
            SettingData s;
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
            other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY2(lock.exec("BEGIN EXCLUSIVE"), qPrintable(lock.lastError().text()));
            QVERIFY(s.save_accounts({{"a", "2"}, {"b", "2"}, {"c", "2"}}));
            QCOMPARE(s.get_accounts(), (QMap<QString, QString>{{"a", "1"}, {"b", "1"}}));
            lock.exec("ROLLBACK");
        }
        QSqlDatabase::removeDatabase("locker");
        QVERIFY(TestEnv::readLog().contains("[SettingData::save_accounts]"));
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
            f.write(QByteArray(4096, 'Z'));
        }
        SettingData s;
        QVERIFY(s.get_accounts().isEmpty());
        const QString log = TestEnv::readLog();
        QVERIFY2(log.contains("[SettingData::init_db]"), qPrintable(log));
        // The damaged file is kept for support, and settings work again.
        const QStringList aside = QDir(Platform::dataDir()).entryList({"settings.db.damaged-*"});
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
            QVERIFY(s.save_accounts({{"a", "1"}}));
            QVERIFY(s.get_accounts().isEmpty());
        }
        QDir(dbPath()).removeRecursively();
        const QString log = TestEnv::readLog();
        QVERIFY2(log.contains("[SettingData::init_db]"), qPrintable(log));
        QVERIFY(log.contains("[SettingData::save_accounts]"));
    }

    void engineThreadCopiesWhileGuiSaves()
    {
        SettingData s;
        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> reader(QThread::create([&] {
            while (!stop) {
                const auto copy = s.get_accounts();
                if (copy.size() > 0 && copy.value("k").isEmpty())
                    qFatal("torn read");
            }
        }));
        reader->start();
        for (int i = 0; i < 200; ++i)
            s.save_accounts({{"k", QString::number(i)}, {QString("n%1").arg(i % 10), "v"}});
        stop = true;
        QVERIFY(reader->wait(10000));
        QCOMPARE(s.get_accounts().value("k"), QString("199"));
    }
};

VAVEZIZ_TEST_MAIN(TestSettingData)
#include "tst_settingdata.moc"
