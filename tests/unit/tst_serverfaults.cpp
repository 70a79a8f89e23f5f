#include "settings/settingdata.h"
#include "support/accountfixture.h"
#include "support/testenv.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// The time limit the store is given here: the client's own is 30 s, far too
// long to wait for in a test; the mechanism is the same.
constexpr int kLimitMs = 1500;

// A server that takes connections and never says a word: not even the TLS
// handshake gets an answer.
class SilentServer : public QTcpServer
{
public:
    int accepted = 0;
    QList<QTcpSocket*> sockets;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++accepted;
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        sockets << socket;
    }
};
} // namespace

// Requests to an account server that is down or never answers: each ends
// within its time limit with its failure, the event loop keeps running the
// whole time, and nothing is sent again without bound.
class TestServerFaults : public QObject
{
    Q_OBJECT

    enum Server { Refusing, Silent, NoHttpReply };

    // Sends one request; the log line that tells it ended in failure.
    struct Request
    {
        QString name;
        std::function<void(SettingData&)> send;
        QString failure;
    };

    static QList<Request> requests()
    {
        return {
            {"sign-in", [](SettingData& s) { s.registerAccount(false); }, "[registerAccount] reply error : :"},
            {"directory", [](SettingData& s) { s.getAddressContactList(1); }, "[getAddressContactList] Error:"},
            {"history", [](SettingData& s) { s.getHistoryDataList(QString()); }, "[getHistoryDataList] Error:"},
            {"outbound numbers", [](SettingData& s) { s.getOutlinePhoneNumber(); }, "[getOutlinePhoneNumber] Error:"},
            {"presence", [](SettingData& s) { s.getOnLineStatus(); }, "[getOnLineStatus] Error:"},
            {"version check", [](SettingData& s) { s.checkVersion(); }, "[checkVersion] failed : "},
        };
    }

private Q_SLOTS:
    void endsInTime_data()
    {
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("request");
        const QList<QPair<int, QString>> servers = {
            {Refusing, "refusing connections"}, {Silent, "silent after connect"}, {NoHttpReply, "no HTTP reply"}};
        const QList<Request> all = requests();
        for (const auto& server : servers) {
            for (int i = 0; i < all.size(); ++i)
                QTest::addRow("%s, %s", qPrintable(server.second), qPrintable(all[i].name)) << server.first << i;
        }
    }

    void endsInTime()
    {
        QFETCH(int, server);
        QFETCH(int, request);
        const Request r = requests().at(request);
        AccountFixture f(AccountFixture::signedIn());
        SilentServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QMap<QString, QString> accounts = f.store().get_accounts();
        if (server == Refusing)
            accounts["ai_server_addr"] = QStringLiteral("127.0.0.1:%1").arg(AccountServer::closedPort());
        else if (server == Silent)
            accounts["ai_server_addr"] = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
        f.server().onAnyOther([](const FixtureRequest&) { return FixtureReply::hang(); });
        f.store().save_accounts(accounts);
        f.store().setTransferTimeout(kLimitMs);

        // The event loop's pulse: the longest pause between two ticks.
        QElapsedTimer sinceTick;
        qint64 longestPause = 0;
        QTimer pulse;
        pulse.setInterval(20);
        connect(&pulse, &QTimer::timeout, this, [&] {
            longestPause = qMax(longestPause, sinceTick.restart());
        });
        sinceTick.start();
        pulse.start();

        QElapsedTimer took;
        took.start();
        r.send(f.store());
        QVERIFY2(TestEnv::waitFor([&] { return TestEnv::readLog().contains(r.failure); }, kLimitMs + 5000),
                 qPrintable(TestEnv::readLog()));
        const qint64 ended = took.elapsed();
        QVERIFY2(ended < kLimitMs + 3000, qPrintable(QString::number(ended)));
        if (r.name == "sign-in") {
            QCOMPARE(f.lastLoginResult().value("success"), QString("false"));
            QVERIFY(!f.lastLoginResult().value("message").isEmpty());
        }

        // Nothing is sent again: a while after the failure the server has
        // seen one attempt.
        TestEnv::waitFor([] { return false; }, 2 * kLimitMs);
        if (server == Silent)
            QCOMPARE(silent.accepted, 1);
        if (server == NoHttpReply)
            QCOMPARE(f.server().requests().size(), 1);
        QCOMPARE(TestEnv::readLog().count(r.failure), 1);
        QVERIFY2(longestPause < 500, qPrintable(QString::number(longestPause)));
    }
};

VAVEZIZ_TEST_MAIN(TestServerFaults)
#include "tst_serverfaults.moc"
