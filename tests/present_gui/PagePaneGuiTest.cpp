/*
 * Loads small pages from disk into a real browser pane, has PageSubstitution fill their
 * placeholders, and reads the resulting document back by script. The fixture supplies the values,
 * a registry variable and a key, both holding characters special to HTML so that escaping shows.
 * Each test loads its page, starts the replacement and waits for the end callback before it
 * evaluates anything.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>

#include "GuiAppEnvironment.h"
#include "PaneWait.h"
#include "client/present/PageSubstitution.h"
#include "platform/browser/webengine/DvqScheme.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/session/Registry.h"

namespace {

char kName[] = "present_gui_tests";

// Registered during static initialization, so it is in place before the tests run; googletest owns
// and deletes the environment.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment(kName, DvqScheme::Register));

class PagePaneGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        registry_.Variables().Set(QStringLiteral("LIB"), QStringLiteral("Biblioteca & co."));
        pages_.Sources().Session = &registry_;
        pages_.Sources().Key = [] { return QStringLiteral("<b>Rossi</b>"); };
        pane_.resize(600, 400);
        pane_.show();
    }

    // A failed ASSERT returns from this helper alone; the calling test still goes on.
    void load(const QByteArray& html) {
        const QString path = dir_.filePath(QStringLiteral("page.htm"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html);
        file.close();
        // The spy must exist before Navigate, or a PageLoaded emitted early would be missed.
        QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
        pane_.Navigate(QUrl::fromLocalFile(path));
        ASSERT_TRUE(loaded.wait(20000));
    }

    QTemporaryDir dir_;
    KxRegSvr::Registry registry_;
    // Declared after registry_, whose address it holds, so it is destroyed first.
    PageSubstitution pages_;
    WebEnginePane pane_;
};

TEST_F(PagePaneGuiTest, PlaceholdersOfTheLoadedPageAreFilled) {
    load(
        "<html><head><title><DVQVAR>$$LIB$$</DVQVAR></title>"
        "<script>var lib = '<DVQ@VAR>$$LIB$$</DVQ@VAR>';</script></head>"
        "<body><p id=\"k\"><DVQ@KEY></DVQ@KEY></p><p id=\"c\">x"
        "<!-- DVQ@VAR>$$LIB$$</DVQ@VAR --></p></body></html>");
    QStringList captions;
    // Empty until the end callback runs, which keeps "not finished" apart from "finished without
    // failure".
    std::optional<bool> failed;
    pages_.DocumentReplace(
        pane_, true, [&](const QString& text) { captions.append(text); },
        [&](bool f) { failed = f; });
    ASSERT_TRUE(PaneWait::For([&] { return failed.has_value(); }));
    EXPECT_FALSE(*failed);
    // The title's tag form is no element in a title: the parser keeps it as text.
    EXPECT_EQ(PaneWait::Evaluate(pane_, "document.title").toString(), "Biblioteca & co.");
    EXPECT_EQ(captions, QStringList{"Biblioteca & co."});
    // The key's own tags come back as entities: the value went in as text, not as a b element.
    EXPECT_EQ(PaneWait::Evaluate(pane_, "document.getElementById('k').innerHTML").toString(),
              "&lt;b&gt;Rossi&lt;/b&gt;");
    // textContent leaves comments out, so the value must have replaced the whole comment.
    EXPECT_EQ(PaneWait::Evaluate(pane_, "document.getElementById('c').textContent").toString(),
              "xBiblioteca & co.");
    // Script content is raw text, so the ampersand must stand there unescaped.
    EXPECT_EQ(PaneWait::Evaluate(pane_, "document.getElementsByTagName('script')[0].innerHTML")
                  .toString(),
              "var lib = 'Biblioteca & co.';");
}

TEST_F(PagePaneGuiTest, PageWithoutPlaceholdersIsLeftAlone) {
    load("<html><body><p id=\"p\">plain</p><script>window.mark = 7;</script></body></html>");
    std::optional<bool> failed;
    pages_.DocumentReplace(pane_, false, {}, [&](bool f) { failed = f; });
    ASSERT_TRUE(PaneWait::For([&] { return failed.has_value(); }));
    EXPECT_FALSE(*failed);
    // The body was not rewritten: the script's state survives.
    EXPECT_EQ(PaneWait::Evaluate(pane_, "window.mark").toInt(), 7);
}

}  // namespace
