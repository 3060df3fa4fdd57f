#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class QPluginLoader;

namespace Components {

// Error number of a component that cannot be created, as the language runtime gave it.
constexpr qint32 kErrCannotCreate = 429;

// Makes a new object of one built-in component.
using Creator = std::function<std::unique_ptr<QObject>()>;

// Creates objects by ProgID (compared without case): first from the built-in factories
// registered here, then from the Qt plug-ins of the program's own plug-in folder ("plugins"
// beside the program in the build tree, lib/qrove/plugins when installed: ProgramHelperPath),
// each advertising its ProgIDs in its metadata. No other folder
// is searched, and a plug-in folder or file that others than its owner may write is refused.
// The caller casts the object to the interface it needs (qobject_cast). Plug-ins stay loaded
// for the life of the process, so the objects they made never outlive their code.
//
// Failures come back as a null object or a true flag, with the reason as the pending error.
// Used from one thread.
class Factory final {
public:
    Factory();
    ~Factory();
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // The program's one.
    static Factory& Instance();

    // Adds a built-in factory; true when the ProgID is empty, already built in, or the creator
    // is empty.
    [[nodiscard]] bool Register(const QString& progId, Creator creator);
    // Removes a built-in factory; nothing happens for an unknown ProgID.
    void Unregister(const QString& progId);
    // ProgIDs of the built-in factories, as registered, in registration order.
    QStringList BuiltInProgIds() const;
    // ProgIDs that the plug-ins of the plug-in folder advertise, in the order found.
    QStringList PluginProgIds();
    // True when a built-in factory or a plug-in serves `progId`.
    bool Exists(const QString& progId);

    // A new object for `progId`, owned by the caller; null (pending error kErrCannotCreate)
    // when nothing serves the ProgID or its factory or plug-in fails.
    std::unique_ptr<QObject> Create(const QString& progId);

    // The folder plug-ins are taken from.
    static QString PluginDir();

    // Forgets what was learnt of the plug-in folder; the next look-up reads it again. Plug-ins
    // already loaded stay loaded.
    void Rescan();

private:
    struct BuiltIn {
        QString progId;
        Creator creator;
    };
    struct PluginEntry {
        QString progId;
        QString file;
    };

    void scanPlugins();
    std::unique_ptr<QObject> createFromPlugin(const PluginEntry& entry, const QString& progId);

    std::vector<BuiltIn> builtIns_;
    bool scanned_ = false;
    std::vector<PluginEntry> plugins_;
    QStringList refused_;  // why files of the plug-in folder were passed over
    std::map<QString, std::unique_ptr<QPluginLoader>> loaders_;  // by file, never unloaded
};

}  // namespace Components
