// A window that starts a drag of one file when the mouse is pressed on it, as a file manager does:
// the file's address with its path as text. Usage: qr_dragsource FILE. It writes "ready X Y"
// (the middle of the window on the screen) once it is shown, then "dropped N" after each drag
// with the action the target took (0: none), and ends when its input closes.
// qr_dragsource --copy FILE copies the file instead, as a file manager's Copy does, into the
// clipboard and the selection, writes "copied" and holds them until its input closes.
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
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
    explicit Source(QString file) : file_(std::move(file)) {
        setWindowTitle(QStringLiteral("qr-drag-source"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file_)});
        data->setText(file_);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction);
        std::printf("dropped %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QString file_;
};

// A file manager's copy of `file`: its address, its path as text, and the desktop's list of
// copied files.
QMimeData* FileCopy(const QString& file) {
    auto* data = new QMimeData;
    const QUrl address = QUrl::fromLocalFile(file);
    data->setUrls({address});
    data->setText(file);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + address.toEncoded());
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
    if (argc == 3 && QByteArray(argv[1]) == "--copy") {
        const QString file = QString::fromLocal8Bit(argv[2]);
        QGuiApplication::clipboard()->setMimeData(FileCopy(file), QClipboard::Clipboard);
        QGuiApplication::clipboard()->setMimeData(FileCopy(file), QClipboard::Selection);
        std::printf("copied\n");
        std::fflush(stdout);
        return app.exec();
    }
    Source source(QString::fromLocal8Bit(argv[1]));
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
