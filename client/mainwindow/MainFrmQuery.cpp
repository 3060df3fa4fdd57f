// The query page cycle of the main window: the page read into its query-form string, the query
// run, its back-file and record-number file, and the list of hits or the result page.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>

#include "client/database/SearchLimits.h"
#include "client/database/qlcBrowse.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/mainwindow/QueryFormString.h"
#include "client/navigation/HistoryFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/KXCliModUrl.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/query/qlcModuleQueryStep.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

const QString kExecuteScript = QStringLiteral("MainFrm.QueryExecuteScript");
const QString kExecute = QStringLiteral("MainFrm.QueryExecute");
const QString kResult = QStringLiteral("MainFrm.QueryResult");
const QString kSave = QStringLiteral("MainFrm.QuerySave");
const QString kLoad = QStringLiteral("MainFrm.QueryLoad");

constexpr qint32 kErrSyntax = 20000;
constexpr qint32 kErrNoBackFile = 20008;
constexpr qint32 kErrNoTemplate = 20024;
constexpr qint32 kErrSetNotWritten = 20025;
// Page history flags of the result page: no history, no read from and no write to the cache.
constexpr qint32 kResultPageFlags = 2 | 4 | 8;
// Open modes of the back-file and the record-number file (created or cut to 0, binary) and of
// reading the back-file; no other opener while they are open.
constexpr qint32 kWriteMode = DvRtxExtra::FileModeBinary | DvRtxExtra::FileModeEmpty |
                              DvRtxExtra::FileModeCreate | DvRtxExtra::FileModeReadWrite;
constexpr qint32 kReadMode = DvRtxExtra::FileModeBinary | DvRtxExtra::FileModeRead;

// The message a page pushes its snapshot with (after the pane's page-message prefix).
const QString kSnapshotMessage = QStringLiteral("QRYFORM:");
// The message a query page sends when the reader asks it to search (Enter, its submit button).
const QString kRunMessage = QStringLiteral("QRYRUN:");

QString trueFalse(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Closes a file number however the procedure ends.
struct FileGuard final {
    qint32 number = 0;
    ~FileGuard() { DvRtxExtra::FileClose(number); }
};

QString connectorText(qint32 conj, bool first) {
    switch (conj) {
        case QueryConjAnd:
            return first ? QString() : QStringLiteral("AND");
        case QueryConjOr:
            return first ? QString() : QStringLiteral("OR");
        case QueryConjAndFrom:
            return QStringLiteral("AND Da");
        case QueryConjOrFrom:
            return QStringLiteral("OR Da");
        case QueryConjTo:
            return QStringLiteral("a");
        default:
            return {};
    }
}

QString comparisonText(qint32 cmp) {
    static const char* const texts[] = {" < ", " <= ", " = ", " >= ", " > ", " < > "};
    return cmp >= 0 && cmp <= 5 ? QString::fromLatin1(texts[cmp]) : QString();
}

}  // namespace

const QString& MainFrm::QueryFormPushScript() {
    // Besides the pushes, Enter in a field of a query page and the page's submit button (a form
    // with QRYEXE) ask the program to run the search, as QUERY does; the page itself submits
    // nothing.
    static const QString script =
        QStringLiteral(
            "(function () {\n"
            "  if (window.__qroveFormPush) return;\n"
            "  var push = function () {\n"
            "    try {\n"
            "      qrovePost('%1' + JSON.stringify(%2));\n"
            "    } catch (e) {}\n"
            "  };\n"
            "  var queryPage = function () {\n"
            "    return !!(document.getElementsByName('QRYEXE')[0] ||\n"
            "              document.getElementById('QRYEXE'));\n"
            "  };\n"
            "  var run = function (e) {\n"
            "    if (!queryPage()) return;\n"
            "    e.preventDefault();\n"
            "    e.stopPropagation();\n"
            "    push();\n"
            "    qrovePost('%3' + String(location.href));\n"
            "  };\n"
            "  window.__qroveFormPush = push;\n"
            "  document.addEventListener('change', push, true);\n"
            "  document.addEventListener('input', push, true);\n"
            "  document.addEventListener('submit', run, true);\n"
            "  document.addEventListener('keydown', function (e) {\n"
            "    var t = e.target;\n"
            "    if (e.key !== 'Enter' || e.isComposing || e.altKey || e.ctrlKey || e.metaKey ||\n"
            "        !t || String(t.tagName).toUpperCase() !== 'INPUT' ||\n"
            "        !/^(text|search|number|email|tel|url)$/i.test(t.type || 'text')) return;\n"
            "    run(e);\n"
            "  }, true);\n"
            "  qrovePost('%1' + JSON.stringify({url: "
            "String(location.href), elements: []}));\n"
            "})();\n")
            .arg(kSnapshotMessage, QueryFormSnapshot::Script().trimmed(), kRunMessage);
    return script;
}

