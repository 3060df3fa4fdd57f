#include "tools/qrserve/ServedKind.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

struct KindByName {
    const char* Extension;
    bool Markup;  // text kinds: opens with markup, or plain text
    bool Text;
    const char* Signature;  // pictures: the bytes they open with ("" for text kinds)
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
// What of a text is kept to judge it as one encoded word: keys written out are far shorter.
constexpr qsizetype kEncodedWordMost = 16 << 10;
constexpr qsizetype kEncodedWordLeast = 32;
// What of a line a setting's name may take.
constexpr qsizetype kSettingHead = 256;
// Containers open at once beyond which text counts as JSON all the same.
constexpr size_t kJsonDeepest = 1 << 16;

bool jsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool tokenByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

bool encodedByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/' || c == '=' ||
           c == '_' || c == '-' || c == ':' || c == '.';
}

bool settingNameByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
}

bool pictureSignatureMatches(const KindByName& kind, const QByteArray& head) {
    if (QLatin1String(kind.Extension).startsWith(QLatin1String("tif")))
        return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4));
    if (head.size() < kind.SignatureSize)
        return false;
    for (qsizetype i = 0; i < kind.SignatureSize; ++i) {
        if (kind.Signature[i] != '?' && head[i] != kind.Signature[i])
            return false;
    }
    return true;
}

}  // namespace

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
    const qsizetype headWanted = std::max<qsizetype>(0, kSetHeader - head_.size());
    head_.append(data, std::min(size, headWanted));
    total_ += size;
    switch (kind_) {
        case Kind::Picture:
            // The signature is all a picture's kind needs: the rest is the second check's.
            if (head_.size() >= 12)
                (void)Finish();
            break;
        case Kind::Set:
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
            if (kind_ == Kind::Text && small_.size() <= kEncodedWordMost)
                small_.append(data, std::min(size, kEncodedWordMost + 1 - small_.size()));
            for (qsizetype i = 0; i < size && refused_.isEmpty(); ++i)
                textByte(data[i]);
            break;
    }
    return refused_.isEmpty();
}

void ServedKind::textByte(char c) {
    static const char kBom[] = "\xEF\xBB\xBF";
    const qint64 at = textAt_++;
    if (bom_ < 3 && at == bom_ && c == kBom[bom_]) {
        ++bom_;
        return;
    }
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7f) {
        refused_ = QStringLiteral("no text, as a file named .%1 must be").arg(extension_);
        return;
    }
    const bool blank = jsonBlank(c) || c == '\f';
    if (!started_ && !blank) {
        started_ = true;
        if (kind_ == Kind::Markup && c != '<') {
            refused_ =
                QStringLiteral("no page: a file named .%1 opens with markup").arg(extension_);
            return;
        }
    }
    if (kind_ != Kind::Text)
        return;
    if (!jsonBroken_)
        jsonByte(c);
    if (c == '\n') {
        lineEnd();
    } else if (line_.size() <= kSettingHead) {
        line_.append(c);
    } else {
        lineLong_ = true;
    }
}

// --- JSON: whether the whole text is one document, as a JSON reader takes it ---

