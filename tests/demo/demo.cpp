// Try the client without the service: the account server with a demo
// account, kamailio as the SIP server and a peer that answers calls, all on
// 127.0.0.1, and the client on them with settings of its own.
//
//   vaveziz-demo [--client PATH] [--keep-display]
//
// Commands on standard input: "c" (the peer calls you), "h" (the peer hangs
// up), "q" (quit). Ctrl-C, or quitting the client, ends everything; were the
// demo killed, what it started ends with it, and its folder goes at the next
// start.

#include "demoaccount.h"

#include "accountserver.h"
#include "sip/peercore.h"
#include "sip/registrar.h"
#include "support/accountfixture.h"
#include "support/testenv.h"
#include "testpki.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    (void)!write(g_signalPipe[1], &c, 1);
}

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"client", "The client executable.", "path", VAVEZIZ_CLIENT_EXE});
    cli.process(app);

    OwnTempDir work("vaveziz-demo");
    if (!work.isValid()) {
        out() << "cannot make a temporary folder\n";
        return 1;
    }
    const QString home = work.filePath("home");
    const QString runtime = work.filePath("runtime");
    for (const QString& d : {home, runtime, work.filePath("peer"), work.filePath("tmp")})
        QDir().mkpath(d);
    // What the demo and its programs make besides (kamailio's folder among
    // it) stays in its folder, and goes with it.
    qputenv("TMPDIR", QFile::encodeName(work.filePath("tmp")));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TestPki pki;
    QString error;
    if (!pki.create(work.filePath("pki"), &error)) {
        out() << "cannot make the demo's certificates: " << error << "\n";
        return 1;
    }
    if (!pki.trustInNssDatabase(home, &error)) {
        out() << "cannot make the web pages' trust store: " << error << "\n";
        return 1;
    }
    const QString trust = work.filePath("certs");
    if (!pki.makeTrustFolder(trust, &error)) {
        out() << "cannot make the client's trust folder: " << error << "\n";
        return 1;
    }

    // On the machine's network: a port that no other program uses.
    const int sipPort = Registrar::bedPort();
    Registrar registrar({{DemoAccount::SipUser, DemoAccount::SipPassword},
                         {DemoAccount::PeerUser, DemoAccount::PeerPassword}},
                        300, sipPort);
    if (!registrar.start()) {
        out() << "kamailio did not start:\n" << registrar.output() << "\n";
        return 1;
    }

    AccountServer server(pki);
    DemoAccount::serve(server, sipPort);
    if (!server.listen()) {
        out() << "the account server cannot listen: " << server.errorString() << "\n";
        return 1;
    }
    QObject::connect(&server, &AccountServer::requestReceived, [](const FixtureRequest& r) {
        out() << "[server] " << r.method << ' ' << r.target << Qt::endl;
    });

    // The peer's library talks about missing sound cards; only faults matter here.
    linphone_logging_service_set_log_level(linphone_logging_service_get(), LinphoneLogLevelFatal);
    PeerCore peer(DemoAccount::PeerUser, DemoAccount::PeerPassword, work.filePath("peer"));
    if (!peer.started()) {
        out() << "the peer's SIP core did not start\n";
        return 1;
    }
    peer.setAutoAnswer(true);
    peer.registerAt(QStringLiteral("127.0.0.1:%1").arg(sipPort));
    // What happens to the peer's calls, told as it happens.
    qsizetype toldStates = 0;
    QTimer peerLoop;
    QObject::connect(&peerLoop, &QTimer::timeout, [&peer, &toldStates] {
        peer.iterate();
        const QList<LinphoneCallState> states = peer.callStates();
        for (; toldStates < states.size(); ++toldStates) {
            switch (states[toldStates]) {
            case LinphoneCallIncomingReceived:
                out() << "[peer] a call comes in" << Qt::endl;
                break;
            case LinphoneCallStreamsRunning:
                out() << "[peer] in a call" << Qt::endl;
                break;
            case LinphoneCallEnd:
                out() << "[peer] the call ended" << Qt::endl;
                break;
            case LinphoneCallError:
                out() << "[peer] the call failed" << Qt::endl;
                break;
            default:
                break;
            }
        }
    });
    peerLoop.start(20);

    // The client: a home, data and runtime folder of its own (its settings,
    // log and single-instance socket never meet the user's), and the demo CA
    // trusted by this process alone through a private mount namespace.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString userHome = QDir::homePath();
    if (!env.contains("XAUTHORITY") && QFile::exists(userHome + "/.Xauthority"))
        env.insert("XAUTHORITY", userHome + "/.Xauthority");
    const QString userRuntime = env.value("XDG_RUNTIME_DIR");
    if (!env.contains("PULSE_SERVER") && QFile::exists(userRuntime + "/pulse/native"))
        env.insert("PULSE_SERVER", "unix:" + userRuntime + "/pulse/native");
    if (env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("VAVEZIZ_PRODUCTION_HOST", server.hostPort());
    if (getuid() == 0)
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");

    QProcess client;
    TestEnv::tieToThisProcess(client);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.setStandardOutputFile(work.filePath("client-output.txt"));
    const QStringList command = TestPki::trustingCommand(trust, cli.value("client"));
    client.start(command.first(), command.mid(1));
    if (!client.waitForStarted(10000)) {
        out() << "the client did not start: " << client.errorString() << "\n";
        return 1;
    }

    out() << "\nVavezIZ demo: account server https://" << server.hostPort() << ", SIP server 127.0.0.1:" << sipPort
          << "\nSign in with\n  e-mail:   " << DemoAccount::Email << "\n  password: " << DemoAccount::Password
          << "\nTo call the peer, dial " << DemoAccount::PeerUser << " (it answers at once)."
          << "\nCommands: c (the peer calls you), h (the peer hangs up), q (quit). Ctrl-C ends the demo.\n"
          << "Client log: " << home << "/.local/share/Brinmo/VavezIZ/data/logs/logger" << Qt::endl;

    int exitCode = 0;
    auto finish = [&](int code) {
        exitCode = code;
        app.quit();
    };
    QObject::connect(&client, &QProcess::finished, [&](int code, QProcess::ExitStatus) {
        out() << "the client ended (exit code " << code << ")" << Qt::endl;
        if (code != 0) {
            QFile f(work.filePath("client-output.txt"));
            if (f.open(QIODevice::ReadOnly))
                out() << f.readAll().right(4000) << Qt::endl;
        }
        finish(code == 0 ? 0 : 1);
    });

    if (pipe(g_signalPipe) != 0)
        return 1;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        char c;
        (void)!read(g_signalPipe[0], &c, 1);
        finish(0);
    });
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, onSignal);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) { // standard input closed: commands end, the demo goes on
            input.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(buffer, int(n)).trimmed();
        if (command == "c") {
            const QJsonObject caller{{"name", "デモ 着信"},
                                     {"organization", "VavezIZ デモ"},
                                     {"number", "0312349999"},
                                     {"requests", "お問い合わせ"},
                                     {"aiPhoneNumber", "0501234567"},
                                     {"scenarioName", "代表受付"}};
            const bool placed =
                peer.invite(QStringLiteral("sip:%1@127.0.0.1:%2").arg(DemoAccount::SipUser).arg(sipPort),
                            {{"caller", QJsonDocument(caller).toJson(QJsonDocument::Compact)}});
            out() << (placed ? "the peer calls you" : "the peer could not call") << Qt::endl;
        } else if (command == "h") {
            peer.terminateAll();
            out() << "the peer hung up" << Qt::endl;
        } else if (command == "q") {
            finish(0);
        }
    });

    app.exec();

    // The client leaves through its orderly quit; kamailio and the peer go
    // with this process's objects.
    if (client.state() != QProcess::NotRunning) {
        client.terminate();
        if (!client.waitForFinished(15000)) {
            client.kill();
            client.waitForFinished(5000);
        }
    }
    peerLoop.stop();
    registrar.stop();
    out() << "the demo has ended" << Qt::endl;
    return exitCode;
}
