/*
 * Turns credentials into printable text and back, encrypting them with libsodium's secretbox under
 * a key kept in a file of its own. CredentialEncode and CredentialDecode both find the key's path
 * through CredentialKeyFile and read the file afresh at each call, so a path given to
 * SetCredentialKeyFile holds from the next call on. Only encoding creates a key that does not
 * exist yet. The path is the state they share, kept behind a mutex. Failures push an error and
 * give true, with the output string left empty.
 */
#include "platform/rtx/UtilityCredentials.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <mutex>

#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/ProgramFolders.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"

namespace KxRtxOle::Utility {
namespace {

constexpr auto kPrefix = QLatin1StringView("SB1:");
constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
// Stops the build if kCredentialKeyBytes drifts from libsodium's key size, which readKey demands
// of the key file.
static_assert(kKeyBytes == kCredentialKeyBytes);
constexpr qsizetype kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacBytes = crypto_secretbox_MACBYTES;
// The URL alphabet without padding: the text after the prefix holds only letters, digits, '-' and
// '_'.
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

struct KeyPathState {
    std::mutex mutex;
    QString path;
};

// Built at the first call, so the path can be set or read even while other static objects are
// being initialised.
KeyPathState& keyPathState() {
    static KeyPathState s;
    return s;
}

// A `dllError` of 0 means that no system call failed, and the error's own field then keeps its
// default.
void fail(const char* procedure, const QString& description, qint32 dllError = 0) {
    ErrorArgs e;
    e.number = kErrGeneral;
    e.source = QStringLiteral("KxRtxOle.Utility.") + QLatin1String(procedure);
    e.description = description;
    if (dllError != 0)
        e.dllError = dllError;
    ErrorPush(e);
}

QString errnoText(int code) {
    return SystemErrorText(code);
}

// The key, wiped when it goes out of scope.
struct Key {
    // Left unset until readKey or createKey fills it. Copying is deleted so that the bytes stay in
    // the one object whose destructor wipes them.
    unsigned char bytes[kKeyBytes];
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// Plain text, wiped when it goes out of scope.
struct Secret {
    // Must not be shared with another QByteArray when this is destroyed: data() would then detach,
    // and the wipe would reach only the fresh copy.
    QByteArray bytes;
    ~Secret() {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

// Owns a descriptor, so that each early return closes it. The explicit close() is for a written
// file, where a failure to close must be reported rather than lost in the destructor.
class Fd final {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, giving the close's errno (0 when it went well).
    int close() {
        const int rc = ::close(fd_);
        // Given up even when the close fails, so that the destructor does not close the same
        // number again, which by then may belong to another open file.
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

bool sodiumReady(const char* procedure) {
    // sodium_init gives 1 when the library was already started, so only a negative result is a
    // failure. It runs once and its result is kept, but a failure is reported at each call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        fail(procedure, QCoreApplication::translate("UtilityCredentials",
                                                    "La libreria di cifratura non può partire."));
    return ready;
}

// Missing comes without a pushed error, because the caller decides what it means: CredentialEncode
// creates a key, CredentialDecode reports it. With Failed the error is already pushed.
enum class KeyLoad { Ok, Missing, Failed };

// Opens first and then checks the open descriptor, not the path, so that the checks and the bytes
// read concern the same file even if the path is replaced meanwhile.
KeyLoad readKey(const QString& path, Key& key, const char* procedure) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, since the calls that build the message may change errno.
        const int e = errno;
        if (e == ENOENT)
            return KeyLoad::Missing;
        fail(procedure,
             QCoreApplication::translate("UtilityCredentials",
                                         "Impossibile aprire il file della chiave %1: %2")
                 .arg(path, errnoText(e)),
             e);
        return KeyLoad::Failed;
    }
    Fd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        fail(procedure,
             QCoreApplication::translate("UtilityCredentials",
                                         "Impossibile leggere il file della chiave %1: %2")
                 .arg(path, errnoText(e)),
             e);
        return KeyLoad::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(procedure, QCoreApplication::translate("UtilityCredentials",
                                                    "Il file della chiave %1 non è un file.")
                            .arg(path));
        return KeyLoad::Failed;
    }
    // A key others can read protects nothing; one others can write could be swapped.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // The mask drops the file-type bits and base 8 gives the form that chmod takes: a file of
        // mode 0644 is shown as 644.
        fail(procedure, QCoreApplication::translate(
                            "UtilityCredentials",
                            "Il file della chiave %1 ha i permessi %2, aperti ad altri oltre al "
                            "proprietario: è rifiutato finché i suoi permessi non sono 0600.")
                            .arg(path, QString::number(st.st_mode & 07777, 8)));
        return KeyLoad::Failed;
    }
    if (st.st_size != static_cast<off_t>(kKeyBytes)) {
        fail(procedure, QCoreApplication::translate(
                            "UtilityCredentials",
                            "Il file della chiave %1 è danneggiato (%2 byte invece di %3).")
                            .arg(path, QString::number(st.st_size), QString::number(kKeyBytes)));
        return KeyLoad::Failed;
    }
    // A read may give fewer bytes than asked or be interrupted by a signal, so it is repeated from
    // where it stopped. A result of 0 means that the file became shorter after fstat; it has no
    // errno, hence the separate text.
    size_t done = 0;
    while (done < kKeyBytes) {
        const ssize_t n = ::read(fd, key.bytes + done, kKeyBytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : 0;
            fail(procedure,
                 QCoreApplication::translate("UtilityCredentials",
                                             "Impossibile leggere il file della chiave %1: %2")
                     .arg(path, e ? errnoText(e)
                                  : QCoreApplication::translate(
                                        "UtilityCredentials", "è più corto della sua dimensione.")),
                 e);
            return KeyLoad::Failed;
        }
        done += static_cast<size_t>(n);
    }
    return KeyLoad::Ok;
}

// Carries on after a partial write from the first byte not yet written, and repeats a write that a
// signal interrupted.
bool writeAll(int fd, const unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A new key is written to a private temporary file and linked into place, so that no reader
// ever sees half a key and two programs starting together end up with the same one.
KeyLoad createKey(const QString& path, Key& key, const char* procedure) {
    randombytes_buf(key.bytes, kKeyBytes);
    // The temporary file stands in the key's own folder because a hard link cannot cross file
    // systems.
    QByteArray temp = QFile::encodeName(QFileInfo(path).absolutePath()) + "/.qrove-key-XXXXXX";
    // Replaces the X's in `temp` itself, so the link and the unlink below use the name really
    // created.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        fail(procedure,
             QCoreApplication::translate("UtilityCredentials",
                                         "Impossibile creare il file della chiave %1: %2")
                 .arg(path, errnoText(e)),
             e);
        return KeyLoad::Failed;
    }
    Fd file(fd);
    int e = 0;
    // The order matters: the mode that readKey insists on and the bytes are settled, and fsync has
    // returned, before link gives the file its final name. The chain stops at the first step that
    // fails.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !writeAll(fd, key.bytes, kKeyBytes) ||
        ::fsync(fd) != 0)
        e = errno;
    // The file is closed whatever happened before, but the close's error counts only when no
    // earlier one is held.
    if (const int closed = file.close(); e == 0)
        e = closed;
    // Unlike rename, link refuses to replace an existing file, so a key that credentials were
    // already encrypted with is never overwritten.
    if (e == 0 && ::link(temp.constData(), QFile::encodeName(path).constData()) != 0)
        e = errno;
    ::unlink(temp.constData());
    // Another program linked its key first. Its bytes replace the random ones in `key`, so that
    // both encrypt with the key that is on disk.
    if (e == EEXIST)
        return readKey(path, key, procedure);
    if (e != 0) {
        fail(procedure,
             QCoreApplication::translate("UtilityCredentials",
                                         "Impossibile creare il file della chiave %1: %2")
                 .arg(path, errnoText(e)),
             e);
        return KeyLoad::Failed;
    }
    return KeyLoad::Ok;
}

