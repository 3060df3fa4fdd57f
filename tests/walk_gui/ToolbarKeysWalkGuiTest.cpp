// The toolbar on a kiosk screen: its faces are sharp at a scale factor of 2 (drawn for that
// fineness, not a 16-pixel picture blown up), and a reader without a mouse reaches its buttons
// with Tab, walks them with the arrows and presses one with Enter or Space.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QProcess>
#include <QToolBar>

#include "PageStops.h"

namespace {

// Pixels of `a` that stand apart from the same pixel of `b` (any channel by more than 40).
int PixelsApart(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int apart = 0;
    for (int row = 0; row < x.height() && row < y.height(); ++row) {
        for (int col = 0; col < x.width() && col < y.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > 40)
                ++apart;
        }
    }
    return apart;
}

// `image` blown up twice, smoothly and by repeating pixels.
QList<QImage> BlownUp(const QImage& image) {
    const QSize twice = image.size() * 2;
    return {image.scaled(twice, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            image.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation)};
}

// Whether `part` stands pixel for pixel somewhere in `whole`.
bool Holds(const QImage& whole, const QImage& part) {
    const QImage w = whole.convertToFormat(QImage::Format_RGB32);
    const QImage p = part.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y + p.height() <= w.height(); ++y) {
        for (int x = 0; x + p.width() <= w.width(); ++x) {
            bool same = true;
            for (int row = 0; row < p.height() && same; ++row)
                same = std::equal(reinterpret_cast<const QRgb*>(p.constScanLine(row)),
                                  reinterpret_cast<const QRgb*>(p.constScanLine(row)) + p.width(),
                                  reinterpret_cast<const QRgb*>(w.constScanLine(y + row)) + x);
            if (same)
                return true;
        }
    }
    return false;
}

// The program logged on to the demo by the keyboard, on the list of Calvino's records; the
// reader's mouse and keyboard are the X server's.
struct OnTheList {
    DemoRun run;
    std::unique_ptr<QRoveProgram> program;
    MainFrmView* main = nullptr;
    XServerInput x;
};

// Where the point `at` of `widget` stands on the X server's screen, in the screen's pixels (a
// screen at scale 2 has two to each of the window's).
QPoint ScreenPixel(const QWidget& widget, QPoint at) {
    return (QPointF(widget.mapToGlobal(at)) * widget.devicePixelRatioF()).toPoint();
}

// A click of the X server's mouse on the point `at` of `widget`.
void MouseClickAt(OnTheList& on, const QWidget& widget, QPoint at) {
    on.x.MoveTo(ScreenPixel(widget, at));
    on.x.Click();
}

// A click of the X server's mouse on the main toolbar's button `key`, once it can be pressed.
void ClickToolbarButton(OnTheList& on, const char* key) {
    QToolButton* button = nullptr;
    ASSERT_TRUE(Until([&] {
        button = ToolButton(*on.main, key);
        return button != nullptr && button->isVisible() && button->isEnabled();
    })) << key;
    MouseClickAt(on, *button, button->rect().center());
}

// A click of the X server's mouse in the middle of the first element `selector` of the main
// pane's page, once its document is complete, scrolled into the pane.
void ClickPageElement(OnTheList& on, const QString& selector) {
    QPoint inPane;
    ASSERT_NO_FATAL_FAILURE(PagePoint(*on.main, selector, inPane));
    MouseClickAt(on, on.main->Pane(), inPane);
}

