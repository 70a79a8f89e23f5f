#include "app/singleinstance.h"

#include "app/linkcommand.h"
#include "app/mainwindow.h"
#include "app/platform.h"
#include "app/utility.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// A file of the single-instance channel in the user's private runtime
// folder; "" when there is none, which no lock, key or socket accepts.
QString runtimeFile(const char* name)
{
    const QString dir = Platform::runtimeDir();
    return dir.isEmpty() ? QString() : dir + u'/' + QLatin1String(name);
}
} // namespace

namespace SingleInstance {
QString sharedMemoryNativeKey()
{
    return runtimeFile("VavezIZ");
}

QString serverName()
{
    return runtimeFile("VavezIZServer");
}

QString joinArguments(const QStringList& args)
{
    return args.join('&');
}

QString lockFilePath()
{
    return runtimeFile("VavezIZ.lock");
}

HandOver handOver(InstanceLock& lock, const QString& message, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        Client client;
        if (client.connectServer(serverName(), 1000)) {
            if (!message.isEmpty()) {
                MainWindow::log("[main] client send message:" + LinkCommand::forLog(message), 1);
                client.sendMessage(message);
            }
            return HandOver::Delivered;
        }
        // No server (yet): still starting, or gone.
        if (lock.tryAcquire())
            return HandOver::OwnerGone;
        if (waited.elapsed() >= waitMs)
            return HandOver::NoAnswer;
        QThread::msleep(50);
    }
}
} // namespace SingleInstance

InstanceLock::InstanceLock(const QString& path)
{
    // Private to the user; not handed to the programs the client starts.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::tryAcquire()
{
    if (m_fd < 0)
        return false;
    if (!m_held)
        m_held = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    return m_held;
}

namespace {
// What a connection has handed over so far, kept on its socket.
const char kText[] = "vavezizHandedOver";
} // namespace

Server::Server(QString name, MainWindow* w) : QObject(w), m_window(w)
{
    m_server = new QLocalServer(this);
    // Only this user may hand links to the running client.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        MainWindow::log("[server] mServer listen failed 1", 2);
        if (QLocalServer::removeServer(name) && !m_server->listen(name))
            MainWindow::log("[server] mServer listen failed 2", 2);
    }
    if (!connect(m_server, &QLocalServer::newConnection, this, &Server::solt_socket_new_connection))
        MainWindow::log("[server] connect failed", 2);
}

Server::~Server()
{
    // Connections that close now carry nothing more to run.
    m_window = nullptr;
    delete m_socket;
    m_socket = nullptr;
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void Server::solt_socket_new_connection()
{
    MainWindow::log("[server] solt_socket_new_connection", 1);
    if (m_window) {
        // show() alone leaves a minimised window minimised.
        m_window->show();
        Utility::bringToFront(m_window);
    }
    m_socket = m_server->nextPendingConnection();
    if (!m_socket) {
        MainWindow::log("[server] mSocket == NULL", 1);
        return;
    }
    connect(m_socket, &QLocalSocket::readyRead, this, &Server::solt_ready_read_handler);
    // Every link clicked in a browser is a connection: its text runs, and the
    // connection goes, once its launch has had its answer and left.
    QLocalSocket* socket = m_socket;
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        takeText(socket);
        const QByteArray text = socket->property(kText).toByteArray();
        if (m_window && !text.isEmpty())
            m_window->vavezIZClineProtocol(QString::fromUtf8(text));
        socket->deleteLater();
    });
}

void Server::solt_ready_read_handler()
{
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket)
        return;
    const bool answered = socket->property(kText).isValid();
    takeText(socket);
    // The launch waits for this answer and then leaves: the text is whole
    // once it has gone, however many reads it took.
    if (!answered) {
        socket->write(QByteArrayLiteral("OK"));
        socket->flush();
    }
}

void Server::takeText(QLocalSocket* socket)
{
    // Kept up to a little more than the longest link can be in UTF-8, so a
    // longer one is still seen as too long; the rest is read and dropped.
    constexpr qint64 kKept = 4 * (qint64(LinkCommand::MaxLength) + 1);
    QByteArray text = socket->property(kText).toByteArray();
    text += socket->read(qMax<qint64>(0, kKept - text.size()));
    while (socket->bytesAvailable() > 0)
        socket->skip(socket->bytesAvailable());
    socket->setProperty(kText, text);
}

Client::Client(QObject* parent) : QObject(parent), m_socket(new QLocalSocket) {}

Client::~Client()
{
    m_socket->disconnectFromServer();
    delete m_socket;
}

bool Client::connectServer(QString const& name, int timeoutMs)
{
    m_socket->connectToServer(name, QIODevice::ReadWrite);
    return m_socket->waitForConnected(timeoutMs);
}

void Client::sendMessage(QString const& text)
{
    m_socket->write(text.toUtf8());
    m_socket->flush();
    if (m_socket->bytesToWrite() > 0)
        m_socket->waitForBytesWritten(30000);
    if (m_socket->bytesAvailable() == 0)
        m_socket->waitForReadyRead(30000);
    m_socket->readAll();
}

QString Client::getErrorString() const
{
    return m_socket ? m_socket->errorString() : QString();
}
