#include "tools/qrserve/ServerLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Addresses remembered at most: past it those with nothing held are forgotten, and then all.
constexpr qsizetype kMostAddresses = 4096;
// How often a client's repeated failure is counted in the log while it goes on.
constexpr qint64 kRepeatLogMs = 60000;
// What of a line is written at most: a request's words can be long.
constexpr qsizetype kMostLine = 2000;

// The characters a line shows as "?": every control character (C0, DEL, C1, U+0085 among them),
// the line and paragraph separators, which a reader of the log takes for line breaks, and every
// format character (the marks that reorder text on screen, U+202E, U+2066 and the rest; the
// invisible joiners and tags), by which a request could make a line read otherwise than it was
// written. A half of a surrogate pair alone is none of a character's.
bool shownAsQuestion(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

// The line's bytes cut to `most` (a line's end included), at a character's start.
void cutLine(QByteArray& bytes, qint64 most) {
    if (bytes.size() <= most)
        return;
    bytes.truncate(most - 1);
    // UTF-8: a character's continuation bytes are 10xxxxxx, its first one 11xxxxxx.
    while (!bytes.isEmpty() && (static_cast<quint8>(bytes.back()) & 0xC0) == 0x80)
        bytes.chop(1);
    if (!bytes.isEmpty() && static_cast<quint8>(bytes.back()) >= 0xC0)
        bytes.chop(1);
    bytes += '\n';
}

// Set while this thread writes the log: a warning of the toolkit raised meanwhile, which comes
// back through the log, is dropped rather than taking the lock again.
thread_local bool inLog = false;

class Inside final {
public:
    Inside() : was_(inLog) { inLog = true; }
    ~Inside() { inLog = was_; }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
    bool Again() const { return was_; }

private:
    bool was_;
};

}  // namespace

void ServerLog::Budget::Refill(qint64 now, qint32 burst, qint64 refillMs) {
    if (Tokens < 0)
        Tokens = burst;
    else if (now > RefilledMs && refillMs > 0)
        Tokens = std::min<double>(
            burst, Tokens + static_cast<double>(now - RefilledMs) / static_cast<double>(refillMs));
    RefilledMs = now;
}

ServerLog::~ServerLog() {
    Flush();
}

bool ServerLog::Open(const QString& path, qint64 maxBytes, qint32 keep, QString& error) {
    const std::lock_guard<std::mutex> hold(mutex_);
    file_.close();
    file_.setFileName(path);
    // Unbuffered: a line the disk has no room for is known at once and kept nowhere, rather than
    // held in memory and written past the file's bound once there is room again.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error = file_.errorString();
        return true;
    }
    size_ = file_.size();
    path_ = path;
    maxBytes_ = maxBytes;
    keep_ = std::max(keep, 0);
    return false;
}

qint64 ServerLog::now() const {
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString ServerLog::Line(const QString& who, const QString& text) {
    QString line = QStringLiteral("qrserve: %1: %2").arg(who, text);
    if (line.size() > kMostLine)
        line = line.left(kMostLine) + QStringLiteral("…");
    // By characters, not UTF-16 units: the format characters past U+FFFF (the tags) are pairs.
    QString shown;
    shown.reserve(line.size());
    for (qsizetype at = 0; at < line.size();) {
        const char32_t c = line.at(at).isHighSurrogate() && at + 1 < line.size() &&
                                   line.at(at + 1).isLowSurrogate()
                               ? QChar::surrogateToUcs4(line.at(at), line.at(at + 1))
                               : line.at(at).unicode();
        const qsizetype units = c > 0xFFFF ? 2 : 1;
        if (shownAsQuestion(c))
            shown += u'?';
        else
            shown += QStringView(line).mid(at, units);
        at += units;
    }
    return shown;
}

void ServerLog::write(const QString& line) {
    QByteArray bytes = line.toLocal8Bit() + '\n';
    if (!file_.isOpen()) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        return;
    }
    // No line is larger than a file may be.
    if (maxBytes_ > 0)
        cutLine(bytes, maxBytes_);
    if (maxBytes_ > 0 && size_ > 0 && size_ + bytes.size() > maxBytes_) {
        file_.close();
        const auto numbered = [this](qint32 n) {
            return path_ + QLatin1Char('.') + QString::number(n);
        };
        if (keep_ > 0) {
            QFile::remove(numbered(keep_));
            for (qint32 n = keep_ - 1; n >= 1; --n)
                QFile::rename(numbered(n), numbered(n + 1));
            QFile::rename(path_, numbered(1));
        }
        size_ = 0;
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            // Nowhere else to write: the operator still reads it on standard error.
            std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
            return;
        }
    }
    const qint64 wrote = file_.write(bytes);
    if (wrote == bytes.size()) {
        size_ += wrote;
        return;
    }
    // The disk is full, or the file may grow no more: what went in of the line comes out again,
    // so that the file holds whole lines within its bound, and the line goes where the operator
    // still reads it.
    (void)file_.resize(size_);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

