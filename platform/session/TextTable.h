#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/rtx/Collection.h"

namespace KxRegSvr {

// One entry of a text table: a message, a variable, or one language of a caption list.
// `Texts` holds the entry's text per language (codes upper-case, as "IT", "EN"); `Desc` is the
// text that stands when no language is asked for: a variable's value, a caption's text, a
// message's text in the configuration's default language.
class TextItem final {
public:
    QString Key;
    QString Desc;
    QStringList Languages;  // language codes, in the order of Texts
    QStringList Texts;

    // The text in `language`, else "" (no fallback here; TextTable::Text falls back).
    QString TextIn(const QString& language) const;
    void SetText(const QString& language, const QString& text);
};

using TextItems = KxRtxOle::Collection<std::shared_ptr<TextItem>>;

// A keyed table of texts: the message table, the configuration variables, a database's own
// texts ("BRWOCCS", "BRWPANEL", "RECPANEL" …) and per-language caption lists.
class TextTable final {
public:
    TextItems Items;
    // The language used when the asked one has no text (set by the registry loader).
    QString DefaultLanguage;

    // The entry's text in `language`; else in DefaultLanguage; else its Desc; "" for a key the
    // table lacks. Keys compare without case.
    QString Text(const QString& key, const QString& language) const;
    bool ItemExist(const QString& key) const;
    // Adds or replaces the entry `key` with `desc` as its language-free text.
    void Set(const QString& key, const QString& desc);
};

// A caption list: one TextItem per language, keyed by the language code, Desc = the text.
// Registry::LocalizedText picks from it.
using Captions = TextTable;

}  // namespace KxRegSvr
