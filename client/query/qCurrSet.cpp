/*
 * Walks a position over a browse list's key set or its selection, and reads, shows or exports what
 * stands there. BrowseAttach comes first when a list is used, because it makes the temporary copy
 * that OpenRecord later opens the table from. The moves change setPos_ and mark the record stale
 * without opening anything. RecordView, FieldsCount and FieldValue then go through recordReady,
 * which opens the record if it is stale. In single-record mode that path skips the position and
 * works on the record set already held.
 */
#include "client/query/qCurrSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/query/qSrvInternal.h"
#include "common/RunTime.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"
#include "platform/session/RegistryView.h"

using CatalogErrors::Fail;
using CatalogErrors::PassOn;
using qSrvInternal::member;

namespace {

// MoveTo reports this number for a position outside the current set. RecordSelected and Key use
// ErrGeneral with the same text, so a caller that tests the number must know which member failed.
constexpr qint32 kNoSuchRecord = 20001;
// How many exports of one name a folder keeps before a new one is refused.
constexpr qint32 kMostCopies = 999;

QString CurrSetSource(const char* name) {
    return QStringLiteral("qCurrSet.") + QLatin1String(name);
}

// Hands back Fail's true, so members whose failure value is true can return it directly.
// RecordSelected, whose failure value is false, negates it.
bool NoBrowse(const QString& source) {
    return Fail(source, RunTime::ErrObjectNotSet,
                QCoreApplication::translate(
                    "qCurrSet",
                    "Variabile oggetto non impostata: nessun elenco di scorrimento è collegato."));
}

bool NoCurrentRecord(const QString& source) {
    return Fail(source, qSrvInternal::ErrGeneral,
                QCoreApplication::translate("qCurrSet", "Nessun record corrente."));
}

}  // namespace

qCurrSet::qCurrSet(qlcContext catalog, QString localPath, QObject* parent)
    : QObject(parent), catalog_(std::move(catalog)), localPath_(std::move(localPath)) {}

qCurrSet::~qCurrSet() {
    const KxRtxOle::Utility::ExitBlock block;
    // A record set opened here ends now; one attached stays its owner's.
    if (setRecord_ && ownRecord_)
        (void)qlcModule::RecordClose(*setRecord_);
    // The copy goes after the record set is closed, because OpenRecord opened that record set from
    // this file. Both results are dropped, as a destructor has nobody to report them to.
    if (!tempCopy_.isEmpty())
        (void)KxRtxOle::Utility::FileDelete(tempCopy_);
}

const KxRtxOle::Bloom* qCurrSet::currentSet() const {
    if (!setBrowse_)
        return nullptr;
    // The pointer leads into the browse list itself, so it is good only while setBrowse_ holds
    // that list. Fetch it again after selMode_ changes.
    return selMode_ ? &setBrowse_->BloSelected : &setBrowse_->BloSet;
}

// Two answers come back: the return value is true when there is no list (recorded), and `eof`
// tells about the position. Test the return value first, since `eof` is not set on failure.
bool qCurrSet::endOfSet(const QString& source, bool& eof) {
    const KxRtxOle::Bloom* set = currentSet();
    if (set == nullptr)
        return NoBrowse(source);
    // Searching down from one past the size finds the highest member. With members 2 and 5 in a
    // set of size 8, PreviousMember(9) gives 5, so position 5 is still inside and 6 is past the
    // end. An empty set has no positive last member and is at its end at any position.
    const qint32 last = set->PreviousMember(set->Size() + 1);
    eof = last <= 0 || setPos_ > last;
    return false;
}

bool qCurrSet::atEnd(const QString& source) {
    bool eof = true;
    if (endOfSet(source, eof))
        return true;
    // Fail is reached only when `eof` is true, so a position inside the set records no error.
    return eof && Fail(source, qSrvInternal::ErrGeneral,
                       QCoreApplication::translate("qCurrSet", "Superata la fine della lista."));
}

bool qCurrSet::EOF_() {
    const QString source = CurrSetSource("EOF");
    return member(source, true, [&] {
        // A missing list counts as the end, so a loop that runs until EOF stops instead of going
        // round for ever.
        bool eof = true;
        return endOfSet(source, eof) || eof;
    });
}

