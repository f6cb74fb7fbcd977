#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests, running on a thread of its own. It records
// each request and answers with the reply the test set (or not at all, to test time limits).

#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <memory>

struct RecordedRequest {
    QByteArray method, path;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct CannedReply {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray content_type = "application/json";
    QByteArray body;
    bool hang = false;
    bool echo = false; // the body repeats the request's head, as some proxies' error pages do
    QByteArray headers; // further header lines, each ending in "\r\n"
    // When set, the body is this many bytes of chunked encoding, written as fast as the
    // connection takes them, until all are sent or the client goes.
    qint64 stream = 0;
    // When set, the head goes at once and the body one byte at a time, this many milliseconds
    // apart (a service that trickles).
    int trickle_ms = 0;
    // When set, the whole reply goes this many milliseconds late (a model thinking).
    int delay_ms = 0;
};

class HttpServer {
public:
    HttpServer()
    {
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_server_holder,
            [this] {
                m_server = new QTcpServer;
                m_server->listen(QHostAddress::LocalHost, 0);
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~HttpServer()
    {
        QMetaObject::invokeMethod(&m_server_holder, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_server->serverPort(); }
    QString base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    void set_reply(CannedReply reply)
    {
        QMutexLocker lock(&m_mutex);
        m_reply = std::move(reply);
    }
    // The bytes of streamed bodies written to connections so far.
    qint64 streamed() const { return m_streamed.loadRelaxed(); }
    QList<RecordedRequest> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    struct Holder : QObject { };

    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto* buffer = new QByteArray;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                RecordedRequest r;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                r.method = first.value(0);
                r.path = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                const qsizetype length = r.headers.value("content-length").toLongLong();
                if (buffer->size() - end - 4 < length)
                    return;
                r.body = buffer->mid(end + 4, length);
                const QByteArray buffer_head = buffer->left(end);
                buffer->remove(0, end + 4 + length);
                CannedReply reply;
                {
                    QMutexLocker lock(&m_mutex);
                    m_requests << r;
                    reply = m_reply;
                }
                if (reply.hang)
                    return;
                if (reply.echo)
                    reply.body += "You sent:\n" + buffer_head;
                if (reply.stream > 0) {
                    stream(socket, reply);
                    return;
                }
                QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reply.reason + "\r\n";
                out += "Content-Type: " + reply.content_type + "\r\n";
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                out += reply.headers;
                out += "Connection: close\r\n\r\n";
                if (reply.trickle_ms > 0) {
                    trickle(socket, out, reply);
                    return;
                }
                out += reply.body;
                if (reply.delay_ms > 0) {
                    QTimer::singleShot(reply.delay_ms, socket, [socket, out] {
                        socket->write(out);
                        socket->disconnectFromHost();
                    });
                    return;
                }
                socket->write(out);
                socket->disconnectFromHost();
            });
        }
    }

    // The head at once, then the body a byte at a time; it stops when the client goes.
    void trickle(QTcpSocket* socket, const QByteArray& head, const CannedReply& reply)
    {
        socket->write(head);
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = reply.body] {
            if (socket->state() != QAbstractSocket::ConnectedState || *sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(reply.trickle_ms);
    }

    void stream(QTcpSocket* socket, const CannedReply& reply)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " " + reply.reason + "\r\nContent-Type: " + reply.content_type
                      + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        constexpr qint64 chunk = 64 * 1024;
        const QByteArray data = QByteArray::number(chunk, 16) + "\r\n" + QByteArray(chunk, 'x') + "\r\n";
        auto left = std::make_shared<qint64>(reply.stream);
        // Keeps about one chunk waiting in the socket: the next goes when that one has gone.
        const auto more = [this, socket, left, data] {
            if (socket->bytesToWrite() > chunk || socket->state() != QAbstractSocket::ConnectedState)
                return;
            if (*left <= 0) {
                socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
                *left = -1;
                return;
            }
            if (*left < 0)
                return;
            socket->write(data);
            *left -= chunk;
            m_streamed.fetchAndAddRelaxed(chunk);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        more();
    }

    QThread m_thread;
    QAtomicInteger<qint64> m_streamed = 0;
    Holder m_server_holder_storage;
    QObject& m_server_holder = init_holder();
    QTcpServer* m_server = nullptr;
    mutable QMutex m_mutex;
    CannedReply m_reply;
    QList<RecordedRequest> m_requests;

    QObject& init_holder()
    {
        m_server_holder_storage.moveToThread(&m_thread);
        return m_server_holder_storage;
    }
};
