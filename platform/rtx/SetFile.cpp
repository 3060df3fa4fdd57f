/*
 * Moves set files between disk and memory as plain bytes; the layout of a set is left to Bloom,
 * whose Write is called here. Reading opens first and then checks the opened file, so the checks
 * and the read concern the same file. Both directions return true on failure, after an error has
 * been pushed for the caller to report.
 */
#include "platform/rtx/SetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace KxRtxOle {
namespace {

void pushError(qint32 number, const QString& source, const QString& text) {
    Utility::ErrorArgs args;
    args.number = number;
    args.source = source;
    args.description = text;
    Utility::ErrorPush(args);
}

}  // namespace

QString SetFileShown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool SetFileRead(const QString& path, const QString& source, QByteArray& data) {
    const QString shown = SetFileShown(path);
    const auto refuse = [&](const QString& why) {
        pushError(
            20000, source,
            QCoreApplication::translate(
                "SetFile", "Impossibile leggere il file dell'insieme dei numeri di record %1: %2")
                .arg(shown, why));
        // Always true, so that a failing step can record its error and leave in one statement.
        return true;
    };
    // Without waiting: a pipe of that name must not hold the program until a writer comes.
    const int fd = ::open(QFile::encodeName(Utility::PathConvert(path)).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    QFile file;
    // The QFile closes the descriptor on every later return, but owns it only once this open
    // succeeds; until then it must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    // A device or a pipe has no end to read up to; a file larger than two sets of the largest
    // size holds no set file.
    if (!S_ISREG(st.st_mode))
        return refuse(QCoreApplication::translate("SetFile", "non è un file normale."));
    // The limit comes to 536870960 bytes, which also bounds the allocation made by the read below.
    if (st.st_size > kSetFileMaxBytes)
        return refuse(QCoreApplication::translate(
            "SetFile",
            "è più grande di quanto possa essere un file di un insieme di numeri di record."));
    try {
        data = file.read(static_cast<qint64>(st.st_size));
    } catch (const std::bad_alloc&) {
        pushError(7, source,
                  QCoreApplication::translate(
                      "SetFile",
                      "Memoria esaurita leggendo il file dell'insieme dei numeri di record %1.")
                      .arg(shown));
        return true;
    }
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    return false;
}

bool SetFileWrite(const QString& path, const QString& source,
                  std::initializer_list<const Bloom*> sets) {
    bool setFailed = false;
    // The sets follow each other with nothing between them; the first that fails ends the writing.
    const bool failed = Utility::FileWriteReplacing(path, [&](QIODevice& file) {
        for (const Bloom* set : sets) {
            if (set->Write(file))
                return setFailed = true;
        }
        return false;
    });
    if (!failed)
        return false;
    if (setFailed) {
        // The set's own error is already pending, so this adds only the source and no new number
        // or text.
        Utility::ErrorArgs args;
        args.flags = 4;
        args.source = source;
        Utility::ErrorPush(args);
        return true;
    }
    // The cause is read while the arguments are built, before the new error is pushed.
    pushError(
        20000, source,
        QCoreApplication::translate(
            "SetFile", "Impossibile scrivere il file dell'insieme dei numeri di record %1: %2")
            .arg(SetFileShown(path), Utility::LastErrorDescription()));
    return true;
}

}  // namespace KxRtxOle