// From the first page, the simple search for Calvino's records by the reader's mouse and
// keyboard: the search form's link, its author field, the word typed, the toolbar's search.
void StartOnTheList(OnTheList& on) {
    ASSERT_TRUE(on.run.ready);
    on.program = std::make_unique<QRoveProgram>(on.run.CommandLine());
    ASSERT_NO_FATAL_FAILURE(StartAtHome(*on.program));
    on.main = on.program->MainWindow();
    MainFrmView& main = *on.main;
    ASSERT_NO_FATAL_FAILURE(ClickPageElement(on, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]")));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD02')[0].options.length").toInt() == 7;
    }));
    ASSERT_NO_FATAL_FAILURE(ClickPageElement(on, QStringLiteral("input[name=FV02]")));
    ASSERT_TRUE(Until([&] {
        return QApplication::focusWidget() != nullptr &&
               main.Pane().isAncestorOf(QApplication::focusWidget()) &&
               PageValue(main, QStringLiteral("document.activeElement.name")).toString() == u"FV02";
    })) << "the author field never got the keyboard";
    ASSERT_TRUE(on.x.Type(QStringLiteral("calvino")));
    ASSERT_TRUE(Until([&] { return PageField(main, "FV02") == u"calvino"; }))
        << "the author field shows \"" << PageField(main, "FV02").toStdString() << "\"";
    ASSERT_NO_FATAL_FAILURE(ClickToolbarButton(on, "QUERY"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
}

// Leaves with the exit password.
void LeaveTheProgram(OnTheList& on) {
    BoxAnswers boxes;
    boxes.Then([](QWidget& asked) { TypePasswordAndEnter(asked, QStringLiteral("esci")); });
    ASSERT_NO_FATAL_FAILURE(ClickToolbarButton(on, "QUIT"));
    ASSERT_TRUE(Until([&] { return boxes.Done() && !on.program->Registry().LoggedOn(); }));
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

const char* const kScaleTwoRun = "QR_WALK_AT_SCALE_TWO";

// The reader goes on once both panes show the view's pages: keys that reach a pane while its
// page loads wait for that page.
bool PanesSettled(MainFrmView& main) {
    return Until([&] {
        return !main.Logic().HtmlWebByProgram && !main.Logic().TipsWebByProgram &&
               !main.Pane().Busy() && !main.Tips().Busy();
    });
}

QToolButton* FocusedButton(MainFrmView& main) {
    auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
    return button != nullptr && main.MainToolbar().isAncestorOf(button) ? button : nullptr;
}

// Presses the arrow `key` ("Left", "Right") on the X server's keyboard and waits for the
// focus to move along the toolbar; whether it moved.
bool ArrowAlongToolbar(OnTheList& on, const char* key) {
    const QToolButton* before = FocusedButton(*on.main);
    return on.x.Key(key) && Until([&] { return FocusedButton(*on.main) != before; }, 5000);
}

// The frame has the keyboard, given by the program or by the reader's clicks, and a widget of
// it the focus.
bool FrameHasKeyboard(OnTheList& on) {
    return Until(
        [&] {
            return QApplication::activeWindow() == &on.program->Frame() &&
                   QApplication::focusWidget() != nullptr;
        },
        KeyboardLogon::kWaitMs);
}

}  // namespace

// The faces are drawn for finer screens: BACK's icon has a drawing of its own at scale 2, not
// its 16-pixel face blown up.
TEST(ToolbarKeysWalkGuiTest, FacesHaveADrawingForScaleTwo) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    OnTheList on;
    ASSERT_NO_FATAL_FAILURE(StartOnTheList(on));
    MainFrmView& main = *on.main;
    QToolButton* back = ToolButton(main, "BACK");
    ASSERT_NE(back, nullptr);
    const QSize size = back->iconSize();
    const QImage plain = back->icon().pixmap(size, 1).toImage();
    const QImage sharp = back->icon().pixmap(size, 2).toImage();
    ASSERT_EQ(plain.size(), size);
    ASSERT_EQ(sharp.size(), size * 2);
    for (const QImage& blown : BlownUp(plain))
        EXPECT_GT(PixelsApart(sharp, blown), 12);

    // The same walk on a screen at scale 2 (the program started again at that scale) shows that
    // drawing on its toolbar.
    QProcess scaled;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QLatin1String(kScaleTwoRun), QStringLiteral("1"));
    scaled.setProcessEnvironment(environment);
    scaled.setProcessChannelMode(QProcess::MergedChannels);
    scaled.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ToolbarKeysWalkGuiTest.ToolbarAtScaleTwo")});
    // The whole walk again in a program of its own, which a loaded machine may take minutes over.
    ASSERT_TRUE(scaled.waitForFinished(480000));
    const QString said = QString::fromLocal8Bit(scaled.readAll());
    EXPECT_EQ(scaled.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(LeaveTheProgram(on));
}

