// qrscript: the host process of the script control. It runs the scripts one request at a time
// on standard input and answers on standard output (ScriptProtocol.h). The control ends it when
// a script overruns its time; the address-space limit given as the first argument (bytes) ends
// it when a script overruns its memory. Either way the script cannot outlast its limits.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <memory>
#include <optional>

#include "platform/script/ScriptProtocol.h"
#include "platform/ui/ProgramHelp.h"

namespace {

bool readAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    size_t size = static_cast<size_t>(bytes.size());
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

ScriptProtocol::Reply run(QJSEngine& js, const QString& source) {
    ScriptProtocol::Reply reply;
    QStringList trace;
    const QJSValue value = js.evaluate(source, QStringLiteral("script"), 1, &trace);
    if (!value.isError() && trace.isEmpty()) {
        if (!value.isUndefined() && !value.isNull())
            reply.Result = value.toVariant();
        // What the protocol does not carry (a regular expression, a function) arrives as its
        // text.
        if (!ScriptProtocol::Carries(reply.Result))
            reply.Result = value.toString();
        return reply;
    }
    using KxScript::ScriptControl;
    auto& e = reply.Error;
    e.Number = value.errorType() == QJSValue::SyntaxError ? ScriptControl::ErrSyntax
                                                          : ScriptControl::ErrRuntime;
    e.Source = value.isError() ? value.property(QStringLiteral("name")).toString()
                               : QStringLiteral("JavaScript");
    e.Description =
        value.isError() ? value.property(QStringLiteral("message")).toString() : value.toString();
    e.Line = value.property(QStringLiteral("lineNumber")).toInt();
    e.Column = value.property(QStringLiteral("columnNumber")).toInt();
    return reply;
}

constexpr char kHostHelp[] =
    "Usage: qrscript [LIMIT]\n"
    "The host process of the script control: the program starts it and runs its scripts in it,\n"
    "one request at a time on the standard input, the answers on the standard output. It is not\n"
    "meant to be run by hand.\n"
    "\n"
    "  LIMIT      the most memory (address space, in bytes) the scripts may take\n"
    "  --help     this text\n"
    "  --version  the version\n";

}  // namespace

int main(int argc, char** argv) {
    // Asked by hand (or by a packaging check), it answers rather than wait for requests.
    if (const std::optional<int> answered =
            ProgramHelp::Answer(argc, argv, {"qrscript", QR_PRODUCT_VERSION, kHostHelp}))
        return *answered;
    if (argc > 1) {
        const rlim_t limit = std::strtoull(argv[1], nullptr, 10);
        if (limit > 0) {
            const rlimit bound{limit, limit};
            if (::setrlimit(RLIMIT_AS, &bound) != 0)
                return 3;
        }
    }
    QCoreApplication app(argc, argv);
    auto js = std::make_unique<QJSEngine>();
    while (true) {
        char head[4];
        if (!readAll(STDIN_FILENO, head, sizeof head))
            return 0;
        quint32 length = 0;
        (void)ScriptProtocol::Length(QByteArray(head, 4), length);
        if (length > ScriptProtocol::kMaxMessage)
            return 2;
        QByteArray body(static_cast<qsizetype>(length), Qt::Uninitialized);
        if (!readAll(STDIN_FILENO, body.data(), length))
            return 0;
        ScriptProtocol::Request request;
        if (!ScriptProtocol::DecodeRequest(body, request))
            return 2;
        ScriptProtocol::Reply reply;
        if (request.Op == ScriptProtocol::Reset)
            js = std::make_unique<QJSEngine>();
        else if (request.Op == ScriptProtocol::AddValue)
            js->globalObject().setProperty(request.Name, js->toScriptValue(request.Value));
        else
            reply = run(*js, request.Source);
        if (!writeAll(STDOUT_FILENO, ScriptProtocol::EncodeReply(reply)))
            return 0;
    }
}
