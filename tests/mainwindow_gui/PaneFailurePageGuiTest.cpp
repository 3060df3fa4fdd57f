// A page that cannot be loaded (a site that does not answer, a name that leads nowhere) is told
// in the reader's language, the one chosen last, not in the page engine's own, which it takes
// once at its start, by the sentence that fits the failure.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>

#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/ui/UiLanguage.h"

namespace {

// The value of `script` in `pane`'s page; invalid when none came.
QVariant FailureValue(WebEnginePane& pane, const QString& script) {
    auto value = std::make_shared<std::optional<QVariant>>();
    pane.page()->runJavaScript(script, [value](const QVariant& v) { *value = v; });
    WaitFor([&] { return value->has_value(); }, 10000);
    return value->value_or(QVariant());
}

struct FailureWords {
    const char* language;
    const char* heading;
    const char* sentence;
    bool named;  // the site's name leads nowhere; otherwise nothing listens at its address
};

}  // namespace

TEST(PaneFailurePageGuiTest, AFailedLoadIsToldInTheReadersLanguageAfterASwitchToo) {
    // An address of this machine where nothing listens: the connection is refused.
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/catalogo").arg(port));
    // A name that no network resolves.
    const QUrl unnamed(QStringLiteral("http://catalogo.invalid/opac"));
    const QString before = UiLanguage::Current();
    WebEnginePane pane;
    pane.resize(600, 400);
    pane.show();
    const FailureWords cases[] = {
        {"IT", "La pagina non si può aprire", "Il sito 127.0.0.1 non risponde. Riprova più tardi.",
         false},
        {"EN", "The page cannot be opened", "The site 127.0.0.1 does not answer. Try again later.",
         false},
        {"IT", "La pagina non si può aprire", "Il sito 127.0.0.1 non risponde. Riprova più tardi.",
         false},
        {"IT", "La pagina non si può aprire",
         "Il sito catalogo.invalid non si trova: l'indirizzo può essere sbagliato.", true},
        {"EN", "The page cannot be opened",
         "The site catalogo.invalid cannot be found: the address may be wrong.", true},
    };
    for (const FailureWords& each : cases) {
        SCOPED_TRACE(each.language);
        ASSERT_FALSE(UiLanguage::Use(QLatin1String(each.language)));
        QSignalSpy loaded(&pane, &WebEnginePane::PageLoaded);
        const QUrl asked = each.named ? unnamed : nowhere;
        pane.Navigate(asked);
        ASSERT_TRUE(loaded.wait(20000));
        EXPECT_FALSE(loaded.first().at(1).toBool());
        // The page is asked outside a wait's check, which must not nest the loops.
        QStringList shown;
        for (int tries = 0; tries < 100; ++tries) {
            shown = FailureValue(pane, QStringLiteral("[document.documentElement.lang,"
                                                      "document.title,document.body?"
                                                      "document.body.innerText:'']"))
                        .toStringList();
            if (shown.size() == 3 && shown[1] == QString::fromUtf8(each.heading))
                break;
            WaitFor([] { return false; }, 50);
        }
        ASSERT_EQ(shown.size(), 3) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown[1].toStdString(), each.heading);
        EXPECT_EQ(shown[0].toStdString(),
                  QString::fromLatin1(each.language).toLower().toStdString());
        EXPECT_TRUE(shown[2].contains(QString::fromUtf8(each.sentence))) << shown[2].toStdString();
        // The address the reader asked for stays the page's, for the way back and the caption.
        EXPECT_EQ(pane.url(), asked);
        const QByteArray shot = qgetenv("QR_FAILURE_SCREENSHOT");
        if (!shot.isEmpty()) {
            // The words are in the page; the picture waits for them to be drawn.
            WaitFor([] { return false; }, 500);
            EXPECT_TRUE(pane.grab().save(QString::fromLocal8Bit(shot) +
                                         QStringLiteral("-%1-%2.png")
                                             .arg(QLatin1String(each.language))
                                             .arg(QLatin1String(each.named ? "name" : "refused"))));
        }
    }
    if (!before.isEmpty())
        (void)UiLanguage::Use(before);
}
