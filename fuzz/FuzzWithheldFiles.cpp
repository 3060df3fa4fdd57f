// Builds a served file from ordinary text and, or not, one of the server's secrets
// (tests/remote/KnownSecrets.h) in a form and split chosen by the input, and asks the server's
// check whether it is served. The oracle is what the terminal would get: a file of its name's
// kind that holds no secret is served, one that holds a secret in any form is withheld for it,
// and one of another kind is withheld.
//
// The input: its first bytes choose the name, the secret (or none), its form, the width of its
// pieces and what goes between them, and where it goes; the rest is the ordinary text, each
// byte one of a few letters, blanks, punctuation and accented letters. None of those letters is
// a digit or one of a-f, and no run of 16 letters and digits of a secret's written forms (nor
// of 12 of its bytes) is made of them alone, so ordinary text never holds a secret by chance.
//
// Among the forms, the secret compressed (zlib or gzip) and written in base64 over lines, after
// other base64 runs that open like a stream on the lines before it or on its own line after a
// blank: a harmless stream, padded or not, a word like "eJzz", a gzip header alone, a stream cut
// short. Between pieces go blanks, lines' ends, strings joined, and comments of any text: the
// text before a copy cut by comments opens none that stays open (no "/" or "<" in it), as a
// comment's opening before a copy hides the copy's pieces up to its close.
#include <cstdlib>

#include "FuzzFolder.h"
#include "remote/Base32.h"
#include "remote/Gzipped.h"
#include "remote/KnownSecrets.h"
#include "tools/qrserve/WithheldFiles.h"

