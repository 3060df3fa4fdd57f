// Feeds arbitrary link text to the command link parser: the link's commands, their flag words,
// keyword and argument, and the keyword lookup both ways. Every text must parse without reading
// outside it, and what the parser hands on must be consistent with the text.
#include <cstdlib>

#include "client/mainwindow/DvqLink.h"
#include "client/mainwindow/KxRegistryInclude.h"
#include "client/navigation/ActionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString link =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!DvqLink::IsCommandLink(link))
        return 0;
    qint32 flags = 0;
    for (QString command : DvqLink::Commands(link)) {
        if (command.contains(QLatin1String("&&")))
            std::abort();
        const qsizetype before = command.size();
        (void)DvqLink::GetDvqFlags(command, flags);
        if (command.size() > before)
            std::abort();
        QString keyword;
        QString argument;
        DvqLink::SplitCommand(command, keyword, argument);
        if (keyword.contains(u'='))
            std::abort();
        const qint32 action = KxRegistryInclude::CommandCode(keyword);
        if (action < ActionNo::None || action > ActionNo::Last)
            std::abort();
        const QString name = KxRegistryInclude::CommandName(action);
        if (!name.isEmpty() && KxRegistryInclude::CommandCode(name) != action)
            std::abort();
    }
    if ((flags & ~(ActionFlag::Log | ActionFlag::Maximize | ActionFlag::Minimize |
                   ActionFlag::RunOnce)) != 0)
        std::abort();
    return 0;
}
