// The words for a page the engine could not load: each of the engine's network errors is told by
// the sentence that fits it, a name that leads nowhere as an address that may be wrong.
#include <gtest/gtest.h>

#include "platform/browser/LoadFailure.h"

using LoadFailure::Kind;

TEST(LoadFailureTest, EachErrorOfTheEngineIsToldByItsKind) {
    const struct {
        int code;
        Kind kind;
    } cases[] = {
        {-105, Kind::NotFound},
        {-137, Kind::NotFound},
        {-108, Kind::NotFound},
        {-166, Kind::NotFound},
        {-300, Kind::NotFound},
        {-800, Kind::NotFound},
        {-803, Kind::NotFound},
        {-106, Kind::Offline},
        {-7, Kind::NoAnswer},
        {-15, Kind::NoAnswer},
        {-21, Kind::NoAnswer},
        {-100, Kind::NoAnswer},
        {-101, Kind::NoAnswer},
        {-102, Kind::NoAnswer},
        {-103, Kind::NoAnswer},
        {-104, Kind::NoAnswer},
        {-109, Kind::NoAnswer},
        {-118, Kind::NoAnswer},
        {-120, Kind::NoAnswer},
        {-121, Kind::NoAnswer},
        {-139, Kind::NoAnswer},
        {-324, Kind::NoAnswer},
        {-352, Kind::NoAnswer},
        {-200, Kind::NotTrusted},
        {-201, Kind::NotTrusted},
        {-202, Kind::NotTrusted},
        {-213, Kind::NotTrusted},
        {-150, Kind::NotTrusted},
        {-156, Kind::NotTrusted},
        {-167, Kind::NotTrusted},
        {-501, Kind::NotTrusted},
        // A secure connection that fails, a page refused or blocked, a proxy of this machine's,
        // a site's answer that cannot be read: the page cannot be opened, no more is known.
        {-107, Kind::Other},
        {-113, Kind::Other},
        {-110, Kind::Other},
        {-111, Kind::Other},
        {-130, Kind::Other},
        {-131, Kind::Other},
        {-138, Kind::Other},
        {-6, Kind::Other},
        {-10, Kind::Other},
        {-20, Kind::Other},
        {-22, Kind::Other},
        {-27, Kind::Other},
        {-301, Kind::Other},
        {-302, Kind::Other},
        {-310, Kind::Other},
        {-312, Kind::Other},
        {-320, Kind::Other},
        {-337, Kind::Other},
        {-400, Kind::Other},
        {-2, Kind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadFailure::KindOf(c.code), c.kind) << c.code;
}

TEST(LoadFailureTest, TheSentenceNamesTheSiteOrThePage) {
    const QUrl nowhere(QStringLiteral("http://nessuno.invalid/catalogo"));
    EXPECT_EQ(LoadFailure::Sentence(nowhere, -105),
              QStringLiteral("Il sito nessuno.invalid non si trova: l'indirizzo può essere "
                             "sbagliato."));
    EXPECT_EQ(LoadFailure::Sentence(nowhere, -102),
              QStringLiteral("Il sito nessuno.invalid non risponde. Riprova più tardi."));
    EXPECT_EQ(LoadFailure::Sentence(nowhere, -106),
              QStringLiteral("Questo computer non è collegato alla rete: la pagina "
                             "http://nessuno.invalid/catalogo non si può aprire."));
    EXPECT_EQ(LoadFailure::Sentence(nowhere, -20),
              QStringLiteral("La pagina http://nessuno.invalid/catalogo non si può aprire."));
}
