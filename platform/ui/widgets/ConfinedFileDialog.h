#pragma once

#include <QFileDialog>
#include <QStringList>
#include <optional>

// The program's one file dialog. It is read-only (no delete, rename or new folder), starts in the
// first of the folders it is given and never lets the reader out of them: nothing outside is
// listed, offered in the sidebar or completed, a typed folder, "..", a link or an entry of the
// "look in" list that leads outside brings the reader back, and a chosen name outside is refused.
// Its texts are in the session's language ("EN" English, any other Italian), the toolkit's
// own included.
class ConfinedFileDialog : public QFileDialog {
    Q_OBJECT
public:
    enum class Purpose { Open, Save };

    ConfinedFileDialog(QWidget* parent, const QString& title, Purpose purpose,
                       const QStringList& folders, const QString& language,
                       const QString& filter = {}, const QString& offeredName = {});
    ~ConfinedFileDialog() override;

    // Shows a dialog modally: the chosen file's full name, or nothing when the reader cancelled
    // or no folder given exists. `confirmOverwrite` asks before an existing file is chosen to save.
    static std::optional<QString> Choose(QWidget* parent, const QString& title, Purpose purpose,
                                         const QStringList& folders, const QString& language,
                                         const QString& filter = {},
                                         const QString& offeredName = {},
                                         bool confirmOverwrite = false);

    // Whether `path` (a name whose "." and ".." steps are taken as written) lies in one of the
    // folders, links resolved, or is one of them.
    [[nodiscard]] bool Allowed(const QString& path) const;
    // The same test against `folders` (existing folders, links resolved).
    [[nodiscard]] static bool AllowedIn(const QStringList& folders, const QString& path);
    // The existing folders the dialog keeps to, links resolved.
    const QStringList& Folders() const { return folders_; }
    // Whether the chosen name is put to the reader before an existing file is taken.
    void SetConfirmOverwrite(bool confirm) { confirmOverwrite_ = confirm; }

public slots:
    void accept() override;

private:
    QString text(const char* italian, const char* english) const;
    void keepInside(const QString& folder);
    void refuse(const QString& message);

    QStringList folders_;
    Purpose purpose_;
    bool english_ = false;
    bool confirmOverwrite_ = false;
};