// Run by the test above on a screen at scale 2 (the toolbar's faces, the list's items and
// rows); skipped on its own.
TEST(ToolbarKeysWalkGuiTest, ToolbarAtScaleTwo) {
    if (qEnvironmentVariableIsEmpty(kScaleTwoRun))
        GTEST_SKIP() << "run at scale 2 by FacesHaveADrawingForScaleTwo";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    OnTheList on;
    ASSERT_NO_FATAL_FAILURE(StartOnTheList(on));
    MainFrmView& main = *on.main;
    ASSERT_EQ(main.devicePixelRatio(), 2);
    QToolButton* back = ToolButton(main, "BACK");
    ASSERT_NE(back, nullptr);
    const QSize size = back->iconSize();
    const QImage sharp = back->icon().pixmap(size, 2).toImage();
    const QImage shown = back->grab().toImage();
    EXPECT_EQ(shown.size(), back->size() * 2);
    EXPECT_TRUE(Holds(shown, sharp)) << "the toolbar does not show BACK's scale-2 drawing";
    for (const QImage& blown : BlownUp(back->icon().pixmap(size, 1).toImage()))
        EXPECT_FALSE(Holds(shown, blown));
    const QString folder = WalkFolder() + QStringLiteral("-toolbar-scale");
    QDir().mkpath(folder);
    EXPECT_TRUE(shown.save(folder + QStringLiteral("/back-at-scale-2.png")));

    // The list at the same scale: a screen reader gets one item per record, however many
    // lines the narrower screen wraps it onto, and the rows are drawn at the screen's
    // fineness, as sharp as the heading above them.
    ASSERT_TRUE(Until([&] { return RowsShown(main); }));
    RowPicView& rows = MainWindowParts::Of(main).BrowseList().Rows();
    const qint32 records = Top(main)->Browse().KeyList.Count();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->childCount(), records);
    for (int i = 0; i < list->childCount(); ++i)
        EXPECT_TRUE(list->child(i)->text(QAccessible::Name).contains(u"Calvino"))
            << list->child(i)->text(QAccessible::Name).toStdString();
    EXPECT_EQ(rows.Picture().Image().devicePixelRatio(), 2);
    EXPECT_EQ(rows.Picture().Image().size(), rows.size() * 2);
    EXPECT_TRUE(rows.grab().save(folder + QStringLiteral("/list-at-scale-2.png")));
    ASSERT_NO_FATAL_FAILURE(LeaveTheProgram(on));
}

