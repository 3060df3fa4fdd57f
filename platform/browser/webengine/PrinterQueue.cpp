#include "platform/browser/webengine/PrinterQueue.h"

#include <cups/cups.h>
#include <QCoreApplication>

#include <QObject>
#include <QThread>
#include <memory>
#include <mutex>

namespace PrinterQueue {
namespace {

std::mutex& SubmitterLock() {
    static std::mutex lock;
    return lock;
}

Submitter& Installed() {
    static Submitter submitter;
    return submitter;
}

// One job through the system's print service: created, its one document sent, closed.
QString CupsSubmit(const Job& job) {
    const QByteArray printer = job.Printer.toUtf8();
    const QByteArray title = job.Title.isEmpty() ? QByteArrayLiteral("QRove") : job.Title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddOption("copies", QByteArray::number(qMax(1, job.Copies)).constData(), count,
                          &options);
    if (!job.Sides.isEmpty())
        count = cupsAddOption("sides", job.Sides.toLatin1().constData(), count, &options);
    QString reason;
    const int id =
        cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(), count, options);
    if (id <= 0) {
        reason = QString::fromUtf8(cupsLastErrorString());
    } else if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), id, title.constData(),
                                 CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE ||
               cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.Pdf.constData(),
                                    static_cast<size_t>(job.Pdf.size())) != HTTP_STATUS_CONTINUE ||
               cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData()) >
                   IPP_STATUS_OK_EVENTS_COMPLETE) {
        reason = QString::fromUtf8(cupsLastErrorString());
        (void)cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), id, 0);
    }
    cupsFreeOptions(count, options);
    if (id > 0 && reason.isEmpty())
        return {};
    return reason.isEmpty() ? QCoreApplication::translate(
                                  "PrinterQueue", "La coda di stampa non ha accettato il lavoro.")
                            : reason;
}

}  // namespace

void SetSubmitter(Submitter submitter) {
    const std::lock_guard<std::mutex> hold(SubmitterLock());
    Installed() = std::move(submitter);
}

void Submit(Job job, QObject* context, std::function<void(bool ok, const QString& reason)> done) {
    Submitter submitter;
    {
        const std::lock_guard<std::mutex> hold(SubmitterLock());
        submitter = Installed();
    }
    if (!submitter)
        submitter = CupsSubmit;
    auto reason = std::make_shared<QString>();
    // A queue that does not answer holds this thread only: the window goes on, and the page
    // printer's own wait ends the print in time.
    QThread* worker =
        QThread::create([job = std::move(job), submitter = std::move(submitter), reason] {
            try {
                *reason = submitter(job);
            } catch (...) {
                *reason = QCoreApplication::translate("PrinterQueue",
                                                      "La coda di stampa non è riuscita.");
            }
        });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(worker, &QThread::finished, context,
                     [reason, done = std::move(done)] { done(reason->isEmpty(), *reason); });
    worker->start();
}

}  // namespace PrinterQueue
