/*
 * Checks how an image link of a record page becomes a list of entries and how an entry becomes an
 * img tag or a path. ImageFileGet parses the link against the record and fills ImageLinks,
 * ImageTotal and ImageNo in state_; ImageFileResolve then takes entry ImageNo from that state,
 * looks for the file or its volume, and asks for a missing disc through the port. Some tests skip
 * the first step and write state_ themselves. FakeImagePort plays both the mounted volumes and the
 * reader's answers, so no box appears.
 */
#include <QDir>
#include <QFile>
#include <map>

#include "RecordPageFixture.h"
#include "client/present/qlcModuleImages.h"

namespace {

using qlcModule::ImageEntryEnd;
using qlcModule::ImageFolderEnd;
// A file part named by a record's field: the image folder's mark and the field's value.
const QString kMark(qlcModule::ImageFolderMark);

// Volumes by mount point and label, and scripted answers of the reader.
class FakeImagePort final : public qlcModule::ImagePort {
public:
    // Returns true, a failure, for a drive that is not in labels. The details are reset first, so
    // nothing of an earlier volume stays in them.
    bool VolumeInfo(const QString& drive, KxRtxOle::Utility::VolumeDetails& details) override {
        details = {};
        const auto it = labels.find(drive);
        if (it == labels.end())
            return true;
        details.rootPath = drive;
        details.label = it->second;
        return false;
    }
    // The map keeps its keys sorted, so drives come in path order. With listFails the error is
    // pushed before returning, so that DispError finds it as the last error.
    bool DriveList(QStringList& drives) override {
        drives.clear();
        for (const auto& [drive, label] : labels)
            drives.append(drive);
        if (listFails) {
            KxRtxOle::Utility::ErrorArgs e;
            e.number = 71;
            e.description = QStringLiteral("No volume is ready.");
            KxRtxOle::Utility::ErrorPush(e);
        }
        return listFails;
    }
    void DispError(qint32 style) override {
        errors.append(KxRtxOle::Utility::LastErrorDescription());
        errorStyle = style;
    }
    qint32 DispMessage(const QString& text, qint32 style, const QString& title) override {
        messages.append(text);
        messageStyle = style;
        EXPECT_TRUE(title.isEmpty());
        // With no scripted answer left the box returns 2, Cancel, so a search that asks once too
        // often ends instead of looping.
        const qint32 answer = answers.empty() ? 2 : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        if (onMessage)
            onMessage();
        return answer;
    }
    QString AppMessage(const QString& key) override {
        return key == QLatin1String("10004=IMG BADVOL")
                   ? QStringLiteral("Inserire il volume %% per leggere %%.")
                   : QString();
    }

    std::map<QString, QString> labels;
    bool listFails = false;
    std::vector<qint32> answers;
    std::function<void()> onMessage;
    QStringList messages;
    QStringList errors;
    qint32 messageStyle = 0;
    qint32 errorStyle = 0;
};

class ImageLinkTest : public RecordPageFixture {
protected:
    void SetUp() override {
        RecordPageFixture::SetUp();
        // A skip or failure in the base SetUp ends only that function, so it is checked here
        // before record_ and table_ are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_FALSE(record_->SetFieldsCount(6));
        // Links refer to these positions: 2 holds a variable that expands to VOL7, 3 and 4 share
        // code 179, 5 and 6 hold file names.
        const std::pair<qint32, QByteArray> fields[] = {{1, "id"},      {3300, "$$IMGVOL$$"},
                                                        {179, "Rossi"}, {179, "Bianchi"},
                                                        {186, "a.jpg"}, {186, "sub\\b.jpg"}};
        for (qint32 i = 1; i <= 6; ++i) {
            ASSERT_FALSE(record_->FieldFill(i, fields[i - 1].first, fields[i - 1].second));
        }
        setVariable(QStringLiteral("IMGVOL"), QStringLiteral("VOL7"));
        state_.ImageFolder = QStringLiteral("/img/");
        imagePage_ = table_->ImagePage;
        defaultPage_ = table_->ImagePageDefault;
        table_->ImagePage = QStringLiteral("image.htm");
    }
    void TearDown() override {
        // The test's own changes are undone before the base TearDown. This also runs after a
        // skipped SetUp, when table_ may still be null.
        for (const QString& key : variables_)
            (void)registry_.Variables().Items.Remove(key);
        if (table_ != nullptr) {
            table_->ImagePage = imagePage_;
            table_->ImagePageDefault = defaultPage_;
        }
        RecordPageFixture::TearDown();
    }

