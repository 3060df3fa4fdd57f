// Feeds arbitrary files to the demo loan server: the loans file, the requests file, the book
// summary of an availability check and the copies table of an availability answer, split at
// form feeds in that order (a part that is missing takes the whole input, so a real loans file
// or summary is a seed as it is). The server opens or refuses; every answer is read or refused;
// a request rewrites only its requests file, and the pages land where the bag names them.
#include <QDir>

#include "FuzzFolder.h"
#include "demo/loanserver/DemoLoanServer.h"
#include "platform/components/ParamBag.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzFolder::Dir().isValid())
        return 0;
    static const QString folder = FuzzFolder::Dir().filePath(QStringLiteral("loans"));
    static const bool made = QDir().mkpath(folder);
    if (!made)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = input.split('\f');
    const auto part = [&](qsizetype i) { return parts.size() > 1 ? parts.value(i) : input; };
    const QString loans = folder + QStringLiteral("/loans.txt");
    const QString requests = folder + QStringLiteral("/requests.txt");
    const QString page = folder + QStringLiteral("/page.htm");
    if (!FuzzFolder::Write(loans, part(0).constData(), part(0).size()) ||
        !FuzzFolder::Write(requests, part(1).constData(), part(1).size()))
        return 0;
    QFile::remove(page);

    DemoLoanServer server;
    Components::LoanSession session;
    session.RegistryFile = folder + QStringLiteral("/registry.json");
    session.LanguageCode = (size & 1) != 0 ? QStringLiteral("EN") : QStringLiteral("IT");
    session.UserName = QStringLiteral("reader");
    session.LibraryNames.insert(QStringLiteral("DEMO"), QStringLiteral("Biblioteca demo"));
    server.SetSession(session);
    QString path = QStringLiteral("FILE=loans.txt::REQUESTS=requests.txt::VERSION=2::MENU=HOME");
    DemoLoanServer::Answer answer;
    // Handed a session, the server reads its files beside the registry file and speaks the
    // reader's language.
    static KxRegSvr::Registry registry;
    if (!server.OpenDatabase(answer, path, &registry) && answer.has_value() && !answer->toBool() &&
        !server.InitLoans(answer) && answer.has_value()) {
        const QString handle = answer->toString();
        Components::ParamBag bag;
        bag.Set(QStringLiteral("BOOKINFO"), QString::fromUtf8(part(2)));
        bag.Set(QStringLiteral("HTMLFILE"), page);
        QString check = QStringLiteral("CHKAVA");
        (void)server.LoanAction(answer, check, bag);
        QString identifier = QStringLiteral("ID1");
        QString copies = QString::fromUtf8(part(3));
        (void)server.Visnre(answer, handle, identifier, copies);
        QVariantList request{handle, QString(), 1};
        (void)server.LoanExecute(answer, request);
        QString reserve = QStringLiteral("RESERVE::INV=") + copies.section(u'\t', 2, 2);
        (void)server.LoanAction(answer, reserve, bag);
        server.ShutDown();
    }
    // Only the server's own files stand in its folder.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (name != u"loans.txt" && name != u"requests.txt" && name != u"page.htm")
            std::abort();
    }
    Err::Clear();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
