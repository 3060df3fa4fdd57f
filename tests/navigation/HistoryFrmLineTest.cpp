#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "CoreAppEnvironment.h"
#include "client/navigation/HistoryFrm.h"

namespace {

const auto* const kHistoryLineApp = CoreAppEnvironment::Add();

struct HistoryLineCase {
    const char* desc;     // as the frame keeps it
    const char* english;  // as an English session reads it
};

// The frames' own descriptions, with the key, name or count they carry; a page's own
// description and a key holding a placeholder stay as they are.
constexpr HistoryLineCase kHistoryLineCases[] = {
    {"Apre notizia: Calvino, Italo", "Opens record: Calvino, Italo"},
    {"Richiesta aiuto da 'MENUHELP'", "Help asked from 'MENUHELP'"},
    {"Ricerca con più parametri", "Search on several fields"},
    {"Ricerca: Autore", "Search: Autore"},
    {"Lista elementi per: Roma", "Records of: Roma"},
    {"Estrazione elementi selezionati (3)", "The selected entries extracted (3)"},
    {"AND fra gli elementi selezionati.", "AND of the selected entries."},
    {"Applicato il filtro Libri", "Filter applied: Libri"},
    {"Guida: INDICE", "Help: INDICE"},
    {"Notizia", "Record"},
    {"Apre notizia: 100% %1 sconto", "Opens record: 100% %1 sconto"},
    {"Menu: HOME", "Menu: HOME"},
    {"Catalogo della biblioteca", "Catalogo della biblioteca"},
};

TEST(HistoryFrmLineTest, AnItalianSessionReadsTheDescriptionsAsKept) {
    for (const HistoryLineCase& c : kHistoryLineCases)
        EXPECT_EQ(HistoryFrm::Line(QString::fromUtf8(c.desc)), QString::fromUtf8(c.desc));
}

TEST(HistoryFrmLineTest, AnEnglishSessionReadsThemInEnglishWithTheirKeys) {
    QTranslator catalogue;
    ASSERT_TRUE(catalogue.load(QStringLiteral(QR_CATALOGUE_EN)));
    ASSERT_TRUE(QCoreApplication::installTranslator(&catalogue));
    for (const HistoryLineCase& c : kHistoryLineCases)
        EXPECT_EQ(HistoryFrm::Line(QString::fromUtf8(c.desc)), QString::fromUtf8(c.english))
            << c.desc;
    QCoreApplication::removeTranslator(&catalogue);
}

}  // namespace
