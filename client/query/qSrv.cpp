/*
 * Keeps a cursor over the record numbers in tidSet_ and loads the record it stands on into one
 * reused record set, currRecord_. openCurrent opens a table there and goes to the first member.
 * Each move picks a number, updates the position with the BOF and EOF flags, and then loads.
 * CloseQuery closes the record set, empties the numbers and selects the saved database again.
 * False means success in the members that can fail.
 */
#include "client/query/qSrv.h"

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/query/qSrvComponent.h"
#include "client/query/qSrvInternal.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"

using qSrvInternal::member;

qSrv::qSrv(QueryContext context, QString filterDir, QObject* parent)
    : QObject(parent), context_(std::move(context)), filterDir_(std::move(filterDir)) {
    // A context without a registry falls back to the shared instance. CloseQuery and SetFiles
    // still test for null before they use it.
    if (context_.Catalog.Registry == nullptr)
        context_.Catalog.Registry = KxRegSvr::Registry::Instance();
}

qSrv::~qSrv() {
    (void)CloseDatabase();
    KxRtxOle::Utility::ExitBlock block;
    if (currRecord_)
        currRecord_->Terminate();
    if (currBrowse_)
        currBrowse_->Terminate();
}

KxRtxOle::Bloom& qSrv::Filter() {
    return tidSet_;
}

QObject* qSrv::Component() {
    if (component_ == nullptr)
        component_ = new qSrvComponent(*this);
    return component_;
}

bool qSrv::ShutDown() {
    (void)CloseDatabase();
    return false;
}

KxRegSvr::Registry* qSrv::Registry() const {
    return context_.Catalog.Registry;
}

void qSrv::LastError(QVariant* Number, QVariant* Source, QVariant* Description, QVariant* HelpFile,
                     QVariant* HelpContext, QVariant* LastDLLError) const {
    // One copy serves all six targets, so they describe the same error.
    const KxRtxOle::ErrorInfo last = KxRtxOle::Utility::LastError();
    if (Number != nullptr)
        *Number = last.number;
    if (Source != nullptr)
        *Source = last.source;
    if (Description != nullptr)
        *Description = last.description;
    if (HelpFile != nullptr)
        *HelpFile = last.helpFile;
    if (HelpContext != nullptr)
        *HelpContext = last.helpContext;
    if (LastDLLError != nullptr)
        *LastDLLError = last.dllError;
}

bool qSrv::OpenDatabaseExEx(const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                            const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                            const QVariant&, const QVariant&, const QVariant&) {
    // OpenDatabase and OpenDatabaseEx both end here. The arguments are not read and the answer is
    // success.
    return false;
}

bool qSrv::OpenDatabaseEx(const QVariant& IniSection, const QVariant& UserName,
                          const QVariant& Password, const QVariant& Database, const QVariant& Flags,
                          const QVariant& Sections, const QVariant& ExclFlags,
                          const QVariant& ExclSect, const QVariant& DbrPath,
                          const QVariant& DbrName) {
    return OpenDatabaseExEx(IniSection, UserName, Password, Database, Flags, Sections, ExclFlags,
                            ExclSect, DbrPath, DbrName);
}

bool qSrv::OpenDatabase(const QVariant& IniSection, const QVariant& UserName,
                        const QVariant& Password, const QVariant& Database) {
    return OpenDatabaseEx(IniSection, UserName, Password, Database);
}

bool qSrv::CloseDatabase() {
    return false;
}

bool qSrv::CloseQuery() {
    const KxRtxOle::Utility::ExitBlock block;
    // The record set is closed but the object stays, so CurrentRecord goes on returning the same
    // one. A failed close does not stop the rest of the clean-up.
    if (currRecord_)
        (void)qlcModule::RecordClose(*currRecord_);
    tidSet_.Free();
    recPos_ = 0;
    if (!savedDatabase_.isEmpty()) {
        if (KxRegSvr::Registry* registry = Registry())
            (void)registry->SelectDatabase(savedDatabase_);
        // Emptied after use, so a second CloseQuery does not switch the database again.
        savedDatabase_.clear();
    }
    queryDatabase_.clear();
    return false;
}

// This is the size of the set, not its number of members. With members 2 and 5 in a set of size 8,
// TidsCount gives 8 and RecordCount gives 2.
qint32 qSrv::TidsCount() {
    return tidSet_.Size();
}

qint32 qSrv::RecordCount() {
    return tidSet_.Count();
}

qlcRecord& qSrv::CurrentRecord() {
    // Created at first use, so the cursor can load without a test for null.
    if (!currRecord_)
        currRecord_ = std::make_shared<qlcRecord>(context_.Catalog);
    return *currRecord_;
}