qint32 qCurrSet::RecordCount() {
    const QString source = CurrSetSource("RecordCount");
    return member(source, -1, [&]() -> qint32 {
        const KxRtxOle::Bloom* set = currentSet();
        if (set == nullptr) {
            NoBrowse(source);
            return -1;
        }
        return set->Count();
    });
}

QString qCurrSet::LocalPath() const {
    // An empty path stays empty. Adding the separator would turn it into "/", the root folder.
    if (localPath_.isEmpty() || localPath_.endsWith(u'/'))
        return localPath_;
    return localPath_ + u'/';
}

QString qCurrSet::ExportFolder() const {
    if (catalog_.Registry == nullptr)
        return {};
    // The configuration lists "caption|folder|..." pairs, or names one folder ("ANY" lets the
    // reader choose: no folder of its own).
    const QString list = catalog_.Registry->Config().ExportPath;
    // Section 1 is the text after the first bar: "Reports|/srv/out|Other|/srv/alt" gives
    // "/srv/out". A value without a bar is taken whole as the folder.
    const QString folder = list.contains(u'|') ? list.section(u'|', 1, 1) : list;
    // The comparison comes after the split, so "ANY" in any letter case gives no folder both as
    // the whole value and as the first pair's folder.
    return folder.compare(QLatin1String("ANY"), Qt::CaseInsensitive) == 0 ? QString() : folder;
}

// Checks the folder, the counts and every name before it writes, then looks for one copy number
// that suits all the files and hands them over in a single FilesWriteReplacing call.
bool qCurrSet::WriteExportFiles(const QStringList& Names, const QList<QByteArray>& Contents,
                                QStringList* Written) {
    namespace Utility = KxRtxOle::Utility;
    const QString source = CurrSetSource("WriteExportFiles");
    // Cleared ahead of the checks, so after a failure the caller finds an empty list and not the
    // paths of an earlier export.
    if (Written != nullptr)
        Written->clear();
    return member(source, true, [&] {
        const QString folder = ExportFolder();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return Fail(
                source, kErrPathNotFound,
                QCoreApplication::translate("qCurrSet", "Nessuna cartella di esportazione."));
        // Names and contents are matched by index, so their counts must agree. The test for an
        // empty list also lets the message further down use Names.first().
        if (Names.isEmpty() || Names.size() != Contents.size())
            return Fail(source, kErrInvalidCall,
                        QCoreApplication::translate(
                            "qCurrSet", "Serve un nome per ogni file e un file per ogni nome."));
        // Each name is joined to the export folder below, so it must be a bare file name. One
        // refused name, or one that starts with a dot, stops the whole export before a file is
        // written.
        for (const QString& name : Names) {
            if (!Utility::IsPlainFileName(name) || name.startsWith(u'.'))
                return Fail(
                    source, kErrInvalidCall,
                    QCoreApplication::translate("qCurrSet", "Il nome \"%1\" non è un nome di file.")
                        .arg(name));
        }
        // The first number that leaves every name free: the files of one export stay a pair,
        // and an earlier export (this reader's or another's) stays as it was.
        QStringList paths;
        // Copy 1 keeps the names as given and later copies put "-2", "-3" and so on before the
        // ending. If page.html is free but page.css is taken, copy 1 is dropped for both, and copy
        // 2 tries page-2.html and page-2.css.
        for (qint32 copy = 1; copy <= kMostCopies && paths.isEmpty(); ++copy) {
            QStringList candidates;
            for (const QString& name : Names) {
                const QString ending = Utility::PathExtension(name);
                const QString stem = name.left(name.size() - ending.size());
                candidates.append(Utility::AddBackslash(folder) + stem +
                                  (copy == 1 ? QString() : QStringLiteral("-%1").arg(copy)) +
                                  ending);
            }
            // A symbolic link counts as taken even when it points to nothing, because a test that
            // follows the link could find no file there.
            if (std::none_of(candidates.cbegin(), candidates.cend(), [](const QString& path) {
                    return Utility::FileTest(path) != Utility::FileMissing ||
                           QFileInfo(path).isSymLink();
                }))
                paths = candidates;
        }
        // Still empty means that each number from 1 to kMostCopies had at least one name taken.
        if (paths.isEmpty())
            return Fail(source, kErrInvalidCall,
                        QCoreApplication::translate(
                            "qCurrSet", "La cartella di esportazione ha già troppi file \"%1\".")
                            .arg(Names.first()));
        std::vector<Utility::FileToWrite> files;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QByteArray& bytes = Contents.at(i);
            // The writer answers true on failure, here a short write. It holds a reference to an
            // element of Contents, not a copy, which works because FilesWriteReplacing is called
            // while Contents is still alive.
            files.push_back({paths.at(i), [&bytes](QIODevice& file) {
                                 return file.write(bytes) != bytes.size();
                             }});
        }
        if (Utility::FilesWriteReplacing(files))
            return PassOn(source);
        // Reached only after the write succeeded. written_ grows over all calls, while `Written`
        // receives this call's paths alone.
        written_ += paths;
        if (Written != nullptr)
            *Written = paths;
        return false;
    });
}

