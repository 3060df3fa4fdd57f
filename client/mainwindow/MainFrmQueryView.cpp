// Opening the query view and its result: the page of the form in the reader's language, the
// result page's OPEN and the query view's UNDO.
#include <QCoreApplication>
#include <QUrl>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/navigation/HistoryFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/KXCliModUrl.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

// Opens the search view, shows it again on replay, refresh or a change of language, and leads from
// a result page on to the result. An opening has a fixed order: QueryOpen makes the stack frame
// and picks the page's number, ConfigureQuery sets up the view, QueryShow stores the address and
// navigates. The frame's QueryBackFile and the flag QueryRestorePending tell whether the form is
// to be filled from an earlier search. The bool steps return true for failure, except
// ShowsResultPage, which answers a question.
constexpr qint32 kErrScript = 20000;

}  // namespace

bool MainFrm::OpenQuery(ActionRecord& Rec, const QString& BackFile) {
    const QString source = QStringLiteral("MainFrm.OpenQuery");
    const ScreenPointerScope hourglass(globals_.ScreenPointer, RunTime::PointerHourglass);
    // A replayed action is not logged again, and a failed log entry does not stop the opening.
    if ((Rec.Flags & ActionFlag::Log) != 0 && !Rec.Replay)
        (void)LogWrite(Rec);
    qint32 index = 0;
    if (QueryOpen(Rec, index) || ConfigureQuery(Rec.ActionArg))
        return NavigationErrors::Trace(source);
    if (!BackFile.isEmpty()) {
        // QueryOpen has pushed the new frame by now, or a replay kept the current one, so the file
        // is attached to this search's frame. The flag goes up before QueryShow navigates, as the
        // fill of the loaded page reads it.
        qlcModule::StackTop(stack_)->QueryBackFile = BackFile;
        QueryRestorePending = true;
    }
    if (QueryShow(Rec, captionContext_, index) || TipShow(Rec.Replay))
        return NavigationErrors::Trace(source);
    Openers().RowPicFocus();
    return false;
}

// Pushes a stack frame unless the record is a replay, then picks the form's page for the user's
// language. FileIndex counts from 1; a value below 1 means that no page was found, and the reader
// gets a message.
bool MainFrm::QueryOpen(ActionRecord& Rec, qint32& FileIndex) {
    const QString source = QStringLiteral("qInterface.QueryOpen");
    FileIndex = 0;
    if (!Rec.Replay && qlcModule::StackPush(stack_))
        return NavigationErrors::Trace(source);
    const std::shared_ptr<KxRegSvr::QueryForm> form = QueryFormOf(source, Rec.ActionArg);
    if (!form)
        return true;
    KxRegSvr::Registry* registry = globals_.Registry;
    FileIndex = registry->PickLanguageFile(form->HtmlFiles, registry->User().LanguageCode);
    if (FileIndex >= 1)
        return false;
    (void)qlcModule::DispMessage(
        globals_, modAppMsg::AppMessage(registry, QStringLiteral("37696=QRY INVALID MSG")),
        RunTime::BoxExclamation);
    return true;
}

// On a replay the address comes from the stack, otherwise from the form's file number FileIndex,
// and the record is then written into the frame. A negative FileIndex asks for the number used
// last, kept in QueryShowLastFile: QueryRefresh passes -1.
bool MainFrm::QueryShow(ActionRecord& Rec, const QString& Caption, qint32& FileIndex) {
    const QString source = QStringLiteral("qInterface.QueryShow");
    if (FileIndex < 0)
        FileIndex = QueryShowLastFile;
    else
        QueryShowLastFile = FileIndex;
    if (Rec.Desc.isEmpty())
        Rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::Search, Caption);
    qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr)
        return NavigationErrors::Fail(source, RunTime::ErrObjectNotSet,
                                      QCoreApplication::translate("MainFrm", "Nessun livello."));
    QString url;
    QString target;
    qint32 flags = 0;
    if (Rec.Replay) {
        QString chain;
        // The stored address is taken off because StackAddUrl below puts it on again; without the
        // delete a replay would add a second entry.
        if (qlcModule::StackReadUrl(stack_, url, target, flags, chain) ||
            qlcModule::StackDeleteUrl(stack_)) {
            return NavigationErrors::Trace(source);
        }
        QueryRestorePending = !top->QueryBackFile.isEmpty();
    } else {
        const std::shared_ptr<KxRegSvr::QueryForm> form = QueryFormOf(source, Rec.ActionArg);
        if (!form)
            return true;
        const auto* file = form->HtmlFiles.Item(FileIndex);
        if (file == nullptr) {
            return CatalogErrors::FailLibrary(source);
        }
        if (KXCliMod::UrlSplit((*file)->FileName, url, target, flags) ||
            qlcModule::StackTopSet(stack_, Rec)) {
            return NavigationErrors::Trace(source);
        }
    }
    // The address is stored before the remote-file translation, so a replay starts from this form
    // and goes through the translation anew.
    if (qlcModule::StackAddUrl(stack_, url, target, flags, {}))
        return NavigationErrors::Trace(source);
    stack_.UrlAlreadyStored = true;
    QString database;
    if (qlcModule::TranslateRemoteFile(globals_, url, database) ||
        qlcModule::NavigateExecute(stack_, idle_, window_.HtmlWeb(), url, target, flags) ||
        EnableButton(QStringLiteral("OPEN"), false)) {
        return NavigationErrors::Trace(source);
    }
    MainPaneFocus();
    return false;
}