ServerLog::Address& ServerLog::addressOf(const QString& address, qint64 now) {
    auto found = addresses_.find(address);
    if (found != addresses_.end())
        return *found;
    if (addresses_.size() >= kMostAddresses) {
        // Those whose budget is whole again and that hold nothing go first; a flood of new
        // addresses still meets the total's budget.
        for (auto it = addresses_.begin(); it != addresses_.end();) {
            it->Events.Refill(now, bounds_.EventBurst, bounds_.EventRefillMs);
            it->Failures.Refill(now, bounds_.FailureBurst, bounds_.FailureRefillMs);
            if (it->Events.Tokens >= bounds_.EventBurst &&
                it->Failures.Tokens >= bounds_.FailureBurst && it->Repeats == 0 && it->LeftOut == 0)
                it = addresses_.erase(it);
            else
                ++it;
        }
        // The count of lines left out stays whole: only who left out the most may be lost.
        if (addresses_.size() >= kMostAddresses)
            addresses_.clear();
    }
    Address fresh;
    fresh.Key = address;
    return *addresses_.insert(address, fresh);
}

bool ServerLog::allowed(Address& address, bool failure, qint64 now) {
    Budget& own = failure ? address.Failures : address.Events;
    own.Refill(now, failure ? bounds_.FailureBurst : bounds_.EventBurst,
               failure ? bounds_.FailureRefillMs : bounds_.EventRefillMs);
    total_.Refill(now, bounds_.TotalBurst, bounds_.TotalRefillMs);
    if (own.Tokens >= 1 && total_.Tokens >= 1) {
        own.Tokens -= 1;
        total_.Tokens -= 1;
        return true;
    }
    if (address.LeftOut++ == 0)
        ++leftOutAddresses_;
    ++leftOut_;
    if (address.LeftOut > mostLeftOut_) {
        mostLeftOut_ = address.LeftOut;
        mostFrom_ = address.Key;
    }
    return false;
}

void ServerLog::summary(qint64 now, bool force) {
    if (leftOut_ == 0 || (!force && summaryMs_ != 0 && now - summaryMs_ < bounds_.SummaryMs))
        return;
    for (Address& address : addresses_)
        address.LeftOut = 0;
    write(Line(QStringLiteral("log"),
               QStringLiteral("%1 lines of clients left out, from %2 addresses, the most from %3 "
                              "(%4)")
                   .arg(QString::number(leftOut_), QString::number(leftOutAddresses_), mostFrom_,
                        QString::number(mostLeftOut_))));
    leftOutAddresses_ = 0;
    mostLeftOut_ = 0;
    mostFrom_.clear();
    leftOut_ = 0;
    summaryMs_ = now;
}

void ServerLog::clientLine(Address& address, bool failure, const QString& who, const QString& text,
                           qint64 now) {
    if (allowed(address, failure, now))
        write(Line(who, text));
}

void ServerLog::repeatsLine(Address& address, qint64 now) {
    if (address.Repeats > 0)
        clientLine(address, true, address.Who,
                   QStringLiteral("the same failure %1 more times: %2")
                       .arg(QString::number(address.Repeats), address.Text),
                   now);
    address.Repeats = 0;
    address.RepeatsToldMs = now;
}

void ServerLog::Client(const QString& address, const QString& who, const QString& text) {
    entry(address, who, text, false);
}

void ServerLog::Failed(const QString& address, const QString& who, const QString& text) {
    entry(address, who, text, true);
}

void ServerLog::entry(const QString& address, const QString& who, const QString& text,
                      bool failure) {
    const Inside inside;
    if (inside.Again())
        return;
    const std::lock_guard<std::mutex> hold(mutex_);
    const qint64 at = now();
    summary(at, false);
    Address& client = addressOf(address, at);
    if (!failure) {
        clientLine(client, false, who, text, at);
        return;
    }
    if (!client.Text.isEmpty() && client.Text == text) {
        ++client.Repeats;
        client.Who = who;
        if (at - client.RepeatsToldMs >= kRepeatLogMs)
            repeatsLine(client, at);
        return;
    }
    repeatsLine(client, at);
    clientLine(client, true, who, text, at);
    client.Who = who;
    client.Text = text;
    client.RepeatsToldMs = at;
}

void ServerLog::Ended(const QString& address) {
    const Inside inside;
    if (inside.Again())
        return;
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto found = addresses_.find(address);
    if (found == addresses_.end())
        return;
    // Its budget stays: a client that closes and opens again begins with what it had left.
    repeatsLine(*found, now());
    found->Text.clear();
}

void ServerLog::Tick() {
    const Inside inside;
    if (inside.Again())
        return;
    const std::lock_guard<std::mutex> hold(mutex_);
    summary(now(), false);
}

void ServerLog::Flush() {
    const Inside inside;
    if (inside.Again())
        return;
    const std::lock_guard<std::mutex> hold(mutex_);
    const qint64 at = now();
    for (Address& address : addresses_) {
        if (address.Repeats > 0)
            write(Line(address.Who, QStringLiteral("the same failure %1 more times: %2")
                                        .arg(QString::number(address.Repeats), address.Text)));
        address.Repeats = 0;
        address.Text.clear();
    }
    summary(at, true);
    if (file_.isOpen())
        file_.flush();
}
