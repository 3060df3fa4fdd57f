/*
 * Turns a registry file, a JSON document, into a filled RegistryData, or into one error text that
 * names the file, the member and the problem. Load parses the file and wraps its top object in an
 * Obj; the read functions take members out of Obj readers, checking type and range, and share one
 * Context that carries the folders, the languages and the first error. Since failures travel
 * through that Context and not through return values, a reader hands back a fallback after an
 * error and the result counts only once failed() has been asked. Order matters: Languages come
 * before anything with texts, databases and profiles before the users that name them. Inside a
 * database, names that point at other definitions are checked after all its lists are read.
 */
#include "platform/session/RegistryLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/rtx/SortTable.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Password.h"
#include "platform/session/RegistryData.h"

namespace KxRegSvr::RegistryLoader {

namespace {

// Font sizes in points: past this no text fits a screen or a page.
constexpr double kMaxFontSize = 200;

// The first problem met ends the load; every later read is skipped.
class Context final {
public:
    // Absolute path of the registry file, put at the head of each error and warning, so a message
    // can be understood wherever it is shown.
    QString file;
    // Doubles as the state of the load: empty means that all is well so far, any text means
    // failure. Nothing here empties it again, so a failure lasts until Load returns.
    QString error;
    QString folder;  // the registry file's folder, ending with "/"
    // The folder that holds the page and template files named relative to `folder`; "" for
    // `folder` itself.
    QString filesFolder;
    // Upper-case codes in the registry's order, the default first. Empty until Load has read
    // Languages, and while it is empty languageOf refuses every code, so no member with texts per
    // language can be read before that.
    QStringList languages;
    // While a remote database is read: its LocalRoot, below which its files lie on the retrieval
    // server, not here ("" otherwise).
    QString remoteRoot;

    // What the file says that is taken, though it may not mean what it seems: told, not refused.
    QStringList warnings;

