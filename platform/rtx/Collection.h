#pragma once

#include <QHash>
#include <QString>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rtx/UtilityErrors.h"

namespace KxRtxOle {

namespace CollectionDetail {

// Numbers and texts of the errors a collection records, as the language runtime gave them.
constexpr qint32 kErrInvalidArgument = 5;
constexpr qint32 kErrOutOfRange = 9;
constexpr qint32 kErrDuplicateKey = 457;

inline void fail(qint32 number, const char* procedure, const QString& description) {
    Utility::ErrorArgs e;
    e.number = number;
    e.source = QStringLiteral("KxRtxOle.Collection.") + QLatin1String(procedure);
    e.description = description;
    Utility::ErrorPush(e);
}

inline void failMissingKey(const char* procedure, const QString& key) {
    fail(kErrInvalidArgument, procedure,
         QStringLiteral("Chiave \"%1\" non presente nell'insieme").arg(key));
}

inline void failPosition(const char* procedure, qint32 position) {
    fail(kErrOutOfRange, procedure,
         QStringLiteral("Indice %1 non compreso nell'intervallo").arg(position));
}

// A key folded to lower case. Keys are short names looked up again and again: hashed by FNV-1a,
// which costs a fraction of the string hash that QHash uses where the processor has no AES.
struct FoldedKey {
    QString text;
    // Compared inline: the library's string compare is a call for every lookup.
    bool operator==(const FoldedKey& other) const {
        if (text.size() != other.text.size())
            return false;
        const QChar* a = text.constData();
        const QChar* b = other.text.constData();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
};

inline size_t qHash(const FoldedKey& key, size_t seed) noexcept {
    quint64 h = 14695981039346656037ULL ^ seed;
    for (const QChar c : key.text) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return static_cast<size_t>(h);
}

// A number that no collection's contents had before: a collection takes a new one whenever items
// may have moved, so a hint taken before never matches again.
inline quint64 newStamp() {
    static std::atomic<quint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace CollectionDetail

// Where a key was last found in a collection, kept by a caller that looks the same key up again
// and again (see Collection::Find).
struct CollectionHint {
    const void* owner = nullptr;
    quint64 stamp = 0;
    QString key;
    qsizetype at = -1;
};

// A keyed collection: items in the order they were added, each with an optional key; keys are
// compared without case. Positions count from 1. Failures are reported through the result (a
// true failure flag or a null pointer) and leave the reason as the pending error.
// Pointers returned by Item stay valid until the collection is next changed.
template <typename T>
class Collection final {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Collection() = default;
    Collection(const Collection& other)
        : items_(other.items_), keys_(other.keys_), index_(other.index_) {}
    Collection(Collection&& other) noexcept
        : items_(std::move(other.items_)),
          keys_(std::move(other.keys_)),
          index_(std::move(other.index_)) {
        other.stamp_ = CollectionDetail::newStamp();
    }
    Collection& operator=(const Collection& other) {
        if (this != &other) {
            items_ = other.items_;
            keys_ = other.keys_;
            index_ = other.index_;
            stamp_ = CollectionDetail::newStamp();
        }
        return *this;
    }
    Collection& operator=(Collection&& other) noexcept {
        if (this != &other) {
            items_ = std::move(other.items_);
            keys_ = std::move(other.keys_);
            index_ = std::move(other.index_);
            stamp_ = CollectionDetail::newStamp();
            other.stamp_ = CollectionDetail::newStamp();
        }
        return *this;
    }

    // Appends an item; an empty key adds it without a key. Fails when the key is already there.
    [[nodiscard]] bool Add(T item, const QString& key = {}) {
        if (!key.isEmpty()) {
            const CollectionDetail::FoldedKey folded{key.toCaseFolded()};
            if (index_.contains(folded)) {
                CollectionDetail::fail(
                    CollectionDetail::kErrDuplicateKey, "Add",
                    QStringLiteral("La chiave \"%1\" è già associata a un elemento dell'insieme")
                        .arg(key));
                return true;
            }
            index_.insert(folded, static_cast<qsizetype>(items_.size()));
        }
        items_.push_back(std::move(item));
        keys_.push_back(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
        return false;
    }

    T* Item(const QString& key) { return const_cast<T*>(std::as_const(*this).Item(key)); }
    const T* Item(const QString& key) const {
        const qsizetype at = find(key);
        if (at < 0) {
            CollectionDetail::failMissingKey("Item", key);
            return nullptr;
        }
        return &items_[static_cast<size_t>(at)];
    }

    // The item of `key`, null when there is none; records no error. One lookup where Exists
    // followed by Item makes two.
    T* Find(const QString& key) { return const_cast<T*>(std::as_const(*this).Find(key)); }
    const T* Find(const QString& key) const {
        const qsizetype at = find(key);
        return at < 0 ? nullptr : &items_[static_cast<size_t>(at)];
    }

    // Find for a key looked up again and again: while this collection has lost no item since
    // `hint` was taken here for the same key, the lookup is a compare instead of a hash.
    T* Find(const QString& key, CollectionHint& hint) {
        return const_cast<T*>(std::as_const(*this).Find(key, hint));
    }
    const T* Find(const QString& key, CollectionHint& hint) const {
        if (hint.owner == this && hint.stamp == stamp_ && hint.key == key &&
            static_cast<size_t>(hint.at) < items_.size()) {
            return &items_[static_cast<size_t>(hint.at)];
        }
        const qsizetype at = find(key);
        if (at < 0)
            return nullptr;
        hint = {this, stamp_, key, at};
        return &items_[static_cast<size_t>(at)];
    }

    T* Item(qint32 position) { return const_cast<T*>(std::as_const(*this).Item(position)); }
    const T* Item(qint32 position) const {
        if (position < 1 || position > Count()) {
            CollectionDetail::failPosition("Item", position);
            return nullptr;
        }
        return &items_[static_cast<size_t>(position - 1)];
    }

    [[nodiscard]] bool Remove(const QString& key) {
        const qsizetype at = find(key);
        if (at < 0) {
            CollectionDetail::failMissingKey("Remove", key);
            return true;
        }
        removeAt(at);
        return false;
    }

    [[nodiscard]] bool Remove(qint32 position) {
        if (position < 1 || position > Count()) {
            CollectionDetail::failPosition("Remove", position);
            return true;
        }
        removeAt(position - 1);
        return false;
    }

    qint32 Count() const { return static_cast<qint32>(items_.size()); }
    bool Exists(const QString& key) const { return find(key) >= 0; }

    void Clear() {
        stamp_ = CollectionDetail::newStamp();
        items_.clear();
        keys_.clear();
        index_.clear();
    }

    // The key of the item at `position` as it was added; none (and a pending error) when the
    // position is out of range or the item has no key.
    std::optional<QString> KeyOf(qint32 position) const {
        if (position < 1 || position > Count()) {
            CollectionDetail::failPosition("KeyOf", position);
            return std::nullopt;
        }
        const auto& key = keys_[static_cast<size_t>(position - 1)];
        if (!key)
            CollectionDetail::fail(CollectionDetail::kErrInvalidArgument, "KeyOf",
                                   QStringLiteral("L'elemento %1 non ha chiave").arg(position));
        return key;
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

private:
    // Names are looked up far more often than added, nearly always in ASCII: such a key is
    // folded on the stack and looked up without a copy on the heap.
    qsizetype find(const QString& key) const {
        if (key.isEmpty())
            return -1;
        constexpr qsizetype kShort = 64;
        if (key.size() <= kShort) {
            char16_t folded[kShort];
            const QChar* text = key.constData();
            qsizetype i = 0;
            for (; i < key.size() && text[i].unicode() < 0x80; ++i) {
                const char16_t c = text[i].unicode();
                folded[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
            }
            if (i == key.size()) {
                return index_.value(
                    {QString::fromRawData(reinterpret_cast<const QChar*>(folded), i)}, -1);
            }
        }
        return index_.value({key.toCaseFolded()}, -1);
    }

    void removeAt(qsizetype at) {
        stamp_ = CollectionDetail::newStamp();
        const auto pos = static_cast<size_t>(at);
        if (keys_[pos])
            index_.remove({keys_[pos]->toCaseFolded()});
        items_.erase(items_.begin() + at);
        keys_.erase(keys_.begin() + at);
        // Removal is rare next to lookups, so the index is renumbered rather than kept in a
        // structure that would slow every Item call.
        for (auto it = index_.begin(); it != index_.end(); ++it) {
            if (it.value() > at)
                --it.value();
        }
    }

    std::vector<T> items_;
    std::vector<std::optional<QString>> keys_;
    QHash<CollectionDetail::FoldedKey, qsizetype> index_;  // case-folded key -> 0-based position
    // Changes whenever an item may have moved (Add only appends, so it keeps the stamp).
    quint64 stamp_ = CollectionDetail::newStamp();
};

}  // namespace KxRtxOle

namespace KxRtxOle::Utility {

// True when `collection` holds `key`: works on our keyed collections and on any container that
// offers Exists or contains.
template <typename C, typename K>
bool HasKey(const C& collection, const K& key) {
    if constexpr (requires { collection.Exists(key); })
        return collection.Exists(key);
    else
        return collection.contains(key);
}

}  // namespace KxRtxOle::Utility
