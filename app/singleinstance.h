#pragma once
// One client per user: a one-byte shared-memory segment marks the running
// instance, and a local socket carries a later launch's arguments to it.

#include <QObject>
#include <QString>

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
}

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
    QLocalServer* m_server = nullptr;
    QLocalSocket* m_socket = nullptr;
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
