#include "tools/mkcatalog/IndexRuns.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogOutputFile.h"
#include "client/database/CatalogWriter.h"
#include "tools/mkcatalog/IndexKeys.h"

namespace MkCatalog {
namespace {

using CatalogErrors::Fail;
using CatalogErrors::FailAccessReason;
using CatalogErrors::PassOn;

const QString kSpill = QStringLiteral("IndexRuns.Spill");
const QString kWrite = QStringLiteral("IndexRuns.Write");

// Record numbers go to the runs as the machine holds them, which is the files' order.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

// What an entry of a run costs beyond its texts and record numbers: the entry, the string and
// array headers, the hash node, and the allocator's share.
constexpr qint64 kEntryCost = 224;
// Readers of a merge get this much at the least, and their buffers as much at the most.
constexpr qint64 kLeastBuffer = 64 * 1024;
constexpr qint64 kMostBuffer = 4 * 1024 * 1024;

// A run file is a sequence of entries: the byte counts of the form and the text and the record
// count (4 bytes each), the form in big-endian UTF-16 (so that bytes compare as the form's
// code units), the text, and the records (4 little-endian bytes each).
void putForm(QByteArray& out, const QString& form) {
    const qsizetype at = out.size();
    out.resize(at + form.size() * 2);
    char16_t* units = reinterpret_cast<char16_t*>(out.data() + at);
    qToBigEndian<char16_t>(form.utf16(), form.size(), units);
}

// A run being written, its buffer and the system's reason for a failure kept by the file.
class RunWriter final {
public:
    bool Open(const QString& path) {
        file_ = std::make_unique<CatalogOutputFile>(path);
        return file_->Open();
    }
    bool Put(QByteArrayView form, QByteArrayView text, QByteArrayView records) {
        char head[12];
        qToLittleEndian<qint32>(static_cast<qint32>(form.size()), head);
        qToLittleEndian<qint32>(static_cast<qint32>(text.size()), head + 4);
        qToLittleEndian<qint32>(static_cast<qint32>(records.size() / 4), head + 8);
        return file_->Write(QByteArrayView(head, 12)) || file_->Write(form) || file_->Write(text) ||
               file_->Write(records);
    }
    bool Close() { return file_->Close(); }
    // Raises error 75 with the system's reason for the failure just reported.
    bool Fail(const QString& source) const { return file_->Fail(source); }

private:
    std::unique_ptr<CatalogOutputFile> file_;
};

class RunReader final {
public:
    bool Open(const QString& path, qint64 buffer) {
        file_.setFileName(path);
        buffer_.resize(static_cast<qsizetype>(buffer));
        return !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // The next entry; false at the end of the run. `failed` tells a damaged or unreadable run.
    bool Next(bool& failed) {
        pos_ += entry_;
        entry_ = 0;
        if (!ensure(12, failed))
            return false;
        const char* head = buffer_.constData() + pos_;
        const qint64 formBytes = qFromLittleEndian<qint32>(head);
        const qint64 textBytes = qFromLittleEndian<qint32>(head + 4);
        const qint64 count = qFromLittleEndian<qint32>(head + 8);
        const qint64 size = 12 + formBytes + textBytes + count * 4;
        if (formBytes < 0 || textBytes < 0 || count < 0 || !ensure(size, failed)) {
            failed = true;
            return false;
        }
        const char* at = buffer_.constData() + pos_ + 12;
        Form = QByteArrayView(at, formBytes);
        Text = QByteArrayView(at + formBytes, textBytes);
        Records = QByteArrayView(at + formBytes + textBytes, count * 4);
        entry_ = size;
        return true;
    }
    QString Path() const { return file_.fileName(); }
    QString Reason() const { return file_.errorString(); }

    QByteArrayView Form;
    QByteArrayView Text;
    QByteArrayView Records;

private:
    // At least `bytes` bytes from pos_ in the buffer; false at the end of the file.
    bool ensure(qint64 bytes, bool& failed) {
        if (end_ - pos_ >= bytes)
            return true;
        std::memmove(buffer_.data(), buffer_.constData() + pos_, static_cast<size_t>(end_ - pos_));
        end_ -= pos_;
        pos_ = 0;
        if (bytes > buffer_.size())
            buffer_.resize(static_cast<qsizetype>(bytes));
        while (end_ < bytes) {
            const qint64 got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
            if (got < 0)
                failed = true;
            if (got <= 0)
                break;
            end_ += got;
        }
        if (end_ != 0 && end_ < bytes)
            failed = true;  // a run cut short
        return end_ >= bytes;
    }

    QFile file_;
    QByteArray buffer_;
    qint64 pos_ = 0;
    qint64 end_ = 0;
    qint64 entry_ = 0;
};

// Entries of several runs in ascending form; among equal forms, the earlier run's first.
class Merge final {
public:
    bool Open(const QStringList& runs, qint64 memory) {
        const qint64 buffer = std::clamp<qint64>(memory / std::max<qsizetype>(1, runs.size()) / 2,
                                                 kLeastBuffer, kMostBuffer);
        for (const QString& run : runs) {
            readers_.push_back(std::make_unique<RunReader>());
            if (readers_.back()->Open(run, buffer))
                return FailAccessReason(kWrite, run, readers_.back()->Reason());
        }
        for (size_t i = 0; i < readers_.size(); ++i)
            if (advance(i))
                return true;
        return false;
    }
    bool AtEnd() const { return heap_.empty(); }
    RunReader& Top() { return *readers_[heap_.front()]; }
    // Passes the top entry. True on failure.
    bool Pop() {
        std::pop_heap(heap_.begin(), heap_.end(), later());
        const size_t i = heap_.back();
        heap_.pop_back();
        return advance(i);
    }

private:
    bool advance(size_t i) {
        bool failed = false;
        if (readers_[i]->Next(failed)) {
            heap_.push_back(i);
            std::push_heap(heap_.begin(), heap_.end(), later());
        }
        if (failed)
            return Fail(kWrite, 57,
                        QStringLiteral("Device I/O error: %1").arg(readers_[i]->Path()));
        return false;
    }
    struct Later {
        const Merge* merge;
        bool operator()(size_t a, size_t b) const {
            const int order = merge->readers_[a]->Form.compare(merge->readers_[b]->Form);
            return order != 0 ? order > 0 : a > b;
        }
    };
    Later later() const { return Later{this}; }

