/*
 * Turns record-number sets into bytes and back, for pair files, Base64 text and open devices.
 * Loading and decoding build local sets first, and the caller's sets are assigned only after every
 * byte is accounted for. Content that does not parse pushes a new error here, while a failure
 * already recorded by a callee is passed up, in places with this layer's name added.
 */
#include "platform/rtx/UtilityBloom.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <new>

#include "platform/rtx/Bloom.h"
#include "platform/rtx/SetFile.h"
#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle::Utility {
namespace {

// Used for content that cannot be read as sets; running out of memory has its own number below.
constexpr qint32 kBloomErrorNumber = 20000;
constexpr qint32 kBloomOutOfMemory = 7;

// Starts a new error; the source joins prefix and procedure, as in "KxRtxOle.Utility.BloomToText".
void pushError(qint32 number, const char* procedure, const QString& text) {
    ErrorArgs args;
    args.number = number;
    args.source = QStringLiteral("KxRtxOle.Utility.") + QLatin1String(procedure);
    args.description = text;
    ErrorPush(args);
}

// A callee has recorded the error; this adds the caller to its trail.
void passError(const char* procedure) {
    ErrorArgs args;
    args.flags = 4;
    args.source = QStringLiteral("KxRtxOle.Utility.") + QLatin1String(procedure);
    ErrorPush(args);
}

}  // namespace

bool BloomPairSave(const QString& path, const Bloom& set1, const Bloom& set2) {
    return SetFileWrite(path, QStringLiteral("KxRtxOle.Utility.BloomPairSave"), {&set1, &set2});
}

bool BloomPairLoad(const QString& path, Bloom& set1, Bloom& set2) {
    QByteArray data;
    if (SetFileRead(path, QStringLiteral("KxRtxOle.Utility.BloomPairLoad"), data))
        return true;
    // Returns true so that a failed check can report and leave in one statement.
    auto refuse = [&path](const QString& reason) {
        pushError(
            kBloomErrorNumber, "BloomPairLoad",
            QCoreApplication::translate(
                "UtilityBloom",
                "Il file %1 non può essere letto come coppia di insiemi di numeri di record: %2.")
                .arg(SetFileShown(path), reason));
        return true;
    };
    Bloom keys;
    Bloom selection;
    // Deserialize moves this past the set it read: if the first set ends at byte 60 of 100, the
    // second is read from 60 and must end at 100.
    qsizetype offset = 0;
    QString reason;
    if (keys.Deserialize(data, offset, &reason))
        return refuse(reason);
    if (offset == data.size()) {
        // A single set file, as the query and the key-range merge write: nothing selected yet.
        if (selection.Dimension(keys.Size())) {
            // Dimension's failure is passed on, not refused: the file's content was valid.
            passError("BloomPairLoad");
            return true;
        }
    } else {
        if (selection.Deserialize(data, offset, &reason))
            return refuse(QCoreApplication::translate("UtilityBloom", "secondo insieme: ") +
                          reason);
        if (offset != data.size())
            return refuse(QCoreApplication::translate("UtilityBloom",
                                                      "dati inattesi dopo il secondo insieme"));
    }
    // Nothing below can fail, so the caller never sees one new set beside one old.
    set1 = std::move(keys);
    set2 = std::move(selection);
    return false;
}

qint32 BloomToText(const Bloom& set, QByteArray& text) {
    try {
        // Base64 writes 4 characters for every 3 bytes begun, so 10 bytes become 16 characters.
        text = set.Serialize().toBase64();
    } catch (const std::bad_alloc&) {
        text.clear();
        pushError(kBloomOutOfMemory, "BloomToText",
                  QCoreApplication::translate(
                      "UtilityBloom",
                      "Memoria esaurita per la forma di testo di un insieme di numeri di record."));
        return -1;
    }
    return static_cast<qint32>(text.size());
}

void BloomFromText(Bloom& set, const QByteArray& text, bool& failed) {
    // Set first, so that each early return below reports failure; only the last line clears it.
    failed = true;
    auto refuse = [](const QString& reason) {
        pushError(kBloomErrorNumber, "BloomFromText",
                  QCoreApplication::translate("UtilityBloom",
                                              "Il testo non è un insieme di numeri di record: %1.")
                      .arg(reason));
    };
    // Blanks around the text are accepted, but one inside it is an error. Without the abort flag
    // Qt would skip invalid characters and decode the rest.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        refuse(QCoreApplication::translate("UtilityBloom", "caratteri non validi"));
        return;
    }
    Bloom read;
    qsizetype offset = 0;
    QString reason;
    if (read.Deserialize(decoded.decoded, offset, &reason)) {
        refuse(reason);
        return;
    }
    // Bytes left over mean the text holds more than one set, so it is refused.
    if (offset != decoded.decoded.size()) {
        refuse(QCoreApplication::translate("UtilityBloom", "dati inattesi dopo l'insieme"));
        return;
    }
    set = std::move(read);
    failed = false;
}

bool BloomWriteFile(const Bloom& set, QIODevice& file) {
    // Write returns true on failure, like the functions here.
    if (set.Write(file)) {
        passError("BloomWriteFile");
        return true;
    }
    return false;
}

}  // namespace KxRtxOle::Utility
