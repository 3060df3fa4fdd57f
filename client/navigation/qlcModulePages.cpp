/*
 * Turns menu, help, web and tip requests into a page in a pane, in the help viewer or in an
 * outside browser. For menus, help pages and the web client, an Open call yields a Position
 * counted from 1, and the matching Show call uses it to look the entry up again, so both must run
 * against the same current database. The paths that use a pane write the history entry first, then
 * translate the address, then navigate. NavStack carries the state they share: the frames, the
 * already-stored marks and the last flags and target. The boolean functions return true on
 * failure, so calls chained with || stop at the first one that fails.
 */
#include "client/navigation/qlcModulePages.h"
#include "client/navigation/HistoryFrm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "client/navigation/NavigationErrors.h"
#include "client/present/KXCliModBrowser.h"
#include "client/present/KXCliModUrl.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleRemoteFiles.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityHelp.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/User.h"

namespace {

constexpr qint32 kErrNotFound = 20016;
constexpr qint32 kErrNotAvailable = 20000;
constexpr qint32 kGoHomeFirst = 0x2000;
// A web-client definition whose pages open in the browser application.
constexpr qint32 kBrowserApplication = 2;

// Covers both a null registry and a registry without a current database with one recorded error. A
// non-null result therefore also proves that the registry pointer is set, which the callers rely
// on when they dereference globals.Registry afterwards.
KxRegSvr::Database* Current(KxRegSvr::Registry* registry, const char* procedure) {
    KxRegSvr::Database* database = registry != nullptr ? registry->CurrentDatabase() : nullptr;
    if (database == nullptr)
        (void)NavigationErrors::ModuleFail(
            RunTime::ErrObjectNotSet, procedure,
            QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    return database;
}

// The page files of definition `name` of `defs`, null (20016 recorded) when there is none.
template <typename Defs>
const KxRegSvr::LanguageFiles* FilesOf(KxRegSvr::Registry& registry, const Defs& defs,
                                       const QString& name, const char* procedure) {
    // Exists comes first because the result of Item is dereferenced twice below without a null
    // check.
    if (!defs.Exists(name)) {
        (void)NavigationErrors::ModuleFail(kErrNotFound, procedure,
                                           registry.MessageText(kErrNotFound, name));
        return nullptr;
    }
    // The pointer refers to a member inside the definition itself, so the caller does not own it
    // and must not keep it beyond the definition's life.
    return &(*defs.Item(name))->HtmlFiles;
}

// Show step of a menu or help page, after the page reference is known.
bool ShowPage(qlcGlobals& globals, qlcModule::NavStack& stack, qlcModule::IdleClock& idle,
              ActionRecord& Rec, const QString& pageRef, BrowserPane& Browser, QString& url,
              const char* procedure) {
    // The record goes into the top frame before anything else, so Desc and Replay must have their
    // final values by now. This is also where an empty stack is caught.
    if (qlcModule::StackTopSet(stack, Rec))
        return NavigationErrors::ModuleTrace(procedure);
    QString target;
    qint32 flags = 0;
    // A replay with history reads the frame's entry and ignores pageRef. A replay whose frame has
    // no history yet falls to the other branch and is recorded like a first visit.
    if (qlcModule::StackSizeUrl(stack) > 0 && Rec.Replay) {
        QString chain;
        if (qlcModule::StackReadUrl(stack, url, target, flags, chain))
            return true;
    } else {
        // The entry is added before TranslateRemoteFile receives url, so the history keeps the
        // file part as the reference gave it, and a replay goes through the translation again.
        if (KXCliMod::UrlSplit(pageRef, url, target, flags) ||
            qlcModule::StackAddUrl(stack, url, target, flags, {}))
            return true;
    }
    // Must be set before navigation starts: the page cycle reads it when the page loads and would
    // otherwise record the same page a second time.
    stack.UrlAlreadyStored = true;
    QString database;
    if (qlcModule::TranslateRemoteFile(globals, url, database))
        return true;
    // The reference's parts were stored apart: navigate with them as they are.
    if (qlcModule::NavigateExecute(stack, idle, Browser, url, target, flags))
        return true;
    return false;
}

}  // namespace

namespace qlcModule {

QUrl PageUrl(const QString& file) {
    // A local path, the configuration's way of naming its pages ("\\" between its parts and a
    // drive letter included), is a file.
    if (file.startsWith(u'/') || file.startsWith(u'\\'))
        return QUrl::fromLocalFile(file);
    // An address with a scheme ("about:blank", "HTTP://...") is shown as it is written.
    const QUrl url(file);
    // A drive letter parses as a scheme of one character: "C:/docs/a.htm" gives "c". Asking for at
    // least two characters leaves such paths to the drive test below, while "http" or "about"
    // passes.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    if (!KxRtxOle::Utility::PathDrive(file).isEmpty())
        return QUrl::fromLocalFile(file);
    // Anything else is an address typed or configured without its scheme, read as a browser's
    // address bar reads it: "www.example.org/x" is a web page, not a file.
    return QUrl::fromUserInput(file);
}

// Splits the reference, lets the arguments override its parts, cuts the stack back if asked, and
// only then hands the page to the pane. ShowPage and TipShow pass a file part already split off
// together with its own target and flags, so the override is what keeps those two from being lost
// in the second split.
bool NavigateExecute(NavStack& stack, IdleClock& idle, BrowserPane& Browser, const QString& PageRef,
                     const std::optional<QString>& Target, qint32 Flags) {
    QString url;
    QString target;
    qint32 flags = 0;
    if (KXCliMod::UrlSplit(PageRef, url, target, flags))
        return NavigationErrors::ModuleTrace("NavigateExecute");
    // Zero is a real flags value that clears those of the reference, so -1 serves as the mark for
    // "not given". In the same way an empty Target replaces the reference's target, while nullopt
    // keeps it.
    if (Flags != -1)
        flags = Flags;
    if (Target)
        target = *Target;
    stack.NavigateTarget = target;
    if ((flags & kGoHomeFirst) != 0) {
        // Home reports which view it fell back to, but a new page is about to be loaded, so that
        // answer is dropped.
        ActionRecord ignored;
        if (Home(stack, ignored, true, idle))
            return NavigationErrors::ModuleTrace("NavigateExecute");
        // With flags 0x2001, for example, Home runs and 0x0001 is what gets stored and passed on.
        // The bit has to go before both uses below.
        flags &= ~kGoHomeFirst;
    }
    stack.NavigateFlags = flags;
    // A page reference's target frame ("x.htm@@0@@main") takes the page; the frameset stays.
    if (KXCliMod::HtmlNavigate(Browser, PageUrl(url), flags, target))
        return NavigationErrors::ModuleTrace("NavigateExecute");
    return false;
}

bool MenuOpen(NavStack& stack, KxRegSvr::Registry& registry, ActionRecord& Rec, qint32& Position) {
    const char* procedure = "MenuOpen";
    Position = 0;
    // A replay shows a view whose frame is already on the stack, so a push here would add a second
    // level for the same view.
    if (!Rec.Replay && StackPush(stack))
        return NavigationErrors::ModuleTrace(procedure);
    KxRegSvr::Database* database = Current(&registry, procedure);
    if (database == nullptr)
        return true;
    const KxRegSvr::LanguageFiles* files =
        FilesOf(registry, database->Menus, Rec.ActionArg, procedure);
    if (files == nullptr)
        return true;
    // A positive result is the place of the page in the definition's files, and MenuShow needs
    // exactly this number. Since Position was zeroed at the start, the failures above leave it at
    // 0.
    Position = registry.PickLanguageFile(*files, registry.User().LanguageCode);
    if (Position > 0)
        return false;
    return NavigationErrors::ModuleFail(
        0, procedure,
        QCoreApplication::translate("qlcModule",
                                    "Impossibile aprire il menu selezionato (%1 in %2)")
            .arg(Rec.ActionArg, registry.ConnectionName()));
}

// Works like MenuOpen but searches the database's Pages. It takes the globals rather than the
// registry because a missing language page is announced to the reader from here.
bool HelpOpen(qlcGlobals& globals, NavStack& stack, ActionRecord& Rec, qint32& Position) {
    const char* procedure = "HelpOpen";
    Position = 0;
    if (!Rec.Replay && StackPush(stack))
        return NavigationErrors::ModuleTrace(procedure);
    KxRegSvr::Database* database = Current(globals.Registry, procedure);
    if (database == nullptr)
        return true;
    KxRegSvr::Registry& registry = *globals.Registry;
    const KxRegSvr::LanguageFiles* files =
        FilesOf(registry, database->Pages, Rec.ActionArg, procedure);
    if (files == nullptr)
        return true;
    Position = registry.PickLanguageFile(*files, registry.User().LanguageCode);
    // When no page fits the language, the message is displayed right here and true tells the
    // caller to stop. An unknown page name, by contrast, has already been recorded by FilesOf
    // without being displayed.
    if (Position > 0)
        return false;
    (void)DispMessage(globals,
                      modAppMsg::AppMessage(&registry, QStringLiteral("10002=ERR HELPOPEN")),
                      RunTime::BoxExclamation);
    return true;
}

// Works outside the navigation stack: no frame is pushed and no history is written. It resolves
// the database, then the page, then the language file, and passes the resulting entry name to the
// viewer.
bool HelpChmShow(qlcGlobals& globals, const QString& PageName, const QString& DbName) {
    const char* procedure = "HelpChmShow";
    // Errors of its own are shown at once: the help commands do not look at the result.
    const auto shown = [] {
        (void)KxRtxOle::Utility::MessageBox();
        // Returning true lets each failing branch display the recorded error and leave in one
        // statement. The error must already be recorded when this is called.
        return true;
    };
    KxRegSvr::Registry* registry = globals.Registry;
    KxRegSvr::Database* database = nullptr;
    // An empty name means the current database. Otherwise the name must exist in the registry, and
    // an unknown one is reported with 20016 and that name, with no fallback to the current
    // database.
    if (DbName.isEmpty()) {
        database = Current(registry, procedure);
    } else if (registry != nullptr && registry->Databases().Exists(DbName)) {
        database = registry->Databases().Item(DbName)->get();
    } else if (registry != nullptr) {
        (void)NavigationErrors::ModuleFail(kErrNotFound, procedure,
                                           registry->MessageText(kErrNotFound, DbName));
    } else {
        (void)NavigationErrors::ModuleFail(
            RunTime::ErrObjectNotSet, procedure,
            QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
    }
    // Every branch that left database null has recorded its reason. Past this point registry is
    // non-null too, since a database can only have come from it.
    if (database == nullptr)
        return shown();
    const KxRegSvr::LanguageFiles* files = FilesOf(*registry, database->Pages, PageName, procedure);
    if (files == nullptr)
        return shown();
    const qint32 position = registry->PickLanguageFile(*files, registry->User().LanguageCode);
    if (position < 1) {
        (void)NavigationErrors::ModuleFail(
            kErrNotAvailable, procedure,
            QCoreApplication::translate("qlcModule", "Impossibile aprire l'Help selezionato."));
        return shown();
    }
    // A page the configuration also has as a file names its entry relative to the
    // configuration's folder.
    QString entry = (*files->Item(position))->FileName;
    // With the registry file at /cfg/main.reg, the page /cfg/help/a.htm becomes the entry
    // "help/a.htm". A name that is already relative is used unchanged, and without a registry file
    // there is no folder to measure from.
    if (QDir::isAbsolutePath(entry) && !registry->RegistryFile().isEmpty())
        entry = QFileInfo(registry->RegistryFile()).absoluteDir().relativeFilePath(entry);
    if (KxRtxOle::Utility::HelpShow(database->HelpFile, 0, entry))
        return NavigationErrors::ModuleTrace(procedure);
    return false;
}

// Expects the frame that MenuOpen pushed, or the existing one on a replay, to be on top. On
// success Url holds the address after translation, which can differ from the one in the history.
bool MenuShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle, ActionRecord& Rec,
              const QString& Context, qint32 Position, BrowserPane& Browser, QString& Url,
              const QString& Override) {
    const char* procedure = "MenuShow";
    KxRegSvr::Database* database = Current(globals.Registry, procedure);
    if (database == nullptr)
        return true;
    QString pageRef = Override;
    // With an Override neither ActionArg nor Position is used to find the page, so the menu need
    // not exist in the database; an open database is still required.
    if (pageRef.isEmpty()) {
        const KxRegSvr::LanguageFiles* files =
            FilesOf(*globals.Registry, database->Menus, Rec.ActionArg, procedure);
        if (files == nullptr || files->Item(Position) == nullptr)
            return NavigationErrors::ModuleTrace(procedure);
        pageRef = (*files->Item(Position))->FileName;
    }
    // A description the caller has set is kept. The default has to be filled in before ShowPage,
    // which copies the record into the frame.
    if (Rec.Desc.isEmpty())
        Rec.Desc = QStringLiteral("Menu: ") + Context;
    return ShowPage(globals, stack, idle, Rec, pageRef, Browser, Url, procedure);
}

bool HelpShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle, ActionRecord& Rec,
              const QString& Context, qint32 Position, BrowserPane& Browser) {
    const char* procedure = "HelpShow";
    KxRegSvr::Database* database = Current(globals.Registry, procedure);
    if (database == nullptr)
        return true;
    const KxRegSvr::LanguageFiles* files =
        FilesOf(*globals.Registry, database->Pages, Rec.ActionArg, procedure);
    // Position comes from the caller, so a place without an entry is caught here before it is
    // dereferenced.
    if (files == nullptr || files->Item(Position) == nullptr)
        return NavigationErrors::ModuleTrace(procedure);
    if (Rec.Desc.isEmpty())
        Rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::Help, Context);
    QString url;
    return ShowPage(globals, stack, idle, Rec, (*files->Item(Position))->FileName, Browser, url,
                    procedure);
}

