/*
 * Turns the raw bytes of a record's values into the Windows-1252 text the catalogue stores.
 * ToStored drives the work: Choose settles one character set for the whole record, Decode turns
 * each value into Unicode, and StoredText cleans and converts the result. The non-filing part has
 * to be cut from the decoded text, because StoredText takes out the marks that delimit it. A
 * decoder opens its YAZ converter at the first value that needs one and reuses it until it is
 * destroyed, so successive Decode calls share that state.
 */
#include "tools/mkcatalog/MarcText.h"

#include <yaz/yaz-iconv.h>

#include "platform/rtx/UtilityCodec.h"

namespace MkCatalog {
namespace {

bool isAscii(const QByteArray& bytes) {
    // The cast matters where char is signed: byte 0xE9 would be negative there and pass for ASCII.
    // Empty bytes count as ASCII.
    for (const char c : bytes)
        if (static_cast<uchar>(c) >= 0x80)
            return false;
    return true;
}

// Characters that a catalogue text never shows: controls, and format characters such as the
// direction marks (the ones a reader's typed text is read without too). The soft hyphen is a
// format character Windows-1252 has, and stays.
bool invisible(char32_t c) {
    return QChar::category(c) == QChar::Other_Control || KxRtxOle::Utility::InvisibleFormat(c);
}

// The non-sorting begin and end marks: U+0088 and U+0089 in UNIMARC, U+0098 and U+009C as
// other formats use them.
bool nonSorting(char32_t c) {
    return c == 0x0088 || c == 0x0089 || c == 0x0098 || c == 0x009C;
}

// The two character-set codes of 100 $a/26-29 (G0 and G1); blanks when the value is shorter.
void declaredSets(const MarcRecord& raw, QByteArray& g0, QByteArray& g1) {
    g0 = g1 = QByteArrayLiteral("  ");
    const MarcField* field = raw.Find("100");
    const MarcSubfield* a = field != nullptr ? field->Find('a') : nullptr;
    if (a == nullptr)
        return;
    // Each code is taken only when both its bytes are there: a value of 28 bytes gives g0 and
    // leaves g1 blank.
    if (a->Value.size() >= 28)
        g0 = a->Value.mid(26, 2);
    if (a->Value.size() >= 30)
        g1 = a->Value.mid(28, 2);
}

}  // namespace

bool IsValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the number of continuation bytes, the first bits of the code point
        // and the least value that needs this length. C3 A9 gives more = 1 and cp = 3, then (3 <<
        // 6) | 0x29 = 0xE9.
        qsizetype more = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            more = 1;
            cp = c & 0x1F;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            cp = c & 0x0F;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            cp = c & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes is refused before the loop below could read
        // past them.
        if (i + more >= n)
            return false;
        for (qsizetype k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The bit patterns alone let these through: C0 80 gives 0, below 0x80; ED A0 80 gives the
        // surrogate 0xD800; F4 90 80 80 gives 0x110000.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

QByteArray StoredText(const QString& text, TextCounts& counts) {
    // Printable ASCII is the same in Windows-1252, so such a text skips the conversion and leaves
    // the counts alone. 0x7F is a control and takes the long way.
    bool plain = true;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text.toLatin1();

    // Composed by the conversion, once what is left out is out: a breathing apart from its letter
    // only by a joiner is read with it, as in the reader's typed text.
    const QString& t = text;
    QString kept;
    kept.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t c = t.at(i).unicode();
        qsizetype units = 1;
        // A surrogate pair is judged as one character and copied whole; a surrogate without its
        // partner goes on as a single unit.
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(t.at(i), t.at(i + 1));
            units = 2;
        }
        // This test comes first because all four marks are control characters too: further down
        // they would be counted as dropped.
        if (nonSorting(c)) {
            // NonFilingPart reads them: they mark, and lose nothing
        } else if (KxRtxOle::Utility::WordBreakControl(c)) {
            // A blank, as the search reads it: the words on either side stay two.
            kept += u' ';
            ++counts.Dropped;
        } else if (invisible(c)) {
            ++counts.Dropped;
        } else {
            kept.append(t.mid(i, units));
        }
        i += units - 1;
    }
    KxRtxOle::Utility::Cp1252Counts changed;
    QByteArray out = KxRtxOle::Utility::ToCp1252(kept, changed);
    counts.Romanised += changed.Romanised;
    counts.Transliterated += changed.Transliterated;
    counts.LeftOut += changed.LeftOut;
    return out;
}

QByteArray NonFilingPart(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    if (start == text.size())
        return {};
    const char16_t open = text.at(start).unicode();
    if (open != 0x0088 && open != 0x0098)
        return {};
    const qsizetype end = text.indexOf(QChar(open == 0x0088 ? 0x0089 : 0x009C), start + 1);
    if (end < 0)
        return {};
    // ToStored has already counted the changes in the whole value; adding these would count the
    // part twice.
    TextCounts ignored;
    return StoredText(text.mid(start + 1, end - start - 1), ignored);
}

TextDecoder::TextDecoder() = default;

TextDecoder::~TextDecoder() {
    if (iso5426_ != nullptr)
        yaz_iconv_close(static_cast<yaz_iconv_t>(iso5426_));
}