QByteArray qSrv::TextToBytes(const QString& text) {
    return KxRtxOle::Utility::ToCp1252(text);
}

QString qSrv::BytesToText(const QByteArray& bytes) {
    return KxRtxOle::Utility::FromCp1252(bytes);
}

SetFilePlaces qSrv::SetFiles() const {
    // Without a registry the places are built with no export folders and an empty ini file name.
    KxRegSvr::Registry* registry = Registry();
    return SetFilePlaces(context_.Catalog.TempDir, filterDir_,
                         registry != nullptr
                             ? SetFilePlaces::ExportFolders(registry->Config().ExportPath)
                             : QStringList(),
                         registry != nullptr ? registry->Logon().IniFile : QString());
}

bool qSrv::loadRecord(qlcRecord& record, qint32 recNo) {
    // The record set's own database: a record set opened in a named database is read from it
    // whatever database is current by then.
    QString dbName = record.DatabaseName();
    return qlcModule::RecordLoad(record, 0, recNo, dbName);
}

bool qSrv::openCurrent(const QString& Table, const QString& tidFile, const QString& DbName) {
    qint32 format = 0;
    if (qlcModule::RecordOpen(context_.Catalog, Table, 0, currRecord_, tidFile, format, DbName))
        return true;
    // An empty set is no failure: MoveFirst then answers false with both flags set and loads
    // nothing.
    return MoveFirst();
}

// --- Record cursor ----------------------------------------------------------------------------

bool qSrv::MoveFirst() {
    return member(qSrvInternal::Source(QStringLiteral("MoveFirst")), true, [&] {
        recPos_ = tidSet_.NextMember(0);
        if (recPos_ == 0) {
            recBOF_ = true;
            recEOF_ = true;
            return false;
        }
        // The flags and the position are settled before the load, so if loading fails the cursor
        // still stands on the new number.
        recBOF_ = false;
        recEOF_ = false;
        return loadRecord(CurrentRecord(), recPos_);
    });
}

bool qSrv::MoveLast() {
    return member(qSrvInternal::Source(QStringLiteral("MoveLast")), true, [&] {
        // Starts one past the size so that the highest slot is searched too: in a set of size 8,
        // PreviousMember(9) can still find 8.
        recPos_ = tidSet_.PreviousMember(tidSet_.Size() + 1);
        recBOF_ = false;
        if (recPos_ <= 0) {
            recPos_ = 0;
            recEOF_ = true;
            return false;
        }
        recEOF_ = false;
        return loadRecord(CurrentRecord(), recPos_);
    });
}

bool qSrv::MoveNext() {
    return member(qSrvInternal::Source(QStringLiteral("MoveNext")), true, [&] {
        // At the end no search is made, so repeated calls stay there and succeed.
        // qCurrSet::MoveNext reports an error in that case.
        const qint32 next = recEOF_ ? 0 : tidSet_.NextMember(recPos_);
        if (next <= 0) {
            recBOF_ = false;
            recEOF_ = true;
            // One past the size lets MovePrevious find the last member again. With members 2 and 5
            // and size 8, the position becomes 9 and the step back gives 5.
            recPos_ = tidSet_.Size() + 1;
            return false;
        }
        recPos_ = next;
        recBOF_ = false;
        recEOF_ = false;
        return loadRecord(CurrentRecord(), recPos_);
    });
}

bool qSrv::MovePrevious() {
    return member(qSrvInternal::Source(QStringLiteral("MovePrevious")), true, [&] {
        const qint32 previous = recBOF_ ? 0 : tidSet_.PreviousMember(recPos_);
        if (previous <= 0) {
            recBOF_ = true;
            recEOF_ = false;
            // Position 0 mirrors the end position: the next MoveNext searches from 0 and finds the
            // first member.
            recPos_ = 0;
            return false;
        }
        recPos_ = previous;
        recBOF_ = false;
        recEOF_ = false;
        return loadRecord(CurrentRecord(), recPos_);
    });
}

bool qSrv::MoveTo(qint32 RecNo) {
    const QString source = qSrvInternal::Source(QStringLiteral("MoveTo"));
    return member(source, true, [&] {
        // Refused before anything changes, so a wrong number leaves the position, the flags and
        // the loaded record as they were.
        if (!tidSet_.IsMember(RecNo))
            return CatalogErrors::Fail(
                source, qSrvInternal::ErrGeneral,
                QCoreApplication::translate("qSrv", "La notizia non esiste."));
        recPos_ = RecNo;
        recBOF_ = false;
        recEOF_ = false;
        return loadRecord(CurrentRecord(), recPos_);
    });
}
