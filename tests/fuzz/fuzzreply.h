/*
 * FuzzReply turns a body, an HTTP status and raw headers into a QNetworkReply that is already open
 * and finished, so a reply handler can read it at once, as it would a real server reply. FuzzInput
 * splits the raw fuzz bytes into a selector, a status, headers and a body. A fuzz target first
 * parses its input with FuzzInput::parse, then builds a FuzzReply from those parts and passes it
 * to the handler the selector picks.
 */
#pragma once
// A finished network reply made from bytes, as the account server could send
// them: the client's reply handlers read it like any other.

#include <QBuffer>
#include <QNetworkReply>

class FuzzReply : public QNetworkReply
{
public:
    FuzzReply(const QByteArray& body, int status, const QList<QPair<QByteArray, QByteArray>>& headers)
        : m_body(body)
    {
        setOperation(QNetworkAccessManager::PostOperation);
        setUrl(QUrl("https://127.0.0.1:1/api/mobile/fuzz"));
        for (const auto& h : headers)
            setRawHeader(h.first, h.second);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        // A status of 400 or more also sets a reply error, so handlers that check error() take
        // their failure path. The reply is opened and marked finished last, so nothing has to wait
        // for finished().
        if (status >= 400)
            setError(QNetworkReply::ProtocolInvalidOperationError, QStringLiteral("HTTP %1").arg(status));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
    }

    void abort() override {}
    // The unread part of the body plus whatever the base class still holds, so a handler's readAll
    // gets the whole remainder.
    qint64 bytesAvailable() const override { return m_body.size() - m_pos + QIODevice::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, m_body.size() - m_pos);
        // Once the body is used up, -1 signals the end of the stream: with a 5-byte body and m_pos
        // at 5, n is 0 and the read returns -1. A zero only comes back when max is 0 and body is
        // left.
        if (n <= 0)
            return m_pos >= m_body.size() ? -1 : 0;
        memcpy(data, m_body.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    QByteArray m_body;
    // How far into m_body the reads have got; it only grows.
    qint64 m_pos = 0;
};

// Splits fuzz input into a selector byte, an HTTP status, "Name: value"
// header lines and a body: <sel><status hi><status lo><headers>\n\n<body>.
struct FuzzInput
{
    quint8 selector = 0;
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static FuzzInput parse(const uint8_t* data, size_t size)
    {
        FuzzInput in;
        QByteArray all(reinterpret_cast<const char*>(data), int(size));
        // With fewer than 3 bytes, the selector stays 0, the status stays 200 and every byte is
        // body.
        if (all.size() >= 3) {
            in.selector = quint8(all[0]);
            // The two status bytes form a big-endian number taken modulo 500, so the status falls
            // in 100..599: 0x00 0x64 gives 100 and so 200, and 0x01 0xF4 gives 500 % 500 = 0 and
            // so 100.
            in.status = 100 + ((quint8(all[1]) << 8 | quint8(all[2])) % 500);
            all = all.mid(3);
        }
        // Without a blank line, the rest is all body and there are no headers.
        const int split = all.indexOf("\n\n");
        const QByteArray head = split >= 0 ? all.left(split) : QByteArray();
        in.body = split >= 0 ? all.mid(split + 2) : all;
        for (const QByteArray& line : head.split('\n')) {
            const int colon = line.indexOf(':');
            // Lines with no colon, or with one as their first character, have no name and are
            // dropped.
            if (colon > 0)
                in.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return in;
    }
};