    std::vector<std::unique_ptr<RunReader>> readers_;
    std::vector<size_t> heap_;
};

// Starts merging `runs` into a new run at `path`, the readers in half of `memory`.
bool mergeInto(Merge& merge, const QStringList& runs, RunWriter& out, const QString& path,
               qint64 memory) {
    if (merge.Open(runs, memory / 2))
        return true;
    if (out.Open(path))
        return out.Fail(kWrite);
    return false;
}

bool removeRuns(const QStringList& runs) {
    bool failed = false;
    for (const QString& run : runs)
        failed = !QFile::remove(run) || failed;
    return failed;
}

QByteArrayView recordBytes(const std::vector<qint32>& records) {
    return {reinterpret_cast<const char*>(records.data()),
            static_cast<qsizetype>(records.size() * 4)};
}

QByteArray numberBytes(qint32 recNo) {
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(recNo, bytes.data());
    return bytes;
}

}  // namespace

IndexRuns::IndexRuns(QString folder, QString name, bool unique)
    : folder_(std::move(folder)), name_(std::move(name)), unique_(unique) {}

IndexRuns::~IndexRuns() {
    removeRuns(runs_);
}

QString IndexRuns::nextRunName() {
    return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".run") +
           QString::number(++runCount_);
}

void IndexRuns::Add(const QByteArray& key, qint32 recNo) {
    if (unique_) {
        // A key whose form is empty is lengthened as a taken one would be; whether it is taken
        // is only known when all runs are merged.
        Entry entry{ComparisonForm(key), key, {recNo}};
        while (entry.Form.isEmpty()) {
            entry.Text += " #" + QByteArray::number(recNo);
            entry.Form = ComparisonForm(entry.Text);
        }
        held_ += kEntryCost + entry.Form.size() * 2 + entry.Text.size() + 4;
        entries_.push_back(std::move(entry));
        return;
    }
    QString form = ComparisonForm(key);
    if (form.isEmpty())
        return;
    const auto it = byForm_.constFind(form);
    if (it == byForm_.cend()) {
        held_ += kEntryCost + form.size() * 2 + key.size() + 4;
        byForm_.insert(form, static_cast<qsizetype>(entries_.size()));
        entries_.push_back(Entry{std::move(form), key, {recNo}});
        return;
    }
    std::vector<qint32>& records = entries_[static_cast<size_t>(*it)].Records;
    if (records.back() != recNo) {
        const size_t capacity = records.capacity();
        records.push_back(recNo);
        held_ += static_cast<qint64>(records.capacity() - capacity) * 4;
    }
}

std::vector<qsizetype> IndexRuns::sortedEntries() const {
    std::vector<qsizetype> order(entries_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<qsizetype>(i);
    // Stable: a unique index's equal forms stay in record order.
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        return entries_[static_cast<size_t>(a)].Form < entries_[static_cast<size_t>(b)].Form;
    });
    return order;
}

