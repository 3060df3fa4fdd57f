// The loaded query page and result page filled by the program: the form's field lists, the
// rows of a restored form, the result page's rows.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/mainwindow/QueryFormString.h"
#include "client/mainwindow/QueryPageFill.h"
#include "client/navigation/NavigationErrors.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/browser/MetaCharset.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

// Fills a loaded search form or result page by running scripts in it. On a form page the steps are
// reading the form's name, putting in the field lists and, when a restore is pending, putting back
// the rows of the stored query file. The scripts answer later, so their callbacks first test the
// alive_ token, and one waiter in queryAfterFill_ learns by a bool how the fill ended. The bool
// functions return true for failure; false may only mean that the work has begun.
const QString kComplete = QStringLiteral("MainFrm.QueryCompleteHtml");
const QString kRestore = QStringLiteral("MainFrm.QueryRestore");
const QString kResultComplete = QStringLiteral("MainFrm.QueryResultCompleteHtml");
constexpr qint32 kErrPagesNoBackFile = 20008;
constexpr qint32 kErrPage = 20000;

// QJsonDocument takes only an array or an object at the top, so the value goes in as the sole
// element of an array and the outer brackets are cut off: the text a becomes ["a"] and then "a".
QString json(const QJsonValue& value) {
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

}  // namespace

void MainFrm::QueryCompletionFailed() {
    (void)qlcModule::DispError(globals_, {}, RunTime::BoxExclamation);
}

// Next runs at once with true when no fill is under way or the page being filled has been
// replaced; otherwise it waits for QueryFillDone. There is room for one waiter: a second call
// answers the earlier one with false.
void MainFrm::QueryAfterFill(std::function<void(bool)> Next) {
    if (!queryFilling_ || !window_.HtmlWeb().Shows(queryFillTicket_)) {
        queryFilling_ = false;
        Next(true);
        return;
    }
    if (auto earlier = std::exchange(queryAfterFill_, std::move(Next)))
        earlier(false);
}

// Registers a waiter before the page has begun its fill. If queryCompleteNow starts one for the
// same ticket in time, the waiter stays for its end; if kQueryFillStartMs passes first, the timer
// answers it.
void MainFrm::queryAwaitFill(std::function<void(bool)> Next) {
    if (auto earlier = std::exchange(queryAfterFill_, std::move(Next)))
        earlier(false);
    queryAwaiting_ = true;
    queryAwaitTicket_ = window_.HtmlWeb().Ticket();
    // A timer left from an earlier wait finds another serial and does nothing: with waits 1 and 2
    // started in turn, timer 1 sees 2 and leaves the new waiter alone.
    const quint32 wait = ++queryAwaitSerial_;
    if (QCoreApplication::instance() == nullptr)
        return;
    const std::weak_ptr<char> alive = alive_;
    QTimer::singleShot(kQueryFillStartMs, [this, alive, wait] {
        if (alive.expired() || !queryAwaiting_ || wait != queryAwaitSerial_)
            return;
        // The page asked for no fill: it is read as it is. A page gone meanwhile takes its
        // search along.
        queryAwaiting_ = false;
        if (auto next = std::exchange(queryAfterFill_, {}))
            next(window_.HtmlWeb().Shows(queryAwaitTicket_));
    });
}

void MainFrm::QueryFillDone(bool Filled) {
    queryFilling_ = false;
    queryAwaiting_ = false;
    // The member is emptied before the call, so the waiter is answered once and may itself
    // register another.
    if (auto next = std::exchange(queryAfterFill_, {}))
        next(Filled);
}

bool MainFrm::QueryCompleteHtml() {
    if (QueryCompleteHold) {
        const std::weak_ptr<char> alive = alive_;
        // The ticket is taken now and tested when the held call runs: a page replaced in between
        // is not completed.
        QueryCompleteHold([this, alive, ticket = window_.HtmlWeb().Ticket()] {
            if (!alive.expired() && window_.HtmlWeb().Shows(ticket))
                (void)queryCompleteNow();
        });
        return false;
    }
    return queryCompleteNow();
}