QString keyPathOrFail(const char* procedure) {
    const QString path = CredentialKeyFile();
    if (path.isEmpty())
        fail(procedure, QCoreApplication::translate(
                            "UtilityCredentials",
                            "Non è impostato nessun file della chiave delle credenziali."));
    return path;
}

}  // namespace

// An empty path brings back the default in the user's folder. The file is not looked at here, so a
// wrong path shows only when a credential is encoded or decoded.
void SetCredentialKeyFile(const QString& path) {
    KeyPathState& s = keyPathState();
    const std::lock_guard lock(s.mutex);
    s.path = QString(path).replace(u'\\', u'/');
}

QString CredentialKeyFile() {
    {
        KeyPathState& s = keyPathState();
        const std::lock_guard lock(s.mutex);
        // The copy to return is made while the lock is held, so a SetCredentialKeyFile on another
        // thread cannot change it halfway.
        if (!s.path.isEmpty())
            return s.path;
    }
    // The program's folder is read-only once installed: the user's own folder.
    return UserFolder() + QStringLiteral("/qrove.key");
}

QString CredentialKeyFileNamedBy(const IniStore& ini) {
    return CredentialKeyFileNamedBy(ini, QFileInfo(ini.FilePath()).absolutePath());
}

// Only works out the path and does not set it. A relative one is taken from `iniFolder`:
// "keys/a.key" with "/srv/app" gives "/srv/app/keys/a.key". An empty result means that the
// settings name no key file.
QString CredentialKeyFileNamedBy(const IniStore& ini, const QString& iniFolder) {
    QString key =
        PathConvert(GetSetting(QStringLiteral("QREGISTRY"), QStringLiteral("KeyFile"), {}, ini));
    if (!key.isEmpty() && QDir::isRelativePath(key))
        key = QDir(iniFolder).filePath(key);
    return key;
}

