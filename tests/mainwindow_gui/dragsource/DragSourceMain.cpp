// A window that starts a drag of one file when the mouse is pressed on it, as a file manager does:
// the file's address with its path as text. Usage: qr_dragsource FILE. It writes "ready X Y"
// (the middle of the window on the screen) once it is shown, then "dropped N" after each drag
// with the action the target took (0: none), and ends when its input closes.
// qr_dragsource --copy FILE copies the file instead, as a file manager's Copy does, into the
// clipboard and the selection, writes "copied" and holds them until its input closes;
// qr_dragsource --copy KIND FILE copies another make of clipboard (FileCopy below names them).
// qr_dragsource --text FILE drags the file's path as text alone.
// qr_dragsource --url ADDRESS drags the address as a browser drags a link: the address, and it as
// text.
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class Source final : public QWidget {
public:
    enum class Kind { File, Text, Link };
    Source(QString file, Kind kind) : file_(std::move(file)), kind_(kind) {
        setWindowTitle(QStringLiteral("qr-drag-source"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        if (kind_ == Kind::File)
            data->setUrls({QUrl::fromLocalFile(file_)});
        else if (kind_ == Kind::Link)
            data->setUrls({QUrl(file_)});
        data->setText(file_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("dropped %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QString file_;
    Kind kind_;
};

// A copy that names `file`, of the make `kind`: "files", a file manager's (its address, its path
// as text, the desktop's list of copied files); "picture", its address and its bytes as a PNG
// picture; "charset", its path in the UTF-8 text format alone; "beside", that beside plain words;
// "markup", markup with its address written with a character reference; "lines", its path quoted
// on lines ended by CR alone and twice on one line.
QMimeData* FileCopy(const QByteArray& kind, const QString& file) {
    auto* data = new QMimeData;
    const QUrl address = QUrl::fromLocalFile(file);
    const QByteArray utf8 = "text/plain;charset=utf-8";
    if (kind == "files") {
        data->setUrls({address});
        data->setText(file);
        data->setData(QStringLiteral("x-special/gnome-copied-files"),
                      "copy\n" + address.toEncoded());
    } else if (kind == "picture") {
        QFile bytes(file);
        data->setUrls({address});
        data->setData(QStringLiteral("image/png"),
                      bytes.open(QIODevice::ReadOnly) ? bytes.readAll() : QByteArray());
    } else if (kind == "charset") {
        data->setData(QString::fromLatin1(utf8), file.toUtf8());
    } else if (kind == "beside") {
        data->setText(QStringLiteral("parole"));
        data->setData(QString::fromLatin1(utf8), file.toUtf8());
    } else if (kind == "markup") {
        data->setHtml(QStringLiteral("<img src=\"file&#58;//") + file + QStringLiteral("\">"));
    } else if (kind == "lines") {
        data->setText(QStringLiteral("uno\r\"") + file + QStringLiteral("\"\rdue ") + file + u' ' +
                      file);
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--copy") {
        const QByteArray kind = argc == 4 ? QByteArray(argv[2]) : QByteArray("files");
        const QString file = QString::fromLocal8Bit(argv[argc - 1]);
        QGuiApplication::clipboard()->setMimeData(FileCopy(kind, file), QClipboard::Clipboard);
        QGuiApplication::clipboard()->setMimeData(FileCopy(kind, file), QClipboard::Selection);
        std::printf("copied\n");
        std::fflush(stdout);
        return app.exec();
    }
    const QByteArray option = argc == 3 ? QByteArray(argv[1]) : QByteArray();
    const Source::Kind kind = option == "--text"  ? Source::Kind::Text
                              : option == "--url" ? Source::Kind::Link
                                                  : Source::Kind::File;
    Source source(QString::fromLocal8Bit(argv[argc - 1]), kind);
    source.setGeometry(20, 20, 160, 120);
    source.show();
    // Ready once the window is on the screen, where a pointer can press on it.
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, &source, [&] {
        if (source.windowHandle() == nullptr || !source.windowHandle()->isExposed())
            return;
        shown.stop();
        const QPoint middle = source.mapToGlobal(source.rect().center());
        std::printf("ready %d %d\n", middle.x(), middle.y());
        std::fflush(stdout);
    });
    shown.start(50);
    return app.exec();
}