bool MainFrm::queryCompleteNow() {
    // What waited for an earlier page's fill went with that page; what waits for this page's
    // fill to begin waits on for its end.
    const bool awaited = queryAwaiting_ && window_.HtmlWeb().Shows(queryAwaitTicket_);
    queryAwaiting_ = false;
    if (!awaited)
        QueryFillDone(false);
    // This state is set before the hold, so a QueryAfterFill that comes while the fill is held
    // back waits for it instead of running at once.
    queryFilling_ = true;
    queryFillBegun_ = true;
    queryFillTicket_ = window_.HtmlWeb().Ticket();
    if (QueryFillHold) {
        const std::weak_ptr<char> alive = alive_;
        QueryFillHold([this, alive, ticket = queryFillTicket_] {
            if (!alive.expired() && window_.HtmlWeb().Shows(ticket))
                queryFill();
        });
        return false;
    }
    queryFill();
    return false;
}

// Runs two scripts in turn: the first reads the form's name, the second, started from the first
// one's callback, puts in the field options. Success and failure both end in QueryFillDone; once a
// restore script is running, that call is left to QueryRestore's callback.
void MainFrm::queryFill() {
    const std::weak_ptr<char> alive = alive_;
    window_.HtmlWeb().RunScript(
        QStringLiteral("(function(){var e=%1;"
                       "return e&&e.value!==undefined&&e.value!==null?String(e.value):null;})()")
            .arg(QLatin1String(QueryFormString::kNameElementScript)),
        [this, alive](const QVariant& value) {
            if (alive.expired())
                return;
            if (!value.isValid() || value.isNull()) {
                (void)NavigationErrors::Fail(
                    kComplete, RunTime::ErrObjectNotSet,
                    QCoreApplication::translate("MainFrm",
                                                "La pagina non ha l'elemento \"QRYEXE\"."));
                QueryFillDone(false);
                QueryCompletionFailed();
                return;
            }
            QString name = value.toString();
            // An empty name or a question mark stands for the form of the current stack frame, and
            // that name is also written back to the page. With no frame the name stays empty and
            // QueryFormOf decides.
            if (name.isEmpty() || name == u"?") {
                const qcliStack* top = qlcModule::StackTop(stack_);
                name = top != nullptr ? top->ActionArg : QString();
                QueryNameToPage(name);
            }
            const std::shared_ptr<KxRegSvr::QueryForm> form = QueryFormOf(kComplete, name);
            if (!form) {
                QueryFillDone(false);
                QueryCompletionFailed();
                return;
            }
            KxRegSvr::Registry* registry = globals_.Registry;
            const QJsonArray options =
                QueryPageFill::FieldOptions(*form, *registry, registry->User().LanguageCode);
            // Both texts go in by one arg call, which replaces in a single pass: a %1 or %2 inside
            // the script or the options is left as it is.
            window_.HtmlWeb().RunScript(
                QStringLiteral("(%1)(%2)")
                    .arg(QueryPageFill::CompletionScript().trimmed(), json(options)),
                [this, alive, form](const QVariant&) {
                    if (alive.expired())
                        return;
                    if (!QueryRestorePending) {
                        QueryFillDone(true);
                        return;
                    }
                    // A restore left pending by a search page that went before it completed is
                    // not this page's: a frame that has a form to restore holds its query file.
                    const qcliStack* top = qlcModule::StackTop(stack_);
                    if (top == nullptr || top->QueryBackFile.isEmpty()) {
                        QueryRestorePending = false;
                        QueryFillDone(true);
                        return;
                    }
                    if (QueryRestore(*form)) {
                        QueryFillDone(false);
                        QueryCompletionFailed();
                    }
                });
        });
}

