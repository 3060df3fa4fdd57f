/*
 * Leads the reader through the choices of a print or export run and hands them back in the
 * parameters given to ShowParms. Selection is the engine: it takes the answer to the newest step
 * in History, then runs the following step. A step with a question calls Display, which puts its
 * name on History and ends the loop until the next click; a step already settled by the
 * configuration sets the answer itself, and the loop goes on. Back drops names from History and
 * runs the step again. Answers gather in the New fields and are copied out at the end.
 */
#include "client/output/PrintFrm.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <exception>

#include "client/output/PrintFrmPort.h"
#include "client/output/qlcPrintParms.h"
#include "client/startup/modAppMsg.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// Pictures of the steps.
constexpr qint32 kPicStart = 32750;
constexpr qint32 kPicOutList = 32751;
constexpr qint32 kPicSupport = 32752;
constexpr qint32 kPicFileName = 32753;
constexpr qint32 kPicFormat = 32754;
constexpr qint32 kPicFinish = 32755;
constexpr qint32 kPicFileCheck = 32756;
constexpr qint32 kPicDevice = 32757;
constexpr qint32 kPicOwn = 32758;

const char* const kCloseButt = "30124=EXP CLOSEBUTT LAB";
const char* const kBackButt = "14052=EXP BACKBUTT LAB";
const char* const kNextButt = "22045=EXP NEXTBUTT LAB";
const char* const kNextMsg = "13696=EXP NEXTBUTT MSG";
const char* const kSelectionMsg = "15056=EXP SELECTION MSG";

const QString kCrLf = QStringLiteral("\r\n");
const QString kPageExtension = QStringLiteral(".htm");

// The first entry of the history ("" when empty).
QString FirstEntry(const QString& history) {
    // History holds the shown steps with the newest first, each followed by a semicolon:
    // "Support;OutList;" gives "Support".
    const qsizetype semi = history.indexOf(u';');
    return semi < 0 ? history : history.left(semi);
}

// The history without its first entry (up to and including the first ";").
QString DropEntry(const QString& history) {
    // "Support;OutList;" becomes "OutList;", and "OutList;" becomes empty, which sends Selection
    // back to StartWiz.
    const qsizetype semi = history.indexOf(u';');
    return semi < 0 ? QString() : history.mid(semi + 1);
}

}  // namespace

PrintFrm::PrintFrm(PrintFrmPort& window, KxRegSvr::Registry* registry, QStringList printerDevices,
                   QStringList printerPorts, QString defaultPrinter)
    : window_(window),
      registry_(registry),
      printerDevices_(std::move(printerDevices)),
      printerPorts_(std::move(printerPorts)),
      defaultPrinter_(std::move(defaultPrinter)) {
    // The window keeps a plain pointer to this object until the destructor takes it back, so the
    // window must outlive the wizard.
    window_.SetLogic(this);
}

PrintFrm::~PrintFrm() {
    window_.SetLogic(nullptr);
}

QString PrintFrm::Msg(const char* Key) const {
    return modAppMsg::AppMessage(registry_, QLatin1String(Key));
}

bool PrintFrm::Trap(const char* Step) {
    DvRtxExtra::ErrorRecord(QStringLiteral("PrintFrm.") + QLatin1String(Step));
    return true;
}

