/*
 * Runs the administration list modally and turns the highlighted row into an entry number. The
 * order of the captions in Entries() must match the Entry enum, because the row index itself is
 * returned as the entry.
 */
#include "client/mainwindow/AdminFrm.h"

QStringList AdminFrm::Entries() {
    // In the session's language, each time the list is shown.
    return {
        tr("Configurazione Client"),
        tr("Riconnessione al Server del Prestito"),
        tr("Disconnessione dal Server del Prestito"),
        tr("Esegui Applicazione"),
        tr("Esecuzione Automatica"),
        tr("Task Manager"),
        tr("Parametri Stampa di IExplorer"),
        tr("Layout Menù"),
        tr("Informazioni Software"),
    };
}

qint32 AdminFrm::ShowAction() {
    // Reset before the show, so that the close box, which only hides the window, reads as no
    // choice.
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