bool IndexRuns::Spill() {
    if (entries_.empty())
        return false;
    const std::vector<qsizetype> order = sortedEntries();
    RunWriter run;
    const QString path = nextRunName();
    if (run.Open(path))
        return run.Fail(kSpill);
    runs_.append(path);
    QByteArray form;
    for (const qsizetype i : order) {
        const Entry& e = entries_[static_cast<size_t>(i)];
        form.clear();
        putForm(form, e.Form);
        if (run.Put(form, e.Text, recordBytes(e.Records)))
            return run.Fail(kSpill);
    }
    if (run.Close())
        return run.Fail(kSpill);
    entries_.clear();
    byForm_.clear();
    held_ = 0;
    return false;
}

bool IndexRuns::reduceRuns(QStringList& runs, qsizetype most, qint64 memory) {
    // Runs are merged in neighbouring groups, so that equal forms keep the order of their runs.
    while (runs.size() > most) {
        QStringList merged;
        for (qsizetype first = 0; first < runs.size(); first += most) {
            const QStringList group = runs.mid(first, most);
            if (group.size() == 1) {
                merged.append(group);
                continue;
            }
            Merge merge;
            RunWriter out;
            const QString path = nextRunName();
            if (mergeInto(merge, group, out, path, memory))
                return true;
            merged.append(path);
            runs_.append(path);
            while (!merge.AtEnd()) {
                const RunReader& top = merge.Top();
                if (out.Put(top.Form, top.Text, top.Records))
                    return out.Fail(kWrite);
                // A run that cannot be read has said so.
                if (merge.Pop())
                    return true;
            }
            if (out.Close())
                return out.Fail(kWrite);
            removeRuns(group);
            for (const QString& run : group)
                runs_.removeOne(run);
        }
        runs = merged;
    }
    return false;
}

bool IndexRuns::Write(const QString& indexPath, qint32 version, qint64 memory) {
    const bool failed =
        unique_ ? writeUnique(indexPath, version, memory) : writeKeys(indexPath, version, memory);
    removeRuns(runs_);
    runs_.clear();
    return failed && PassOn(kWrite);
}

