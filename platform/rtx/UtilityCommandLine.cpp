#include "platform/rtx/UtilityCommandLine.h"

#include <QCoreApplication>
#include <QStringList>
#include <vector>

#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle::Utility {
namespace {

constexpr qint32 kErrCommandLineArgument = 5;

// One blank-separated word with its quotes resolved; `quoted` tells, character by character,
// whether it stood inside quotes, so that a quoted "=" or "/" is plain text.
struct Word {
    QString gap;  // the blanks before it, kept when the word joins a value
    QString text;
    std::vector<bool> quoted;
};

bool isMarker(QChar c) {
    return c == u'/' || c == u'-';
}

// Splits the line into words; false on a quote left open.
bool splitWords(const QString& line, std::vector<Word>& words) {
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        Word word;
        while (i < n && line[i].isSpace())
            word.gap += line[i++];
        if (i >= n)
            break;
        bool inQuotes = false;
        while (i < n && (inQuotes || !line[i].isSpace())) {
            const QChar c = line[i];
            if (c == u'"') {
                if (inQuotes && i + 1 < n && line[i + 1] == u'"') {
                    word.text += u'"';
                    word.quoted.push_back(true);
                    i += 2;
                    continue;
                }
                inQuotes = !inQuotes;
                ++i;
                continue;
            }
            word.text += c;
            word.quoted.push_back(inQuotes);
            ++i;
        }
        if (inQuotes)
            return false;
        words.push_back(std::move(word));
    }
    return true;
}

// Name and value of a word that is a switch; false when the word is plain text.
bool asSwitch(const Word& word, QString& name, QString& value) {
    if (word.text.size() < 2 || word.quoted[0] || !isMarker(word.text[0]))
        return false;
    qsizetype eq = -1;
    for (qsizetype i = 1; i < word.text.size(); ++i) {
        if (word.text[i] == u'=' && !word.quoted[static_cast<size_t>(i)]) {
            eq = i;
            break;
        }
    }
    name = eq < 0 ? word.text.mid(1) : word.text.mid(1, eq - 1);
    value = eq < 0 ? QString() : word.text.mid(eq + 1);
    return !name.isEmpty();
}

QString quoted(const QString& text) {
    QString inner = text;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

bool needsQuotes(const QString& text) {
    for (const QChar c : text) {
        if (c.isSpace() || c == u'"')
            return true;
    }
    return false;
}

}  // namespace

bool ParseCommandLine(const QString& text, Collection<SwitchItem>& switches) {
    switches.Clear();
    std::vector<Word> words;
    if (!splitWords(text, words)) {
        // The line may hold a password: it is not repeated in the message.
        ErrorArgs e;
        e.number = kErrCommandLineArgument;
        e.source = QStringLiteral("KxRtxOle.Utility.ParseCommandLine");
        e.description = QCoreApplication::translate(
            "UtilityCommandLine", "Riga di comando non valida: virgolette non chiuse");
        ErrorPush(e);
        return true;
    }
    SwitchItem* current = nullptr;
    for (const Word& word : words) {
        QString name;
        QString value;
        if (asSwitch(word, name, value)) {
            if (switches.Exists(name)) {
                current = switches.Item(name);
                current->Desc = value;
            } else {
                // A fresh name is never present, so the add cannot fail.
                (void)switches.Add(SwitchItem{name, value}, name);
                current = switches.Item(switches.Count());
            }
            continue;
        }
        if (current == nullptr) {
            (void)switches.Add(SwitchItem{QString(), word.text});
            current = switches.Item(switches.Count());
            continue;
        }
        current->Desc += (current->Desc.isEmpty() ? QString() : word.gap) + word.text;
    }
    return false;
}

QString ComposeCommandLine(const Collection<SwitchItem>& switches) {
    QStringList parts;
    for (const SwitchItem& item : switches) {
        if (item.Name.isEmpty()) {
            if (!item.Desc.isEmpty())
                parts.append(needsQuotes(item.Desc) || isMarker(item.Desc[0]) ? quoted(item.Desc)
                                                                              : item.Desc);
            continue;
        }
        const bool plainName = !needsQuotes(item.Name) && !item.Name.contains(u'=');
        QString part = u'/' + (plainName ? item.Name : quoted(item.Name));
        if (!item.Desc.isEmpty())
            part += u'=' + (needsQuotes(item.Desc) ? quoted(item.Desc) : item.Desc);
        parts.append(part);
    }
    return parts.join(u' ');
}

}  // namespace KxRtxOle::Utility
