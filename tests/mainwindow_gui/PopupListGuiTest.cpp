// The check list of a named pop-up list, driven through the X server as a reader drives it: a
// click on a row's tick box and a click on a row's text each turn that row's tick over once,
// a double click turns it over and back, and the value the page script gets is the ticks the
// reader left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include "XServerInput.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/ui/widgets/KeyboardOnShow.h"

namespace {

// Counts the left button let go over a widget, as the window system reports it.
class Releases final : public QObject {
public:
    explicit Releases(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~Releases() override { widget_.removeEventFilter(this); }
    Releases(const Releases&) = delete;
    Releases& operator=(const Releases&) = delete;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && event->spontaneous())
            ++count;
        return false;
    }
    int count = 0;

private:
    QWidget& widget_;
};

class PopupListGuiTest : public DemoWindowTest {
protected:
    // The middle of row `row`'s tick box on the screen, where the list's style draws it.
    static QPoint BoxOf(const QListWidget& list, int row) {
        const QListWidgetItem* item = list.item(row);
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = list.visualItemRect(item);
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text();
        option.checkState = item->checkState();
        const QRect box =
            list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
        return list.viewport()->mapToGlobal(box.center());
    }
    // The middle of row `row`'s text, right of its box.
    static QPoint TextOf(const QListWidget& list, int row) {
        const QRect rect = list.visualItemRect(list.item(row));
        return list.viewport()->mapToGlobal(
            QPoint(rect.left() + rect.width() / 2, rect.center().y()));
    }
    static QString Ticks(const QListWidget& list) {
        QString ticks;
        for (int i = 0; i < list.count(); ++i)
            ticks += list.item(i)->checkState() == Qt::Checked ? u'x' : u'.';
        return ticks;
    }
};

TEST_F(PopupListGuiTest, TheValueHoldsTheTicksTheReaderClicked) {
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "the reader's clicks need an X server";
    ASSERT_TRUE(WaitFor([&] { return x.OnScreen(view->window()->winId()); }));
    KeyboardOnShow::Install();
    ASSERT_FALSE(Frm().PopupCreate(QStringLiteral("LINGUE")));
    for (const char* tag : {"ita", "eng", "fre", "ger", "spa"}) {
        ASSERT_FALSE(Frm().PopupAppend(QStringLiteral("LINGUE"),
                                       QStringLiteral("Lingua ") + QLatin1String(tag),
                                       QLatin1String(tag), {}));
    }

    // What the rows show after each of the reader's clicks: where, how many at once (two: a
    // double click), and the ticks then. No two clicks in a row fall on the same place, where
    // the second would make a double click of them.
    struct Step {
        const char* where;  // "box" or "text"
        int row;
        int clicks;
        const char* ticks;
    };
    const Step steps[] = {
        {"box", 0, 1, ".x..."},   // ita unticked by its box
        {"box", 4, 2, ".x..."},   // spa ticked and unticked again by a double click on its box
        {"box", 3, 1, ".x.x."},   // ger ticked by its box
        {"text", 2, 1, ".xxx."},  // fre ticked by its text
        {"text", 3, 2, ".xxx."},  // ger unticked and ticked again by a double click on its text
        {"text", 1, 1, "..xx."},  // eng unticked by its text
        {"box", 4, 1, "..xxx"},   // spa ticked by its box
    };
    QStringList seen;
    bool walked = false;
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        const auto dialog = QPointer<QWidget>(QApplication::activeModalWidget());
        if (walked || dialog == nullptr || !dialog->isVisible() ||
            dialog->objectName() != u"frmPopup" || !x.OnScreen(dialog->internalWinId()))
            return;
        walked = true;
        reader.stop();
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lvwMenu"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OK"));
        if (list == nullptr || ok == nullptr || list->count() != 5) {
            seen.append(QStringLiteral("no list or no OK"));
            dialog->close();
            return;
        }
        seen.append(Ticks(*list));
        Releases releases(*list->viewport());
        for (const Step& step : steps) {
            const int before = releases.count;
            x.MoveTo(QLatin1String(step.where) == u"box" ? BoxOf(*list, step.row)
                                                         : TextOf(*list, step.row));
            for (int click = 0; click < step.clicks; ++click)
                x.Click();
            // The clicks have come once the list has had their buttons let go.
            WaitFor([&] { return dialog == nullptr || releases.count >= before + step.clicks; },
                    10000);
            if (dialog == nullptr)
                return;
            seen.append(Ticks(*list));
        }
        x.ClickAt(ok->mapToGlobal(ok->rect().center()));
        if (!WaitFor([&] { return dialog == nullptr || !dialog->isVisible(); }) &&
            dialog != nullptr)
            dialog->close();
    });
    reader.start();
    QString value = QStringLiteral("||ita||eng||");
    const bool failed = Frm().ListShow(QStringLiteral("LINGUE"), value);
    ASSERT_TRUE(walked) << "no check list on the screen";
    QStringList wanted = {QStringLiteral("xx...")};
    for (const Step& step : steps)
        wanted.append(QLatin1String(step.ticks));
    EXPECT_EQ(seen.join(u' ').toStdString(), wanted.join(u' ').toStdString());
    EXPECT_FALSE(failed) << "OK was clicked";
    EXPECT_EQ(value.toStdString(), "fre || ger || spa");
}

}  // namespace
