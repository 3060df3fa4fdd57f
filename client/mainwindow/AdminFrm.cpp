#include "client/mainwindow/AdminFrm.h"

const QStringList& AdminFrm::Entries() {
    static const QStringList entries = {
        QStringLiteral("Configurazione Client"),
        QStringLiteral("Riconnessione al Server del Prestito"),
        QStringLiteral("Disconnessione dal Server del Prestito"),
        QStringLiteral("Esegui Applicazione"),
        QStringLiteral("Esecuzione Automatica"),
        QStringLiteral("Task Manager"),
        QStringLiteral("Parametri Stampa di IExplorer"),
        QStringLiteral("Layout Menù"),
        QStringLiteral("Informazioni Software"),
    };
    return entries;
}

qint32 AdminFrm::ShowAction() {
    ChosenEntry = None;
    port_.ShowModal(*this);
    return ChosenEntry;
}

void AdminFrm::QuitCmd_Click(qint32 Index) {
    if (Index == kButtonOk) {
        const qint32 index = port_.ListIndex();
        ChosenEntry = index >= 0 && index < Entries().size() ? index : None;
    }
    port_.Hide();
}
