#pragma once

#include <QImage>
#include <QLabel>
#include <QList>
#include <QTimer>

// Plays the progress animations ("File.Avi", "Printer.Avi", "Search.Avi") that the start-up
// writes into the temp folder: uncompressed RIFF AVI files, looped.
class AviPlayer final : public QLabel {
    Q_OBJECT

public:
    explicit AviPlayer(QWidget* parent = nullptr);

    // Reads the frames of an uncompressed AVI (one video stream, BI_RGB, 8 bits with a palette,
    // 24 or 32 bits a pixel) and its frame time. True when it cannot: `error` says why.
    [[nodiscard]] static bool Decode(const QByteArray& bytes, QList<QImage>& frames,
                                     qint32& frameMs, QString& error);

    // Loads an animation file and shows its first frame; true on failure (`error` says why).
    [[nodiscard]] bool Open(const QString& file, QString& error);
    void Play();
    void Stop();
    qint32 FrameCount() const { return static_cast<qint32>(frames_.size()); }
    qint32 CurrentFrame() const { return current_; }

signals:
    void FrameShown(int frame);

private:
    void Show(qint32 frame);

    QList<QImage> frames_;
    qint32 current_ = -1;
    QTimer timer_;
};