void ServedKind::jsonByte(char c) {
    if (inString_) {
        if (hexLeft_ > 0) {
            if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
                jsonBroken_ = true;
            --hexLeft_;
        } else if (escaped_) {
            escaped_ = false;
            if (c == 'u')
                hexLeft_ = 4;
            else if (std::strchr("\"\\/bfnrt", c) == nullptr || c == '\0')
                jsonBroken_ = true;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            inString_ = false;
            if (stringIsKey_)
                want_ = Want::Colon;
            else
                jsonValueDone();
        } else if (static_cast<unsigned char>(c) < 0x20) {
            jsonBroken_ = true;
        }
        return;
    }
    if (!token_.isEmpty() && !tokenByte(c))
        jsonToken();
    if (jsonBroken_ || jsonBlank(c))
        return;
    switch (want_) {
        case Want::First:
            // Only an object, an array or a string counts as a document here.
            if (c == '{' || c == '[' || c == '"')
                jsonValueStart(c);
            else
                jsonBroken_ = true;
            return;
        case Want::Value:
            jsonValueStart(c);
            return;
        case Want::ValueOrEnd:
            if (c == ']') {
                open_.pop_back();
                jsonValueDone();
            } else {
                jsonValueStart(c);
            }
            return;
        case Want::KeyOrEnd:
        case Want::Key:
            if (c == '"') {
                inString_ = true;
                stringIsKey_ = true;
            } else if (c == '}' && want_ == Want::KeyOrEnd) {
                open_.pop_back();
                jsonValueDone();
            } else {
                jsonBroken_ = true;
            }
            return;
        case Want::Colon:
            if (c == ':')
                want_ = Want::Value;
            else
                jsonBroken_ = true;
            return;
        case Want::CommaOrEnd:
            if (c == ',') {
                want_ = open_.back() == '{' ? Want::Key : Want::Value;
            } else if ((c == '}' && open_.back() == '{') || (c == ']' && open_.back() == '[')) {
                open_.pop_back();
                jsonValueDone();
            } else {
                jsonBroken_ = true;
            }
            return;
        case Want::Trailing:
            jsonBroken_ = true;
            return;
    }
}

void ServedKind::jsonValueStart(char c) {
    if (c == '{' || c == '[') {
        if (open_.size() >= kJsonDeepest) {
            // Deeper than any style sheet or script goes: taken as the document it looks like.
            jsonDeep_ = true;
            jsonBroken_ = true;
            return;
        }
        open_.push_back(c);
        want_ = c == '{' ? Want::KeyOrEnd : Want::ValueOrEnd;
    } else if (c == '"') {
        inString_ = true;
        stringIsKey_ = false;
    } else if (tokenByte(c)) {
        token_.append(c);
    } else {
        jsonBroken_ = true;
    }
}

void ServedKind::jsonValueDone() {
    want_ = open_.empty() ? Want::Trailing : Want::CommaOrEnd;
}

void ServedKind::jsonToken() {
    const QByteArray token = token_;
    token_.clear();
    bool number = false;
    (void)token.toDouble(&number);
    if (number || token == "true" || token == "false" || token == "null")
        jsonValueDone();
    else
        jsonBroken_ = true;
}

// --- Settings: lines NAME=VALUE, with comments and section headers between them ---

void ServedKind::lineEnd() {
    const QByteArray text = line_.trimmed();
    const bool tooLong = lineLong_;
    line_.clear();
    lineLong_ = false;
    if (text.isEmpty() || text.startsWith(';') || text.startsWith('#'))
        return;
    if (!tooLong && text.startsWith('[') && text.indexOf(']') > 1)
        return;
    const qsizetype equals = text.indexOf('=');
    const QByteArray name = equals > 0 ? text.left(equals).trimmed() : QByteArray();
    if (!name.isEmpty() && std::all_of(name.begin(), name.end(), settingNameByte))
        settingSeen_ = true;
    else
        otherSeen_ = true;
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
            bool whole = head_.size() == kSetHeader;
            if (whole) {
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
            if (!started_)
                refused_ =
                    QStringLiteral("no page: a file named .%1 opens with markup").arg(extension_);
            return refused_;
        case Kind::Text:
            break;
    }
    lineEnd();
    if (!token_.isEmpty())
        jsonToken();
    if (jsonDeep_ || (!jsonBroken_ && !inString_ && want_ == Want::Trailing))
        return refused_ = QStringLiteral("a JSON document, no .%1 file").arg(extension_);
    if (settingSeen_ && !otherSeen_)
        return refused_ = QStringLiteral("a list of settings, no .%1 file").arg(extension_);
    if (total_ <= kEncodedWordMost) {
        const QByteArray text = small_.mid(bom_).trimmed();
        qsizetype letters = 0;
        bool oneWord = true;
        for (const QByteArray& line : text.split('\n')) {
            const QByteArray word = line.trimmed();
            oneWord = oneWord && std::all_of(word.begin(), word.end(), encodedByte);
            letters += word.size();
        }
        if (oneWord && letters >= kEncodedWordLeast)
            return refused_ = QStringLiteral("one encoded word, no .%1 file").arg(extension_);
    }
    return {};
}
