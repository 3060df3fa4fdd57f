/*
 * Reads the keys of one on-disk index and the record numbers filed under them. The index file
 * supplies a header and a table of key addresses; the key-list file holds, at each address, the
 * key's length, text and occurrence count, followed by its record numbers or a pointer to them.
 * Loading a key goes through keyHead, which leaves position_ just behind the count, and blockAt,
 * LoadOccs and AddOccs continue from there, so a key has to be loaded before its occurrences.
 * Addresses come through a shared window of neighbouring entries or are read singly. The loading
 * methods return true on failure.
 */
#include "client/database/LocalIndexReader.h"

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

using CatalogErrors::Fail;
using CatalogErrors::FailDamaged;
using CatalogErrors::PassOn;

using namespace IndexReaderSources;

// A 32-bit key count at byte 0 and 16-bit sort flags at byte 4. The address table follows, so key
// n has its address at 6 + (n - 1) * 4: key 1 at byte 6, key 3 at byte 14.
constexpr qint64 kHeaderSize = 6;
constexpr qint32 kLongKeysVersion = 799;
// Record numbers added to a set per read in LoadRangeOccs.
constexpr qint64 kRangeChunk = 1024;

}  // namespace

QString LocalIndexReader::KeyListName(const QString& indexPath) {
    // Values from configurations may use either separator.
    const qsizetype nameStart = KxRtxOle::Utility::LastPathSeparator(indexPath) + 1;
    // Starting behind the last separator keeps a folder such as "OLD_I.bak" from being taken for
    // the match.
    const qsizetype at = indexPath.indexOf(QStringLiteral("_I."), nameStart, Qt::CaseSensitive);
    if (at < 0)
        return {};
    // `at` is the underscore, so the letter to change is one further on: "SUB_I.001" becomes
    // "SUB_L.001".
    QString name = indexPath;
    name[at + 1] = u'L';
    return name;
}

// Closing first means a failed Open leaves the reader closed with no keys, not still attached to
// the previous index. Returns true on failure.
bool LocalIndexReader::Open(const QString& indexPath, qint32 version) {
    Close();
    version_ = version;
    const QString listPath = KeyListName(indexPath);
    if (listPath.isEmpty()) {
        return Fail(
            kOpenFiles + indexPath, CatalogErrors::ErrDamaged,
            QCoreApplication::translate("LocalIndexReader",
                                        "Il nome del file dell'indice \"%1\" non contiene \"_I.\" "
                                        "da cui ricavare il nome del file delle chiavi.")
                .arg(indexPath));
    }
    // The index file is opened first; if the key-list file then fails, Close releases the index
    // file too, so the two are open together or not at all.
    for (auto [file, path] : {std::pair{&index_, indexPath}, std::pair{&list_, listPath}}) {
        if (const qint32 error = file->Open(path); error != 0) {
            Close();
            return Fail(kOpenFiles + path, error,
                        CatalogFile::ErrorText(error) + QStringLiteral(": ") + path);
        }
    }
    if (readHeader(kOpenFiles + indexPath)) {
        Close();
        return true;
    }
    return false;
}

// The window must be emptied with the files: its addresses belong to the index being closed, and a
// later Open would otherwise serve them for the new one. version_ and windowLoads_ are kept.
void LocalIndexReader::Close() {
    index_.Close();
    list_.Close();
    keys_ = 0;
    sortFlags_ = 0;
    position_ = 0;
    ClearWindow();
}

// Members are assigned only after all checks pass, so a failed reread through LoadHeader keeps the
// earlier key count and flags.
bool LocalIndexReader::readHeader(const QString& source) {
    qint32 keys = 0;
    qint16 flags = 0;
    if (!index_.ReadInt32(0, keys) || !index_.ReadInt16(4, flags))
        return FailDamaged(
            source, index_.Path(), 0,
            QCoreApplication::translate("LocalIndexReader", "l'intestazione è tronca"));
    if (keys < 0) {
        return FailDamaged(
            source, index_.Path(), 0,
            QCoreApplication::translate("LocalIndexReader", "un numero di chiavi negativo %1")
                .arg(keys));
    }
    // The whole address table must fit in the file: 1000 keys need 6 + 4000 bytes. The product is
    // taken in 64 bits because a damaged count near the 32-bit limit would overflow when
    // multiplied by 4.
    if (!index_.Contains(kHeaderSize, qint64{keys} * 4)) {
        return FailDamaged(source, index_.Path(), 0,
                           QCoreApplication::translate("LocalIndexReader",
                                                       "un numero di chiavi di %1 va oltre la fine")
                               .arg(keys));
    }
    keys_ = keys;
    sortFlags_ = flags;
    return false;
}

