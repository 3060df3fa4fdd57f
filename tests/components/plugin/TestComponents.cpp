#include <QObject>

#include "platform/components/ComponentProvider.h"
#include "platform/components/SetupPlugin.h"

namespace {

// Answers with the mode it was run with and leaves the packet it got as its last error.
class PluginEcho final : public QObject, public Components::SetupPlugin {
    Q_OBJECT
    Q_INTERFACES(Components::SetupPlugin)
    Q_PROPERTY(QString LastError READ LastError)
public:
    qint32 Run(QString& packet, qint32& mode, KxRegSvr::Registry*) override {
        last_ = packet;
        return mode;
    }
    QString LastError() const override { return last_; }

private:
    QString last_;
};

}  // namespace

class TestComponents final : public QObject, public Components::ComponentProvider {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Components_ComponentProvider_iid FILE "TestComponents.json")
    Q_INTERFACES(Components::ComponentProvider)
public:
    QObject* Create(const QString& progId) override {
        if (progId.compare(QLatin1String("Test.PluginEcho"), Qt::CaseInsensitive) == 0)
            return new PluginEcho;
        if (progId.compare(QLatin1String("Test.PluginPlain"), Qt::CaseInsensitive) == 0)
            return new QObject;
        return nullptr;
    }
};

#include "TestComponents.moc"
