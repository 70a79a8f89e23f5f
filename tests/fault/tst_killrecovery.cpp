#include "app/logger.h"
#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>

namespace {
using Settings = QMap<QString, QString>;

// The two sets of outbound numbers the server answers with, in turn: after a
// kill the database holds one of them whole, never a mix.
const QStringList kNumbersA{"0501110001", "0501110002"};
const QStringList kNumbersB{"0502220001", "0502220002", "0502220003"};
// Likewise the presence the server reports: name, start and end together.
const QStringList kPresenceA{"会議中", "2024-05-01 10:00:00", "2024-05-01 11:00:00"};
const QStringList kPresenceB{"外出中", "2024-06-02 12:00:00", "2024-06-02 13:30:00"};

// The settings of one category as stored now, read by a connection of the
// test's own; "" in `*integrity` when the database is sound.
Settings storedCategory(int category, QString* integrity)
{
    Settings out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "killcheck");
        db.setDatabaseName(SettingData::databasePath());
        // Read-write, as the next start opens it: a hot journal left by the
        // kill is rolled back first.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=2000");
        if (!db.open()) {
            *integrity = "cannot open: " + db.lastError().text();
        } else {
            QSqlQuery check(db);
            *integrity = check.exec("PRAGMA integrity_check") && check.next() ? check.value(0).toString()
                                                                               : "no answer";
            if (*integrity == "ok")
                integrity->clear();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT Key, Value FROM settings WHERE Category=%1").arg(category));
            while (q.next())
                out[q.value(0).toString()] = q.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase("killcheck");
    return out;
}

// The stored outbound numbers, or an explanation of why they are a mix.
QString storedNumbers(const Settings& accounts, QStringList* numbers)
{
    const QString count = accounts.value("ai_outline_phone_number_count");
    if (count.isEmpty())
        return {};
    numbers->clear();
    for (int i = 0; i < count.toInt(); ++i)
        *numbers << accounts.value(QStringLiteral("ai_outline_phone_number_%1_key").arg(i));
    if (*numbers == kNumbersA || *numbers == kNumbersB)
        return {};
    return "count " + count + " with " + numbers->join(',');
}

QString storedPresence(const Settings& accounts)
{
    if (!accounts.contains("ai_status_name"))
        return {};
    const QStringList presence{accounts.value("ai_status_name"), accounts.value("ai_status_start_time"),
                               accounts.value("ai_status_end_time")};
    return presence == kPresenceA || presence == kPresenceB ? QString() : "presence " + presence.join(',');
}
} // namespace

