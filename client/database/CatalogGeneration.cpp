/*
 * Turns the path of a catalogue file into the path to open, so that a session stays with one
 * generation while rebuilds go on. Resolve asks the calling thread's pins for the folder's
 * generation, pins the current one when there is none, and answers with the file in that
 * generation's folder or, when it is gone from there, with a descriptor that Hold kept. The pin
 * sets and the table of held files each have a mutex; which pin set is in force is a matter of
 * each thread.
 */
#include "client/database/CatalogGeneration.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <utility>

#include "platform/rtx/ErrorNumbers.h"

namespace {

// Null means that the program's set applies. The pointer owns nothing, so a set must outlive the
// Use that put it here.
thread_local CatalogPins* activePins = nullptr;

// The target of link `path`; "" when it is none.
QByteArray linkTargetOf(const QByteArray& path) {
    QByteArray target(4096, '\0');
    const ssize_t size = ::readlink(path.constData(), target.data(), target.size());
    // readlink cuts a long target without an error, so a result that fills the whole buffer may be
    // incomplete and counts as no link.
    if (size <= 0 || size >= target.size())
        return {};
    target.truncate(size);
    return target;
}

// The files that Hold keeps open, by folder and generation, then by name.
struct HeldGeneration {
    std::map<QByteArray, int> files;
    // The descriptors belong to this object: erasing it from the table is what closes them.
    ~HeldGeneration() {
        for (const auto& [name, fd] : files)
            ::close(fd);
    }
};

struct HeldTable {
    std::mutex mutex;
    std::map<std::pair<QString, QString>, std::unique_ptr<HeldGeneration>> generations;
};

HeldTable& held() {
    static HeldTable table;
    return table;
}

// The descriptor's path of `name` in a held generation; "" when that generation or file is not
// held.
QString heldPath(const QString& folder, const QString& generation, const QByteArray& name) {
    HeldTable& table = held();
    const std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.generations.find({folder, generation});
    if (found == table.generations.end())
        return {};
    const auto file = found->second->files.find(name);
    if (file == found->second->files.end())
        return {};
    // Opening this path reaches the file even after its name is removed. It is only text and keeps
    // nothing open, so it must be opened before Release closes the descriptor.
    return QStringLiteral("/proc/self/fd/%1").arg(file->second);
}

}  // namespace

bool CatalogPins::Find(const QString& folder, QString& generation) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pins_.constFind(folder);
    // An empty generation that was pinned is still found: "" with true means plain files, false
    // means no pin.
    if (found == pins_.constEnd())
        return false;
    generation = *found;
    return true;
}

void CatalogPins::Pin(const QString& folder, const QString& generation) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier pin of the folder, which the second attempt in Resolve relies on.
    pins_.insert(folder, generation);
}

void CatalogPins::Clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    pins_.clear();
}

CatalogPins& CatalogPins::Program() {
    static CatalogPins pins;
    return pins;
}

CatalogPins& CatalogPins::Active() {
    return activePins != nullptr ? *activePins : Program();
}

// Scopes nest: each remembers the set it displaced, so they must end in reverse order and on the
// thread that began them.
CatalogPins::Use::Use(CatalogPins& pins) : previous_(activePins) {
    activePins = &pins;
}

CatalogPins::Use::~Use() {
    activePins = previous_;
}

