#pragma once

#include <QString>
#include <QUrl>

// Fetches one file by URL (http, https or file) into a local file, waiting in a local event
// loop. What arrives is written to a new file beside the target, which replaces the target only
// when the whole answer has come, so a failed or timed-out download leaves the target as it was.
class UrlDownload final {
public:
    // True when `text` is a URL that Fetch takes (http://, https://, file://).
    static bool IsUrl(const QString& text);

    // True (error recorded) on a refused scheme, a network or HTTP error (any status but 2xx),
    // a refused certificate, a head not ended within `timeoutMs` of its request or a body
    // silent for `timeoutMs`, a successful answer larger than `limitBytes` (0: than the
    // target's disk has free; refused as soon as its declared length or what has arrived says
    // so), or a file that cannot be written.
    [[nodiscard]] static bool Fetch(const QUrl& url, const QString& target, qint32 timeoutMs,
                                    qint64 limitBytes = 0);
};
