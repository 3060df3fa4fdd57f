#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/widgets/AnsweredDialog.h"
#include "platform/ui/widgets/HiddenOnAnswer.h"

namespace {

// A dialog as the program's check list makes it: a list of three lines with tick boxes, a field
// when asked for, and the buttons "Tutti", OK (the default) and Annulla.
struct CheckDialog {
    explicit CheckDialog(bool withField) {
        auto* layout = new QVBoxLayout(&dialog);
        if (withField) {
            field = new QLineEdit(&dialog);
            layout->addWidget(field);
        }
        list = new QListWidget(&dialog);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        for (const char* text : {"uno", "due", "tre"}) {
            auto* item = new QListWidgetItem(QLatin1String(text), list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        layout->addWidget(list);
        auto* buttons = new QHBoxLayout;
        auto* all = new QPushButton(QStringLiteral("Tutti"), &dialog);
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        auto* cancel = new QPushButton(QStringLiteral("Annulla"), &dialog);
        ok->setDefault(true);
        QObject::connect(all, &QPushButton::clicked, [this] {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(Qt::Checked);
        });
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        buttons->addWidget(all);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
    }
    QString Ticks() const {
        QString ticks;
        for (int i = 0; i < list->count(); ++i)
            ticks += list->item(i)->checkState() == Qt::Checked ? u'x' : u'.';
        return ticks;
    }
    HiddenOnAnswer<QDialog> dialog;
    QLineEdit* field = nullptr;
    QListWidget* list = nullptr;
    QPushButton* ok = nullptr;
};

}  // namespace

// A dialog run as the programs run theirs, shown again after a showing that left the focus on
// OK: with nothing to type its list has the keys as it opens, the moving keys choose a line,
// Space ticks the line chosen and Enter gives the default answer, whichever key came first; with
// a field to fill, the dialog keeps its own focus.
TEST(DialogListKeysTest, TheListOfADialogWithNothingToTypeTakesItsKeys) {
    const struct {
        const char* name;
        bool withField;
        QList<Qt::Key> keys;
        const char* ticks;
    } cases[] = {
        {"End Space", false, {Qt::Key_End, Qt::Key_Space}, "..x"},
        {"Home Space", false, {Qt::Key_Home, Qt::Key_Space}, "x.."},
        {"Page Down Space", false, {Qt::Key_PageDown, Qt::Key_Space}, "..x"},
        {"Down Space", false, {Qt::Key_Down, Qt::Key_Space}, "x.."},
        {"Down Down Space", false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, ".x."},
        {"Space", false, {Qt::Key_Space}, "x.."},
        {"Space Down Space", false, {Qt::Key_Space, Qt::Key_Down, Qt::Key_Space}, "xx."},
        {"End Up Page Up Space",
         false,
         {Qt::Key_End, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Space},
         "x.."},
        {"a field first", true, {}, "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckDialog check(c.withField);
        // The showing before, answered with OK, which kept the focus.
        QTimer::singleShot(0, check.ok, [&check] {
            check.ok->setFocus();
            check.ok->click();
        });
        ASSERT_EQ(AnsweredDialog::Exec(check.dialog), QDialog::Accepted);
        ASSERT_EQ(check.dialog.focusWidget(), check.ok);

        QWidget* keyboard = nullptr;
        QTimer::singleShot(0, &check.dialog, [&] {
            keyboard = check.dialog.focusWidget();
            for (const Qt::Key key : c.keys)
                QTest::keyClick(check.dialog.focusWidget(), key);
            QTest::keyClick(check.dialog.focusWidget(), Qt::Key_Return);
        });
        const int answer = AnsweredDialog::Exec(check.dialog);
        if (c.withField) {
            EXPECT_EQ(keyboard, check.ok) << "the dialog's own focus";
        } else {
            EXPECT_EQ(keyboard, check.list)
                << (keyboard != nullptr ? keyboard->metaObject()->className() : "nothing");
        }
        EXPECT_EQ(answer, QDialog::Accepted) << "Enter is OK";
        EXPECT_EQ(check.Ticks().toStdString(), c.ticks);
    }
}
