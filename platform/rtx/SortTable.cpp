/*
 * Turns text into the form it is sorted by: each UTF-16 code unit is kept, replaced, dropped or
 * expanded to several codes, and blanks may then be collapsed and trimmed. A table starts as the
 * identity over 256 codes and grows to all 65536 when a higher one is set. Default builds the
 * built-in table from Unicode categories and decompositions, and FromJson lays a configuration's
 * changes over it or over the identity. All changes to the mapping end in Data::set, which keeps
 * the parallel arrays, the expansions and the unchanged bits in step; Apply and Codes rely on
 * that.
 */
#include "platform/rtx/SortTable.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle {

// The contents of a table, shared by its copies. The vectors codes and kinds have the same length
// and are indexed by code unit; a unit past their end stands for itself.
struct SortTable::Data : QSharedData {
    enum Kind : quint8 { Map = 0, Drop = 1, Expand = 2 };

    // The replacement for kind Map. For Drop and Expand it holds the character itself, so that
    // equal mappings compare equal whatever was set before.
    std::vector<char16_t> codes;
    std::vector<quint8> kinds;
    // Kept sorted by character; only characters of kind Expand have one.
    std::vector<std::pair<char16_t, QString>> expansions;
    // Apply sizes its buffer by this. It never shrinks when an expansion goes, which costs only
    // spare room.
    qsizetype longestExpansion = 1;
    bool collapse = false;
    bool trim = false;
    QString name;

    // Codes 0-255 that map to themselves.
    std::bitset<256> unchanged;

    // Starts as the identity. The vector kinds takes its length from codes, so codes must stay
    // declared before it.
    explicit Data(qsizetype entries)
        : codes(static_cast<size_t>(entries)), kinds(codes.size(), Map) {
        for (size_t c = 0; c < codes.size(); ++c)
            codes[c] = static_cast<char16_t>(c);
        unchanged.set();
    }

    const QString* expansion(char16_t c) const {
        auto it = std::lower_bound(expansions.begin(), expansions.end(), c,
                                   [](const auto& e, char16_t v) { return e.first < v; });
        return (it != expansions.end() && it->first == c) ? &it->second : nullptr;
    }

    void dropExpansion(char16_t c) {
        auto it = std::lower_bound(expansions.begin(), expansions.end(), c,
                                   [](const auto& e, char16_t v) { return e.first < v; });
        if (it != expansions.end() && it->first == c)
            expansions.erase(it);
    }

    // Gives c its codes: none drops it, one maps it, more expand it. The caller makes sure that c
    // lies within the table, as nothing is checked here.
    void set(char16_t c, const QString& value) {
        // The old expansion goes first, so that a character has at most one and none is left
        // behind when c becomes Map or Drop.
        dropExpansion(c);
        if (c < unchanged.size())
            unchanged[c] = value.size() == 1 && value.at(0).unicode() == c;
        if (value.isEmpty()) {
            kinds[c] = Drop;
            codes[c] = c;
        } else if (value.size() == 1) {
            kinds[c] = Map;
            codes[c] = value.at(0).unicode();
        } else {
            kinds[c] = Expand;
            codes[c] = c;
            auto it = std::lower_bound(expansions.begin(), expansions.end(), c,
                                       [](const auto& e, char16_t v) { return e.first < v; });
            expansions.insert(it, {c, value});
            longestExpansion = std::max(longestExpansion, value.size());
        }
    }
};

