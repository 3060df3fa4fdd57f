#include <QObject>

#include "platform/components/ComponentProvider.h"
#include "platform/components/LoanServer.h"
#include "platform/components/ParamBag.h"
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

// A loan server with two members of its own: the interface's defaults stand for the others.
// Opening fails with its reason left for the program; a transaction echoes the bag's ECHO value.
class PluginLoans final : public QObject, public Components::LoanServer {
    Q_OBJECT
    Q_INTERFACES(Components::LoanServer)
public:
    bool OpenDatabase(Answer&, QString& path, KxRegSvr::Registry*) override {
        return Fail(5, QStringLiteral("PluginLoans"), QStringLiteral("No catalogue at ") + path);
    }
    bool LoanAction(Answer& answer, QString& transaction, Components::ParamBag& bag) override {
        bag.Set(QStringLiteral("Reply"), transaction + bag.Get(QStringLiteral("echo")).toString());
        answer = 0;
        return false;
    }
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
        if (progId.compare(QLatin1String("Test.PluginLoans"), Qt::CaseInsensitive) == 0)
            return new PluginLoans;
        if (progId.compare(QLatin1String("Test.PluginPlain"), Qt::CaseInsensitive) == 0)
            return new QObject;
        return nullptr;
    }
};

#include "TestComponents.moc"
