#pragma once

#include <QString>

namespace KxRegSvr {
class Registry;
}

// The loan servers of the session.
namespace qlcModule {

// Empties the session's loan-server collection and adds a server for every database that names
// one, in the order of the session's databases. A database whose server cannot be added gets
// the error text and CRLF appended to `errors`, and the others are still tried; the result is
// then true. `trace`, `reserved1` and `reserved2` are kept for the callers and not used.
[[nodiscard]] bool LoanServerLoadAll(KxRegSvr::Registry& registry, QString& errors, QString& trace,
                                     const QString& reserved1 = {}, qint32 reserved2 = 0);

}  // namespace qlcModule
