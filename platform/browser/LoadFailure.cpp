#include "platform/browser/LoadFailure.h"

#include <QCoreApplication>

namespace LoadFailure {

Kind KindOf(int code) {
    switch (code) {
        case -105:  // the name was not resolved
        case -137:  // the name could not be resolved
        case -108:  // an address that is none
        case -166:  // a name kept back from the network
        case -300:  // an address that cannot be read
            return Kind::NotFound;
        case -106:  // no network at all
            return Kind::Offline;
        case -7:    // the wait ran out
        case -15:   // no connection
        case -21:   // the network changed on the way
        case -100:  // closed
        case -101:  // reset
        case -102:  // refused
        case -103:  // broken off
        case -104:  // failed
        case -109:  // no way to the address
        case -118:  // the connection's wait ran out
        case -120:  // the relay could not reach the site
        case -121:  // the relay found no way to the site
        case -139:  // the site holds back for a while
        case -324:  // the site sent nothing
        case -352:  // the site stopped answering on a shared connection
            return Kind::NoAnswer;
        case -150:  // the site's key is not the one pinned
        case -156:  // the site's certificate changed on the way
        case -167:  // the site's certificate cannot be read
        case -501:  // what came back is not secure
            return Kind::NotTrusted;
        default:
            break;
    }
    // The certificate errors lie between -200 and -299, the name server's from -800.
    if (code <= -200 && code > -300)
        return Kind::NotTrusted;
    if (code <= -800 && code > -900)
        return Kind::NotFound;
    return Kind::Other;
}

QString Sentence(const QUrl& url, int code) {
    const QString site = url.host().isEmpty() ? url.toDisplayString() : url.host();
    switch (KindOf(code)) {
        case Kind::NotFound:
            return QCoreApplication::translate("PaneFailurePage",
                                               "Il sito %1 non si trova: l'indirizzo può essere "
                                               "sbagliato.")
                .arg(site);
        case Kind::NoAnswer:
            return QCoreApplication::translate("PaneFailurePage",
                                               "Il sito %1 non risponde. Riprova più tardi.")
                .arg(site);
        case Kind::Offline:
            return QCoreApplication::translate("PaneFailurePage",
                                               "Questo computer non è collegato alla rete: la "
                                               "pagina %1 non si può aprire.")
                .arg(url.toDisplayString());
        case Kind::NotTrusted:
            return QCoreApplication::translate(
                       "PaneFailurePage",
                       "Il sito %1 non ha dato prova di essere quello che dice di essere.")
                .arg(site);
        case Kind::Other:
            break;
    }
    return QCoreApplication::translate("PaneFailurePage", "La pagina %1 non si può aprire.")
        .arg(url.toDisplayString());
}

}  // namespace LoadFailure