// Reads the header from the file again instead of answering from memory, and leaves both arguments
// untouched on failure.
bool LocalIndexReader::LoadHeader(qint32& keys, qint16& sortFlags) {
    if (!IsOpen())
        return Fail(
            kLoadHeader, 52,
            QCoreApplication::translate(
                "LocalIndexReader", "Nome o numero di file non valido: l'indice non è aperto."));
    if (readHeader(kLoadHeader))
        return true;
    keys = keys_;
    sortFlags = sortFlags_;
    return false;
}

// The address is returned as stored; its range is checked only in keyHead, when the key itself is
// read.
qint32 LocalIndexReader::KeyAddress(qint32 itemNo) {
    qint32 address = 0;
    return addressOf(kKeyAddress, itemNo, address) ? -1 : address;
}

// There is no upper limit here. A number past the last key gets address 0 from addressOf and
// directAddress, and keyHead turns that into an error.
bool LocalIndexReader::checkKeyNo(const QString& source, qint32 itemNo) const {
    if (!IsOpen())
        return Fail(
            source, 52,
            QCoreApplication::translate(
                "LocalIndexReader", "Nome o numero di file non valido: l'indice non è aperto."));
    if (itemNo < 1) {
        return Fail(
            source, CatalogErrors::ErrSubscript,
            QCoreApplication::translate("LocalIndexReader",
                                        "Indice non compreso nell'intervallo: chiave numero %1.")
                .arg(itemNo));
    }
    return false;
}

bool LocalIndexReader::addressOf(const QString& source, qint32 itemNo, qint32& address) {
    if (checkKeyNo(source, itemNo))
        return true;
    // Key numbers start at 1, so a first key of 0 marks the window as empty.
    if (itemNo < addrCacheFirst_ || itemNo > addrCacheLast_ || addrCacheFirst_ == 0) {
        // Centre the window on the key asked for, so paging either way stays inside it.
        const qint32 first = std::max(itemNo - kWindowSize / 2, 1);
        // Capped at the largest 32-bit number so that the cast into addrCacheLast_ below cannot
        // overflow.
        const qint64 last =
            std::min<qint64>(qint64{first} + kWindowSize - 1, std::numeric_limits<qint32>::max());
        // Entries past the last key, or past the end of the file, read as 0.
        const qint64 entries = std::clamp<qint64>(qint64{keys_} - first + 1, 0, kWindowSize);
        // Example with 5000 keys and key 5000 asked for: the window covers keys 4488 to 5511,
        // entries is 5000 - 4488 + 1 = 513, the read starts at byte 6 + 4487 * 4 = 17954, and the
        // other 511 entries are filled with 0.
        const qint64 offset = kHeaderSize + (qint64{first} - 1) * 4;
        auto* window = reinterpret_cast<char*>(addrCache_.data());
        if (entries > 0 && !index_.Read(offset, entries * 4, window)) {
            // Marking the window empty makes the next call read again instead of using whatever
            // the array holds after the failure.
            addrCacheFirst_ = addrCacheLast_ = 0;
            return FailDamaged(source, index_.Path(), offset,
                               QCoreApplication::translate(
                                   "LocalIndexReader", "gli indirizzi delle chiavi sono tronchi"));
        }
        std::fill(addrCache_.begin() + entries, addrCache_.end(), 0);
        // The bytes were read straight into the integers, and the file is little-endian, so a
        // big-endian host has to swap each entry.
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            for (qint32& address : addrCache_)
                address = qFromLittleEndian<qint32>(&address);
        }
        addrCacheFirst_ = first;
        addrCacheLast_ = static_cast<qint32>(last);
        // Counts each refill, including one for a key so far past the end that entries is 0 and
        // nothing was read.
        ++windowLoads_;
    }
    address = addrCache_[static_cast<size_t>(itemNo - addrCacheFirst_)];
    return false;
}

