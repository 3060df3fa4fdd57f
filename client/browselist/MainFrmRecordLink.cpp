// Record links: a field's value sought in the link browse its definition names, and the records
// that share it opened as a new view; a link that leads nowhere else is told in the status bar
// and taken off the record's page.
#include <QCoreApplication>
#include <QFile>
#include <memory>

#include "client/browselist/MainFrmRecord.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/KxRegistryInclude.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/browser/LinkTags.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/FieldDef.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

constexpr qint32 kErrLinkNotFound = 20008;
// Bits of a field's link flags.
constexpr qint32 kLinkOpenAlone = 0x2;
constexpr qint32 kLinkMessageBox = 0x4;
constexpr qint32 kSeekLinkExact = 4;
const char* const kNoOtherLinks =
    QT_TRANSLATE_NOOP("MainFrmRecord", "Non ci sono altri legami oltre a questa notizia.");

}  // namespace

bool MainFrmRecord::LinkRemove(QByteArray& Page, qint32 Position) {
    const QString address = QStringLiteral("DVQ:%1=%2")
                                .arg(KxRegistryInclude::CommandName(ActionNo::Link))
                                .arg(Position);
    // Pages are single-byte text: Latin-1 keeps every byte at its offset. The link is looked for
    // where a browser finds links, not in a comment, a script or another tag's value, and its
    // tag is read to its own end, past a ">" in a quoted value.
    const QString text = QString::fromLatin1(Page);
    LinkTags::Tag link;
    LinkTags::Tag close;
    link.start = -1;
    close.start = -1;
    LinkTags::Reader reader(text);
    for (LinkTags::Tag tag; close.start < 0 && reader.Next(tag);) {
        if (!tag.complete)
            continue;
        if (link.start >= 0) {
            if (tag.closing)
                close = tag;
            continue;
        }
        if (tag.closing || tag.hrefStart < 0)
            continue;
        // The number must end where the address does: the link to field 12 is not the one to
        // 123.
        const QStringView href =
            QStringView(text).sliced(tag.hrefStart, tag.hrefEnd - tag.hrefStart);
        if (href.startsWith(address, Qt::CaseInsensitive) &&
            (href.size() == address.size() || !href[address.size()].isDigit()))
            link = tag;
    }
    if (close.start < 0)
        return false;
    // A "<" just before a tag taken out was text: left bare, it would open a tag, a comment or a
    // declaration with what follows, and a browser would hide the link's words in it.
    const auto cut = [&Page](const LinkTags::Tag& tag) {
        if (tag.start > 0 && Page[tag.start - 1] == '<')
            Page.replace(tag.start - 1, tag.end - tag.start + 1, "&lt;");
        else
            Page.remove(tag.start, tag.end - tag.start);
    };
    cut(close);
    cut(link);
    return true;
}

void MainFrmRecord::linkReport(qint32 LinkFlags, const QString& Message) {
    if ((LinkFlags & kLinkMessageBox) != 0) {
        (void)qlcModule::DispMessage(frm_.Globals(), Message, RunTime::BoxExclamation);
        return;
    }
    // The message is the record view's: it goes with the next record or view.
    frm_.ViewMessageShow(Message);
}