void MainFrm::QueryRunPushed(const QString& Url) {
    // Only the query page shown runs its search; the command runs once the page's event is over.
    // The keys typed behind the Enter meanwhile go to a box the search brings.
    window_.ReaderActionPending();
    const std::weak_ptr<char> alive = alive_;
    QTimer::singleShot(0, [this, alive, Url] {
        if (alive.expired())
            return;
        const qcliStack* top = qlcModule::StackTop(stack_);
        if (top != nullptr && top->Action == ActionNo::Query &&
            QUrl(Url).adjusted(QUrl::RemoveFragment) ==
                window_.HtmlWeb().Url().adjusted(QUrl::RemoveFragment) &&
            ExecuteCmd(QStringLiteral("QUERY"), {}, false) != 0) {
            CriticalError();
        }
        window_.ReaderActionSettled();
    });
}

void MainFrm::QueryFormPushed(const QString& Json) {
    const QJsonDocument document = QJsonDocument::fromJson(Json.toUtf8());
    if (!document.isObject())
        return;
    queryPagePush_ =
        std::make_unique<QueryFormSnapshot>(QueryFormSnapshot::FromJson(document.object()));
}

void MainFrm::QueryDebug(const QString& line) const {
    if (globals_.DebugFlag)
        qlcModule::DebugLogWrite(globals_, line);
}

QueryContext MainFrm::QueryEngineContext() const {
    // The session's context, over the window's catalogue context (which knows the patches).
    QueryContext context = globals_.Query;
    context.Catalog = stack_.Context;
    context.DebugFlag = globals_.DebugFlag;
    return context;
}

bool MainFrm::QueryExecuteScript(bool Quiet) {
    QueryDebug(QStringLiteral("QueryExecuteScript:") + trueFalse(Quiet));
    BrowserPane& pane = window_.HtmlWeb();
    if (Quiet) {
        // The page cannot be read while a navigation is being decided: what it pushed last
        // stands for it, when it was pushed by the page shown.
        QueryFormSnapshot page;
        if (queryPagePush_ && QUrl(queryPagePush_->Url).adjusted(QUrl::RemoveFragment) ==
                                  pane.Url().adjusted(QUrl::RemoveFragment)) {
            page = *queryPagePush_;
        }
        return QueryScriptContinue(page, true);
    }
    if (queryScriptBusy_)
        return false;
    queryScriptBusy_ = true;
    const quint32 request = ++queryScriptRequest_;
    const std::weak_ptr<char> alive = alive_;
    // The search runs later: a box it brings takes the keys typed behind the QUERY.
    window_.ReaderActionPending();
    const std::function<bool()> current = queryCurrent(request);
    const std::function<void()> settle = [this, alive, settled = std::make_shared<bool>(false)] {
        if (!alive.expired() && !std::exchange(*settled, true))
            window_.ReaderActionSettled();
    };
    // Read before the program has filled the page in, the form would be its empty lists and
    // values: the search waits for the fill.
    QueryAfterFill(queryReadOnceFilled(request, true, settle));
    if (QCoreApplication::instance() == nullptr)
        return false;
    QTimer::singleShot(kQueryScriptTimeoutMs, [this, current, settle, ticket = pane.Ticket()] {
        if (!current())
            return settle();
        queryScriptBusy_ = false;
        // The page went before it answered: its search goes with it.
        if (window_.HtmlWeb().Shows(ticket)) {
            (void)NavigationErrors::Fail(
                kExecuteScript, kErrSyntax,
                QCoreApplication::translate("MainFrm", "La pagina non ha risposto."));
            CriticalError();
        }
        settle();
    });
    return false;
}

std::function<bool()> MainFrm::queryCurrent(quint32 request) const {
    const std::weak_ptr<char> alive = alive_;
    return [this, alive, request] {
        return !alive.expired() && queryScriptBusy_ && request == queryScriptRequest_;
    };
}

std::function<void(bool)> MainFrm::queryReadOnceFilled(quint32 request, bool MayWait,
                                                       const std::function<void()>& settle) {
    return [this, current = queryCurrent(request), settle, request, MayWait](bool filled) {
        if (!current())
            return settle();
        if (!filled) {
            queryScriptBusy_ = false;
            return settle();
        }
        queryReadPage(request, MayWait, settle);
    };
}