namespace {

constexpr qsizetype kSmallEntries = 256;
constexpr qsizetype kFullEntries = 65536;

void pushError(const QString& text) {
    Utility::ErrorArgs args;
    args.number = 20000;
    args.source = QStringLiteral("SortTable.FromJson");
    args.description = text;
    Utility::ErrorPush(args);
}

bool isMark(QChar::Category category) {
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// Letters whose base the decomposition data does not give.
QString latinSpecial(char32_t c) {
    switch (c) {
        case 0x00C6:
        case 0x00E6:
            return QStringLiteral("AE");
        case 0x0152:
        case 0x0153:
            return QStringLiteral("OE");
        case 0x00DF:
        case 0x1E9E:
            return QStringLiteral("SS");
        case 0x00DE:
        case 0x00FE:
            return QStringLiteral("TH");
        case 0x00D8:
        case 0x00F8:
            return QStringLiteral("O");
        case 0x00D0:
        case 0x00F0:
        case 0x0110:
        case 0x0111:
            return QStringLiteral("D");
        case 0x0141:
        case 0x0142:
            return QStringLiteral("L");
        case 0x0126:
        case 0x0127:
            return QStringLiteral("H");
        case 0x0166:
        case 0x0167:
            return QStringLiteral("T");
        case 0x0191:
        case 0x0192:
            return QStringLiteral("F");
        case 0x014A:
        case 0x014B:
            return QStringLiteral("N");
        case 0x0131:
            return QStringLiteral("I");
        default:
            return {};
    }
}

// Uses the simple one-to-one upper case, so the answer is one code unit. The cast relies on
// callers passing only characters below 0x10000.
QString upper(char32_t c) {
    return QString(QChar(static_cast<char16_t>(QChar::toUpper(c))));
}

// A Latin letter's base letters in upper case: the decomposition is followed down, marks and
// modifier letters dropped ("ǖ" gives "U", "ĳ" gives "IJ", "ŀ" gives "L").
QString foldLatin(char32_t c, int depth) {
    // Asked again at each level, so a special letter under an accent is found too: "ǽ" splits into
    // "æ" and an acute, and gives "AE".
    const QString special = latinSpecial(c);
    if (!special.isEmpty())
        return special;
    const QString parts = QChar::decomposition(c);
    // The depth limit bounds the recursion; past it, or when no part is left, the character itself
    // is put in upper case.
    if (!parts.isEmpty() && depth < 6) {
        QString out;
        for (char32_t part : parts.toUcs4()) {
            const QChar::Category category = QChar::category(part);
            if (category == QChar::Letter_Modifier || !QChar::isLetterOrNumber(part))
                continue;
            out += QChar::isLetter(part) ? foldLatin(part, depth + 1) : upper(part);
        }
        if (!out.isEmpty())
            return out;
    }
    return upper(c);
}

// Characters outside these ranges keep their own code in the default table, such as the CJK
// ideographs.
bool inDefaultRange(char32_t c) {
    return c <= 0x04FF || (c >= 0x1E00 && c <= 0x1EFF) || (c >= 0x2000 && c <= 0x206F) ||
           c == 0x20AC || c == 0x2122;
}

// The default sort form of one character; empty drops it.
QString defaultCodes(char32_t c) {
    static const QString blank = QStringLiteral(" ");
    const QChar::Category category = QChar::category(c);
    switch (category) {
        case QChar::Other_Control:
            // Tab to carriage return separate words and become a blank; the other control
            // characters vanish.
            return (c >= 0x09 && c <= 0x0D) ? blank : QString();
        case QChar::Other_Format:
        case QChar::Letter_Modifier:
            // Dropped rather than blanked, so that a soft hyphen inside a word does not split it.
            return {};
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
            return QString(QChar(static_cast<char16_t>(c)));
        case QChar::Number_Other: {
            const QString parts = QChar::decomposition(c);
            // "²" decomposes to "2" and sorts as that digit; "½" decomposes to three characters
            // and becomes a blank.
            return (parts.size() == 1 && parts.at(0).isDigit()) ? parts : blank;
        }
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Other:
            // Only Latin letters lose their accents: "é" gives "E", while Cyrillic "й" gives "Й".
            return QChar::script(c) == QChar::Script_Latin ? foldLatin(c, 0) : upper(c);
        default:
            // Dropping marks makes "e" followed by a combining acute sort as "E", just like the
            // single character "é".
            return isMark(category) ? QString() : blank;  // separators, punctuation, symbols
    }
}

}  // namespace

SortTable::SortTable() : d_(new Data(kSmallEntries)) {}
SortTable::SortTable(const SortTable& other) = default;
SortTable::SortTable(SortTable&& other) noexcept = default;
SortTable& SortTable::operator=(const SortTable& other) = default;
SortTable& SortTable::operator=(SortTable&& other) noexcept = default;
SortTable::~SortTable() = default;

const SortTable& SortTable::Default() {
    static const SortTable table = [] {
        SortTable t;
        t.d_->name = QStringLiteral("DEFAULT");
        // Must come before the loop, which calls Data::set directly and so bypasses the growth in
        // SetCodes.
        t.grow();
        for (char32_t c = 0; c < kFullEntries; ++c) {
            if (inDefaultRange(c))
                t.d_->set(static_cast<char16_t>(c), defaultCodes(c));
        }
        t.d_->collapse = true;
        t.d_->trim = true;
        return t;
    }();
    return table;
}

// Returns true on failure, with the error pushed. The work is done on a local table, so the
// caller's stays as it was unless everything is accepted.
bool SortTable::FromJson(const QJsonObject& json, SortTable& table) {
    static const QStringList members = {QStringLiteral("name"), QStringLiteral("base"),
                                        QStringLiteral("map"), QStringLiteral("blanks")};
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!members.contains(it.key())) {
            pushError(QCoreApplication::translate(
                          "SortTable", "Membro sconosciuto \"%1\" in una tabella di ordinamento.")
                          .arg(it.key()));
            return true;
        }
    }

    SortTable result;
    const QJsonValue base = json.value(QStringLiteral("base"));
    if (base.isString() && base.toString() == QStringLiteral("default")) {
        // Replaces the whole table, so it has to precede the other members. The changes that
        // follow rely on d_ detaching on write, or they would reach the shared default.
        result = Default();
    } else if (!base.isUndefined() &&
               !(base.isString() && base.toString() == QStringLiteral("identity"))) {
        pushError(QCoreApplication::translate(
            "SortTable",
            "La base di una tabella di ordinamento deve essere \"identity\" o \"default\"."));
        return true;
    }
    const QJsonValue name = json.value(QStringLiteral("name"));
    // Without a text here the base's name stays: "DEFAULT" for the default table, empty for the
    // identity.
    if (name.isString())
        result.SetName(name.toString());

    const QJsonValue map = json.value(QStringLiteral("map"));
    if (!map.isUndefined()) {
        if (!map.isObject()) {
            pushError(QCoreApplication::translate(
                "SortTable", "La mappa di una tabella di ordinamento deve essere un oggetto."));
            return true;
        }
        const QJsonObject entries = map.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (!it.value().isString()) {
                pushError(
                    QCoreApplication::translate(
                        "SortTable", "I codici di ordinamento di \"%1\" devono essere un testo.")
                        .arg(it.key()));
                return true;
            }
            const QString codes = it.value().toString();
            // Each character of the key gets the same codes: "àá" with "A" maps both letters to
            // "A". QJsonObject runs in key order, so of two keys naming one character the later in
            // that order wins, not the later in the file.
            for (QChar c : it.key())
                result.SetCodes(c.unicode(), codes);
        }
    }

    const QJsonValue blanks = json.value(QStringLiteral("blanks"));
    if (!blanks.isUndefined()) {
        // A value that is not a text reads as empty here and ends in the refusal below. Without
        // the member the base's setting stays: collapse and trim for default, neither for
        // identity.
        const QString mode = blanks.toString();
        if (mode == QStringLiteral("keep")) {
            result.SetCollapseBlanks(false);
            result.SetTrimBlanks(false);
        } else if (mode == QStringLiteral("collapse")) {
            result.SetCollapseBlanks(true);
            result.SetTrimBlanks(false);
        } else if (mode == QStringLiteral("collapse-trim")) {
            result.SetCollapseBlanks(true);
            result.SetTrimBlanks(true);
        } else {
            pushError(
                QCoreApplication::translate("SortTable",
                                            "Gli spazi di una tabella di ordinamento devono essere "
                                            "\"keep\", \"collapse\" o \"collapse-trim\"."));
            return true;
        }
    }
    table = std::move(result);
    return false;
}

