#include "tools/mkcatalog/CatalogBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "client/database/CatalogErrors.h"
#include "client/database/CatalogGeneration.h"
#include "client/database/CatalogWriter.h"
#include "client/marclayout/FieldCodes.h"
#include "client/marclayout/FieldLayout.h"
#include "tools/mkcatalog/IndexRuns.h"
#include "tools/mkcatalog/Iso2709Reader.h"
#include "tools/mkcatalog/Unimarc.h"

namespace MkCatalog {
namespace {

using CatalogErrors::Fail;
using CatalogErrors::FailAccessPath;
using CatalogErrors::PassOn;

const QString kBegin = QStringLiteral("CatalogBuilder.Begin");
const QString kAddFile = QStringLiteral("CatalogBuilder.AddFile");
const QString kAddData = QStringLiteral("CatalogBuilder.AddData");
const QString kFinish = QStringLiteral("CatalogBuilder.Finish");

// The share of the memory that the index runs hold before they go to files; the rest is for the
// program, the input being read and the record being built.
constexpr qint64 kRunShare = 2;
// A mapped input gives back the pages already read every so many bytes.
constexpr qint64 kReleaseEvery = qint64{4} << 20;

// The beginning of the names of the build's own folders and links in the output folder (the link
// to the current catalogue's folder is the readers' CatalogGeneration::kCurrentLink).
constexpr const char* kOwnPrefix = ".mkcatalog-";

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The target of link `path`, "" when it is none.
QByteArray linkTarget(const QByteArray& path) {
    QByteArray target(4096, '\0');
    const ssize_t size = ::readlink(path.constData(), target.data(), target.size());
    if (size < 0 || size >= target.size())
        return {};
    target.truncate(size);
    return target;
}

// Makes `name` in `folder` a link to `target` in one step: a new link under a name of the build
// is renamed onto it. 0, or the error number of the system call that failed.
int replaceLink(const QByteArray& folder, const QByteArray& name, const QByteArray& target) {
    QByteArray temp = folder + '/' + kOwnPrefix + "link-XXXXXX";
    // A free name: mkstemp makes it a file, which the link then takes the place of.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(temp.constData());
    if (::symlink(target.constData(), temp.constData()) != 0)
        return errno;
    if (::rename(temp.constData(), (folder + '/' + name).constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return error;
    }
    return 0;
}

// Writes what the system holds of a file or folder to the disk; a failure costs only safety
// against a power loss, so it is not one.
void syncPath(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

struct CatalogBuilder::State {
    // The output folder, locked for the build: one build at a time swaps and cleans up.
    int lock = -1;
    CatalogWriter::RecordTableWriter table;
    std::unique_ptr<QTemporaryDir> staging;
    std::vector<std::unique_ptr<IndexRuns>> indexes;
    // The folders the build made for its output, the deepest first: a build that fails takes
    // them back while they are empty, so a first build leaves no empty catalogue folder.
    std::vector<QByteArray> madeFolders;
    bool built = false;
    Iso2709Reader reader;
    TextDecoder decoder;
    RecordKeys keys;
    bool open = false;
};

CatalogBuilder::CatalogBuilder(BuildOptions options)
    : options_(std::move(options)), state_(std::make_unique<State>()) {}

CatalogBuilder::~CatalogBuilder() {
    // The staging folder goes first: the lock guards it from the clean-up of a build waiting.
    state_->staging.reset();
    if (state_->lock >= 0)
        ::close(state_->lock);
    if (!state_->built) {
        for (const QByteArray& folder : state_->madeFolders)
            (void)::rmdir(folder.constData());
    }
}

QString CatalogBuilder::TableName() const {
    return QDir(options_.OutputFolder).filePath(options_.FilePrefix + options_.TableCode);
}

QString CatalogBuilder::IndexPath(int index) const {
    return QDir(options_.OutputFolder).filePath(fileName(index, QLatin1Char('I')));
}

QString CatalogBuilder::fileName(int index, QChar kind) const {
    return options_.FilePrefix + QLatin1Char('_') + kind + QLatin1Char('.') +
           QLatin1String(kIndexes[static_cast<size_t>(index)].Code);
}

bool CatalogBuilder::interrupted(const QString& source) const {
    if (options_.Interrupted == nullptr || *options_.Interrupted == 0)
        return false;
    return Fail(source, 18,
                QStringLiteral("User interrupt occurred: the catalogue is left as it was."));
}

bool CatalogBuilder::Begin() {
    State& s = *state_;
    // The folders missing on the way to the output, which mkpath makes.
    for (QString folder = QDir(options_.OutputFolder).absolutePath();
         folder != QDir::rootPath() && !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
         folder = QFileInfo(folder).absolutePath())
        s.madeFolders.push_back(native(folder));
    if (!QDir().mkpath(options_.OutputFolder))
        return FailAccessPath(kBegin, options_.OutputFolder, errno);
    // The new catalogue and its runs stay apart until it is whole.
    if (s.lock < 0) {
        s.lock =
            ::open(native(options_.OutputFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (s.lock < 0 || ::flock(s.lock, LOCK_EX) != 0)
            return FailAccessPath(kBegin, options_.OutputFolder, errno);
    }
    removeLeftovers();
    s.staging = std::make_unique<QTemporaryDir>(
        QDir(options_.OutputFolder).filePath(QLatin1String(kOwnPrefix) + QStringLiteral("XXXXXX")));
    if (!s.staging->isValid())
        return CatalogErrors::FailAccessReason(kBegin, options_.OutputFolder,
                                               s.staging->errorString());
    const QString staging = s.staging->path();
    s.indexes.clear();
    for (int index = 0; index < kIndexCount; ++index)
        s.indexes.push_back(std::make_unique<IndexRuns>(
            staging, QLatin1String(kIndexes[static_cast<size_t>(index)].Code),
            index == RecordList));
    if (s.table.Open(QDir(staging).filePath(options_.FilePrefix + options_.TableCode),
                     options_.Layout))
        return PassOn(kBegin);
    s.open = true;
    return false;
}

bool CatalogBuilder::AddFile(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir())
        return Fail(kAddFile, 75,
                    QStringLiteral("%1 is a folder, not a file of records").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return Fail(kAddFile, QFileInfo::exists(path) ? 75 : 53,
                    QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    // Mapped when the system allows it: inputs of a hundred thousand records need no copy.
    QByteArray data;
    uchar* map = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (map != nullptr)
        data = QByteArray::fromRawData(reinterpret_cast<const char*>(map), file.size());
    else
        data = file.readAll();
    if (data.size() != file.size())
        return Fail(kAddFile, 57, QStringLiteral("Device I/O error: %1").arg(path));
    if (addRecords(data, QFileInfo(path).fileName(), map != nullptr))
        return PassOn(kAddFile);
    return false;
}

bool CatalogBuilder::AddData(const QByteArray& data, const QString& source) {
    return addRecords(data, source, false);
}

bool CatalogBuilder::addRecords(const QByteArray& data, const QString& source, bool mapped) {
    if (!state_->open)
        return Fail(kAddData, 91, QStringLiteral("The catalogue has not been begun."));
    State& s = *state_;
    s.reader.SetData(data);
    MarcRecord raw;
    MarcRecord stored;
    QString reason;
    qint64 offset = 0;
    qint64 number = 0;
    const auto reject = [&]() {
        ++summary_.Rejected;
        if (summary_.Rejections.size() < BuildSummary::kMaxListed)
            summary_.Rejections.push_back({source, number, offset, reason});
    };
    // The pages of a mapped input that were read count as the program's memory until they are
    // given back.
    const qint64 page = sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<quintptr>(data.constData());
    qint64 released = 0;
    const auto release = [&](qint64 upTo) {
        const qint64 start = ((static_cast<qint64>(base) + released + page - 1) / page) * page;
        const qint64 end = ((static_cast<qint64>(base) + upTo) / page) * page;
        if (end > start)
            madvise(reinterpret_cast<void*>(start), static_cast<size_t>(end - start),
                    MADV_DONTNEED);
        released = upTo;
    };
    const qint64 runMemory = std::max<qint64>(options_.Memory / kRunShare, 1);
    for (;;) {
        const Iso2709Reader::Status status = s.reader.Next(raw, reason, offset);
        if (status == Iso2709Reader::Status::End)
            break;
        ++number;
        ++summary_.Read;
        if (interrupted(kAddData))
            return true;
        if (mapped && s.reader.Position() - released >= kReleaseEvery)
            release(s.reader.Position());
        if (options_.Progress && options_.ProgressEvery > 0 &&
            summary_.Read % options_.ProgressEvery == 0)
            options_.Progress(summary_.Read, s.reader.Position(), s.reader.Size());
        if (status == Iso2709Reader::Status::Rejected) {
            reject();
            continue;
        }
        reason = CheckUnimarc(raw);
        // The counts of a refused record's text are not kept.
        TextCounts counts;
        if (reason.isEmpty())
            reason = s.decoder.ToStored(raw, stored, counts);
        if (!reason.isEmpty()) {
            reject();
            continue;
        }
        if (s.table.Count() >= kMaxRecords)
            return Fail(
                kAddData, 6,
                QStringLiteral("Overflow: a catalogue holds at most %1 records.").arg(kMaxRecords));
        const FieldArray fields = BuildFieldArray(stored);
        if (s.table.Append(fields, static_cast<qint32>(fields.size() - 1)))
            return PassOn(kAddData);
        summary_.Text.Add(counts);
        if (counts.LeftOut > 0) {
            ++summary_.RecordsLeftOut;
            if (summary_.LeftOut.size() < BuildSummary::kMaxListed)
                summary_.LeftOut.push_back({source, number, counts.LeftOut});
        }
        ++summary_.Written;

        const qint32 recNo = s.table.Count();
        ExtractKeys(fields, s.keys);
        for (int index = 0; index < kIndexCount; ++index) {
            if (index == RecordList)
                continue;
            for (const QByteArray& key : s.keys[static_cast<size_t>(index)])
                s.indexes[static_cast<size_t>(index)]->Add(key, recNo);
        }
        const MarcField* id = stored.Find("001");
        s.indexes[RecordList]->Add(RecordListKey(s.keys[RecordList].front(),
                                                 id != nullptr ? id->Data.trimmed() : "", recNo),
                                   recNo);
        // Runs go to files between records, never within one.
        qint64 held = 0;
        for (const std::unique_ptr<IndexRuns>& index : s.indexes)
            held += index->Held();
        if (held > runMemory) {
            for (const std::unique_ptr<IndexRuns>& index : s.indexes)
                if (index->Spill())
                    return PassOn(kAddData);
        }
    }
    if (options_.Progress)
        options_.Progress(summary_.Read, s.reader.Size(), s.reader.Size());
    s.reader.SetData({});
    if (mapped)
        release(data.size());
    return false;
}

bool CatalogBuilder::Finish() {
    if (!state_->open)
        return Fail(kFinish, 91, QStringLiteral("The catalogue has not been begun."));
    State& s = *state_;
    s.open = false;
    // Whatever happens below, a failed build leaves nothing of itself.
    const std::unique_ptr<QTemporaryDir> staging = std::move(s.staging);
    if (summary_.Written == 0)
        return Fail(kFinish, 5,
                    QStringLiteral("No record was written: the catalogue is left as it was."));
    for (int index = 0; index < kIndexCount; ++index) {
        IndexRuns& runs = *s.indexes[static_cast<size_t>(index)];
        if (interrupted(kFinish) ||
            runs.Write(QDir(staging->path()).filePath(fileName(index, QLatin1Char('I'))),
                       options_.Layout.Version, options_.Memory / kRunShare))
            return PassOn(kFinish);
        summary_.Keys[static_cast<size_t>(index)] = runs.Keys();
    }
    s.indexes.clear();
    if (s.table.Finish() || interrupted(kFinish))
        return PassOn(kFinish);
    if (moveIn(staging->path()))
        return PassOn(kFinish);
    // The folder is the catalogue now.
    staging->setAutoRemove(false);
    s.built = true;
    return false;
}

void CatalogBuilder::removeLeftovers() const {
    const QDir out(options_.OutputFolder);
    const QByteArray current =
        linkTarget(native(out.filePath(QLatin1String(CatalogGeneration::kCurrentLink))));
    for (const QString& name :
         out.entryList(QStringList{QLatin1String(kOwnPrefix) + u'*'},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (native(name) == current)
            continue;
        const QByteArray path = native(out.filePath(name));
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            (void)QDir(out.filePath(name)).removeRecursively();
        else
            ::unlink(path.constData());
    }
}

bool CatalogBuilder::moveIn(const QString& folder) const {
    const QString table = options_.FilePrefix + options_.TableCode;
    QStringList names{RecordTable::RecordFile(table), RecordTable::AddressFile(table)};
    for (int index = 0; index < kIndexCount; ++index)
        names << fileName(index, QLatin1Char('L')) << fileName(index, QLatin1Char('I'));
    const QByteArray out = native(QDir(options_.OutputFolder).absolutePath());
    const QByteArray current(CatalogGeneration::kCurrentLink);
    int step = 0;
    const auto next = [&] {
        if (options_.SwapStep)
            options_.SwapStep(step++);
    };
    // `error` is read at the failing call, as the argument is.
    const auto failed = [&](const QByteArray& path, int error) {
        return FailAccessPath(kFinish, QFile::decodeName(path), error);
    };
    // Signals that would end the program wait until the swap is done, so that no clean-up of
    // theirs meets it half-way (a kill leaves it where it is, which the steps allow for).
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    const struct Unblock {
        sigset_t& mask;
        ~Unblock() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } unblock{before};

    // The catalogue's folders are open to whom the output folder is (a temporary folder is
    // its owner's only).
    struct stat outStat {};
    const mode_t folderMode =
        ::stat(out.constData(), &outStat) == 0 ? outStat.st_mode & 07777 : mode_t{0755};
    (void)::chmod(native(folder).constData(), folderMode);
    // The new files reach the disk before anything points at them.
    for (const QString& name : names)
        syncPath(native(QDir(folder).filePath(name)));
    syncPath(native(folder));

    // 1. A folder of plain files (a catalogue from before the links, a copy made by following
    // them, or none): its files go into a folder of their own under second names, and ".catalog"
    // points at it, so that each name still reaches the old file through the links made next.
    const QByteArray currentPath = out + '/' + current;
    QByteArray previous = linkTarget(currentPath);
    if (previous.isEmpty()) {
        next();
        QByteArray old = out + '/' + kOwnPrefix + "XXXXXX";
        if (::mkdtemp(old.data()) == nullptr)
            return failed(old, errno);
        // Until ".catalog" names it, the folder is the build's own: a failure takes it away.
        struct Scratch {
            QByteArray path;
            ~Scratch() {
                if (!path.isEmpty())
                    (void)QDir(QFile::decodeName(path)).removeRecursively();
            }
        } scratch{old};
        (void)::chmod(old.constData(), folderMode);
        for (const QString& name : names) {
            next();
            const QByteArray from = out + '/' + native(name);
            struct stat st {};
            if (::lstat(from.constData(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            if (::link(from.constData(), (old + '/' + native(name)).constData()) != 0)
                return failed(from, errno);
        }
        syncPath(old);
        next();
        // A copy made with `cp -rL` has a folder ".catalog", which no link can replace: it goes
        // aside (readers of such a folder read its plain files, not that folder).
        QByteArray aside;
        struct stat currentStat {};
        if (::lstat(currentPath.constData(), &currentStat) == 0 && S_ISDIR(currentStat.st_mode)) {
            aside = out + '/' + kOwnPrefix + "XXXXXX";
            if (::mkdtemp(aside.data()) == nullptr)
                return failed(aside, errno);
            if (::rename(currentPath.constData(), aside.constData()) != 0) {
                const int error = errno;
                ::rmdir(aside.constData());
                return failed(currentPath, error);
            }
        }
        previous = old.mid(old.lastIndexOf('/') + 1);
        if (const int error = replaceLink(out, current, previous)) {
            if (!aside.isEmpty())
                (void)::rename(aside.constData(), currentPath.constData());
            return failed(currentPath, error);
        }
        scratch.path.clear();
        if (!aside.isEmpty())
            (void)QDir(QFile::decodeName(aside)).removeRecursively();
    }
    // 2. Each name becomes a link through ".catalog" (a name that is a folder stops the build
    // here, with the old catalogue whole).
    for (const QString& name : names) {
        const QByteArray target = current + '/' + native(name);
        const QByteArray path = out + '/' + native(name);
        if (linkTarget(path) == target)
            continue;
        next();
        if (const int error = replaceLink(out, native(name), target))
            return failed(path, error);
    }
    syncPath(out);
    // 3. The swap.
    next();
    if (const int error = replaceLink(out, current, native(QFileInfo(folder).fileName())))
        return failed(currentPath, error);
    syncPath(out);
    // 4. The old catalogue's folder goes (a build after a kill here removes it).
    next();
    if (previous.startsWith(kOwnPrefix))
        (void)QDir(QFile::decodeName(out + '/' + previous)).removeRecursively();
    return false;
}

}  // namespace MkCatalog
