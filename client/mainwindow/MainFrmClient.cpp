// What the page bridge (qClient) asks of the main window.
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"

namespace {

constexpr qint32 kErrNotAvailable = 20000;

// The named pop-up lists come with the main window's pop-up commands; until then each use
// fails as an unbuilt view does.
bool PopupsNotAvailable(const char* name) {
    const QString source = QStringLiteral("MainFrm.") + QLatin1String(name);
    Err::Raise(kErrNotAvailable, source,
               QStringLiteral("%1 is not available yet in this program.").arg(QLatin1String(name)));
    DvRtxExtra::ErrorRecord(source);
    return true;
}

}  // namespace

bool MainFrm::BookShelf(const QString& ImageList, QString& DbName, QString& BrowseName,
                        QString& RangeStart, QString& RangeEnd, qint32& Items) {
    return Openers().BookShelf(ImageList, DbName, BrowseName, RangeStart, RangeEnd, Items);
}

bool MainFrm::PopupCreate(const QString&) {
    return PopupsNotAvailable("PopupCreate");
}

bool MainFrm::PopupAppend(const QString&, const QString&, const QString&, const QString&) {
    return PopupsNotAvailable("PopupAppend");
}

bool MainFrm::PopupRemove(const QString&, const QVariant&) {
    return PopupsNotAvailable("PopupRemove");
}

bool MainFrm::PopupItem(const QString&, qint32, QString&, QString&) {
    return PopupsNotAvailable("PopupItem");
}

bool MainFrm::PopupSelect(const QString&, qint32) {
    return PopupsNotAvailable("PopupSelect");
}

bool MainFrm::PopupShow(const QString&, qint32&) {
    return PopupsNotAvailable("PopupShow");
}

bool MainFrm::ListShow(const QString&, QString&) {
    (void)PopupsNotAvailable("ListShow");
    DispError();
    return true;
}

bool MainFrm::QueryCompleteHtml() {
    return Openers().QueryCompleteHtml();
}

bool MainFrm::QueryResultCompleteHtml() {
    return Openers().QueryResultCompleteHtml();
}

bool MainFrm::ConfigureBrowse(const QString& BrowseName, qint32 ViewFlags) {
    ActionRecord rec;
    rec.Action = ActionNo::Browse;
    rec.ActionArg = BrowseName;
    bool stop = false;
    return Configure(rec, false, ViewFlags, stop);
}

bool MainFrm::BrowseFind(const QString& SeekText, bool NoWords, const QString& Text) {
    return Openers().BrowseFind(SeekText, NoWords ? -1 : 0, Text);
}

void MainFrm::SetCapture(const QString& FieldName, const QString& Value) {
    globals_.CaptureFieldName = FieldName;
    globals_.CaptureValue = Value;
}

void MainFrm::DispError() {
    (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
}
