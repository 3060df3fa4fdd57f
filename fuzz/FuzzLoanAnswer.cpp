// Feeds arbitrary answers of a version-1 loan server (lines of library, copy, state and more
// columns, separated by tabs) to the availability page's items, with and without links (first
// byte, bit 0: none), over libraries of which one shows its copies without links: every text of
// the answer reaches the page escaped, and the only links are the loan requests of the copies.
#include <QRegularExpression>
#include <QString>
#include <cstdlib>
#include <memory>

#include "client/loans/qlcModuleLoanPage.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/LibraryDef.h"
#include "platform/session/Registry.h"

namespace {

KxRegSvr::Registry& LoanRegistry() {
    static KxRegSvr::Registry registry;
    static const bool filled = [] {
        const struct {
            const char* code;
            const char* name;
            qint32 flags;
        } libraries[] = {{"L1", "Biblioteca <centrale>", 0}, {"L2", "Sezione ragazzi", 0x4}};
        for (const auto& l : libraries) {
            auto library = std::make_shared<KxRegSvr::LibraryDef>();
            library->Code = QLatin1String(l.code);
            library->Name = QString::fromUtf8(l.name);
            library->Flags = l.flags;
            (void)registry.Libraries().Add(library, library->Code);
        }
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
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1,
                                             static_cast<qsizetype>(size - 1));
    const QString font = QStringLiteral("<font size=\"2\">");
    const QString items = qlcModule::LoanAnswerItems_v1(LoanRegistry(), font, answer, noLinks);

    // The page's own markup only: what is left once its tags are taken out holds no "<".
    static const QRegularExpression own(QStringLiteral(
        "<table border=\"1\" width=\"100%\" cellpadding=\"1\" cellspacing=\"1\"><tr><td>|"
        "</font></td></tr></table>|<font size=\"2\">|<li>|<br>|<b>|</b>|</font></li>|"
        "<a href=\"DVQ:LOANIC=[0-9]+\">|</a>"));
    QString rest = items;
    rest.remove(own);
    if (rest.contains(u'<') || rest.contains(u'>') || rest.contains(u'"'))
        std::abort();
    if (noLinks && items.contains(QLatin1String("<a ")))
        std::abort();
    KxRtxOle::Utility::ErrorClear();
    return 0;
}
