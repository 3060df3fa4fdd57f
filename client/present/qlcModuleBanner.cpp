/*
 * Writes one record into an open page, either as the text returned by a format server or in a
 * built-in layout of captions and values. RecordShowBanner finds the format, prepares the server
 * call and, when no server is named, reads layout options from the same parameter list and walks
 * the fields. BannerOutputField writes one field per call and steers the walk through its result
 * and its reference arguments: the split index, the linear switch and the two page numbers. These
 * must persist from one field to the next and from the first pass to the second.
 */
#include "client/present/qlcModuleBanner.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <cstdlib>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcRecord.h"
#include "client/present/qlcModuleFormat.h"
#include "client/present/qlcModuleRecordPage.h"
#include "common/DvRtxExtra.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Format.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace qlcModule {

namespace {

const QString kBannerSource = QStringLiteral("qlcModule.RecordShowBanner");
const QString kFieldSource = QStringLiteral("qlcModule.BannerOutputField");

// The options of the built-in layout, read from the format's parameter list.
struct BannerOptions {
    QString CaptionWidth;
    QString FieldWidth;
    QString LeftBgColor;
    QString LeftWidth;
    QString RightBgColor;
    QString RightWidth;
};

// An item counts only when its name, "=" included, is written exactly so; a later item wins.
BannerOptions optionsOf(const QStringList& params) {
    BannerOptions o;
    const struct {
        const char* name;
        QString BannerOptions::*member;
    } names[] = {
        {"CAPTIONWIDTH=", &BannerOptions::CaptionWidth},
        {"FIELDWIDTH=", &BannerOptions::FieldWidth},
        {"LFRAMEBGCOLOR=", &BannerOptions::LeftBgColor},
        {"LFRAMEWIDTH=", &BannerOptions::LeftWidth},
        {"RFRAMEBGCOLOR=", &BannerOptions::RightBgColor},
        {"RFRAMEWIDTH=", &BannerOptions::RightWidth},
    };
    for (const QString& item : params) {
        // The split is at the first "=", so a value may hold further ones: "FIELDWIDTH=70%" gives
        // the name "FIELDWIDTH=" and the value "70%". Items without "=" are server parameters of
        // no interest here.
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString name = item.left(equals + 1);
        for (const auto& n : names) {
            if (name == QLatin1String(n.name))
                o.*n.member = item.mid(equals + 1);
        }
    }
    return o;
}

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

QString tableOpener(const QString& background) {
    QString text =
        QStringLiteral("<table border=\"0\" width=\"100%\" cellpadding=\"2\" cellspacing=\"0\"");
    if (!background.isEmpty())
        text += QStringLiteral("bgcolor=") + quoted(background);
    return text + u'>';
}

// The left and right cells of the two-column layout share their shape.
QString cellOpener(const QString& lead, const QString& width, const QString& background) {
    QString text = lead;
    // The lead ends with a blank and the width adds one behind itself, so "valign" stands apart
    // with or without a width, as in "<tr><td width="50%" valign="top"".
    if (!width.isEmpty())
        text += QStringLiteral("width=") + quoted(width) + u' ';
    text += QStringLiteral("valign=\"top\"");
    if (!background.isEmpty())
        text += QStringLiteral("bgcolor=") + quoted(background);
    return text + u'>';
}

// Text is held as Unicode until this point and converted to the page's code page here. Like
// RecordWrite, it returns true on failure, so calls can be chained with "||".
bool write(qint32 fileNo, const QString& text, bool newLine) {
    return RecordWrite(fileNo, KxRtxOle::Utility::ToCp1252(text), newLine);
}

// Marks the fields that the server must not get with field flag 4: with an exclusion list
// (negative codes) the listed ones, with a keep list all but the listed ones. Items of the
// reader's language count, and items of every language (""), as in the built-in layout.
bool markServerFields(qlcRecord& rec, const KxRegSvr::FormatFields& items,
                      const QString& language) {
    constexpr qint32 kLeftOut = 4;
    if (items.Count() == 0)
        return false;
    // The sign of the first item decides for the whole list, as it does in the built-in layout.
    const bool exclude = (*items.Item(1))->Tag < 0;
    const qint32 n = rec.FieldsCount();
    // For a keep list every field is first marked as left out, and the loop below then sets the
    // listed ones back to 0. The order matters: a list whose items all belong to other languages
    // therefore leaves out every field.
    if (!exclude) {
        for (qint32 i = 1; i <= n; ++i) {
            if (rec.SetFieldFlags(i, kLeftOut))
                return true;
        }
    }
    for (const auto& item : items) {
        if (!item->Language.isEmpty() && item->Language != language)
            continue;
        // The code is made positive for an exclusion list: item -12 is compared with field code
        // 12. The inner loop does not stop at the first match, since a code may occur several
        // times in a record.
        const qint32 code = exclude ? -item->Tag : item->Tag;
        for (qint32 i = 1; i <= n; ++i) {
            if (rec.FieldTag(i) == code && rec.SetFieldFlags(i, exclude ? kLeftOut : 0))
                return true;
        }
    }
    return false;
}

}  // namespace