QString TextDecoder::Choose(const MarcRecord& raw, TextCharset& charset) const {
    bool ascii = true;
    bool utf8 = true;
    // One value that is not valid UTF-8 settles it for the whole record, since a record is decoded
    // in a single set.
    const auto look = [&](const QByteArray& value) {
        if (isAscii(value))
            return;
        ascii = false;
        if (utf8 && !IsValidUtf8(value))
            utf8 = false;
    };
    for (const MarcField& field : raw.Fields) {
        look(field.Data);
        for (const MarcSubfield& s : field.Subfields)
            look(s.Value);
    }
    if (ascii) {
        charset = TextCharset::Ascii;
        return {};
    }
    if (utf8) {
        charset = TextCharset::Utf8;
        return {};
    }
    QByteArray g0;
    QByteArray g1;
    declaredSets(raw, g0, g1);
    // Valid UTF-8 has returned by now, so a declared "50" contradicts the bytes. It is tested
    // before "03" and wins when both are declared.
    if (g0 == "50" || g1 == "50")
        return QStringLiteral(
            "the text is not valid UTF-8, although 100 $a declares ISO 10646 "
            "(\"50\")");
    if (g0 == "03" || g1 == "03") {
        charset = TextCharset::Iso5426;
        return {};
    }
    // "01" and blanks do not account for 8-bit text. With "01" and blanks the first reason is
    // given; with "01" and "04" the second one names "04".
    const auto declared = [](const QByteArray& g) { return g != "01" && !g.trimmed().isEmpty(); };
    if (!declared(g0) && !declared(g1))
        return QStringLiteral(
                   "8-bit text, but 100 $a declares no character set for it "
                   "(\"%1%2\")")
            .arg(QString::fromLatin1(g0), QString::fromLatin1(g1));
    return QStringLiteral("the character set \"%1\" that 100 $a declares is not supported")
        .arg(QString::fromLatin1(declared(g1) ? g1 : g0));
}

bool TextDecoder::Decode(const QByteArray& raw, TextCharset charset, QString& text) {
    // UTF-8 is not checked here: that rests on Choose having done so. ASCII reads the same in both
    // sets, so such values never open the converter.
    if (charset != TextCharset::Iso5426 || isAscii(raw)) {
        text = QString::fromUtf8(raw);
        return true;
    }
    if (iso5426_ == nullptr) {
        iso5426_ = yaz_iconv_open("UTF-8", "ISO5426");
        if (iso5426_ == nullptr)
            return false;
    }
    auto cd = static_cast<yaz_iconv_t>(iso5426_);
    // Otherwise something held back from a value that failed halfway could run into this one.
    yaz_iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each value
    // Four bytes, the longest UTF-8 sequence, for each input byte, and 16 to spare: 10 bytes get
    // 56. Running out of room would make the conversion fail.
    QByteArray out(raw.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(raw.constData());
    size_t inLeft = static_cast<size_t>(raw.size());
    char* o = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    if (yaz_iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return false;
    // Writes out what the converter still holds back at the end of the input; without this call
    // the end of a value could be lost.
    if (yaz_iconv(cd, nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1))
        return false;
    out.truncate(o - out.data());
    text = QString::fromUtf8(out);
    return true;
}

QString TextDecoder::ToStored(const MarcRecord& raw, MarcRecord& stored, TextCounts& counts) {
    // Bytes from 0x80 up are refused whether char is signed (they are below 0x20) or not (they are
    // above 0x7E). The leader is then copied without decoding.
    for (const char c : raw.Leader)
        if (c < 0x20 || c > 0x7E)
            return QStringLiteral("bad leader: it holds a byte that is not a character");
    TextCharset charset = TextCharset::Ascii;
    if (QString reason = Choose(raw, charset); !reason.isEmpty())
        return reason;
    stored.Leader = raw.Leader;
    stored.Fields.resize(raw.Fields.size());
    QString text;
    for (size_t i = 0; i < raw.Fields.size(); ++i) {
        const MarcField& in = raw.Fields[i];
        MarcField& out = stored.Fields[i];
        out.Tag = in.Tag;
        out.Indicators = in.Indicators;
        if (in.IsControl()) {
            if (!Decode(in.Data, charset, text))
                return QStringLiteral("field %1 does not decode as ISO 5426")
                    .arg(QString::fromLatin1(in.Tag));
            out.Data = StoredText(text, counts);
            continue;
        }
        out.Subfields.resize(in.Subfields.size());
        // The catalogue files apart the leading article of the title proper alone (a title
        // field's first $a): marks anywhere else only mark.
        bool titleProper = in.Tag == "200";
        for (size_t k = 0; k < in.Subfields.size(); ++k) {
            if (!Decode(in.Subfields[k].Value, charset, text))
                return QStringLiteral("field %1 $%2 does not decode as ISO 5426")
                    .arg(QString::fromLatin1(in.Tag), QString::fromLatin1(in.Subfields[k].Code));
            out.Subfields[k].Code = in.Subfields[k].Code;
            out.Subfields[k].Value = StoredText(text, counts);
            // The flag falls at the first $a even when it has no marks, so a later $a of the same
            // field never gets a non-filing part.
            if (titleProper && in.Subfields[k].Code == "a") {
                out.Subfields[k].NonFiling = NonFilingPart(text);
                titleProper = false;
            }
        }
    }
    return {};
}

}  // namespace MkCatalog