// Costs one 4-byte read where addressOf may load 1024 entries, and changes neither the window nor
// its load count.
bool LocalIndexReader::directAddress(const QString& source, qint32 itemNo, qint32& address) {
    if (checkKeyNo(source, itemNo))
        return true;
    // Past the last key the window would read 0.
    address = 0;
    // Success with address 0, as the window would give, so that keyHead reports the wrong key
    // number in one place for both routes.
    if (itemNo > keys_)
        return false;
    const qint64 offset = kHeaderSize + (qint64{itemNo} - 1) * 4;
    if (!index_.ReadInt32(offset, address)) {
        return FailDamaged(source, index_.Path(), offset,
                           QCoreApplication::translate("LocalIndexReader",
                                                       "gli indirizzi delle chiavi sono tronchi"));
    }
    return false;
}

// Finds a key record and decodes all but its text. Example for version 799 or later: address 101
// is byte offset 100, the length 5 takes bytes 100 to 103, the text 104 to 108 and the count 109
// to 112, so textAt is 104 and position_ becomes 113. With a 16-bit length everything after it
// lies two bytes earlier.
bool LocalIndexReader::keyHead(const QString& source, qint32 itemNo, qint64& textAt, qint32& length,
                               qint32& occs, bool windowed) {
    qint32 address = 0;
    if (windowed ? addressOf(source, itemNo, address) : directAddress(source, itemNo, address))
        return true;
    // Past the last key the window reads 0: that is a wrong key number, not a damaged file.
    if (itemNo > keys_) {
        return Fail(
            kLoadKey, CatalogErrors::ErrSubscript,
            QCoreApplication::translate(
                "LocalIndexReader",
                "Indice non compreso nell'intervallo: chiave numero %1 di un indice di %2 chiavi.")
                .arg(itemNo)
                .arg(keys_));
    }
    // Addresses count from 1, so 0 points nowhere and the file size is the last byte that can be
    // addressed.
    if (address <= 0 || address > list_.Size()) {
        return FailDamaged(source, list_.Path(), qint64{address} - 1,
                           QCoreApplication::translate(
                               "LocalIndexReader", "la chiave %1 ha l'indirizzo %2, fuori dal file")
                               .arg(itemNo)
                               .arg(address));
    }
    qint64 at = qint64{address} - 1;
    if (version_ < kLongKeysVersion) {
        qint16 shortLength = 0;
        if (!list_.ReadInt16(at, shortLength))
            return FailDamaged(source, list_.Path(), at,
                               QCoreApplication::translate("LocalIndexReader",
                                                           "una lunghezza di chiave è tronca"));
        length = shortLength;
        at += 2;
    } else {
        if (!list_.ReadInt32(at, length))
            return FailDamaged(source, list_.Path(), at,
                               QCoreApplication::translate("LocalIndexReader",
                                                           "una lunghezza di chiave è tronca"));
        at += 4;
    }
    // Has to come before the length is added to the offset; a negative one would make the count be
    // read from before the text.
    if (length < 0) {
        return FailDamaged(source, list_.Path(), at,
                           QCoreApplication::translate("LocalIndexReader",
                                                       "la chiave %1 ha una lunghezza negativa %2")
                               .arg(itemNo)
                               .arg(length));
    }
    // The count lies behind the text, so reading it also shows that the text does not run past the
    // end of the file.
    if (!list_.ReadInt32(at + length, occs)) {
        return FailDamaged(source, list_.Path(), at,
                           QCoreApplication::translate("LocalIndexReader",
                                                       "la chiave %1 di %2 byte va oltre la fine")
                               .arg(itemNo)
                               .arg(length));
    }
    textAt = at;
    // Moved only after every check has passed, so a failure in this method leaves the read
    // position where the previous key put it.
    position_ = at + length + 4;
    return false;
}

bool LocalIndexReader::LoadKey(qint32& itemNo, QByteArray& value, qint32& occs,
                               qlcBrowseCache* /*cache*/) {
    return loadKey(itemNo, value, occs, true);
}

bool LocalIndexReader::ProbeKey(qint32& itemNo, QByteArray& value, qint32& occs) {
    return loadKey(itemNo, value, occs, false);
}

// The count goes into a local first, so the caller's `occs` changes only once the text has been
// read too. itemNo is never changed, although it is passed by reference.
bool LocalIndexReader::loadKey(qint32& itemNo, QByteArray& value, qint32& occs, bool windowed) {
    qint64 at = 0;
    qint32 length = 0;
    qint32 count = 0;
    if (keyHead(kLoadKey, itemNo, at, length, count, windowed))
        return true;
    if (!list_.Read(at, length, value)) {
        return FailDamaged(kLoadKey, list_.Path(), at,
                           QCoreApplication::translate("LocalIndexReader",
                                                       "la chiave %1 di %2 byte va oltre la fine")
                               .arg(itemNo)
                               .arg(length));
    }
    occs = count;
    return false;
}

