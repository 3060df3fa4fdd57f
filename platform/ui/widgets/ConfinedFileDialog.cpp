#include "platform/ui/widgets/ConfinedFileDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QUrl>

#include "platform/rtx/UtilityFiles.h"
#include "platform/ui/widgets/AnsweredDialog.h"

namespace {

// What the dialog lists: the allowed folders with everything inside them, and the folders above
// them only so that the views can reach them; nothing else, links that lead out included.
// It keeps its own copy of the folders: the toolkit's dialog can still ask it while it is being
// taken down, after the folders of ours are gone.
class ConfinedEntries final : public QSortFilterProxyModel {
public:
    explicit ConfinedEntries(QStringList folders) : folders_(std::move(folders)) {}

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr)
            return false;
        const QString path = files->filePath(files->index(row, 0, parent));
        if (path.isEmpty())
            return false;
        const QString above = path.endsWith(u'/') ? path : path + u'/';
        for (const QString& folder : folders_) {
            if (folder.startsWith(above))
                return true;
        }
        return ConfinedFileDialog::AllowedIn(folders_, path);
    }

private:
    const QStringList folders_;
};

}  // namespace

ConfinedFileDialog::ConfinedFileDialog(QWidget* parent, const QString& title, Purpose purpose,
                                       const QStringList& folders, const QString& language,
                                       const QString& filter, const QString& offeredName)
    : QFileDialog(parent, title),
      purpose_(purpose),
      english_(language.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0) {
    setObjectName(QStringLiteral("ConfinedFileDialog"));
    for (const QString& folder : folders) {
        const QString real = QFileInfo(KxRtxOle::Utility::PathConvert(folder)).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).isDir() && !folders_.contains(real))
            folders_.append(real);
    }
    // The toolkit's own dialog: the desktop's could not be confined nor made read-only.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly |
               QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);
    setAcceptMode(purpose == Purpose::Save ? AcceptSave : AcceptOpen);
    setFileMode(purpose == Purpose::Save ? AnyFile : ExistingFile);
    setViewMode(QFileDialog::List);
    setProxyModel(new ConfinedEntries(folders_));
    if (!filter.isEmpty())
        setNameFilters(filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts));

    setLabelText(LookIn, text("Cerca in:", "Look in:"));
    setLabelText(FileName, text("Nome del file:", "File name:"));
    setLabelText(FileType, text("Tipo di file:", "Files of type:"));
    setLabelText(Accept,
                 purpose == Purpose::Save ? text("&Salva", "&Save") : text("&Apri", "&Open"));
    setLabelText(Reject, text("&Annulla", "&Cancel"));

    // No history to go back along, no folder to make, no other way to show the files.
    for (const char* name :
         {"backButton", "forwardButton", "newFolderButton", "listModeButton", "detailModeButton"}) {
        if (auto* button = findChild<QAbstractButton*>(QLatin1String(name)))
            button->hide();
    }
    if (auto* up = findChild<QAbstractButton*>(QStringLiteral("toParentButton")))
        up->setToolTip(text("Cartella superiore", "Parent folder"));
    // The views' menus would offer to rename, delete, make folders and show hidden files; the
    // sidebar's would take a dropped folder from elsewhere.
    for (const char* name : {"listView", "treeView", "sidebar"}) {
        if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name))) {
            view->setContextMenuPolicy(Qt::NoContextMenu);
            view->setDragEnabled(false);
            view->setAcceptDrops(false);
        }
    }

    QList<QUrl> places;
    for (const QString& folder : folders_)
        places.append(QUrl::fromLocalFile(folder));
    setSidebarUrls(places);
    if (!folders_.isEmpty()) {
        setDirectory(folders_.first());
        // Whatever moves the views (a typed folder, "..", the "look in" list, a link) passes here.
        if (auto* files = qobject_cast<QFileSystemModel*>(proxyModel()->sourceModel()))
            connect(files, &QFileSystemModel::rootPathChanged, this,
                    &ConfinedFileDialog::keepInside);
        connect(this, &QFileDialog::directoryEntered, this, &ConfinedFileDialog::keepInside);
    }
    setHistory({});
    if (!offeredName.isEmpty())
        selectFile(KxRtxOle::Utility::PathFileName(offeredName));
}

