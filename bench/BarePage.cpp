// A bare WebEngine window loading one page: the yardstick for the program's start-up. Prints the
// milliseconds from the start of main() to the page's load-finished signal and closes.
//
//   build/bench/bare_page FILE.htm
#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_page FILE.htm\n");
        return 2;
    }
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1024, 768);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&clock](bool ok) {
        std::printf("bare page %s after %lld ms\n", ok ? "loaded" : "failed",
                    static_cast<long long>(clock.elapsed()));
        QApplication::quit();
    });
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