void MainFrm::queryReadPage(quint32 request, bool MayWait, const std::function<void()>& settle) {
    const std::function<bool()> current = queryCurrent(request);
    const auto fillBegun = [this] {
        return queryFillBegun_ && window_.HtmlWeb().Shows(queryFillTicket_);
    };
    // Between the page's load and the start of its fill the field lists are empty and the rows
    // to put back are not there yet: a value typed beside an empty list, or a page whose rows
    // are to come back, read before the fill began is read again once the fill is done.
    const bool readBeforeFill = MayWait && !fillBegun();
    window_.HtmlWeb().RunScript(
        QueryFormSnapshot::Script(),
        [this, current, settle, request, readBeforeFill, fillBegun](const QVariant& result) {
            if (!current())
                return settle();
            const QueryFormSnapshot page =
                QueryFormSnapshot::FromJson(QJsonObject::fromVariantMap(result.toMap()));
            if (readBeforeFill &&
                (QueryRestorePending || QueryFormString::ValueWithoutField(page) > 0)) {
                std::function<void(bool)> again = queryReadOnceFilled(request, false, settle);
                // The fill may have begun, or even ended, while the page was read.
                if (fillBegun())
                    QueryAfterFill(std::move(again));
                else
                    queryAwaitFill(std::move(again));
                return;
            }
            queryScriptBusy_ = false;
            if (QueryScriptContinue(page, false))
                CriticalError();
            settle();
        });
}

void MainFrm::QueryNameToPage(const QString& Name) {
    // The name goes into the page as JSON: no text of it can become script.
    const QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray{Name}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    window_.HtmlWeb().RunScript(
        QStringLiteral("(function(n){var e=%1;if(e)e.value=n;})(%2)")
            .arg(QLatin1String(QueryFormString::kNameElementScript), literal),
        {});
}

bool MainFrm::QueryScriptContinue(const QueryFormSnapshot& Page, bool Quiet) {
    const qcliStack* top = qlcModule::StackTop(stack_);
    const QString frameArg = top != nullptr ? top->ActionArg : QString();
    const qlcContext& catalog = stack_.Context;
    QueryFormString::Composed composed;
    if (QueryFormString::Compose(
            Page, Quiet, frameArg,
            [&catalog](const QString& form, const QString& field) {
                return qlcModule::QueryFieldOrdinal(catalog, form, field, {});
            },
            [this](const QString& line) { QueryDebug(line); }, composed)) {
        return true;
    }
    if (composed.Quit)
        return false;
    if (!composed.NameToPage.isEmpty())
        QueryNameToPage(composed.NameToPage);
    ActionRecord rec;
    rec.ActionArg = composed.Text;
    return QueryExecute(rec, Quiet);
}