// Pointers count from 1 like key addresses. In a file of 500 bytes 501 is still accepted, as
// offset 500. position_ does not move.
bool LocalIndexReader::readBlockPointer(const QString& source, qint64 at, qint32& pointer) const {
    if (!list_.ReadInt32(at, pointer))
        return FailDamaged(
            source, list_.Path(), at,
            QCoreApplication::translate("LocalIndexReader", "un puntatore di blocco è tronco"));
    // An empty block may start just past the last byte.
    if (pointer < 1 || qint64{pointer} - 1 > list_.Size()) {
        return FailDamaged(source, list_.Path(), at,
                           QCoreApplication::translate("LocalIndexReader",
                                                       "il puntatore di blocco %1 è fuori dal file")
                               .arg(pointer));
    }
    return false;
}

// The count comes back as stored and may be negative for a key that stands for another. The read
// position is set as by LoadKey, so AddOccs or LoadOccs can follow directly.
bool LocalIndexReader::LoadCount(qint32& itemNo, qint32& occs) {
    qint64 at = 0;
    qint32 length = 0;
    return keyHead(kLoadKey, itemNo, at, length, occs, true);
}

bool LocalIndexReader::blockAt(qint32 occs, qint64& at) const {
    if (!IsOpen())
        return Fail(
            kLoadOccs, 52,
            QCoreApplication::translate(
                "LocalIndexReader", "Nome o numero di file non valido: l'indice non è aperto."));
    // A negative count marks a reference to another key and has to be resolved before its block is
    // read.
    if (occs < 0) {
        return Fail(kLoadOccs, CatalogErrors::ErrInvalidCall,
                    QCoreApplication::translate(
                        "LocalIndexReader",
                        "Chiamata di routine o argomento non validi: %1 numeri di record.")
                        .arg(occs));
    }
    at = position_;
    // With the flag set, position_ stands on a pointer to the block; without it, on the block
    // itself.
    if (sortFlags_ & kIndirectOccs) {
        qint32 pointer = 0;
        if (readBlockPointer(kLoadOccs, position_, pointer))
            return true;
        at = qint64{pointer} - 1;
    }
    return false;
}

bool LocalIndexReader::AddOccs(KxRtxOle::Bloom& bloom, qint32 occs) {
    qint64 at = 0;
    if (blockAt(occs, at))
        return true;
    const qint64 length = qint64{occs} * 4;
    const char* mapped = list_.MappedAt(at, length);
    // Not mapped: LoadOccs works the block out again from the unchanged position_, copies it and
    // advances the position itself.
    if (mapped == nullptr) {
        QByteArray block;
        return LoadOccs(0, block, occs) ||
               (bloom.AddPacked(block, occs) && CatalogErrors::FailLibrary(kLoadOccs));
    }
    // fromRawData wraps the mapped bytes without copying them, so the array may be used only while
    // the mapping lasts, here for the length of this call.
    if (bloom.AddPacked(QByteArray::fromRawData(mapped, static_cast<qsizetype>(length)), occs))
        return CatalogErrors::FailLibrary(kLoadOccs);
    // The same step LoadOccs takes, so both routes leave the read position at the same place.
    if (!(sortFlags_ & kIndirectOccs))
        position_ = at + length;
    return false;
}

bool LocalIndexReader::LoadOccs(qint32 /*lastAccessed*/, QByteArray& block, qint32& occs) {
    qint64 at = 0;
    if (blockAt(occs, at))
        return true;
    // Record numbers take 4 bytes each, so 3 of them are 12 bytes; computed in 64 bits because a
    // large count times 4 exceeds 32.
    const qint64 length = qint64{occs} * 4;
    if (!list_.Read(at, length, block)) {
        return FailDamaged(kLoadOccs, list_.Path(), at,
                           QCoreApplication::translate(
                               "LocalIndexReader",
                               "un blocco di occorrenze di %1 numeri di record va oltre la fine")
                               .arg(occs));
    }
    // Numbers stored inline are consumed: a second call would read the bytes after this block.
    // With block pointers the position stays, and the same block can be read again.
    if (!(sortFlags_ & kIndirectOccs))
        position_ = at + length;
    return false;
}

