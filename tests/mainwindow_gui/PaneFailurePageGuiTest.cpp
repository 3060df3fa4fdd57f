// A page that cannot be loaded (a site that does not answer) is told in the reader's language,
// the one chosen last, not in the page engine's own, which it takes once at its start.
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
    const QString before = UiLanguage::Current();
    WebEnginePane pane;
    pane.resize(600, 400);
    pane.show();
    const FailureWords cases[] = {
        {"IT", "La pagina non si può aprire", "Il sito 127.0.0.1 non risponde. Riprova più tardi."},
        {"EN", "The page cannot be opened", "The site 127.0.0.1 does not answer. Try again later."},
        {"IT", "La pagina non si può aprire", "Il sito 127.0.0.1 non risponde. Riprova più tardi."},
    };
    for (const FailureWords& each : cases) {
        SCOPED_TRACE(each.language);
        ASSERT_FALSE(UiLanguage::Use(QLatin1String(each.language)));
        QSignalSpy loaded(&pane, &WebEnginePane::PageLoaded);
        pane.Navigate(nowhere);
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
        EXPECT_EQ(pane.url(), nowhere);
    }
    if (!before.isEmpty())
        (void)UiLanguage::Use(before);
}