bool MainFrm::QueryExecute(ActionRecord& Rec, bool Quiet) {
    const ScreenPointerScope hourglass(globals_.ScreenPointer, RunTime::PointerHourglass);
    const ActionRecord copy = Rec;
    QueryDebug(QStringLiteral("QEX:") + Rec.ActionArg + QStringLiteral("::") + trueFalse(Quiet));
    const auto failed = [this] {
        QueryDebug(QStringLiteral("QEX:ERR"));
        return true;
    };
    KxRegSvr::Registry* registry = globals_.Registry;
    KxRegSvr::Database* database = OpenDatabase(kExecute);
    if (database == nullptr)
        return failed();
    QueryFormString::Parsed parsed;
    QString items;
    if (QueryFormString::SplitName(Rec.ActionArg, parsed.FormName, items))
        return failed();
    Rec.ActionArg.clear();
    const QString& formName = parsed.FormName;
    if (!database->QueryForms.Exists(formName)) {
        (void)NavigationErrors::Fail(kExecute, kErrUndefined,
                                     registry->MessageText(kErrUndefined, formName));
        return failed();
    }
    const KxRegSvr::QueryForm& form = **database->QueryForms.Item(formName);
    if (!database->Browses.Exists(form.BrowseName)) {
        (void)NavigationErrors::Fail(kExecute, kErrUndefined,
                                     registry->MessageText(kErrUndefined, form.BrowseName));
        return failed();
    }
    if (QueryFormString::Parse(
            items, form, [registry](QString& value) { registry->ExpandActionArg(value); },
            parsed)) {
        return failed();
    }

    if (Quiet) {
        if (QuerySave(parsed.Records, 0, parsed.ComboFlag, formName, 0))
            return failed();
        return false;
    }
    if (!parsed.AnyRow()) {
        (void)NavigationErrors::Fail(
            kExecute, kErrSyntax,
            QCoreApplication::translate("MainFrm", "Errore di sintassi nella query."));
        return failed();
    }
    // A row that names no field (its list had none to offer) and holds no value is no term of
    // the search. A value there would be sought nowhere: the reader is told the row, and
    // nothing runs.
    QueryArgs& rows = parsed.Records;
    for (size_t i = 1; i < rows.size(); ++i) {
        const QString value = KxRtxOle::Utility::TextToNul(rows[i].Value);
        if (rows[i].FieldNo != 0 || value.isEmpty())
            continue;
        (void)qlcModule::DispMessage(
            globals_,
            QCoreApplication::translate("MainFrm",
                                        "Scegliere in quale campo cercare \"%1\" (riga %2).")
                .arg(value, QString::number(i)),
            RunTime::BoxExclamation);
        return false;
    }
    // A value with no key form would match every key: it counts as no value.
    parsed.ValueFlag = false;
    for (size_t i = 1; i < rows.size(); ++i) {
        QueryArgRecord& r = rows[i];
        if (KxRtxOle::Utility::TextToNul(r.Value).isEmpty())
            continue;
        if (qlcModule::QueryKeyFormEmpty(*registry, *database, r.Indexes, r.Value))
            r.Value = QString(QChar(0));
        else
            parsed.ValueFlag = true;
    }
    if (!parsed.ValueFlag) {
        (void)qlcModule::DispMessage(
            globals_, modAppMsg::AppMessage(registry, QStringLiteral("34266=QRY NODATA MSG")),
            RunTime::BoxExclamation);
        return false;
    }

    // A new search from the search page: what that frame held goes, what is below stays.
    if (parsed.SetOp == 0)
        CatalogRenew(qlcModule::StackLevel(stack_) - 1);
    KxRtxOle::Bloom combine;
    if (parsed.SetOp != 0) {
        // The list of the frame below. A query in the only frame has none: level 0 would name
        // the query's own frame, whose backup file is no list to combine with.
        qint32 level = qlcModule::StackLevel(stack_) - 1;
        qcliStack* below = level >= 1 ? qlcModule::StackGet(stack_, level) : nullptr;
        if (below == nullptr || combine.LoadFile(below->Browse().BackupFile)) {
            if (below == nullptr)
                Err::Raise(
                    RunTime::ErrObjectNotSet, kExecute,
                    QCoreApplication::translate(
                        "MainFrm", "Sotto la ricerca non c'è una lista con cui combinarla."));
            DvRtxExtra::ErrorRecord(kExecute);
            return failed();
        }
    }
    KxRtxOle::Bloom result;
    // The search runs the rows that name a field; the query file keeps the page as the reader
    // left it, for the form given back after BACK.
    QueryArgs ran = QueryFormString::RowsWithField(rows);
    const qint32 hits = qlcModule::QueryRun(QueryEngineContext(), formName, ran, result, {},
                                            parsed.SetOp != 0 ? &combine : nullptr, parsed.SetOp);
    if (hits == qlcModule::QueryCancelled) {
        QueryDebug(QStringLiteral("QEX:-32000"));
        return false;
    }
    if (hits < 0) {
        // A row past what a search may seek, a search too costly for the server, or a reply of
        // the server that could not be read, leaves everything sound: the reader reads why in
        // plain words and stays on the form with what they typed.
        const qint32 number = KxRtxOle::Utility::LastErrorNumber();
        if (SearchLimits::Refused(number) || number == kErrReplyDamaged) {
            QueryDebug(QStringLiteral("QEX:REFUSED"));
            (void)qlcModule::DispFailure(globals_, {});
            return false;
        }
        return true;
    }
    if (QuerySave(QueryFormString::RowsAsLeft(rows, ran), 1, parsed.ComboFlag, formName, hits) ||
        QueryTidWrite(result))
        return failed();
    if ((copy.Flags & ActionFlag::Log) != 0)
        (void)LogWrite(copy, QString());

    if (!form.ResultPageOnly && hits != 0) {
        Rec.ActionArg = form.BrowseName;
        if (QueryResult(Rec, true))
            return failed();
    } else if (QueryShowResultPage(form, hits)) {
        return failed();
    }
    if ((copy.Flags & ActionFlag::Log) != 0)
        (void)LogWrite(copy, QueryDescription(form, ran, result.Count()));
    return false;
}

