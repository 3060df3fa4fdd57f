/*
 * Keeps a navigation frame's two page histories in tab-terminated texts and owns its browse list
 * and record set. The public history calls apply the same primitive to the parallel texts of one
 * history, which must gain and lose entries together for an item number to mean the same page in
 * all of them. A true result means failure, so calls chained with || stop at the first one that
 * fails.
 */
#include "client/navigation/qcliStack.h"

#include <QCoreApplication>

#include "client/database/qlcBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/navigation/NavigationErrors.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"

namespace {

constexpr QChar kTab = u'\t';

QString Source(const char* operation) {
    return QStringLiteral("qcliStack.") + QLatin1String(operation);
}

bool Fail(qint32 number, const char* operation, const QString& description) {
    return NavigationErrors::Fail(Source(operation), number, description);
}

// A failure a primitive has recorded, passed on under the caller's name.
bool Again(const char* operation) {
    return NavigationErrors::Trace(Source(operation));
}

// Counts terminators, not values: "B<tab>A<tab>" holds 2 entries, a lone tab holds one empty
// entry, and an empty text holds none.
qint32 Entries(const QString& stack) {
    return static_cast<qint32>(stack.count(kTab));
}

}  // namespace

qcliStack::qcliStack(qlcContext context) : context_(std::move(context)) {}

// Defined here because destroying the unique_ptr members needs the full qlcBrowse and qlcRecord
// types, which the header merely forward-declares. The pointers are tested directly, since going
// through Browse() or Record() would create an object just to terminate it.
qcliStack::~qcliStack() {
    const KxRtxOle::Utility::ExitBlock ignored;
    if (browse_)
        browse_->Terminate();
    if (record_)
        record_->Terminate();
    // Page scripts may set the name: only a file of the temp folder is deleted.
    KxRtxOle::Utility::FileDeleteInside(QueryBackFile, context_.TempDir);
}

// The frame keeps ownership; the returned reference is good until the frame ends.
qlcBrowse& qcliStack::Browse() {
    if (!browse_) {
        browse_ = std::make_unique<qlcBrowse>();
        // The list deletes its files only inside the frame's temp folder.
        browse_->SetTempFolder(context_.TempDir);
    }
    return *browse_;
}

qlcRecord& qcliStack::Record() {
    if (!record_)
        record_ = std::make_unique<qlcRecord>(context_);
    return *record_;
}

bool qcliStack::Push(QString& stack, const QString& value, const char* operation) {
    // The tab ends a value: one inside it would shift every entry below.
    if (value.contains(kTab))
        return Fail(kErrInvalidCall, operation,
                    QCoreApplication::translate(
                        "qcliStack", "Un valore della cronologia contiene una tabulazione."));
    // The newest entry goes in front: pushing "C" on "B<tab>A<tab>" gives "C<tab>B<tab>A<tab>".
    stack.prepend(value + kTab);
    return false;
}

// Takes two entries off and hands out the second. From "C<tab>B<tab>A<tab>" the current "C" is
// dropped, value becomes "B" and "A<tab>" remains. With a single entry the stack ends empty and so
// does value, yet the result is still false: callers must look at value to learn whether there was
// a page below.
bool qcliStack::Pop(QString& stack, QString& value, const char* /*operation*/) {
    value.clear();
    qsizetype at = stack.indexOf(kTab);
    if (at < 0)
        return false;
    stack.remove(0, at + 1);
    at = stack.indexOf(kTab);
    if (at < 0)
        at = stack.size();
    value = stack.left(at);
    // The limit matters when no tab was found: the position is then the end of the text, and one
    // past it would overrun.
    stack.remove(0, qMin(at + 1, stack.size()));
    return false;
}

bool qcliStack::Delete(QString& stack, const char* /*operation*/) {
    const qsizetype at = stack.indexOf(kTab);
    // Removes the front value with its tab; an empty stack stays empty.
    stack.remove(0, at < 0 ? stack.size() : at + 1);
    return false;
}

