#include "client/navigation/HistoryFrm.h"

void HistoryFrm::Command1_Click(qint32 Index) {
    if (Index == kButtonBack) {
        const qint32 index = port_.ListIndex();
        if (index < 0) {
            port_.Beep();
            return;
        }
        Tag = QString::number(port_.ItemData(index));
    } else {
        Tag.clear();
    }
    port_.Hide();
}

void HistoryFrm::ShutDown() {
    Tag.clear();
    port_.Hide();
}
