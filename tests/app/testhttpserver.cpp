/*
 * Accepts loopback connections, reads one request head at a time and writes the reply that the
 * handler chooses. A new connection becomes a plain or TLS socket whose incoming bytes gather in
 * m_buffers until the blank line; the parsed request is then recorded, announced and answered. The
 * delivery mode decides whether the socket closes after the reply or is kept open in m_held until
 * the server is destroyed.
 */
#include "testhttpserver.h"

#include "testtlscertificate.h"

#include <QRegularExpression>
#include <QSslSocket>

namespace tovel::test {
namespace {

// A status not listed still gets a phrase, so 418 gives the line "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(bool tls, QObject *parent) : QTcpServer(parent), m_tls(tls) {}

TestHttpServer::~TestHttpServer()
{
    // abort() can emit disconnected at once, and that handler uses m_buffers, so this runs while
    // the members still exist. An entry is null once its client has gone and the socket was
    // deleted.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_held)) {
        if (socket)
            socket->abort();
    }
}

bool TestHttpServer::start(const QHostAddress &address)
{
    // Making the identity here also registers it as trusted before a client can connect to this
    // server.
    if (m_tls && !trustedTestTlsIdentity().isValid())
        return false;
    // Port 0 lets the system pick a free port, so url() is of use only after a successful start.
    return listen(address, 0);
}

QUrl TestHttpServer::url(const QString &path) const
{
    // The path goes in last, so that a "%20" in it is not taken for a place marker by a later
    // arg().
    return QUrl(QStringLiteral("%1://%2:%3%4")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), serverAddress().toString())
                    .arg(serverPort())
                    .arg(path));
}

int TestHttpServer::requestCount(const QByteArray &path) const
{
    int count = 0;
    // Queries are ignored: "/f?a=1" and "/f?a=2" both count for "/f".
    for (const TestHttpRequest &request : m_requests)
        count += request.path() == path ? 1 : 0;
    return count;
}

void TestHttpServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *ssl = new QSslSocket(this);
        if (!ssl->setSocketDescriptor(descriptor)) {
            delete ssl;
            return;
        }
        // The certificate and key must be set before the handshake starts, because the server
        // presents them in it.
        ssl->setLocalCertificate(trustedTestTlsIdentity().certificate);
        ssl->setPrivateKey(trustedTestTlsIdentity().privateKey);
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // The entry goes before the socket is freed, so a later socket at the same address cannot
        // inherit its bytes. Deletion is deferred because the socket is still emitting this
        // signal.
        m_buffers.remove(socket);
        socket->deleteLater();
    });
}

void TestHttpServer::readRequest(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // A head may arrive in pieces; what has come so far stays in the buffer for the next
    // readyRead.
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // This is the last use of the reference: answering can close the socket, which removes its
    // entry from m_buffers.
    buffer.clear();
    TestHttpRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Recorded before the signal, so a directly connected slot already finds the request in
    // requests().
    m_requests.append(request);
    emit requestReceived(request.target);
    answer(socket, request);
}

void TestHttpServer::answer(QTcpSocket *socket, const TestHttpRequest &request)
{
    const TestHttpReply reply = m_handler ? m_handler(request) : TestHttpReply{404};
    if (reply.delivery == TestHttpReply::Delivery::Silent) {
        m_held.append(socket);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    // The length is that of the full body even if less is sent: with 100 bytes and bodyBytes 40,
    // the client can tell that 60 are missing.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    if (reply.delivery == TestHttpReply::Delivery::Complete) {
        socket->write(reply.body);
        socket->disconnectFromHost();
        return;
    }
    socket->write(reply.body.left(reply.bodyBytes));
    if (reply.delivery == TestHttpReply::Delivery::CutShort) {
        socket->disconnectFromHost();
        return;
    }
    socket->flush();
    m_held.append(socket);
}

TestHttpReply TestHttpServer::serveBytes(const TestHttpRequest &request, const QByteArray &bytes)
{
    // Only an open-ended range matches; "bytes=0-4" or "bytes=-5" gets the whole file with 200.
    static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d+)-$"));
    const QRegularExpressionMatch match = rangePattern.match(QString::fromLatin1(request.header("Range")));
    TestHttpReply reply;
    if (!match.hasMatch()) {
        reply.body = bytes;
        return reply;
    }
    const qint64 first = match.captured(1).toLongLong();
    // The end itself is out of range: for 10 bytes, "bytes=10-" gives 416, while "bytes=5-" gives
    // "bytes 5-9/10" and five bytes.
    if (first >= bytes.size()) {
        reply.status = 416;
        reply.addHeader("Content-Range", "bytes */" + QByteArray::number(bytes.size()));
        return reply;
    }
    reply.status = 206;
    reply.addHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(bytes.size() - 1)
                                         + '/' + QByteArray::number(bytes.size()));
    reply.body = bytes.mid(first);
    return reply;
}

} // namespace tovel::test