    // Loops in the readers test this in their condition, so that they stop at the first bad item
    // instead of walking through the rest with fallback values.
    bool failed() const { return !error.isEmpty(); }
    void fail(const QString& path, const QString& problem) {
        // Later problems are often consequences of the first, such as a fallback value failing a
        // second check. Keeping the first text means a caller may report again without hiding the
        // cause.
        if (error.isEmpty())
            error = QStringLiteral("%1: %2: %3").arg(file, path, problem);
    }
    // Unlike fail, this leaves the load going and keeps every message. Load hands the list over
    // only when the load succeeds.
    void warn(const QString& path, const QString& problem) {
        warnings.append(QStringLiteral("%1: %2: %3").arg(file, path, problem));
    }
};

// Brings both kinds of separator to the forward slash that the folder joins and the "ends with /"
// tests rely on: "data\img" becomes "data/img". The parameter is a copy, so the caller's text
// stays as it was.
QString native(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// A simple test for "://" anywhere in the text. It keeps web addresses from being joined to a
// folder or looked for on the disk.
bool isUrl(const QString& text) {
    return text.contains(QLatin1String("://"));
}

// Places a relative name below `base`, which must already end with "/", since the two are simply
// put together. With base "/reg/" the value "..\html\a.htm" becomes "/html/a.htm", and "a.htm"
// becomes "/reg/a.htm".
QString resolveIn(const QString& base, const QString& value) {
    const QString path = native(value);
    // An empty name stays empty instead of turning into the base folder itself, which would make
    // "not given" look like a real path. Addresses and absolute paths do not depend on the base,
    // and are returned without being cleaned.
    if (path.isEmpty() || isUrl(path) || QDir::isAbsolutePath(path))
        return path;
    // cleanPath also drops a trailing slash, so a caller that wants a folder has to pass the
    // result through withSlash before joining file names to it.
    return QDir::cleanPath(base + path);
}

// Gives folders the form that resolveIn expects of its base. Empty stays empty because "" means no
// folder here, while "/" would name the root of the disk.
QString withSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// One JSON object being read: every member read is marked, and Finish refuses the others, so
// that a misspelt member name is reported instead of silently ignored.
class Obj final {
public:
    // Keeps a reference to the Context, which must outlive the reader, and its own copy of the
    // JSON object. The path is that of the object itself, for example registry.Databases[Main],
    // and the members' paths are built from it.
    Obj(Context& context, const QJsonObject& object, QString path)
        : c_(context), o_(object), path_(std::move(path)) {}

    QString path(const QString& key) const { return path_ + QLatin1Char('.') + key; }
    const QString& path() const { return path_; }
    Context& context() const { return c_; }

    // Asking does not mark the member as read, so finish still refuses it unless one of the
    // reading methods is called for it as well.
    bool has(const QString& key) const { return o_.contains(key); }

    // For members that may take more than one shape, such as a text or an object of texts by
    // language: the caller looks at the type itself. It marks the member and answers even after a
    // failure; an absent member gives an undefined value, which the callers tell apart from a
    // wrong one.
    QJsonValue raw(const QString& key) {
        used_.insert(key);
        return o_.value(key);
    }

    // The common first step of the typed reads: true means that there is nothing to read and the
    // fallback applies. The member is marked whether or not it is present. An optional one that is
    // absent is no error, while a required one is reported here.
    bool missing(const QString& key, bool required) {
        used_.insert(key);
        // A member written as null counts as absent, so a registry can keep the name in place and
        // still get the fallback.
        if (o_.contains(key) && !o_.value(key).isNull())
            return false;
        if (required)
            c_.fail(path(key),
                    QCoreApplication::translate("RegistryLoader", "membro obbligatorio mancante"));
        return true;
    }

    // The fallback stands in for an absent member, not for an empty one: an optional member given
    // as "" returns "". Callers that treat empty as "none" therefore need no further distinction.
    QString str(const QString& key, bool required = false, const QString& fallback = {}) {
        if (c_.failed() || missing(key, required))
            return fallback;
        const QJsonValue v = o_.value(key);
        if (!v.isString()) {
            c_.fail(path(key), QCoreApplication::translate("RegistryLoader", "è atteso un testo"));
            return fallback;
        }
        // For a required text, "" is as useless as no member at all, so it is refused too. Blanks
        // are not trimmed here, so a text of spaces passes.
        if (required && v.toString().isEmpty()) {
            c_.fail(path(key),
                    QCoreApplication::translate("RegistryLoader", "non deve essere vuoto"));
            return fallback;
        }
        return v.toString();
    }

    // Accepts JSON numbers alone; a number written in quotes, as "12", is refused and not
    // converted.
    double num(const QString& key, double fallback = 0) {
        if (c_.failed() || missing(key, false))
            return fallback;
        const QJsonValue v = o_.value(key);
        if (!v.isDouble()) {
            c_.fail(path(key), QCoreApplication::translate("RegistryLoader", "è atteso un numero"));
            return fallback;
        }
        return v.toDouble();
    }

    // A number from `low` to `high` (a font size: past a few hundred points no text fits).
    double numIn(const QString& key, double fallback, double low, double high) {
        const double value = num(key, fallback);
        // The fallback goes through the same range test as a value from the file, so it must lie
        // in the range itself, or leaving the member out would be an error. After a failure the
        // value is passed on unchecked, since the load is lost anyway.
        if (c_.failed() || (value >= low && value <= high))
            return value;
        // The lowest double stands for "no lower limit". Printing it would give the reader a huge
        // negative number, so the message then names the upper limit alone.
        c_.fail(path(key),
                low == std::numeric_limits<double>::lowest()
                    ? QCoreApplication::translate("RegistryLoader", "è atteso un numero fino a %1")
                          .arg(high)
                    : QCoreApplication::translate("RegistryLoader", "è atteso un numero da %1 a %2")
                          .arg(low)
                          .arg(high));
        return fallback;
    }

    // JSON has one kind of number, which is taken as a double and checked before it becomes an
    // integer. So 3 and 3.0 are both accepted as 3, while 3.5 and 2147483648 are refused.
    qint32 integer(const QString& key, qint32 fallback = 0, bool required = false) {
        if (c_.failed() || missing(key, required))
            return fallback;
        const QJsonValue v = o_.value(key);
        const double d = v.toDouble();
        if (!v.isDouble() || std::floor(d) != d || d < std::numeric_limits<qint32>::min() ||
            d > std::numeric_limits<qint32>::max()) {
            c_.fail(path(key),
                    QCoreApplication::translate("RegistryLoader", "è atteso un numero intero"));
            return fallback;
        }
        return static_cast<qint32>(d);
    }

    // A whole number from `low` to `high`: a number that sizes a page or goes into the program's
    // arithmetic is refused here when no catalogue could want it.
    qint32 integerIn(const QString& key, qint32 fallback, qint32 low, qint32 high) {
        // As in numIn, the fallback must lie between the limits. A member that is no whole number
        // is already reported by integer, and the failed test below then keeps the range out of
        // it.
        const qint32 value = integer(key, fallback);
        if (c_.failed() || (value >= low && value <= high))
            return value;
        c_.fail(path(key), QCoreApplication::translate("RegistryLoader",
                                                       "è atteso un numero intero da %1 a %2")
                               .arg(low)
                               .arg(high));
        return fallback;
    }

    // Strict on purpose of type: 0, 1 and "true" are refused, not converted. An absent member
    // gives the fallback, which several callers set to true.
    bool boolean(const QString& key, bool fallback = false) {
        if (c_.failed() || missing(key, false))
            return fallback;
        const QJsonValue v = o_.value(key);
        if (!v.isBool()) {
            c_.fail(path(key),
                    QCoreApplication::translate("RegistryLoader", "è atteso true o false"));
            return fallback;
        }
        return v.toBool();
    }

    // Returns an empty list when the member is absent or wrong, so that callers can loop over the
    // result without a check of their own. `required` asks for the member to be there, not for
    // items in it: an empty list passes, and callers that need an item test for that themselves.
    QJsonArray array(const QString& key, bool required = false) {
        if (c_.failed() || missing(key, required))
            return {};
        const QJsonValue v = o_.value(key);
        if (!v.isArray()) {
            c_.fail(path(key),
                    QCoreApplication::translate("RegistryLoader", "è attesa una lista [ … ]"));
            return {};
        }
        return v.toArray();
    }

    // Gives the bare JSON object, not a reader, so its members are not watched by finish. It suits
    // objects whose member names are free, such as aliases or words, where each caller checks the
    // values.
    QJsonObject object(const QString& key, bool required = false) {
        if (c_.failed() || missing(key, required))
            return {};
        const QJsonValue v = o_.value(key);
        if (!v.isObject()) {
            c_.fail(path(key),
                    QCoreApplication::translate("RegistryLoader", "è atteso un oggetto { … }"));
            return {};
        }
        return v.toObject();
    }

    // Reads a list in which each item must be a text with something in it. The first bad item
    // stops the loop and is named by its position counted from 1, as in registry.Languages[2] for
    // the second.
    QStringList strings(const QString& key, bool required = false) {
        QStringList out;
        const QJsonArray list = array(key, required);
        for (qsizetype i = 0; i < list.size() && !c_.failed(); ++i) {
            if (!list.at(i).isString() || list.at(i).toString().isEmpty())
                c_.fail(
                    QStringLiteral("%1[%2]").arg(path(key), QString::number(i + 1)),
                    QCoreApplication::translate("RegistryLoader", "è atteso un testo non vuoto"));
            else
                out.append(list.at(i).toString());
        }
        return out;
    }

    // To be called once the last member has been read, since whatever was not asked for by then
    // counts as unknown. An optional member must therefore be read even where its value turns out
    // not to be needed.
    void finish() {
        // After a failure the typed reads return before marking their members, so valid members
        // would look unknown from here on.
        if (c_.failed())
            return;
        for (auto it = o_.begin(); it != o_.end(); ++it) {
            if (!used_.contains(it.key())) {
                c_.fail(path(it.key()),
                        QCoreApplication::translate("RegistryLoader", "membro sconosciuto"));
                return;
            }
        }
    }

private:
    Context& c_;
    QJsonObject o_;
    QString path_;
    // Names asked for so far, whether or not the object has them. The comparison is exact, so a
    // known member written in another case is unknown to finish.
    QSet<QString> used_;
};

// Brings a code to the upper-case form that the languages are kept in, so "it" in the file matches
// "IT". The upper-case code is returned even when the language is not listed; callers rely on the
// failure in the Context and not on the result.
QString languageOf(Context& c, const QString& path, const QString& code) {
    const QString upper = code.toUpper();
    if (!c.languages.contains(upper))
        c.fail(path,
               QCoreApplication::translate("RegistryLoader", "la lingua \"%1\" non è in Languages")
                   .arg(code));
    return upper;
}

// A text table: {KEY: "text" | {LANG: "text"}}.
void readTextTable(Context& c, const QJsonValue& value, const QString& path, TextTable& table,
                   bool numericKeys = false) {
    // Set before the early returns, so that a table left out of the registry still knows its
    // default language.
    table.DefaultLanguage = c.languages.value(0);
    if (value.isUndefined() || value.isNull())
        return;
    if (!value.isObject()) {
        c.fail(path, QCoreApplication::translate("RegistryLoader", "è atteso un oggetto { … }"));
        return;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end() && !c.failed(); ++it) {
        const QString itemPath = path + QLatin1Char('.') + it.key();
        // A key of blanks alone is refused, but one with blanks around it is kept exactly as
        // written.
        if (it.key().trimmed().isEmpty()) {
            c.fail(itemPath, QCoreApplication::translate("RegistryLoader", "chiave vuota"));
            return;
        }
        if (numericKeys) {
            // The number itself is thrown away; only whether the key reads as one counts. The item
            // stays filed under the text of the key, so "12" is accepted and found as "12", while
            // "12a" is refused.
            bool ok = false;
            (void)it.key().toInt(&ok);
            if (!ok) {
                c.fail(itemPath,
                       QCoreApplication::translate("RegistryLoader",
                                                   "è atteso come chiave un numero di messaggio"));
                return;
            }
        }
        auto item = std::make_shared<TextItem>();
        item->Key = it.key();
        if (it.value().isString()) {
            item->Desc = it.value().toString();
        } else if (it.value().isObject()) {
            const QJsonObject texts = it.value().toObject();
            // Each text goes in under its language in upper case. One wrong entry ends the whole
            // table, even when the texts for the other languages are good.
            for (auto t = texts.begin(); t != texts.end() && !c.failed(); ++t) {
                const QString language =
                    languageOf(c, itemPath + QLatin1Char('.') + t.key(), t.key());
                if (!t.value().isString()) {
                    c.fail(itemPath + QLatin1Char('.') + t.key(),
                           QCoreApplication::translate("RegistryLoader", "è atteso un testo"));
                    return;
                }
                item->SetText(language, t.value().toString());
            }
            // Taken after the loop, once all texts are in, so that the position of the default
            // language among the members makes no difference.
            item->Desc = item->TextIn(table.DefaultLanguage);
        } else {
            c.fail(itemPath,
                   QCoreApplication::translate(
                       "RegistryLoader", "è atteso un testo o un oggetto di testi per lingua"));
            return;
        }
        // Add answers true when it fails, here because two keys differ only in case, such as "Ok"
        // and "OK". The error it leaves behind is cleared, since the problem is told through the
        // Context and a leftover would be taken for a later failure.
        if (table.Items.Add(std::move(item), it.key())) {
            KxRtxOle::Utility::ErrorClear();
            c.fail(itemPath,
                   QCoreApplication::translate("RegistryLoader",
                                               "chiave data due volte (le chiavi si confrontano "
                                               "senza distinguere maiuscole e minuscole)"));
        }
    }
}

// A caption list: "text" (any language) or {LANG: "text"}, items ordered as Languages.
void readCaptions(Context& c, Obj& o, const QString& key, Captions& captions) {
    // Set before anything can return, as in readTextTable, so absent captions still have a default
    // language.
    captions.DefaultLanguage = c.languages.value(0);
    const QJsonValue v = o.raw(key);
    if (c.failed() || v.isUndefined() || v.isNull())
        return;
    // A plain text serves all languages: it is filed as a single item without a key or a language
    // of its own.
    if (v.isString()) {
        auto item = std::make_shared<TextItem>();
        item->Desc = v.toString();
        (void)captions.Items.Add(std::move(item));
        return;
    }
    if (!v.isObject()) {
        c.fail(o.path(key),
               QCoreApplication::translate("RegistryLoader",
                                           "è atteso un testo o un oggetto di testi per lingua"));
        return;
    }
    const QJsonObject texts = v.toObject();
    // A first pass that only checks: each code must be a known language and each value a text. The
    // items are added afterwards, in another order, and that pass can then leave out the checks.
    for (auto t = texts.begin(); t != texts.end() && !c.failed(); ++t) {
        (void)languageOf(c, o.path(key) + QLatin1Char('.') + t.key(), t.key());
        if (!t.value().isString())
            c.fail(o.path(key) + QLatin1Char('.') + t.key(),
                   QCoreApplication::translate("RegistryLoader", "è atteso un testo"));
    }
    // Goes by the registry's languages and not by the order of the JSON members. With Languages
    // IT, EN and captions for EN and IT, the item for IT comes first, which lets readDatabase and
    // the library reader take item 1 as the title. If IT is absent, item 1 is the EN text.
    for (const QString& language : c.languages) {
        for (auto t = texts.begin(); t != texts.end(); ++t) {
            // The codes in the object may be written in any case, while `language` is upper-case
            // already.
            if (t.key().compare(language, Qt::CaseInsensitive) != 0)
                continue;
            auto item = std::make_shared<TextItem>();
            item->Key = language;
            item->Desc = t.value().toString();
            item->SetText(language, item->Desc);
            (void)captions.Items.Add(std::move(item), language);
        }
    }
}

// Whether `path` lies below the remote root of the database being read: the server has it. The
// registry may be opened through a link to its folder, and the root may name either.
bool onServer(const Context& c, const QString& path) {
    return KxRtxOle::Utility::PathBelow(path, c.remoteRoot);
}

// Per-language files: "path" (any language) or {LANG: "path"}; every local file must exist
// (but those of a remote database below its LocalRoot, which the server serves).
// `helpEntries`: a name that is no file here is an entry of the database's compiled help file,
// kept as written.
void readLanguageFiles(Context& c, Obj& o, const QString& key, LanguageFiles& files, bool required,
                       bool helpEntries = false) {
    // Read with raw because the value may be a text or an object. This also marks the member, so
    // finish accepts it even when it is null.
    const QJsonValue v = o.raw(key);
    if (c.failed())
        return;
    if (v.isUndefined() || v.isNull()) {
        if (required)
            c.fail(o.path(key),
                   QCoreApplication::translate("RegistryLoader", "membro obbligatorio mancante"));
        return;
    }
    // Checks one file name and files it under its language. Both shapes of the member end here, so
    // a single name and a name per language follow the same rules; `path` is only used for the
    // message.
    auto add = [&](const QString& language, const QJsonValue& value, const QString& path) {
        if (!value.isString() || value.toString().isEmpty()) {
            c.fail(path, QCoreApplication::translate("RegistryLoader", "è atteso un nome di file"));
            return;
        }
        auto file = std::make_shared<LanguageFile>();
        file->Language = language;
        // The separate files folder, when Load was given one, replaces the registry's folder as
        // the base for relative names. It applies to these page and template files alone; other
        // relative paths are resolved elsewhere against their own base.
        file->FileName =
            resolveIn(c.filesFolder.isEmpty() ? c.folder : c.filesFolder, value.toString());
        // Three outcomes for a name that is no address and no local file. With helpEntries it goes
        // back to the name as written, because the resolved path would be meaningless as an entry
        // of a help file. Otherwise it is kept, resolved, if it lies below the remote root, and
        // refused if not.
        if (helpEntries && !isUrl(file->FileName) && !QFileInfo(file->FileName).isFile())
            file->FileName = native(value.toString());
        else if (!isUrl(file->FileName) && !QFileInfo(file->FileName).isFile() &&
                 !onServer(c, file->FileName)) {
            // The message quotes the name as the registry has it, and adds the files folder when
            // one is in use, since the reader would otherwise look beside the registry file.
            c.fail(
                path,
                c.filesFolder.isEmpty()
                    ? QCoreApplication::translate("RegistryLoader", "il file \"%1\" non esiste")
                          .arg(value.toString())
                    : QCoreApplication::translate(
                          "RegistryLoader", "il file \"%1\" non esiste nella cartella dei file %2")
                          .arg(value.toString(), c.filesFolder));
            return;
        }
        (void)files.Add(std::move(file), language);
    };
    // One file for all languages is filed under the empty language.
    if (v.isString()) {
        add(QString(), v, o.path(key));
        return;
    }
    if (!v.isObject()) {
        c.fail(o.path(key),
               QCoreApplication::translate(
                   "RegistryLoader", "è atteso un nome di file o un oggetto di file per lingua"));
        return;
    }
    const QJsonObject object = v.toObject();
    // Looks at all codes before the first file is added, so an unknown language is reported ahead
    // of a missing file.
    for (auto t = object.begin(); t != object.end() && !c.failed(); ++t)
        (void)languageOf(c, o.path(key) + QLatin1Char('.') + t.key(), t.key());
    // Adds the files in the order of the registry's languages, whatever the order of the members,
    // as readCaptions does with texts.
    for (const QString& language : c.languages) {
        for (auto t = object.begin(); t != object.end() && !c.failed(); ++t) {
            if (t.key().compare(language, Qt::CaseInsensitive) == 0)
                add(language, t.value(), o.path(key) + QLatin1Char('.') + t.key());
        }
    }
}

// Leaves the font as it was constructed when the value is absent or null. The caller passes the
// raw value and its path, because a font can be a member of an object or an item of a list.
void readFont(Context& c, const QJsonValue& value, const QString& path, FontDef& font,
              bool withLanguage = false) {
    if (c.failed() || value.isUndefined() || value.isNull())
        return;
    if (!value.isObject()) {
        c.fail(path,
               QCoreApplication::translate(
                   "RegistryLoader", "è atteso un oggetto carattere { \"Name\": …, \"Size\": … }"));
        return;
    }
    Obj o(c, value.toObject(), path);
    font.Name = o.str(QStringLiteral("Name"));
    // Without a Size the result is 0, which is inside the accepted range; a negative size or one
    // above kMaxFontSize ends the load.
    font.Size = o.numIn(QStringLiteral("Size"), 0, 0, kMaxFontSize);
    font.Bold = o.boolean(QStringLiteral("Bold"));
    font.Italic = o.boolean(QStringLiteral("Italic"));
    font.Underline = o.boolean(QStringLiteral("Underline"));
    // Language is read only for fonts that can have one. For the others it stays unmarked, and
    // finish refuses it as an unknown member instead of letting it have no effect.
    if (withLanguage) {
        const QString language = o.str(QStringLiteral("Language"));
        font.Language = language.isEmpty()
                            ? QString()
                            : languageOf(c, o.path(QStringLiteral("Language")), language);
    }
    o.finish();
}

// Reads a member that must hold a password hash. An optional one that is absent or "" returns ""
// without an error, so the caller has to know what an empty hash means for it.
QString readPasswordHash(Obj& o, const QString& key, bool required) {
    const QString hash = o.str(key, required);
    // The check is on the form of the text, so a plain password typed into the registry stops the
    // load. The message gives the member's path but does not repeat the value, which could be that
    // very password.
    if (!hash.isEmpty() && !Password::IsHash(hash))
        o.context().fail(
            o.path(key),
            QCoreApplication::translate(
                "RegistryLoader",
                "è atteso un hash della password fatto da qr-pwhash, mai la password stessa"));
    return hash;
}

// Items of a named list: each an object with a unique "Name" (or another key member).
template <typename Fn>
void forEachNamed(Context& c, Obj& parent, const QString& key, const QString& nameKey,
                  bool required, Fn fn) {
    // Runs `fn` for each item, in the order of the list, with a reader on the item and its name.
    // The callback reads the other members and stores the result; marking the name and calling
    // finish are done here, so it must do neither.
    const QJsonArray list = parent.array(key, required);
    QSet<QString> seen;
    for (qsizetype i = 0; i < list.size() && !c.failed(); ++i) {
        // Until the name is known to be good, the item can only be pointed out by its position,
        // counted from 1.
        const QString itemPath =
            QStringLiteral("%1[%2]").arg(parent.path(key), QString::number(i + 1));
        if (!list.at(i).isObject()) {
            c.fail(itemPath,
                   QCoreApplication::translate("RegistryLoader", "è atteso un oggetto { … }"));
            return;
        }
        const QJsonObject object = list.at(i).toObject();
        const QJsonValue nameValue = object.value(nameKey);
        // A name that is absent, is not a text or is made of blanks gets the same message, since
        // in each case the item has no usable name.
        if (!nameValue.isString() || nameValue.toString().trimmed().isEmpty()) {
            c.fail(itemPath + QLatin1Char('.') + nameKey,
                   QCoreApplication::translate("RegistryLoader", "membro obbligatorio mancante"));
            return;
        }
        const QString name = nameValue.toString();
        // Names are compared without regard to case, so "Main" and "MAIN" in one list clash. The
        // test comes before the callback, so that a second item of the same name is reported here;
        // the callbacks in this document discard the result of Add.
        if (seen.contains(name.toCaseFolded())) {
            c.fail(itemPath,
                   QCoreApplication::translate("RegistryLoader", "\"%1\" è definito due volte")
                       .arg(name));
            return;
        }
        seen.insert(name.toCaseFolded());
        // From here on messages name the item and not its position, as in
        // registry.Databases[Main].Folder. The name was taken straight from the JSON object, so
        // the raw call that follows is what marks it as read; without it finish would refuse the
        // name itself.
        Obj o(c, object, QStringLiteral("%1[%2]").arg(parent.path(key), name));
        (void)o.raw(nameKey);
        fn(o, name);
        // Does nothing if the callback failed; otherwise it reports any member that the callback
        // did not ask for.
        o.finish();
    }
}

void readButton(Context& c, Obj& o, ButtonDef& b) {
    // Key must be set before this is called, since it stands in for an absent Code. A button with
    // Key "PRINT" and no Code gets the Code "PRINT"; a Code given as "" stays empty.
    b.Code = o.str(QStringLiteral("Code"), false, b.Key);
    readCaptions(c, o, QStringLiteral("Captions"), b.Captions);
    readTextTable(c, o.raw(QStringLiteral("ToolTips")), o.path(QStringLiteral("ToolTips")),
                  b.ToolTips);
    b.Argument = o.str(QStringLiteral("Argument"));
    b.Enabled = o.boolean(QStringLiteral("Enabled"), true);
    b.KbEnabled = o.boolean(QStringLiteral("KbEnabled"), true);
    b.Style = o.integer(QStringLiteral("Style"));
    b.Visible = o.boolean(QStringLiteral("Visible"), true);
    b.ShortcutIsChar = o.integer(QStringLiteral("ShortcutIsChar"));
    // A character code or virtual-key code, and the shift bits 1, 2 and 4: the shortcut is kept
    // in 16-bit units, where a larger number would stand for another key.
    b.ShortcutKey = o.integerIn(QStringLiteral("ShortcutKey"), 0, 0, 255);
    // The bits are added up: 5 is 1 + 4, and 7, the upper limit, is all three together.
    b.ShortcutShift = o.integerIn(QStringLiteral("ShortcutShift"), 0, 0, 7);
    readFont(c, o.raw(QStringLiteral("Font")), o.path(QStringLiteral("Font")), b.Font);
}

// The toolbar style a separator entry takes unless it names its own.
constexpr qint32 kSeparatorStyle = 3;

// A view's button set: entries "CODE" or {"Code": …, own settings}.
void readButtonSet(Context& c, Obj& o, ButtonDefs& set) {
    // Fills the view's own list, whose entries refer to the database's buttons by Code. Whether
    // such a button exists is not known yet, because views can be read before it can be decided;
    // checkDatabase looks the codes up later.
    const QJsonArray list = o.array(QStringLiteral("Buttons"));
    for (qsizetype i = 0; i < list.size() && !c.failed(); ++i) {
        const QString path =
            QStringLiteral("%1[%2]").arg(o.path(QStringLiteral("Buttons")), QString::number(i + 1));
        auto entry = std::make_shared<ButtonDef>();
        if (list.at(i).isString()) {
            // A leading "-" marks a separator. It gets the separator style here, and checkDatabase
            // does not look for a button of that name.
            entry->Code = list.at(i).toString();
            if (entry->Code.startsWith(QLatin1Char('-')))
                entry->Style = kSeparatorStyle;
        } else if (list.at(i).isObject()) {
            Obj e(c, list.at(i).toObject(), path);
            // Code is read first because the default of Style, further down, depends on it.
            entry->Code = e.str(QStringLiteral("Code"), true);
            readTextTable(c, e.raw(QStringLiteral("ToolTips")), e.path(QStringLiteral("ToolTips")),
                          entry->ToolTips);
            // Each Own member is a switch of its own beside the value it goes with. Giving
            // Argument without OwnArgument stores the argument but leaves the switch false;
            // neither is worked out from the other.
            entry->OwnArgument = e.boolean(QStringLiteral("OwnArgument"));
            entry->Argument = e.str(QStringLiteral("Argument"));
            entry->OwnEnabled = e.boolean(QStringLiteral("OwnEnabled"));
            entry->Enabled = e.boolean(QStringLiteral("Enabled"), true);
            entry->OwnKbEnabled = e.boolean(QStringLiteral("OwnKbEnabled"));
            entry->KbEnabled = e.boolean(QStringLiteral("KbEnabled"), true);
            entry->OwnStyle = e.boolean(QStringLiteral("OwnStyle"));
            // A Style in the entry wins. Without one, an entry whose Code begins with "-" takes
            // the separator style, just as the short form does, and any other takes 0.
            entry->Style =
                e.integer(QStringLiteral("Style"),
                          entry->Code.startsWith(QLatin1Char('-')) ? kSeparatorStyle : 0);
            // The default is false here, while readButton takes true for a button that does not
            // say. The two must not be brought into line without looking at how entries and
            // buttons are combined.
            entry->Visible = e.boolean(QStringLiteral("Visible"), false);
            entry->OwnSettings = e.boolean(QStringLiteral("OwnSettings"));
            e.finish();
        } else {
            c.fail(path, QCoreApplication::translate(
                             "RegistryLoader",
                             "è atteso un codice di pulsante o un oggetto { \"Code\": … }"));
            return;
        }
        // Catches the short form, an entry written as "". In the long form an empty Code has
        // already been refused by the required read.
        if (entry->Code.isEmpty()) {
            c.fail(path, QCoreApplication::translate("RegistryLoader", "codice di pulsante vuoto"));
            return;
        }
        (void)set.Add(std::move(entry));
    }
}

// Reads what all views have in common, for tables, browses, query forms, pages, menus and web
// clients alike. It does not call finish, because the caller goes on reading its own members from
// the same reader and forEachNamed closes it at the end.
void readView(Context& c, Obj& o, const QString& name, ViewDef& v) {
    v.Name = name;
    readCaptions(c, o, QStringLiteral("Captions"), v.Captions);
    readButtonSet(c, o, v.Buttons);
    // Each text is a button code, or a separator if it begins with "-". Their order in the
    // registry is the order of the list, and checkDatabase looks the codes up later.
    for (const QString& text : o.strings(QStringLiteral("Popup"))) {
        auto item = std::make_shared<PopupSetItem>();
        item->Text = text;
        (void)v.Popup.Add(std::move(item));
    }
    v.LargeButtons = o.boolean(QStringLiteral("LargeButtons"));
    v.TipsButtons = o.integer(QStringLiteral("TipsButtons"));
    // The frame keeps the layout in 16-bit numbers; the width is a share of the window.
    v.TipsAlign = o.integerIn(QStringLiteral("TipsAlign"), 0, 0, 4);
    v.TipsFlags = o.integer(QStringLiteral("TipsFlags"));
    v.TipsWidth = o.integerIn(QStringLiteral("TipsWidth"), 0, 0, 100);
    v.ToolAlign = o.integerIn(QStringLiteral("ToolAlign"), 0, 0, 4);
    v.ToolTips = o.integer(QStringLiteral("ToolTips"));
    v.Help = o.str(QStringLiteral("Help"));
    const QJsonObject masters = o.object(QStringLiteral("Masters"));
    // The member names are free here and are filed in upper case, so "Toolbar" in the registry is
    // found as TOOLBAR by checkDatabase. A value is the name of another definition and is not
    // checked until then.
    for (auto it = masters.begin(); it != masters.end() && !c.failed(); ++it) {
        if (!it.value().isString() || it.value().toString().isEmpty()) {
            c.fail(o.path(QStringLiteral("Masters")) + QLatin1Char('.') + it.key(),
                   QCoreApplication::translate("RegistryLoader",
                                               "è atteso il nome di una definizione"));
            return;
        }
        auto ref = std::make_shared<RefItem>();
        ref->Text = it.value().toString();
        (void)v.Masters.Add(std::move(ref), it.key().toUpper());
    }
}

// Wraps the names as references in the same order, which for a sort is significant to whoever goes
// through the list. They are not looked up here, because the definition may refer to something
// that has not been checked yet.
RefList refList(const QStringList& names) {
    RefList list;
    for (const QString& name : names) {
        auto ref = std::make_shared<RefItem>();
        ref->Text = name;
        (void)list.Add(std::move(ref));
    }
    return list;
}

// Reads the fields of an index definition. A record table has no such list of its own:
// readDatabase gives it the fields of its index after everything is read.
void readFields(Context& c, Obj& o, FieldDefs& fields) {
    const QJsonArray list = o.array(QStringLiteral("Fields"));
    for (qsizetype i = 0; i < list.size() && !c.failed(); ++i) {
        const QString path =
            QStringLiteral("%1[%2]").arg(o.path(QStringLiteral("Fields")), QString::number(i + 1));
        if (!list.at(i).isObject()) {
            c.fail(path, QCoreApplication::translate("RegistryLoader",
                                                     "è atteso un oggetto { \"Tag\": … }"));
            return;
        }
        Obj f(c, list.at(i).toObject(), path);
        auto field = std::make_shared<FieldDef>();
        // The one obligatory member of a field, since the tag is also the key under which the
        // field is filed.
        field->Tag = f.integer(QStringLiteral("Tag"), 0, true);
        field->Name = f.str(QStringLiteral("Name"));
        field->Semantic = f.integer(QStringLiteral("Semantic"));
        field->Flags = f.integer(QStringLiteral("Flags"));
        readCaptions(c, f, QStringLiteral("Captions"), field->Captions);
        field->LinkBrowse = f.str(QStringLiteral("LinkBrowse"));
        field->LinkFlags = f.integer(QStringLiteral("LinkFlags"));
        f.finish();
        // Leaves before a half-read field gets into the list: after a failure its Tag may be no
        // more than the fallback 0.
        if (c.failed())
            return;
        // The key is the tag in decimal, so a second field with tag 245 clashes with the first
        // under "245". Add answers true on failure and sets an error, which is cleared because the
        // Context now carries the message.
        if (fields.Add(field, QString::number(field->Tag))) {
            KxRtxOle::Utility::ErrorClear();
            c.fail(path,
                   QCoreApplication::translate("RegistryLoader", "il campo %1 è definito due volte")
                       .arg(field->Tag));
        }
    }
}

// Serves both Fields and CookTags of a format. The fields are added without a key, so the same tag
// may come up more than once, in contrast to readFields, and their order is kept.
void readFormatFields(Context& c, Obj& o, const QString& key, FormatFields& fields) {
    const QJsonArray list = o.array(key);
    for (qsizetype i = 0; i < list.size() && !c.failed(); ++i) {
        const QString path = QStringLiteral("%1[%2]").arg(o.path(key), QString::number(i + 1));
        if (!list.at(i).isObject()) {
            c.fail(path, QCoreApplication::translate("RegistryLoader",
                                                     "è atteso un oggetto { \"Tag\": … }"));
            return;
        }
        Obj f(c, list.at(i).toObject(), path);
        auto field = std::make_shared<FormatField>();
        field->Tag = f.integer(QStringLiteral("Tag"), 0, true);
        const QString language = f.str(QStringLiteral("Language"));
        // An empty Language is left empty and means that none was given; it must not go through
        // languageOf, which would refuse "" as a language that is not listed.
        field->Language = language.isEmpty()
                              ? QString()
                              : languageOf(c, f.path(QStringLiteral("Language")), language);
        f.finish();
        (void)fields.Add(std::move(field));
    }
}

// The view's members come first, then those of a record table. `Table` names an index definition,
// and checkDatabase makes sure that it exists.
void readTable(Context& c, Obj& o, const QString& name, TableDef& t) {
    readView(c, o, name, t);
    t.Table = o.str(QStringLiteral("Table"), true);
    const QJsonArray formats = o.array(QStringLiteral("Formats"), true);
    // `required` above lets an empty list through, so this test is what guarantees each loaded
    // table at least one format.
    if (!c.failed() && formats.isEmpty())
        c.fail(o.path(QStringLiteral("Formats")),
               QCoreApplication::translate("RegistryLoader", "serve almeno un formato"));
    for (qsizetype i = 0; i < formats.size() && !c.failed(); ++i) {
        const QString path =
            QStringLiteral("%1[%2]").arg(o.path(QStringLiteral("Formats")), QString::number(i + 1));
        if (!formats.at(i).isObject()) {
            c.fail(path,
                   QCoreApplication::translate("RegistryLoader", "è atteso un oggetto { … }"));
            return;
        }
        Obj f(c, formats.at(i).toObject(), path);
        auto format = std::make_shared<Format>();
        // Formats have no name: their number is the position in the list, from 1, and the same
        // number in decimal is the key. Putting a format in the middle of the list therefore
        // renumbers those after it.
        format->Number = static_cast<qint32>(i + 1);
        readCaptions(c, f, QStringLiteral("Captions"), format->Captions);
        format->OutputType = f.integer(QStringLiteral("OutputType"), 1);
        format->Default = f.boolean(QStringLiteral("Default"));
        format->Style = f.integer(QStringLiteral("Style"));
        format->Flags = f.integer(QStringLiteral("Flags"));
        format->ServerSpec = f.str(QStringLiteral("ServerSpec"));
        readFormatFields(c, f, QStringLiteral("Fields"), format->Fields);
        readFormatFields(c, f, QStringLiteral("CookTags"), format->CookTags);
        f.finish();
        (void)t.Formats.Add(std::move(format), QString::number(i + 1));
    }
    const QJsonArray fonts = o.array(QStringLiteral("Fonts"));
    // Fonts are filed without a key, in order. An entry written as null is still added, with the
    // values a new font has, so the ones after it keep their positions.
    for (qsizetype i = 0; i < fonts.size() && !c.failed(); ++i) {
        auto font = std::make_shared<FontDef>();
        readFont(
            c, fonts.at(i),
            QStringLiteral("%1[%2]").arg(o.path(QStringLiteral("Fonts")), QString::number(i + 1)),
            *font, true);
        (void)t.Fonts.Add(std::move(font));
    }
    readLanguageFiles(c, o, QStringLiteral("HtmlTemplates"), t.HtmlTemplates, false);
    readLanguageFiles(c, o, QStringLiteral("LoanTemplates"), t.LoanTemplates, false);
    t.TipsName = o.str(QStringLiteral("TipsName"));
    t.LoanTips = o.str(QStringLiteral("LoanTips"));
    t.LoanHelp = o.str(QStringLiteral("LoanHelp"));
    t.ViewFlags = o.integer(QStringLiteral("ViewFlags"));
    t.FrameLayout = o.integer(QStringLiteral("FrameLayout"));
    // Percentages: the other page of the frameset takes 100 less them.
    t.FrameSize = o.integerIn(QStringLiteral("FrameSize"), 30, 0, 100);
    t.LoanFrameSize = o.integerIn(QStringLiteral("LoanFrameSize"), 30, 0, 100);
    t.LoanSortBy = o.str(QStringLiteral("LoanSortBy"));
    t.LoanLinksOnly = o.str(QStringLiteral("LoanLinksOnly"));
    const QString imageFolder = o.str(QStringLiteral("ImageFolder"));
    // Resolved against the registry's folder, not against the data folder or the separate files
    // folder. In a registry at /reg/, "img" becomes "/reg/img/"; an address gets a slash at its
    // end too.
    t.ImageFolder = imageFolder.isEmpty() ? QString() : withSlash(resolveIn(c.folder, imageFolder));
    t.ImagePage = o.str(QStringLiteral("ImagePage"));
    t.ImagePageDefault = o.str(QStringLiteral("ImagePageDefault"));
    t.ImageListPage = o.str(QStringLiteral("ImageListPage"));
    t.ImagesPerPage =
        o.integerIn(QStringLiteral("ImagesPerPage"), 12, 0, TableDef::kMaxImagesPerPage);
    // Pixels written into the pages' image tags.
    t.ImageWidth = o.integerIn(QStringLiteral("ImageWidth"), 0, 0, TableDef::kMaxImageSide);
    t.ImageHeight = o.integerIn(QStringLiteral("ImageHeight"), 0, 0, TableDef::kMaxImageSide);
    t.ImageWidths = o.str(QStringLiteral("ImageWidths"));
    t.UnimarcImages = o.str(QStringLiteral("UnimarcImages"));
    t.ImageExpr = o.str(QStringLiteral("ImageExpr"));
    // Brought to one form, so that " lm " in the registry is held as "LM" and can be compared
    // without further care.
    for (const QString& nature : o.strings(QStringLiteral("LoanNatures")))
        t.LoanNatures.append(nature.trimmed().toUpper());
    readCaptions(c, o, QStringLiteral("LoanRefusal"), t.LoanRefusal);
}

// Reads the view's members, then those of a list. IndexName and ActionArg are obligatory, but
// whether they name something that exists is for checkDatabase to say.
void readBrowse(Context& c, Obj& o, const QString& name, BrowseDef& b) {
    readView(c, o, name, b);
    b.IndexName = o.str(QStringLiteral("IndexName"), true);
    // The navigation frame keeps its action in 16 bits.
    b.Action = o.integerIn(QStringLiteral("Action"), 4, 0, 32767);
    // What this names depends on Action: with 4, the value used when Action is absent, it is a
    // record table; with any other number it is another list. checkDatabase looks it up
    // accordingly, and refuseEndlessLinks follows it from list to list.
    b.ActionArg = o.str(QStringLiteral("ActionArg"), true);
    b.AutoOpen = o.boolean(QStringLiteral("AutoOpen"));
    const QJsonArray filters = o.array(QStringLiteral("Filters"));
    for (qsizetype i = 0; i < filters.size() && !c.failed(); ++i) {
        const QString path =
            QStringLiteral("%1[%2]").arg(o.path(QStringLiteral("Filters")), QString::number(i + 1));
        // Not a filter definition of its own but a reference: it holds the name of one of the
        // database's filters, with the flags for this list. The file and the expression stay with
        // the definition of that name.
        auto filter = std::make_shared<FilterDef>();
        if (filters.at(i).isString()) {
            filter->Name = filters.at(i).toString();
        } else if (filters.at(i).isObject()) {
            Obj f(c, filters.at(i).toObject(), path);
            filter->Name = f.str(QStringLiteral("Name"), true);
            filter->Flags = f.integer(QStringLiteral("Flags"));
            f.finish();
        } else {
            c.fail(path, QCoreApplication::translate(
                             "RegistryLoader",
                             "è atteso un nome di filtro o { \"Name\": …, \"Flags\": … }"));
            return;
        }
        (void)b.Filters.Add(std::move(filter));
    }
    readCaptions(c, o, QStringLiteral("FilterCaptions"), b.FilterCaptions);
    readFont(c, o.raw(QStringLiteral("Font")), o.path(QStringLiteral("Font")), b.Font);
    b.DisplayFlags = o.integer(QStringLiteral("DisplayFlags"));
    b.LeftMargin = o.integerIn(QStringLiteral("LeftMargin"), 0, 0, BrowseDef::kMaxLeftMargin);
    b.SpacingRows = o.integerIn(QStringLiteral("SpacingRows"), 0, 0, BrowseDef::kMaxSpacingRows);
    b.ShowOccurrences = o.integer(QStringLiteral("ShowOccurrences"));
    b.ScrollBar = o.boolean(QStringLiteral("ScrollBar"));
    b.SetOpsName = o.str(QStringLiteral("SetOpsName"));
    b.StemName = o.str(QStringLiteral("StemName"));
    b.StemAlign = o.integer(QStringLiteral("StemAlign"));
    b.StemFocus = o.boolean(QStringLiteral("StemFocus"));
    b.StemVisible = o.boolean(QStringLiteral("StemVisible"));
    b.SeekAsYouType = o.boolean(QStringLiteral("SeekAsYouType"));
    b.FindOnKey = o.boolean(QStringLiteral("FindOnKey"));
    b.SortName = o.str(QStringLiteral("SortName"));
    b.TipsName = o.str(QStringLiteral("TipsName"));
}

// Reads the view's members and then those of a query form. BrowseName is obligatory for the form,
// while each field may name a list of its own, and both kinds are looked up in checkDatabase.
void readQueryForm(Context& c, Obj& o, const QString& name, QueryForm& q) {
    readView(c, o, name, q);
    q.BrowseName = o.str(QStringLiteral("BrowseName"), true);
    const QJsonArray fields = o.array(QStringLiteral("Fields"));
    for (qsizetype i = 0; i < fields.size() && !c.failed(); ++i) {
        const QString path =
            QStringLiteral("%1[%2]").arg(o.path(QStringLiteral("Fields")), QString::number(i + 1));
        if (!fields.at(i).isObject()) {
            c.fail(path,
                   QCoreApplication::translate("RegistryLoader", "è atteso un oggetto { … }"));
            return;
        }
        Obj f(c, fields.at(i).toObject(), path);
        auto field = std::make_shared<QueryField>();
        field->Name = f.str(QStringLiteral("Name"), true);
        readCaptions(c, f, QStringLiteral("Captions"), field->Captions);
        field->Flags = f.integer(QStringLiteral("Flags"));
        field->DefaultRow = f.integer(QStringLiteral("DefaultRow"));
        field->BrowseName = f.str(QStringLiteral("BrowseName"));
        field->Tables = f.str(QStringLiteral("Tables"));
        field->Words = f.boolean(QStringLiteral("Words"));
        field->StopWord = f.str(QStringLiteral("StopWord"));
        f.finish();
        (void)q.Fields.Add(std::move(field));
    }
    // The form's page is obligatory, the result page is not. Each file named must be found by the
    // rules of readLanguageFiles, or the load ends here.
    readLanguageFiles(c, o, QStringLiteral("HtmlFiles"), q.HtmlFiles, true);
    readLanguageFiles(c, o, QStringLiteral("ResultFiles"), q.ResultFiles, false);
    q.ResultPageOnly = o.boolean(QStringLiteral("ResultPageOnly"));
    q.Tips = o.str(QStringLiteral("Tips"));
}

// A stem is not a view, so readView is not called, and members such as Buttons or Popup are
// refused as unknown.
void readStem(Context& c, Obj& o, const QString& name, StemDef& s) {
    s.Name = name;
    const QJsonArray fields = o.array(QStringLiteral("Fields"), true);
    // As with the formats of a table, an empty list gets past `required` and has to be refused
    // separately.
    if (!c.failed() && fields.isEmpty())
        c.fail(o.path(QStringLiteral("Fields")),
               QCoreApplication::translate("RegistryLoader", "serve almeno un campo"));
    for (qsizetype i = 0; i < fields.size() && !c.failed(); ++i) {
        const QString path =
            QStringLiteral("%1[%2]").arg(o.path(QStringLiteral("Fields")), QString::number(i + 1));
        if (!fields.at(i).isObject()) {
            c.fail(path,
                   QCoreApplication::translate("RegistryLoader", "è atteso un oggetto { … }"));
            return;
        }
        Obj f(c, fields.at(i).toObject(), path);
        auto field = std::make_shared<StemField>();
        readCaptions(c, f, QStringLiteral("Captions"), field->Captions);
        field->Code = f.integer(QStringLiteral("Code"));
        field->Value = f.str(QStringLiteral("Value"));
        field->Flags = f.integer(QStringLiteral("Flags"));
        field->Hidden = f.boolean(QStringLiteral("Hidden"));
        field->MaxLength = f.integer(QStringLiteral("MaxLength"));
        field->FillText = f.str(QStringLiteral("FillText"));
        field->TranslationName = f.str(QStringLiteral("TranslationName"));
        f.finish();
        (void)s.Fields.Add(std::move(field));
    }
    readFont(c, o.raw(QStringLiteral("Font")), o.path(QStringLiteral("Font")), s.Font);
    readCaptions(c, o, QStringLiteral("Captions"), s.Captions);
    readCaptions(c, o, QStringLiteral("Title"), s.Title);
    s.TypeAheadDelay = o.integer(QStringLiteral("TypeAheadDelay"));
    s.WordSearch = o.integer(QStringLiteral("WordSearch"));
}

// Cross-references inside a database, checked once everything is read.
// Lists that open one another with no reader between (BrowseDef::GoesOnAlone): each has one way
// on, so a walk from a list either ends or comes round to a list it passed. A circle would open
// list after list until the program ran out of room; it is refused, named from its first list
// in the registry's order.
void refuseEndlessLinks(Context& c, const Database& db, const QString& dbPath) {
    // The one step that can be taken from a list with no reader's choice: null if its ActionArg is
    // not a list, or if GoesOnAlone says that it waits. A table's name is not found among the
    // lists in the usual case, which ends the walk.
    const auto onward = [&db](const BrowseDef& from) -> const BrowseDef* {
        if (!db.Browses.Exists(from.ActionArg))
            return nullptr;
        const BrowseDef& next = **db.Browses.Item(from.ActionArg);
        return from.GoesOnAlone(next) ? &next : nullptr;
    };
    // Leaves at once if an earlier check has failed. Each list then gets a walk of its own, so a
    // circle is found from whichever of its members comes first in the registry.
    for (const auto& start : db.Browses) {
        if (c.failed())
            return;
        // With A going to B, B to C and C back to B, the walk from A stops on B, which is not
        // where it began, and is passed over. The walk from B goes through C and comes back to B,
        // so the circle is reported there as B, C, B.
        std::vector<const BrowseDef*> walked;
        const BrowseDef* at = start.get();
        // Stops at the end of the way or at the first list met twice. Since `walked` grows by a
        // different list at each step, the walk cannot take more steps than there are lists.
        while (at != nullptr && std::find(walked.begin(), walked.end(), at) == walked.end()) {
            walked.push_back(at);
            at = onward(*at);
        }
        // A walk that leads into a circle from outside it leaves the circle to its own lists.
        if (at != start.get())
            continue;
        QStringList names;
        for (const BrowseDef* list : walked)
            names.append(QStringLiteral("\"%1\"").arg(list->Name));
        // The first name is repeated at the end so that the message shows the circle closed. A
        // list that opens itself reads as "A" → "A".
        names.append(names.first());
        c.fail(QStringLiteral("%1.Browses[%2].ActionArg").arg(dbPath, start->Name),
               QCoreApplication::translate("RegistryLoader",
                                           "le liste si aprono l'una dall'altra senza fine: %1")
                   .arg(names.join(QStringLiteral(" → "))));
    }
}

void checkDatabase(Context& c, const Database& db, const QString& dbPath) {
    // `what` is the kind of thing named, translated only when it is missing.
    auto need = [&](bool ok, const QString& path, const char* what, const QString& name) {
        // Called for each reference with the answer already worked out. After a first failure the
        // others are passed over, so a registry with several dangling names reports them one load
        // at a time.
        if (!ok && !c.failed())
            c.fail(path, QCoreApplication::translate("RegistryLoader", "%1 \"%2\" inesistente")
                             .arg(QCoreApplication::translate("RegistryLoader", what), name));
    };
    // Only the TOOLBAR entry is looked up; its name must be found in the collection passed in,
    // which is that of the view's own kind. A table thus takes another table as its master, and a
    // list another list.
    auto masters = [&](const ViewDef& v, const QString& path, auto& collection) {
        if (v.Masters.Exists(QStringLiteral("TOOLBAR"))) {
            const QString master = (*v.Masters.Item(QStringLiteral("TOOLBAR")))->Text;
            need(collection.Exists(master), path + QStringLiteral(".Masters.TOOLBAR"),
                 QT_TRANSLATE_NOOP("RegistryLoader", "definizione"), master);
        }
    };
    // Checks both lists that hold button codes, Buttons and Popup, against the database's buttons.
    // The counters run over separators too, so the position in the message is the one in the
    // registry.
    auto buttons = [&](const ViewDef& v, const QString& path) {
        qint32 i = 0;
        for (const auto& entry : v.Buttons) {
            ++i;
            if (!entry->Code.startsWith(QLatin1Char('-')))
                need(db.Buttons.Exists(entry->Code),
                     QStringLiteral("%1.Buttons[%2]").arg(path, QString::number(i)),
                     QT_TRANSLATE_NOOP("RegistryLoader", "pulsante"), entry->Code);
        }
        i = 0;
        for (const auto& entry : v.Popup) {
            ++i;
            if (!entry->Text.startsWith(QLatin1Char('-')))
                need(db.Buttons.Exists(entry->Text),
                     QStringLiteral("%1.Popup[%2]").arg(path, QString::number(i)),
                     QT_TRANSLATE_NOOP("RegistryLoader", "pulsante"), entry->Text);
        }
    };
    // For members that may be empty, where empty means that no page was named.
    auto page = [&](const QString& name, const QString& path) {
        if (!name.isEmpty())
            need(db.Pages.Exists(name), path, QT_TRANSLATE_NOOP("RegistryLoader", "pagina"), name);
    };

    for (const auto& index : db.Indexes) {
        const QString path = QStringLiteral("%1.Indexes[%2]").arg(dbPath, index->Name);
        qint32 i = 0;
        for (const auto& ref : index->Sort) {
            ++i;
            need(db.SortTables.Exists(ref->Text),
                 QStringLiteral("%1.Sort[%2]").arg(path, QString::number(i)),
                 QT_TRANSLATE_NOOP("RegistryLoader", "tabella di ordinamento"), ref->Text);
        }
        // These fields also reach the record tables through their index, so looking at them here
        // covers both.
        for (const auto& field : index->Fields) {
            if (!field->LinkBrowse.isEmpty())
                need(db.Browses.Exists(field->LinkBrowse), path + QStringLiteral(".Fields"),
                     QT_TRANSLATE_NOOP("RegistryLoader", "lista"), field->LinkBrowse);
        }
    }
    for (const auto& sortDef : db.SortDefs) {
        for (const auto& ref : sortDef->Sort)
            need(db.SortTables.Exists(ref->Text),
                 QStringLiteral("%1.SortDefs[%2].Sort").arg(dbPath, sortDef->Name),
                 QT_TRANSLATE_NOOP("RegistryLoader", "tabella di ordinamento"), ref->Text);
    }
    for (const auto& table : db.Tables) {
        const QString path = QStringLiteral("%1.Tables[%2]").arg(dbPath, table->Name);
        // readDatabase passed over a table whose index does not exist when it shared out the
        // fields; this is where such a table is refused.
        need(db.Indexes.Exists(table->Table), path + QStringLiteral(".Table"),
             QT_TRANSLATE_NOOP("RegistryLoader", "indice"), table->Table);
        masters(*table, path, db.Tables);
        buttons(*table, path);
        page(table->TipsName, path + QStringLiteral(".TipsName"));
        page(table->LoanTips, path + QStringLiteral(".LoanTips"));
        // The three image pages are looked up among the menus, not among the pages as TipsName and
        // LoanTips are. Each may be empty.
        for (const QString& menu :
             {table->ImagePage, table->ImagePageDefault, table->ImageListPage}) {
            if (!menu.isEmpty())
                need(db.Menus.Exists(menu), path + QStringLiteral(".ImagePage"),
                     QT_TRANSLATE_NOOP("RegistryLoader", "menu"), menu);
        }
    }
    for (const auto& browse : db.Browses) {
        const QString path = QStringLiteral("%1.Browses[%2]").arg(dbPath, browse->Name);
        need(db.Indexes.Exists(browse->IndexName), path + QStringLiteral(".IndexName"),
             QT_TRANSLATE_NOOP("RegistryLoader", "indice"), browse->IndexName);
        // The number decides which collection the argument belongs to: with 4 it must be a record
        // table, otherwise a list. A name that exists in the wrong collection is refused just like
        // one that does not exist.
        if (browse->Action == 4)
            need(db.Tables.Exists(browse->ActionArg), path + QStringLiteral(".ActionArg"),
                 QT_TRANSLATE_NOOP("RegistryLoader", "tabella dei record"), browse->ActionArg);
        else
            need(db.Browses.Exists(browse->ActionArg), path + QStringLiteral(".ActionArg"),
                 QT_TRANSLATE_NOOP("RegistryLoader", "lista"), browse->ActionArg);
        for (const auto& filter : browse->Filters)
            need(db.Filters.Exists(filter->Name), path + QStringLiteral(".Filters"),
                 QT_TRANSLATE_NOOP("RegistryLoader", "filtro"), filter->Name);
        if (!browse->StemName.isEmpty())
            need(db.Stems.Exists(browse->StemName), path + QStringLiteral(".StemName"),
                 QT_TRANSLATE_NOOP("RegistryLoader", "radice"), browse->StemName);
        if (!browse->SortName.isEmpty())
            need(db.SortDefs.Exists(browse->SortName), path + QStringLiteral(".SortName"),
                 QT_TRANSLATE_NOOP("RegistryLoader", "definizione di ordinamento"),
                 browse->SortName);
        if (!browse->SetOpsName.isEmpty())
            need(db.SetOpsNames.ItemExist(browse->SetOpsName), path + QStringLiteral(".SetOpsName"),
                 QT_TRANSLATE_NOOP("RegistryLoader", "nome di operazione sugli insiemi"),
                 browse->SetOpsName);
        page(browse->TipsName, path + QStringLiteral(".TipsName"));
        masters(*browse, path, db.Browses);
        buttons(*browse, path);
    }
    for (const auto& form : db.QueryForms) {
        const QString path = QStringLiteral("%1.QueryForms[%2]").arg(dbPath, form->Name);
        need(db.Browses.Exists(form->BrowseName), path + QStringLiteral(".BrowseName"),
             QT_TRANSLATE_NOOP("RegistryLoader", "lista"), form->BrowseName);
        qint32 i = 0;
        for (const auto& field : form->Fields) {
            ++i;
            const QString fieldPath = QStringLiteral("%1.Fields[%2]").arg(path, QString::number(i));
            if (!field->BrowseName.isEmpty())
                need(db.Browses.Exists(field->BrowseName),
                     fieldPath + QStringLiteral(".BrowseName"),
                     QT_TRANSLATE_NOOP("RegistryLoader", "lista"), field->BrowseName);
            // Stop words have no list of their own: the name is that of a translation table, the
            // same collection that the stem fields use.
            if (!field->StopWord.isEmpty())
                need(db.TranslationTables.Exists(field->StopWord),
                     fieldPath + QStringLiteral(".StopWord"),
                     QT_TRANSLATE_NOOP("RegistryLoader", "tabella di traduzione"), field->StopWord);
        }
        page(form->Tips, path + QStringLiteral(".Tips"));
        buttons(*form, path);
    }
    for (const auto& stem : db.Stems) {
        for (const auto& field : stem->Fields) {
            if (!field->TranslationName.isEmpty())
                need(db.TranslationTables.Exists(field->TranslationName),
                     QStringLiteral("%1.Stems[%2].Fields").arg(dbPath, stem->Name),
                     QT_TRANSLATE_NOOP("RegistryLoader", "tabella di traduzione"),
                     field->TranslationName);
        }
    }
    for (const auto& menu : db.Menus) {
        const QString path = QStringLiteral("%1.Menus[%2]").arg(dbPath, menu->Name);
        page(menu->Tips, path + QStringLiteral(".Tips"));
        buttons(*menu, path);
    }
    for (const auto& p : db.Pages) {
        const QString path = QStringLiteral("%1.Pages[%2]").arg(dbPath, p->Name);
        page(p->Tips, path + QStringLiteral(".Tips"));
        buttons(*p, path);
    }
    for (const auto& web : db.WebClients)
        buttons(*web, QStringLiteral("%1.WebClients[%2]").arg(dbPath, web->Name));
    // Comes last because a walk along the lists means something only when each ActionArg is known
    // to lead somewhere; after an earlier failure it returns without walking.
    refuseEndlessLinks(c, db, dbPath);
}

std::shared_ptr<Database> readDatabase(Context& c, Obj& o, const QString& name,
                                       const QString& dataFolder) {
    // Filled step by step and handed out only if all went well; on any failure the function
    // returns null and the half-filled database is dropped. Several later steps use members read
    // earlier, such as HelpMode and LocalRoot, so the reads cannot be reordered freely.
    auto db = std::make_shared<Database>();
    db->Name = name;
    readCaptions(c, o, QStringLiteral("Title"), db->Titles);
    // Item 1 is the caption in the first of the registry's languages that has one, thanks to the
    // order kept by readCaptions. Without any title the name of the database is shown.
    db->Title = db->Titles.Items.Count() > 0 ? (*db->Titles.Items.Item(1))->Desc : name;
    db->Version = o.integer(QStringLiteral("Version"), 800);
    db->Remote = o.boolean(QStringLiteral("Remote"));
    // The one path of the database that is resolved against the data folder. The help file and the
    // filter files below go by the registry's folder.
    db->Folder = withSlash(resolveIn(dataFolder, o.str(QStringLiteral("Folder"), true)));
    db->FilePrefix = o.str(QStringLiteral("FilePrefix"), true);
    db->RecordsCompressed = o.boolean(QStringLiteral("RecordsCompressed"));
    db->RecordsTransformed = o.boolean(QStringLiteral("RecordsTransformed"));
    // Only the separators are changed: the folder is on the retrieval server when the database is
    // remote, so a relative value is not joined to a local folder.
    db->LocalRoot = native(o.str(QStringLiteral("LocalRoot")));
    db->RemoteUrl = o.str(QStringLiteral("RemoteUrl"));
    // The files of this database below its root are the server's: they need not be here.
    struct RemoteRoot {
        Context& c;
        // Runs on each way out of readDatabase, early returns included. Without it the root would
        // stay set for the next database, whose missing files could then pass as files of the
        // server.
        ~RemoteRoot() { c.remoteRoot.clear(); }
    } remoteRoot{c};
    // Must be set before the first call of readLanguageFiles below, which asks onServer about
    // files that are not here. A LocalRoot in a database that is not remote has no such effect.
    c.remoteRoot = db->Remote ? db->LocalRoot : QString();
    const QString help = o.str(QStringLiteral("HelpFile"));
    db->HelpFile = help.isEmpty() ? QString() : resolveIn(c.folder, help);
    db->HelpMode = o.integer(QStringLiteral("HelpMode"));
    db->LoanFlags = o.integer(QStringLiteral("LoanFlags"));
    db->LoanServer = o.str(QStringLiteral("LoanServer"));
    db->PrinterMaxItems = o.integer(QStringLiteral("PrinterMaxItems"));
    db->PrinterMaxRecs = o.integer(QStringLiteral("PrinterMaxRecs"));
    db->FileMaxItems = o.integer(QStringLiteral("FileMaxItems"));
    db->FileMaxRecs = o.integer(QStringLiteral("FileMaxRecs"));
    readTextTable(c, o.raw(QStringLiteral("Texts")), o.path(QStringLiteral("Texts")), db->Texts);
    // Each name is stored as its own value, so the collection serves as a set of the names
    // allowed, which checkDatabase asks about with ItemExist.
    for (const QString& setOps : o.strings(QStringLiteral("SetOpsNames")))
        db->SetOpsNames.Set(setOps, setOps);
    db->SetOpsNames.DefaultLanguage = c.languages.value(0);

    forEachNamed(c, o, QStringLiteral("SortTables"), QStringLiteral("Name"), false,
                 [&](Obj& s, const QString& sortName) {
                     auto table = std::make_shared<KxRtxOle::SortTable>();
                     const QJsonObject form = s.object(QStringLiteral("Table"));
                     if (c.failed())
                         return;
                     // FromJson answers true on failure and leaves its reason in the shared error
                     // state.
                     if (KxRtxOle::SortTable::FromJson(form, *table)) {
                         c.fail(s.path(QStringLiteral("Table")),
                                KxRtxOle::Utility::LastErrorDescription());
                         // The description is taken in the line above before it is cleared here;
                         // the other way round the message would have no reason in it. Clearing
                         // keeps the error from being seen by whoever checks that state next.
                         KxRtxOle::Utility::ErrorClear();
                         return;
                     }
                     // Set after the table has been loaded, so the name under which it is filed is
                     // also the one it bears.
                     table->SetName(sortName);
                     (void)db->SortTables.Add(std::move(table), sortName);
                 });
    forEachNamed(c, o, QStringLiteral("SortDefs"), QStringLiteral("Name"), false,
                 [&](Obj& s, const QString& sortName) {
                     auto def = std::make_shared<SortDef>();
                     def->Name = sortName;
                     def->Sort = refList(s.strings(QStringLiteral("Sort"), true));
                     (void)db->SortDefs.Add(std::move(def), sortName);
                 });
    forEachNamed(
        c, o, QStringLiteral("TranslationTables"), QStringLiteral("Name"), false,
        [&](Obj& t, const QString& tableName) {
            auto table = std::make_shared<TranslationTable>();
            table->Name = tableName;
            // The words are free member names, so they are read from the bare object. Words must
            // be there but may be empty.
            const QJsonObject words = t.object(QStringLiteral("Words"), true);
            for (auto it = words.begin(); it != words.end() && !c.failed(); ++it) {
                if (!it.value().isString())
                    c.fail(t.path(QStringLiteral("Words")) + QLatin1Char('.') + it.key(),
                           QCoreApplication::translate(
                               "RegistryLoader", "è atteso un testo (\"\" toglie la parola)"));
                // Words are held in upper case, so a search has to bring its word to upper case
                // first. If two spellings differ only in case, the one met later in the object
                // replaces the other.
                table->Words.insert(it.key().toUpper(), it.value().toString());
            }
            (void)db->TranslationTables.Add(std::move(table), tableName);
        });
    forEachNamed(c, o, QStringLiteral("Filters"), QStringLiteral("Name"), false,
                 [&](Obj& f, const QString& filterName) {
                     auto filter = std::make_shared<FilterDef>();
                     filter->Name = filterName;
                     // A name with a leading "#" is not a file and stays as written; any other is
                     // resolved against the registry's folder.
                     auto resolveSet = [&](const QString& file) {
                         return file.startsWith(QLatin1Char('#')) ? file
                                                                  : resolveIn(c.folder, file);
                     };
                     const QString file = f.str(QStringLiteral("FileName"), true);
                     filter->FileName = resolveSet(file);
                     QStringList expression;
                     // Without an Expression the FileName stands in for it, in its form as
                     // written, and is resolved here. The parts are handled one by one: in a
                     // registry at /reg/, "a.set; #2" becomes "/reg/a.set;#2". Empty parts, as
                     // after a final ";", are dropped.
                     for (const QString& part : f.str(QStringLiteral("Expression"), false, file)
                                                    .split(QLatin1Char(';'), Qt::SkipEmptyParts))
                         expression.append(resolveSet(part.trimmed()));
                     filter->Expression = expression.join(QLatin1Char(';'));
                     filter->Flags = f.integer(QStringLiteral("Flags"));
                     (void)db->Filters.Add(std::move(filter), filterName);
                 });
    forEachNamed(c, o, QStringLiteral("Indexes"), QStringLiteral("Name"), true,
                 [&](Obj& i, const QString& indexName) {
                     // One object filed twice, in Indexes and in Files under the same name. Both
                     // collections refer to the same definition, so a change made through one
                     // shows in the other.
                     auto index = std::make_shared<IndexDef>();
                     index->Name = indexName;
                     index->Code = i.str(QStringLiteral("Code"), true);
                     index->Style = i.integer(QStringLiteral("Style"), 1);
                     index->Flags = i.integer(QStringLiteral("Flags"));
                     index->Sort = refList(i.strings(QStringLiteral("Sort")));
                     readFields(c, i, index->Fields);
                     (void)db->Indexes.Add(index, indexName);
                     (void)db->Files.Add(index, indexName);
                 });
    forEachNamed(c, o, QStringLiteral("Buttons"), QStringLiteral("Key"), false,
                 [&](Obj& b, const QString& key) {
                     auto button = std::make_shared<ButtonDef>();
                     // Has to come before readButton, which uses the Key when the button gives no
                     // Code.
                     button->Key = key;
                     readButton(c, b, *button);
                     (void)db->Buttons.Add(std::move(button), key);
                 });
    forEachNamed(c, o, QStringLiteral("Pages"), QStringLiteral("Name"), false,
                 [&](Obj& p, const QString& pageName) {
                     auto def = std::make_shared<PageDef>();
                     readView(c, p, pageName, *def);
                     // With HelpMode 1 a page that is no file is taken as an entry of the help
                     // file and not refused. HelpMode was read further up for this reason; menus,
                     // below, have no such exception.
                     readLanguageFiles(c, p, QStringLiteral("HtmlFiles"), def->HtmlFiles, true,
                                       db->HelpMode == 1);
                     def->Tips = p.str(QStringLiteral("Tips"));
                     (void)db->Pages.Add(std::move(def), pageName);
                 });
    forEachNamed(c, o, QStringLiteral("Menus"), QStringLiteral("Name"), false,
                 [&](Obj& m, const QString& menuName) {
                     auto def = std::make_shared<MenuDef>();
                     readView(c, m, menuName, *def);
                     readLanguageFiles(c, m, QStringLiteral("HtmlFiles"), def->HtmlFiles, true);
                     def->Tips = m.str(QStringLiteral("Tips"));
                     (void)db->Menus.Add(std::move(def), menuName);
                 });
    forEachNamed(c, o, QStringLiteral("Stems"), QStringLiteral("Name"), false,
                 [&](Obj& s, const QString& stemName) {
                     auto def = std::make_shared<StemDef>();
                     readStem(c, s, stemName, *def);
                     (void)db->Stems.Add(std::move(def), stemName);
                 });
    forEachNamed(c, o, QStringLiteral("Tables"), QStringLiteral("Name"), false,
                 [&](Obj& t, const QString& tableName) {
                     auto def = std::make_shared<TableDef>();
                     readTable(c, t, tableName, *def);
                     (void)db->Tables.Add(std::move(def), tableName);
                 });
    forEachNamed(c, o, QStringLiteral("Browses"), QStringLiteral("Name"), false,
                 [&](Obj& b, const QString& browseName) {
                     auto def = std::make_shared<BrowseDef>();
                     readBrowse(c, b, browseName, *def);
                     (void)db->Browses.Add(std::move(def), browseName);
                 });
    forEachNamed(c, o, QStringLiteral("QueryForms"), QStringLiteral("Name"), false,
                 [&](Obj& q, const QString& formName) {
                     auto def = std::make_shared<QueryForm>();
                     readQueryForm(c, q, formName, *def);
                     (void)db->QueryForms.Add(std::move(def), formName);
                 });
    forEachNamed(c, o, QStringLiteral("WebClients"), QStringLiteral("Name"), false,
                 [&](Obj& w, const QString& webName) {
                     auto def = std::make_shared<WebClientDef>();
                     readView(c, w, webName, *def);
                     def->Flags = w.integer(QStringLiteral("Flags"));
                     def->AddressBar = w.boolean(QStringLiteral("AddressBar"));
                     // The value is -1 when the member is absent, so there is no lower limit: with
                     // a range from 0 the fallback itself would be refused. Only the upper end is
                     // checked.
                     def->FontSize = w.numIn(QStringLiteral("FontSize"), -1,
                                             std::numeric_limits<double>::lowest(), kMaxFontSize);
                     def->StatusBar = w.boolean(QStringLiteral("StatusBar"));
                     def->Protocols = w.strings(QStringLiteral("Protocols"));
                     (void)db->WebClients.Add(std::move(def), webName);
                 });
    // Stops before the cross-checks. In a half-read database, lists after the failure are empty,
    // and names that are perfectly good would look dangling.
    if (c.failed())
        return nullptr;

    // A record table shows the fields of its index definition.
    for (const auto& table : db->Tables) {
        // Item is asked only for a name that exists. A missing index is passed over at this point
        // and refused by checkDatabase right after, where the message has the table's path.
        if (db->Indexes.Exists(table->Table))
            table->Fields = (*db->Indexes.Item(table->Table))->Fields;
    }
    // Done for each database by itself, so a definition can refer only to others in the same
    // database. The path passed on begins the messages, as in registry.Databases[Main].
    checkDatabase(c, *db, o.path());
    return c.failed() ? nullptr : db;
}

// Returns the time as one number, hours times 100 plus minutes, with 0 for no closing time. An
// absent or empty member gives 0 without a warning.
qint32 closingTime(Obj& o) {
    const QString text = o.str(QStringLiteral("ClosingTime"));
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char(':'));
    bool okHour = false;
    bool okMinute = false;
    const int hour = parts.value(0).toInt(&okHour);
    const int minute = parts.value(1).toInt(&okMinute);
    // A text without a colon has no second part, and value(1) is then empty and does not convert,
    // so "18" is refused. "18:30:00" fails on the count of parts. Leading zeros are not asked for:
    // "7:5" is taken as 7:05.
    if (parts.size() != 2 || !okHour || !okMinute || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59) {
        o.context().fail(o.path(QStringLiteral("ClosingTime")),
                         QCoreApplication::translate("RegistryLoader",
                                                     "è atteso un orario \"HH:MM\", non \"%1\"")
                             .arg(text));
        return 0;
    }
    // Midnight is the value that means no closing time, as sites have long written it: the day
    // has no hour past it to close at. Taken as such, and told, since a site may have meant to
    // close at midnight.
    if (hour == 0 && minute == 0)
        o.context().warn(o.path(QStringLiteral("ClosingTime")),
                         QCoreApplication::translate(
                             "RegistryLoader",
                             "\"%1\" è letto come nessun orario di chiusura: le sessioni non "
                             "si chiudono a mezzanotte (\"\" dice lo stesso senza questo avviso)")
                             .arg(text));
    // 18:30 gives 18 * 100 + 30 = 1830, and 23:59 gives 2359, the highest value possible. Half
    // past midnight gives 30, so 00:00 is the only time that falls on 0.
    return hour * 100 + minute;
}

// Always returns an object, even after a failure; Load throws the whole registry away in that
// case, so the fallback values in it are never used.
std::shared_ptr<ClientConfig> readProfile(Context& c, Obj& o, const QString& name) {
    auto p = std::make_shared<ClientConfig>();
    p->ConfigName = name;
    p->Debug = o.boolean(QStringLiteral("Debug"));
    // In LogPath and LogFolder only the separators are changed. A relative one is not tied to the
    // registry's folder, in contrast to ExportPath further down.
    p->LogPath = native(o.str(QStringLiteral("LogPath")));
    p->LogFolder = native(o.str(QStringLiteral("LogFolder")));
    p->LogAgeDays = o.integer(QStringLiteral("LogAgeDays"));
    p->ConnectAtLogon = o.boolean(QStringLiteral("ConnectAtLogon"));
    p->WindowFlags = o.integer(QStringLiteral("WindowFlags"));
    p->BrowserFlags = o.integer(QStringLiteral("BrowserFlags"));
    p->FreeRightButton = o.boolean(QStringLiteral("FreeRightButton"));
    p->IdleLimit = o.integer(QStringLiteral("IdleLimit"));
    p->IdleActions = o.integer(QStringLiteral("IdleActions"));
    p->ClosingTime = closingTime(o);
    p->FirstAction = o.integerIn(QStringLiteral("FirstAction"), 1, 0, 32767);
    p->FirstActionArg = o.str(QStringLiteral("FirstActionArg"));
    p->HtmlFontSize = o.numIn(QStringLiteral("HtmlFontSize"), 0, 0, kMaxFontSize);
    readFont(c, o.raw(QStringLiteral("DialogFont")), o.path(QStringLiteral("DialogFont")),
             p->DialogFont);
    readFont(c, o.raw(QStringLiteral("MessageFont")), o.path(QStringLiteral("MessageFont")),
             p->MessageFont);
    p->ExitWithoutPassword = o.boolean(QStringLiteral("ExitWithoutPassword"));
    // The three passwords of a profile are optional and each must be a hash if given. The user's
    // password, read in Load, is obligatory.
    p->ExitPassword = readPasswordHash(o, QStringLiteral("ExitPassword"), false);
    p->AdminPassword = readPasswordHash(o, QStringLiteral("AdminPassword"), false);
    p->LoanFlags = o.integer(QStringLiteral("LoanFlags"));
    p->RunServiceList = o.strings(QStringLiteral("RunServiceList"));
    p->RunOnceList = o.strings(QStringLiteral("RunOnceList"));
    p->RunList = o.strings(QStringLiteral("RunList"));
    const QString exportPath = o.str(QStringLiteral("ExportPath"));
    p->ExportPath = exportPath.isEmpty() ? QString() : resolveIn(c.folder, exportPath);
    p->ExportPrinters = o.str(QStringLiteral("ExportPrinters"));
    p->PrinterMaxItems = o.integer(QStringLiteral("PrinterMaxItems"));
    p->PrinterMaxRecs = o.integer(QStringLiteral("PrinterMaxRecs"));
    p->FileMaxItems = o.integer(QStringLiteral("FileMaxItems"));
    p->FileMaxRecs = o.integer(QStringLiteral("FileMaxRecs"));
    // Read as 32-bit numbers first, so that one too large can be seen and refused. Cast at once,
    // 40000 would turn into -25536 and set other flags than the registry says.
    const qint32 fileOwn = o.integer(QStringLiteral("FileOwnFlags"));
    const qint32 printerOwn = o.integer(QStringLiteral("PrinterOwnFlags"));
    if (fileOwn < -32768 || fileOwn > 32767 || printerOwn < -32768 || printerOwn > 32767)
        c.fail(o.path(QStringLiteral("FileOwnFlags")),
               QCoreApplication::translate("RegistryLoader", "è atteso un numero a 16 bit"));
    p->FileOwnFlags = static_cast<qint16>(fileOwn);
    p->PrinterOwnFlags = static_cast<qint16>(printerOwn);
    p->ExportFontSize =
        static_cast<float>(o.numIn(QStringLiteral("ExportFontSize"), 0, 0, kMaxFontSize));
    p->ExportPassword = readPasswordHash(o, QStringLiteral("ExportPassword"), false);
    return p;
}

QString lineColumn(const QByteArray& bytes, qsizetype offset) {
    qsizetype line = 1;
    qsizetype column = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QCoreApplication::translate("RegistryLoader", "riga %1, colonna %2")
        .arg(line)
        .arg(column);
}

}  // namespace

// Returns the registry complete or null with the reason in `error`; nothing half-loaded gets out.
// `dataFolder` and `filesFolder` may be empty, in which case the registry's own settings and
// folder apply. Config, User and Current are not filled here.
std::unique_ptr<RegistryData> Load(const QString& path, const QString& dataFolder, QString& error,
                                   const QString& filesFolder) {
    // Cleared first, so that a text left from an earlier call is not taken for a failure of this
    // one.
    error.clear();
    Context c;
    const QFileInfo info(native(path));
    c.file = info.absoluteFilePath();
    c.folder = withSlash(info.absolutePath());
    // A relative files folder is completed from the program's current directory, not from the
    // registry's folder, because it comes from the caller and not from the file.
    if (!filesFolder.isEmpty())
        c.filesFolder = withSlash(QDir(native(filesFolder)).absolutePath());

    QFile file(c.file);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QCoreApplication::translate("RegistryLoader", "%1: non si può leggere (%2)")
                    .arg(c.file, file.errorString());
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A null document is how the parser reports that the text is not valid JSON. These early
    // problems fill `error` directly, as there is no member to name yet.
    if (document.isNull()) {
        error =
            QCoreApplication::translate("RegistryLoader", "%1: non è un documento JSON (%2: %3)")
                .arg(c.file, lineColumn(bytes, parseError.offset), parseError.errorString());
        return nullptr;
    }
    if (!document.isObject()) {
        error = QCoreApplication::translate("RegistryLoader",
                                            "%1: il documento deve essere un oggetto { … }")
                    .arg(c.file);
        return nullptr;
    }

    auto data = std::make_unique<RegistryData>();
    data->File = c.file;
    data->Folder = c.folder;
    // The path begins with "registry", so a wrong name is reported as registry.Name after the
    // file's path.
    Obj root(c, document.object(), QStringLiteral("registry"));

    // Read before the other members, so that a file of another format is refused for that reason
    // and not for some member it does not share. If Format is absent, the required read has
    // already told it.
    if (root.integer(QStringLiteral("Format"), 0, true) != 1 && !c.failed())
        c.fail(root.path(QStringLiteral("Format")),
               QCoreApplication::translate("RegistryLoader", "è noto solo il formato 1"));
    data->Name = root.str(QStringLiteral("Name"), true);
    for (const QString& language : root.strings(QStringLiteral("Languages"), true))
        data->Languages.append(language.toUpper());
    if (!c.failed() && data->Languages.isEmpty())
        c.fail(root.path(QStringLiteral("Languages")),
               QCoreApplication::translate("RegistryLoader", "serve almeno una lingua"));
    // Makes the codes known to languageOf, readCaptions and the other readers. All texts, fonts
    // with a language, databases and users are read below this line for that reason.
    c.languages = data->Languages;

    // Read even if the caller's folder will take precedence, since finish would otherwise refuse
    // the member as unknown.
    const QString ownDataFolder = root.str(QStringLiteral("DataFolder"));
    // The caller's folder comes first, then DataFolder, then the folder of the registry itself.
    // Only DataFolder is resolved against the registry's folder; the caller's is used as given,
    // with its separators changed and a slash at the end.
    const QString dataBase =
        withSlash(!dataFolder.isEmpty()     ? native(dataFolder)
                  : ownDataFolder.isEmpty() ? c.folder
                                            : resolveIn(c.folder, ownDataFolder));
    data->RemoteServer = root.str(QStringLiteral("RemoteServer"));
    const QString remoteFiles = root.str(QStringLiteral("RemoteFiles"));
    // Resolved against the registry's folder if relative. An empty result tells that there is no
    // remote file store.
    data->RemoteFiles =
        remoteFiles.isEmpty() ? QString() : withSlash(resolveIn(c.folder, remoteFiles));
    for (const QString& sourceRoot : root.strings(QStringLiteral("SourceRoots")))
        data->SourceRoots.append(withSlash(resolveIn(c.folder, sourceRoot)));
    const QJsonObject progIds = root.object(QStringLiteral("ProgIds"));
    for (auto it = progIds.begin(); it != progIds.end() && !c.failed(); ++it) {
        if (!it.value().isString() || it.value().toString().isEmpty())
            c.fail(root.path(QStringLiteral("ProgIds")) + QLatin1Char('.') + it.key(),
                   QCoreApplication::translate("RegistryLoader", "è atteso un ProgID"));
        // Aliases are held in upper case, so a lookup must bring its alias to upper case as well.
        // After a bad value the loop condition ends the reading.
        data->ProgIds.insert(it.key().toUpper(), it.value().toString());
    }

    (void)root.missing(QStringLiteral("Messages"), true);
    // readTextTable takes an absent table for an empty one, so the call of missing just before is
    // what makes Messages obligatory; the same goes for Errors. Variables has no such call and may
    // be left out.
    readTextTable(c, root.raw(QStringLiteral("Messages")), root.path(QStringLiteral("Messages")),
                  data->Messages);
    (void)root.missing(QStringLiteral("Errors"), true);
    // The last argument demands keys that are numbers, so a name among the error keys ends the
    // load.
    readTextTable(c, root.raw(QStringLiteral("Errors")), root.path(QStringLiteral("Errors")),
                  data->Errors, true);
    readTextTable(c, root.raw(QStringLiteral("Variables")), root.path(QStringLiteral("Variables")),
                  data->Variables);

    forEachNamed(c, root, QStringLiteral("Libraries"), QStringLiteral("Code"), false,
                 [&](Obj& l, const QString& code) {
                     // A library is identified by its Code, while its Name is a caption and may
                     // differ by language. The first caption, or the Code if there is none,
                     // becomes the plain name.
                     auto library = std::make_shared<LibraryDef>();
                     library->Code = code;
                     readCaptions(c, l, QStringLiteral("Name"), library->Names);
                     library->Name = library->Names.Items.Count() > 0
                                         ? (*library->Names.Items.Item(1))->Desc
                                         : code;
                     library->Flags = l.integer(QStringLiteral("Flags"));
                     (void)data->Libraries.Add(std::move(library), code);
                 });
    forEachNamed(c, root, QStringLiteral("Databases"), QStringLiteral("Name"), true,
                 [&](Obj& d, const QString& name) {
                     auto db = readDatabase(c, d, name, dataBase);
                     // Null means that reading or the cross-checks failed; the reason is in the
                     // Context already and the loop in forEachNamed stops after this item.
                     if (db)
                         (void)data->Databases.Add(std::move(db), name);
                 });
    // The list must be present, but could be empty; a registry without a database is refused here.
    if (!c.failed() && data->Databases.Count() == 0)
        c.fail(root.path(QStringLiteral("Databases")),
               QCoreApplication::translate("RegistryLoader", "serve almeno un database"));
    forEachNamed(c, root, QStringLiteral("Profiles"), QStringLiteral("Name"), true,
                 [&](Obj& p, const QString& name) {
                     // Profiles are read before the users, whose profile names are looked up in
                     // this collection.
                     auto profile = readProfile(c, p, name);
                     (void)data->Profiles.Add(std::move(profile), name);
                 });
    if (!c.failed() && data->Profiles.Count() == 0)
        c.fail(root.path(QStringLiteral("Profiles")),
               QCoreApplication::translate("RegistryLoader", "serve almeno un profilo"));
    forEachNamed(
        c, root, QStringLiteral("Users"), QStringLiteral("Name"), true,
        [&](Obj& u, const QString& name) {
            // The list of users must be there but may be empty, for no count is tested as it is
            // for databases and profiles.
            auto user = std::make_shared<UserEntry>();
            user->Name = name;
            user->Password = readPasswordHash(u, QStringLiteral("Password"), true);
            const QString language = u.str(QStringLiteral("Language"));
            // A user without a language gets the registry's default one and not an empty text, so
            // the field holds a listed language after a good load.
            user->Language = language.isEmpty()
                                 ? c.languages.value(0)
                                 : languageOf(c, u.path(QStringLiteral("Language")), language);
            user->Profiles = u.strings(QStringLiteral("Profiles"), true);
            if (!c.failed() && user->Profiles.isEmpty())
                c.fail(u.path(QStringLiteral("Profiles")),
                       QCoreApplication::translate("RegistryLoader", "serve almeno un profilo"));
            // Each name must be one of the profiles read above. The first that is not found ends
            // the load, so a logon does not meet a profile that does not exist.
            for (const QString& profile : user->Profiles) {
                if (!c.failed() && !data->Profiles.Exists(profile))
                    c.fail(u.path(QStringLiteral("Profiles")),
                           QCoreApplication::translate("RegistryLoader",
                                                       "nessun profilo di nome \"%1\"")
                               .arg(profile));
            }
            user->Database = u.str(QStringLiteral("Database"));
            // Empty is allowed and skips the lookup; any other name must be that of a database
            // loaded above.
            if (!c.failed() && !user->Database.isEmpty() && !data->Databases.Exists(user->Database))
                c.fail(
                    u.path(QStringLiteral("Database")),
                    QCoreApplication::translate("RegistryLoader", "nessun database di nome \"%1\"")
                        .arg(user->Database));
            (void)data->Users.Add(std::move(user), name);
        });
    // Comes after the last read of a top-level member. A new member has to be read above this
    // line, or any registry that uses it will be refused.
    root.finish();

    // The one place where the failures of all the readers come out. Returning null here also frees
    // the data filled so far.
    if (c.failed()) {
        error = c.error;
        return nullptr;
    }
    // Reached only on success, so warnings from a load that failed are lost and just its error is
    // told.
    data->Warnings = c.warnings;
    return data;
}

}  // namespace KxRegSvr::RegistryLoader