// Returns 0 when the reader finishes, 1 when the reader closes the wizard or goes back past its
// first page, and -1 on an error or a shut-down from outside. parms_ is set for the length of this
// call; the click handlers test it because a click may come outside it.
qint32 PrintFrm::ShowParms(qlcPrintParms& Parms) {
    try {
        Result = -1;
        parms_ = &Parms;
        History.clear();
        NewFormat = Parms.OutputFormat;
        // "ANY" stands for all the printers of the machine. The list is built as SplitPairs reads
        // it, shown text then value: printers A and B on ports X and Y give "A|X|B|Y|". A missing
        // port gives an empty value.
        if (Parms.OutputPrinter == u"ANY") {
            QString list;
            for (qsizetype i = 0; i < printerDevices_.size(); ++i)
                list += printerDevices_.at(i) + u'|' + printerPorts_.value(i) + u'|';
            Parms.OutputPrinter = list;
        }
        // An empty path means the reader chooses the folder: DeviceSelect then has nothing to
        // list, FileSelect offers the save dialog, and FileAnswer takes the folder from the typed
        // text.
        if (Parms.OutputPath == u"ANY")
            Parms.OutputPath.clear();
        NewFile.clear();
        ForcedExt.clear();
        // With an empty History this runs StartWiz; the 0 answers nothing. Steps that need no
        // question are passed here, before the window appears.
        Selection(0);
        // A wizard the machine ended before it was shown (Back past every step) is not shown.
        if (!ended_ && !unloaded_)
            window_.Exec();
    } catch (const std::exception& e) {
        Err::Raise(20000, QStringLiteral("PrintFrm.ShowParms"), QString::fromLocal8Bit(e.what()));
        Trap("ShowParms");
        Result = -1;
    }
    // Reached after an exception too. parms_ is cleared next, since the caller's parameters may
    // not live longer than this call.
    window_.Unload();
    parms_ = nullptr;
    return unloaded_ && Result != 0 && Result != 1 ? -1 : Result;
}

// The flag comes before Unload, so that ShowParms can tell a shut-down from a normal end and does
// not open the window if it has not done so yet.
void PrintFrm::ShutDown() {
    unloaded_ = true;
    window_.Unload();
}

void PrintFrm::HideWizard() {
    window_.Hide();
}

void PrintFrm::Command1_Click(qint32 Index) {
    Selection(Index);
}

void PrintFrm::BackCmd_Click() {
    BackCommand();
}

// Each branch stores the answer to the step it names and then calls the one after it. An Index of
// 0 or 1 is the chosen button; -1 comes from Back and stores nothing, so the next step is shown
// again with the earlier answers kept.
void PrintFrm::Selection(qint32 Index) {
    if (parms_ == nullptr)
        return;
    window_.SetInfo({}, false);
    QString step = FirstEntry(History);
    // Reads Tags when called, so it must run before the next step method, which may overwrite
    // them. An Index outside 0 and 1 gives 0.
    auto tag = [&] { return Index >= 0 && Index <= 1 ? Tags[Index] : 0; };
    do {
        qint16 r = 0;
        if (step.isEmpty()) {
            r = StartWiz(step, Index);
        } else if (step == u"StartWiz") {
            // Clears the old answer before setting the new one: after going back from 2, choosing
            // the first button leaves bit 2 clear. The other bits of NewMode are kept.
            if (Index >= 0)
                NewMode = static_cast<qint16>((NewMode & ~2) | tag());
            r = OutList(step, Index);
        } else if (step == u"OutList") {
            if (Index >= 0)
                NewMode = static_cast<qint16>((NewMode & ~qlcPrintParms::ModeSelected) | tag());
            r = Support(step, Index);
        } else if (step == u"Support") {
            if (Index >= 0)
                NewType = static_cast<qint16>(tag());
            r = DeviceSelect(step, Index);
        } else if (step == u"DeviceSelect") {
            // No row was ticked. History is unchanged, so the page stays up and the next click is
            // read as an answer to the same step.
            if (Index >= 0 && !DeviceAnswer())
                return;
            r = FileSelect(step, Index);
        } else if (step == u"FileSelect") {
            if (Index >= 0)
                FileAnswer();
            r = FileCheck(step, Index);
        } else if (step == u"FileCheck") {
            if (Index >= 0)
                NewFileMode = static_cast<qint16>(tag());
            r = RecordFormat(step, Index);
        } else if (step == u"RecordFormat") {
            // The shown page has its Next button as answer 1. An Index of 0 means that
            // RecordFormat asked nothing, and then NewFormat must stay as it is.
            if (Index > 0) {
                qint32 checked = -1;
                for (qint32 i = 0; i < window_.ListCount() && checked < 0; ++i)
                    if (window_.ListChecked(i))
                        checked = i;
                if (checked < 0) {
                    window_.Beep();
                    return;
                }
                // The row's data is the format number; its position would be wrong, because
                // RecordFormat leaves out rows.
                NewFormat = static_cast<qint16>(window_.ListData(checked));
            }
            r = OwnSelect(step, Index);
        } else if (step == u"OwnSelect") {
            if (Index >= 0)
                NewOwn = static_cast<qint16>(((NewOwn | Tags[0]) ^ Tags[0]) | tag());
            r = Finish(step, Index);
        } else if (step == u"Finish") {
            if (Index == 0) {
                Result = 1;
            } else {
                Result = 0;
                // The answers reach the caller's parameters here, so a wizard that is closed
                // earlier does not hand them on. OutputFile is the exception: DeviceAnswer may
                // already have changed it.
                qlcPrintParms& p = *parms_;
                p.OutputMode = NewMode;
                p.OutputType = NewType;
                p.OutputFormat = NewFormat;
                p.OutputPath = NewPath;
                p.OutputPrinter = NewPrinter;
                p.OutputFile = NewFile;
                p.OutputFileMode = NewFileMode;
                p.OutputFileOwn = NewOwn;
            }
            // Also stops ShowParms from opening the window when the end comes before it was shown.
            ended_ = true;
            window_.Hide();
            return;
        } else if (step == u"OffLimits") {
            // The first visit comes straight from FileSelect with -1 and shows the page. A later
            // click on its button closes the wizard.
            if (Index < 0) {
                if (OffLimits(step, Index) != 0)
                    HideWizard();
            } else {
                ended_ = true;
                window_.Hide();
            }
            return;
        } else if (step == u"BACK") {
            // FileCheck asks for this when it refuses a name.
            BackCommand();
            return;
        } else {
            return;
        }
        if (r != 0)
            HideWizard();
    } while (!step.isEmpty());
}