// The client killed with SIGKILL at random moments of its start-up, its
// signed-in requests and its saves, a hundred times in a row: the settings
// database stays sound and holds each saved category whole, the next start
// works and the log goes on.
class TestKillRecovery : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountServer> m_server;
    QString m_trust;
    int m_numberReplies = 0;
    int m_presenceReplies = 0;

    QStringList clientCommand(const QStringList& args = {})
    {
        return TestPki::trustingCommand(m_trust, TestEnv::clientExe(), args);
    }

    void start(QProcess& p, const QStringList& args = {})
    {
        const QStringList command = clientCommand(args);
        TestEnv::tieToThisProcess(p);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(command.first(), command.mid(1));
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<AccountServer>(AccountFixture::pki());
        QVERIFY(m_server->listen());
        m_trust = TestEnv::root() + "/certs";
        QString error;
        QVERIFY2(AccountFixture::pki().makeTrustFolder(m_trust, &error), qPrintable(error));
        m_server->on("POST", AccountServer::api("getPhoneNumber"), [this](const FixtureRequest&) {
            const QStringList& numbers = (m_numberReplies++ % 2) ? kNumbersB : kNumbersA;
            return FixtureReply::envelope(true, "", QJsonObject{{"phone_numbers", QJsonArray::fromStringList(numbers)},
                                                                {"scenario_names", QJsonArray{"受付"}}});
        });
        m_server->on("GET", AccountServer::api("staffOfflineStatus"), [this](const FixtureRequest&) {
            const QStringList& p = (m_presenceReplies++ % 2) ? kPresenceB : kPresenceA;
            return FixtureReply::envelope(true, "", QJsonObject{{"name", p[0]}, {"start_at", p[1]}, {"end_at", p[2]}});
        });
        m_server->on("GET", AccountServer::api("checkVersion"),
                     FixtureReply::json(QJsonObject{{"data", QJsonObject{{"versionInfo", "OK"}}}}));
        TestEnv::freshStore({{"Terms_Alert", "true"},
                             {"ai_account_login", "true"},
                             {"ai_app_version", "1.1.8"},
                             {"ai_signin_type", "Manual"},
                             {"ai_account_email", "staff@example.jp"},
                             {"ai_cookie", "vaveziz_session=abc;"},
                             {"ai_server_addr", m_server->hostPort()},
                             {"ai_sip_account_name", "staff_7001"},
                             {"ai_sip_server_addr", "127.0.0.1"},
                             {"ai_sip_server_port", QString::number(AccountServer::closedPort())}},
                            {{"debugModel", "0"}});
    }

    void cleanupTestCase() { m_server.reset(); }

    void killedAtRandomMoments()
    {
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seed);
        QRandomGenerator rng(seed);
        // How long this machine takes from launch to the start's requests:
        // the kills fall anywhere in one and a half times that.
        QElapsedTimer clock;
        {
            QProcess client;
            clock.start();
            start(client);
            QVERIFY(m_server->waitForRequests(AccountServer::api("checkVersion"), 1, 60000));
            QTest::qWait(500);
            client.kill();
            QVERIFY(client.waitForFinished(10000));
        }
        const int window = int(clock.elapsed()) * 3 / 2 + 500;
        qInfo("kills within %d ms of the launch", window);
        m_server->clearRequests();
        QByteArray firstLogLine;
        for (int i = 0; i < 100; ++i) {
            QProcess client;
            start(client);
            QTest::qWait(int(rng.bounded(window)));
            ::kill(pid_t(client.processId()), SIGKILL);
            QVERIFY(client.waitForFinished(10000));

            QString integrity;
            const Settings accounts = storedCategory(SettingData::Accounts, &integrity);
            QVERIFY2(integrity.isEmpty(), qPrintable(QStringLiteral("kill %1: %2").arg(i).arg(integrity)));
            QCOMPARE(accounts.value("ai_server_addr"), m_server->hostPort());
            QCOMPARE(accounts.value("ai_account_login"), QStringLiteral("true"));
            QStringList numbers;
            const QString mix = storedNumbers(accounts, &numbers) + storedPresence(accounts);
            QVERIFY2(mix.isEmpty(), qPrintable(QStringLiteral("kill %1: %2").arg(i).arg(mix)));
            QCOMPARE(storedCategory(SettingData::Others, &integrity).value("debugModel"), QStringLiteral("0"));

            QFile log(Logger::logFilePath());
            if (firstLogLine.isEmpty() && log.open(QIODevice::ReadOnly))
                firstLogLine = log.readLine();
        }
        // Kills came after the start's requests, not only before them.
        QVERIFY2(m_server->requests(AccountServer::api("checkVersion")).size() >= 10,
                 "the client hardly ever got as far as its requests");
        qInfo("replies before kills: %d presence, %d outbound numbers", m_presenceReplies, m_numberReplies);

        // The next start is the one running client: a second launch hands its
        // link over and leaves; the first ends in order when asked.
        m_server->clearRequests();
        QProcess client;
        start(client);
        QVERIFY(m_server->waitForRequests(AccountServer::api("checkVersion"), 1, 30000));
        QProcess second;
        start(second, {"tel:0312345678"});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(client.state(), QProcess::Running);
        client.terminate();
        QVERIFY(client.waitForFinished(20000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);

        // The log went on from where it was.
        QFile log(Logger::logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray all = log.readAll();
        QVERIFY(!firstLogLine.isEmpty());
        QVERIFY(all.startsWith(firstLogLine));
        QVERIFY(all.contains("[main] client send message:") || all.contains("tel:0312345678"));
        QString integrity;
        storedCategory(SettingData::Accounts, &integrity);
        QVERIFY2(integrity.isEmpty(), qPrintable(integrity));
    }
};

VAVEZIZ_TEST_MAIN(TestKillRecovery)
#include "tst_killrecovery.moc"