bool MainFrm::ShowsResultPage(const KxRegSvr::QueryForm& Form) {
    const QString shown = window_.HtmlWeb().Url().toLocalFile();
    for (qint32 k = 1; k <= Form.ResultFiles.Count(); ++k) {
        QString url;
        QString target;
        qint32 flags = 0;
        const auto& file = *Form.ResultFiles.Item(k);
        if (!file || KXCliMod::UrlSplit(file->FileName, url, target, flags)) {
            KxRtxOle::Utility::ErrorClear();
            continue;
        }
        if (!shown.isEmpty() && (shown == url || shown == QUrl(url).toLocalFile()))
            return true;
    }
    return false;
}

// Shows the current search again in the language now set; a top frame that is no query is left
// alone, with false returned. A result page on screen is shown again with the stored hit count,
// otherwise the search form is opened again in the same frame.
bool MainFrm::QueryLanguageShow() {
    const QString source = QStringLiteral("MainFrm.QueryLanguageShow");
    qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr || top->Action != ActionNo::Query)
        return false;
    // The result page of a search without hits stands in the search's frame: it comes again.
    KxRegSvr::Database* database = OpenDatabase({});
    const KxRegSvr::QueryForm* form =
        database != nullptr && database->QueryForms.Exists(top->ActionArg)
            ? database->QueryForms.Item(top->ActionArg)->get()
            : nullptr;
    if (form != nullptr && ShowsResultPage(*form)) {
        QueryBackFileData data;
        // The query file is loaded before the old address is deleted, so a failed load leaves the
        // stored address in place.
        if (QueryLoad(data) || qlcModule::StackDeleteUrl(stack_) ||
            QueryShowResultPage(*form, data.HitCount) || TipShow(false))
            return NavigationErrors::Trace(source);
        return false;
    }
    ActionRecord rec;
    if (qlcModule::StackTopGet(stack_, rec) || qlcModule::StackDeleteUrl(stack_))
        return NavigationErrors::Trace(source);
    rec.Flags &= ~ActionFlag::Log;
    // The frame is there: the open step only picks the new language's page.
    rec.Replay = true;
    qint32 index = 0;
    if (QueryOpen(rec, index) || ConfigureQuery(rec.ActionArg))
        return NavigationErrors::Trace(source);
    // A replay in QueryShow would read an address from the stack, but it was deleted above. As a
    // fresh opening it takes the page by the new index; that path leaves the restore flag alone,
    // so it is set here.
    rec.Replay = false;
    QueryRestorePending = !top->QueryBackFile.isEmpty();
    if (QueryShow(rec, captionContext_, index) || TipShow(false))
        return NavigationErrors::Trace(source);
    return false;
}

bool MainFrm::ConfigureQuery(const QString& FormName) {
    const QString source = QStringLiteral("MainFrm.ConfigureQuery");
    const std::shared_ptr<KxRegSvr::QueryForm> form = QueryFormOf(source, FormName);
    if (!form)
        return true;
    // A query view shows no tool tips, whatever its definition holds.
    return ConfigurePageView(*form, form->Tips, source, true, 0);
}