QObject* qCurrSet::Application() const {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return nullptr;
    // What an export server reads of the running program, by the names it has always used. The
    // program names its title and version at start; a host that did not stands by its own name.
    application->setProperty("Path", QCoreApplication::applicationDirPath());
    // completeBaseName drops just the last suffix, so "viewer.2.exe" gives "viewer.2".
    application->setProperty("EXEName",
                             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    if (application->property("Title").toString().isEmpty())
        application->setProperty("Title", QCoreApplication::applicationName());
    // Path, EXEName and Version are set again at each call. Title is filled in only while it is
    // empty, so a title the program chose is kept.
    application->setProperty("Version", QCoreApplication::applicationVersion());
    return application;
}

KxRegSvr::RegistryView* qCurrSet::Registry() {
    // Made at the first request and handed out again afterwards. This object is its Qt parent and
    // deletes it, so callers must not keep the pointer longer than the cursor.
    if (registryView_ == nullptr)
        registryView_ = new KxRegSvr::RegistryView(catalog_.Registry, this);
    return registryView_;
}

// The second parameter has the same name as the helper CurrSetSource and hides it in this body, so
// the helper cannot be called here without renaming one of them.
void qCurrSet::LastError(QVariant* Number, QVariant* CurrSetSource, QVariant* Description,
                         QVariant* HelpFile, QVariant* HelpContext, QVariant* LastDLLError) const {
    // Taken once, so that all six values describe the same error. Targets left null are skipped.
    const KxRtxOle::ErrorInfo last = KxRtxOle::Utility::LastError();
    const std::pair<QVariant*, QVariant> items[] = {
        {Number, last.number},     {CurrSetSource, last.source},    {Description, last.description},
        {HelpFile, last.helpFile}, {HelpContext, last.helpContext}, {LastDLLError, last.dllError}};
    for (const auto& [target, value] : items) {
        if (target != nullptr)
            *target = value;
    }
}

// --- Moves ---------------------------------------------------------------------------------

bool qCurrSet::MoveFirst(bool Selected) {
    const QString source = CurrSetSource("MoveFirst");
    return member(source, true, [&] {
        // The set is switched before the list is checked, so the new choice stays even when the
        // call fails.
        selMode_ = Selected;
        const KxRtxOle::Bloom* set = currentSet();
        if (set == nullptr)
            return NoBrowse(source);
        // Searching from 0 finds the lowest member. An empty set yields no positive number, and
        // BOF and EOF are then both true while the move still counts as done.
        setPos_ = set->NextMember(0);
        recordStale_ = true;
        return false;
    });
}

bool qCurrSet::MoveNext(bool Selected) {
    const QString source = CurrSetSource("MoveNext");
    return member(source, true, [&] {
        // The end is the one of the set that was current before the call.
        if (atEnd(source))
            return true;
        // The search goes on from the same position in the newly chosen set. At key 3 with keys 2
        // and 7 selected, MoveNext(true) goes to 7.
        selMode_ = Selected;
        // currentSet() cannot be null here, because atEnd has already refused a missing list. With
        // a key set of size 10 and no member after 7, the position becomes 11, from which
        // MovePrevious finds 7 again.
        const qint32 next = currentSet()->NextMember(setPos_);
        // Past the end is the key set's size + 1, in selection mode too.
        setPos_ = next > 0 ? next : setBrowse_->BloSet.Size() + 1;
        recordStale_ = true;
        return false;
    });
}

bool qCurrSet::MovePrevious(bool Selected) {
    const QString source = CurrSetSource("MovePrevious");
    return member(source, true, [&] {
        // Tested before the list, so at position 0 without a list the error is the one for the
        // start of the list, not the missing object.
        if (BOF())
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qCurrSet", "Superato l'inizio della lista."));
        selMode_ = Selected;
        const KxRtxOle::Bloom* set = currentSet();
        if (set == nullptr)
            return NoBrowse(source);
        // Stepping back from the first member leaves position 0 and succeeds. It is the next step
        // back that fails on the BOF test.
        setPos_ = std::max(set->PreviousMember(setPos_), 0);
        recordStale_ = true;
        return false;
    });
}

bool qCurrSet::MoveTo(qint32 RecNo) {
    const QString source = CurrSetSource("MoveTo");
    return member(source, true, [&] {
        if (RecNo <= 0)
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qCurrSet", "Numero di record errato."));
        const KxRtxOle::Bloom* set = currentSet();
        if (set == nullptr)
            return NoBrowse(source);
        // Membership is tested in the current set: with the selection current, a key that exists
        // but is not selected is refused. The position then stays where it was.
        if (!set->IsMember(RecNo))
            return Fail(source, kNoSuchRecord,
                        QCoreApplication::translate("qCurrSet", "Record inesistente."));
        setPos_ = RecNo;
        recordStale_ = true;
        return false;
    });
}

// --- Selection marks -----------------------------------------------------------------------

bool qCurrSet::RecordSelected(qint32* RecNo) {
    const QString source = CurrSetSource("RecordSelected");
    return member(source, false, [&] {
        // False is also the answer for a record that is simply not selected, so a caller can tell
        // a failure only through LastError.
        if (!setBrowse_)
            return !NoBrowse(source);
        // A 0 is replaced by the current position, so the caller learns which record was meant. A
        // null pointer means the current position too, with nothing written back.
        if (RecNo != nullptr && *RecNo == 0)
            *RecNo = setPos_;
        const qint32 recNo = RecNo != nullptr ? *RecNo : setPos_;
        // The key set is tested whatever set is current, so unselected records can be asked about
        // in selection mode. Position 0, before the first record, ends here as an error.
        if (!setBrowse_->BloSet.IsMember(recNo))
            return !Fail(source, qSrvInternal::ErrGeneral,
                         QCoreApplication::translate("qCurrSet", "Record inesistente."));
        return setBrowse_->BloSelected.IsMember(recNo);
    });
}

bool qCurrSet::SetRecordSelected(bool value, qint32* RecNo) {
    // Uses the name of the reading member, so LastError gives "qCurrSet.RecordSelected" for both.
    const QString source = CurrSetSource("RecordSelected");
    return member(source, true, [&] {
        if (!setBrowse_)
            return NoBrowse(source);
        if (RecNo != nullptr && *RecNo == 0)
            *RecNo = setPos_;
        const qint32 recNo = RecNo != nullptr ? *RecNo : setPos_;
        if (!setBrowse_->BloSet.IsMember(recNo))
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qCurrSet", "Record inesistente."));
        // Through the list, so that its count of checked keys (status, print, extract) follows.
        if (setBrowse_->SetChecked(recNo, value))
            return CatalogErrors::FailLibrary(source);
        return false;
    });
}

// --- Browse key ----------------------------------------------------------------------------

bool qCurrSet::Key(QString& KeyValue, qint32* ItemNo, qint32 Flags, qint32* RetOccs) {
    const QString source = CurrSetSource("Key");
    return member(source, true, [&] {
        // Comes before the list test because RecordAttach can turn this mode on while a list stays
        // attached.
        if (singleMode_)
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate(
                            "qCurrSet", "Chiave non disponibile nella modalità record."));
        if (!setBrowse_)
            return NoBrowse(source);
        qint32 itemNo = ItemNo != nullptr ? *ItemNo : 0;
        // A negative number is treated like 0. This path depends on the current set, since atEnd
        // measures against the selection when selMode_ is on.
        if (itemNo <= 0) {
            if (BOF())
                return Fail(
                    source, qSrvInternal::ErrGeneral,
                    QCoreApplication::translate("qCurrSet", "Superato l'inizio della lista."));
            if (atEnd(source))
                return true;
            itemNo = setPos_;
            if (ItemNo != nullptr)
                *ItemNo = itemNo;
        } else if (itemNo > setBrowse_->Keys) {
            // An explicit number is held against the list's Keys alone. It need not belong to the
            // current set, and reading it does not move the position.
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qCurrSet", "Record inesistente."));
        }
        qint32 occs = 0;
        const bool failed =
            qlcModule::BrowseKeyLoad(catalog_, *setBrowse_, itemNo, Flags, KeyValue, occs) != 0;
        // Written back even when the load failed, whereas RetOccs keeps the caller's value in that
        // case.
        if (ItemNo != nullptr)
            *ItemNo = itemNo;
        if (RetOccs != nullptr && !failed)
            *RetOccs = occs;
        return failed;
    });
}

