#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QObject;

// Hands a finished PDF document to a printer's queue. The pane lays the page out for paper
// itself (text, not a picture of it), so the queue takes the document at once and the printer's
// own filters do the rest; drawing the page at the printer's resolution here would cost seconds
// a page.
namespace PrinterQueue {

struct Job {
    QString Printer;  // the queue's name
    QString Title;    // what the queue lists the job as
    int Copies = 1;
    // "two-sided-long-edge" or "two-sided-short-edge"; empty: the queue's own setting.
    QString Sides;
    QByteArray Pdf;
};

// Gives the job to the queue and answers "" when the queue took it, else the reason in the
// queue's words. It may block: Submit calls it off the program's thread.
using Submitter = std::function<QString(const Job& job)>;

// Replaces the queue (tests); an empty one restores the system's print service.
void SetSubmitter(Submitter submitter);

// Submits `job` on a thread of its own and then calls `done` on `context`'s thread with whether
// the queue took it and, when not, why. Nothing is called once `context` is gone.
void Submit(Job job, QObject* context, std::function<void(bool ok, const QString& reason)> done);

}  // namespace PrinterQueue