bool RecordShowBanner(const PresentContext& Present, qlcRecord& Rec, qint32 FileNo, qint32 Flags,
                      qint32& RecFormat, const QString& DbName, qint32 LoanFileNo) {
    // The pointer is not tested here, because FormatFind below fails without a session. Later uses
    // in this method depend on that call coming first.
    KxRegSvr::Registry* registry = Rec.Context().Registry;
    const QString fontTag =
        QStringLiteral("<font size=\"%1\">").arg(HtmlZoom::FontSizeToHtmlRange(Present.FontSize()));
    // The caller gets the number back through the reference, so it learns which format was used.
    if (RecFormat == 0)
        RecFormat = Rec.Format;
    KxRegSvr::TableDef* table = nullptr;
    KxRegSvr::Format* format = nullptr;
    if (FormatFind(Rec.Context(), kBannerSource, Rec.Name, RecFormat, DbName, table, format))
        return true;

    QStringList params;
    QByteArray buffer;
    QString server;
    // The last argument asks for the server name first. Without a server only the name and the
    // parameters are filled, and the parameters then serve as layout options. With one, the call
    // already packs the record and sets the page parameters.
    if (RecordServerPrepare(Present, Rec, *format, Flags, params, buffer, server, true))
        return CatalogErrors::PassOn(kBannerSource);

    if (!server.isEmpty()) {
        // The fields the format leaves out are marked first, so that the packing skips them.
        if (format->Fields.Count() > 0) {
            if (markServerFields(Rec, format->Fields, registry->User().LanguageCode))
                return CatalogErrors::PassOn(kBannerSource);
            // The first packing took place before the fields were marked, so its buffer still
            // holds those that the format leaves out. The second call clears the outputs and packs
            // again. Without a field list the first buffer is already right.
            if (RecordServerPrepare(Present, Rec, *format, Flags, params, buffer, server, false))
                return CatalogErrors::PassOn(kBannerSource);
        }
        if (RecordServerCall(Present, registry, server, params, buffer))
            return CatalogErrors::PassOn(kBannerSource);
        // The server's answer has replaced the packed record in the buffer and goes out byte for
        // byte, without conversion. PassOn is reached only when the write fails, so a successful
        // write returns false.
        return RecordWrite(FileNo, buffer, (Flags & PageBinary) == 0) &&
               CatalogErrors::PassOn(kBannerSource);
    }

    const BannerOptions options = optionsOf(params);
    // The format's field list chooses the fields here too: a reader's format keeps the areas,
    // the headings and the copies, and the complete format leaves out what the reader's shows
    // in their place. Items of every language ("") and of the reader's count.
    const KxRegSvr::FormatFields& items = format->Fields;
    const bool excluding = items.Count() > 0 && (*items.Item(1))->Tag < 0;
    QSet<qint32> listed;
    // abs() lets one set serve both kinds of list, and the sign is kept apart in "excluding".
    for (const auto& item : items)
        if (item->Language.isEmpty() || item->Language == registry->User().LanguageCode)
            listed.insert(std::abs(item->Tag));
    const auto chosen = [&](qint32 i) {
        // With the items -12 and -14, field 12 is listed and excluding is true, so it is dropped,
        // while field 20 is unlisted and shown. With 12 and 14 the outcome is reversed. An empty
        // list shows every field.
        return items.Count() == 0 || listed.contains(Rec.FieldTag(i)) != excluding;
    };
    const qint32 n = Rec.FieldsCount();
    // The count covers the fields that the format leaves out as well: 1000 fields still give table
    // rows, 1001 give the linear form.
    bool linear = n > BannerLinearAbove;
    if ((Flags & PageText) != 0)
        Flags |= PagePlain;
    const bool twoColumns = (format->Flags & FormatTwoColumns) != 0;
    QString background;
    if ((Flags & PagePlain) != 0 || linear) {
        background = options.LeftBgColor;
    } else if (twoColumns) {
        if (write(FileNo, tableOpener({}), true) ||
            write(FileNo,
                  cellOpener(QStringLiteral("<tr><td "), options.LeftWidth, options.LeftBgColor),
                  true))
            return CatalogErrors::PassOn(kBannerSource);
    }
    if (write(FileNo, tableOpener(background), true))
        return CatalogErrors::PassOn(kBannerSource);

    qint32 splitIndex = 0;
    // Result 1 ends the walk without being an error, and any other nonzero result is a failure.
    // The lambda works on this method's own FileNo and LoanFileNo, so once a field has moved the
    // output to the second page, later fields follow it there, in the second pass too.
    auto pass = [&](qint32 from) {
        for (qint32 i = from; i <= n; ++i) {
            if (!chosen(i))
                continue;
            const qint32 result =
                BannerOutputField(*table, Rec, i, Flags, linear, splitIndex, FileNo, fontTag,
                                  LoanFileNo, options.CaptionWidth, options.FieldWidth);
            if (result == 1)
                return false;
            if (result != 0)
                return true;
        }
        return false;
    };
    if (pass(1))
        return CatalogErrors::PassOn(kBannerSource);
    // Evaluated only after the first pass, because a second-page field may have closed the table
    // and turned on the linear form, and then no column may be opened.
    const bool framed = (Flags & PagePlain) == 0 && !linear;
    if (framed && twoColumns) {
        if (write(FileNo,
                  cellOpener(QStringLiteral("</table></td><td "), options.RightWidth,
                             options.RightBgColor),
                  true) ||
            write(FileNo, tableOpener({}), true))
            return CatalogErrors::PassOn(kBannerSource);
    }
    // The second pass starts with the very field that ended the first, which was not yet written.
    // It runs for a single-column format too, where the rows simply continue in the same table.
    if (splitIndex != 0 && pass(splitIndex))
        return CatalogErrors::PassOn(kBannerSource);
    // The condition is tested afresh, since the second pass can also turn to the linear form, and
    // its table is then already closed.
    if ((Flags & PagePlain) == 0 && !linear) {
        if (twoColumns && write(FileNo, QStringLiteral("</table></td></tr>"), false))
            return CatalogErrors::PassOn(kBannerSource);
        if (write(FileNo, QStringLiteral("</table>"), true))
            return CatalogErrors::PassOn(kBannerSource);
    }
    return false;
}

