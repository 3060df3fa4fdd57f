/*
 * Decides whether a file's bytes fit the kind its name calls for, while they are still arriving.
 * The constructor picks the kind from the extension, Feed takes the content piece by piece in file
 * order, and Finish gives the verdict that needs the end of the file. One object serves one file,
 * since counters, kept head and refusal are not reset. The first refusal stands: later calls to
 * Feed and Finish return it unchanged.
 */
#include "tools/qrserve/ServedKind.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

namespace {

struct KindByName {
    const char* Extension;
    bool Markup;  // text kinds: opens with markup, or plain text
    bool Text;
    const char* Signature;  // pictures: the bytes they open with ("" for text kinds)
    // Kept beside the pointer because a signature may hold zero bytes: the one for "ico" starts
    // with one, so strlen would give 0 instead of 4.
    qsizetype SignatureSize;
};

// "\0" inside a signature is a byte of it; a "?" in a WebP's is any byte.
const std::array<KindByName, 15> kServedNames{{
    {"htm", true, true, "", 0},
    {"html", true, true, "", 0},
    {"svg", true, true, "", 0},
    {"css", false, true, "", 0},
    {"js", false, true, "", 0},
    {"txt", false, true, "", 0},
    {"png", false, false, "\x89PNG\r\n\x1a\n", 8},
    {"gif", false, false, "GIF8", 4},
    {"jpg", false, false, "\xff\xd8\xff", 3},
    {"jpeg", false, false, "\xff\xd8\xff", 3},
    {"bmp", false, false, "BM", 2},
    {"ico", false, false, "\0\0\1\0", 4},
    {"tif", false, false, "", 0},
    {"tiff", false, false, "", 0},
    {"webp", false, false, "RIFF????WEBP", 12},
}};

// What the set header takes: magic, version, layout, reserved, size, count, length, CRC.
constexpr qsizetype kSetHeader = 24;

bool pictureSignatureMatches(const KindByName& kind, const QByteArray& head) {
    // TIFF opens in either of two byte orders, which one table row cannot hold. This must come
    // before the general comparison, where the rows' empty signature would match any content. The
    // explicit 4 keeps the zero byte in the comparison.
    if (QLatin1String(kind.Extension).startsWith(QLatin1String("tif")))
        return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4));
    // Keeps the loop below within the head; an empty picture is refused here.
    if (head.size() < kind.SignatureSize)
        return false;
    for (qsizetype i = 0; i < kind.SignatureSize; ++i) {
        if (kind.Signature[i] != '?' && head[i] != kind.Signature[i])
            return false;
    }
    return true;
}

}  // namespace

// Only what follows the last dot counts: "a/page.HTML" gives "html", and "list.txt.gz" gives "gz",
// which no row has, so the kind stays Set.
ServedKind::ServedKind(const QString& name) : extension_(QFileInfo(name).suffix().toLower()) {
    for (const KindByName& kind : kServedNames) {
        if (extension_ == QLatin1String(kind.Extension))
            kind_ = kind.Markup ? Kind::Markup : kind.Text ? Kind::Text : Kind::Picture;
    }
}

QStringList ServedKind::Extensions() {
    QStringList names;
    for (const KindByName& kind : kServedNames)
        names.append(QLatin1String(kind.Extension));
    return names;
}

bool ServedKind::Feed(const char* data, qsizetype size) {
    if (!refused_.isEmpty() || size <= 0)
        return refused_.isEmpty();
    // The head fills across pieces and then stops growing: pieces of 10 and 20 bytes add 10 and 14
    // to it, while the total reaches 30.
    const qsizetype headWanted = std::max<qsizetype>(0, kSetHeader - head_.size());
    head_.append(data, std::min(size, headWanted));
    total_ += size;
    switch (kind_) {
        // Twelve bytes cover the longest signature, WebP's. A shorter picture passes here and is
        // judged when the caller calls Finish.
        case Kind::Picture:
            // The signature is all a picture's kind needs: the rest is the second check's.
            if (head_.size() >= 12)
                (void)Finish();
            break;
        case Kind::Set:
            // The fixed part of the header is tested as soon as 8 bytes are in, which also makes
            // the indexing valid. Shorter content is left to Finish.
            if (head_.size() >= 8 &&
                (!head_.startsWith("QRNS") || head_[4] != '\1' ||
                 (head_[5] != '\0' && head_[5] != '\1') || head_[6] != '\0' || head_[7] != '\0'))
                refused_ =
                    extension_.isEmpty()
                        ? QStringLiteral("a name of no served kind, and no record-number set")
                        : QStringLiteral("of no served kind (.%1), and no record-number set")
                              .arg(extension_);
            break;
        case Kind::Markup:
        case Kind::Text:
            for (qsizetype i = 0; i < size && refused_.isEmpty(); ++i)
                textByte(data[i]);
            break;
    }
    return refused_.isEmpty();
}

void ServedKind::textByte(char c) {
    static const char kBom[] = "\xEF\xBB\xBF";
    const qint64 at = textAt_++;
    // The position must equal the count of mark bytes met, so the mark is skipped only at the very
    // start, even when split between pieces. The same three bytes later on are ordinary text.
    if (bom_ < 3 && at == bom_ && c == kBom[bom_]) {
        ++bom_;
        return;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Compared unsigned: where char is signed, bytes from 0x80 up would be negative and pass for
    // control bytes.
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7f) {
        refused_ = QStringLiteral("no text, as a file named .%1 must be").arg(extension_);
        return;
    }
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    if (!started_ && !blank) {
        started_ = true;
        if (kind_ == Kind::Markup && c != '<')
            refused_ =
                QStringLiteral("no page: a file named .%1 opens with markup").arg(extension_);
    }
}

QString ServedKind::Finish() {
    if (!refused_.isEmpty())
        return refused_;
    switch (kind_) {
        case Kind::Picture:
            for (const KindByName& kind : kServedNames) {
                if (extension_ == QLatin1String(kind.Extension) &&
                    !pictureSignatureMatches(kind, head_))
                    refused_ =
                        QStringLiteral("no picture of its name's format (.%1)").arg(extension_);
            }
            return refused_;
        case Kind::Set: {
            // A head below 24 bytes has no complete length field to trust, so the set is refused
            // without reading it.
            bool whole = head_.size() == kSetHeader;
            if (whole) {
                // Little-endian, at offset 16: bytes 10 01 00 00 (hex) give 272, so at least 296
                // bytes must have come.
                const auto length =
                    static_cast<quint32>(static_cast<unsigned char>(head_[16])) |
                    static_cast<quint32>(static_cast<unsigned char>(head_[17])) << 8 |
                    static_cast<quint32>(static_cast<unsigned char>(head_[18])) << 16 |
                    static_cast<quint32>(static_cast<unsigned char>(head_[19])) << 24;
                whole = total_ >= kSetHeader + static_cast<qint64>(length);
            }
            if (!whole)
                refused_ =
                    extension_.isEmpty()
                        ? QStringLiteral("a name of no served kind, and no record-number set")
                        : QStringLiteral("of no served kind (.%1), and no record-number set")
                              .arg(extension_);
            return refused_;
        }
        case Kind::Markup:
            // Empty or all-blank content never met a first character in textByte, so it is refused
            // only here. An empty file of the Text kind is accepted.
            if (!started_)
                refused_ =
                    QStringLiteral("no page: a file named .%1 opens with markup").arg(extension_);
            return refused_;
        case Kind::Text:
            break;
    }
    return {};
}