void PrintFrm::BackCommand() {
    // Two names are dropped because Selection runs the step after the one on top. From
    // "Support;OutList;StartWiz;" the first drop leaves "OutList;StartWiz;", the second
    // "StartWiz;", and Selection(-1) then shows OutList again. If nothing is left after the first
    // drop, the reader was on the first page, and the wizard ends with 1.
    History = DropEntry(History);
    if (!History.contains(u';')) {
        Result = 1;
        ended_ = true;
        window_.Hide();
        return;
    }
    History = DropEntry(History);
    Selection(-1);
}

void PrintFrm::Display(const char* Name, qint32 Picture, qint32 Controls, const QString& Caption0,
                       const QString& Caption1, const QString& Message, QString& Step) {
    // Makes this step the one that the next click answers.
    History = QLatin1String(Name) + u';' + History;
    hint_.clear();
    // Steps passed over leave no gap: the picture counts the steps shown, Back included.
    window_.SetPicture(Picture, static_cast<qint32>(History.count(u';')));
    window_.SetTextShown((Controls & UseText) != 0);
    window_.SetListShown((Controls & UseList) != 0);
    if ((Controls & UseSide) == 0)
        SideButtonsClear();
    // BackKey holds for one page: StartWiz sets the closing label, the first page shown uses it,
    // and the line further down resets it. The first page therefore says close even when StartWiz
    // itself asks nothing.
    window_.SetBackCaption(modAppMsg::AppMessage(registry_, BackKey));
    // An empty Step ends the loop in Selection, which then waits for the reader.
    Step.clear();
    // An empty caption hides the first answer, as on pages that have just a Next button.
    window_.SetAnswer(0, Caption0, !Caption0.isEmpty());
    window_.SetAnswer(1, Caption1, true);
    window_.SetMessage(Message);
    BackKey = QLatin1String(kBackButt);
    window_.SetDefaultButton(PrintFrmPort::DefaultButton::Answer1);
}

