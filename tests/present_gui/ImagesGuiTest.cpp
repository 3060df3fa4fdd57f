/*
 * Checks three ways of showing pictures: text drawn upright on a background and saved as JPEG, a
 * modal window with a map and its button, and a page of thumbnails in a browser pane. The tests
 * make their own pictures in a temporary folder and then look at the result itself, by counting
 * dark pixels, reading widget positions or asking the page by script.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "PaneWait.h"
#include "client/present/frmMap.h"
#include "client/present/views/frmMapView.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/components/Factory.h"
#include "platform/components/jpeg/KxJpegCvt.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// Where the tests leave pictures of what they showed, when asked (QR_SCREENSHOTS).
void Keep(const QImage& image, const QString& name) {
    // An unset variable gives an empty string, so an ordinary run leaves no pictures behind.
    const QString folder = qEnvironmentVariable("QR_SCREENSHOTS");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name));
}

QString Background(const QTemporaryDir& dir, QSize size, const QString& name) {
    QImage image(size, QImage::Format_RGB32);
    // A light ground, with a grey value of 218, well above the limit of 100 under which Ink counts
    // a pixel as dark.
    image.fill(QColor(230, 220, 190));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Dark pixels inside `area`.
qint32 Ink(const QImage& image, const QRect& area) {
    qint32 n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence the <=. Points
    // outside the image are skipped, so an area may reach past its edge.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

}  // namespace

TEST(JpegConverterGuiTest, UprightLinesOnABackgroundSavedAsJpeg) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    (void)Components::KxJpegCvt::RegisterBuiltIn();
    // The converter must be registered before this, or the factory would not know the ProgId.
    // `object` owns it; `cvt` below is a second pointer to the same object.
    std::unique_ptr<QObject> object =
        Components::Factory::Instance().Create(QLatin1String(Components::JpegConverter::kProgId));
    auto* cvt = qobject_cast<Components::JpegConverter*>(object.get());
    ASSERT_NE(cvt, nullptr);

    // These calls return true on failure. Drawing text fails as well while no picture is loaded.
    EXPECT_TRUE(cvt->PictureLoad(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(cvt->LastError().isEmpty());
    EXPECT_TRUE(cvt->TextOut(QStringLiteral("x"), 900, 0, 0)) << "no picture";

    ASSERT_FALSE(cvt->PictureLoad(Background(dir, QSize(80, 260), QStringLiteral("spine.png"))));
    EXPECT_EQ(cvt->ImageWidth(), 80);
    EXPECT_EQ(cvt->ImageHeight(), 260);
    cvt->SetFont(QStringLiteral("Arial"), 10, true);
    const qint32 line = cvt->TextHeight(QStringLiteral("A"));
    ASSERT_GT(line, 5);
    // The text starts 16 pixels above the lower edge, at 260 - 16 = 244. x centres a block two
    // lines wide: if a line were 12 high, x would be (80 - 24) / 2 = 28.
    const qint32 y = cvt->ImageHeight() - 16;
    const qint32 x = (cvt->ImageWidth() - 2 * line) / 2;
    // With 900 the text runs upwards from y, as the pixel counts below confirm. The second line
    // therefore goes one line height to the right, not further down.
    ASSERT_FALSE(cvt->TextOut(QStringLiteral("Il nome della rosa"), 900, x, y));
    ASSERT_FALSE(cvt->TextOut(QStringLiteral("Umberto Eco"), 900, x + line, y));
    const QString jpeg = dir.filePath(QStringLiteral("spine.jpg"));
    ASSERT_FALSE(cvt->PictureSave(jpeg));
    cvt->PictureClear();
    EXPECT_EQ(cvt->ImageWidth(), 0);

    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // JPEG data begins with these bytes, so this looks at the content and not at the file name.
    EXPECT_TRUE(file.read(3) == QByteArray("\xFF\xD8\xFF"));
    QImage saved(jpeg);
    ASSERT_EQ(saved.size(), QSize(80, 260));
    Keep(saved, QStringLiteral("spine.png"));
    // The lines stand upright side by side above the bottom margin, nothing beside or below.
    EXPECT_GT(Ink(saved, QRect(x, 40, line, y - 40)), 20);
    // The shorter second text is looked for from row 100 down, the longer first one from row 40.
    EXPECT_GT(Ink(saved, QRect(x + line, 100, line, y - 100)), 20);
    // Rows 247 to 259, below the start of the text, must hold no dark pixel; the next check does
    // the same for the columns left of the first line.
    EXPECT_EQ(Ink(saved, QRect(0, y + 3, 80, 260 - y - 3)), 0);
    EXPECT_EQ(Ink(saved, QRect(0, 0, x - 2, 260)), 0);
}

TEST(MapWindowGuiTest, ThePictureWithChiudiUnderIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage map(QSize(320, 200), QImage::Format_RGB32);
    map.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&map);
        painter.setPen(QPen(Qt::darkBlue, 3));
        painter.drawRect(20, 20, 280, 160);
        painter.drawText(QRect(0, 0, 320, 200), Qt::AlignCenter, QStringLiteral("Sala A"));
    }
    ASSERT_TRUE(map.save(dir.filePath(QStringLiteral("map.png"))));
    KxRegSvr::Registry registry;
    // The value ends in a slash because the file name follows $$MAPS$$ directly in the argument.
    registry.Variables().Set(QStringLiteral("MAPS"), dir.path() + u'/');

    // Set at the end of the checks inside the window; without it the test could pass although they
    // never ran.
    bool checked = false;
    frmMap form([&](frmMap& f) {
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // If the modal window is missing or is no QDialog, Escape goes 50 ms later to
            // whichever window is then active, so that the test has a way to end.
            if (window == nullptr) {
                QTimer::singleShot(50, [&] {
                    if (auto* w = QApplication::activeModalWidget())
                        QTest::keyClick(w, Qt::Key_Escape);
                });
                return;
            }
            auto* picture = window->findChild<QLabel*>(QStringLiteral("picMap"));
            auto* button = window->findChild<QPushButton*>(QStringLiteral("Command1"));
            // EXPECT with an if, not ASSERT: an ASSERT would leave the lambda here, the Escape
            // below would not be sent and the window would stay open.
            EXPECT_NE(picture, nullptr);
            EXPECT_NE(button, nullptr);
            if (picture != nullptr && button != nullptr) {
                EXPECT_EQ(picture->size(), QSize(320, 200));
                EXPECT_EQ(button->text(), "Chiudi");
                // The button is centred under the picture with a gap of 8: 200 + 8 = 208.
                EXPECT_EQ(button->pos(), QPoint((320 - button->width()) / 2, 208));
                EXPECT_GE(window->height(), 200 + button->height() + 8);
                EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
                checked = true;
            }
            Keep(window->grab().toImage(), QStringLiteral("map-window.png"));
            // The window has no close button in its title bar; Escape ends it and lets MapShow
            // return.
            QTest::keyClick(window, Qt::Key_Escape);
        });
        return frmMapView::ShowModal(f, nullptr);
    });
    // The part after the comma is dropped, and the variable is replaced by the folder, as
    // PicturePath shows below.
    QString arg = QStringLiteral("$$MAPS$$map.png,ignored");
    EXPECT_FALSE(form.MapShow(arg, &registry));
    EXPECT_TRUE(checked);
    EXPECT_EQ(form.PicturePath, dir.filePath(QStringLiteral("map.png")));
    EXPECT_FALSE(form.Visible);

    // A picture that cannot be read: recorded and shown, no window.
    KxRtxOle::Utility::ErrorClear();
    QStringList boxes;
    // Takes the place of the message box, so nothing waits for a click, and counts what would have
    // been shown.
    KxRtxOle::Utility::SetMessageBoxHandler([&](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
    frmMap missing([](frmMap& f) { return frmMapView::ShowModal(f, nullptr); });
    arg = QStringLiteral("$$MAPS$$none.png");
    EXPECT_TRUE(missing.MapShow(arg, &registry));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("frmMap.MapShow"));
    EXPECT_EQ(boxes.size(), 1);
    // The handler refers to the local `boxes`, so it must be removed before the test returns.
    KxRtxOle::Utility::SetMessageBoxHandler({});
    KxRtxOle::Utility::ErrorClear();
}

TEST(ImageListGuiTest, ThumbnailPageAsThePaneShowsIt) {
    // Ten numbered pictures and the thumbnail page's text as the image-list placeholder
    // writes it, four to a page: page 2.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString links;
    for (int n = 1; n <= 10; ++n) {
        QImage image(QSize(90, 120), QImage::Format_RGB32);
        image.fill(QColor::fromHsv(n * 30, 80, 240));
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPointSize(28);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
        // Ended explicitly, since the image is saved while the painter is still in scope.
        painter.end();
        const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(n));
        ASSERT_TRUE(image.save(path));
        // Four to a page makes page 2 the pictures 5 to 8. The address is filled in last, so a
        // percent escape in it is not taken for a placeholder of arg().
        if (n >= 5 && n <= 8)
            links += QStringLiteral("<a href=\"DVQ:IMAGELIST=%1\"><img src=\"%2\"></a> ")
                         .arg(n)
                         .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    }
    QFile page(dir.filePath(QStringLiteral("list.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><p>Immagini</p>" + links.toUtf8() + "</body></html>");
    // Closing writes out what is still buffered, before the pane reads the file.
    page.close();
    WebEnginePane pane;
    pane.resize(500, 220);
    pane.show();
    QSignalSpy loaded(&pane, &WebEnginePane::PageLoaded);
    pane.Navigate(QUrl::fromLocalFile(page.fileName()));
    ASSERT_TRUE(loaded.wait(20000));
    // Every thumbnail's file URL loads in a page of the program's own.
    ASSERT_TRUE(PaneWait::For([&] {
        // `complete` is also true for an image that failed to load, so this just waits for the
        // loading to end.
        return PaneWait::Evaluate(pane, "Array.from(document.images).every(i=>i.complete)")
            .toBool();
    }));
    // The real proof: a broken image has a natural width of 0, and the four pictures were made 90
    // wide.
    EXPECT_EQ(
        PaneWait::Evaluate(pane, "Array.from(document.images).map(i=>i.naturalWidth)").toList(),
        (QVariantList{90, 90, 90, 90}));
    Keep(pane.grab().toImage(), QStringLiteral("image-list.png"));
}
