#include "platform/rtx/IniStore.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"

// Text of the file: read as UTF-8 when the bytes are valid UTF-8 (a byte-order mark is kept),
// else as Windows-1252, the code page the Windows programs wrote these files in. A rewrite keeps
// the encoding it found, so a Windows-1252 file stays readable by the programs that share it; it
// turns to UTF-8 only when a new value holds a character Windows-1252 lacks. New files are
// UTF-8 with CR LF line ends; an existing file keeps its line ends.

namespace KxRtxOle {
namespace {

constexpr qint32 kErrInvalidArgument = 5;
constexpr qint32 kErrFileAccess = 75;
// Other programs (the shell, the run-list editor) write the same files; a writer that holds the
// lock longer than this is taken to be gone.
constexpr int kLockWaitMs = 5000;

void fail(qint32 number, const char* procedure, const QString& description) {
    Utility::ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("KxRtxOle.IniStore.") + QLatin1String(procedure);
    e.description = description;
    Utility::ErrorPush(e);
}

enum class LineKind { Other, Comment, Section, Key };

struct Line {
    QString text;
    LineKind kind = LineKind::Other;
    QString name;  // section or key name, trimmed
};

struct Document {
    std::vector<Line> lines;
    bool utf8 = true;
    bool bom = false;
    QString eol = QStringLiteral("\r\n");
};

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Line parseLine(const QString& text) {
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.kind = LineKind::Section;
        line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    } else if (t.startsWith(u';')) {
        line.kind = LineKind::Comment;
    } else if (const qsizetype eq = t.indexOf(u'='); eq > 0) {
        line.name = t.left(eq).trimmed();
        line.kind = line.name.isEmpty() ? LineKind::Other : LineKind::Key;
    }
    return line;
}

// The value of a key line as Windows hands it out: trimmed, and one pair of matching enclosing
// quotes removed.
QString lineValue(const Line& line) {
    const QString t = line.text.trimmed();
    QString value = t.mid(t.indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Quotes a value that reading would otherwise change (outer blanks, enclosing quotes), so that
// what is written is what is read back.
QString storedValue(const QString& value) {
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == u'"' || value.front() == u'\'');
    if (quoted || value != value.trimmed())
        return u'"' + value + u'"';
    return value;
}

QString decode(QByteArray bytes, Document& doc) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.bom = true;
        bytes.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        doc.utf8 = true;
        return text;
    }
    doc.utf8 = false;
    return Utility::FromCp1252(bytes);
}

// Reads the file into `doc`; a missing file gives an empty document.
bool load(const QString& path, Document& doc, QString& error) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QString text = decode(file.readAll(), doc);
    if (!text.contains(QStringLiteral("\r\n")) && text.contains(u'\n'))
        doc.eol = QStringLiteral("\n");
    QStringList rows = text.split(u'\n');
    if (!rows.isEmpty() && rows.back().isEmpty())
        rows.pop_back();  // the line end of the last line
    for (QString& row : rows) {
        if (row.endsWith(u'\r'))
            row.chop(1);
        doc.lines.push_back(parseLine(row));
    }
    return true;
}

bool save(const QString& path, const Document& doc, QString& error) {
    QString text;
    for (const Line& line : doc.lines)
        text += line.text + doc.eol;
    QByteArray bytes;
    qint32 substituted = 0;
    if (!doc.utf8)
        bytes = Utility::ToCp1252(text, &substituted);
    if (doc.utf8 || substituted > 0)
        bytes = text.toUtf8();
    if (doc.bom)
        bytes.prepend("\xEF\xBB\xBF");

    // Through the one writer: a link at the name is replaced, never written through. The file
    // keeps the mode it had (it may hold credentials for its owner only).
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    if (Utility::FileWriteReplacing(
            path, [&bytes](QIODevice& file) { return file.write(bytes) != bytes.size(); },
            existed ? static_cast<qint32>(old.st_mode & 07777) : 0644)) {
        error = Utility::LastErrorDescription();
        return false;
    }
    return true;
}

// Lines [first, end) of a section: its header and every line up to the next header.
struct Range {
    qsizetype first = -1;
    qsizetype end = -1;
};