bool MainFrm::QueryTidWrite(const KxRtxOle::Bloom& Result) {
    qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr)
        return NavigationErrors::Fail(kExecute, RunTime::ErrObjectNotSet,
                                      QCoreApplication::translate("MainFrm", "Nessun livello."));
    qlcBrowse& browse = top->Browse();
    if (!browse.TidFile.isEmpty())
        (void)KxRtxOle::Utility::FileDelete(browse.TidFile);
    browse.TidFile = qlcModule::TempFileName(globals_, {}, QStringLiteral(".TMP"));
    if (browse.TidFile.isEmpty()) {
        DvRtxExtra::ErrorRecord(kExecute);
        return true;
    }
    FileGuard file;
    const qint32 opened = DvRtxExtra::FileOpen(browse.TidFile, kWriteMode,
                                               DvRtxExtra::FileLockReadWrite, 0, file.number);
    if (opened != 0) {
        return NavigationErrors::Fail(
            kExecute, opened,
            DvRtxExtra::FileErrorText(opened) + QStringLiteral(": ") + browse.TidFile);
    }
    if (KxRtxOle::Utility::BloomWriteFile(Result, *DvRtxExtra::FileHandle(file.number)))
        return NavigationErrors::Fail(kExecute, kErrSetNotWritten,
                                      globals_.Registry != nullptr
                                          ? globals_.Registry->MessageText(kErrSetNotWritten)
                                          : QString());
    return false;
}

bool MainFrm::QueryShowResultPage(const KxRegSvr::QueryForm& Form, qint32 Hits) {
    KxRegSvr::Registry& registry = *globals_.Registry;
    const qint32 position =
        registry.PickLanguageFile(Form.ResultFiles, registry.User().LanguageCode);
    if (position < 1) {
        return NavigationErrors::Fail(
            kExecute, kErrNoTemplate,
            registry.MessageText(kErrNoTemplate) + QStringLiteral("\r\n") +
                QCoreApplication::translate("MainFrm", "Manca il modello HTML QueryRes."));
    }
    QString url;
    QString target;
    qint32 flags = 0;
    if (KXCliMod::UrlSplit((*Form.ResultFiles.Item(position))->FileName, url, target, flags) ||
        qlcModule::StackAddUrl(stack_, url, target, flags, {})) {
        return true;
    }
    QString databaseName;
    if (qlcModule::TranslateRemoteFile(globals_, url, databaseName))
        return true;
    stack_.UrlAlreadyStored = true;
    if (qlcModule::NavigateExecute(stack_, idle_, window_.HtmlWeb(), url, target,
                                   flags | kResultPageFlags)) {
        return true;
    }
    MainPaneFocus();
    return EnableButton(QStringLiteral("OPEN"), Hits != 0);
}

QString MainFrm::QueryDescription(const KxRegSvr::QueryForm& Form, const QueryArgs& Records,
                                  qint32 Members) const {
    KxRegSvr::Registry& registry = *globals_.Registry;
    QString text;
    bool first = true;
    for (qint32 i = 1; i <= QueryArgCount(Records); ++i) {
        const QueryArgRecord& r = Records[static_cast<size_t>(i)];
        const QString value = KxRtxOle::Utility::TextToNul(r.Value);
        if (value.isEmpty())
            continue;
        QString caption;
        if (const auto* field = Form.Fields.Item(r.FieldNo))
            caption = registry.LocalizedText((*field)->Captions, registry.User().LanguageCode);
        else
            KxRtxOle::Utility::ErrorClear();
        text += connectorText(r.Conj, first) + u'|' + registry.HtmlEscape(caption) + u'|' +
                registry.HtmlEscape(comparisonText(r.Cmp)) + u'|' + registry.HtmlEscape(value) +
                u'|' + (QueryTruncPrefix(r.Trunc) ? QStringLiteral("*") : QString()) + u'|' +
                (r.Hits >= 0 ? QString::number(r.Hits) : QStringLiteral("n/a")) + u'|' + u'\\';
        first = false;
    }
    return text + QStringLiteral("==") + QString::number(Members);
}

