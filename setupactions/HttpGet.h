#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

// One GET of an http or https URL, read through a socket whose buffer this class bounds: what
// the caller has not taken yet waits in the network, whatever the server's pace and however
// late the program runs. Redirects are followed when they are no less safe (never from https to
// http), at most kMostRedirects. Runs a local event loop that takes no user input.
class HttpGet final {
public:
    // What the socket holds at most before it stops reading from the network.
    static constexpr qint64 kReadAheadBytes = 256 << 10;
    static constexpr int kMostRedirects = 20;

    enum class Outcome {
        Done,      // the whole answer has come, Status() says which
        Stopped,   // a handler asked to stop
        TimedOut,  // nothing came for the time given
        Failed,    // the connection or the answer failed, ErrorText() says why
    };
    struct Handlers {
        // The length the final answer declares; false stops the transfer.
        std::function<bool(qint64 declared)> length;
        // Each piece of the final answer's body as it comes; false stops the transfer.
        std::function<bool(const QByteArray& piece)> data;
    };

    // Fetches `url`; the time limit is on silence, not on the whole transfer.
    [[nodiscard]] Outcome Run(const QUrl& url, qint32 timeoutMs, const Handlers& handlers);
    // The final answer's HTTP status; 0 before one has come.
    int Status() const { return status_; }
    QString ErrorText() const { return error_; }

private:
    int status_ = 0;
    QString error_;
};