Range sectionAt(const Document& doc, qsizetype from, const QString& section) {
    const auto count = static_cast<qsizetype>(doc.lines.size());
    for (qsizetype i = from; i < count; ++i) {
        const Line& line = doc.lines[static_cast<size_t>(i)];
        if (line.kind != LineKind::Section || !sameName(line.name, section))
            continue;
        qsizetype end = i + 1;
        while (end < count && doc.lines[static_cast<size_t>(end)].kind != LineKind::Section)
            ++end;
        return {i, end};
    }
    return {};
}

qsizetype keyIn(const Document& doc, Range range, const QString& key) {
    for (qsizetype i = range.first + 1; i < range.end; ++i) {
        const Line& line = doc.lines[static_cast<size_t>(i)];
        if (line.kind == LineKind::Key && sameName(line.name, key))
            return i;
    }
    return -1;
}

bool hasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// Names that, written, would read back as something else (another section, a comment, a key of
// another name) are refused: a value taken from a form must not be able to add keys.
bool validNames(const char* procedure, const QString& section, const QString& key, bool keyNeeded) {
    QString reason;
    if (section.isEmpty() || section.contains(u']') || hasLineBreak(section))
        reason = QCoreApplication::translate("IniStore", "Nome di sezione non valido: \"%1\"")
                     .arg(section);
    else if (keyNeeded && (key.isEmpty() || key.contains(u'=') || key.startsWith(u'[') ||
                           key.startsWith(u';') || hasLineBreak(key)))
        reason =
            QCoreApplication::translate("IniStore", "Nome di chiave non valido: \"%1\"").arg(key);
    if (reason.isEmpty())
        return true;
    fail(kErrInvalidArgument, procedure, reason);
    return false;
}

// Runs one change of the file under the writers' lock: load, change, and rewrite when the
// change says something changed.
template <typename Change>
bool rewrite(const char* procedure, const QString& path, Change change) {
    if (path.isEmpty()) {
        fail(kErrInvalidArgument, procedure,
             QCoreApplication::translate("IniStore", "Nessun file di impostazioni"));
        return true;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        fail(kErrFileAccess, procedure,
             QCoreApplication::translate("IniStore",
                                         "Impossibile bloccare il file %1 per la scrittura")
                 .arg(path));
        return true;
    }
    Document doc;
    QString error;
    if (!load(path, doc, error)) {
        fail(kErrFileAccess, procedure,
             QCoreApplication::translate("IniStore", "Impossibile leggere il file %1: %2")
                 .arg(path, error));
        return true;
    }
    if (!change(doc))
        return false;
    if (!save(path, doc, error)) {
        fail(kErrFileAccess, procedure,
             QCoreApplication::translate("IniStore", "Impossibile scrivere il file %1: %2")
                 .arg(path, error));
        return true;
    }
    return false;
}

Document loadQuietly(const QString& path) {
    Document doc;
    QString error;
    if (!path.isEmpty() && !load(path, doc, error))
        doc.lines.clear();  // an unreadable file reads as empty, as Windows does
    return doc;
}

}  // namespace

QString IniStore::FilePath() const {
    if (fileName_.isEmpty())
        return {};
    QString path = fileName_;
    path.replace(u'\\', u'/');
    if (!path.contains(u'/'))
        path = Utility::WindowsDir() + u'/' + path;
    return path;
}

std::optional<QString> IniStore::Value(const QString& section, const QString& key) const {
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || k.isEmpty())
        return std::nullopt;
    const Document doc = loadQuietly(FilePath());
    const Range range = sectionAt(doc, 0, s);
    if (range.first < 0)
        return std::nullopt;
    const qsizetype at = keyIn(doc, range, k);
    if (at < 0)
        return std::nullopt;
    return lineValue(doc.lines[static_cast<size_t>(at)]);
}

QStringList IniStore::SectionNames() const {
    QStringList names;
    for (const Line& line : loadQuietly(FilePath()).lines) {
        if (line.kind != LineKind::Section)
            continue;
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](const QString& n) { return sameName(n, line.name); });
        if (!seen)
            names.append(line.name);
    }
    return names;
}

QStringList IniStore::KeyNames(const QString& section) const {
    QStringList names;
    const Document doc = loadQuietly(FilePath());
    const Range range = sectionAt(doc, 0, section.trimmed());
    for (qsizetype i = range.first + 1; range.first >= 0 && i < range.end; ++i) {
        const Line& line = doc.lines[static_cast<size_t>(i)];
        if (line.kind == LineKind::Key)
            names.append(line.name);
    }
    return names;
}

