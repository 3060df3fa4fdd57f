/*
 * Turns registry values into autorun entries and back, and reads whole sections of them.
 * ReadSection lists a key's values, drops the markers and passes the rest through EntryFromValue;
 * on failure it takes its code from the pending error's text by way of DllCodeOf.
 */
#include "autolist/sections/AutoRunSections.h"

#include <QVariantList>
#include <algorithm>

#include "platform/rtx/UtilityRegistry.h"
#include "platform/rtx/UtilityText.h"

namespace AutoRunSections {
namespace {

// The product whose settings key names the maker key.
const char* const kProductName = "KxAutoList";

}  // namespace

// Drops the last part of the product's key: `A\B\C\` is trimmed to `A\B\C`, then cut after the
// last backslash to `A\B\`. Without a backslash the result is empty.
QString MakerKey() {
    QString key = KxRtxOle::Utility::TrimTrailing(
        KxRtxOle::Utility::ProductRegistryKey(QLatin1String(kProductName)), QStringLiteral("\\"));
    const qsizetype last = key.lastIndexOf(u'\\');
    return last < 0 ? QString() : key.left(last + 1);
}

bool IsSystemType(const QString& type) {
    return type == kTypeWait || type == kTypeNoWait;
}

RegEntry EntryFromValue(const QString& name, const QString& data) {
    RegEntry entry;
    entry.RetValName = name;
    // "KXW=calc" gives type "KXW" and command "calc". "KXW" without "=" stays a Windows entry.
    const QString head = data.left(4);
    if (head == kTypeWait + u'=' || head == kTypeNoWait + u'=') {
        entry.Waitable = data.left(3);
        entry.RetVal = data.mid(4);
    } else {
        entry.Waitable = kTypeWindows;
        entry.RetVal = data;
    }
    return entry;
}

QString ValueData(const RegEntry& entry, bool prefix) {
    return prefix ? entry.Waitable + u'=' + entry.RetVal : entry.RetVal;
}

bool IsSectionMarker(const QString& name, const QString& data) {
    return name.isEmpty() && data.isEmpty();
}

qint32 ReadSection(const QString& keyPath, const QString& section, QList<RegEntry>& entries,
                   bool trusted) {
    QStringList names;
    QVariantList data;
    QList<qint32> types;
    // DllCodeOf gives -1 when the text has no code; max makes that 1, so a failure is not taken
    // for the 0 of success.
    if (KxRtxOle::Utility::RegistryListValues(keyPath + section, names, data, types,
                                              WinReg::HKEY_LOCAL_MACHINE, trusted))
        return std::max(DllCodeOf(KxRtxOle::Utility::LastErrorDescription()), 1);
    // The three lists run in parallel; the loop ends with the shortest.
    for (qsizetype i = 0; i < names.size() && i < data.size() && i < types.size(); ++i) {
        if (types[i] == 0)
            continue;
        const QString text = data[i].toString();
        if (IsSectionMarker(names[i], text))
            continue;
        entries.append(EntryFromValue(names[i], text));
    }
    return 0;
}

qint32 DllCodeOf(const QString& description) {
    static const QString tag = QStringLiteral("(DLL#");
    const qsizetype at = description.indexOf(tag);
    if (at < 0)
        return -1;
    const qsizetype from = at + tag.size();
    const qsizetype end = description.indexOf(u')', from);
    bool ok = false;
    // "(DLL#2)" gives 2. Without a closing bracket the rest of the text is tried, and text that is
    // no number gives -1.
    const qint32 code = description.mid(from, end < 0 ? -1 : end - from).toInt(&ok);
    return ok ? code : -1;
}

}  // namespace AutoRunSections
