/*
 * Keeps the process's settings in a SQLite file and in three in-memory maps, one per category, and
 * watches the accounts login flag. The constructor sets default main-window hooks and the re-login
 * watchdog. Then init_db opens or recovers the file, creates the tables and fills the maps through
 * readCategory. Saves go through saveCategory, which writes a map in one transaction and only then
 * copies the written keys into the cache under m_cacheLock. When a save or setCachedAccount moves
 * the login flag away from "true", m_session is bumped and the running sign-on and re-login are
 * ended.
 */
#include "settings/settingdata.h"

#include "app/mainwindow.h"
#include "app/platform.h"

#include <QAbstractOAuthReplyHandler>
#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QOAuth2AuthorizationCodeFlow>
#include <QSqlError>
#include <QSqlQuery>

namespace {
const char kDbFileName[] = "settings.db";

// SQLite result codes that mean the file is not a usable database.
bool isCorruption(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}
} // namespace

SettingData::SettingData(QObject* parent) : QObject(parent)
{
    // The default hooks act only when a main window exists, so a store without one does nothing
    // here.
    m_versionAlert = [](const QString& text, const QString& link, bool forced) {
        if (MainWindow::g_pMainWindow)
            MainWindow::g_pMainWindow->showVersionAlert(text, link, forced);
    };
    m_signOut = [] {
        if (MainWindow* window = MainWindow::g_pMainWindow) {
            // The sign-out of the settings page, but a call goes on.
            window->handleLogout(false);
            window->setupViews();
        }
    };
    logSignOnConfiguration();
    m_renewalWatchdog.setSingleShot(true);
    // When the single-shot watchdog fires before the re-login has ended, the latest renewal serial
    // is handed to finishRenewal so waiting work is not stuck.
    connect(&m_renewalWatchdog, &QTimer::timeout, this, [this] {
        MainWindow::log("[update_account_token] the re-login did not end in time", 2);
        finishRenewal(m_renewal);
    });
    init_db();
}

SettingData::~SettingData()
{
    releaseoAuth2();
    if (m_db.isValid())
        m_db.close();
    // The handle is dropped before removeDatabase, because Qt warns if a QSqlDatabase still refers
    // to the connection being removed.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName());
}

QString SettingData::databasePath()
{
    return Platform::dataDir() + "/" + kDbFileName;
}

