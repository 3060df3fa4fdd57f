#include "setupactions/CurlGet.h"

#include <curl/curl.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>

namespace {

// libcurl reads the socket in pieces of this size and hands each to the file as it is read.
constexpr long kCurlPieceBytes = 256 << 10;

bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

// One part of `url` as libcurl reads it, or of `location` resolved from it as libcurl resolves a
// Location when it follows one itself; empty when it reads none.
QByteArray curlPartOf(const char* url, CURLUPart part, const char* location = nullptr) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    char* text = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK ||
        (location != nullptr && curl_url_set(parsed.get(), CURLUPART_URL, location,
                                             CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK) ||
        curl_url_get(parsed.get(), part, &text, 0) != CURLUE_OK)
        return {};
    const QByteArray value(text);
    curl_free(text);
    return value;
}

bool curlRedirects(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What libcurl's failure is, in the words the program shows.
QString curlFailureText(CURLcode code, const char* detail) {
    QString what;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            what = QStringLiteral("server sconosciuto");
            break;
        case CURLE_COULDNT_CONNECT:
            what = QStringLiteral("connessione non riuscita");
            break;
        case CURLE_SSL_CONNECT_ERROR:
            what = QStringLiteral("connessione sicura non riuscita");
            break;
        case CURLE_PARTIAL_FILE:
            what = QStringLiteral("la connessione si è chiusa prima della fine della risposta");
            break;
        case CURLE_GOT_NOTHING:
            what = QStringLiteral("la connessione si è chiusa senza risposta");
            break;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            // Also the answers libcurl refuses as it reads them: a head too large, a bad chunk.
            what = QStringLiteral("risposta non valida o connessione interrotta");
            break;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_OUT_OF_MEMORY:  // also a header line longer than libcurl takes
            what = QStringLiteral("risposta non valida");
            break;
        default:
            what = QString::fromUtf8(curl_easy_strerror(code));
            break;
    }
    const QString told = QString::fromUtf8(detail).trimmed();
    return told.isEmpty() ? what : what + QStringLiteral(" (") + told + u')';
}

// One request (one step of a redirect chain) driven through a multi handle whose sockets and
// timer the event loop watches.
class CurlHop final {
public:
    enum class End { Transfer, Redirect, Status, Stopped, BadHead, TimedOut, Interrupted };

    CurlHop(CURL* easy, qint32 timeoutMs, const CurlGet::Handlers& handlers, bool signIn)
        : easy_(easy), timeoutMs_(timeoutMs), handlers_(handlers), signInPending_(signIn) {
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlHop::onHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlHop::onBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    }
    ~CurlHop() {
        if (multi_ != nullptr) {
            curl_multi_remove_handle(multi_, easy_);
            curl_multi_cleanup(multi_);
        }
    }
    CurlHop(const CurlHop&) = delete;
    CurlHop& operator=(const CurlHop&) = delete;

