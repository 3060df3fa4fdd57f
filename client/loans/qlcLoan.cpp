/*
 * Keeps the databases one loan server is attached for, with their flags, and lets that server go
 * through a time-bounded call, so that releasing it cannot block for longer than the limit.
 */
#include "client/loans/qlcLoan.h"

#include "client/loans/LoanCallRunner.h"
#include "platform/components/LoanServer.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"

qlcLoan::~qlcLoan() {
    ShutDown(false);
}

bool qlcLoan::Activated(const QString& DbName) const {
    // Flags of 3 pass this test and flags of 2 do not, since bit 1 alone is looked at.
    return (Enabled(DbName) & 1) != 0 && Started;
}

qint32 qlcLoan::Enabled(const QString& DbName) const {
    if (!dbList_.Exists(DbName))
        return 0;
    const qlcLoanDb* db = dbList_.Item(DbName);
    return db != nullptr ? db->Flags : 0;
}

void qlcLoan::ShutDown(bool DontClear) {
    // A server that fails on its way out changes nothing for the program.
    const KxRtxOle::Utility::ExitBlock keepPendingError;
    Started = false;
    if (Interface != nullptr) {
        // The call works on a copied pointer, because a timeout sets Interface to null while the
        // thread may still be using the server.
        Components::LoanServer* server = Interface;
        LoanCallRunner::RunUnheard(*this, [server] {
            server->ShutDown();
            (void)server->SetQObj(nullptr);
        });
        Err::Clear();
    }
    Interface = nullptr;
    // After a timeout Server is already released, so this frees nothing.
    Server.reset();
    Handle.clear();
    if (!DontClear)
        dbList_.Clear();
}

void qlcLoan::DbRemove(const QString& DbName) {
    if (dbList_.Exists(DbName))
        (void)dbList_.Remove(DbName);
}

void qlcLoan::DbAdd(const QString& DbName, qint32 Flags) {
    if (!dbList_.Exists(DbName))
        (void)dbList_.Add(qlcLoanDb{DbName, Flags}, DbName);
}
