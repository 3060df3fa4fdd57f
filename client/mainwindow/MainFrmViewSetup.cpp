// The window set-up of the page views (query, menu, help and record): the frame's tool and tips
// settings, the panes the view shows and the layout; and where the keyboard focus of a page view
// goes.
#include <QCoreApplication>
#include <limits>

#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/MainFrm.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleFocus.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

// Pane flags a page view clears and sets; the tips rule adds its own.
constexpr qint32 kPageViewCleared = MainFrmLayout::Rows | MainFrmLayout::StemBox |
                                    MainFrmLayout::WebClientPane | MainFrmLayout::TipsPane |
                                    MainFrmLayout::AddressBar | MainFrmLayout::BrowserStatus;
// The main toolbar too: written after the buttons are loaded, so a view without buttons keeps
// its (empty) toolbar, where the reader finds the tips buttons' place and the window its height.
constexpr qint32 kPageViewSet = MainFrmLayout::MainPane | MainFrmLayout::MainToolbar;
constexpr qint32 kTipsStayClosed = 2;

// The frame's settings are 16-bit: a definition's value outside that range is refused.
bool ToInt16(qint32 value, qint16& out, const QString& source) {
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max()) {
        Err::Raise(RunTime::ErrOverflow, source,
                   QCoreApplication::translate("MainFrm", "Il valore %1 è fuori dall'intervallo.")
                       .arg(value));
        return true;
    }
    out = static_cast<qint16>(value);
    return false;
}

}  // namespace

bool MainFrm::ConfigurePageView(const KxRegSvr::ViewDef& Def, const QString& TipsName,
                                const QString& Source, bool Blank, std::optional<qint32> ToolTips,
                                bool RecordPanels) {
    qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, Source,
                   QCoreApplication::translate("MainFrm", "Non è aperta nessuna vista."));
        DvRtxExtra::ErrorRecord(Source);
        return true;
    }
    top->ToolTips = ToolTips.value_or(Def.ToolTips);
    if (ToInt16(Def.ToolAlign, top->ToolAlign, Source)) {
        DvRtxExtra::ErrorRecord(Source);
        return true;
    }
    if (LoadButtons(Def.Buttons, Def.Popup, Def.LargeButtons, Def.TipsButtons)) {
        DvRtxExtra::ErrorRecord(Source, 4);
        return true;
    }
    // The previous view's page must not flash or answer while this view's page loads.
    if (Blank) {
        KXCliMod::HtmlBlank(window_.HtmlWeb(), &HtmlWebByProgram);
        mainPaneBlank_ = true;
    }
    FormFlags = (FormFlags & ~kPageViewCleared) | kPageViewSet;
    // The tips rule: the definition's tips page, unless the reader closed the pane and the
    // definition keeps it closed.
    if (!TipsName.isEmpty()) {
        if ((Def.TipsFlags & kTipsStayClosed) == 0 || !TipsPaneFlag)
            FormFlags |= MainFrmLayout::TipsPane;
        if (ToInt16(Def.TipsAlign, top->TipsAlign, Source) ||
            ToInt16(Def.TipsWidth, top->TipsWidth, Source)) {
            DvRtxExtra::ErrorRecord(Source);
            return true;
        }
        top->TipsName = TipsName;
        top->TipsButtons = Def.TipsFlags;
    } else {
        top->TipsAlign = 0;
        top->TipsWidth = 0;
        top->TipsName.clear();
        top->TipsButtons = 0;
    }
    if (!RecordPanels)
        return ViewSetupEnd(window_.HtmlWeb(), PageFontSize);
    window_.SetStatusPanelVisible(3, true);
    if (ResizeForm(false))
        return true;
    qint32 level = -1;
    return FontChange(window_.HtmlWeb(), false, PageFontSize, level) != 0;
}

void MainFrm::MainPaneFocus() {
    if (QObject* control = window_.MainPaneControl())
        qlcModule::FocusSet(globals_, control);
    else
        window_.TakeFocus();
}

bool MainFrm::ViewSetupEnd(BrowserPane& Pane, float& Size) {
    window_.SetStatusPanel(1, {});
    window_.SetStatusPanel(2, {});
    window_.SetStatusPanelVisible(3, false);
    if (ResizeForm(false))
        return true;
    qint32 level = -1;
    return FontChange(Pane, false, Size, level) != 0;
}

bool MainFrm::ConfigureMenu(const QString& Name) {
    const QString source = QStringLiteral("MainFrm.ConfigureMenu");
    const KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    const auto* def = database->Menus.Item(Name);
    if (def == nullptr || *def == nullptr) {
        Err::Raise(
            RunTime::ErrInvalidProcedureCall, source,
            QCoreApplication::translate("MainFrm", "Il menu \"%1\" non è definito.").arg(Name));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    return ConfigurePageView(**def, (*def)->Tips, source, true);
}

bool MainFrm::ConfigureHelp(const QString& Name) {
    const QString source = QStringLiteral("MainFrm.ConfigureHelp");
    const KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    const auto* def = database->Pages.Item(Name);
    if (def == nullptr || *def == nullptr) {
        Err::Raise(
            RunTime::ErrInvalidProcedureCall, source,
            QCoreApplication::translate("MainFrm", "La pagina \"%1\" non è definita.").arg(Name));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    return ConfigurePageView(**def, (*def)->Tips, source, true);
}

bool MainFrm::ConfigureRecord(const ActionRecord& Rec) {
    const QString source = QStringLiteral("MainFrm.ConfigureRecord");
    const KxRegSvr::Database* database = OpenDatabase(source);
    if (database == nullptr)
        return true;
    const auto* def = database->Tables.Item(Rec.ActionArg);
    if (def == nullptr || *def == nullptr) {
        Err::Raise(kErrUndefined, source,
                   globals_.Registry->MessageText(kErrUndefined, Rec.ActionArg));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    // A replayed record view keeps the page it shows.
    if (ConfigurePageView(**def, (*def)->TipsName, source, !Rec.Replay, std::nullopt, true))
        return true;
    // After the button set is loaded, which would otherwise bring OWNED back.
    qint32 loanFlags = 0;
    if (!qlcModule::LoanIsActive(globals_.Loans, {}, loanFlags) &&
        EnableButton(QStringLiteral("OWNED"), false)) {
        DvRtxExtra::ErrorRecord(source, 4);
        return true;
    }
    return false;
}
