/*
 * Streams one URL into a local file and turns whatever goes wrong into a single recorded error.
 * Fetch checks the address, settles the byte limit and then runs the whole transfer inside the
 * callback of FileWriteReplacing, whose true result means failure. Web addresses go through
 * CurlGet and file addresses through Qt's network classes, but both hand their pieces to the same
 * lambda, which counts, limits and writes them. The branches only note what happened in local
 * flags; the tests after them choose the message, so their order decides which cause is reported.
 */
#include "setupactions/UrlDownload.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <memory>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "setupactions/CurlGet.h"

namespace {

constexpr qint32 kErrDownload = 20000;

// Returns true, the failure value of Fetch and of its write callback, so that a caller can report
// and leave in one statement.
bool Refuse(const QString& source, const QString& text) {
    Err::Raise(kErrDownload, source, text);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

}  // namespace

bool UrlDownload::IsUrl(const QString& text) {
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}

bool UrlDownload::Fetch(const QUrl& url, const QString& target, qint32 timeoutMs,
                        qint64 limitBytes) {
    const QString source = QStringLiteral("UrlDownload.Fetch");
    if (!url.isValid() || !IsUrl(url.toString()))
        return Refuse(source, QStringLiteral("Indirizzo non valido: ") + url.toDisplayString());
    // The server says how long the file is, or sends it until it stops: neither may fill the
    // disk, so the answer is held to what the target's disk has free.
    qint64 limit = limitBytes;
    // With no disk information the limit becomes -1, which refuseLength takes as no limit. A full
    // disk gives 0 instead, and then the first byte is refused. The folder is asked rather than
    // the file, which may not exist yet.
    if (limit <= 0) {
        const QStorageInfo disk(QFileInfo(KxRtxOle::Utility::PathConvert(target)).absolutePath());
        limit = disk.isValid() ? disk.bytesAvailable() : -1;
    }

    // The file is written under a fresh name and renamed at the end: a failed download leaves
    // the old file, and a link at the target is replaced, never written through.
    bool refused = false;
    // True from the callback makes the replacement fail. `refused` tells a failure already
    // reported inside the callback from one of the file handling itself, which is reported after
    // it.
    const bool failed = KxRtxOle::Utility::FileWriteReplacing(target, [&](QIODevice& file) {
        bool timedOut = false;
        bool writeFailed = false;
        bool tooLarge = false;
        qint64 received = 0;
        QString networkError;
        QString certificateError;
        int status = 0;
        // Once set, tooLarge stays set. With a limit of 1000, a length of 1000 passes and 1001 is
        // refused.
        const auto refuseLength = [&](qint64 length) {
            tooLarge = tooLarge || (limit >= 0 && length > limit);
            return tooLarge;
        };
        // Each piece goes to the file as it comes; false stops the transfer.
        const auto take = [&](const char* bytes, qsizetype size) {
            // The count comes before the write, so a piece that would pass the limit is not
            // written: with a limit of 1000 and 900 received, a piece of 200 makes 1100 and the
            // file stays at 900.
            received += size;
            if (refuseLength(received))
                return false;
            // A short write counts as a failure too, since the file would lack bytes in the
            // middle.
            if (size > 0 && file.write(bytes, size) != size) {
                writeFailed = true;
                return false;
            }
            return true;
        };
        if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
            // libcurl hands each piece of the body to the file as it reads it from the socket:
            // what the program has not taken yet waits in the network, not in its memory.
            CurlGet get;
            CurlGet::Handlers handlers;
            // The handler's true means "go on", the reverse of refuseLength's result.
            handlers.length = [&](qint64 declared) { return !refuseLength(declared); };
            handlers.data = take;
            const CurlGet::Outcome outcome = get.Run(url, timeoutMs, handlers);
            // When a handler stopped the transfer, tooLarge or writeFailed already holds the
            // cause, and both are tested before networkError below.
            timedOut = outcome == CurlGet::Outcome::TimedOut;
            if (outcome == CurlGet::Outcome::Certificate)
                certificateError = get.ErrorText();
            if (outcome == CurlGet::Outcome::Failed)
                networkError = get.ErrorText();
            status = get.Status();
        } else {
            QNetworkAccessManager manager;
            const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
            QEventLoop loop;
            // abort() makes the reply finish, which ends the loop through the connection to quit
            // below.
            QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
                const QByteArray piece = reply->readAll();
                if (!take(piece.constData(), piece.size()))
                    reply->abort();
            });
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // A reply that has already finished may have sent its signal, and exec would then wait
            // for one that does not come. Its bytes are picked up by the readAll that follows.
            if (!reply->isFinished())
                loop.exec(QEventLoop::ExcludeUserInputEvents);
            // After a refusal the reply was aborted: its error would only describe the abort, and
            // its remaining bytes are not wanted.
            if (!tooLarge && !writeFailed) {
                const QByteArray rest = reply->readAll();
                (void)take(rest.constData(), rest.size());
                if (reply->error() != QNetworkReply::NoError)
                    networkError = reply->errorString();
            }
        }

        // Set ahead of the tests so that each early return below leaves it true; only the path
        // through all of them clears it.
        refused = true;
        // RemoveUserInfo drops the user name as well as the password, so neither shows in the
        // messages built from `shown`.
        const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
        if (timedOut)
            return Refuse(source, QStringLiteral("Nessuna risposta da %1 entro %2 secondi.")
                                      .arg(shown, QString::number(timeoutMs / 1000.0, 'g',
                                                                  QLocale::FloatingPointShortest)));
        if (tooLarge)
            return Refuse(source,
                          QStringLiteral("Scaricamento di %1 rifiutato: il file supera i %2 byte "
                                         "che possono essere ricevuti.")
                              .arg(shown, QString::number(limit)));
        if (writeFailed)
            return Refuse(source, QStringLiteral("Impossibile scrivere il file %1: %2")
                                      .arg(target, file.errorString()));
        if (!certificateError.isEmpty())
            return Refuse(source, QStringLiteral("Scaricamento di %1 non riuscito: certificato del "
                                                 "server rifiutato (%2)")
                                      .arg(shown, certificateError));
        if (!networkError.isEmpty())
            return Refuse(
                source,
                QStringLiteral("Scaricamento di %1 non riuscito: %2").arg(shown, networkError));
        // Status 0 means that no HTTP answer was involved, as in the file branch, which never sets
        // it. 204 passes; 304 is refused.
        if (status != 0 && (status < 200 || status > 299))
            return Refuse(source, QStringLiteral("Scaricamento di %1 non riuscito: HTTP %2")
                                      .arg(shown, QString::number(status)));
        refused = false;
        return false;
    });
    if (failed && !refused)
        return Refuse(source, QStringLiteral("Impossibile creare il file %1: %2")
                                  .arg(target, KxRtxOle::Utility::LastErrorDescription()));
    return failed;
}