// Tab from the list reaches the toolbar, the arrows walk it, Enter presses OPEN; on the record
// Tab again, and Space on BACK brings the list back.
TEST(ToolbarKeysWalkGuiTest, EveryButtonByKeyboard) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    OnTheList on;
    WalkLog log(WalkFolder() + QStringLiteral("-toolbar-keys"));
    ASSERT_NO_FATAL_FAILURE(StartOnTheList(on));
    MainFrmView& main = *on.main;
    MDIFrmView& frame = on.program->Frame();
    ASSERT_TRUE(FrameHasKeyboard(on));
    // Each key waited for, as the reader sees where it went before pressing the next.
    XServerInput& x = on.x;
    QToolButton* reached = nullptr;
    QString focus = FocusAt(main);
    for (int i = 0; i < 12 && reached == nullptr; ++i) {
        ASSERT_TRUE(PanesSettled(main));
        focus = PressAndWait(main, x, "Tab", false, focus);
        reached = FocusedButton(main);
    }
    ASSERT_NE(reached, nullptr) << "focus on "
                                << (QApplication::focusWidget() != nullptr
                                        ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    QToolButton* open = ToolButton(main, "OPEN");
    ASSERT_NE(open, nullptr);
    for (int i = 0; i < 12 && FocusedButton(main) != open; ++i)
        ASSERT_TRUE(ArrowAlongToolbar(on, "Right"));
    ASSERT_EQ(FocusedButton(main), open);
    EXPECT_EQ(open->accessibleName(), QStringLiteral("Apri"));
    log.Shot(frame, "open-button-focused");
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Shot(frame, "record-opened-by-enter");

    // On the record, Tab walks the record's links (its author, its subjects) and then goes on
    // to the toolbar, and Space on BACK brings the list back.
    ASSERT_TRUE(PanesSettled(main));
    const QStringList stops = PageStops(main);
    ASSERT_FALSE(stops.isEmpty()) << "no link on the record";
    QStringList visited;
    focus = FocusAt(main);
    WalkPageByTab(main, x, visited, focus);
    EXPECT_EQ(visited, stops);
    // The tips pane, which has no stop, may stand between.
    for (int i = 0; i < 2 && FocusedButton(main) == nullptr; ++i)
        focus = PressAndWait(main, x, "Tab", false, focus);
    ASSERT_NE(FocusedButton(main), nullptr)
        << "after the record's links Tab reached " << focus.toStdString();
    for (int j = 0; j < 12 && FocusedButton(main) != ToolButton(main, "BACK"); ++j)
        ASSERT_TRUE(ArrowAlongToolbar(on, "Left"));
    QToolButton* back = FocusedButton(main);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back, ToolButton(main, "BACK"));
    ASSERT_TRUE(x.Key("space"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    log.Shot(frame, "list-back-by-space");

    ASSERT_NO_FATAL_FAILURE(LeaveTheProgram(on));
    log.Print({});
}

namespace {

// Gives the focus to the main toolbar's button `key` as a reader without a mouse does: Tab
// until a toolbar button has it, then the arrows along the toolbar.
void ReachButton(OnTheList& on, const char* key) {
    MainFrmView& main = *on.main;
    QToolButton* wanted = nullptr;
    ASSERT_TRUE(Until([&] {
        wanted = ToolButton(main, key);
        return wanted != nullptr && wanted->isVisible() && wanted->isEnabled();
    })) << key;
    // Each Tab waited for: a page walks its links first.
    QString focus = FocusAt(main);
    for (int i = 0; i < 40 && FocusedButton(main) == nullptr; ++i) {
        ASSERT_TRUE(PanesSettled(main));
        focus = PressAndWait(main, on.x, "Tab", false, focus);
    }
    ASSERT_NE(FocusedButton(main), nullptr)
        << "no toolbar button reached by Tab; focus on "
        << (QApplication::focusWidget() != nullptr
                ? QApplication::focusWidget()->metaObject()->className() + std::string(" ") +
                      QApplication::focusWidget()->objectName().toStdString() + " in " +
                      (QApplication::focusWidget()->parentWidget() != nullptr
                           ? QApplication::focusWidget()->parentWidget()->objectName().toStdString()
                           : std::string())
                : std::string("nothing"));
    for (int i = 0; i < 30 && FocusedButton(main) != wanted; ++i)
        ASSERT_TRUE(ArrowAlongToolbar(on, "Right")) << key;
    ASSERT_EQ(FocusedButton(main), wanted) << key;
}

// Reaches the toolbar button `button`, presses the X key `key` ("Return", "space") and waits
// for `done`.
void PressFocused(OnTheList& on, const char* button, const char* key,
                  const std::function<bool()>& done) {
    ASSERT_NO_FATAL_FAILURE(ReachButton(on, button));
    ASSERT_TRUE(on.x.Key(key));
    ASSERT_TRUE(Until(done)) << button << " by " << key << ": "
                             << KxRtxOle::Utility::LastErrorText().toStdString();
}

}  // namespace

// A toolbar button with the focus takes Enter and Space itself, on a list and on a record: the
// view's own answer to the key (a list opens its current key on Enter) does not come instead.
TEST(ToolbarKeysWalkGuiTest, FocusedButtonTakesEnterAndSpace) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    OnTheList on;
    WalkLog log(WalkFolder() + QStringLiteral("-toolbar-enter"));
    ASSERT_NO_FATAL_FAILURE(StartOnTheList(on));
    MainFrmView& main = *on.main;
    MDIFrmView& frame = on.program->Frame();
    ASSERT_TRUE(FrameHasKeyboard(on));
    const auto level = [&] { return qlcModule::StackLevel(main.Logic().Stack()); };
    const qint32 listLevel = level();
    const auto onTheQueryPage = [&] {
        return level() == listLevel - 1 && Top(main)->Action == ActionNo::Query;
    };

    const QString firstLine = RowLine(main, 1);
    const qint32 keys = Top(main)->Browse().KeyList.Count();

    // On the list, Enter on BACK: the search page, not the current key's record. The program
    // fills the page in after it has loaded (its field lists, the author typed before); held
    // there, QUERY pressed meanwhile searches the filled page once the fill is done: the same
    // hits, no box.
    std::function<void()> fill;
    main.Logic().QueryFillHold = [&](std::function<void()> held) { fill = std::move(held); };
    ASSERT_NO_FATAL_FAILURE(
        PressFocused(on, "BACK", "Return", [&] { return onTheQueryPage() && fill; }));
    main.Logic().QueryFillHold = {};
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    log.Shot(frame, "list-back-by-enter");
    {
        // Any box the program shows meanwhile fails the walk, its words told.
        const BoxAnswers none;
        QToolButton* query = ToolButton(main, "QUERY");
        ASSERT_NE(query, nullptr);
        ASSERT_NE(query->defaultAction(), nullptr);
        // Taken once the toolbar has run the command it leaves for the event loop.
        bool taken = false;
        const QMetaObject::Connection pressed =
            QObject::connect(query->defaultAction(), &QAction::triggered,
                             [&taken] { QTimer::singleShot(0, [&taken] { taken = true; }); });
        ASSERT_NO_FATAL_FAILURE(ClickToolbarButton(on, "QUERY"));
        ASSERT_TRUE(Until([&] { return taken; }));
        QObject::disconnect(pressed);
        std::exchange(fill, {})();
        ASSERT_TRUE(Until([&] { return RowsShown(main); }))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        EXPECT_EQ(Top(main)->Browse().KeyList.Count(), keys);
        EXPECT_EQ(RowLine(main, 1), firstLine);
    }

    // On a record, Enter on NEXTREC and Space on PREVREC move through the records; Enter on
    // BACK brings the list back.
    MouseClickAt(on, MainWindowParts::Of(main).BrowseList().Rows(), RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    qlcRecord* record = &Top(main)->Record();
    const qint32 first = record->RecordNum;
    ASSERT_NO_FATAL_FAILURE(
        PressFocused(on, "NEXTREC", "Return", [&] { return record->RecordNum != first; }));
    ASSERT_TRUE(RecordShown(main));
    log.Shot(frame, "record-next-by-enter");
    ASSERT_NO_FATAL_FAILURE(
        PressFocused(on, "PREVREC", "space", [&] { return record->RecordNum == first; }));
    ASSERT_TRUE(RecordShown(main));
    ASSERT_NO_FATAL_FAILURE(PressFocused(on, "BACK", "Return", [&] { return RowsShown(main); }));
    EXPECT_EQ(level(), listLevel);

    // On the list, Space on BACK: the search page, no key sought.
    ASSERT_NO_FATAL_FAILURE(PressFocused(on, "BACK", "space", onTheQueryPage));
    EXPECT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    log.Shot(frame, "list-back-by-space");
    ASSERT_NO_FATAL_FAILURE(LeaveTheProgram(on));
    log.Print({});
}

namespace {

std::string Named(const QWidget* widget) {
    if (widget == nullptr)
        return "nothing";
    return widget->metaObject()->className() + std::string(" ") +
           widget->objectName().toStdString() + " " + widget->accessibleName().toStdString();
}

bool FocusInPane(MainFrmView& main) {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == &main.Pane() || main.Pane().isAncestorOf(focus));
}

// From the main toolbar's BACK, Tab moves one stop on and Shift+Tab one stop back.
void TabOneStop(OnTheList& on) {
    MainFrmView& main = *on.main;
    ASSERT_NO_FATAL_FAILURE(ReachButton(on, "BACK"));
    QWidget* back = QApplication::focusWidget();
    QWidget* next = NextStop(back, true);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(PanesSettled(main));
    ASSERT_TRUE(on.x.Key("Tab"));
    ASSERT_TRUE(Until([&] { return QApplication::focusWidget() != back; }));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), next)
        << "Tab reached " << Named(QApplication::focusWidget()) << ", not " << Named(next);
    ASSERT_TRUE(PanesSettled(main));
    ASSERT_TRUE(on.x.ShiftKey("Tab"));
    ASSERT_TRUE(Until([&] { return QApplication::focusWidget() == back; }))
        << "Shift+Tab reached " << Named(QApplication::focusWidget());
}

}  // namespace

