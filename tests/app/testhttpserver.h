#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace tovel::test {

struct TestHttpRequest {
    QByteArray method;
    QByteArray target; // path and query
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
};

struct TestHttpReply {
    enum class Delivery {
        Complete, // the whole reply, then the connection closes
        CutShort, // the headers and bodyBytes of the body, then the connection closes
        Hold,     // the headers and bodyBytes of the body, then nothing more while the server lives
        Silent,   // nothing at all
    };
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Delivery delivery = Delivery::Complete;
    qint64 bodyBytes = 0;

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }
};

// A small HTTP/1.1 server on a loopback address, over TLS with the process's test identity (see
// testtlscertificate.h) or in the clear. Each request is answered by the handler on the thread the
// server lives on and recorded; every reply closes its connection.
class TestHttpServer : public QTcpServer {
    Q_OBJECT

public:
    using Handler = std::function<TestHttpReply(const TestHttpRequest &)>;

    explicit TestHttpServer(bool tls = true, QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool start(const QHostAddress &address = QHostAddress(QStringLiteral("127.0.0.1")));
    // An address on this server; path may hold a query.
    QUrl url(const QString &path) const;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QList<TestHttpRequest> requests() const { return m_requests; }
    int requestCount(const QByteArray &path) const;

    // The reply for a request of a file: 206 for "bytes=N-" with N inside it, 416 when N is past the
    // end, 200 otherwise.
    static TestHttpReply serveBytes(const TestHttpRequest &request, const QByteArray &bytes);

signals:
    void requestReceived(const QByteArray &target);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const TestHttpRequest &request);

    bool m_tls;
    Handler m_handler;
    QList<TestHttpRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_held;
};

} // namespace tovel::test