// --- Choice steps and summary ---------------------------------------------------------------

qint16 PrintFrm::StartWiz(QString& Step, qint32& Index) {
    Step = QStringLiteral("StartWiz");
    // Set even if nothing is asked, because Selection looks up the tag for the Index that this
    // step fills in itself.
    Tags[0] = 0;
    Tags[1] = 2;
    BackKey = QLatin1String(kCloseButt);
    // A run configured for one kind answers itself; the question comes up when both keys and
    // records are allowed.
    switch (parms_->OutputMode & 0xFF) {
        case qlcPrintParms::ModeKeys:
            Index = 0;
            break;
        case qlcPrintParms::ModeRecords:
            Index = 1;
            break;
        case qlcPrintParms::ModeKeysOrRecords:
            Display("StartWiz", kPicStart, UseNone, Msg("9386=EXP LISTBUTT LAB"),
                    Msg("14118=EXP RECBUTT LAB"),
                    Msg("62224=EXP LSTVSRECORD MSG") + kCrLf + Msg(kSelectionMsg), Step);
            break;
        default:
            break;
    }
    return 0;
}

qint16 PrintFrm::OutList(QString& Step, qint32& Index) {
    Step = QStringLiteral("OutList");
    Tags[0] = 0;
    Tags[1] = qlcPrintParms::ModeSelected;
    const qint32 kind = parms_->OutputMode & 0xFF;
    // The choice between all and selected items is offered when the 0x1000 flag allows it;
    // otherwise Index 0 takes all items.
    if (kind <= qlcPrintParms::ModeKeysOrRecords && (parms_->OutputMode & 0x1000) != 0)
        Display("OutList", kPicOutList, UseNone, Msg("27884=EXP ALLBUTT LAB"),
                Msg("53085=EXP SELECTEDBUTT LAB"),
                Msg("63131=EXP ALLVSSELECT MSG") + kCrLf + Msg(kSelectionMsg), Step);
    else
        Index = 0;
    return 0;
}

qint16 PrintFrm::Support(QString& Step, qint32& Index) {
    Step = QStringLiteral("Support");
    Tags[0] = qlcPrintParms::TypePrinter;
    Tags[1] = qlcPrintParms::TypeFile;
    // A fixed output type is its own answer; when both are allowed, the reader decides.
    if (parms_->OutputType == qlcPrintParms::TypePrinter)
        Index = 0;
    else if (parms_->OutputType == qlcPrintParms::TypeFile)
        Index = 1;
    else
        Display("Support", kPicSupport, UseNone, Msg("20677=EXP PRNBUTT LAB"),
                Msg("52167=EXP DISKBUTT LAB"),
                Msg("59080=EXP DISKVSPRN MSG") + kCrLf + Msg(kSelectionMsg), Step);
    return 0;
}

qint16 PrintFrm::RecordFormat(QString& Step, qint32& Index) {
    Step = QStringLiteral("RecordFormat");
    Index = 0;
    // Keys have no format. The Index of 0 tells Selection not to read the list, which may hold
    // rows from another step.
    if ((NewMode & 0xFF) != qlcPrintParms::ModeRecords)
        return 0;
    window_.ListClear();
    const QStringList entries = parms_->OutputFormats.split(u'\t');
    qint32 listed = 0;
    qint32 only = 0;
    // Entries come in threes: shown name, number, and a mask of the output types the format suits.
    // An incomplete group at the end is ignored: 7 fields give the groups at 0 and 3, and 6 is not
    // read.
    for (qsizetype i = 0; i + 2 < entries.size(); i += 3) {
        const qint32 number = entries.at(i + 1).toInt();
        const qint32 mask = entries.at(i + 2).toInt();
        if ((mask & NewType) == 0)
            continue;
        window_.ListAdd(entries.at(i), number);
        // Rows are counted in listed, not by i, because formats that do not suit the chosen output
        // get no row.
        if (number == NewFormat)
            window_.ListSetChecked(listed, true);
        only = number;
        ++listed;
    }
    // A single format is taken without asking. NewFormat is set here because Selection does not
    // read it for Index 0.
    if (listed == 1) {
        window_.ListSetChecked(0, true);
        NewFormat = static_cast<qint16>(only);
        return 0;
    }
    Display("RecordFormat", kPicFormat, UseList, {}, Msg(kNextButt),
            Msg("24909=EXP RECFMT MSG") + kCrLf + Msg(kNextMsg), Step);
    return 0;
}

