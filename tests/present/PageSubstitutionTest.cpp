/*
 * Feeds marked-up page text through PageSubstitution and compares the text that comes back. The
 * fixture connects the placeholder sources to its own members, so a test chooses a value by
 * setting a member and then calls the helper, which works on a copy and reports whether anything
 * changed. Variables and messages come from a registry filled during set-up, and asynchronous
 * messages are queued in the page object itself. The last test runs a whole document, with
 * scripts, title and body, where the number of passes and the caption callback matter as well.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/present/PageSubstitution.h"
#include "platform/session/Registry.h"

namespace {

class PageSubstitutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        registry_.Variables().Set(QStringLiteral("LIB"), QStringLiteral("Biblioteca civica"));
        registry_.Config().Messages.Set(QStringLiteral("CLI HELLO"), QStringLiteral("Benvenuti"));
        PlaceholderSources& s = pages_.Sources();
        s.Session = &registry_;
        // The callbacks read the members when they are called, not now, so a test can set or clear
        // image_, imageList_ and key_ after set-up.
        s.Image = [this] { return image_; };
        s.ImageList = [this] { return imageList_; };
        s.Field = [this](qint32 code) {
            // Codes are recorded before the answer is chosen, so a test can see how the marker's
            // text was read even when the field has no value.
            fields_.append(code);
            return code == 200 ? QStringLiteral("Pane &amp; vino") : QString();
        };
        s.Key = [this] { return key_; };
        // The info marker is tested against this one folder: here.txt exists in it, missing.txt
        // does not, and /etc/passwd lies outside it.
        s.InfoFolders = {dir_.path()};
        QFile file(dir_.filePath(QStringLiteral("here.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // A failed replacement is reported here, so callers need to check the text and, if they pass
    // changedOut, the flag.
    QString replaced(const QString& text, bool* changedOut = nullptr) {
        QString t = text;
        bool changed = false;
        EXPECT_FALSE(pages_.DocumentReplaceVars(t, changed));
        if (changedOut != nullptr)
            *changedOut = changed;
        return t;
    }

    QTemporaryDir dir_;
    KxRegSvr::Registry registry_;
    PageSubstitution pages_;
    QString image_;
    QString imageList_;
    QString key_;
    QList<qint32> fields_;
};

// The key is escaped on its way into the page, so < becomes &lt;, whereas the field value is
// inserted as it stands and its &amp; is not escaped again. A marker whose value is empty, such as
// field abc or a missing info file, is still removed and counts as a change.
TEST_F(PageSubstitutionTest, EveryMarkerFormInBothSpellings) {
    image_ = QStringLiteral("<img src=\"file:///i/a.jpg\">");
    imageList_ = QStringLiteral("<table>list</table>");
    key_ = QStringLiteral("Rossi <Mario> & figli");
    const QString here = dir_.filePath(QStringLiteral("here.txt"));
    const QString missing = dir_.filePath(QStringLiteral("missing.txt"));
    const struct {
        QString text;
        QString result;
    } cases[] = {
        {"a<DVQ@VAR>$$LIB$$</DVQ@VAR>b", "aBiblioteca civicab"},
        {"a<dvqvar>$$LIB$$!</DVQVAR>b", "aBiblioteca civica!b"},
        {"<!-- DVQ@VAR>$$LIB$$</DVQ@VAR -->", "Biblioteca civica"},
        {"<!-- dvqVar>x $$LIB$$</dvqvar -->", "x Biblioteca civica"},
        {"<!-- DVQ@SYSMSG>$$CLI HELLO$$</DVQ@SYSMSG -->", "Benvenuti"},
        {"<!-- DVQSYSMSG>$$CLI HELLO$$.</DVQSYSMSG -->", "Benvenuti."},
        {"[<DVQ@IMAGE>x</DVQ@IMAGE>]", "[<img src=\"file:///i/a.jpg\">]"},
        {"[<DVQIMAGE></DVQIMAGE>]", "[<img src=\"file:///i/a.jpg\">]"},
        {"[<DVQ@IMAGELIST>x</DVQ@IMAGELIST>]", "[<table>list</table>]"},
        {"[<DVQIMAGELIST></DVQIMAGELIST>]", "[<table>list</table>]"},
        {"[<DVQ@FIELD>200</DVQ@FIELD>]", "[Pane &amp; vino]"},
        {"[<DVQFIELD>0200</DVQFIELD>]", "[Pane &amp; vino]"},
        {"[<DVQ@FIELD>abc</DVQ@FIELD>]", "[]"},
        {"[<DVQ@KEY></DVQ@KEY>]", "[Rossi &lt;Mario&gt; &amp; figli]"},
        {"[<DVQKEY>x</DVQKEY>]", "[Rossi &lt;Mario&gt; &amp; figli]"},
        {"[<!-- DVQ@INFO>" + here + "::yes</DVQ@INFO -->]", "[yes]"},
        {"[<!-- DVQINFO>" + missing + "::yes</DVQINFO -->]", "[]"},
        {"[<!-- DVQINFO>no separator</DVQINFO -->]", "[]"},
        {"[<!-- DVQ@INFO>/etc/passwd::probe</DVQ@INFO -->]", "[]"},
    };
    for (const auto& c : cases) {
        bool changed = false;
        EXPECT_EQ(replaced(c.text, &changed), c.result) << c.text.toStdString();
        EXPECT_TRUE(changed) << c.text.toStdString();
    }
}

TEST_F(PageSubstitutionTest, TextWithoutMarkersStaysAsItIs) {
    // The cases are no marker at all, a closing marker before its opening one, an opening marker
    // without an end, and a message comment that never closes.
    const QString texts[] = {"plain <b>text</b>", "</DVQ@VAR>alone<DVQ@VAR>", "<DVQ@VAR>no end",
                             "<!-- DVQ@ASYNCMSG no end"};
    for (const QString& text : texts) {
        // Starting from true shows that the routine itself resets the flag when it finds nothing
        // to do.
        bool changed = true;
        EXPECT_EQ(replaced(text, &changed), text);
        EXPECT_FALSE(changed);
    }
}

// One call replaces the first image marker and leaves the second. With an empty image the marker
// stays in the text, unlike a field marker, which disappears when it has no value.
TEST_F(PageSubstitutionTest, FirstOnlyFormsNeedAValue) {
    image_ = QStringLiteral("<img>");
    EXPECT_EQ(replaced("<DVQIMAGE></DVQIMAGE><DVQIMAGE></DVQIMAGE>"), "<img><DVQIMAGE></DVQIMAGE>");
    image_.clear();
    bool changed = true;
    EXPECT_EQ(replaced("<DVQIMAGE></DVQIMAGE>", &changed), "<DVQIMAGE></DVQIMAGE>");
    EXPECT_FALSE(changed);
}

TEST_F(PageSubstitutionTest, FieldCodeIsTheFirstFourCharacters) {
    EXPECT_EQ(replaced("<DVQ@FIELD>12345</DVQ@FIELD>"), "");
    // 12345 is cut to 1234 before the lookup and the 5 is dropped with the marker. The list also
    // shows that the source was asked just once.
    EXPECT_EQ(fields_, QList<qint32>{1234});
    // Field markers are not limited to the first: code 2 yields nothing, and the second marker is
    // still filled.
    EXPECT_EQ(replaced("<DVQ@FIELD>2</DVQ@FIELD><DVQ@FIELD>200</DVQ@FIELD>"), "Pane &amp; vino");
}

TEST_F(PageSubstitutionTest, AsyncMessagesShowOnce) {
    pages_.AsyncMessageSet(QStringLiteral("LOAN"), QStringLiteral("old"));
    pages_.AsyncMessageSet(QStringLiteral("LOAN"), QStringLiteral("<p>Prestito registrato</p>"));
    // Setting LOAN again replaced the old text instead of queueing a second message.
    EXPECT_EQ(pages_.AsyncMessages().Count(), 1);
    pages_.AsyncMessageSet(QStringLiteral("OTHER"), QStringLiteral("!"));
    const QString page = QStringLiteral("<!-- DVQ@ASYNCMSG = LOAN -->|<!-- DVQASYNCMSG OTHER-->");
    // The message goes in after its comment and the comment stays, so the same page can take a
    // later message with that name.
    EXPECT_EQ(replaced(page),
              "<!-- DVQ@ASYNCMSG = LOAN --><p>Prestito registrato</p>|<!-- DVQASYNCMSG OTHER-->!");
    bool changed = true;
    // Showing a message used it up, so a second run over the same page finds none and changes
    // nothing.
    EXPECT_EQ(replaced(page, &changed), page);
    EXPECT_FALSE(changed);
    EXPECT_EQ(pages_.AsyncMessages().Count(), 0);
}

TEST_F(PageSubstitutionTest, AValueThatReproducesItsPlaceholderStops) {
    registry_.Variables().Set(QStringLiteral("LOOP"),
                              QStringLiteral("<DVQVAR>$$LOOP$$</DVQVAR><DVQVAR>$$LOOP$$</DVQVAR>"));
    QString text = QStringLiteral("<DVQVAR>$$LOOP$$</DVQVAR>");
    bool changed = false;
    EXPECT_FALSE(pages_.DocumentReplaceVars(text, changed));
    EXPECT_TRUE(changed);
    // Each 25-character marker yields two of the same, 50 characters, so replacement without a
    // limit would never end. The bound shows that it stops, without fixing the exact pass.
    EXPECT_LT(text.size(), 2000);
    // A value that brings in another variable is still substituted.
    registry_.Variables().Set(QStringLiteral("OUTER"), QStringLiteral("<DVQVAR>$$LIB$$</DVQVAR>"));
    EXPECT_EQ(replaced("<DVQVAR>$$OUTER$$</DVQVAR>"), "Biblioteca civica");
}

TEST_F(PageSubstitutionTest, DocumentScriptsTwiceThenTitleAndBody) {
    image_ = QStringLiteral("<img>");
    PageDocumentText document;
    // The first script holds two image markers and one pass fills one of them, so both are filled
    // only because scripts get two passes. The body gets one pass and keeps its second marker.
    document.Scripts = {QStringLiteral("a='<DVQIMAGE></DVQIMAGE>';b='<DVQIMAGE></DVQIMAGE>';"),
                        QStringLiteral("var x = 1;")};
    document.Title = QStringLiteral("<DVQVAR>$$LIB$$</DVQVAR>");
    document.Body = QStringLiteral("<DVQIMAGE></DVQIMAGE><DVQIMAGE></DVQIMAGE>");
    PageDocumentChanges changes;
    QStringList captions;
    ASSERT_FALSE(pages_.DocumentReplace(document, true, changes,
                                        [&](const QString& text) { captions.append(text); }));
    EXPECT_EQ(document.Scripts[0], "a='<img>';b='<img>';");
    EXPECT_EQ(changes.Scripts, (QList<bool>{true, false}));
    EXPECT_EQ(document.Title, "Biblioteca civica");
    EXPECT_TRUE(changes.Title);
    // The callback receives the title after substitution, not the marker text.
    EXPECT_EQ(captions, QStringList{"Biblioteca civica"});
    EXPECT_EQ(document.Body, "<img><DVQIMAGE></DVQIMAGE>");
    EXPECT_TRUE(changes.Body);

    // An empty title sets no caption; no caption flag, none either.
    document.Title.clear();
    ASSERT_FALSE(pages_.DocumentReplace(document, true, changes,
                                        [&](const QString& text) { captions.append(text); }));
    document.Title = QStringLiteral("Menu");
    ASSERT_FALSE(pages_.DocumentReplace(document, false, changes,
                                        [&](const QString& text) { captions.append(text); }));
    // Still the one caption from the first call, as neither later call may add another.
    EXPECT_EQ(captions.size(), 1);
}

}  // namespace