// One Tab moves the focus one stop, forwards and backwards, on a list and on a record; the
// focus goes into the record's page by Tab, walks its links one by one and leaves it by Tab;
// Shift+Tab comes back to the last link.
TEST(ToolbarKeysWalkGuiTest, TabMovesOneStop) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    if (!XServerInput().Available())
        GTEST_SKIP() << "no X server to type through";
    OnTheList on;
    ASSERT_NO_FATAL_FAILURE(StartOnTheList(on));
    MainFrmView& main = *on.main;
    ASSERT_TRUE(FrameHasKeyboard(on));
    ASSERT_NO_FATAL_FAILURE(TabOneStop(on));

    MouseClickAt(on, MainWindowParts::Of(main).BrowseList().Rows(), RowText(main, 1));
    ASSERT_TRUE(RecordShown(main)) << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_NO_FATAL_FAILURE(TabOneStop(on));

    ASSERT_TRUE(PanesSettled(main));
    const QStringList stops = PageStops(main);
    ASSERT_FALSE(stops.isEmpty()) << "no link on the record";
    XServerInput& x = on.x;
    QStringList visited;
    QString focus;
    WalkPageByTab(main, x, visited, focus);
    EXPECT_EQ(visited, stops) << "the record's links reached by Tab";
    EXPECT_FALSE(InPage(focus)) << "Tab never left the record's page";
    EXPECT_FALSE(FocusInPane(main));
    // Back by Shift+Tab: from the stop after the page into its last link.
    focus = PressAndWait(main, x, "Tab", true, focus);
    EXPECT_EQ(focus.toStdString(), "page " + stops.last().toStdString());
    ASSERT_NO_FATAL_FAILURE(LeaveTheProgram(on));
}