namespace CatalogGeneration {

QString Current(const QString& folder) {
    const QByteArray target =
        linkTargetOf(QFile::encodeName(QDir(folder).filePath(QLatin1String(kCurrentLink))));
    // A generation is a folder beside the link; a link that leads elsewhere names none.
    if (target.contains('/') || target == "." || target == "..")
        return {};
    return QFile::decodeName(target);
}

bool IsGenerationFile(const QString& path) {
    // The target is compared as text: for DEMO.dbr it must read exactly ".catalog/DEMO.dbr".
    // Whether that target exists plays no part.
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    return !name.isEmpty() &&
           linkTargetOf(QFile::encodeName(path)) == QByteArray(kCurrentLink) + '/' + name;
}

QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

qint32 Resolve(const QString& path, QString& resolved) {
    resolved = path;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray name = QFile::encodeName(info.fileName());
    // A file of a generation is a link "NAME -> .catalog/NAME"; anything else is read as it is
    // (a folder of plain files, or a name that is missing, which the open reports).
    const bool throughCurrent = IsGenerationFile(path);
    CatalogPins& pins = CatalogPins::Active();
    QString generation;
    bool pinnedNow = false;
    // The folder is pinned before the kind of file is looked at, so even a plain file fixes the
    // generation for the linked files opened after it.
    if (!pins.Find(folder, generation)) {
        generation = Current(folder);
        pins.Pin(folder, generation);
        pinnedNow = true;
    }
    if (!throughCurrent)
        return 0;
    // Pinned on plain files, a rebuild has since moved them into a generation it removed.
    for (int attempt = 0; !generation.isEmpty() && attempt < 2; ++attempt) {
        const QString own = QDir(folder).filePath(generation + u'/' + info.fileName());
        struct stat st {};
        // The generation's folder comes first; the held descriptors serve only once the file is no
        // longer there.
        if (::stat(QFile::encodeName(own).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            resolved = own;
            return 0;
        }
        resolved = heldPath(folder, generation, name);
        if (!resolved.isEmpty())
            return 0;
        // A rebuild between reading the link and the file: the session had read nothing yet.
        if (!pinnedNow)
            break;
        // The link is read once more, and only when the pin was made in this call. An older pin
        // may have files read under it, and moving it would mix two generations.
        generation = Current(folder);
        pins.Pin(folder, generation);
    }
    // Emptied so that a caller cannot open the link itself, which leads to whatever generation is
    // current.
    resolved.clear();
    return kErrCatalogRenewed;
}

QString Of(const QString& path) {
    const QString folder = FolderOf(path);
    CatalogPins& pins = CatalogPins::Active();
    QString generation;
    if (!pins.Find(folder, generation)) {
        generation = Current(folder);
        pins.Pin(folder, generation);
    }
    return generation;
}

bool Hold(const QString& folder, const QString& generation) {
    if (generation.isEmpty() || generation.contains(u'/'))
        return false;
    HeldTable& table = held();
    {
        // The lock covers only the lookup, so that reading the folder does not stall other
        // threads.
        const std::lock_guard<std::mutex> lock(table.mutex);
        if (table.generations.count({folder, generation}) != 0)
            return true;
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(generation));
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    // From here the stream owns dirFd and closedir closes it; only when fdopendir fails must it be
    // closed by hand.
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return false;
    }
    auto generationFiles = std::make_unique<HeldGeneration>();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        // Opened relative to the folder's descriptor, so that all the files come from the same
        // folder even if its name changes meanwhile. A symbolic link is refused and passed over.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            continue;
        }
        generationFiles->files.emplace(name, fd);
    }
    ::closedir(dir);
    const std::lock_guard<std::mutex> lock(table.mutex);
    // If another thread held the same generation in the meantime, its entry stays and the
    // descriptors opened here are closed with their object.
    table.generations.emplace(std::pair{folder, generation}, std::move(generationFiles));
    return true;
}

void Release(const QString& folder, const QString& generation) {
    // Declared before the lock, so destroyed after it: the files are closed once the mutex is free
    // again.
    std::unique_ptr<HeldGeneration> gone;
    HeldTable& table = held();
    const std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.generations.find({folder, generation});
    if (found == table.generations.end())
        return;
    gone = std::move(found->second);
    table.generations.erase(found);
}

bool Held(const QString& folder, const QString& generation) {
    HeldTable& table = held();
    const std::lock_guard<std::mutex> lock(table.mutex);
    return table.generations.count({folder, generation}) != 0;
}

QString RenewedText(const QString& folder, const QString& generation) {
    return QStringLiteral(
               "The catalogue in %1 was rebuilt since this session began reading it: "
               "its generation %2 is gone. Search again.")
        .arg(folder, generation.isEmpty() ? QStringLiteral("(plain files)") : generation);
}

}  // namespace CatalogGeneration
