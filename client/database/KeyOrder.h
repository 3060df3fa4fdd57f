#pragma once

#include <QByteArray>
#include <QString>
#include <bitset>

class qlcBrowse;
struct qlcContext;

// The order of a browse list's keys against a text in comparison form (the sort form that
// BrowseTranslDelimKey gives), as loading a key with KeyCompare, cutting it to the text's length
// for a prefix search and comparing would give it. The catalogue stores its keys in their sort
// form, so the stored bytes of nearly every key are already its comparison form: then the order
// comes straight from them and no text is made. Other keys (a byte that the sort tables change,
// blanks that they collapse or trim, the DOS code page of old indexes, a list served remotely)
// are loaded through BrowseKeyLoad. One order serves the seeks of one call over one list.
class KeyOrder final {
public:
    // `local`: the caller knows that the list's database `dbName` is read from local files.
    KeyOrder(const qlcContext& context, qlcBrowse& browse, const QString& dbName, bool local);

    // The sign of key `keyNo` against `sought` in `order`; true on failure, recorded.
    [[nodiscard]] bool Compare(qint32 keyNo, const QString& sought, bool prefix, int& order);

private:
    // Whether `stored` is its own comparison form.
    bool plain(const QByteArray& stored) const;

    const qlcContext& context_;
    qlcBrowse& browse_;
    const QString& dbName_;
    bool direct_ = false;         // stored bytes may be compared as they are
    bool blanksChanged_ = false;  // some table collapses or trims blanks
    std::bitset<256> unchanged_;  // bytes that are their own comparison form
    QByteArray stored_;
    QString key_;
};
