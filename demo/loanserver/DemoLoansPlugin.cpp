// The plug-in that offers the demo loan server to the program's component factory.
#include <QObject>

#include "demo/loanserver/DemoLoanServer.h"
#include "platform/components/ComponentProvider.h"

class DemoLoansPlugin final : public QObject, public Components::ComponentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Components_ComponentProvider_iid FILE "DemoLoans.json")
    Q_INTERFACES(Components::ComponentProvider)

public:
    QObject* Create(const QString& progId) override {
        if (progId.compare(QLatin1String(DemoLoanServer::kProgId), Qt::CaseInsensitive) == 0)
            return new DemoLoanServer;
        return nullptr;
    }
};

#include "DemoLoansPlugin.moc"