bool qcliStack::Read(const QString& stack, QString& value, qint32 itemNo, const char* operation) {
    if (itemNo < 1 || itemNo > Entries(stack))
        return Fail(
            kErrSubscript, operation,
            QCoreApplication::translate("qcliStack", "La voce %1 della cronologia non esiste.")
                .arg(itemNo));
    // Sections count from 0 and entries from 1, so item 2 of "B<tab>A<tab>" is section 1, "A".
    value = stack.section(kTab, itemNo - 1, itemNo - 1);
    return false;
}

bool qcliStack::Write(QString& stack, const QString& value, qint32 itemNo, const char* operation) {
    // Only entries that exist: the element after the last tab is no entry.
    if (itemNo < 1 || itemNo > Entries(stack))
        return Fail(
            kErrSubscript, operation,
            QCoreApplication::translate("qcliStack", "La voce %1 della cronologia non esiste.")
                .arg(itemNo));
    if (value.contains(kTab))
        return Fail(kErrInvalidCall, operation,
                    QCoreApplication::translate(
                        "qcliStack", "Un valore della cronologia contiene una tabulazione."));
    // Splitting "B<tab>A<tab>" gives "B", "A" and an empty last element. That element must stay in
    // the list, as joining turns it back into the closing tab: writing "X" to item 2 yields
    // "B<tab>X<tab>".
    QStringList parts = stack.split(kTab);
    parts[itemNo - 1] = value;
    stack = parts.join(kTab);
    return false;
}

qint16 qcliStack::Pos(const QString& stack) {
    const qsizetype at = stack.indexOf(kTab);
    if (at < 0)
        return 0;
    // Stops at the second tab, since callers need to know just whether a page lies below the
    // current one, not how many.
    return stack.indexOf(kTab, at + 1) >= 0 ? 2 : 1;
}

qint16 qcliStack::UrlPos() const {
    return Pos(urlStack_);
}

qint16 qcliStack::TipsUrlPos() const {
    return Pos(tipsUrlStack_);
}

bool qcliStack::AddToUrl(const QString& Url, const QString& Target, qint32 Flags,
                         const QString& Chain) {
    const char* op = "AddToUrl";
    // Refuse the whole entry before touching any part, so the four texts stay in step.
    if (Url.contains(kTab) || Target.contains(kTab) || Chain.contains(kTab))
        return Fail(kErrInvalidCall, op,
                    QCoreApplication::translate(
                        "qcliStack", "Un valore della cronologia contiene una tabulazione."));
    // The values were checked above and a number's text has no tab, so none of these pushes can
    // stop halfway and leave the texts uneven.
    return Push(urlStack_, Url, op) || Push(targetStack_, Target, op) ||
           Push(chainStack_, Chain, op) || Push(flagsStack_, QString::number(Flags), op);
}

bool qcliStack::AddToTipsUrl(const QString& Url, const QString& Target, qint32 Flags) {
    const char* op = "AddToTipsUrl";
    if (Url.contains(kTab) || Target.contains(kTab))
        return Fail(kErrInvalidCall, op,
                    QCoreApplication::translate(
                        "qcliStack", "Un valore della cronologia contiene una tabulazione."));
    return Push(tipsUrlStack_, Url, op) || Push(tipsTargetStack_, Target, op) ||
           Push(tipsFlagsStack_, QString::number(Flags), op);
}

