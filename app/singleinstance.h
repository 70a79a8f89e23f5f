#pragma once
// One client per user: a lock held for the running instance's whole life
// decides which launch runs (the kernel lets go of it when the process ends,
// however it ends), a one-byte shared-memory segment marks the running
// instance, and a local socket carries a later launch's arguments to it.

#include <QObject>
#include <QPointer>
#include <QString>

class InstanceLock;
class MainWindow;
class QLocalServer;
class QLocalSocket;

namespace SingleInstance {
// Native key of the segment and path of the socket, both inside the user's
// private runtime folder, so two users never see each other's instance.
QString sharedMemoryNativeKey();
QString serverName();
// The text handed over by a second launch: the arguments joined by "&".
QString joinArguments(const QStringList& args);
// Path of the running instance's lock file.
QString lockFilePath();

enum class HandOver {
    Delivered, // the running instance took the text (or, with none, was raised)
    NoAnswer,  // it lives but did not take a connection in time
    OwnerGone, // it ended meanwhile; this launch now holds the lock
};
// A later launch: connects to the running instance and hands `message` over
// ("" sends nothing). A running instance cannot be reached until its server
// listens, half a second or more into its start: the launch keeps trying
// while the instance lives, for up to `waitMs`.
HandOver handOver(InstanceLock& lock, const QString& message, int waitMs = 30000);
}

// An exclusive lock on a file, held until release or the end of the process.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when the file cannot be opened.
    bool isUsable() const { return m_fd >= 0; }
    // Takes the lock unless a live process holds it.
    bool tryAcquire();
    bool isHeld() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

class Server : public QObject
{
    Q_OBJECT
public:
    Server(QString name, MainWindow* w);
    ~Server() override;

private Q_SLOTS:
    void solt_socket_new_connection();
    void solt_ready_read_handler();

private:
    // Adds what `socket` has brought to the text it hands over.
    static void takeText(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    // Freed when its peer leaves, so it may be gone before the server.
    QPointer<QLocalSocket> m_socket;
    MainWindow* m_window = nullptr;
};

class Client : public QObject
{
public:
    explicit Client(QObject* parent = nullptr);
    ~Client() override;
    bool connectServer(QString const& name, int timeoutMs = 30000);
    void sendMessage(QString const& text);
    QString getErrorString() const;

private:
    QLocalSocket* m_socket = nullptr;
};