std::optional<QString> ConfinedFileDialog::Choose(QWidget* parent, const QString& title,
                                                  Purpose purpose, const QStringList& folders,
                                                  const QString& language, const QString& filter,
                                                  const QString& offeredName,
                                                  bool confirmOverwrite) {
    // The caller's own, gone with it: a dialog lingering among its parent's children would be
    // found where the parent looks for its own widgets.
    HiddenOnAnswer<ConfinedFileDialog> dialog(parent, title, purpose, folders, language, filter,
                                              offeredName);
    if (dialog.Folders().isEmpty())
        return std::nullopt;
    dialog.SetConfirmOverwrite(confirmOverwrite);
    if (AnsweredDialog::Exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    const QString name = QDir::cleanPath(chosen.first());
    // Checked once more: the dialog is gone, and with it every way the name was made.
    if (!dialog.Allowed(name) || QFileInfo(name).isDir())
        return std::nullopt;
    return name;
}

ConfinedFileDialog::~ConfinedFileDialog() {
    // The toolkit's dialog moves its views while it is taken down: nothing of ours may answer.
    if (QAbstractProxyModel* entries = proxyModel())
        if (QAbstractItemModel* files = entries->sourceModel())
            disconnect(files, nullptr, this, nullptr);
    disconnect(this, &QFileDialog::directoryEntered, this, nullptr);
}

bool ConfinedFileDialog::Allowed(const QString& path) const {
    return AllowedIn(folders_, path);
}

bool ConfinedFileDialog::AllowedIn(const QStringList& folders, const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    const QString real = QFileInfo(clean).canonicalFilePath();
    for (const QString& folder : folders) {
        if (real == folder || KxRtxOle::Utility::InsideFolder(clean, folder))
            return true;
    }
    return false;
}

void ConfinedFileDialog::accept() {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return;
    const QString name = QDir::cleanPath(chosen.first());
    if (!Allowed(name)) {
        refuse(text("Si può scegliere solo un file delle cartelle offerte.",
                    "Only a file of the folders offered can be chosen."));
        keepInside(directory().absolutePath());
        return;
    }
    const QFileInfo info(name);
    if (info.isDir()) {
        setDirectory(name);
        refuse({});
        return;
    }
    if (purpose_ == Purpose::Open && !info.isFile()) {
        refuse(text("Il file non esiste.", "The file does not exist."));
        return;
    }
    if (purpose_ == Purpose::Save && info.exists() && confirmOverwrite_) {
        HiddenOnAnswer<QMessageBox> ask(
            QMessageBox::Question, windowTitle(),
            text("Il file %1 esiste già. Sostituirlo?", "The file %1 already exists. Replace it?")
                .arg(info.fileName()),
            QMessageBox::NoButton, this);
        QPushButton* yes = ask.addButton(text("&Sì", "&Yes"), QMessageBox::YesRole);
        ask.setDefaultButton(ask.addButton(text("&No", "&No"), QMessageBox::NoRole));
        (void)AnsweredDialog::Exec(ask);
        if (ask.clickedButton() != yes)
            return;
    }
    QFileDialog::accept();
}

QString ConfinedFileDialog::text(const char* italian, const char* english) const {
    return QString::fromUtf8(english_ ? english : italian);
}

void ConfinedFileDialog::keepInside(const QString& folder) {
    if (folders_.isEmpty() || Allowed(folder))
        return;
    setDirectory(folders_.first());
    setHistory({});
}

void ConfinedFileDialog::refuse(const QString& message) {
    // Said in the name field itself: a second box over the dialog would only be one more to close.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->clear();
        name->setPlaceholderText(message);
        name->setFocus();
    }
}
