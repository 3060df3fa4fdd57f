/*
 * Gives the script that collects a loan page's summary and form fields inside a pane, and turns
 * the value that comes back into transaction text. The script's result is a map, which the reader
 * checks for the frame count before it appends the fields one by one.
 */
#include "client/loans/qlcModuleLoanPost.h"

#include <QCoreApplication>
#include <QVariantList>
#include <QVariantMap>

#include "client/loans/qlcModuleLoanAction.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"

namespace qlcModule {

QString LoanPostScript() {
    // Everything after the frame count is read with errors ignored: a page without the
    // summary, the form or a readable value simply gives less.
    return QStringLiteral(
        "(function(){var r={summary:'',fields:[]};"
        "try{r.frames=window.frames.length;}catch(e){return r;}"
        "try{var d=r.frames!==0?window.frames['LOAN'].document:document;"
        "try{var s=d.getElementById('DVQLOAN');if(s)r.summary=String(s.innerHTML);}catch(e){}"
        "var f=d.forms['LOANPOST'];if(!f)return r;"
        "for(var i=0;i<f.elements.length;i++){try{var el=f.elements[i];var id=el.id;"
        "if(!id)continue;var v=el.value;if(v===undefined||v===null)continue;"
        "r.fields.push([String(id),String(v)]);}catch(e){}}"
        "}catch(e){}return r;})()");
}

bool LoanPostRead(const QVariant& Page, QString& Transaction, QString& Summary) {
    const QString source = QStringLiteral("qlcModule.LoanPostRead");
    const QVariantMap page = Page.toMap();
    // The script sets this key before it touches the document, so without it not even the frames
    // were counted. A value that is no map ends here too, since toMap makes it an empty one.
    if (!page.contains(QStringLiteral("frames"))) {
        Err::Raise(20000, source,
                   QCoreApplication::translate("qlcModule",
                                               "Impossibile leggere la pagina del prestito."));
        DvRtxExtra::ErrorRecord(source);
        return true;
    }
    // Fields go into a copy, so that one refused halfway leaves both outputs as the caller had
    // them.
    QString text = Transaction;
    for (const QVariant& field : page.value(QStringLiteral("fields")).toList()) {
        const QVariantList pair = field.toList();
        // An entry that is not an [id, value] pair is passed over without failing the read.
        if (pair.size() != 2)
            continue;
        if (LoanTransactionAppend(text, pair[0].toString(), pair[1].toString()))
            return true;
    }
    Summary = page.value(QStringLiteral("summary")).toString();
    Transaction = text;
    return false;
}

}  // namespace qlcModule
