#include "client/mainwindow/FormatFrm.h"

#include "platform/rtx/UtilityText.h"

namespace {

// The unload mode of the window's close box.
constexpr qint32 kUnloadByUser = 0;
// The hook lets every message through while a dialog of the main window is up.
constexpr qint32 kHookDialog = 2;

}  // namespace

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

QList<qint32> FormatFrm::KeyMatches(QChar Typed) const {
    const qint32 value = Typed.isDigit() ? Typed.digitValue() : 0;
    QList<qint32> matches;
    for (qint32 i = 0; i < entries_.size(); ++i) {
        if (static_cast<qint32>(KxRtxOle::Utility::LeadingNumber(entries_.at(i).Tag)) == value)
            matches.append(i + 1);
    }
    return matches;
}

qint32 FormatFrm::KeyChoice(QChar Typed) const {
    const QList<qint32> matches = KeyMatches(Typed);
    return matches.isEmpty() ? 0 : matches.last();
}

qint32 FormatFrm::ShowFormat(const QString& EntryList) {
    ListReady = false;
    Selected = 0;
    // A list that cannot be read shows nothing, as an error before the show would.
    if (Build(EntryList)) {
        hookFlags(0);
        return 0;
    }
    // Selecting the pre-selected option chooses nothing while the list is not ready.
    Selected = preselected_;
    QuitTag.clear();
    ListReady = true;
    hookFlags(kHookDialog);
    Visible = true;
    const bool failed = !view_ || view_(*this);
    Visible = false;
    const qint32 chosen =
        failed ? 0 : static_cast<qint32>(KxRtxOle::Utility::LeadingNumber(QuitTag));
    hookFlags(0);
    return chosen;
}

void FormatFrm::ShutDown() {
    cmdQuit_Click();
}

void FormatFrm::cmdFormat_Click(qint32 Index) {
    if (!ListReady || Index < 1 || Index > entries_.size())
        return;
    Selected = Index;
    QuitTag = QString::number(Index);
    hide();
}

void FormatFrm::cmdQuit_Click() {
    QuitTag.clear();
    hide();
}

bool FormatFrm::Form_KeyPress(qint32 KeyAscii) {
    if (IdleTimerReset)
        IdleTimerReset();
    const QChar typed = KeyAscii > 0 && KeyAscii <= 0xFFFF ? QChar(KeyAscii) : QChar();
    const QList<qint32> matches = KeyMatches(typed);
    // Every match is clicked: the last one is the answer.
    for (const qint32 position : matches)
        cmdFormat_Click(position);
    return !matches.isEmpty();
}

bool FormatFrm::Form_QueryUnload(qint32 UnloadMode) {
    if (UnloadMode != kUnloadByUser)
        return false;
    cmdQuit_Click();
    return true;
}

void FormatFrm::hide() {
    Visible = false;
    if (Hide)
        Hide();
}

void FormatFrm::hookFlags(qint32 value) {
    if (HookFlagsSet)
        HookFlagsSet(value);
}