qint16 PrintFrm::OwnSelect(QString& Step, qint32& Index) {
    Step = QStringLiteral("OwnSelect");
    // The answer used when the question is not asked, as for keys.
    Index = 1;
    Tags[0] = 0;
    Tags[1] = 1;
    if ((NewMode & 0xFF) == qlcPrintParms::ModeRecords) {
        // Bit 2 says whether the reader may choose; it is taken out so that it does not travel on
        // as part of the answer.
        NewOwn = static_cast<qint16>(parms_->OutputFileOwn & ~2);
        const qint16 own =
            NewType == qlcPrintParms::TypeFile ? parms_->OutputFileOwn : parms_->OutputPrnOwn;
        if ((own & 2) != 0)
            Display("OwnSelect", kPicOwn, UseNone, Msg("4962=EXP YESOWN LAB"),
                    Msg("53832=EXP NOOWN LAB"),
                    Msg("48301=EXP OWNSEL MSG") + kCrLf + Msg(kSelectionMsg), Step);
    }
    return 0;
}

qint16 PrintFrm::Finish(QString& Step, qint32&) {
    Step = QStringLiteral("Finish");
    Display("Finish", kPicFinish, UseNone, Msg(kCloseButt), Msg("22079=EXP ENDBUTT LAB"),
            Msg("58182=EXP DONE MSG"), Step);
    // After Display, for the page on show. Selection clears this text at its start, so it does not
    // remain on other pages.
    ShowSummary();
    return 0;
}

void PrintFrm::ShowSummary() {
    // The set-up told in the reader's words: the printer as the device list names it (the
    // configuration's "DEFAULT" is the system's default printer, told by its name), its font, or
    // the file.
    QString text;
    if (NewType == qlcPrintParms::TypePrinter) {
        QStringList shown;
        QStringList values;
        Utility::SplitPairs(parms_->OutputPrinter, shown, values);
        // NewPrinter holds the value, such as a port, while the reader knows the name, so the pair
        // is looked up again. A value that is not in the list is shown as it stands.
        const qsizetype at = values.indexOf(NewPrinter);
        QString printer = at >= 0 && !shown.at(at).isEmpty() ? shown.at(at) : NewPrinter;
        if (printer.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0)
            printer = !defaultPrinter_.isEmpty()
                          ? defaultPrinter_
                          : QCoreApplication::translate("PrintFrm", "la stampante predefinita");
        text = QCoreApplication::translate("PrintFrm", "Stampante: %1").arg(printer);
        if (parms_->OutputFont) {
            text += QStringLiteral("\n") +
                    QCoreApplication::translate("PrintFrm", "Carattere: %1, %2 punti")
                        .arg(parms_->OutputFont->Name,
                             QLocale::system().toString(parms_->OutputFont->Size, 'g', 7));
        }
    } else {
        // The file "Fine" will write, as it will be written.
        text = QCoreApplication::translate("PrintFrm", "File: %1")
                   .arg(Utility::AddBackslash(NewPath) + NewFile);
    }
    window_.SetInfo(text, true);
}

// --- Device, file and limit steps -----------------------------------------------------------