// --- Record access -------------------------------------------------------------------------

bool qCurrSet::OpenRecord() {
    const QString source = CurrSetSource("OpenRecord");
    return member(source, true, [&] {
        // A record set opened here is closed before it is replaced. If closing fails, the old one
        // stays in place and is still owned.
        if (setRecord_ && ownRecord_ && qlcModule::RecordClose(*setRecord_))
            return PassOn(source);
        // An attached record set is only let go: it belongs to the view that exports it.
        setRecord_ = std::make_shared<qlcRecord>(catalog_);
        // Set before the checks that follow, so if one of them fails, the new record set still
        // belongs to this object and is closed by the next OpenRecord or by the destructor.
        ownRecord_ = true;
        if (!setBrowse_)
            return NoBrowse(source);
        if (!setBrowse_->BrowseRef)
            return Fail(
                source, RunTime::ErrObjectNotSet,
                QCoreApplication::translate(
                    "qCurrSet", "Variabile oggetto non impostata: lo scorrimento non è aperto."));
        const QString table = setBrowse_->BrowseRef->ActionArg;
        qint32 format = 0;
        // The table is opened with tempCopy_, so the record access works from the sets as
        // BrowseAttach saved them and not from later changes to the list.
        if (qlcModule::RecordOpen(catalog_, table, 0, setRecord_, tempCopy_, format))
            return PassOn(source);
        QString dbName;
        if (qlcModule::RecordLoad(*setRecord_, 0, setPos_, dbName))
            return PassOn(source);
        // Cleared only once both the open and the load succeeded. After a failure the record stays
        // stale, and the next access tries again.
        recordStale_ = false;
        return false;
    });
}

