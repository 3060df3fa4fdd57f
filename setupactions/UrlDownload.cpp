#include "setupactions/UrlDownload.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QTimer>
#include <memory>

#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

constexpr qint32 kErrDownload = 20000;
constexpr qint64 kReadAheadBytes = 256 << 10;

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
    if (limit <= 0) {
        const QStorageInfo disk(QFileInfo(KxRtxOle::Utility::PathConvert(target)).absolutePath());
        limit = disk.isValid() ? disk.bytesAvailable() : -1;
    }

    // The file is written under a fresh name and renamed at the end: a failed download leaves
    // the old file, and a link at the target is replaced, never written through.
    bool refused = false;
    const bool failed = KxRtxOle::Utility::FileWriteReplacing(target, [&](QIODevice& file) {
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        const std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // The network thread reads no further ahead than this: what arrives goes to the file as
        // it comes, and the program's memory stays the same whatever the size of the file.
        reply->setReadBufferSize(kReadAheadBytes);

        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        bool timedOut = false;
        bool writeFailed = false;
        bool tooLarge = false;
        qint64 received = 0;
        const auto refuseLength = [&](qint64 length) {
            if (limit < 0 || length <= limit)
                return false;
            tooLarge = true;
            reply->abort();
            return true;
        };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid())
                (void)refuseLength(declared.toLongLong());
        });
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            // The limit is on silence: a large file arriving steadily is still fetched.
            timer.start(timeoutMs);
            const QByteArray chunk = reply->readAll();
            received += chunk.size();
            if (tooLarge || refuseLength(received))
                return;
            if (!writeFailed && file.write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        timer.stop();

        const QByteArray rest = tooLarge ? QByteArray() : reply->readAll();
        received += rest.size();
        if (!tooLarge && !refuseLength(received) && !writeFailed && !rest.isEmpty() &&
            file.write(rest) != rest.size())
            writeFailed = true;

        refused = true;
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
        if (reply->error() != QNetworkReply::NoError)
            return Refuse(source, QStringLiteral("Scaricamento di %1 non riuscito: %2")
                                      .arg(shown, reply->errorString()));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
            return Refuse(source, QStringLiteral("Scaricamento di %1 non riuscito: HTTP %2")
                                      .arg(shown, QString::number(status.toInt())));
        refused = false;
        return false;
    });
    if (failed && !refused)
        return Refuse(source, QStringLiteral("Impossibile creare il file %1: %2")
                                  .arg(target, KxRtxOle::Utility::LastErrorDescription()));
    return failed;
}