qint16 PrintFrm::ListChoice(const QString& PairList, QString& Value) {
    // Returns the ticked row and puts its value into Value, or beeps and returns -1 if none is
    // ticked. An empty list counts as answered, with 0, and leaves Value alone. Rows are matched
    // by position, so PairList must be the same string that DeviceSelect filled the list from.
    const qint32 n = window_.ListCount();
    if (n == 0)
        return 0;
    for (qint32 i = 0; i < n; ++i) {
        if (window_.ListChecked(i)) {
            QStringList shown;
            QStringList values;
            Utility::SplitPairs(PairList, shown, values);
            Value = values.value(i);
            return static_cast<qint16>(i);
        }
    }
    window_.Beep();
    return -1;
}

qint16 PrintFrm::DeviceSelect(QString& Step, qint32& Index) {
    Step = QStringLiteral("DeviceSelect");
    Index = 0;
    const bool toFile = NewType == qlcPrintParms::TypeFile;
    // Folders and printers use the same pair format, so one page serves both.
    const QString& list = toFile ? parms_->OutputPath : parms_->OutputPrinter;
    const QString& current = toFile ? NewPath : NewPrinter;
    window_.ListClear();
    QStringList shown;
    QStringList values;
    Utility::SplitPairs(list, shown, values);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        window_.ListAdd(shown.at(i), static_cast<qint32>(i));
        // Ticks the earlier choice again when the reader comes back to this page.
        if (values.at(i) == current)
            window_.ListSetChecked(static_cast<qint32>(i), true);
    }
    const qint16 prnOwn = parms_->OutputPrnOwn;
    if (shown.isEmpty())
        return 0;
    // A single entry is ticked even if the page is passed over, because DeviceAnswer reads the
    // list either way. For a printer the page still appears when it has a dialog button to offer.
    if (shown.size() == 1) {
        window_.ListSetChecked(0, true);
        if (!(NewType == qlcPrintParms::TypePrinter && (prnOwn & (8 | 4)) != 0))
            return 0;
    }
    SideTags[0].clear();
    SideTags[1].clear();
    // Fills the side buttons from the first one on: with 8 + 4 they are PRINTER and FONT, with 4
    // alone FONT takes the first place.
    qint32 free = 0;
    if ((prnOwn & 8) != 0)
        SideTags[free++] = QStringLiteral("PRINTER");
    if ((prnOwn & 4) != 0)
        SideTags[free++] = QStringLiteral("FONT");
    window_.SetSideButton(0, SideTags[0]);
    window_.SetSideButton(1, SideTags[1]);
    Display("DeviceSelect", kPicDevice, UseList | UseSide, {}, Msg(kNextButt),
            Msg("62831=EXP DEVICE MSG") + kCrLf + Msg(kNextMsg), Step);
    return 0;
}

bool PrintFrm::DeviceAnswer() {
    if (NewType == qlcPrintParms::TypeFile) {
        if (ListChoice(parms_->OutputPath, NewPath) < 0)
            return false;
        // A dot marks a value that holds a file name besides the folder. A plain name is fixed and
        // FileSelect will not ask for one; a name that starts with a star gives just the
        // extension, and the reader types the rest.
        if (NewPath.contains(u'.')) {
            parms_->OutputFile = Utility::PathFileName(NewPath);
            NewPath = Utility::PathDrive(NewPath) + Utility::PathDirectory(NewPath);
            if (parms_->OutputFile.startsWith(u'*')) {
                ForcedExt = Utility::PathExtension(parms_->OutputFile);
                parms_->OutputFile.clear();
            }
        } else {
            // Wipes what an earlier choice left behind, in case the reader went back and took
            // another folder.
            parms_->OutputFile.clear();
            ForcedExt.clear();
        }
        return true;
    }
    return ListChoice(parms_->OutputPrinter, NewPrinter) >= 0;
}