// Settles which definition applies before it touches the stack, so a failed lookup pushes no
// frame.
bool WebClientOpen(NavStack& stack, KxRegSvr::Registry& registry, ActionRecord& Rec,
                   qint32& Position) {
    const char* procedure = "WebClientOpen";
    Position = 0;
    KxRegSvr::Database* database = Current(&registry, procedure);
    if (database == nullptr)
        return true;
    const KxRegSvr::WebClientDefs& defs = database->WebClients;
    const qsizetype split = Rec.ActionArg.indexOf(QLatin1String("::"));
    // "docs::a.htm@@0@@main" has its separator at 4: the name becomes "docs" and ActionArg is cut
    // to "a.htm@@0@@main". The record is changed in place, so WebClientShow sees just the
    // reference.
    if (split >= 0) {
        const QString name = Rec.ActionArg.left(split);
        Rec.ActionArg = Rec.ActionArg.mid(split + 2);
        for (qint32 at = 1; at <= defs.Count(); ++at) {
            if ((*defs.Item(at))->Name == name) {
                Position = at;
                break;
            }
        }
    } else if (defs.Count() > 0) {
        Position = 1;
    }
    // Reached with 0 when the given name matches no definition, or when no name was given and the
    // database has no web clients.
    if (Position == 0)
        return NavigationErrors::ModuleFail(
            kErrNotFound, procedure,
            registry.MessageText(kErrNotFound, QStringLiteral("WebClient")));
    // Pages for the browser application get no frame because nothing of them is shown in a pane
    // that a step back could restore.
    if (((*defs.Item(Position))->Flags & kBrowserApplication) != 0 || Rec.Replay)
        return false;
    return StackPush(stack) && NavigationErrors::ModuleTrace(procedure);
}

