#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "client/loans/qlcLoanDb.h"
#include "platform/rtx/Collection.h"
#include "platform/session/LoanServerItem.h"

namespace Components {
class LoanServer;
}

// One attached loan server, held in the session's loan-server collection under the name of
// every database it serves. It shuts its server down when the last holder lets it go.
class qlcLoan final : public KxRegSvr::LoanServerItem {
public:
    qlcLoan() = default;
    ~qlcLoan() override;
    qlcLoan(const qlcLoan&) = delete;
    qlcLoan& operator=(const qlcLoan&) = delete;

    // The server object and its interface (null until created; both or neither).
    std::unique_ptr<QObject> Server;
    Components::LoanServer* Interface = nullptr;
    QString Name;    // the ProgID it was created from
    QString Path;    // the path text of its server entry
    QString Handle;  // what InitLoans answered; "" while stopped
    bool Started = false;

    // True when `DbName` is served with loan flag bit 1 and the server has started.
    bool Activated(const QString& DbName) const;
    // The loan flags `DbName` was added with; 0 when it is not served.
    qint32 Enabled(const QString& DbName) const;
    // Stops and releases the server; `DontClear` keeps the list of databases. Never fails.
    void ShutDown(bool DontClear);
    void DbRemove(const QString& DbName);
    // Adds `DbName` with `Flags`; a database already served keeps its flags.
    void DbAdd(const QString& DbName, qint32 Flags);

private:
    KxRtxOle::Collection<qlcLoanDb> dbList_;
};
