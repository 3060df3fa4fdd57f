#pragma once

#include <QString>

// One autorun entry: a registry value of an autorun list.
struct RegEntry {
    QString RetValName;  // the value name
    QString RetVal;      // the command line, without a type prefix
    QString Waitable;    // type code: "KXW", "KXM" or "EXM"
};

// The key an entry is kept under in its list: type code, "=" and name. Entry keys always hold
// "=", so no other key (a row's, a temporary one) can equal one.
inline QString RegEntryKey(const RegEntry& entry) {
    return entry.Waitable + u'=' + entry.RetValName;
}
