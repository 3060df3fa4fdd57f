// The plug-in that offers the MARC export server to the program's component factory.
#include <QObject>

#include "client/output/marcexport/MarcExportServer.h"
#include "platform/components/ComponentProvider.h"

class MarcExportPlugin final : public QObject, public Components::ComponentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Components_ComponentProvider_iid FILE "MarcExport.json")
    Q_INTERFACES(Components::ComponentProvider)

public:
    QObject* Create(const QString& progId) override {
        if (progId.compare(QLatin1String(MarcExportServer::kProgId), Qt::CaseInsensitive) == 0)
            return new MarcExportServer;
        return nullptr;
    }
};

#include "MarcExportPlugin.moc"
