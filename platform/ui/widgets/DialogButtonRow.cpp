/*
 * Builds a dialog's button row in one pass over the captions, tying each click to its index.
 */
#include "platform/ui/widgets/DialogButtonRow.h"

#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* DialogButtonRow(QWidget& dialog, const QStringList& captions,
                             const std::function<void(int)>& pressed, QList<QPushButton*>* made) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QPushButton(captions.at(i), &dialog);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        // Copies `pressed`, as clicks come after this call has returned and the caller's function
        // may be gone.
        QObject::connect(button, &QPushButton::clicked, &dialog, [pressed, i] { pressed(i); });
        row->addWidget(button);
        // Appended after whatever the list already holds.
        if (made != nullptr)
            made->append(button);
    }
    return row;
}
