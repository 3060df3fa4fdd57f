#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

#include "client/query/QueryArgRecord.h"

namespace KxRegSvr {
class QueryForm;
}

// The query-form string: the form's name, then "&"-separated items "CODErr=value" for the rows of
// a query page (BL connector, FD field, CP comparison, DE/BE/LI combo-box state, FV value, ST/MT
// truncation) and at most one "SETSEL=operation". The page reader composes it from a snapshot of
// the loaded page; the query execution parses it into rows.

// One element of the query page, as the page's snapshot script reads it.
struct QueryFormElement final {
    bool HasValue = false;  // the element has a value property (a form element has none)
    QString Value;          // of a list: the value of its first selected option, "" when none is
    QString Id;
    bool Checked = false;
    // A combo-box control (an id beginning with "KXCB").
    bool DropEnabled = false;
    bool BrowseEnabled = false;
    QString ItemData;  // the code of the chosen entry
    QString Text;      // the typed text
    qint32 ListIndex = 0;
    QString Chosen;  // the caption of the chosen menu item; "" when none is chosen
};

// The elements of a loaded page that the query-form string reads, by name or id.
class QueryFormSnapshot final {
public:
    // The JavaScript that, run in a page's main world, returns the page's snapshot as an object.
    static const QString& Script();
    // Reads what Script returned; a value that is no snapshot gives an empty one.
    static QueryFormSnapshot FromJson(const QJsonObject& object);

    // Adds an element under `name` (compared without case), after those of the same name.
    void Add(const QString& name, const QueryFormElement& element);
    // The elements of `name`, in page order; null when the page has none.
    const QList<QueryFormElement>* Find(const QString& name) const;

    QString Url;  // the page the snapshot was taken of

private:
    QHash<QString, QList<QueryFormElement>> elements_;
};

namespace QueryFormString {

// A page script's expression for the query page's element that holds the form's name, "QRYEXE"
// (by name, else by id); undefined when the page has none.
inline constexpr char kNameElementScript[] =
    "(document.getElementsByName('QRYEXE')[0]||document.getElementById('QRYEXE'))";

// The query-form escape of a value: each "%" becomes "%25", then each "&" "%26".
QString Escape(const QString& value);

// What Compose made of a page.
struct Composed final {
    QString Text;        // the query-form string
    bool Quit = false;   // quiet mode on a page that is no query page: nothing to save
    QString NameToPage;  // not empty: the form name the page's QRYEXE must be given
};

// The position of a field text in a query form; -1 with the error recorded.
using FieldOrdinal = std::function<qint32(const QString& formName, const QString& fieldText)>;
// Writes a trace line ("QES:...") to the debug log when it is on.
using Trace = std::function<void(const QString& line)>;

// Composes the string from a page snapshot. `FrameArg` is the top frame's argument, used when
// the page names no form ("" or "?"). In quiet mode a page without QRYEXE is no failure but
// Quit. True on failure (a row that has its connector but lacks FD, CP, FV or both ST and MT;
// QRYEXE missing outside quiet mode), recorded under "MainFrm.QueryExecuteScript", traced
// "QES:ERR"; a negative field ordinal fails without a second record.
[[nodiscard]] bool Compose(const QueryFormSnapshot& Page, bool Quiet, const QString& FrameArg,
                           const FieldOrdinal& Ordinal, const Trace& TraceLine, Composed& Out);

// The first row of `Page` that holds a value while its field list names no field (a page not
// filled in yet has empty lists); 0 when none does.
[[nodiscard]] qint32 ValueWithoutField(const QueryFormSnapshot& Page);

// The highest row a string may name: more than any page offers, few enough that the rows of a
// string stay small whatever number it names.
inline constexpr qint32 kRowsMost = 999;

// What Parse made of a string.
struct Parsed final {
    QString FormName;
    QueryArgs Records{1};  // 0 to the highest row named; entry 0 stays empty
    bool ComboFlag = false;
    bool ValueFlag = false;  // some FV value is not blank
    qint32 SetOp = 0;        // SETSEL: 0 none, 1 AND, 2 OR, 3 XOR, 4 EXCL, 5 NOT
    bool AnyRow() const { return Records.size() > 1; }
};

// Splits off the form name (before the first "&"). True (error 20000 "Errore di sintassi nella
// query.", recorded under "MainFrm.QueryExecute") when the string has no "&".
[[nodiscard]] bool SplitName(const QString& Text, QString& FormName, QString& Items);

// Reads the items after the name into `Out`. Values pass through `Expand` (the escapes undone);
// FD takes the index names of `Form`'s field at that position. True on failure (an item without
// "=", a BL value other than "AND" or "OR", an FD naming no field, a row above kRowsMost: error
// 20000), recorded under "MainFrm.QueryExecute".
[[nodiscard]] bool Parse(const QString& Items, const KxRegSvr::QueryForm& Form,
                         const std::function<void(QString&)>& Expand, Parsed& Out);

// The rows of `Page` the search runs: those that name a field (a row whose list offered none is
// no term). When a row is left out, the first row kept takes the first row's connector, OR.
[[nodiscard]] QueryArgs RowsWithField(const QueryArgs& Page);

// The rows of `Page` as the reader left them, with what the search gave back for the rows it ran
// (`Ran`, RowsWithField's rows as the search handed them back: a row cut into words is a group
// whose later rows are chained): each row without a field in its place, each row that ran with
// its page connector. `Ran` itself when no row was left out.
[[nodiscard]] QueryArgs RowsAsLeft(const QueryArgs& Page, const QueryArgs& Ran);

}  // namespace QueryFormString
