/*
 * Keeps one process-wide list of named clean-up functions and runs them in turn, turning a
 * standard exception from one into an error record so that the rest still run.
 */
#include "platform/browser/ReaderTraces.h"

#include <QList>
#include <QPair>
#include <exception>

#include "platform/rtx/UtilityErrors.h"

namespace ReaderTraces {

namespace {

// Built on first use, so a static initialiser in another source file may already register here.
QList<QPair<QString, Clearer>>& Clearers() {
    static QList<QPair<QString, Clearer>> clearers;
    return clearers;
}

constexpr qint32 kErrClear = 20000;

}  // namespace

void Add(const QString& name, Clearer clear) {
    for (auto& entry : Clearers()) {
        if (entry.first == name) {
            // Replaced in place: a name registered again keeps its turn in the order.
            entry.second = std::move(clear);
            return;
        }
    }
    Clearers().append({name, std::move(clear)});
}

void Remove(const QString& name) {
    Clearers().removeIf([&name](const auto& entry) { return entry.first == name; });
}

void Clear() {
    // A copy: a clearer may register or remove others.
    const QList<QPair<QString, Clearer>> clearers = Clearers();
    for (const auto& [name, clear] : clearers) {
        // Calling an empty std::function would throw and record a needless error.
        if (!clear)
            continue;
        try {
            clear();
        } catch (const std::exception& e) {
            KxRtxOle::Utility::ErrorArgs error;
            error.number = kErrClear;
            error.source = QStringLiteral("ReaderTraces.Clear");
            error.description = name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
            KxRtxOle::Utility::ErrorPush(error);
        }
    }
}

}  // namespace ReaderTraces
