/*
 * Supplies the data and scripts that fill a query page, and builds the body of the result page.
 * FieldOptions makes the entries that the completion script's function adds to the field lists,
 * while RestoreRows turns stored records into the rows that the restore script's function puts
 * back. Both scripts are function expressions for the caller to apply to its arguments. Restoring
 * selects among options already in the lists, so the lists have to be filled first. For results,
 * SourceBody cuts the body out of a page and ResultBody expands the row template in a body, once
 * for each record that has a value.
 */
#include "client/mainwindow/QueryPageFill.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>

#include "client/database/CatalogErrors.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/navigation/NavigationErrors.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"

namespace {

const QString kResultSource = QStringLiteral("MainFrm.QueryResultCompleteHtml");
constexpr qint32 kErrFillNoTemplate = 20024;
constexpr qint32 kErrValue = 20000;
constexpr qint32 kHiddenField = 2;

// Fills each "FD" list of rows 1, 2, … with the options and selects each row's default field
// (the last that names the row), else the list's first option.
const QString kCompletionScript = QStringLiteral(R"JS(
(function (fields) {
  var find = function (n) { return document.getElementsByName(n)[0] || document.getElementById(n); };
  var row = 1;
  for (;; ++row) {
    var list = find('FD' + (row < 10 ? '0' : '') + row);
    if (!list || list.options === undefined) break;
    var chosen = -1;
    for (var k = 0; k < fields.length; ++k) {
      var o = document.createElement('option');
      o.value = fields[k].value;
      o.text = fields[k].text;
      o.setAttribute('browse', fields[k].browse);
      list.add(o);
      if (fields[k].defaultRow === row) chosen = list.options.length - 1;
    }
    if (chosen >= 0) list.selectedIndex = chosen;
    else if (list.options.length) list.selectedIndex = 0;
  }
  if (window.__qroveFormPush) window.__qroveFormPush();
  return row - 1;
})
)JS");

// Refills the rows, then puts a captured text into its element; a missing row element ends it
// with that element's name. An option of no value (a page's own "any field") stands for a row
// that names no field, as the search reads it.
const QString kRestoreScript = QStringLiteral(R"JS(
(function (rows, names, combo, capture) {
  var all = function (n) { return document.getElementsByName(n); };
  var find = function (n) { return all(n)[0] || document.getElementById(n); };
  for (var i = 0; i < rows.length; ++i) {
    var r = rows[i], nn = (r.row < 10 ? '0' : '') + r.row;
    if (r.row > 1) {
      var pair = all('BL' + nn);
      if (pair.length < 2) return 'BL' + nn;
      if (pair[0].value === r.connector) pair[0].checked = true; else pair[1].checked = true;
    }
    var fd = find('FD' + nn);
    if (!fd || fd.options === undefined) return 'FD' + nn;
    for (var k = 0; k < fd.options.length; ++k) {
      var v = fd.options[k].value, n = Number(v), ord = -1;
      if (v === '') ord = 0;
      else if (!isNaN(n)) ord = Math.round(n);
      else ord = names.indexOf(v) + 1 || -1;
      if (ord === r.fieldNo) {
        fd.selectedIndex = k;
        try { if (fd.onchange) fd.onchange(); } catch (e) {}
        break;
      }
    }
    var cp = find('CP' + nn);
    if (!cp || cp.options === undefined) return 'CP' + nn;
    for (var c = 0; c < cp.options.length; ++c)
      if (Number(cp.options[c].value) === r.cmp) { cp.selectedIndex = c; break; }
    var fv = find('FV' + nn);
    if (!fv) return 'FV' + nn;
    if (combo) {
      if (fv.DropEnabled === undefined) return 'FV' + nn;
      if (fv.DropEnabled && r.listIndex >= 0) fv.ListIndex = r.listIndex; else fv.Text = r.value;
    } else {
      fv.value = r.value;
    }
    var st = find('ST' + nn), mt = find('MT' + nn);
    if (st) st.checked = r.trunc !== 0;
    else if (mt) mt.checked = (Math.abs(r.trunc) ^ 1) !== 0;
    else return 'ST' + nn;
  }
  if (capture && capture.value !== '') {
    try {
      var target = find(capture.name);
      if (target) target.value = capture.value;
    } catch (e) {}
  }
  if (window.__qroveFormPush) window.__qroveFormPush();
  return '';
})
)JS");

// Every occurrence of `marker`, without regard to case.
void replaceAll(QString& text, const QString& marker, const QString& value) {
    text.replace(marker, value, Qt::CaseInsensitive);
}

}  // namespace

