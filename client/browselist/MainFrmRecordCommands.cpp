// The record view's command table, and its help, product-information and pop-up commands.
#include "client/browselist/MainFrmRecord.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/startup/qlcGlobals.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

qint16 MainFrmRecord::ExecuteCmdRecord(const QString& Cmd, const QString& Arg, bool FromKeyboard) {
    (void)FromKeyboard;
    ActionOpeners& openers = frm_.Openers();
    if (Cmd == u"BACK" || Cmd == u"CLOSE") {
        // The selection is saved with the set before the frame goes.
        qlcRecord* record = TopRecord("ExecuteCmdRecord");
        if (record == nullptr)
            return -1;
        // A set over the whole table has no record-number file to keep its selection in.
        if (qlcModule::RecordClose(*record, !record->TidFile.isEmpty())) {
            (void)NavigationErrors::Trace(QStringLiteral("MainFrm.ExecuteCmdRecord"));
            return -1;
        }
        return MainFrm::CommandResult(frm_.Back());
    }
    if (Cmd == u"CHILDREN" || Cmd == u"CLIPBOARD")
        return 0;
    if (Cmd == u"EXPORT")
        return MainFrm::CommandResult(openers.RecordViewExport(Arg));
    if (Cmd == u"FORMAT")
        return MainFrm::CommandResult(RecordFormat(std::nullopt, nullptr));
    if (Cmd == u"HBACK")
        return MainFrm::CommandResult(openers.TipsBack());
    if (Cmd == u"HELP")
        return MainFrm::CommandResult(RecordHelp());
    if (Cmd == u"HIERARCHY")
        return 0;
    if (Cmd == u"HISTORY")
        return MainFrm::CommandResult(frm_.History());
    if (Cmd == u"INFO")
        return MainFrm::CommandResult(RecordProductInfo(Arg));
    if (Cmd == u"MAIL")
        return 0;
    // The record map: buttons name it by the MAP action's keyword or by its number.
    if (Cmd == u"MAP" || Cmd == u"47")
        return MainFrm::CommandResult(openers.RecordMap(Arg));
    if (Cmd == u"MEMORY" || Cmd == u"MEMORYFOLDER" || Cmd == u"GARVENTA")
        return 0;
    if (Cmd == u"NEXTREC")
        return MainFrm::CommandResult(RecordMove(1));
    if (Cmd == u"OPEN" || Cmd == u"OPTIONS")
        return 0;
    if (Cmd == u"OWNED")
        return MainFrm::CommandResult(openers.RecordLoan(false));
    if (Cmd == u"PARENT")
        return 0;
    if (Cmd == u"POPUP")
        return MainFrm::CommandResult(RecordPopup());
    if (Cmd == u"PREVREC")
        return MainFrm::CommandResult(RecordMove(-1));
    if (Cmd == u"SELECT")
        return MainFrm::CommandResult(RecordSelect(1));
    if (Cmd == u"UNSELECT")
        return MainFrm::CommandResult(RecordSelect(2));
    // CLOSEALL, COPY, FIND and FINDNEXT (in the page), FONT, OTHER and QUIT as in every page
    // view; any other keyword does nothing.
    return frm_.CommonCommand(Cmd).value_or(0);
}

bool MainFrmRecord::parkRecord(const char* procedure) {
    qlcRecord* record = TopRecord(procedure);
    if (record == nullptr)
        return true;
    if (qlcModule::RecordFlush(*record))
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource(procedure));
    return false;
}

bool MainFrmRecord::RecordHelp() {
    const QString source = QStringLiteral("MainFrm.RecordHelp");
    qlcRecord* record = TopRecord("RecordHelp");
    if (record == nullptr)
        return true;
    const KxRegSvr::TableDef* found = frm_.RecordTableOf(record->Name, source);
    if (found == nullptr)
        return true;
    const KxRegSvr::TableDef& table = *found;
    // The availability page beside the record has a help page of its own.
    const QString page =
        record->LoanVisible && !table.LoanHelp.isEmpty() ? table.LoanHelp : table.Help;
    return frm_.ViewHelp("RecordHelp", page, true, true, [this] {
        return parkRecord("RecordHelp");
    }) && NavigationErrors::Trace(source);
}

bool MainFrmRecord::RecordProductInfo(const QString& Arg) {
    return frm_.ViewProductInfo("RecordProductInfo", Arg, true,
                                [this] { return parkRecord("RecordProductInfo"); });
}

bool MainFrmRecord::RecordPopup() {
    return frm_.ViewPopup("RecordPopup",
                          [this](const QString& Cmd, const QString& Arg, bool FromPage) {
                              return ExecuteCmdRecord(Cmd, Arg, FromPage);
                          });
}