bool qcliStack::BackUrl(QString& Url, QString& Target, qint32& Flags, QString& Chain) {
    const char* op = "BackUrl";
    Target.clear();
    Flags = 0;
    Chain.clear();
    // Must be read before Pop, which empties a one-entry stack; afterwards that case would look
    // the same as a history that was empty from the start.
    const bool had = !urlStack_.isEmpty();
    if (Pop(urlStack_, Url, op))
        return true;
    // A page came out, so the other texts give up two entries as well and hand out the parts of
    // that same page.
    if (!Url.isEmpty()) {
        QString flags;
        if (Pop(targetStack_, Target, op) || Pop(chainStack_, Chain, op) ||
            Pop(flagsStack_, flags, op))
            return true;
        Flags = flags.toInt();
    } else if (had) {
        // The only entry went: its other parts go with it, so the texts stay in step.
        (void)Delete(targetStack_, op);
        (void)Delete(chainStack_, op);
        (void)Delete(flagsStack_, op);
    }
    return false;
}

bool qcliStack::BackTipsUrl(QString& Url, QString& Target, qint32& Flags) {
    const char* op = "BackTipsUrl";
    Target.clear();
    Flags = 0;
    // Same order as in BackUrl: the state is taken before Pop changes it.
    const bool had = !tipsUrlStack_.isEmpty();
    if (Pop(tipsUrlStack_, Url, op))
        return true;
    if (!Url.isEmpty()) {
        QString flags;
        if (Pop(tipsTargetStack_, Target, op) || Pop(tipsFlagsStack_, flags, op))
            return true;
        Flags = flags.toInt();
    } else if (had) {
        (void)Delete(tipsTargetStack_, op);
        (void)Delete(tipsFlagsStack_, op);
    }
    return false;
}

bool qcliStack::StackReadUrl(QString& Url, QString& Target, qint32& Flags, qint32 ItemNo,
                             QString& Chain) {
    const char* op = "StackReadUrl";
    QString flags;
    // The URL is read first, so an item number out of range fails there, before any output is
    // assigned.
    if (Read(urlStack_, Url, ItemNo, op) || Read(targetStack_, Target, ItemNo, op) ||
        Read(chainStack_, Chain, ItemNo, op) || Read(flagsStack_, flags, ItemNo, op))
        return Again(op);
    Flags = flags.toInt();
    return false;
}

bool qcliStack::StackReadTips(QString& Url, QString& Target, qint32& Flags, qint32 ItemNo) {
    const char* op = "StackReadTips";
    QString flags;
    if (Read(tipsUrlStack_, Url, ItemNo, op) || Read(tipsTargetStack_, Target, ItemNo, op) ||
        Read(tipsFlagsStack_, flags, ItemNo, op))
        return Again(op);
    Flags = flags.toInt();
    return false;
}

bool qcliStack::StackWriteUrl(const QString& Url, const QString& Target, qint32 Flags,
                              qint32 ItemNo, const QString& Chain) {
    const char* op = "StackWriteUrl";
    // Checked here because the writes below may all be skipped: with empty texts and Flags -1, a
    // missing entry would otherwise count as success.
    if (ItemNo < 1 || ItemNo > Entries(urlStack_)) {
        (void)Fail(
            kErrSubscript, op,
            QCoreApplication::translate("qcliStack", "La voce %1 della cronologia non esiste.")
                .arg(ItemNo));
        return true;
    }
    // Empty texts and -1 mean "leave as is", so this call cannot blank a part or store -1 as
    // flags. Passing just Flags 0 does write "0" and keeps the URL, target and chain.
    if ((!Url.isEmpty() && Write(urlStack_, Url, ItemNo, op)) ||
        (!Target.isEmpty() && Write(targetStack_, Target, ItemNo, op)) ||
        (!Chain.isEmpty() && Write(chainStack_, Chain, ItemNo, op)) ||
        (Flags != -1 && Write(flagsStack_, QString::number(Flags), ItemNo, op)))
        return Again(op);
    return false;
}

bool qcliStack::StackDeletUrl() {
    const char* op = "StackDeletUrl";
    (void)Delete(urlStack_, op);
    (void)Delete(targetStack_, op);
    (void)Delete(chainStack_, op);
    (void)Delete(flagsStack_, op);
    // Delete has no failing path, so the result is constant and the four texts each lose one
    // entry.
    return false;
}
