#pragma once

#include <QString>
#include <QtPlugin>

class QObject;

namespace Components {

// What a Qt plug-in of the program's plug-in folder provides: new objects for the ProgIDs it
// advertises in its metadata ({"ProgIds": ["LIB.Class", ...]}).
class ComponentProvider {
public:
    virtual ~ComponentProvider() = default;

    // A new object for `progId` (as the caller spelled it), owned by the caller; null when the
    // plug-in cannot make one.
    virtual QObject* Create(const QString& progId) = 0;
};

}  // namespace Components

#define Components_ComponentProvider_iid "org.qrove.Components.ComponentProvider/1"
Q_DECLARE_INTERFACE(Components::ComponentProvider, Components_ComponentProvider_iid)
