#include <QObject>

#include "platform/components/ComponentProvider.h"

// A plug-in whose file the tests make writable by others: the factory must pass it over.
class TestRefused final : public QObject, public Components::ComponentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Components_ComponentProvider_iid FILE "TestRefused.json")
    Q_INTERFACES(Components::ComponentProvider)
public:
    QObject* Create(const QString&) override { return new QObject; }
};

#include "TestRefused.moc"
