/*
 * Sends a print job from a worker thread and reports the outcome on the thread of the caller's
 * context object. Submit picks the installed submitter, or CupsSubmit when there is none, and runs
 * it on a new thread. Success and failure travel as one string throughout: empty means the queue
 * took the job. The submitter is shared between threads under a lock, and the CUPS entry points
 * are looked up once for the whole process.
 */
#include "platform/browser/webengine/PrinterQueue.h"

#include <cups/cups.h>
#include <QCoreApplication>

#include <QLibrary>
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

// Callers must hold SubmitterLock while they use the reference.
Submitter& Installed() {
    static Submitter submitter;
    return submitter;
}

// The print service's library, loaded at the first print rather than with the program: it
// brings a dozen libraries of its own (TLS, service discovery) that the start would wait for.
struct CupsCalls {
    decltype(&cupsAddOption) AddOption = nullptr;
    decltype(&cupsFreeOptions) FreeOptions = nullptr;
    decltype(&cupsCreateJob) CreateJob = nullptr;
    decltype(&cupsStartDocument) StartDocument = nullptr;
    decltype(&cupsWriteRequestData) WriteRequestData = nullptr;
    decltype(&cupsFinishDocument) FinishDocument = nullptr;
    decltype(&cupsCancelJob2) CancelJob2 = nullptr;
    decltype(&cupsLastErrorString) LastErrorString = nullptr;
    bool Loaded = false;
};

template <typename Call>
void Resolve(QLibrary& library, const char* name, Call& call) {
    // A missing symbol gives null, which the check for `Loaded` catches. The field's type comes
    // from the CUPS header, but nothing ties the name to the field: the two must be kept matching
    // by hand.
    call = reinterpret_cast<Call>(library.resolve(name));
}

// The static's initializer runs once, even when two workers print first together. A failed load is
// remembered too and not tried again.
const CupsCalls& Cups() {
    static const CupsCalls calls = [] {
        CupsCalls c;
        // The pointers outlive this local object: destroying a QLibrary does not unload the
        // library.
        QLibrary library(QStringLiteral("cups"), 2);
        if (!library.load())
            return c;
        Resolve(library, "cupsAddOption", c.AddOption);
        Resolve(library, "cupsFreeOptions", c.FreeOptions);
        Resolve(library, "cupsCreateJob", c.CreateJob);
        Resolve(library, "cupsStartDocument", c.StartDocument);
        Resolve(library, "cupsWriteRequestData", c.WriteRequestData);
        Resolve(library, "cupsFinishDocument", c.FinishDocument);
        Resolve(library, "cupsCancelJob2", c.CancelJob2);
        Resolve(library, "cupsLastErrorString", c.LastErrorString);
        c.Loaded = c.AddOption && c.FreeOptions && c.CreateJob && c.StartDocument &&
                   c.WriteRequestData && c.FinishDocument && c.CancelJob2 && c.LastErrorString;
        return c;
    }();
    return calls;
}

// One job through the system's print service: created, its one document sent, closed.
QString CupsSubmit(const Job& job) {
    const CupsCalls& cups = Cups();
    if (!cups.Loaded)
        return QCoreApplication::translate("PrinterQueue",
                                           "Il servizio di stampa del sistema non è installato.");
    const QByteArray printer = job.Printer.toUtf8();
    const QByteArray title = job.Title.isEmpty() ? QByteArrayLiteral("QRove") : job.Title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    // Copies of 0 or -3 are sent as "1". Each call may move the option array and returns its new
    // length, so both `options` and `count` must be carried on to the next.
    count = cups.AddOption("copies", QByteArray::number(qMax(1, job.Copies)).constData(), count,
                           &options);
    if (!job.Sides.isEmpty())
        count = cups.AddOption("sides", job.Sides.toLatin1().constData(), count, &options);
    QString reason;
    const int id =
        cups.CreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(), count, options);
    // Job ids are positive; without one there is nothing to cancel. Otherwise the steps below run
    // in order and the first failure skips the rest.
    if (id <= 0) {
        reason = QString::fromUtf8(cups.LastErrorString());
    } else if (cups.StartDocument(CUPS_HTTP_DEFAULT, printer.constData(), id, title.constData(),
                                  CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE ||
               cups.WriteRequestData(CUPS_HTTP_DEFAULT, job.Pdf.constData(),
                                     static_cast<size_t>(job.Pdf.size())) != HTTP_STATUS_CONTINUE ||
               cups.FinishDocument(CUPS_HTTP_DEFAULT, printer.constData()) >
                   IPP_STATUS_OK_EVENTS_COMPLETE) {
        // Read before the cancel, which is a request of its own and may replace the last error.
        reason = QString::fromUtf8(cups.LastErrorString());
        (void)cups.CancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), id, 0);
    }
    // Reached on success and failure alike, so the options are freed once.
    cups.FreeOptions(count, options);
    // A failure may leave no error text; the id and the fallback message keep that from passing as
    // success.
    if (id > 0 && reason.isEmpty())
        return {};
    return reason.isEmpty() ? QCoreApplication::translate(
                                  "PrinterQueue", "La coda di stampa non ha accettato il lavoro.")
                            : reason;
}

}  // namespace

void SetSubmitter(Submitter submitter) {
    // Jobs already submitted keep the submitter they copied.
    const std::lock_guard<std::mutex> hold(SubmitterLock());
    Installed() = std::move(submitter);
}

void Submit(Job job, QObject* context, std::function<void(bool ok, const QString& reason)> done) {
    // Copied under the lock and called outside it, so a slow queue does not block SetSubmitter.
    Submitter submitter;
    {
        const std::lock_guard<std::mutex> hold(SubmitterLock());
        submitter = Installed();
    }
    if (!submitter)
        submitter = CupsSubmit;
    // Shared by the worker, which writes it, and the finished handler, which reads it once the
    // worker's function has returned; that order stands in for a lock.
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
    // Both connections are made before the start, so that a quick job cannot finish unheard.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(worker, &QThread::finished, context,
                     [reason, done = std::move(done)] { done(reason->isEmpty(), *reason); });
    worker->start();
}

}  // namespace PrinterQueue