// Joins neighbouring blocks so that they are read together. Example: keys 10, 11 and 12 with 3, 2
// and 4 numbers at offsets 1000, 1012 and 1020 form one run of 9 numbers, read as 36 bytes. Were
// key 12's block at 2000, the first 5 numbers would be swept and a new run begun there. A start
// above the end adds nothing and succeeds.
bool LocalIndexReader::LoadRangeOccs(KxRtxOle::Bloom& bloom, qint32 startKeyNo, qint32 endKeyNo,
                                     const ReferenceFollower& follow) {
    // A run of keys whose blocks lie back to back, added in one sweep when it ends.
    qint64 runFrom = 0;
    qint64 runCells = 0;
    qint32 runFirst = startKeyNo;
    // Adds the pending run and empties it; with no run pending it does nothing and succeeds. The
    // length is checked for the whole run before any of its numbers are added, but runs swept
    // earlier stay in the set.
    auto sweep = [&](qint32 lastKey) {
        if (runCells > 0 && !list_.Contains(runFrom, runCells * 4)) {
            return FailDamaged(
                kLoadRangeOccs, list_.Path(), runFrom,
                QCoreApplication::translate("LocalIndexReader",
                                            "le occorrenze delle chiavi da %1 a %2 (%3 numeri di "
                                            "record) vanno oltre la fine")
                    .arg(runFirst)
                    .arg(lastKey)
                    .arg(runCells));
        }
        QByteArray chunk;
        // A run of 2500 numbers is read in pieces of 1024, 1024 and 452, so the buffer stays at
        // 4096 bytes or less however long the run is.
        for (qint64 at = runFrom, left = runCells; left > 0;) {
            const qint64 n = std::min(left, kRangeChunk);
            if (!list_.Read(at, n * 4, chunk))
                return FailDamaged(
                    kLoadRangeOccs, list_.Path(), at,
                    QCoreApplication::translate("LocalIndexReader", "un blocco è tronco"));
            if (bloom.AddPacked(chunk, static_cast<qint32>(n)))
                return PassOn(kLoadRangeOccs);
            at += n * 4;
            left -= n;
        }
        runCells = 0;
        return false;
    };

    for (qint32 keyNo = startKeyNo; keyNo <= endKeyNo; ++keyNo) {
        qint64 textAt = 0;
        qint32 length = 0;
        qint32 occs = 0;
        qint32 pointer = 0;
        if (keyHead(kLoadKey, keyNo, textAt, length, occs))
            return PassOn(kLoadRangeOccs);
        // keyHead has just left position_ on the block pointer of this key.
        if (readBlockPointer(kLoadRangeOccs, position_, pointer))
            return true;
        const qint64 block = qint64{pointer} - 1;
        if (occs >= 0) {
            // The run ends when this block does not start exactly where the run stops. The last
            // key in it is then the one before.
            if (runCells > 0 && runFrom + runCells * 4 != block && sweep(keyNo - 1))
                return true;
            // A run that is still empty starts over here, so leading keys without numbers do not
            // fix its starting offset.
            if (runCells == 0) {
                runFrom = block;
                runFirst = keyNo;
            }
            runCells += occs;
            continue;
        }
        // Its block holds the reference, not record numbers.
        if (sweep(keyNo - 1))
            return true;
        if (!follow) {
            return Fail(
                kLoadRangeOccs, CatalogErrors::ErrDamaged,
                QCoreApplication::translate("LocalIndexReader",
                                            "La chiave %1 dell'indice \"%2\" sta per un'altra "
                                            "chiave, e non è stato dato un lettore dei rimandi.")
                    .arg(keyNo)
                    .arg(index_.Path()));
        }
        // A copy, because the follower replaces the key number and the loop counter must not jump
        // with it.
        qint32 target = keyNo;
        if (follow(target, occs))
            return PassOn(kLoadRangeOccs);
        QByteArray numbers;
        // The follower has left position_ at the target key's block, and LoadOccs reads from
        // there. A target without numbers adds nothing.
        if (occs > 0 && (LoadOccs(0, numbers, occs) || bloom.AddPacked(numbers, occs)))
            return PassOn(kLoadRangeOccs);
    }
    // The last run is still pending when the loop ends; without this call its numbers would be
    // lost.
    return sweep(endKeyNo);
}