QString SortTable::Name() const {
    return d_->name;
}

void SortTable::SetName(const QString& name) {
    d_->name = name;
}

// The reference reaches into the table's data, so it should not be kept beyond the table's life or
// across a change to it.
const std::bitset<256>& SortTable::Unchanged() const {
    return d_->unchanged;
}

qsizetype SortTable::Entries() const {
    return static_cast<qsizetype>(d_->codes.size());
}

QString SortTable::Codes(char16_t c) const {
    const Data& d = *d_;
    if (c >= d.codes.size())
        return QString(QChar(c));
    switch (d.kinds[c]) {
        case Data::Drop:
            return {};
        case Data::Expand:
            // Not null, since Data::set stores an expansion whenever it marks a character Expand.
            return *d.expansion(c);
        default:
            return QString(QChar(d.codes[c]));
    }
}

void SortTable::SetCode(char16_t c, char16_t code) {
    SetCodes(c, QString(QChar(code)));
}

void SortTable::SetDropped(char16_t c) {
    SetCodes(c, QString());
}

void SortTable::SetCodes(char16_t c, const QString& codes) {
    if (c >= Entries())
        grow();
    d_->set(c, codes);
}

bool SortTable::CollapseBlanks() const {
    return d_->collapse;
}

bool SortTable::TrimBlanks() const {
    return d_->trim;
}

