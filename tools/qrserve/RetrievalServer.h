#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;
class RetrievalService;

// The network side of the retrieval server: takes the frames of each connection
// (docs/formats.md, "Retrieval server frames"), hands each request to the service and writes
// its reply, or the error text with the error's number as status. A connection that sends what
// is not a request frame, or a request larger than a server takes, is closed.
class RetrievalServer final : public QObject {
    Q_OBJECT

public:
    explicit RetrievalServer(RetrievalService& service, QObject* parent = nullptr);

    // Listens on `address` and `port` (0: any free port); true on failure, the reason in `error`.
    [[nodiscard]] bool Listen(const QHostAddress& address, quint16 port, QString& error);
    quint16 Port() const { return server_.serverPort(); }
    QHostAddress Address() const { return server_.serverAddress(); }

private:
    void accept();
    void read(QTcpSocket* socket);
    QByteArray answer(qint32 command, const QByteArray& request);

    RetrievalService& service_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