bool CredentialEncode(const QString& plain, QString& out) {
    static constexpr char kProc[] = "CredentialEncode";
    // Taken before `out` is cleared, so that both arguments may be the same string. Only this
    // UTF-8 copy is wiped; `plain` remains the caller's.
    Secret message{plain.toUtf8()};
    out.clear();
    if (!sodiumReady(kProc))
        return true;
    const QString path = keyPathOrFail(kProc);
    if (path.isEmpty())
        return true;
    Key key;
    KeyLoad loaded = readKey(path, key, kProc);
    if (loaded == KeyLoad::Missing)
        loaded = createKey(path, key, kProc);
    if (loaded != KeyLoad::Ok)
        return true;

    // The layout is nonce, then authentication tag, then ciphertext as long as the message. A
    // message of 5 bytes gives 24 + 16 + 5 = 45 bytes, which are 60 base64 characters, or 64 with
    // the prefix.
    QByteArray box(kNonceBytes + kMacBytes + message.bytes.size(), Qt::Uninitialized);
    auto* b = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not be used twice with one key, so each call draws a new one. The same text
    // therefore encodes differently each time, and two results cannot be compared to see whether
    // their texts match.
    randombytes_buf(b, kNonceBytes);
    if (crypto_secretbox_easy(
            b + kNonceBytes, reinterpret_cast<const unsigned char*>(message.bytes.constData()),
            static_cast<unsigned long long>(message.bytes.size()), b, key.bytes) != 0) {
        fail(kProc, QCoreApplication::translate("UtilityCredentials",
                                                "Impossibile cifrare le credenziali."));
        return true;
    }
    out = kPrefix + QString::fromLatin1(box.toBase64(kBase64));
    return false;
}

bool CredentialDecode(const QString& text, QString& plain) {
    static constexpr char kProc[] = "CredentialDecode";
    // Copied before `plain` is cleared, since the caller may pass one string as both arguments.
    const QString input = text;
    plain.clear();
    if (!sodiumReady(kProc))
        return true;
    const auto damaged = [&] {
        fail(kProc, QCoreApplication::translate("UtilityCredentials",
                                                "Le credenziali cifrate sono danneggiate."));
        return true;
    };
    if (!input.startsWith(kPrefix))
        return damaged();
    // Without the abort flag Qt would skip characters outside the alphabet. Characters beyond
    // Latin-1 become '?' here, which is outside it too, so they are refused as well.
    const auto decoded = QByteArray::fromBase64Encoding(
        input.mid(kPrefix.size()).toLatin1(), kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 40 bytes, a nonce and a tag alone, is the valid form of an empty message; anything
    // shorter would make the sizes below negative.
    if (!decoded || decoded.decoded.size() < kNonceBytes + kMacBytes)
        return damaged();

    const QString path = keyPathOrFail(kProc);
    if (path.isEmpty())
        return true;
    Key key;
    const KeyLoad loaded = readKey(path, key, kProc);
    // No key is created here: a new one could not open text encrypted with another.
    if (loaded == KeyLoad::Missing) {
        fail(kProc, QCoreApplication::translate(
                        "UtilityCredentials",
                        "Il file della chiave %1 non esiste: impossibile decifrare le credenziali.")
                        .arg(path));
        return true;
    }
    if (loaded != KeyLoad::Ok)
        return true;

    const QByteArray& box = decoded.decoded;
    const auto* b = reinterpret_cast<const unsigned char*>(box.constData());
    Secret message{QByteArray(box.size() - kNonceBytes - kMacBytes, Qt::Uninitialized)};
    // The tag is checked against the key and the ciphertext together, so a wrong key and an
    // altered byte fail alike, which is why the message names both.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(message.bytes.data()), b + kNonceBytes,
            static_cast<unsigned long long>(box.size() - kNonceBytes), b, key.bytes) != 0) {
        fail(kProc,
             QCoreApplication::translate(
                 "UtilityCredentials",
                 "Le credenziali sono state cifrate con un'altra chiave o sono danneggiate."));
        return true;
    }
    // Stateless makes a sequence cut off at the end an error, instead of holding it back for a
    // next piece.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call only wraps the bytes; they are decoded as the QString is built, so hasError tells
    // something only after this.
    QString result = utf8(message.bytes);
    if (utf8.hasError())
        return damaged();
    // Assigned last, so the caller gets either the whole text or an empty string.
    plain = std::move(result);
    return false;
}

}  // namespace KxRtxOle::Utility