// Null means no database or no form of that name. The result shares ownership, so a script
// callback can hold the form until it runs. Exists is asked first because the result of Item is
// dereferenced untested.
std::shared_ptr<KxRegSvr::QueryForm> MainFrm::QueryFormOf(const QString& Source,
                                                          const QString& FormName) {
    KxRegSvr::Database* database = OpenDatabase(Source);
    if (database == nullptr)
        return nullptr;
    if (!database->QueryForms.Exists(FormName)) {
        (void)NavigationErrors::Fail(Source, kErrUndefined,
                                     globals_.Registry->MessageText(kErrUndefined, FormName));
        return nullptr;
    }
    return *database->QueryForms.Item(FormName);
}

// Only starts the reading of QRYRES and returns false; later failures go to CriticalError from the
// callback. An empty value is a valid text and goes on to QueryResult, while a missing element
// gives null and ends in the error.
bool MainFrm::QueryResultScript() {
    const QString source = QStringLiteral("MainFrm.QueryResultScript");
    const std::weak_ptr<char> alive = alive_;
    window_.HtmlWeb().RunScript(
        QStringLiteral("(function(){var e=document.getElementsByName('QRYRES')[0]||"
                       "document.getElementById('QRYRES');"
                       "return e&&e.value!==undefined&&e.value!==null?String(e.value):null;})()"),
        [this, alive, source](const QVariant& value) {
            if (alive.expired())
                return;
            if (!value.isValid() || value.isNull()) {
                (void)NavigationErrors::Fail(
                    source, kErrScript,
                    QCoreApplication::translate(
                        "MainFrm", "La pagina dei risultati non ha l'elemento QRYRES."));
                CriticalError();
                return;
            }
            ActionRecord rec;
            rec.ActionArg = value.toString();
            if (QueryResult(rec))
                CriticalError();
        });
    return false;
}

bool MainFrm::QueryRefresh() {
    const qcliStack* top = qlcModule::StackTop(stack_);
    ActionRecord rec;
    rec.Replay = true;
    rec.ActionArg = top != nullptr ? top->ActionArg : QString();
    qint32 index = -1;
    return QueryShow(rec, {}, index);
}

// Opens a search from a browse. When the same query stands in a frame further down, the new form
// is filled from a copy of that frame's file. With a nonzero Replay the stack is not searched, and
// QueryShow goes by the current frame's own file.
bool MainFrm::BrowseQuery(const QString& QueryName, qint16 Replay) {
    const QString source = QStringLiteral("MainFrm.BrowseQuery");
    qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr)
        return NavigationErrors::Fail(source, RunTime::ErrObjectNotSet,
                                      QCoreApplication::translate("MainFrm", "Nessun livello."));
    if (qlcModule::BrowseFlush(stack_.Context, top->Browse(), 0) != 0)
        return NavigationErrors::Trace(source);
    const qcliStack* earlier = nullptr;
    if (Replay == 0) {
        // The walk starts below the top frame and stops at the nearest match: at level 4, frames
        // 3, 2 and 1 are looked at in that order.
        for (qint32 level = qlcModule::StackLevel(stack_) - 1; level >= 1 && !earlier; --level) {
            qint32 at = level;
            const qcliStack* frame = qlcModule::StackGet(stack_, at);
            if (frame != nullptr && frame->Action == ActionNo::Query &&
                frame->ActionArg == QueryName) {
                earlier = frame;
            }
        }
    }
    ActionRecord rec;
    rec.Action = ActionNo::Query;
    rec.ActionArg = QueryName;
    rec.Replay = Replay != 0;
    QString copy;
    if (earlier != nullptr) {
        // The earlier frame keeps its own file; the new frame gets a copy of it.
        copy = qlcModule::TempFileName(globals_, {}, QStringLiteral(".TMP"));
        if (copy.isEmpty()) {
            DvRtxExtra::ErrorRecord(source);
            return true;
        }
        // An earlier frame without a query file fails the call just as a failed copy does; the
        // temporary file is removed in both cases.
        if (earlier->QueryBackFile.isEmpty() ||
            KxRtxOle::Utility::FileCopyReplacing(earlier->QueryBackFile, copy)) {
            (void)KxRtxOle::Utility::FileDelete(copy);
            return NavigationErrors::Fail(
                source, kErrScript,
                QCoreApplication::translate(
                    "MainFrm", "Impossibile copiare il file della ricerca precedente."));
        }
    }
    return OpenQuery(rec, copy);
}
