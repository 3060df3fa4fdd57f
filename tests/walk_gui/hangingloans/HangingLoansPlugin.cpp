// A loan server that starts as any other and then never answers a loan call: the walk's road of a
// library whose loan service hangs. A plug-in of the walk program's plug-in folder.
#include <QObject>
#include <QThread>

#include "platform/components/ComponentProvider.h"
#include "platform/components/LoanServer.h"

namespace {

[[noreturn]] void hang() {
    for (;;)
        QThread::sleep(60);
}

}  // namespace

class HangingLoanServer final : public QObject, public Components::LoanServer {
    Q_OBJECT
    Q_INTERFACES(Components::LoanServer)

public:
    bool SetQObj(QObject*) override { return false; }
    bool OpenDatabase(Answer& answer, QString&, KxRegSvr::Registry*) override {
        answer = false;
        return false;
    }
    bool InitLoans(Answer& answer) override {
        answer = QStringLiteral("HANG");
        return false;
    }
    bool GetCapabilities(Answer& answer, QString&, qint32& version) override {
        version = 2;
        answer = false;
        return false;
    }
    bool LoanExecute(Answer&, QVariantList&) override { hang(); }
    bool Visnre(Answer&, const QString&, QString&, QString&) override { hang(); }
    bool LoanAction(Answer&, QString&, Components::ParamBag&) override { hang(); }
};

class HangingLoansPlugin final : public QObject, public Components::ComponentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Components_ComponentProvider_iid FILE "HangingLoans.json")
    Q_INTERFACES(Components::ComponentProvider)

public:
    QObject* Create(const QString& progId) override {
        if (progId.compare(QLatin1String("QROVE.HangingLoans"), Qt::CaseInsensitive) == 0)
            return new HangingLoanServer;
        return nullptr;
    }
};

#include "HangingLoansPlugin.moc"
