// Feeds arbitrary answers of a version-1 loan server to a record of the newer layout (lines of
// library, copy, state and more columns separated by tabs, a line maybe marked as a copy without
// link, and after a NUL the server's link switch, argument and command) to the availability
// page's items. The first byte chooses: bit 0 no links, bit 1 a sort list, bit 2 a links-only
// list. Every text of the answer reaches the page escaped, and the only links are loan commands.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <memory>

#include "client/loans/qlcModuleLoanPage.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LibraryDef.h"
#include "platform/session/Registry.h"

namespace {

KxRegSvr::Registry& PageRegistry() {
    static KxRegSvr::Registry registry;
    static const bool filled = [] {
        auto library = std::make_shared<KxRegSvr::LibraryDef>();
        library->Code = QStringLiteral("L1");
        library->Name = QStringLiteral("Biblioteca <centrale>");
        (void)registry.Libraries().Add(library, library->Code);
        return true;
    }();
    (void)filled;
    return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool noLinks = (data[0] & 1) != 0;
    const QStringList sortBy =
        (data[0] & 2) != 0 ? QStringList{QStringLiteral("A"), QStringLiteral("B")} : QStringList();
    const QStringList linksOnly =
        (data[0] & 4) != 0 ? QStringList{QStringLiteral("A")} : QStringList();
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1,
                                             static_cast<qsizetype>(size - 1));
    const QString font = QStringLiteral("<font size=\"2\">");
    const QString items =
        qlcModule::LoanAnswerItems(PageRegistry(), font, answer, noLinks, sortBy, linksOnly);

    static const QRegularExpression link(QStringLiteral("<a href=\"DVQ:([^=\"<>]*)=[^\"<>]*\">"));
    for (auto it = link.globalMatch(items); it.hasNext();) {
        if (noLinks || !qlcModule::LoanLinkKeywordAllowed(it.next().captured(1)))
            std::abort();
    }
    // The page's own markup only: what is left once its tags are taken out holds no "<".
    static const QRegularExpression own(QStringLiteral(
        "<table border=\"0\" width=\"100%\" cellpadding=\"1\" cellspacing=\"1\" "
        "bgcolor=\"#6495ED\"><tr><td>|<font color=\"#FFFFFF\"><b>|"
        "</b></font></font></td></tr></table>|<font size=\"2\">|<li>|<br>|<b>|</b>|</font></li>|"
        "<a href=\"DVQ:[^=\"<>]*=[^\"<>]*\">|</a>"));
    QString rest = items;
    rest.remove(own);
    if (rest.contains(u'<') || rest.contains(u'>') || rest.contains(u'"'))
        std::abort();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