// Uses up the frame's query file and puts its rows into the form. True is a failure the caller
// must show; false covers both a restore script still running and a missing back-file, where the
// waiter has been answered already.
bool MainFrm::QueryRestore(const KxRegSvr::QueryForm& Form) {
    QueryRestorePending = false;
    QueryBackFileData data;
    const bool loadFailed = QueryLoad(data);
    qint32 number = 0;
    if (loadFailed)
        (void)KxRtxOle::Utility::LastErrorNumberInto(number);
    // The back-file has served, whatever comes of it.
    if (qcliStack* top = qlcModule::StackTop(stack_)) {
        if (!top->QueryBackFile.isEmpty())
            (void)KxRtxOle::Utility::FileDelete(top->QueryBackFile);
        top->QueryBackFile.clear();
    }
    if (loadFailed) {
        if (number != kErrPagesNoBackFile) {
            DvRtxExtra::ErrorRecord(kRestore, 4);
            return true;
        }
        KxRtxOle::Utility::ErrorClear();
        // The page keeps its defaults; a search asked for meanwhile goes with the message.
        QueryFillDone(false);
        (void)qlcModule::DispMessage(
            globals_,
            modAppMsg::AppMessage(globals_.Registry, QStringLiteral("10007=ERR QUERYRESTORE")),
            RunTime::BoxExclamation, globals_.Product.ProductName());
        return EnableButton(QStringLiteral("OPEN"), false);
    }
    QJsonArray names;
    for (qint32 k = 1; k <= Form.Fields.Count(); ++k)
        names.append((*Form.Fields.Item(k))->Name);
    const QJsonArray rows = QueryPageFill::RestoreRows(data.Records, [this] { window_.Beep(); });
    // Keys captured from a list opened for one of the page's fields go into it once.
    const QString captured = globals_.CaptureValue;
    const QJsonValue capture =
        captured.isEmpty()
            ? QJsonValue()
            : QJsonValue(QJsonObject{{QStringLiteral("name"), globals_.CaptureFieldName},
                                     {QStringLiteral("value"), captured}});
    const std::weak_ptr<char> alive = alive_;
    window_.HtmlWeb().RunScript(
        QStringLiteral("(%1)(%2, %3, %4, %5)")
            .arg(QueryPageFill::RestoreScript().trimmed(), json(rows), json(names),
                 data.ComboFlag != 0 ? QStringLiteral("true") : QStringLiteral("false"),
                 json(capture)),
        [this, alive, captured](const QVariant& result) {
            if (alive.expired())
                return;
            const QString missing = result.toString();
            // The script answers with an empty text on success and otherwise with the name of an
            // element it did not find. An invalid answer counts as a failure too, with no name to
            // show.
            if (!result.isValid() || !missing.isEmpty()) {
                QueryFillDone(false);
                (void)NavigationErrors::Fail(
                    kRestore, RunTime::ErrObjectNotSet,
                    QCoreApplication::translate("MainFrm", "La pagina non ha l'elemento \"%1\".")
                        .arg(missing));
                QueryCompletionFailed();
                return;
            }
            // The program went on while the script ran: only the value that was sent is cleared,
            // so keys captured since then stay for a later restore.
            if (!captured.isEmpty() && globals_.CaptureValue == captured)
                globals_.CaptureValue.clear();
            if (EnableButton(QStringLiteral("OPEN"), false)) {
                QueryFillDone(false);
                QueryCompletionFailed();
                return;
            }
            QueryFillDone(true);
        });
    return false;
}

// Builds the result page's body from the stored query data, its form and the page's own source,
// then replaces the body in one go. A missing back-file gets a page error with its own text; other
// load errors go to ErrorRecord.
bool MainFrm::QueryResultCompleteHtml() {
    QueryBackFileData data;
    if (QueryLoad(data)) {
        qint32 number = 0;
        if (KxRtxOle::Utility::LastErrorNumberInto(number) == kErrPagesNoBackFile) {
            KxRtxOle::Utility::ErrorClear();
            return NavigationErrors::Fail(
                kResultComplete, kErrPage,
                QCoreApplication::translate(
                    "MainFrm", "Impossibile ripristinare le impostazioni di ricerca."));
        }
        DvRtxExtra::ErrorRecord(kResultComplete, 4);
        return true;
    }
    const std::shared_ptr<KxRegSvr::QueryForm> found = QueryFormOf(kResultComplete, data.FormName);
    if (!found)
        return true;
    const KxRegSvr::QueryForm& form = *found;
    KxRegSvr::Registry* registry = globals_.Registry;
    // The row template sits inside a table, out of which the parser moves unknown elements:
    // it is read from the page's file as written.
    const QString path = window_.HtmlWeb().Url().toLocalFile();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return NavigationErrors::Fail(
            kResultComplete, kErrPage,
            QCoreApplication::translate(
                "MainFrm", "Impossibile leggere il sorgente della pagina dei risultati: %1")
                .arg(path));
    QString body;
    if (QueryPageFill::ResultBody(QueryPageFill::SourceBody(MetaCharset::PageText(file.readAll())),
                                  data, form, *registry, registry->User().LanguageCode, body)) {
        return true;
    }
    // As JSON the markup is a quoted script string, so quotes and line breaks in it do not end the
    // literal. There is no callback, so false is returned before the outcome is known.
    window_.HtmlWeb().RunScript(QStringLiteral("document.body.innerHTML = %1;").arg(json(body)),
                                {});
    return false;
}
