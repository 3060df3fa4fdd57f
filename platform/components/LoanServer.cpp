/*
 * Gives the answers of a loan server that overrides nothing: each bool member here hands a name to
 * Unsupported, which raises error 438 and returns true, the sign of failure. The arguments are
 * left as they came, so a caller finds no answer in them. ShutDown has no result to fail with and
 * does nothing.
 */
#include "platform/components/LoanServer.h"

#include "platform/rtx/Err.h"

namespace Components {

namespace {
// "Object doesn't support this property or method", as the language runtime numbered it.
constexpr qint32 kErrNoMember = 438;
}  // namespace

// For "InitLoans" the error's source is "LoanServer.InitLoans". The constant true lets a default
// raise and fail in one return statement.
bool LoanServer::Unsupported(const char* member) {
    Err::Raise(kErrNoMember, QStringLiteral("LoanServer.") + QLatin1String(member),
               QStringLiteral("The loan server has no member %1.").arg(QLatin1String(member)));
    return true;
}

// Reported as "QObj", so the source reads "LoanServer.QObj".
bool LoanServer::SetQObj(QObject*) {
    return Unsupported("QObj");
}
bool LoanServer::OpenDatabase(Answer&, QString&, KxRegSvr::Registry*) {
    return Unsupported("OpenDatabase");
}
bool LoanServer::InitLoans(Answer&) {
    return Unsupported("InitLoans");
}
void LoanServer::ShutDown() {}
bool LoanServer::LastError(QVariant&, QVariant&, QVariant&) {
    return Unsupported("LastError");
}
bool LoanServer::GetCapabilities(Answer&, QString&, qint32&) {
    return Unsupported("GetCapabilities");
}
bool LoanServer::LoanExecute(Answer&, QVariantList&) {
    return Unsupported("LoanExecute");
}
bool LoanServer::LoanShow(Answer&, const QString&, QString&) {
    return Unsupported("LoanShow");
}
bool LoanServer::Visnre(Answer&, const QString&, QString&, QString&) {
    return Unsupported("Visnre");
}
bool LoanServer::UserLoanGet(Answer&, QVariantList&) {
    return Unsupported("UserLoanGet");
}
bool LoanServer::UserCodeTest(Answer&, QVariant&, QVariant&) {
    return Unsupported("UserCodeTest");
}
bool LoanServer::LoanAction(Answer&, QString&, ParamBag&) {
    return Unsupported("LoanAction");
}

}  // namespace Components