bool WebClientShow(qlcGlobals& globals, NavStack& stack, ActionRecord& Rec, qint32 Position,
                   BrowserPane* Browser, const std::function<bool(const QUrl&)>& OpenApplication) {
    const char* procedure = "WebClientShow";
    KxRegSvr::Database* database = Current(globals.Registry, procedure);
    if (database == nullptr)
        return true;
    const auto* def = database->WebClients.Item(Position);
    if (def == nullptr)
        return NavigationErrors::ModuleFail(
            kErrNotFound, procedure,
            globals.Registry->MessageText(kErrNotFound, QStringLiteral("WebClient")));
    if (Rec.Desc.isEmpty())
        Rec.Desc = QStringLiteral("WWW: ");
    QString url;
    QString remoteDatabase;
    // This case is settled before Browser is checked, so a null pane is acceptable here. It also
    // leaves before StackTopSet: with no frame pushed for it, storing the record would overwrite
    // that of the view still on top.
    if (((*def)->Flags & kBrowserApplication) != 0) {
        url = Rec.ActionArg;
        if (TranslateRemoteFile(globals, url, remoteDatabase))
            return NavigationErrors::ModuleTrace(procedure);
        // OpenApplication returns true on success, the reverse of the failure flags used elsewhere
        // here. The first test matters because calling an empty std::function throws.
        if (!OpenApplication || !OpenApplication(PageUrl(url)))
            return NavigationErrors::ModuleFail(
                RunTime::ErrObjectNotSet, procedure,
                QCoreApplication::translate("qlcModule",
                                            "Impossibile avviare il programma di navigazione."));
        return false;
    }
    if (Browser == nullptr)
        return NavigationErrors::ModuleFail(
            RunTime::ErrObjectNotSet, procedure,
            QCoreApplication::translate("qlcModule", "Manca il riquadro del client web."));
    if (StackTopSet(stack, Rec))
        return NavigationErrors::ModuleTrace(procedure);
    QString target;
    qint32 flags = 0;
    // As in ShowPage, a replay takes the frame's own entry, and anything else is split and
    // recorded. The target and flags go into the history but are not given to the pane.
    if (StackSizeUrl(stack) > 0 && Rec.Replay) {
        QString chain;
        if (StackReadUrl(stack, url, target, flags, chain))
            return NavigationErrors::ModuleTrace(procedure);
    } else if (KXCliMod::UrlSplit(Rec.ActionArg, url, target, flags) ||
               StackAddUrl(stack, url, target, flags, {})) {
        return NavigationErrors::ModuleTrace(procedure);
    }
    stack.UrlAlreadyStored = true;
    if (TranslateRemoteFile(globals, url, remoteDatabase))
        return NavigationErrors::ModuleTrace(procedure);
    // The address alone: the pane has no frames of the program's.
    Browser->Navigate(PageUrl(url));
    return false;
}