qint16 PrintFrm::FileSelect(QString& Step, qint32& Index) {
    Step = QStringLiteral("FileSelect");
    // Done even if the page is not shown, because FileAnswer takes the name from the text box.
    window_.SetText(parms_->OutputFile);
    const bool records = (NewMode & 0xFF) == qlcPrintParms::ModeRecords;
    const bool toFile = NewType == qlcPrintParms::TypeFile;
    const qint32 limit = records
                             ? (toFile ? parms_->OutputFileMaxRecs : parms_->OutputPrnMaxRecs)
                             : (toFile ? parms_->OutputFileMaxItems : parms_->OutputPrnMaxItems);
    const qint32 count =
        (NewMode & qlcPrintParms::ModeSelected) != 0 ? parms_->OutputSelItems : parms_->OutputItems;
    // A count equal to the limit still passes: with a limit of 100, 100 items go on and 101 do
    // not. Step stays filled, so the loop in Selection goes straight to the page that says so.
    if (count > limit) {
        Step = QStringLiteral("OffLimits");
        Index = -1;
        return 0;
    }
    if (!toFile || !parms_->OutputFile.isEmpty())
        return 0;
    // Brings back the name typed before, so that a refused one can be corrected.
    window_.SetText(NewFile);
    // The save dialog is offered when no folder is configured; otherwise the reader just types a
    // name.
    SideTags[0] = parms_->OutputPath.isEmpty() ? QStringLiteral("OPEN") : QString();
    SideTags[1].clear();
    window_.SetSideButton(0, SideTags[0]);
    window_.SetSideButton(1, {});
    // The reason a name was refused stands on a line of its own above the question.
    const QString error = FileError.isEmpty() ? QString() : FileError + kCrLf;
    FileError.clear();
    const QString message = Msg("62580=EXP FILENAME MSG") + kCrLf + Msg(kNextMsg);
    Display("FileSelect", kPicFileName, UseText | UseSide, {}, Msg(kNextButt), error + message,
            Step);
    // Must follow Display, which clears hint_. The text is read back from the box, for
    // Text1_Change to compare with.
    hint_ = error;
    hintFor_ = window_.Text();
    hintless_ = message;
    return 0;
}

void PrintFrm::Text1_Change() {
    // The hint told of the name then in the box: once the reader has typed another (blanks are
    // no name), it would tell of something no longer there.
    if (hint_.isEmpty() || window_.Text().trimmed() == hintFor_.trimmed())
        return;
    // With the hint gone, later changes return at the first test and the message is set just once.
    hint_.clear();
    window_.SetMessage(hintless_);
}

void PrintFrm::FileAnswer() {
    const QString text = window_.Text();
    if (parms_->OutputPath.isEmpty()) {
        NewPath = Utility::PathDrive(text) + Utility::PathDirectory(text);
        NewFile = Utility::PathFileName(text);
    } else if (!ForcedExt.isEmpty()) {
        // Only a name: what the reader types never leaves the configured folder.
        QString name = Utility::PathFileName(text.trimmed());
        // Cuts at the first dot, not the last: "a.b.c" becomes "a" before the forced extension is
        // added.
        const qsizetype dot = name.indexOf(u'.');
        if (dot >= 0)
            name = name.left(dot);
        NewFile = name + ForcedExt;
    } else {
        NewFile = Utility::PathFileName(text.trimmed());
    }
    // The export writes a page: a name typed without an extension gets the page's own, so the
    // file opens as what it is.
    // Not to what is no plain name: ".." must stay refused, not become "...htm".
    if (!NewFile.isEmpty() && Utility::IsPlainFileName(NewFile) &&
        Utility::PathExtension(NewFile).isEmpty())
        NewFile += kPageExtension;
}

