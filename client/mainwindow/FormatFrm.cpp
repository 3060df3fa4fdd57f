#include "client/mainwindow/FormatFrm.h"

#include "platform/rtx/UtilityText.h"

bool FormatFrm::Build(const QString& EntryList) {
    entries_.clear();
    preselected_ = 0;
    QList<Entry> read;
    qint32 marked = 0;
    qsizetype at = 0;
    const auto field = [&](QString& out) {
        const qsizetype tab = EntryList.indexOf(u'\t', at);
        if (tab < 0)
            return false;
        out = EntryList.mid(at, tab - at);
        at = tab + 1;
        return true;
    };
    while (at < EntryList.size()) {
        Entry entry;
        QString flag;
        if (!field(entry.Caption) || !field(entry.Tag) || !field(flag))
            return true;
        read.append(entry);
        if (KxRtxOle::Utility::LeadingNumber(flag) != 0)
            marked = static_cast<qint32>(read.size());
    }
    if (read.isEmpty())
        return true;
    entries_ = read;
    preselected_ = marked;
    return false;
}

qint32 FormatFrm::KeyChoice(QChar Typed) const {
    const qint32 value = Typed.isDigit() ? Typed.digitValue() : 0;
    qint32 chosen = 0;
    for (qint32 i = 0; i < entries_.size(); ++i) {
        if (static_cast<qint32>(KxRtxOle::Utility::LeadingNumber(entries_.at(i).Tag)) == value)
            chosen = i + 1;
    }
    return chosen;
}