    End Run(CURLcode& code) {
        multi_ = curl_multi_init();
        if (multi_ == nullptr) {
            code = CURLE_OUT_OF_MEMORY;
            return End::Transfer;
        }
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlHop::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlHop::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        curlTimer_.setSingleShot(true);
        QObject::connect(&curlTimer_, &QTimer::timeout, &loop_,
                         [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        // The deadline moves as the answer goes on; the timer wakes at the first one it knew
        // and waits again for what is left.
        guard_.setSingleShot(true);
        QObject::connect(&guard_, &QTimer::timeout, &loop_, [this] {
            if (finished_)
                return;
            if (!due_.hasExpired()) {
                guard_.start(std::max<qint64>(1, due_.remainingTime()));
                return;
            }
            finish(End::TimedOut);
        });
        due_.setRemainingTime(timeoutMs_);
        guard_.start(timeoutMs_);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
            code = CURLE_OUT_OF_MEMORY;
            return End::Transfer;
        }
        if (!finished_)
            loop_.exec(QEventLoop::ExcludeUserInputEvents);
        // A loop ended from outside (the program quitting) ends the transfer too.
        if (!finished_)
            end_ = End::Interrupted;
        code = code_;
        return end_;
    }

    int status = 0;
    QByteArray redirect;
    bool badLengths = false;

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    void finish(End end) {
        if (finished_)
            return;
        finished_ = true;
        end_ = end;
        loop_.quit();
    }
    void act(curl_socket_t socket, int events) {
        if (finished_)
            return;
        int running = 0;
        curl_multi_socket_action(multi_, socket, events, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            code_ = message->data.result;
            // A stop of ours has said why already in end_.
            finish(end_);
        }
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        auto* hop = static_cast<CurlHop*>(self);
        Watch& watch = hop->watches_[socket];
        if (!watch.read) {
            // Kept until the transfer ends, disabled while libcurl has no use for them: none is
            // freed inside its own signal.
            const auto make = [hop, socket](QSocketNotifier::Type type, int events) {
                auto notifier = std::make_unique<QSocketNotifier>(socket, type);
                notifier->setEnabled(false);
                QObject::connect(notifier.get(), &QSocketNotifier::activated, &hop->loop_,
                                 [hop, socket, events] { hop->act(socket, events); });
                return notifier;
            };
            watch.read = make(QSocketNotifier::Read, CURL_CSELECT_IN);
            watch.write = make(QSocketNotifier::Write, CURL_CSELECT_OUT);
        }
        watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }
    static int onTimer(CURLM*, long timeoutMs, void* self) {
        auto* hop = static_cast<CurlHop*>(self);
        if (timeoutMs < 0)
            hop->curlTimer_.stop();
        else
            hop->curlTimer_.start(int(std::min<long>(timeoutMs, 1 << 30)));
        return 0;
    }

    static size_t onHeader(char* bytes, size_t size, size_t count, void* self) {
        auto* hop = static_cast<CurlHop*>(self);
        const size_t length = size * count;
        switch (CurlGet::ClassifyHeadLine(std::string_view(bytes, length))) {
            case CurlGet::HeadLine::Status:
                hop->headOpen_ = true;
                hop->bodyOpen_ = false;
                break;
            case CurlGet::HeadLine::End:
                if (hop->headOpen_) {
                    hop->headOpen_ = false;
                    if (!hop->headEnded())
                        return 0;
                }
                break;
            case CurlGet::HeadLine::Field:
                break;
        }
        return length;
    }
    // An answer's head has come whole; false stops the transfer, end_ says why.
    bool headEnded() {
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        // A provisional answer is followed by another head, under the same deadline.
        if (code < 200)
            return true;
        status = int(code);
        due_.setRemainingTime(timeoutMs_);
        curl_header* location = nullptr;
        if (curlRedirects(code) &&
            curl_easy_header(easy_, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK &&
            *location->value != '\0') {
            char* here = nullptr;
            curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &here);
            redirect = curlPartOf(here != nullptr ? here : "", CURLUPART_URL, location->value);
            // One that cannot be resolved is refused by its own words.
            if (redirect.isEmpty())
                redirect = location->value;
            end_ = End::Redirect;
            return false;
        }
        // libcurl asks again, with the password, once.
        if (code == 401 && signInPending_) {
            signInPending_ = false;
            return true;
        }
        if (code > 299) {
            end_ = End::Status;
            return false;
        }
        std::vector<std::string_view> lengths;
        curl_header* field = nullptr;
        for (size_t at = 0; curl_easy_header(easy_, "Content-Length", at, CURLH_HEADER, -1,
                                             &field) == CURLHE_OK;) {
            lengths.emplace_back(field->value);
            if (++at >= field->amount)
                break;
        }
        if (!lengths.empty() && !CurlGet::LengthsAgree(lengths)) {
            badLengths = true;
            end_ = End::BadHead;
            return false;
        }
        curl_off_t declared = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared >= 0 && handlers_.length && !handlers_.length(qint64(declared))) {
            end_ = End::Stopped;
            return false;
        }
        bodyOpen_ = true;
        return true;
    }
    static size_t onBody(char* bytes, size_t size, size_t count, void* self) {
        auto* hop = static_cast<CurlHop*>(self);
        const size_t length = size * count;
        // The body of a failing answer that libcurl did not ask again for is not read; a
        // successful one's before its head was seen to end is no answer to take.
        if (!hop->bodyOpen_) {
            long code = 0;
            curl_easy_getinfo(hop->easy_, CURLINFO_RESPONSE_CODE, &code);
            hop->status = int(code);
            hop->end_ = code >= 200 && code <= 299 ? End::BadHead : End::Status;
            return CURL_WRITEFUNC_ERROR;
        }
        hop->due_.setRemainingTime(hop->timeoutMs_);
        if (hop->handlers_.data && !hop->handlers_.data(bytes, qsizetype(length))) {
            hop->end_ = End::Stopped;
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }

    CURL* easy_;
    CURLM* multi_ = nullptr;
    qint32 timeoutMs_;
    const CurlGet::Handlers& handlers_;
    bool signInPending_;
    bool headOpen_ = false;
    bool bodyOpen_ = false;
    bool finished_ = false;
    End end_ = End::Transfer;
    CURLcode code_ = CURLE_OK;
    QEventLoop loop_;
    QTimer curlTimer_;
    QTimer guard_;
    QDeadlineTimer due_;
    // Kept to the end: libcurl tells of the sockets it drops while the destructor cleans the
    // multi handle up.
    std::map<curl_socket_t, Watch> watches_;
};

}  // namespace

