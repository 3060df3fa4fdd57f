/*
 * Keeps texts per language and picks the one to show. An entry holds two parallel lists, codes and
 * texts matched by position, and every search stays within the shorter of them. SetText stores a
 * new code in upper case, which TextTable::Text counts on because it looks for the exact
 * upper-case code.
 */
#include "platform/session/TextTable.h"

namespace KxRegSvr {

QString TextItem::TextIn(const QString& language) const {
    for (qsizetype i = 0; i < Languages.size() && i < Texts.size(); ++i) {
        if (Languages[i].compare(language, Qt::CaseInsensitive) == 0)
            return Texts[i];
    }
    return {};
}

void TextItem::SetText(const QString& language, const QString& text) {
    for (qsizetype i = 0; i < Languages.size() && i < Texts.size(); ++i) {
        if (Languages[i].compare(language, Qt::CaseInsensitive) == 0) {
            Texts[i] = text;
            return;
        }
    }
    Languages.append(language.toUpper());
    Texts.append(text);
}

QString TextTable::Text(const QString& key, const QString& language) const {
    if (!Items.Exists(key))
        return {};
    const auto* item = Items.Item(key);
    if (item == nullptr || !*item)
        return {};
    const TextItem& entry = **item;
    // An entry with no text of its own in the asked language falls back, so that a
    // configuration translated only in part still shows something readable.
    const qsizetype asked = entry.Languages.indexOf(language.toUpper());
    // A text found here is returned even when it is empty; only a language missing from the entry
    // falls back.
    if (asked >= 0 && asked < entry.Texts.size())
        return entry.Texts[asked];
    if (!DefaultLanguage.isEmpty()) {
        const qsizetype fallback = entry.Languages.indexOf(DefaultLanguage.toUpper());
        if (fallback >= 0 && fallback < entry.Texts.size())
            return entry.Texts[fallback];
    }
    // With an "EN" text alone, no match for the default language and an empty Desc, a request for
    // "FR" gets the "EN" text.
    if (!entry.Desc.isEmpty() || entry.Texts.isEmpty())
        return entry.Desc;
    return entry.Texts.first();
}

bool TextTable::ItemExist(const QString& key) const {
    return Items.Exists(key);
}

void TextTable::Set(const QString& key, const QString& desc) {
    if (Items.Exists(key)) {
        // Only Desc changes: texts stored per language stay, and Text still prefers them.
        if (auto* item = Items.Item(key); item != nullptr && *item) {
            (*item)->Desc = desc;
            return;
        }
    }
    auto entry = std::make_shared<TextItem>();
    entry->Key = key;
    entry->Desc = desc;
    (void)Items.Add(std::move(entry), key);
}

}  // namespace KxRegSvr
