/*
 * Carries the contents of a query page into a single "&"-separated string and back into row
 * records for the search. A snapshot script's result becomes a case-blind table of elements, which
 * Compose walks row by row to write the string; SplitName and then Parse undo that on the
 * execution side. RowsWithField drops the rows that name no field before the search runs, and
 * RowsAsLeft puts them back around the search's answer afterwards. The functions that can fail
 * return true on failure, while the small local readers return false, so the two senses must not
 * be mixed. Errors the local readers raise stay pending until Compose records or clears them.
 */
#include "client/mainwindow/QueryFormString.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

#include "client/database/CatalogErrors.h"
#include "client/navigation/NavigationErrors.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/OutsideNumber.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/QueryForm.h"

namespace {

const QString kScriptSource = QStringLiteral("MainFrm.QueryExecuteScript");
const QString kExecuteSource = QStringLiteral("MainFrm.QueryExecute");
constexpr qint32 kErrFormSyntax = 20000;

// Collects, by name and by id, the elements a query-form string is made of. A list reports the
// value of its first selected option; an element without a value property reports none, so that
// a form element named like a field is no field.
const QString kSnapshotScript = QStringLiteral(R"JS(
(function () {
  var re = /^(QRYEXE|SETSEL|(BL|FD|CP|FV|ST|MT)\d+)$/i;
  var out = { url: String(location.href), elements: [] };
  var all = document.querySelectorAll('[name],[id]');
  for (var i = 0; i < all.length; ++i) {
    var e = all[i], keys = [];
    var n = e.getAttribute('name') || '', d = e.id || '';
    if (n && re.test(n)) keys.push(n);
    if (d && re.test(d) && d.toUpperCase() !== n.toUpperCase()) keys.push(d);
    if (!keys.length) continue;
    var v = { id: d, checked: !!e.checked };
    try {
      if (e.tagName.toUpperCase() === 'SELECT') {
        v.value = '';
        for (var k = 0; k < e.options.length; ++k)
          if (e.options[k].selected) { v.value = String(e.options[k].value); break; }
      } else if (e.value !== undefined && e.value !== null) {
        v.value = String(e.value);
      }
      if (d.slice(0, 4).toUpperCase() === 'KXCB') {
        v.drop = !!e.DropEnabled; v.browse = !!e.BrowseEnabled;
        v.itemData = e.ItemData == null ? '' : String(e.ItemData);
        v.text = e.Text == null ? '' : String(e.Text);
        v.listIndex = Number(e.ListIndex) || 0;
        v.chosen = v.listIndex >= 0 && e.Popup ? String(e.Popup.Caption(v.listIndex)) : '';
      }
    } catch (x) {}
    for (var j = 0; j < keys.length; ++j) out.elements.push({ key: keys[j], element: v });
  }
  return out;
})()
)JS");

// Its result is the caller's own failure result, so a parser can leave with it in one statement.
bool syntaxError() {
    return NavigationErrors::Fail(
        kExecuteSource, kErrFormSyntax,
        QCoreApplication::translate("QueryFormString", "Errore di sintassi nella query."));
}

// The value of a text as a whole number: its leading number rounded half to even; false when it
// does not fit 32 bits.
bool leadingWhole(const QString& text, qint32& value) {
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(KxRtxOle::Utility::LeadingNumber(text));
    // The test is written as a negated range so that a NaN, which fails every comparison, is
    // refused too. Casting a double outside the range of qint32 would be undefined behaviour, so
    // the check has to come before the cast.
    if (!(rounded >= std::numeric_limits<qint32>::min() &&
          rounded <= std::numeric_limits<qint32>::max())) {
        return false;
    }
    value = static_cast<qint32>(rounded);
    return true;
}

// Element names on the page and item keys in the string share this form of the row number: row 7
// is looked up as "FD07" and written as "FD07=".
QString pad(qint32 row) {
    return KxRtxOle::Utility::ZeroPad(row, 2);
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

const QString& QueryFormSnapshot::Script() {
    return kSnapshotScript;
}

// Members the script left out fall back to Qt's defaults (empty text, false, 0), so a plain input
// gets no combo-box state. Entries without a key are skipped.
QueryFormSnapshot QueryFormSnapshot::FromJson(const QJsonObject& object) {
    QueryFormSnapshot page;
    page.Url = object.value(QLatin1String("url")).toString();
    const QJsonArray elements = object.value(QLatin1String("elements")).toArray();
    for (const QJsonValue& item : elements) {
        const QJsonObject entry = item.toObject();
        const QString key = entry.value(QLatin1String("key")).toString();
        const QJsonObject e = entry.value(QLatin1String("element")).toObject();
        if (key.isEmpty())
            continue;
        QueryFormElement element;
        // Tests that the member is there, not that it holds text: an empty input box has the value
        // "" and can be read, while an element without the member makes readValue fail.
        element.HasValue = e.contains(QLatin1String("value"));
        element.Value = e.value(QLatin1String("value")).toString();
        element.Id = e.value(QLatin1String("id")).toString();
        element.Checked = e.value(QLatin1String("checked")).toBool();
        element.DropEnabled = e.value(QLatin1String("drop")).toBool();
        element.BrowseEnabled = e.value(QLatin1String("browse")).toBool();
        element.ItemData = e.value(QLatin1String("itemData")).toString();
        element.Text = e.value(QLatin1String("text")).toString();
        element.ListIndex = e.value(QLatin1String("listIndex")).toInt();
        element.Chosen = e.value(QLatin1String("chosen")).toString();
        page.Add(key, element);
    }
    return page;
}

void QueryFormSnapshot::Add(const QString& name, const QueryFormElement& element) {
    // Folding the key to upper case here and in Find is what makes names match without case.
    // Appending keeps page order, on which readConnector depends to tell the first radio button of
    // a pair from the second.
    elements_[name.toUpper()].append(element);
}

const QList<QueryFormElement>* QueryFormSnapshot::Find(const QString& name) const {
    const auto it = elements_.constFind(name.toUpper());
    // A list that is returned has at least one element, so callers take front() without testing.
    // The pointer leads into the table itself and must not be kept across a later Add.
    return it == elements_.constEnd() || it->isEmpty() ? nullptr : &*it;
}

namespace QueryFormString {

// The order matters: "%" goes first, or the "%" of a fresh "%26" would be escaped again. "A&B%"
// becomes "A%26B%25"; in the other order "A&B" would end as "A%2526B". An "=" needs no escape
// because Parse splits an item at its first "=" only.
QString Escape(const QString& value) {
    QString out = value;
    out.replace(QLatin1Char('%'), QLatin1String("%25"));
    out.replace(QLatin1Char('&'), QLatin1String("%26"));
    return out;
}

namespace {

// The first element of `name` and its value; false (error 91 raised) when the page lacks it or
// the value cannot be read.
bool readValue(const QueryFormSnapshot& page, const QString& name, QString& value) {
    const QList<QueryFormElement>* found = page.Find(name);
    if (found == nullptr || !found->front().HasValue) {
        Err::Raise(RunTime::ErrObjectNotSet, kScriptSource,
                   QCoreApplication::translate("QueryFormString",
                                               "La pagina non ha un elemento \"%1\" con un valore.")
                       .arg(name));
        return false;
    }
    value = found->front().Value;
    return true;
}

// A connector: a pair of radio buttons gives the first one's value when it is checked, else the
// second's; a single element its value.
bool readConnector(const QueryFormSnapshot& page, const QString& name, QString& value) {
    // With one element or none the work falls to readValue, which also raises the error for a
    // missing one. With two, the second's value is taken even when neither is checked.
    const QList<QueryFormElement>* found = page.Find(name);
    if (found == nullptr || found->size() < 2)
        return readValue(page, name, value);
    value = found->at(0).Checked ? found->at(0).Value : found->at(1).Value;
    return true;
}

// Failed leaves an error raised but not recorded, which Compose must still record; FailedRecorded
// means that was done already, and a second record would duplicate it.
enum class RowsResult { Done, Failed, FailedRecorded };

// Appends each row's items to `text` in the order BL, FD, CP, the combo-box state if there is one,
// FV, then ST or MT. A first row with field 2, comparison "2", value "rosso" and ST unchecked adds
// "BL01=OR&FD01=2&CP01=2&FV01=rosso&ST01=0&". The first later row without a connector element ends
// the page.
RowsResult composeRows(const QueryFormSnapshot& page, const QString& formName,
                       const FieldOrdinal& ordinal,
                       const std::function<void(const QString&)>& trace, QString& text) {
    for (qint32 row = 1;; ++row) {
        const QString nn = pad(row);
        QString value;
        if (row == 1) {
            // The first row has nothing before it to be joined to, so the page is not asked for a
            // connector and OR is written.
            value = QStringLiteral("OR");
        } else if (page.Find(QStringLiteral("BL") + nn) == nullptr) {
            // Drops the "&" after the last item: Parse would take the empty piece behind it for an
            // item without "=" and refuse the whole string.
            text = KxRtxOle::Utility::TrimTrailing(text, QStringLiteral("&"));
            return RowsResult::Done;
        } else if (!readConnector(page, QStringLiteral("BL") + nn, value)) {
            return RowsResult::Failed;
        }
        text += QStringLiteral("BL%1=%2&").arg(nn, Escape(value));

        if (!readValue(page, QStringLiteral("FD") + nn, value))
            return RowsResult::Failed;
        // Without a lookup function the position is 0, which Parse reads as a row that names no
        // field. A negative position is a failure the lookup has already reported.
        const qint32 position = ordinal ? ordinal(formName, value) : 0;
        if (position < 0) {
            trace(QStringLiteral("QES:ERR"));
            return RowsResult::FailedRecorded;
        }
        text += QStringLiteral("FD%1=%2&").arg(nn).arg(position);

        if (!readValue(page, QStringLiteral("CP") + nn, value))
            return RowsResult::Failed;
        text += QStringLiteral("CP%1=%2&").arg(nn, Escape(value));

        const QList<QueryFormElement>* fv = page.Find(QStringLiteral("FV") + nn);
        // The element is missing, so readValue is called just for the error it raises, which names
        // the element.
        if (fv == nullptr) {
            (void)readValue(page, QStringLiteral("FV") + nn, value);
            return RowsResult::Failed;
        }
        const QueryFormElement& field = fv->front();
        if (field.Id.left(4).toUpper() == u"KXCB") {
            // An id with this prefix marks a combo-box control, whose content is taken from its
            // own Text and ItemData and not from the value property.
            text += QStringLiteral("DE%1=%2&BE%1=%3&")
                        .arg(nn, flag(field.DropEnabled), flag(field.BrowseEnabled));
            if (field.DropEnabled) {
                // The field's text is what the reader sees and means: the chosen item's data
                // only while the field still shows that choice (keys captured or typed since
                // replace it), else the text, with no item chosen.
                const bool choice = field.ListIndex >= 0 &&
                                    (field.Text == field.Chosen || field.Text == field.ItemData);
                // With ItemData "12", Chosen "Rosso" and ListIndex 3, a field still showing
                // "Rosso" gives FV "12" and LI 3. After the reader types "Ros" it gives FV "Ros"
                // and LI -1, and a negative index later makes the restore script put back the text
                // instead of a choice.
                value = choice ? field.ItemData : field.Text;
                text += QStringLiteral("LI%1=%2&").arg(nn).arg(choice ? field.ListIndex : -1);
            } else {
                value = field.Text;
            }
        } else if (!readValue(page, QStringLiteral("FV") + nn, value)) {
            return RowsResult::Failed;
        }
        text += QStringLiteral("FV%1=%2&").arg(nn, Escape(value));

        // ST wins when a row has both. The two boxes have opposite senses, which Parse evens out,
        // so the code written must be that of the element found.
        if (const QList<QueryFormElement>* st = page.Find(QStringLiteral("ST") + nn)) {
            text += QStringLiteral("ST%1=%2&").arg(nn, flag(st->front().Checked));
        } else if (const QList<QueryFormElement>* mt = page.Find(QStringLiteral("MT") + nn)) {
            text += QStringLiteral("MT%1=%2&").arg(nn, flag(mt->front().Checked));
        } else {
            Err::Raise(
                RunTime::ErrObjectNotSet, kScriptSource,
                QCoreApplication::translate("QueryFormString", "La riga %1 non ha né ST né MT.")
                    .arg(nn));
            return RowsResult::Failed;
        }
    }
}

}  // namespace

bool Compose(const QueryFormSnapshot& Page, bool Quiet, const QString& FrameArg,
             const FieldOrdinal& Ordinal, const Trace& TraceLine, Composed& Out) {
    // Clears what an earlier call left, so on failure `Out` holds no old text.
    Out = {};
    // Lets the rest of the code trace without testing each time whether a trace function was
    // given.
    const auto trace = [&TraceLine](const QString& line) {
        if (TraceLine)
            TraceLine(line);
    };
    QString name;
    if (!readValue(Page, QStringLiteral("QRYEXE"), name)) {
        if (Quiet) {
            // Not a query page: nothing to keep.
            KxRtxOle::Utility::ErrorClear();
            trace(QStringLiteral("QES:QUIT=0"));
            // The result is false here although Text is empty, so a caller in quiet mode has to
            // look at Quit before it uses the string.
            Out.Quit = true;
            return false;
        }
        DvRtxExtra::ErrorRecord(kScriptSource);
        trace(QStringLiteral("QES:ERR"));
        return true;
    }
    trace(QStringLiteral("QES:ARG1=") + name);
    if (name.isEmpty() || name == u"?") {
        name = FrameArg;
        Out.NameToPage = name;
        trace(QStringLiteral("QES:ARG2=") + name);
    }

    // On success this "&" is followed by at least row 1's items, since composeRows fails when that
    // row is incomplete. SplitName relies on the "&" to find the end of the name.
    QString text = name + QLatin1Char('&');
    const RowsResult rows = composeRows(Page, name, Ordinal, trace, text);
    // A failed field lookup has recorded its error and traced already.
    if (rows == RowsResult::FailedRecorded)
        return true;
    if (rows == RowsResult::Failed) {
        DvRtxExtra::ErrorRecord(kScriptSource);
        trace(QStringLiteral("QES:ERR"));
        return true;
    }
    trace(QStringLiteral("QES:ARG3=0"));

    // The first checked button decides. One with an empty value stands for no set operation and
    // adds nothing. The "&" is written in front here because composeRows has removed the one at
    // the end.
    if (const QList<QueryFormElement>* group = Page.Find(QStringLiteral("SETSEL"))) {
        for (const QueryFormElement& button : *group) {
            if (button.Checked) {
                if (!button.Value.isEmpty())
                    text += QStringLiteral("&SETSEL=") + Escape(button.Value);
                break;
            }
        }
    }
    // Text is set at this point only, so every failure above leaves it empty, though NameToPage
    // may already be filled.
    Out.Text = text;
    return false;
}

// Stops at the first row without an FD element, which marks the end of the page's rows; a row that
// lacks just its FV element is passed over.
qint32 ValueWithoutField(const QueryFormSnapshot& Page) {
    for (qint32 row = 1; row <= kRowsMost; ++row) {
        const QString nn = pad(row);
        const QList<QueryFormElement>* fd = Page.Find(QStringLiteral("FD") + nn);
        if (fd == nullptr)
            return 0;
        const QList<QueryFormElement>* fv = Page.Find(QStringLiteral("FV") + nn);
        if (fv == nullptr || !fd->front().Value.isEmpty())
            continue;
        const QueryFormElement& field = fv->front();
        // A combo-box control keeps what the reader typed in Text, so its Value is not what counts
        // here. Blanks alone do not count as a value.
        const QString& value = field.Id.left(4).toUpper() == u"KXCB" ? field.Text : field.Value;
        if (!KxRtxOle::Utility::TrimBlanks(value).isEmpty())
            return row;
    }
    return 0;
}

// "FORM&FD01=2" splits into "FORM" and "FD01=2". "FORM&" passes here with empty items, but Parse
// then fails on the one empty item it gets.
bool SplitName(const QString& Text, QString& FormName, QString& Items) {
    const qsizetype amp = Text.indexOf(QLatin1Char('&'));
    if (amp < 0)
        return syntaxError();
    FormName = Text.left(amp);
    Items = Text.mid(amp + 1);
    return false;
}

// Adds to `Out` without clearing it, so the caller passes a fresh one, and after a failure it
// holds whatever was read up to then. Items may come in any order; a repeated code for the same
// row overwrites the earlier value. The form name is left to the caller.
bool Parse(const QString& Items, const KxRegSvr::QueryForm& Form,
           const std::function<void(QString&)>& Expand, Parsed& Out) {
    // Splitting comes before Expand, so a "%26" inside a value cannot be taken for a separator.
    const QStringList items = Items.split(QLatin1Char('&'));
    for (const QString& item : items) {
        // Only the first "=" separates, so "FV01=a=b" gives the value "a=b".
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            return syntaxError();
        const QString key = item.left(eq);
        QString value = item.mid(eq + 1);
        // A page's own OK button is no item; a field's value "OK" is what the reader seeks.
        if (value == u"OK" && key.left(2).toUpper() != u"FV")
            continue;
        if (Expand)
            Expand(value);
        if (key.toUpper() == u"SETSEL") {
            static const QStringList operations = {QStringLiteral("AND"), QStringLiteral("OR"),
                                                   QStringLiteral("XOR"), QStringLiteral("EXCL"),
                                                   QStringLiteral("NOT")};
            // An operation not in the list has index -1 and so becomes 0, none; "or" has index 1
            // and becomes 2. The order of the list therefore fixes the SetOp numbers.
            Out.SetOp = static_cast<qint32>(operations.indexOf(value.toUpper()) + 1);
            continue;
        }
        qint32 row = 0;
        // The row is the number after the two-letter code: "FD03" names row 3.
        if (!leadingWhole(key.mid(2), row))
            return NavigationErrors::Fail(
                kExecuteSource, RunTime::ErrOverflow,
                QCoreApplication::translate("QueryFormString", "Overflow: riga \"%1\".").arg(key));
        // Such an item is ignored, not refused, which keeps entry 0 empty.
        if (row < 1)
            continue;
        // A row names its field by FD: a page may offer more rows than its form has fields. The
        // array grows to the row named, so a row past any page's is refused before it does.
        if (!OutsideNumber::Within(row, 1, kRowsMost))
            return syntaxError();
        // Naming row 5 first creates the rows before it as well, with default contents. The
        // reference below is taken after the resize because growing the array may move its
        // entries.
        if (static_cast<size_t>(row) >= Out.Records.size())
            Out.Records.resize(static_cast<size_t>(row) + 1);
        QueryArgRecord& r = Out.Records[static_cast<size_t>(row)];
        // A code that none of the branches below knows changes nothing in the row, although the
        // row itself has been made by now.
        const QString code = key.left(2).toUpper();
        static const QStringList numeric = {QStringLiteral("FD"), QStringLiteral("CP"),
                                            QStringLiteral("ST"), QStringLiteral("LI")};
        qint32 number = 0;
        // Only these codes must fit 32 bits; a long run of digits in an FV value is plain text and
        // passes.
        if (numeric.contains(code) && !leadingWhole(value, number))
            return NavigationErrors::Fail(
                kExecuteSource, RunTime::ErrOverflow,
                QCoreApplication::translate("QueryFormString", "Overflow: \"%1\".").arg(item));
        // MT, DE and BE ask only whether the leading number is 0.
        const bool leadingZero = KxRtxOle::Utility::LeadingNumber(value) == 0;
        // AND on row 1 is turned into OR, as there is no earlier row to join it to. Unlike the
        // codes, the connector's text is compared with regard to case.
        if (code == u"BL") {
            if (value == u"AND")
                r.Conj = row == 1 ? QueryConjOr : QueryConjAnd;
            else if (value == u"OR")
                r.Conj = QueryConjOr;
            else
                return syntaxError();
        } else if (code == u"FD") {
            r.FieldNo = number;
            // 0: the row's field list offered no choice, the row names no field; any other
            // number must name one.
            if (number == 0) {
                // An earlier FD item for the same row may have filled the index names, and they
                // must not outlive the field they came from.
                r.Indexes.clear();
                continue;
            }
            const auto* field = Form.Fields.Item(number);
            if (field == nullptr) {
                return CatalogErrors::FailLibrary(kExecuteSource);
            }
            r.Indexes = (*field)->Tables;
        } else if (code == u"CP") {
            r.Cmp = number;
        } else if (code == u"FV") {
            // The stored value ends in a NUL, at which its readers cut it. "  rosso " is kept as
            // "rosso" plus the NUL, size 6; a blank value is the NUL alone, size 1, and so does
            // not set ValueFlag.
            r.Value = KxRtxOle::Utility::TrimBlanks(value) + QChar(0);
            if (r.Value.size() > 1)
                Out.ValueFlag = true;
        } else if (code == u"ST") {
            r.Trunc = number;
        } else if (code == u"MT") {
            // MT has the opposite sense of ST: MT=0 gives 1 and MT=1 gives 0. The restore script
            // turns this round again when it checks an MT box.
            r.Trunc = leadingZero ? 1 : 0;
        } else if (code == u"DE") {
            // On is stored as -1 and off as 0, whatever nonzero number the item carried.
            r.DropEnabled = leadingZero ? 0 : -1;
            Out.ComboFlag = true;
        } else if (code == u"BE") {
            r.BrowseEnabled = leadingZero ? 0 : -1;
            Out.ComboFlag = true;
        } else if (code == u"LI") {
            r.ListIndex = number;
            Out.ComboFlag = true;
        }
    }
    return false;
}

namespace {

// RowsWithField and RowsAsLeft share this test, and must: if they judged a row differently, the
// search's rows would be put back in the wrong places.
bool namesNoField(const QueryArgRecord& row) {
    return row.FieldNo == 0;
}

}  // namespace

QueryArgs RowsWithField(const QueryArgs& Page) {
    QueryArgs rows = Page;
    if (rows.size() < 2)
        return rows;
    // Starts at entry 1 because entry 0 is a placeholder and no row. The rows kept stay in order,
    // so fields 2, 0, 5 become 2, 5.
    const auto kept = std::remove_if(rows.begin() + 1, rows.end(), namesNoField);
    if (kept != rows.end()) {
        rows.erase(kept, rows.end());
        // If row 1 was dropped, the row that moved up may still carry AND with nothing before it
        // to join.
        if (rows.size() > 1)
            rows[1].Conj = QueryConjOr;
    }
    return rows;
}

// Walks the page's rows with a second cursor, `next`, over the search's rows. With page rows A, an
// empty one and C, and A cut into A1 and a chained A2, the result is A1, A2, the empty row, C.
QueryArgs RowsAsLeft(const QueryArgs& Page, const QueryArgs& Ran) {
    if (Page.size() < 2 || std::none_of(Page.begin() + 1, Page.end(), namesNoField))
        return Ran;
    QueryArgs rows(1);
    size_t next = 1;
    for (size_t i = 1; i < Page.size(); ++i) {
        // A row the search did not give back (it stopped before the rows ran) stays as typed.
        if (namesNoField(Page[i]) || next >= Ran.size()) {
            rows.push_back(Page[i]);
            continue;
        }
        rows.push_back(Ran[next++]);
        // RowsWithField may have changed this connector to OR when it closed the gap, so the
        // page's own is put back. The chained rows that follow keep the connectors the search gave
        // them.
        rows.back().Conj = Page[i].Conj;
        while (next < Ran.size() && Ran[next].Chained != 0)
            rows.push_back(Ran[next++]);
    }
    // Adds what the page's rows did not account for. The minimum matters when `Ran` is empty:
    // `next` is then 1, past the end of the array.
    rows.insert(rows.end(), Ran.begin() + static_cast<std::ptrdiff_t>(std::min(next, Ran.size())),
                Ran.end());
    return rows;
}

}  // namespace QueryFormString