CurlGet::HeadLine CurlGet::ClassifyHeadLine(std::string_view line) {
    if (line == "\r\n" || line == "\n")
        return HeadLine::End;
    if (line.substr(0, 5) == "HTTP/")
        return HeadLine::Status;
    return HeadLine::Field;
}

bool CurlGet::LengthsAgree(const std::vector<std::string_view>& values) {
    if (values.empty())
        return false;
    return std::all_of(values.begin(), values.end(), [&](std::string_view value) {
        return !value.empty() && value == values.front() &&
               std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

CurlGet::Outcome CurlGet::Run(const QUrl& url, qint32 timeoutMs, const Handlers& handlers,
                              const QString& authorities) {
    status_ = 0;
    error_.clear();
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(
        curlReady() ? curl_easy_init() : nullptr, &curl_easy_cleanup);
    if (!easy) {
        error_ = QStringLiteral("libcurl non disponibile");
        return Outcome::Failed;
    }
    const QByteArray authorityFile = authorities.toLocal8Bit();
    QByteArray next = url.toEncoded();
    // Once a step has been https, every next one is.
    bool secured = false;
    for (int redirects = 0;; ++redirects) {
        secured = secured || curlPartOf(next.constData(), CURLUPART_SCHEME).toLower() == "https";
        char detail[CURL_ERROR_SIZE] = {};
        CURL* const h = easy.get();
        curl_easy_reset(h);
        curl_easy_setopt(h, CURLOPT_URL, next.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, secured ? "https" : "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        // Without a password asked for, none is sent: the first request goes without.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_ONLY);
        // Straight to the server, whatever the environment names as proxy.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kCurlPieceBytes);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!authorityFile.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, authorityFile.constData());
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

        CurlHop hop(h, timeoutMs, handlers,
                    !curlPartOf(next.constData(), CURLUPART_USER).isEmpty());
        CURLcode code = CURLE_OK;
        const CurlHop::End end = hop.Run(code);
        status_ = hop.status;
        switch (end) {
            case CurlHop::End::Redirect: {
                const QByteArray scheme =
                    curlPartOf(hop.redirect.constData(), CURLUPART_SCHEME).toLower();
                if (redirects + 1 > kMostRedirects || (scheme != "http" && scheme != "https") ||
                    (secured && scheme != "https")) {
                    error_ = QStringLiteral("reindirizzamento rifiutato verso %1")
                                 .arg(QUrl::fromEncoded(hop.redirect)
                                          .toDisplayString(QUrl::RemoveUserInfo));
                    return Outcome::Failed;
                }
                next = hop.redirect;
                status_ = 0;
                continue;
            }
            case CurlHop::End::Status:
                return Outcome::Done;
            case CurlHop::End::Stopped:
                return Outcome::Stopped;
            case CurlHop::End::TimedOut:
                return Outcome::TimedOut;
            case CurlHop::End::BadHead:
                error_ = hop.badLengths ? QStringLiteral("risposta non valida (lunghezze discordi)")
                                        : QStringLiteral("risposta non valida");
                return Outcome::Failed;
            case CurlHop::End::Interrupted:
                error_ = QStringLiteral("interrotto");
                return Outcome::Failed;
            case CurlHop::End::Transfer:
                break;
        }
        if (code == CURLE_OK) {
            long final = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &final);
            status_ = int(final);
            return Outcome::Done;
        }
        if (code == CURLE_PEER_FAILED_VERIFICATION) {
            error_ = QString::fromUtf8(detail).trimmed();
            return Outcome::Certificate;
        }
        error_ = curlFailureText(code, detail);
        return Outcome::Failed;
    }
}
