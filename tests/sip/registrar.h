#pragma once
// Debian's kamailio as the registrar of a SIP test, on 127.0.0.1:5060 inside
// the test's private network namespace (elsewhere on a port of its own, see
// bedPort()): digest authentication against the users given here, contacts
// in memory only. Stopped by stop() or at the latest by the destructor, and
// ended with the test process however that ends; it can be stopped and
// started again mid-test.

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class Registrar
{
public:
    static constexpr const char* Host = "127.0.0.1";
    // The UDP port of this process's registrars: 5060 in the test's own
    // network namespace; elsewhere (a test run directly, the demo), where
    // other programs share the network, the first from 5060 on that nothing
    // holds, reserved for this process (TestEnv::listenPort). 0 when none is
    // free: then a registrar does not start.
    static int bedPort();

    // users: user name -> password. maxExpires: the longest registration the
    // registrar grants, in seconds (the engine asks for 60, the peers for an
    // hour). port: its UDP port on 127.0.0.1.
    explicit Registrar(const QMap<QString, QString>& users, int maxExpires = 3600, int port = bedPort());
    ~Registrar();
    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;

    // Starts kamailio and waits until it answers (false after timeoutMs).
    bool start(int timeoutMs = 10000);
    // Ends kamailio and waits until its port is free again.
    bool stop(int timeoutMs = 10000);
    bool isRunning() const;
    int port() const { return m_port; }

    // Answers every REGISTER that carries credentials only after `ms` (0: at
    // once), so a client's REGISTER stays in flight that long; kept across a
    // restart.
    bool setRegisterDelay(int ms);
    // How many REGISTERs with credentials arrived since kamailio started
    // (retransmissions count too); -1 when kamailio does not answer.
    int authenticatedRegisters() const;

    // Contact URIs registered for the user now (each look runs kamcmd).
    QStringList contacts(const QString& user) const;
    // Whether each user has its count of contacts, for a predicate a wait
    // polls: kamcmd is asked at most every 200 ms, in between this says no.
    bool hasContacts(const QMap<QString, int>& counts);
    // What kamailio wrote so far (for failure messages).
    QString output() const;

private:
    bool answers(int timeoutMs) const;
    bool portFree() const;
    // Runs kamcmd with `args` on this kamailio: its output, and in `ok`
    // whether the command succeeded.
    QString kamcmd(const QStringList& args, bool* ok = nullptr) const;

    QTemporaryDir m_dir;
    QString m_config;
    QProcess m_process;
    QElapsedTimer m_lastLook;
    int m_registerDelayMs = 0;
    int m_port = 0;
};
