/*
 * Holds a toolbar's buttons in a vector and finds them by 1-based position or by key without
 * regard to case. Keys may repeat, so Find takes an occurrence number, and CountKey and Clicked
 * build on it. Pointers handed out point into the vector: a later Append or Clear can make them
 * invalid.
 */
#include "client/mainwindow/ToolbarModel.h"

#include <QCoreApplication>

#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"

namespace {
// The toolbar control's own numbers: a key its image list lacks, a position it does not have.
constexpr qint32 kErrElementNotFound = 35601;
}  // namespace

bool ToolbarModel::Append(const QString& Key, qint32 Style, const QString& ImageKey,
                          const QString& source) {
    // The key is case-folded before the lookup, so the bound set must hold folded keys: "Print" is
    // sought as "print".
    if (!ImageKey.isEmpty() && imageKeys_ != nullptr &&
        !imageKeys_->contains(ImageKey.toCaseFolded())) {
        Err::Raise(
            kErrElementNotFound, source,
            QCoreApplication::translate("ToolbarModel",
                                        "L'immagine \"%1\" non è tra quelle della barra degli "
                                        "strumenti.")
                .arg(ImageKey));
        return true;
    }
    Button button;
    button.Key = Key;
    button.ImageKey = ImageKey;
    button.Style = Style;
    buttons_.push_back(std::move(button));
    return false;
}

ToolbarModel::Button* ToolbarModel::At(qint32 position, const QString& source) {
    if (position < 1 || position > Count()) {
        Err::Raise(kErrSubscript, source,
                   QCoreApplication::translate("ToolbarModel",
                                               "La barra degli strumenti non ha il pulsante %1.")
                       .arg(position));
        return nullptr;
    }
    return &buttons_[static_cast<size_t>(position - 1)];
}

const ToolbarModel::Button* ToolbarModel::At(qint32 position) const {
    if (position < 1 || position > Count())
        return nullptr;
    return &buttons_[static_cast<size_t>(position - 1)];
}

ToolbarModel::Button* ToolbarModel::Find(const QString& key, qint32 nth) {
    return const_cast<Button*>(std::as_const(*this).Find(key, nth));
}

const ToolbarModel::Button* ToolbarModel::Find(const QString& key, qint32 nth) const {
    if (key.isEmpty() || nth < 0)
        return nullptr;
    for (const Button& button : buttons_) {
        // nth drops only on a key match, as && skips the decrement otherwise. With nth 1 the first
        // match lowers it to 0 and the second is returned.
        if (button.Key.compare(key, Qt::CaseInsensitive) == 0 && nth-- == 0)
            return &button;
    }
    return nullptr;
}

qint32 ToolbarModel::CountKey(const QString& key) const {
    qint32 count = 0;
    // Find returns null for an empty key, so that counts 0.
    while (Find(key, count) != nullptr)
        ++count;
    return count;
}

const ToolbarModel::Button* ToolbarModel::Clicked(const QString& key, qint32 position) const {
    // The toolbar may have changed since it was drawn, so the key must still match at that
    // position. Position 0 gives null here and goes straight to the first button with the key.
    const Button* drawn = At(position);
    if (drawn != nullptr && !key.isEmpty() && drawn->Key.compare(key, Qt::CaseInsensitive) == 0)
        return drawn;
    return Find(key);
}
