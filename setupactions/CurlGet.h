#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string_view>
#include <vector>

// One GET of an http or https URL through libcurl, driven by a local event loop that takes no
// user input. The body of a successful answer goes to the caller piece by piece as libcurl reads
// it from the socket: nothing of it is held here, so memory stays the same whatever the size.
// Redirects are followed when they are no less safe (never from https to http), at most
// kMostRedirects; a URL that names a user signs in (basic) when the server asks for it. TLS is
// checked against the system's authorities, host name included.
class CurlGet final {
public:
    static constexpr int kMostRedirects = 20;

    enum class Outcome {
        Done,         // the answer has come, Status() says which (a failing one's body unread)
        Stopped,      // a handler asked to stop
        TimedOut,     // see Run
        Certificate,  // the server's certificate was refused, ErrorText() says why
        Failed,       // the connection, the answer or a redirect failed, ErrorText() says why
    };
    struct Handlers {
        // The length a successful (2xx) answer declares; false stops the transfer.
        std::function<bool(qint64 declared)> length;
        // Each piece of a successful answer's body as it comes; false stops the transfer.
        std::function<bool(const char* bytes, qsizetype size)> data;
    };

    // How a line that libcurl hands to the header callback stands in an answer's head.
    enum class HeadLine { Status, End, Field };
    static HeadLine ClassifyHeadLine(std::string_view line);
    // True when the Content-Length values of one head (as libcurl stores them, one per field)
    // are one length: each all digits, all the same.
    static bool LengthsAgree(const std::vector<std::string_view>& values);

    // Fetches `url`. Times out when a request's head has not ended `timeoutMs` after it was
    // sent (however the bytes trickle in), or when no byte of the body has come for
    // `timeoutMs`: a large file arriving steadily is fetched whole. `authorities` (a PEM file)
    // replaces the system's for tests; empty: the system's.
    [[nodiscard]] Outcome Run(const QUrl& url, qint32 timeoutMs, const Handlers& handlers,
                              const QString& authorities = {});
    // The final answer's HTTP status; 0 before one has come.
    int Status() const { return status_; }
    QString ErrorText() const { return error_; }

private:
    int status_ = 0;
    QString error_;
};