namespace QueryPageFill {

// The member names written here are the ones the completion script reads, so a change on one side
// needs the same change on the other.
QJsonArray FieldOptions(const KxRegSvr::QueryForm& Form, const KxRegSvr::Registry& Registry,
                        const QString& Language) {
    QJsonArray options;
    for (qint32 k = 1; k <= Form.Fields.Count(); ++k) {
        // Positions run from 1 to Count, so the item exists and is used without a null test.
        const KxRegSvr::QueryField& field = **Form.Fields.Item(k);
        if ((field.Flags & kHiddenField) != 0)
            continue;
        // A field without a name is known by its position, and skipped hidden fields still count:
        // if field 1 is hidden and field 2 has no name, the option's value is "2". That is the
        // position the restore script compares with a record's field number.
        options.append(QJsonObject{
            {QStringLiteral("value"), field.Name.isEmpty() ? QString::number(k) : field.Name},
            {QStringLiteral("text"), Registry.LocalizedText(field.Captions, Language)},
            {QStringLiteral("browse"), field.BrowseName},
            {QStringLiteral("defaultRow"), field.DefaultRow}});
    }
    return options;
}

const QString& CompletionScript() {
    return kCompletionScript;
}

// Folds a record and the chained records after it into one page row, joining their values as text.
// "rosso" followed by a chained AND record "vino" gives the single value "rosso && vino". Field,
// comparison, truncation and list index are those of the group's first record.
QJsonArray RestoreRows(const QueryArgs& Records, const std::function<void()>& Beep) {
    QJsonArray rows;
    QJsonObject current;
    QString text;
    // The value is put in last because it grows while chained records are read. Before the first
    // row `current` is empty and nothing is added.
    const auto flush = [&] {
        if (!current.isEmpty()) {
            current[QStringLiteral("value")] = text;
            rows.append(current);
        }
    };
    for (qint32 i = 1; i <= QueryArgCount(Records); ++i) {
        const QueryArgRecord& r = Records[static_cast<size_t>(i)];
        const QString value = KxRtxOle::Utility::TextToNul(r.Value);
        // The first record opens a row even when it is marked as chained, since there is no row
        // yet for it to join.
        if (r.Chained == 0 || current.isEmpty()) {
            flush();
            // The number counts page rows, not records: with record 2 chained to record 1, record
            // 3 becomes row 2. It is right only because flush has already added the row before.
            // Any connector other than OR is given as AND.
            current =
                QJsonObject{{QStringLiteral("row"), static_cast<qint32>(rows.size()) + 1},
                            {QStringLiteral("connector"),
                             r.Conj == QueryConjOr ? QStringLiteral("OR") : QStringLiteral("AND")},
                            {QStringLiteral("fieldNo"), r.FieldNo},
                            {QStringLiteral("cmp"), r.Cmp},
                            {QStringLiteral("trunc"), r.Trunc},
                            {QStringLiteral("listIndex"), r.ListIndex}};
            text = value;
            continue;
        }
        // A term the stop words emptied is no term of the row.
        if (value.isEmpty())
            continue;
        // Only AND and OR can be written between the words of a value. A term with another
        // connector is left out, and the beep, if given, tells the reader.
        if (r.Conj != QueryConjAnd && r.Conj != QueryConjOr) {
            if (Beep)
                Beep();
        } else if (text.isEmpty()) {
            // The group's first value was empty, so this term starts the text without a connector
            // in front.
            text = value;
        } else {
            text +=
                (r.Conj == QueryConjAnd ? QStringLiteral(" && ") : QStringLiteral(" || ")) + value;
        }
    }
    // A row is otherwise added when the next one opens, so the last needs this call.
    flush();
    return rows;
}

const QString& RestoreScript() {
    return kRestoreScript;
}

// Takes what lies between the opening and closing body tags, matched without regard to case. A
// page without an opening tag is returned whole.
QString SourceBody(const QString& Page) {
    static const QRegularExpression open(QStringLiteral("<body[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = open.match(Page);
    if (!start.hasMatch())
        return Page;
    const qsizetype from = start.capturedEnd();
    const qsizetype end = Page.indexOf(QLatin1String("</body"), from, Qt::CaseInsensitive);
    // A length of -1 takes everything to the end, which covers a page whose closing tag is
    // missing.
    return Page.mid(from, end < 0 ? -1 : end - from);
}

// Returns true on failure. `Out` is assigned only at the end, so a failure on a later record
// leaves it as it was and no half-built page gets out.
bool ResultBody(const QString& Body, const QueryBackFileData& Data, const KxRegSvr::QueryForm& Form,
                KxRegSvr::Registry& Registry, const QString& Language, QString& Out) {
    const QString open = QStringLiteral("<DVQ@QRYRES>");
    const QString close = QStringLiteral("</DVQ@QRYRES>");
    const qsizetype at = Body.indexOf(open, 0, Qt::CaseInsensitive);
    // The search for the closing marker starts behind the opening one, so a stray closing marker
    // earlier in the body is not matched.
    const qsizetype end = at < 0 ? -1 : Body.indexOf(close, at + open.size(), Qt::CaseInsensitive);
    if (at < 0 || end < 0)
        return NavigationErrors::Fail(kResultSource, kErrFillNoTemplate,
                                      Registry.MessageText(kErrFillNoTemplate));
    // The body falls into three parts: the text before the template, the template itself, repeated
    // for each record shown, and the text after it. The two markers themselves are dropped.
    QString page = Body.left(at);
    const QString row = Body.mid(at + open.size(), end - at - open.size());
    const QString tail = Body.mid(end + close.size());

    // Indexed by a record's comparison code, 0 to 5; the range check further down must run before
    // the lookup.
    static const char* const comparisons[] = {" < ", " <= ", " = ", " >= ", " > ", " < > "};
    bool shown = false;
    for (qint32 i = 1; i <= QueryArgCount(Data.Records); ++i) {
        const QueryArgRecord& r = Data.Records[static_cast<size_t>(i)];
        const QString value = KxRtxOle::Utility::TextToNul(r.Value);
        if (value.isEmpty())
            continue;
        QString connector;
        // The first line shown needs no connector when its code is 1 or less. From then on, and
        // for higher codes, the code must be 1 to 5, because less one it is the index into the
        // tables below.
        if (!shown && r.Conj <= 1) {
            connector = QStringLiteral("&nbsp;");
        } else {
            static const char* const first[] = {"", "", "Da", "Da", "a"};
            static const char* const later[] = {"AND", "OR", "AND Da", "OR Da", "a"};
            if (r.Conj < 1 || r.Conj > 5)
                return NavigationErrors::Fail(
                    kResultSource, kErrValue,
                    QCoreApplication::translate("QueryPageFill", "Operatore %1 della riga %2.")
                        .arg(r.Conj)
                        .arg(i));
            // Code 3 reads "Da" on record 1 and "AND Da" on a later one; code 2 is empty on record
            // 1 and "OR" afterwards.
            connector = QLatin1String(i == 1 ? first[r.Conj - 1] : later[r.Conj - 1]);
        }
        const auto* field = Form.Fields.Item(r.FieldNo);
        if (field == nullptr) {
            return CatalogErrors::FailLibrary(kResultSource);
        }
        if (r.Cmp < 0 || r.Cmp > 5)
            return NavigationErrors::Fail(
                kResultSource, kErrValue,
                QCoreApplication::translate("QueryPageFill", "Confronto %1 della riga %2.")
                    .arg(r.Cmp)
                    .arg(i));
        // Each record starts from a fresh copy of the template, so its markers are still there to
        // be replaced.
        QString line = row;
        replaceAll(line, QStringLiteral("$$DVQ@CNJ$$"), connector);
        replaceAll(line, QStringLiteral("$$DVQ@FLD$$"),
                   Registry.HtmlEscape(Registry.LocalizedText((*field)->Captions, Language)));
        replaceAll(line, QStringLiteral("$$DVQ@CMP$$"),
                   Registry.HtmlEscape(QLatin1String(comparisons[r.Cmp])));
        // Captions, comparison signs and values are escaped because they are text and may hold
        // characters such as "<". The connector and the truncation mark go in as they are, since
        // they can be an HTML entity already.
        replaceAll(line, QStringLiteral("$$DVQ@VAL$$"), Registry.HtmlEscape(value));
        replaceAll(line, QStringLiteral("$$DVQ@STEM$$"),
                   QueryTruncPrefix(r.Trunc) ? QStringLiteral("*") : QStringLiteral("&nbsp;"));
        const QString na = QStringLiteral("n/a");
        // A negative hit count means there is none for this record, and the running total is then
        // not shown either.
        replaceAll(line, QStringLiteral("$$DVQ@RES$$"), r.Hits >= 0 ? QString::number(r.Hits) : na);
        replaceAll(line, QStringLiteral("$$DVQ@SUM$$"),
                   r.Hits >= 0 ? QString::number(r.Total) : na);
        page += line;
        shown = true;
    }
    page += tail;
    // Done once the page is whole, so these two markers are replaced wherever they stand, before,
    // inside or after the rows.
    replaceAll(page, QStringLiteral("$$DVQ@RESULT$$"), QString::number(Data.HitCount));
    // Without hits there is nothing to browse, so the marker is replaced by an empty text.
    replaceAll(page, QStringLiteral("$$DVQ@BROWSENAME$$"),
               Data.HitCount >= 1 ? Registry.HtmlEscape(Data.FormBrowse) : QString());
    Out = page;
    return false;
}

}  // namespace QueryPageFill