bool qCurrSet::recordReady(const QString& source) {
    // In single-record mode the position has no meaning, so neither it nor the stale mark is
    // looked at.
    if (!singleMode_) {
        bool eof = true;
        if (BOF())
            return NoCurrentRecord(source);
        // True here means that there is no browse list, which endOfSet has recorded already.
        if (endOfSet(source, eof))
            return true;
        if (eof)
            return NoCurrentRecord(source);
        // Opening is put off until a record is needed, so several moves in a row cost one open.
        // Further reads at the same position use the record set already open.
        if (recordStale_ && OpenRecord())
            return true;
    }
    // Callers dereference setRecord_ without a test of their own. This catches single-record mode
    // with nothing attached.
    if (!setRecord_)
        return NoCurrentRecord(source);
    return false;
}

bool qCurrSet::RecordView(qint32 Flags, QString* FileName, qint32* RecFormat, const QString& DbName,
                          QString* FrameFile) {
    const QString source = CurrSetSource("RecordView");
    return member(source, true, [&] {
        if (recordReady(source))
            return true;
        if (!catalog_.RecordShow)
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qCurrSet",
                                                    "Le pagine dei record non sono disponibili."));
        // Local copies stand in for pointers the caller may leave null. They are written back even
        // if the page writer fails.
        qint32 format = RecFormat != nullptr ? *RecFormat : 0;
        QString frameFile = FrameFile != nullptr ? *FrameFile : QString();
        const bool failed =
            catalog_.RecordShow(*setRecord_, Flags, FileName, format, DbName, frameFile);
        if (RecFormat != nullptr)
            *RecFormat = format;
        if (FrameFile != nullptr)
            *FrameFile = frameFile;
        return failed;
    });
}

qint32 qCurrSet::FieldsCount() {
    const QString source = CurrSetSource("FieldsCount");
    return member(source, 0, [&]() -> qint32 {
        if (recordReady(source))
            return 0;
        // A negative count becomes 0, the value that also stands for a failure.
        return std::max(setRecord_->FieldsCount(), 0);
    });
}

