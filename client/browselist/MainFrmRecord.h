#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "client/navigation/ActionRecord.h"

class MainFrm;
class qlcRecord;

namespace KxRegSvr {
class Registry;
class TableDef;
}  // namespace KxRegSvr

// The main window's record view: one record of the top frame's record set written as a page
// and shown in the main pane, paged through its set, shown in another display format, selected
// for printing and export, and followed along its links to related records. It always works on
// the record set of the top navigation frame of `frm`. Boolean results are failure flags (true =
// failed, the reason recorded under "MainFrm.<procedure>"); whole-number results are 0 done and
// -1 failed.
class MainFrmRecord final {
public:
    explicit MainFrmRecord(MainFrm& frm) : frm_(frm) {}

    // --- Opening and selection ----------------------------------------------------------------

    // The RECORD action: a new frame (unless a replay) over table Rec.ActionArg restricted to
    // Rec.TidFile, showing record Rec.KeyNo; a replay restores the frame's set and shows its
    // stored page again. A failure after the push leaves the frame on the stack.
    [[nodiscard]] qint32 OpenRecord(ActionRecord& Rec);
    // Selects (1), deselects (2) or toggles (any other mode) the record shown, and redraws the
    // record panel.
    [[nodiscard]] bool RecordSelect(qint32 Mode);

    // --- Paging, display and format -----------------------------------------------------------

    // The next (> 0) or previous (< 0) record of the set, written and shown; nothing when the
    // set ends there.
    [[nodiscard]] bool RecordMove(qint32 Direction);
    // Writes the current record's page (no `FileName`) in format `Format` (0: the set's own) or
    // registers the page `FileName` already written with `LoanFile` beside it, then shows it in
    // the main pane, at RecordAnchor when one is pending (which it then clears).
    [[nodiscard]] qint32 RecordDisplay(qlcRecord& Rec, qint32 Flags,
                                       const std::optional<QString>& FileName, qint32& Format,
                                       const QString& DbName, const QString& LoanFile);
    // Shows the record set `Rec` (null: the top frame's) in display format `Format`; without
    // one (or a negative one) the reader picks it through the format chooser and the record is
    // shown again in it. Nothing with fewer than two formats to choose from.
    [[nodiscard]] bool RecordFormat(std::optional<qint32> Format, qlcRecord* Rec);
    // Status panel 3: the selection box of the record shown; panel 2: its position ("RECPANEL").
    [[nodiscard]] bool RecordRefreshPanel();
    // After LANG: the record shown written again from the new language's template, with its
    // status panel and tips page. True on failure.
    [[nodiscard]] bool RecordLanguageShow();
    // "NEXTREC" and "PREVREC" on while the set goes on in their direction.
    [[nodiscard]] bool RecordScrollButtState(qlcRecord& Rec);

    // The format chooser's entries for table `Table` in `Language`: each display format (output
    // type bit 1) with a caption there, numbered from 1, tagged with its format number and
    // marked when it is `Current`. `Formats` gets the format number of each entry in order.
    static QString FormatChoiceList(const KxRegSvr::Registry& Registry,
                                    const KxRegSvr::TableDef& Table, const QString& Language,
                                    qint32 Current, QList<qint32>& Formats);

    // --- Links --------------------------------------------------------------------------------

    // The LINK action: the value of field Rec.ActionArg (its position, then "#" and an anchor)
    // sought in the field's link browse; the records sharing it open above an intermediate
    // frame that Back passes over. A value that leads nowhere else is reported in the record
    // view's status bar (its link stays), and the record view comes back at the anchor.
    [[nodiscard]] bool RecordLink(ActionRecord& Rec);
    // Cuts the first link to field `Position` ("<A HREF="DVQ:LINK=n" ... > ... </A>", tags
    // without regard to case, the number ending there) out of `Page`, keeping the link's text:
    // the first whose address is that, among the links a browser finds (LinkTags), its tag and
    // the next link end; a "<" just before either tag is written "&lt;". False when the page
    // holds no such whole link (the page is then unchanged).
    static bool LinkRemove(QByteArray& Page, qint32 Position);

    // --- Commands -----------------------------------------------------------------------------

    // The record view's command table.
    [[nodiscard]] qint16 ExecuteCmdRecord(const QString& Cmd, const QString& Arg,
                                          bool FromKeyboard);
    // HELP: the record table's help page (its loan help while the availability is shown), in
    // the compiled help, or the tips pane the reader hid, or a new help view above the record
    // set, which is saved first.
    [[nodiscard]] bool RecordHelp();
    // INFO: the product-information page `Arg` as a help view above the saved record set, or
    // the product-information box when no such page is configured.
    [[nodiscard]] bool RecordProductInfo(const QString& Arg);
    // POPUP: the view pop-up menu; the entry chosen runs through this table.
    [[nodiscard]] bool RecordPopup();

    // The top frame's record set; null (error recorded under `procedure`) when there is none.
    qlcRecord* TopRecord(const char* procedure);

private:
    // Saves the top frame's record set to its temporary files before another view opens above.
    bool parkRecord(const char* procedure);
    // Tells the reader why a link leads nowhere: a box, or the record view's own message.
    void linkReport(qint32 LinkFlags, const QString& Message);
    // Takes the dead link to field `Position` off the record page `PageFile`, keeping its text;
    // a page that cannot be read or written is left as it is.
    void linkCut(const QString& PageFile, qint32 Position);

    MainFrm& frm_;
};
