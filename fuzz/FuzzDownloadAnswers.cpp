// Serves arbitrary bytes as a server's answer to a download over a real connection, and feeds
// them to the few readings of an answer that the download keeps as its own (where a head ends,
// whether a head's lengths agree). Answers that name a Location are passed over: a redirect
// would take the run to other machines. The checks need no model of HTTP beyond its own words:
// nothing of a body is handed on before a head has ended with an empty line; what is handed on
// is never more than was sent, and, unless the answer names the chunked coding anywhere, is a
// run of the bytes sent as they were sent.
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QUrl>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "LoopbackListener.h"
#include "setupactions/CurlGet.h"

namespace {

// Answers each connection with the bytes of the run under way, read to the end of the request
// first so that closing never resets what the reader has yet to take.
class AnswerServer final {
public:
    AnswerServer() {
        listener_ = LoopbackListener::Open(8, port_);
        if (listener_ >= 0)
            std::thread([this] { serve(); }).detach();
    }
    quint16 Port() const { return port_; }
    void Set(const QByteArray& answer) {
        const std::lock_guard<std::mutex> lock(mutex_);
        answer_ = answer;
    }

private:
    void serve() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            timeval wait{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            std::string request;
            char piece[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const ssize_t got = ::recv(client, piece, sizeof piece, 0);
                if (got <= 0)
                    break;
                request.append(piece, size_t(got));
            }
            QByteArray answer;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                answer = answer_;
            }
            (void)::send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_WR);
            while (::recv(client, piece, sizeof piece, 0) > 0) {
            }
            ::close(client);
        }
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::mutex mutex_;
    QByteArray answer_;
};

bool Contains(const QByteArray& bytes, const char* what) {
    return bytes.toLower().contains(what);
}

// The readings of the download's own, against an oracle written apart.
void CheckReadings(const QByteArray& bytes) {
    for (const QByteArray& field : bytes.split('\0')) {
        const std::string line = field.toStdString();
        const bool end = line == "\r\n" || line == "\n";
        const bool status = line.size() >= 5 && line.compare(0, 5, "HTTP/") == 0;
        const CurlGet::HeadLine told = CurlGet::ClassifyHeadLine(line);
        if (told != (end      ? CurlGet::HeadLine::End
                     : status ? CurlGet::HeadLine::Status
                              : CurlGet::HeadLine::Field))
            std::abort();
    }
    const QByteArrayList values = bytes.split(',');
    std::vector<std::string> kept;
    std::set<std::string> different;
    static const std::regex digits("[0-9]+");
    bool allDigits = true;
    for (const QByteArray& value : values) {
        kept.push_back(value.toStdString());
        different.insert(kept.back());
        allDigits = allDigits && std::regex_match(kept.back(), digits);
    }
    const std::vector<std::string_view> views(kept.begin(), kept.end());
    if (CurlGet::LengthsAgree(views) != (allDigits && different.size() == 1))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_download_answers";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static AnswerServer server;
    const QByteArray answer(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckReadings(answer);
    if (server.Port() == 0 || Contains(answer, "location"))
        return 0;
    server.Set(answer);

    QByteArray received;
    CurlGet::Handlers handlers;
    handlers.data = [&](const char* bytes, qsizetype length) {
        received.append(bytes, length);
        return true;
    };
    CurlGet get;
    const CurlGet::Outcome outcome =
        get.Run(QUrl(QStringLiteral("http://127.0.0.1:%1/f").arg(server.Port())), 1000, handlers);
    if (outcome == CurlGet::Outcome::Certificate)
        std::abort();
    if (received.size() > answer.size())
        std::abort();
    if (!received.isEmpty() && !answer.contains("\n\r\n") && !answer.contains("\n\n"))
        std::abort();
    if (!Contains(answer, "chunked") && !answer.contains(received))
        std::abort();
    return 0;
}