void SortTable::SetCollapseBlanks(bool on) {
    d_->collapse = on;
}

void SortTable::SetTrimBlanks(bool on) {
    d_->trim = on;
}

// Goes to the full size in one step, after which every char16_t is a valid index. The new entries
// map to themselves; the unchanged bits cover only codes 0-255 and need no update.
void SortTable::grow() {
    Data& d = *d_;
    const size_t old = d.codes.size();
    if (old >= static_cast<size_t>(kFullEntries))
        return;
    d.codes.resize(kFullEntries);
    d.kinds.resize(kFullEntries, Data::Map);
    for (size_t c = old; c < d.codes.size(); ++c)
        d.codes[c] = static_cast<char16_t>(c);
}

// Replaces the text by its sort form. With the default table "  L'été " becomes "L ETE": the
// leading blanks are skipped, the apostrophe turns into a blank, and the last blank stays pending
// and is dropped.
void SortTable::Apply(QString& text) const {
    const Data& d = *d_;
    const qsizetype size = text.size();
    if (size == 0)
        return;
    // Room for the worst case, each character giving the longest expansion: 5 characters and a
    // longest of 2 take 10 units. So put needs no bounds check.
    QString out(size * d.longestExpansion, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const size_t entries = d.codes.size();
    const bool collapse = d.collapse;
    const bool trim = d.trim;
    qsizetype length = 0;
    bool pendingBlank = false;

    // A pending blank is written only before the next code, so a collapsed run costs one slot
    // and never more than the input gave.
    auto put = [&](char16_t code) {
        if (code == u' ') {
            // Nothing has been written yet, so this blank is a leading one.
            if (trim && length == 0)
                return;
            if (collapse) {
                pendingBlank = true;
                return;
            }
        } else if (pendingBlank) {
            o[length++] = u' ';
            pendingBlank = false;
        }
        // Blanks get here too when they are not collapsed.
        o[length++] = code;
    };

    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c >= entries) {
            put(c);
            continue;
        }
        switch (d.kinds[c]) {
            case Data::Map:
                put(d.codes[c]);
                break;
            case Data::Expand:
                // Each code goes through put, so blanks inside an expansion are collapsed and
                // trimmed like the others.
                for (QChar e : *d.expansion(c))
                    put(e.unicode());
                break;
            default:
                break;
        }
    }
    // Collapsing without trimming keeps one blank for a trailing run.
    if (pendingBlank && !trim)
        o[length++] = u' ';
    if (trim) {
        // Needed when trimming without collapsing, where trailing blanks have already been
        // written.
        while (length > 0 && o[length - 1] == u' ')
            --length;
    }
    out.truncate(length);
    text = std::move(out);
}

// The name counts, and so does the size: a grown table differs from a small one with the same
// mapping. The longest expansion only sizes a buffer and the unchanged bits follow from codes and
// kinds, so neither is compared.
bool SortTable::operator==(const SortTable& other) const {
    if (d_ == other.d_)
        return true;
    const Data& a = *d_;
    const Data& b = *other.d_;
    return a.codes == b.codes && a.kinds == b.kinds && a.expansions == b.expansions &&
           a.collapse == b.collapse && a.trim == b.trim && a.name == b.name;
}

}  // namespace KxRtxOle