void MainFrmRecord::linkCut(const QString& PageFile, qint32 Position) {
    // A page that cannot be read or written keeps its link: the reader has been told all the
    // same.
    const KxRtxOle::Utility::ExitBlock untouched;
    QFile file(PageFile);
    if (PageFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    QByteArray page = file.readAll();
    file.close();
    if (!LinkRemove(page, Position))
        return;
    (void)KxRtxOle::Utility::FileWriteReplacing(
        PageFile, [&page](QIODevice& out) { return out.write(page) != page.size(); });
}

bool MainFrmRecord::RecordLink(ActionRecord& Rec) {
    const QString source = QStringLiteral("MainFrm.RecordLink");
    qlcGlobals& globals = frm_.Globals();
    const ScreenPointerScope pointer(globals.ScreenPointer, RunTime::PointerHourglass);
    // Every way out leaves no anchor pending but the one the record view is shown at.
    struct AnchorEnd {
        QString& anchor;
        ~AnchorEnd() { anchor.clear(); }
    } anchorEnd{frm_.RecordAnchor};

    qlcRecord* found = TopRecord("RecordLink");
    if (found == nullptr)
        return true;
    qlcRecord& record = *found;
    if (record.LoanVisible)
        return frm_.Openers().RecordLoan(false);

    const qsizetype hash = Rec.ActionArg.indexOf(u'#');
    frm_.RecordAnchor = hash < 0 ? QString() : Rec.ActionArg.mid(hash);
    const qint32 position = static_cast<qint32>(
        KxRtxOle::Utility::LeadingNumber(hash < 0 ? Rec.ActionArg : Rec.ActionArg.left(hash)));
    if (position < 1 || position > record.FieldsCount())
        return NavigationErrors::Fail(
            source, kErrSubscript,
            QCoreApplication::translate("MainFrm", "La notizia non ha il campo %1.").arg(position));
    const QString value = KxRtxOle::Utility::FromCp1252(record.FieldValue(position));
    const qint32 code = record.FieldTag(position);

    const KxRegSvr::TableDef* table = frm_.RecordTableOf(record.Name, source);
    if (table == nullptr)
        return true;
    const KxRegSvr::Database* database = frm_.OpenDatabase(source);
    KxRegSvr::Registry* registry = globals.Registry;
    const auto* field = table->Fields.Find(QString::number(code));
    const QString linkBrowse = field != nullptr ? (*field)->LinkBrowse : QString();
    const qint32 linkFlags = field != nullptr ? (*field)->LinkFlags : 0;
    if (!database->Browses.Exists(linkBrowse))
        return NavigationErrors::Fail(source, kErrUndefined,
                                      registry->MessageText(kErrUndefined, linkBrowse));

    const QString pageFile = record.RecordFile;
    qlcModule::NavStack& stack = frm_.Stack();
    Rec.Action = ActionNo::Back;
    if (qlcModule::RecordFlush(record) || qlcModule::StackPush(stack) ||
        qlcModule::StackTopSet(stack, Rec))
        return NavigationErrors::Trace(source);
    const qlcContext& context = frm_.CatalogContext();
    qlcBrowse& list = qlcModule::StackTop(stack)->Browse();
    if (qlcModule::BrowseOpen(context, linkBrowse, 0, list) != 0)
        return NavigationErrors::Trace(source);
    QString sought = value;
    const qint32 keyNo =
        qlcModule::BrowseSeek(context, list, sought, kSeekLinkExact, {}, qlcModule::SeekEqual);
    if (keyNo < 0)
        return NavigationErrors::Trace(source);
    // The record view comes back at the link's anchor, its page without the dead link unless
    // the reader is told in a box.
    const auto nowhere = [&](const QString& message) {
        if ((linkFlags & kLinkMessageBox) == 0)
            linkCut(pageFile, position);
        if (frm_.Openers().Back(1))
            return true;
        linkReport(linkFlags, message);
        return false;
    };
    if (keyNo == 0)
        return nowhere(registry->MessageText(kErrLinkNotFound, {}));
    if ((linkFlags & kLinkOpenAlone) == 0) {
        qint32 key = keyNo;
        QString text;
        qint32 occurrences = 0;
        if (qlcModule::BrowseKeyLoad(context, list, key, qlcModule::KeyRaw, text, occurrences) != 0)
            return NavigationErrors::Trace(source);
        if (occurrences == 1)
            return nowhere(QCoreApplication::translate("MainFrmRecord", kNoOtherLinks));
    }
    list.CurrRow = 1;
    auto key = std::make_shared<cBrowseKey>();
    key->KeyNo = keyNo;
    if (key->SetText(1, value) || list.KeyList.Add(key))
        return NavigationErrors::Trace(source);
    KXCliMod::HtmlBlank(frm_.Window().HtmlWeb(), &frm_.HtmlWebByProgram);
    return frm_.Openers().BrowseNavigate(0, 0, {});
}
