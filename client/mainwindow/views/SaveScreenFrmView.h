#pragma once

#include <QWidget>

class SaveScreenFrm;

// The screen lock's window: black, full screen, without frame or task-bar entry. It stays up
// until SaveScreenFrm's lock loop reports an unlocking entry; after an error it tries again a
// little later, so the screen never opens by a failure.
class SaveScreenFrmView final : public QWidget {
    Q_OBJECT

public:
    // Pause before the lock loop runs again after an error.
    static constexpr int kRetryMs = 5000;

    explicit SaveScreenFrmView(QWidget* parent = nullptr);

    // Shows the lock over the screen and returns once it is unlocked; nothing when a lock is
    // already up.
    static void ShowModal(SaveScreenFrm& Form);
};