qint16 PrintFrm::FileCheck(QString& Step, qint32& Index) {
    Step = QStringLiteral("FileCheck");
    // These are the values of OutputFileMode: 2 appends and 1 overwrites. Export tests the 2 as a
    // bit.
    Tags[0] = 2;
    Tags[1] = 1;
    if (NewType != qlcPrintParms::TypeFile)
        return 0;
    // A mode fixed by the configuration answers for the reader, and the file is not looked at.
    if (parms_->OutputFileMode == 2) {
        Index = 0;
        return 0;
    }
    if (parms_->OutputFileMode == 1) {
        Index = 1;
        return 0;
    }
    const QString full = Utility::AddBackslash(NewPath) + NewFile;
    // Only a plain file name names an output file: "..", "." or a folder's name do not.
    bool bad = full.isEmpty() || !Utility::IsPlainFileName(NewFile);
    if (!bad) {
        qint32 attributes = 0;
        const qint32 test = Utility::FileTest(full, &attributes);
        if (test == Utility::FileMissing) {
            // There is nothing to append to or overwrite, so the file is simply written anew.
            Index = 1;
            return 0;
        }
        bad = test == Utility::FileBadName || (attributes & Utility::AttrDirectory) != 0;
    }
    if (bad) {
        // This step was not shown, so its name is added for BackCommand to drop. The second drop
        // then takes off the step before it, normally FileSelect, which is shown again with
        // FileError above the question.
        History = QStringLiteral("FileCheck;") + History;
        // No name at all is told as such: the reader has only to type one.
        FileError =
            NewFile.trimmed().isEmpty()
                ? QCoreApplication::translate("PrintFrm", "Manca il nome del file: scriverne uno.")
                : Msg("39083=EXP BADFILE MSG");
        Step = QStringLiteral("BACK");
        Index = -1;
        return 0;
    }
    Display("FileCheck", kPicFileCheck, UseNone, Msg("57696=EXP APPEND LAB"),
            Msg("11744=EXP OVERWRITE LAB"),
            Utility::FormatMessage(Msg("20258=EXP APPENDVSOVERWRITE MSG"), NewFile) + kCrLf +
                Msg(kSelectionMsg),
            Step);
    // After Display, which makes the second answer the default. Here that would overwrite the
    // file, so the Enter key is moved to appending.
    window_.SetDefaultButton(PrintFrmPort::DefaultButton::Answer0);
    return 0;
}

// Tags and captions go together, because Command2_Click acts on the tag.
void PrintFrm::SideButtonsClear() {
    SideTags[0].clear();
    SideTags[1].clear();
    window_.SetSideButton(0, {});
    window_.SetSideButton(1, {});
}

qint16 PrintFrm::OffLimits(QString& Step, qint32&) {
    // Sets the page up by itself instead of through Display: it has no picture or step count, and
    // its default button is Back.
    window_.SetPicture(0, 0);
    window_.SetTextShown(false);
    window_.SetListShown(false);
    SideButtonsClear();
    window_.SetBackCaption(modAppMsg::AppMessage(registry_, BackKey));
    Step.clear();
    window_.SetAnswer(0, {}, false);
    window_.SetAnswer(1, Msg(kCloseButt), true);
    window_.SetMessage(Msg("32547=EXP MAXITEMS MSG"));
    BackKey = QLatin1String(kBackButt);
    window_.SetDefaultButton(PrintFrmPort::DefaultButton::Back);
    // Lets the next click find the OffLimits branch in Selection, and gives Back a name to drop.
    History = QStringLiteral("OffLimits;") + History;
    return 0;
}

void PrintFrm::Command2_Click(qint32 Index) {
    // Index is used on the two-element SideTags, so it is checked first.
    if (Index < 0 || Index > 1 || parms_ == nullptr)
        return;
    const QString& tag = SideTags[Index];
    if (tag == u"OPEN") {
        // The profile lets the reader pick the folder: one of the reader's own, not the program's.
        QString file;
        const QString language = registry_ != nullptr ? registry_->User().LanguageCode : QString();
        // A chosen file goes into the text box, and FileAnswer later splits it into folder and
        // name as if it had been typed.
        if (window_.SaveDialog(file, {QDir::homePath()}, language))
            window_.SetText(file);
    } else if (tag == u"PRINTER") {
        (void)window_.PrinterDialog();
    } else if (tag == u"FONT" && parms_->OutputFont) {
        // The dialog works on a copy, so a cancelled one leaves the output font as it was.
        ExportFont font = *parms_->OutputFont;
        if (window_.FontDialog(font))
            *parms_->OutputFont = font;
    }
}