qint32 BannerOutputField(const KxRegSvr::TableDef& Table, qlcRecord& Rec, qint32 Index,
                         qint32 Flags, bool& Linear, qint32& SplitIndex, qint32& FileNo,
                         const QString& FontTag, qint32& LoanFileNo, const QString& CaptionWidth,
                         const QString& FieldWidth) {
    KxRegSvr::Registry* registry = Rec.Context().Registry;
    if (registry == nullptr) {
        CatalogErrors::Fail(kFieldSource, 20000,
                            QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        return -1;
    }
    const qint32 code = Rec.FieldTag(Index);
    // A field the table does not define is left out, which is no error.
    const auto* item = Table.Fields.Find(QString::number(code));
    if (item == nullptr || !*item)
        return 0;
    const KxRegSvr::FieldDef& def = **item;
    // This test comes before any output, so the field is left whole for the next pass. As
    // SplitIndex is then nonzero, neither this field nor a later one with the same bit stops the
    // walk again. With the first such field at index 7, pass one writes up to 6 and pass two
    // starts at 7.
    if (SplitIndex == 0 && (def.Flags & FieldRightColumn) != 0) {
        SplitIndex = Index;
        return 1;
    }
    const bool plain = (Flags & PagePlain) != 0;
    const bool html = (def.Flags & FieldIsHtml) != 0;
    QString caption = registry->LocalizedText(def.Captions, registry->User().LanguageCode);
    if (!plain)
        caption = registry->HtmlEscape(caption);
    QString value = KxRtxOle::Utility::FromCp1252(Rec.FieldValue(Index));
    if (!plain && !html)
        value = registry->HtmlEscape(value);
    registry->PostProcessText(value, Flags);
    if (!html)
        KxRtxOle::Utility::HtmlTextFinish(value);

    if (plain) {
        // Plain output has no second page. The field is not written, and the walk ends with it.
        if ((def.Flags & FieldToSecondPage) != 0)
            return 1;
        if (write(FileNo, caption + value, true)) {
            DvRtxExtra::ErrorRecord(kFieldSource, 4);
            return -1;
        }
        return 0;
    }

    if ((def.Flags & FieldToSecondPage) != 0) {
        // The closing tag has to be written before FileNo changes, so that it lands in the page
        // that holds the table. Linear then stays on, and later second-page fields do not close it
        // again.
        if (!Linear) {
            if (write(FileNo, QStringLiteral("</table>"), true)) {
                DvRtxExtra::ErrorRecord(kFieldSource, 4);
                return -1;
            }
            Linear = true;
        }
        // Setting LoanFileNo to 0 makes the move happen once. Without a second page the output
        // goes on in the same page, in linear form.
        if (LoanFileNo != 0) {
            FileNo = LoanFileNo;
            LoanFileNo = 0;
        }
    }
    // The anchor is put round the value after escaping, or its own tags would be escaped too. It
    // carries the field's index in the record, not its code: the fifth field gives "DVQ:LINK=5".
    if (!def.Browse().isEmpty() && (def.Flags & FieldNoLink) == 0 && (Flags & PageNoLinks) == 0)
        value =
            QStringLiteral("<a href=\"DVQ:LINK=%1\">").arg(Index) + value + QStringLiteral("</a>");
    QString text;
    if (Linear) {
        if (!caption.isEmpty())
            text = QStringLiteral("<b>") + caption + QStringLiteral("</b>");
        text +=
            value + ((def.Flags & FieldInline) != 0 ? QStringLiteral(" ") : QStringLiteral("<br>"));
    } else {
        text = QStringLiteral("<tr><td align=\"right\" valign=\"top\" nowrap width=") +
               quoted(CaptionWidth) + QStringLiteral("><b>") + FontTag + caption +
               QStringLiteral("</font></b></td><td valign=\"top\" width=") + quoted(FieldWidth) +
               u'>' + FontTag + value + QStringLiteral("</font></td></tr>");
    }
    // Table rows end with a line break in the page source, while linear entries follow each other
    // directly and are parted by their "<br>" or blank.
    if (write(FileNo, text, !Linear)) {
        DvRtxExtra::ErrorRecord(kFieldSource, 4);
        return -1;
    }
    return 0;
}

}  // namespace qlcModule
