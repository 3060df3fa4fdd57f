/*
 * Makes objects from ProgIDs, trying the creators registered in the process first and the plug-ins
 * of the program's plug-in folder second. The folder is read at the first lookup that needs it,
 * and the result is kept until Rescan. That scan only reads metadata; a plug-in's library is
 * loaded when an object is first created from it. Register and Create push an error that describes
 * a failure, besides returning it.
 */
#include "platform/components/Factory.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QObject>
#include <QPluginLoader>

#include "platform/components/ComponentProvider.h"
#include "platform/rtx/ProgramFolders.h"
#include "platform/rtx/UtilityErrors.h"

namespace Components {
namespace {

const QString kSource = QStringLiteral("Components.Factory.Create");

// Only records the error; the caller still has to return its own failure value.
void fail(const QString& source, qint32 number, const QString& description) {
    KxRtxOle::Utility::ErrorArgs e;
    e.number = number;
    e.source = source;
    e.description = description;
    KxRtxOle::Utility::ErrorPush(e);
}

// Code is loaded from here: a folder or file that someone else could replace is no plug-in.
bool writableByOthers(const QFileInfo& info) {
    // Either bit is enough: mode 0775 counts as writable by others, 0755 does not.
    return (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) != 0;
}

// The form in which ProgIDs are compared: " Lib.Class " and "LIB.CLASS" both give "lib.class". The
// lists keep the spelling they were given, so both sides of a comparison must go through here.
QString key(const QString& progId) {
    return progId.trimmed().toCaseFolded();
}

}  // namespace

Factory::Factory() = default;
Factory::~Factory() = default;

Factory& Factory::Instance() {
    static Factory factory;
    return factory;
}

// Returns true on failure and false on success. Only built-ins are checked for duplicates: a
// ProgID that a plug-in also advertises is accepted, and the built-in then takes precedence in
// Create.
bool Factory::Register(const QString& progId, Creator creator) {
    const QString source = QStringLiteral("Components.Factory.Register");
    if (key(progId).isEmpty() || !creator) {
        fail(source, 5,
             QCoreApplication::translate(
                 "Factory", "Un componente incorporato richiede un ProgID e un costruttore."));
        return true;
    }
    for (const BuiltIn& b : builtIns_) {
        if (key(b.progId) == key(progId)) {
            fail(source, 457,
                 QCoreApplication::translate("Factory", "Il componente \"%1\" è già incorporato.")
                     .arg(progId));
            return true;
        }
    }
    builtIns_.push_back({progId.trimmed(), std::move(creator)});
    return false;
}

// A ProgID that is not registered changes nothing and reports no error.
void Factory::Unregister(const QString& progId) {
    std::erase_if(builtIns_, [&](const BuiltIn& b) { return key(b.progId) == key(progId); });
}

QStringList Factory::BuiltInProgIds() const {
    QStringList ids;
    for (const BuiltIn& b : builtIns_)
        ids.append(b.progId);
    return ids;
}

// May list a ProgID that BuiltInProgIds lists too, since the scan compares plug-ins only with each
// other.
QStringList Factory::PluginProgIds() {
    scanPlugins();
    QStringList ids;
    for (const PluginEntry& p : plugins_)
        ids.append(p.progId);
    return ids;
}

// Pushes no error. True for a plug-in means only that its metadata advertises the ProgID; Create
// can still fail when it loads the library.
bool Factory::Exists(const QString& progId) {
    const QString k = key(progId);
    for (const BuiltIn& b : builtIns_)
        if (key(b.progId) == k)
            return true;
    scanPlugins();
    for (const PluginEntry& p : plugins_)
        if (key(p.progId) == k)
            return true;
    return false;
}

std::unique_ptr<QObject> Factory::Create(const QString& progId) {
    const QString k = key(progId);
    if (k.isEmpty()) {
        fail(kSource, kErrCannotCreate,
             QCoreApplication::translate("Factory", "Non è indicato nessun ProgID."));
        return nullptr;
    }
    for (const BuiltIn& b : builtIns_) {
        if (key(b.progId) != k)
            continue;
        std::unique_ptr<QObject> object;
        // An exception from the creator ends as a null object, so both kinds of failure reach the
        // same error below.
        try {
            object = b.creator();
        } catch (...) {
            object.reset();
        }
        if (!object)
            fail(kSource, kErrCannotCreate,
                 QCoreApplication::translate("Factory",
                                             "Impossibile creare il componente incorporato \"%1\".")
                     .arg(progId));
        // Returned even when null: a built-in that fails does not fall back to a plug-in with the
        // same ProgID.
        return object;
    }
    scanPlugins();
    for (const PluginEntry& p : plugins_)
        if (key(p.progId) == k)
            return createFromPlugin(p, progId);

    QString text =
        QCoreApplication::translate("Factory",
                                    "Il componente \"%1\" non è installato: non lo fornisce né un "
                                    "costruttore incorporato né un plug-in in \"%2\".")
            .arg(progId, QDir::toNativeSeparators(PluginDir()));
    // The reasons gathered by the scan go into the message, since a rejected file may be why the
    // ProgID was not found.
    if (!refused_.isEmpty())
        text += u' ' + QCoreApplication::translate("Factory", "Scartati: %1.")
                           .arg(refused_.join(QStringLiteral("; ")));
    fail(kSource, kErrCannotCreate, text);
    return nullptr;
}

std::unique_ptr<QObject> Factory::createFromPlugin(const PluginEntry& entry,
                                                   const QString& progId) {
    // A reference into the map, so the assignment below fills the entry. ProgIDs served by the
    // same file share one loader.
    std::unique_ptr<QPluginLoader>& loader = loaders_[entry.file];
    if (!loader)
        loader = std::make_unique<QPluginLoader>(entry.file);
    // Loads the library if needed and gives the plug-in's root object, the same one on later
    // calls. It belongs to Qt's plug-in system and must not be deleted here.
    QObject* root = loader->instance();
    if (root == nullptr) {
        fail(kSource, kErrCannotCreate,
             QCoreApplication::translate(
                 "Factory", "Impossibile caricare il plug-in \"%1\" del componente \"%2\": %3")
                 .arg(QDir::toNativeSeparators(entry.file), progId, loader->errorString()));
        return nullptr;
    }
    // Matching metadata is not enough: the root object's class must also declare the interface
    // with Q_INTERFACES, or this cast gives null.
    auto* provider = qobject_cast<ComponentProvider*>(root);
    if (provider == nullptr) {
        fail(kSource, kErrCannotCreate,
             QCoreApplication::translate("Factory", "Il plug-in \"%1\" non fornisce componenti.")
                 .arg(QDir::toNativeSeparators(entry.file)));
        return nullptr;
    }
    std::unique_ptr<QObject> object;
    try {
        object.reset(provider->Create(progId));
    } catch (...) {
        object.reset();
    }
    if (!object)
        fail(kSource, kErrCannotCreate,
             QCoreApplication::translate(
                 "Factory", "Il plug-in \"%1\" non ha potuto creare il componente \"%2\".")
                 .arg(QDir::toNativeSeparators(entry.file), progId));
    return object;
}

QString Factory::PluginDir() {
    return KxRtxOle::Utility::ProgramHelperPath(QStringLiteral("plugins"));
}

// Only forgets the results; the next lookup that needs plug-ins reads the folder again. The
// loaders stay, so a library already loaded remains in use for its path.
void Factory::Rescan() {
    scanned_ = false;
    plugins_.clear();
    refused_.clear();
}

void Factory::scanPlugins() {
    if (scanned_)
        return;
    // Set before the early returns, so a missing or rejected folder counts as scanned too, and one
    // created later is noticed only after Rescan.
    scanned_ = true;
    const QFileInfo folder(PluginDir());
    if (!folder.isDir())
        return;
    if (writableByOthers(folder)) {
        refused_.append(QCoreApplication::translate(
            "Factory", "la cartella può essere scritta da altri oltre al proprietario"));
        return;
    }
    // The name order decides who wins a duplicate: if a.so and B.so both advertise LIB.Class, a.so
    // serves it.
    const QFileInfoList files =
        QDir(folder.filePath()).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        // Judged by the file name's suffix alone. Other files are passed over without an entry in
        // the rejected list.
        if (!QLibrary::isLibrary(file.fileName()))
            continue;
        if (writableByOthers(file)) {
            refused_.append(
                QCoreApplication::translate(
                    "Factory", "\"%1\" può essere scritto da altri oltre al proprietario")
                    .arg(file.fileName()));
            continue;
        }
        // Reading the metadata does not run the plug-in's code.
        const QPluginLoader probe(file.absoluteFilePath());
        // Empty for a library that is not a Qt plug-in, which then fails the IID comparison.
        const QJsonObject meta = probe.metaData();
        if (meta.value(QStringLiteral("IID")).toString() !=
            QLatin1String(Components_ComponentProvider_iid)) {
            refused_.append(
                QCoreApplication::translate("Factory", "\"%1\" non è un plug-in di componenti")
                    .arg(file.fileName()));
            continue;
        }
        // A missing or mistyped entry yields an empty array at the end of the chain, so such a
        // plug-in adds no ProgIDs and is not listed as rejected.
        const QJsonArray ids = meta.value(QStringLiteral("MetaData"))
                                   .toObject()
                                   .value(QStringLiteral("ProgIds"))
                                   .toArray();
        for (const auto& id : ids) {
            // An entry that is not a string becomes empty here and is skipped.
            const QString progId = id.toString().trimmed();
            if (progId.isEmpty())
                continue;
            // The first plug-in to advertise a ProgID serves it.
            const bool taken =
                std::any_of(plugins_.begin(), plugins_.end(),
                            [&](const PluginEntry& p) { return key(p.progId) == key(progId); });
            if (!taken)
                plugins_.push_back({progId, file.absoluteFilePath()});
        }
    }
}

}  // namespace Components
