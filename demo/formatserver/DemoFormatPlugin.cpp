// The plug-in that offers the demo's record-format server to the program's component factory.
#include <QObject>

#include "demo/formatserver/DemoFormatServer.h"
#include "platform/components/ComponentProvider.h"

class DemoFormatPlugin final : public QObject, public Components::ComponentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Components_ComponentProvider_iid FILE "DemoFormat.json")
    Q_INTERFACES(Components::ComponentProvider)

public:
    QObject* Create(const QString& progId) override {
        if (progId.compare(QLatin1String(DemoFormatServer::kProgId), Qt::CaseInsensitive) == 0)
            return new DemoFormatServer;
        return nullptr;
    }
};

#include "DemoFormatPlugin.moc"