std::vector<IniStore::Entry> IniStore::Entries() const {
    std::vector<Entry> entries;
    QSet<QString> sections;
    QSet<QString> keys;
    // Keys before the first header, and those of a later section of a name already met, are
    // read by no name.
    bool reading = false;
    QString section;
    for (const Line& line : loadQuietly(FilePath()).lines) {
        if (line.kind == LineKind::Section) {
            const QString name = line.name.toCaseFolded();
            reading = !name.isEmpty() && !sections.contains(name);
            sections.insert(name);
            section = line.name;
            keys.clear();
        } else if (line.kind == LineKind::Key && reading) {
            const QString name = line.name.toCaseFolded();
            if (keys.contains(name))
                continue;
            keys.insert(name);
            entries.push_back({section, line.name, lineValue(line)});
        }
    }
    return entries;
}

bool IniStore::SetValue(const QString& section, const QString& key, const QString& value) {
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (!validNames("SetValue", s, k, true))
        return true;
    if (hasLineBreak(value)) {
        fail(kErrInvalidArgument, "SetValue",
             QCoreApplication::translate("IniStore", "Il valore della chiave %1 contiene un a capo")
                 .arg(k));
        return true;
    }
    return rewrite("SetValue", FilePath(), [&](Document& doc) {
        const Range range = sectionAt(doc, 0, s);
        if (range.first < 0) {
            if (!doc.lines.empty() && !doc.lines.back().text.trimmed().isEmpty())
                doc.lines.push_back(parseLine(QString()));
            doc.lines.push_back(parseLine(u'[' + s + u']'));
            doc.lines.push_back(parseLine(k + u'=' + storedValue(value)));
            return true;
        }
        const qsizetype at = keyIn(doc, range, k);
        if (at >= 0) {
            Line& line = doc.lines[static_cast<size_t>(at)];
            if (lineValue(line) == value)
                return false;
            line = parseLine(line.name + u'=' + storedValue(value));
            return true;
        }
        // After the section's last key, so blank lines and comments that lead into the next
        // section stay where they are.
        qsizetype insertAt = range.first + 1;
        for (qsizetype i = range.first + 1; i < range.end; ++i) {
            if (doc.lines[static_cast<size_t>(i)].kind == LineKind::Key)
                insertAt = i + 1;
        }
        doc.lines.insert(doc.lines.begin() + insertAt, parseLine(k + u'=' + storedValue(value)));
        return true;
    });
}

bool IniStore::RemoveKey(const QString& section, const QString& key) {
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (!validNames("RemoveKey", s, k, true))
        return true;
    if (!QFile::exists(FilePath()))
        return false;
    return rewrite("RemoveKey", FilePath(), [&](Document& doc) {
        bool changed = false;
        for (Range range = sectionAt(doc, 0, s); range.first >= 0;
             range = sectionAt(doc, range.end, s)) {
            for (qsizetype at = keyIn(doc, range, k); at >= 0; at = keyIn(doc, range, k)) {
                doc.lines.erase(doc.lines.begin() + at);
                --range.end;
                changed = true;
            }
        }
        return changed;
    });
}

bool IniStore::RemoveSection(const QString& section) {
    const QString s = section.trimmed();
    if (!validNames("RemoveSection", s, {}, false))
        return true;
    if (!QFile::exists(FilePath()))
        return false;
    return rewrite("RemoveSection", FilePath(), [&](Document& doc) {
        bool changed = false;
        for (Range range = sectionAt(doc, 0, s); range.first >= 0;
             range = sectionAt(doc, range.first, s)) {
            // Blank lines and comments after the last key lead into the next section; they stay.
            qsizetype end = range.first + 1;
            for (qsizetype i = range.first + 1; i < range.end; ++i) {
                if (doc.lines[static_cast<size_t>(i)].kind == LineKind::Key)
                    end = i + 1;
            }
            doc.lines.erase(doc.lines.begin() + range.first, doc.lines.begin() + end);
            changed = true;
        }
        return changed;
    });
}

}  // namespace KxRtxOle