bool SettingData::openDatabase(const QString& tag)
{
    // Every read and save calls this, so a database left closed by a failure is tried again on its
    // next use; tag only prefixes the log line.
    if (m_db.isOpen())
        return true;
    const QString path = databasePath();
    // Create the file ourselves so it is private from its first byte.
    if (!QFile::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            f.close();
    }
    if (!m_db.open()) {
        MainWindow::log(tag + m_db.lastError().text() + path, 2);
        return false;
    }
    // Set again after opening, which also tightens a file that already existed with wider
    // permissions.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void SettingData::setAsideCorruptDatabase()
{
    m_db.close();
    const QString path = databasePath();
    // The damaged file keeps its name plus a timestamp to the second, so recoveries in different
    // seconds do not overwrite each other.
    const QString aside = path + ".damaged-" + QDateTime::currentDateTime().toString("yyyyMMddhhmmss");
    QFile::rename(path, aside);
    // A leftover rollback journal is removed so SQLite does not apply it to the fresh file later
    // created at the same path.
    QFile::remove(path + "-journal");
    MainWindow::log("[SettingData::init_db] settings database is damaged; kept as " + aside +
                        " and starting with empty settings",
                    2);
}

void SettingData::init_db()
{
    m_db = QSqlDatabase::addDatabase("QSQLITE", connectionName());
    m_db.setDatabaseName(databasePath());
    m_db.setUserName(kDbFileName);
    m_db.setPassword("RudiVore");
    // Nobody else should hold the file; never freeze the window long if someone does.
    m_db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=2000");

    if (!openDatabase("[SettingData::init_db]"))
        return;

    {
        QSqlQuery check(m_db);
        // A healthy file answers with a single row "ok"; a failed exec, no row or any other text
        // all take the branch below.
        const bool ok = check.exec("PRAGMA quick_check") && check.next() && check.value(0).toString() == "ok";
        if (!ok) {
            // A real error that is not a corruption code, such as a busy or permission error,
            // leaves the file untouched and the store with no open database. No error (the check
            // ran but found problems) or a corruption code sets the file aside.
            if (!isCorruption(check.lastError()) && check.lastError().isValid()) {
                MainWindow::log("[SettingData::init_db]" + check.lastError().text() + databasePath(), 2);
                m_db.close();
                return;
            }
            // The statement is finished first so no open cursor holds the file while it is closed
            // and renamed.
            check.finish();
            setAsideCorruptDatabase();
            if (!openDatabase("[SettingData::init_db]"))
                return;
        }
    }

    QSqlQuery q(m_db);
    // Results are ignored: on an existing file the tables are already there and these creates
    // simply fail.
    q.exec("create table settings(Category varchar(2), Key varchar(255), Value varchar(255))");
    q.exec("create table history(Id integer PRIMARY KEY autoincrement, Status char(1), PhoneNumber text, "
           "DialogTime varchar(8), DialogDate text, DeleteFlg char(1))");
    read_accounts();
    read_devices();
    read_others();
}

void SettingData::read_accounts()
{
    readCategory(Accounts, "[SettingData::read_accounts]", m_accounts);
}

void SettingData::read_devices()
{
    readCategory(Devices, "[SettingData::read_devices]", m_devices);
}

void SettingData::read_others()
{
    readCategory(Others, "[SettingData::read_others]", m_others);
}

void SettingData::readCategory(int category, const char* tag, QMap<QString, QString>& cache)
{
    if (!openDatabase(tag))
        return;
    QSqlQuery q(m_db);
    // SELECT * relies on the column order Category, Key, Value, hence the indexes 1 and 2 below.
    if (!q.exec(QStringLiteral("SELECT * FROM settings WHERE Category=%1").arg(category))) {
        MainWindow::log(tag + q.lastError().text(), 2);
        return;
    }
    // Rows merge into the cache without clearing it; for duplicate keys the last row returned
    // wins.
    QMutexLocker locker(&m_cacheLock);
    while (q.next())
        cache[q.value(1).toString()] = q.value(2).toString();
}

QMap<QString, QString> SettingData::get_accounts() const
{
    QMutexLocker locker(&m_cacheLock);
    return m_accounts;
}

QMap<QString, QString> SettingData::get_devices() const
{
    QMutexLocker locker(&m_cacheLock);
    return m_devices;
}

QMap<QString, QString> SettingData::get_others() const
{
    QMutexLocker locker(&m_cacheLock);
    return m_others;
}

bool SettingData::save_accounts(QMap<QString, QString> map)
{
    return saveCategory(Accounts, "[SettingData::save_accounts]", map, m_accounts);
}

bool SettingData::save_devices(QMap<QString, QString> map)
{
    return saveCategory(Devices, "[SettingData::save_devices]", map, m_devices);
}

bool SettingData::save_others(QMap<QString, QString> map)
{
    return saveCategory(Others, "[SettingData::save_others]", map, m_others);
}

bool SettingData::saveCategory(int category, const char* tag, const QMap<QString, QString>& map,
                               QMap<QString, QString>& cache)
{
    // An empty map returns before the database is opened, so nothing is logged or locked.
    if (map.isEmpty())
        return true;
    if (!openDatabase(tag))
        return true;

    const QString select = QStringLiteral("SELECT * FROM settings WHERE Category=%1 AND Key=?").arg(category);
    const QString update = QStringLiteral("UPDATE settings SET Value=? WHERE Category=%1 AND Key=?").arg(category);
    const QString insert = QStringLiteral("INSERT INTO settings VALUES(?,?,?)");

    // One transaction per save: a crash part way never leaves half a category.
    // IMMEDIATE takes the write lock up front, so a database locked by someone
    // else fails the save once instead of key by key.
    QSqlQuery q(m_db);
    if (!q.exec("BEGIN IMMEDIATE")) {
        MainWindow::log(tag + q.lastError().text(), 2);
        return true;
    }
    QMap<QString, QString> written;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        q.clear();
        if (!q.prepare(select))
            continue;
        q.addBindValue(it.key());
        q.exec();
        // A match on at least one row picks the update, which then changes every duplicate row of
        // that key.
        const bool exists = q.next();
        // The remaining rows are drained so the select is finished before the query is reused.
        while (q.next()) {
        }
        q.clear();
        bool ok;
        if (exists) {
            ok = q.prepare(update);
            q.addBindValue(it.value());
            q.addBindValue(it.key());
        } else {
            ok = q.prepare(insert);
            q.addBindValue(category);
            q.addBindValue(it.key());
            q.addBindValue(it.value());
        }
        if (!ok || !q.exec()) {
            MainWindow::log(tag + q.lastError().text(), 2);
            // A failed key is logged and skipped while the others still commit. For example,
            // saving {a, b} where b fails commits and caches only a.
            continue;
        }
        written.insert(it.key(), it.value());
    }
    q.clear();
    if (!q.exec("COMMIT")) {
        MainWindow::log(tag + q.lastError().text(), 2);
        // After a failed commit the cache stays as it was, matching the rolled-back file.
        q.exec("ROLLBACK");
        return true;
    }
    bool signedOut = false;
    {
        QMutexLocker locker(&m_cacheLock);
        // Read before the cache changes so noteLoginFlag can compare the old value with the new
        // one.
        const QString loginBefore = m_accounts.value("ai_account_login");
        for (auto it = written.constBegin(); it != written.constEnd(); ++it)
            cache[it.key()] = it.value();
        if (category == Accounts)
            signedOut = noteLoginFlag(loginBefore);
    }
    // endSession runs after the lock is released, so m_cacheLock is not held while the sign-on
    // attempt is released.
    if (signedOut)
        endSession();
    return true;
}

void SettingData::setCachedAccount(const QString& key, const QString& value)
{
    bool signedOut;
    {
        QMutexLocker locker(&m_cacheLock);
        const QString loginBefore = m_accounts.value("ai_account_login");
        m_accounts[key] = value;
        signedOut = noteLoginFlag(loginBefore);
    }
    if (signedOut)
        endSession();
}

// Leaving the signed-in state ends a session: replies to its requests are
// dropped from then on.
bool SettingData::noteLoginFlag(const QString& before)
{
    // Only a step from "true" to another value counts. "true" to "false" moves m_session, say from
    // 4 to 5, and returns true, while "false" to "true" or "true" to "true" returns false.
    if (before != QLatin1String("true") || m_accounts.value("ai_account_login") == QLatin1String("true"))
        return false;
    ++m_session;
    return true;
}

// The renewal serial is captured at sign-out, so a re-login started afterwards is not the one
// handed to finishRenewal.
void SettingData::endSession()
{
    // A single sign-on renewal waiting on its provider writes nothing back.
    releaseoAuth2();
    // Nor does the re-login go on counting as running; what waited for it
    // finds the account signed out. Not from within the sign-out itself.
    QTimer::singleShot(0, this, [this, renewal = m_renewal] { finishRenewal(renewal); });
}

QString SettingData::cachedAccount(const QString& key) const
{
    QMutexLocker locker(&m_cacheLock);
    return m_accounts.value(key);
}