bool MainFrm::QueryResult(ActionRecord& Rec, bool KeepHistory) {
    qint32 level = 0;
    bool result = true;
    {
        bool history = false;
        if (!KeepHistory) {
            QString url;
            QString target;
            qint32 flags = 0;
            history = qlcModule::StackBackUrl(stack_, url, target, flags) ||
                      qlcModule::StackAddUrl(stack_, url, target, flags, {});
        }
        if (!history) {
            level = qlcModule::StackLevel(stack_);
            Rec.Action = ActionNo::BrowseInternal;
            const qsizetype amp = Rec.ActionArg.indexOf(QLatin1Char('&'));
            if (amp >= 0)
                Rec.ActionArg.truncate(amp);
            Rec.Replay = false;
            Rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::MultiSearch);
            result = Openers().OpenBrowse(Rec, 0);
            // A list of hits whose first rows could not be read comes off again: the reader
            // stays on the search form, as with any view that cannot open.
            if (result)
                OpenUndo(level);
        }
    }
    // The query frame's browse backup goes whether the list opened or not. Its record-number
    // file stays until the frame ends: the result page may open the list again.
    {
        const KxRtxOle::Utility::ExitBlock ignored;
        if (qcliStack* frame = level > 0 ? qlcModule::StackGet(stack_, level) : nullptr) {
            qlcBrowse& browse = frame->Browse();
            if (!browse.BackupFile.isEmpty())
                (void)KxRtxOle::Utility::FileDelete(browse.BackupFile);
            browse.BackupFile.clear();
        }
    }
    if (result)
        DvRtxExtra::ErrorRecord(kResult, 4);
    return result;
}

bool MainFrm::QuerySave(const QueryArgs& Records, qint32 LowBound, bool ComboFlag,
                        const QString& FormName, qint32 HitCount) {
    qcliStack* top = qlcModule::StackTop(stack_);
    KxRegSvr::Registry* registry = globals_.Registry;
    if (top == nullptr)
        return NavigationErrors::Fail(
            kSave, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Nessun livello è aperto."));
    if (OpenDatabase(kSave) == nullptr)
        return true;
    if (top->QueryBackFile.isEmpty()) {
        top->QueryBackFile = qlcModule::TempFileName(globals_, {}, QStringLiteral(".TMP"));
        if (top->QueryBackFile.isEmpty()) {
            DvRtxExtra::ErrorRecord(kSave);
            return true;
        }
    }
    FileGuard file;
    if (DvRtxExtra::FileOpen(top->QueryBackFile, kWriteMode, DvRtxExtra::FileLockReadWrite, 0,
                             file.number) != 0) {
        // The query itself went well: only its back-file is lost.
        (void)qlcModule::DispMessage(
            globals_, modAppMsg::AppMessage(registry, QStringLiteral("10008=ERR QUERYSAVE")),
            RunTime::BoxExclamation, globals_.Product.ProductName());
        (void)KxRtxOle::Utility::FileDelete(top->QueryBackFile);
        top->QueryBackFile.clear();
        return false;
    }
    QueryBackFileData data;
    data.FormName = FormName;
    data.HitCount = HitCount;
    data.ComboFlag = ComboFlag ? -1 : 0;
    data.LowBound = LowBound;
    data.Records = Records;
    const std::shared_ptr<KxRegSvr::QueryForm> form = QueryFormOf(kSave, FormName);
    if (!form)
        return true;
    data.FormBrowse = form->BrowseName;
    QByteArray bytes;
    if (QueryBackFile::Compose(data, bytes))
        return true;
    if (DvRtxExtra::FileWrite(file.number, bytes) || DvRtxExtra::FileFlush(file.number)) {
        DvRtxExtra::ErrorRecord(kSave);
        return true;
    }
    return false;
}

bool MainFrm::QueryLoad(QueryBackFileData& Data, const qcliStack* Frame) {
    const qcliStack* top = Frame != nullptr ? Frame : qlcModule::StackTop(stack_);
    const QString path = top != nullptr ? top->QueryBackFile : QString();
    const auto noFile = [&] {
        return NavigationErrors::Fail(
            kLoad, kErrNoBackFile,
            globals_.Registry != nullptr
                ? globals_.Registry->MessageText(kErrNoBackFile)
                : QCoreApplication::translate("MainFrm", "Manca il file della ricerca."));
    };
    if (path.isEmpty())
        return noFile();
    FileGuard file;
    if (DvRtxExtra::FileOpen(path, kReadMode, DvRtxExtra::FileLockReadWrite, 0, file.number) != 0)
        return noFile();
    QByteArray bytes;
    if (DvRtxExtra::FileRead(file.number, DvRtxExtra::FileLength(file.number), bytes)) {
        DvRtxExtra::ErrorRecord(kLoad);
        return true;
    }
    return QueryBackFile::Parse(bytes, Data);
}
