#pragma once

#include <QString>
#include <QUrl>

// The reader's words for a page the engine could not load, by the engine's error code (its
// network errors: -1 to -999).
namespace LoadFailure {

enum class Kind {
    NotFound,    // the site's name leads nowhere: the address may be wrong
    NoAnswer,    // the site was found but did not answer, or broke off
    Offline,     // this computer is not on the network
    NotTrusted,  // the site did not prove who it is
    Other        // anything else: the page cannot be opened
};

Kind KindOf(int code);

// The sentence for a failure of `url` with the engine's error `code`.
QString Sentence(const QUrl& url, int code);

}  // namespace LoadFailure