bool IndexRuns::writeKeys(const QString& indexPath, qint32 version, qint64 memory) {
    if (runs_.isEmpty()) {
        // All in memory: no run to write and read back.
        CatalogWriter::IndexWriter index;
        if (index.Open(indexPath, version))
            return true;
        for (const qsizetype i : sortedEntries()) {
            const Entry& e = entries_[static_cast<size_t>(i)];
            if (index.StartKey(e.Text) || index.AddOccurrences(recordBytes(e.Records)) ||
                index.EndKey())
                return true;
        }
        if (index.Finish())
            return true;
        keys_ = index.Keys();
        entries_.clear();
        byForm_.clear();
        held_ = 0;
        return false;
    }
    if (Spill())
        return true;
    QStringList runs = runs_;
    if (reduceRuns(runs, std::max<qint64>(2, memory / kLeastBuffer / 2), memory))
        return true;
    Merge merge;
    CatalogWriter::IndexWriter index;
    if (merge.Open(runs, memory) || index.Open(indexPath, version))
        return true;
    QByteArray form;
    while (!merge.AtEnd()) {
        // The earliest run's text, then the records of every run in run order.
        form = merge.Top().Form.toByteArray();
        if (index.StartKey(merge.Top().Text))
            return true;
        while (!merge.AtEnd() && merge.Top().Form == QByteArrayView(form)) {
            if (index.AddOccurrences(merge.Top().Records) || merge.Pop())
                return true;
        }
        if (index.EndKey())
            return true;
    }
    if (index.Finish())
        return true;
    keys_ = index.Keys();
    return false;
}

bool IndexRuns::writeUnique(const QString& indexPath, qint32 version, qint64 memory) {
    // Each record takes its key unless an earlier record holds the same form; then " #" and its
    // number are appended and it tries again. Rounds of merges settle this: the keys held so far
    // (one run, sorted) meet the keys asked for (sorted runs); of each form the lowest record
    // keeps it, and the others ask again, lengthened, in the next round. The lowest record wins
    // whatever the round, so the outcome is that of taking the records one by one.
    if (Spill())
        return true;
    const qsizetype most = std::max<qint64>(3, memory / kLeastBuffer / 2);
    QStringList asked = runs_;
    QString held;
    qint32 round = 0;
    while (!asked.isEmpty()) {
        IndexRuns next(folder_, name_ + QStringLiteral(".r") + QString::number(++round), true);
        if (reduceRuns(asked, most - 1, memory))
            return true;
        QStringList inputs = asked;
        if (!held.isEmpty())
            inputs.prepend(held);
        Merge merge;
        RunWriter out;
        const QString path = nextRunName();
        if (mergeInto(merge, inputs, out, path, memory))
            return true;
        runs_.append(path);
        QByteArray form;
        QByteArray text;
        qint32 best = 0;
        const auto lose = [&](QByteArrayView loserText, qint32 recNo) {
            next.Add(loserText.toByteArray() + " #" + QByteArray::number(recNo), recNo);
            return next.Held() > memory / 2 && next.Spill();
        };
        while (!merge.AtEnd()) {
            form = merge.Top().Form.toByteArray();
            text = merge.Top().Text.toByteArray();
            best = qFromLittleEndian<qint32>(merge.Top().Records.data());
            if (merge.Pop())
                return true;
            while (!merge.AtEnd() && merge.Top().Form == QByteArrayView(form)) {
                const qint32 recNo = qFromLittleEndian<qint32>(merge.Top().Records.data());
                if (recNo < best) {
                    if (lose(text, best))
                        return true;
                    text = merge.Top().Text.toByteArray();
                    best = recNo;
                } else if (lose(merge.Top().Text, recNo)) {
                    return true;
                }
                if (merge.Pop())
                    return true;
            }
            if (out.Put(form, text, numberBytes(best)))
                return out.Fail(kWrite);
        }
        if (out.Close())
            return out.Fail(kWrite);
        // Its own failure is told by the spill.
        if (next.Spill())
            return true;
        removeRuns(inputs);
        for (const QString& input : inputs)
            runs_.removeOne(input);
        held = path;
        asked = next.runs_;
        runs_ += next.runs_;
        next.runs_.clear();
    }
    // The held keys are the index.
    Merge merge;
    CatalogWriter::IndexWriter index;
    if (merge.Open(held.isEmpty() ? QStringList() : QStringList{held}, memory) ||
        index.Open(indexPath, version))
        return true;
    while (!merge.AtEnd()) {
        if (index.StartKey(merge.Top().Text) || index.AddOccurrences(merge.Top().Records) ||
            index.EndKey() || merge.Pop())
            return true;
    }
    if (index.Finish())
        return true;
    keys_ = index.Keys();
    return false;
}

}  // namespace MkCatalog
