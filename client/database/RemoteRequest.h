#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <initializer_list>

namespace KxRegSvr {
class Registry;
}

// The requests that the catalogue readers, the query runner and the retrieval server share: the
// one place where their numbers are defined. The requests that the catalogue readers put to the
// remote retrieval server, and the steps of one exchange: the request fields appended in order,
// connect, send, the reply's fields read in order, and the disconnect that ends every operation but
// the key search.
namespace RemoteRequest {

enum QRCommands : qint32 {
    QRC_FIRST = 10000,
    QRC_INDEXINFO = 10000,     // database, index file -> key count, sort flags
    QRC_KEYLOAD = 10001,       // database, index file, key -> rows of key, text, count
    QRC_QUERY = 10002,         // the query engine's own
    QRC_RECORDREAD = 10003,    // database, table, record -> the record as stored
    QRC_TIDSLOAD = 10004,      // database, index file, key -> 3 fields, count, block
    QRC_KEYLOADCACHE = 10005,  // database, index file, N, N keys -> rows of key, text, count
    QRC_KEYSEEK = 10006,       // database, browse, text, flags, mode -> key found
    QRC_GETKXRINFO = 10007,
    QRC_LAST = 19999,
};

// Appends `fields` to `packet` in order; true on failure, recorded under `source` (nothing is
// sent then).
[[nodiscard]] bool Append(QByteArray& packet, std::initializer_list<QVariant> fields,
                          const QString& source);

// The catalogue generation a retrieval request or reply names travels after its fields, as an
// empty value and the generation's text; a peer that does not know it reads the fields before
// and leaves these. Appends it (true on failure, nothing recorded).
[[nodiscard]] bool AppendGeneration(QByteArray& packet, const QString& generation);
// Removes the generation that ends `packet` and gives it; false (and `packet` unchanged) when
// the packet names none.
bool TakeGeneration(QByteArray& packet, QString& generation);
// The key under which a session pins the server's generation of database `dbName`.
QString RemotePinKey(const QString& dbName);

// Connects to the session's server, unless connected already, and sends `command`; the reply
// replaces `packet`. The connection stays open for the session's next exchanges: one connection
// a session, not one a request (each would cost a TLS handshake). True on failure, the
// transport's error passed on under `source`.
[[nodiscard]] bool Exchange(KxRegSvr::Registry& registry, qint32 command, QByteArray& packet,
                            const QString& source);

// A reply of the retrieval server that cannot be read: raises kErrReplyDamaged with `text` (what
// was wrong, for the log) and records it under `source`. True, as a failing procedure returns.
bool FailReply(const QString& source, const QString& text);
// The same for a reply whose content a reader found damaged and has already recorded (a stored
// record that does not decode): the pending error becomes a damaged reply with its own words.
bool FailReplyContent(const QString& source);

// The fields of a reply, read from the first on, each converted to the type the reader expects.
// Each read is true on failure (a missing field, a value that does not convert), recorded under
// the source given.
class Reply final {
public:
    Reply(const QByteArray& packet, qint32 command, QString source);

    [[nodiscard]] bool Long(qint32& value);
    [[nodiscard]] bool Integer(qint16& value);
    // Text or bytes, one byte per character.
    [[nodiscard]] bool Bytes(QByteArray& value);
    // Any field, read and not used.
    [[nodiscard]] bool Skip();

    // Whether fields are left to read.
    bool More() const { return position_ <= packet_.size(); }
    const QString& Source() const { return source_; }
    qint32 Command() const { return command_; }

private:
    bool next(QVariant& value);
    bool whole(qint64& value);
    // The next whole number, refused with an overflow when T cannot hold it.
    template <typename T>
    bool bounded(T& value);

    const QByteArray& packet_;
    qint32 command_;
    QString source_;
    qsizetype position_ = 1;
    qint32 field_ = 0;
};

}  // namespace RemoteRequest