bool qCurrSet::FieldValue(QVariant& Value, qint32* Ordinal, qint32* Tag, QString* Name,
                          qint32* Alias, qint32* OccNum, qint32* Flags, const QVariant& StartWith,
                          const QVariant& EndWith) {
    const QString source = CurrSetSource("FieldValue");
    return member(source, true, [&] {
        if (recordReady(source))
            return true;
        // A null pointer becomes "no selector", which differs from a selector of 0. Alias, OccNum
        // and Flags go in as copies, so this call leaves the caller's values alone.
        const auto optional = [](const qint32* value) {
            return value != nullptr ? std::optional<qint32>(*value) : std::nullopt;
        };
        // An invalid or null variant sets no bound. Anything else goes through toInt, which gives
        // 0 for text that is not a number.
        const auto optionalVariant = [](const QVariant& value) {
            return value.isValid() && !value.isNull() ? std::optional<qint32>(value.toInt())
                                                      : std::nullopt;
        };
        QByteArray text;
        const qint32 found = qlcModule::RecordFieldLoad(
            *setRecord_, text, Ordinal, Tag, Name, optional(Alias), optional(OccNum),
            optional(Flags), optionalVariant(StartWith), optionalVariant(EndWith));
        // A negative result is a failure, 0 means that no field matched, and a positive one is the
        // ordinal of the field found.
        if (found < 0)
            return true;
        if (found == 0) {
            // This is a valid variant that holds null, so the caller can tell a missing field from
            // one whose text is empty.
            Value = QVariant::fromValue(nullptr);
            if (Ordinal != nullptr)
                *Ordinal = 0;
            return false;
        }
        Value = KxRtxOle::Utility::FromCp1252(text);
        if (Ordinal != nullptr)
            *Ordinal = found;
        return false;
    });
}

// --- Set-up --------------------------------------------------------------------------------

void qCurrSet::RecordAttach(std::shared_ptr<qlcRecord> record) {
    // A record set attached earlier is let go without closing, as it belongs to someone else.
    if (setRecord_ && ownRecord_) {
        const KxRtxOle::Utility::ExitBlock block;
        (void)qlcModule::RecordClose(*setRecord_);
    }
    setRecord_ = std::move(record);
    ownRecord_ = false;
    // The later of RecordAttach and BrowseAttach decides the mode. Attaching a record after a list
    // gives single-record mode, and attaching none after a list keeps list mode.
    singleMode_ = static_cast<bool>(setRecord_);
}

bool qCurrSet::BrowseAttach(std::shared_ptr<qlcBrowse> list) {
    const QString source = CurrSetSource("BrowseAttach");
    return member(source, true, [&] {
        // Replaced before anything can fail, so the new list remains attached even when this call
        // reports a failure.
        setBrowse_ = std::move(list);
        if (!setBrowse_) {
            singleMode_ = true;
            return false;
        }
        singleMode_ = false;
        // The order is flush, copy, restore: BackupFile is copied after the flush and before the
        // list is brought back. Moving the copy elsewhere could save sets of another moment.
        if (qlcModule::BrowseFlush(catalog_, *setBrowse_, 0) != 0)
            return PassOn(source);
        if (!tempCopy_.isEmpty())
            (void)KxRtxOle::Utility::FileDelete(tempCopy_);
        // An empty name skips the copy but not the restore. `copied` then stays false and the call
        // ends as a failure.
        tempCopy_ = qlcModule::NewTempName(catalog_, source);
        bool copied = false;
        if (!tempCopy_.isEmpty()) {
            QFile backup(setBrowse_->BackupFile);
            if (backup.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = backup.readAll();
                // readAll returns whatever it got even after a read error, so the file's error
                // state must be checked before the bytes count as complete.
                copied = backup.error() == QFileDevice::NoError &&
                         !KxRtxOle::Utility::FileWriteReplacing(tempCopy_, [&bytes](QIODevice& f) {
                             return f.write(bytes) != bytes.size();
                         });
            }
            // Fail's answer is deliberately not returned here, because the list still has to be
            // restored. The failure comes out through `!copied` at the end.
            if (!copied)
                Fail(source, qSrvInternal::ErrGeneral,
                     QCoreApplication::translate(
                         "qCurrSet", "Impossibile copiare gli insiemi dell'elenco in %1")
                         .arg(tempCopy_));
        }
        // The list comes back whatever happened to the copy.
        bool reopened = false;
        if (qlcModule::BrowseRestore(catalog_, *setBrowse_, 0, reopened) != 0)
            return PassOn(source);
        return !copied;
    });
}