// Uses the tips history of the top frame, separate from its page history, and pushes no frame, so
// a tip belongs to the view already open.
bool TipShow(qlcGlobals& globals, NavStack& stack, IdleClock& idle, const QString& TipsName,
             BrowserPane& Browser, bool Replay) {
    const char* procedure = "TipShow";
    if (TipsName.isEmpty())
        return false;
    KxRegSvr::Database* database = Current(globals.Registry, procedure);
    if (database == nullptr)
        return true;
    KxRegSvr::Registry& registry = *globals.Registry;
    const KxRegSvr::LanguageFiles* files = FilesOf(registry, database->Pages, TipsName, procedure);
    if (files == nullptr)
        return true;
    QString url;
    QString target;
    qint32 flags = 0;
    // The page name is checked even for a replay, although the address then comes from the
    // history. A replay without a tips entry picks the page by language as a first showing does.
    if (Replay && StackSizeTipsUrl(stack) > 0) {
        if (StackReadTips(stack, url, target, flags))
            return NavigationErrors::ModuleTrace(procedure);
    } else {
        const qint32 position = registry.PickLanguageFile(*files, registry.User().LanguageCode);
        // A tip missing in the reader's language counts as success: the function leaves before the
        // history, the mark or the pane is touched.
        if (position == 0 || files->Item(position) == nullptr)
            return false;
        if (KXCliMod::UrlSplit((*files->Item(position))->FileName, url, target, flags) ||
            StackAddTips(stack, url, target, flags))
            return NavigationErrors::ModuleTrace(procedure);
    }
    stack.TipsUrlAlreadyStored = true;
    QString remoteDatabase;
    if (TranslateRemoteFile(globals, url, remoteDatabase) ||
        NavigateExecute(stack, idle, Browser, url, target, flags))
        return NavigationErrors::ModuleTrace(procedure);
    return false;
}

// Only fills the record; opening the page is left to HelpOpen and HelpShow. The description set
// here survives because HelpShow writes its own only into an empty one. KeyNo, Filter and TidFile
// keep what the caller had in them.
bool HelpPrepare(ActionRecord& Rec, const QString& PageName, const QString& Source) {
    Rec.Action = ActionNo::Help;
    Rec.ActionArg = PageName;
    Rec.Replay = false;
    Rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::HelpFrom, Source);
    return false;
}

}  // namespace qlcModule