    void setVariable(const QString& key, const QString& value) {
        registry_.Variables().Set(key, value);
        variables_.append(key);
    }

    static QString entry(const QString& folder, const QString& file) {
        return folder + ImageFolderEnd + file;
    }

    QString resolve(bool pathOnly = false, bool quiet = false) {
        return qlcModule::ImageFileResolve(state_, port_, registry_, pathOnly, quiet);
    }

    // A file of the temp folder, made.
    QString makeFile(const QString& relative) {
        const QString path = temp_.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    qlcModule::ImageState state_;
    FakeImagePort port_;
    QStringList variables_;
    QString imagePage_;
    QString defaultPage_;
};

TEST_F(ImageLinkTest, LinksBecomeEntries) {
    // In 2,0,cover.jpg field 2 gives the folder VOL7, and file number 0 means that the name
    // follows. A negative first number gives no folder but the image to start with: -2 sets
    // ImageNo to 2. Halves go to the even number, so 2.5 reads as field 2 and -1.5 as image 2.
    // #179,2,3 takes the second field with code 179 and starts at 3, though the list has one
    // entry. In a,b the comma belongs to the name, a trailing semicolon adds no entry, and 3x
    // reads as 3.
    const struct {
        const char* link;
        QStringList entries;
        qint32 first;
    } cases[] = {
        {"2,0,cover.jpg", {entry("VOL7", "cover.jpg")}, 1},
        {"-2,5;0,6", {entry("", kMark + "a.jpg"), entry("", kMark + "sub\\b.jpg")}, 2},
        {"0,0,x.jpg;", {entry("", "x.jpg")}, 1},
        {"2.5,0,a,b;-1.5,6", {entry("VOL7", "a,b"), entry("", kMark + "sub\\b.jpg")}, 2},
        {"#179,2,3", {entry("", kMark + "Bianchi")}, 3},
        {"#179,1,0;-4,5", {entry("", kMark + "Rossi"), entry("", kMark + "a.jpg")}, 4},
        {" 3x,5", {entry("Rossi", kMark + "a.jpg")}, 1},
    };
    for (const auto& c : cases) {
        QString page;
        ASSERT_FALSE(qlcModule::ImageFileGet(state_, QString::fromLatin1(c.link), page, *record_))
            << c.link << ": " << LastErrorDescription().toStdString();
        EXPECT_EQ(state_.ImageLinks, c.entries.join(ImageEntryEnd)) << c.link;
        EXPECT_EQ(state_.ImageTotal, c.entries.size()) << c.link;
        EXPECT_EQ(state_.ImageNo, c.first) << c.link;
        EXPECT_EQ(page, "image.htm");
    }
    table_->ImagePage.clear();
    table_->ImagePageDefault = QStringLiteral("default.htm");
    QString page;
    ASSERT_FALSE(qlcModule::ImageFileGet(state_, QStringLiteral("0,5"), page, *record_));
    EXPECT_EQ(page, "default.htm");
}

TEST_F(ImageLinkTest, SyntaxErrorsAreRecordedNotShown) {
    // Each link lacks something: any entry at all, a file number, the name after 0, the numbers
    // after #179 or, for #179,3,1, a third field with that code. The page starts as old to show
    // that a failure clears it.
    for (const char* link : {"", "5", "0,0", "3,0;", "#179", "#179,1", "#179,3,1", ";"}) {
        QString page = QStringLiteral("old");
        EXPECT_TRUE(qlcModule::ImageFileGet(state_, QString::fromLatin1(link), page, *record_))
            << link;
        EXPECT_EQ(LastErrorDescription(), "Errore nella sintassi del link.") << link;
        EXPECT_EQ(LastErrorSource(), "qlcModule.ImageFileGet") << link;
        EXPECT_EQ(state_.ImageNo, 0);
        EXPECT_TRUE(page.isEmpty());
    }
    QString page;
    // Well formed, but the record has six fields and no seventh, so the source is compared and not
    // the text of the syntax error.
    EXPECT_TRUE(qlcModule::ImageFileGet(state_, QStringLiteral("7,0,a"), page, *record_));
    EXPECT_EQ(LastErrorSource(), "qlcModule.ImageFileGet");
    EXPECT_TRUE(port_.errors.isEmpty());
}

TEST_F(ImageLinkTest, TagsCarryTheFileUrlAndTheSize) {
    // The name holds characters that would end the attribute or the URL's path; in the tag they
    // must be percent-encoded, while the path form returns them raw.
    const QString file = makeFile(QStringLiteral("a\"b<#.jpg"));
    state_.ImageLinks = entry("", QString(qlcModule::ImageFolderMark) + "a\"b<#.jpg");
    state_.ImageFolder = temp_.path() + u'/';
    state_.ImageNo = 1;
    state_.ImageTotal = 1;
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    EXPECT_TRUE(url.contains(QLatin1String("%22")) && url.contains(QLatin1String("%23")));
    // A zoom size chosen by ZoomIndex comes first: 0 at index 1 gives no size at all, even with
    // ImageWidth 50. With index -1 the image's own sizes count, width before height, so 80 and 250
    // give only width 80.
    const struct {
        QStringList zoom;
        qint32 index, width, height;
        QString tail;
    } cases[] = {
        {{"100", "*300"}, 0, 0, 0, "\" width=\"100\">"},
        {{"100", "0"}, 1, 50, 0, "\">"},
        {{}, -1, 0, 250, "\" height=\"250\">"},
        {{}, -1, 80, 250, "\" width=\"80\">"},
        {{}, -1, 0, 0, "\">"},
    };
    for (const auto& c : cases) {
        state_.ZoomSizes = c.zoom;
        state_.ZoomMax = static_cast<qint32>(c.zoom.size()) - 1;
        state_.ZoomIndex = c.index;
        state_.ImageWidth = c.width;
        state_.ImageHeight = c.height;
        EXPECT_EQ(resolve(), "<img src=\"" + url + c.tail);
    }
    EXPECT_EQ(resolve(true), file);
    state_.ImageNo = 2;
    EXPECT_EQ(resolve(), "");
    state_.ImageNo = 0;
    EXPECT_EQ(resolve(), "");
}

// A name that a record's field gives is opened only inside the image folder, links resolved:
// a step up, an absolute name elsewhere, a link out of the folder are not images of the record,
// and a value with a NUL (which would cut the list into other entries) is no name at all.
TEST_F(ImageLinkTest, RecordNamesStayInTheImageFolder) {
    const QString images = temp_.filePath(QStringLiteral("images"));
    const QString inside = makeFile(QStringLiteral("images/in.jpg"));
    const QString outside = makeFile(QStringLiteral("outside/x.jpg"));
    ASSERT_TRUE(QFile::link(temp_.filePath(QStringLiteral("outside")), images + "/out"));
    ASSERT_TRUE(QFile::link(outside, images + "/link.jpg"));
    state_.ImageFolder = images + u'/';
    // The second value would end inside the folder after its step up and still gives no path. The
    // values with a NUL carry their length, 23 and 18 bytes, because a plain C string would stop
    // at the NUL and lose the rest.
    const struct {
        QByteArray value;
        bool named;  // the link reads as a name
        QString path;
    } cases[] = {
        {"in.jpg", true, inside},
        {"sub\\..\\in.jpg", true, {}},
        {"../outside/x.jpg", true, {}},
        {"..\\outside\\x.jpg", true, {}},
        {outside.toUtf8(), true, {}},
        {"out/x.jpg", true, {}},
        {"link.jpg", true, {}},
        {QByteArray("in.jpg\0../outside/x.jpg", 23), false, {}},
        {QByteArray("s\0../outside/x.jpg", 18), false, {}},
        {"in.jpg\x02", false, {}},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(record_->FieldFill(5, 186, c.value));
        QString page;
        port_.errors.clear();
        ASSERT_EQ(qlcModule::ImageFileGet(state_, QStringLiteral("0,5"), page, *record_), !c.named)
            << c.value.toStdString();
        if (!c.named) {
            EXPECT_EQ(LastErrorSource(), "qlcModule.ImageFileGet");
            continue;
        }
        EXPECT_EQ(resolve(true, true), c.path) << c.value.toStdString();
        const QString tag = resolve();
        EXPECT_EQ(tag.isEmpty(), c.path.isEmpty()) << c.value.toStdString();
        EXPECT_FALSE(tag.contains(QLatin1String("outside"))) << tag.toStdString();
        // The call with quiet set must add no error, so the one expected for a refused name comes
        // from the plain resolve() alone.
        EXPECT_EQ(port_.errors.size(), c.path.isEmpty() ? 1 : 0) << c.value.toStdString();
    }
}

TEST_F(ImageLinkTest, MissingFileIsShownUnlessQuiet) {
    state_.ImageLinks = entry("", temp_.filePath(QStringLiteral("none.jpg")));
    state_.ImageNo = 1;
    // Quiet gives the bare path, not a tag, even though the file is missing and pathOnly is false.
    EXPECT_EQ(resolve(false, true), temp_.filePath(QStringLiteral("none.jpg")));
    EXPECT_TRUE(port_.errors.isEmpty());
    EXPECT_EQ(resolve(), "");
    ASSERT_EQ(port_.errors.size(), 1);
    EXPECT_EQ(port_.errors[0], QStringLiteral("L'immagine richiesta non è accessibile.\r\n[") +
                                   temp_.filePath(QStringLiteral("none.jpg")) + u']');
    EXPECT_EQ(port_.errorStyle, 48);
}

TEST_F(ImageLinkTest, VolumesByNumberedVariables) {
    makeFile(QStringLiteral("f/archive/cover.jpg"));
    const QString e = temp_.filePath(QStringLiteral("e"));
    const QString f = temp_.filePath(QStringLiteral("f"));
    // Each numbered variable holds a mount point, a bar and a folder. The entry below asks for
    // prefix CDIMG and label VOL7: 01 leads to e, labelled VOL6, while 02 expands CDROOT to f,
    // labelled VOL7, so the file is f/archive/cover.jpg.
    setVariable(QStringLiteral("CDIMG01"), e + QStringLiteral("|archive/"));
    setVariable(QStringLiteral("CDROOT"), f);
    setVariable(QStringLiteral("CDIMG02"), QStringLiteral("$$CDROOT$$|archive/"));
    setVariable(QStringLiteral("CDIMG04"), e + QStringLiteral("|other/"));
    port_.labels = {{e, QStringLiteral("VOL6")}, {f, QStringLiteral("VOL7")}};
    state_.ImageLinks = entry("??CDIMG??VOL7", "cover.jpg");
    state_.ImageNo = 1;
    EXPECT_EQ(resolve(true), f + QStringLiteral("/archive/cover.jpg"));
    EXPECT_TRUE(port_.messages.isEmpty());

    // Labels compare with case; the search ends at the first number not defined (03).
    port_.labels[e] = QStringLiteral("VOL9");
    // No answers are scripted, so the port cancels and each search asks once. The first %% of the
    // message takes the label, the second the file.
    for (const char* label : {"vol7", "VOL9"}) {
        port_.labels[f] = QString::fromLatin1(label);
        port_.messages.clear();
        EXPECT_EQ(resolve(true), "") << label;
        ASSERT_EQ(port_.messages.size(), 1) << label;
        EXPECT_EQ(port_.messages[0], "Inserire il volume VOL7 per leggere cover.jpg.");
        EXPECT_EQ(port_.messageStyle, 0x10075);
    }
}

TEST_F(ImageLinkTest, VolumesByLabelAmongTheMountedOnes) {
    makeFile(QStringLiteral("g/pics/a.jpg"));
    const QString g = temp_.filePath(QStringLiteral("g"));
    port_.labels = {{temp_.filePath(QStringLiteral("e")), QStringLiteral("OTHER")},
                    {g, QStringLiteral("")}};
    state_.ImageLinks = entry("VOL8", "pics/a.jpg");
    state_.ImageNo = 1;

    // Retry after the disc is in finds it; one question only.
    port_.answers = {4};
    // The label turns up during the question, so the Retry, 4, finds the file on g.
    port_.onMessage = [&] { port_.labels[g] = QStringLiteral("VOL8"); };
    EXPECT_EQ(resolve(true), g + QStringLiteral("/pics/a.jpg"));
    EXPECT_EQ(port_.messages.size(), 1);
    // Otherwise later questions would label g VOL8 again, and the Retry case would find the
    // volume.
    port_.onMessage = nullptr;

    // Cancel, a box that timed out with its own answer, or one that could not be shown all end
    // the search after one question.
    port_.labels[g] = QStringLiteral("VOL1");
    for (const qint32 answer : {2, 3, -1}) {
        port_.messages.clear();
        port_.answers = {answer};
        EXPECT_EQ(resolve(), "") << answer;
        EXPECT_EQ(port_.messages.size(), 1) << answer;
    }

    // Retry twice, then Cancel: three questions.
    port_.messages.clear();
    port_.answers = {4, 4, 2};
    EXPECT_EQ(resolve(), "");
    EXPECT_EQ(port_.messages.size(), 3);

    // No volume list: its error is shown, nothing asked.
    port_.messages.clear();
    port_.listFails = true;
    EXPECT_EQ(resolve(), "");
    EXPECT_TRUE(port_.messages.isEmpty());
    // One error in the whole test: the cancelled searches above must have shown none.
    ASSERT_EQ(port_.errors.size(), 1);
    EXPECT_EQ(port_.errors[0], "No volume is ready.");
}

}  // namespace