namespace {

const char* const kNames[] = {"pages/a.txt", "pages/a.css",  "pages/a.js",
                              "pages/a.htm", "images/a.svg", "images/a.png"};

const char* const kOrdinary[] = {
    "g",        "h",        "k",        "m",     "o",      "r",   "s",   "u",  "v",  "w",
    "y",        "z",        "G",        "K",     "M",      "R",   "S",   "V",  " ",  " ",
    " ",        "\n",       "\r\n",     "\t",    ".",      ",",   ";",   ":",  "!",  "?",
    "(",        ")",        "[",        "]",     "{",      "}",   "<",   ">",  "\"", "'",
    "/",        "*",        "-",        "+",     "=",      "_",   "&",   "#",  "%",  "\\",
    "\xC3\xA0", "\xC2\xB0", "\xC3\xB9", "&amp;", "&nbsp;", "\\u", "\\x", "%z", "&#"};

// Pieces of a file: written one after another, a split may go between any two.
using Units = QByteArrayList;

// `text` cut into lines of `width` characters.
QByteArray lines(const QByteArray& text, qsizetype width) {
    QByteArray out;
    for (qsizetype at = 0; at < text.size(); at += width)
        out += (at > 0 ? "\n" : "") + text.mid(at, width);
    return out;
}

Units chars(const QByteArray& text) {
    Units units;
    for (const char c : text)
        units.append(QByteArray(1, c));
    return units;
}

Units eachChar(const QByteArray& text, const char* form, int base, int width) {
    Units units;
    for (const char c : text)
        units.append(
            QString::fromLatin1(form)
                .arg(static_cast<int>(static_cast<unsigned char>(c)), width, base, QLatin1Char('0'))
                .toLatin1());
    return units;
}

// The secret written in form `form`; `whole` when it goes in as one piece (its bytes as they
// are, or as escapes or numbers, which are found only unsplit).
Units written(const QByteArray& secret, quint8 form, quint8 extra, bool& whole) {
    whole = false;
    const QByteArray b64 = secret.toBase64();
    switch (form % 20) {
        case 0:
            whole = true;
            return {secret};
        case 1:
            return chars(secret.toHex());
        case 2:
            return chars(secret.toHex().toUpper());
        case 3:
            return chars(secret.toHex(':'));
        case 4:
            return chars(b64);
        case 5:
            return chars(
                secret.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        case 6:
            // Inside a longer encoding, at any offset.
            return chars(
                (QByteArray(1 + extra % 5, static_cast<char>(extra)) + secret + "end").toBase64());
        case 7: {
            Units units;
            for (const char c : b64)
                units.append(c == '/'   ? QByteArray("\\/")
                             : c == '+' ? QByteArray("\\u002b")
                                        : QByteArray(1, c));
            return units;
        }
        case 8:
            return eachChar(b64, "&#%1;", 10, 1);
        case 9:
            return eachChar(secret.toHex(), "\\x%1", 16, 2);
        case 10:
            return eachChar(b64, "\\u%1", 16, 4);
        case 11:
            return eachChar(secret.toHex(), "\\%1 ", 16, 1);
        case 12:
            return eachChar(b64, "%%1", 16, 2);
        case 13: {
            // The bytes as escapes of a script or a link, or as a list of numbers.
            whole = true;
            const char* const forms[] = {"\\x%1", "\\u00%1", "%%1", "&#x%1;"};
            return {eachChar(secret, forms[extra % 4], 16, 2).join()};
        }
        case 14: {
            whole = true;
            QByteArrayList numbers;
            for (const char c : secret)
                numbers.append(extra % 2 == 0 ? QByteArray::number(static_cast<unsigned char>(c))
                                              : QByteArray::number(static_cast<signed char>(c)));
            return {"[" + numbers.join(extra % 3 == 0 ? ", " : ",") + "]"};
        }
        case 15:
            return chars(extra % 2 == 0 ? Base32(secret) : Base32(secret).toLower());
        case 16: {
            // Cut by empty markup tags, with no blank beside them.
            whole = true;
            Units units = chars(b64);
            for (qsizetype i = units.size() - 1 - extra % 7; i > 0; i -= 5)
                units[i].prepend("<b></b>");
            return {units.join()};
        }
        case 18:
        case 19: {
            // Compressed, in base64 over lines, after other runs that open like a stream.
            whole = true;
            const QByteArray content = form % 20 == 18 ? secret : "k = \"" + b64 + "\"\n";
            const QByteArray packed = extra % 2 == 0 ? Gzipped(content) : Zlibbed(content);
            const QByteArray harmless[] = {
                Zlibbed("Il barone rampante").toBase64(),
                Zlibbed("Il barone rampante, Italo Calvino")
                    .toBase64(QByteArray::OmitTrailingEquals),
                "eJzz",
                "H4sIAAAA",
                Gzipped("Il barone rampante").left(11).toBase64(),
            };
            const char* const ends[] = {"\n", " ", "\r\n", "\n\n"};
            QByteArray before;
            for (int run = 0; run < (extra >> 1) % 4; ++run)
                before += harmless[(extra >> (run + 3)) % std::size(harmless)] +
                          ends[(extra >> (run + 1)) % std::size(ends)];
            return {before + lines(packed.toBase64(), 76)};
        }
        default:
            // A copy of a file encoded whole: the written form encoded again.
            return chars((extra % 2 == 0 ? secret.toHex() : b64).toBase64());
    }
}

const char* const kBetween[] = {"\n",         "\r\n",   " ", "\" +\n  \"", "*/\n/* ",
                                "\t",         "', '",   "-", "/* gkm */",  "\" + // k,m\n \"",
                                "<!-- z -->", "'/*z*/'"};
// The first of them that are comments of some text.
constexpr size_t kFirstTextComment = 8;

WithheldFiles* withheld() {
    static WithheldFiles* made = [] {
        auto* files = new WithheldFiles;
        ServerSecrets::Sources sources;
        if (!FuzzFolder::Dir().isValid() || !KnownSecrets::Write(FuzzFolder::Dir().path(), sources))
            std::abort();
        files->SetSecretSources(sources);
        return files;
    }();
    return made;
}

// Whether `bytes` asked for as `name` is of its name's kind, as the terminals fetch it.
bool ofItsKind(const QByteArray& bytes, const QString& name) {
    if (name.endsWith(".png"))
        return bytes.startsWith("\x89PNG\r\n\x1a\n");
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7f)
            return false;
    }
    if (name.endsWith(".htm") || name.endsWith(".svg")) {
        const QByteArray start = bytes.trimmed();
        return start.startsWith('<');
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    WithheldFiles* files = withheld();
    const QString name = QString::fromLatin1(kNames[data[0] % std::size(kNames)]);
    const QByteArrayList secrets{KnownSecrets::Key(), KnownSecrets::Salt(), KnownSecrets::Hash(),
                                 KnownSecrets::UserBox(), KnownSecrets::PasswordBox()};
    const int choice = data[1] % (static_cast<int>(secrets.size()) + 2) - 1;
    const bool put = choice >= 0 && choice < secrets.size();
    QByteArray ordinary;
    for (size_t i = 6; i < size; ++i)
        ordinary += kOrdinary[data[i] % std::size(kOrdinary)];
    QByteArray secret;
    if (put) {
        bool raw = false;
        const Units units = written(secrets.at(choice), data[2], data[4], raw);
        const qsizetype width = 1 + data[3] % 48;
        const QByteArray between = kBetween[data[4] % std::size(kBetween)];
        for (qsizetype i = 0; i < units.size(); ++i)
            secret += (!raw && i > 0 && i % width == 0 ? between : QByteArray()) + units.at(i);
    }
    const qsizetype at = ordinary.size() * data[5] / 256;
    // No comment opened before a copy cut by comments stays open.
    if (put && data[4] % std::size(kBetween) >= kFirstTextComment) {
        for (qsizetype i = 0; i < at; ++i) {
            if (ordinary[i] == '/' || ordinary[i] == '<')
                ordinary[i] = ' ';
        }
    }
    // Blanks round the secret: an escape of the ordinary text never runs into it.
    QByteArray bytes =
        ordinary.left(at) + (put ? " " + secret + " " : QByteArray()) + ordinary.mid(at);
    if (name.endsWith(".png"))
        bytes = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + bytes;
    else if (name.endsWith(".htm") || name.endsWith(".svg"))
        bytes = "<p>" + bytes;
    const QString path = FuzzFolder::Dir().filePath(QStringLiteral("served.bin"));
    if (!FuzzFolder::Write(path, bytes.constData(), bytes.size()))
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QString why = files->Withholds(file, name);
    const bool kindOk = ofItsKind(bytes, name);
    if (!kindOk && why.isEmpty())
        std::abort();
    if (kindOk && put != why.startsWith(QLatin1String("it holds ")))
        std::abort();
    if (kindOk && !put && !why.isEmpty())
        std::abort();
    return 0;
}
