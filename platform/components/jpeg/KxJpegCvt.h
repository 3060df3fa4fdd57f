#pragma once

#include <QFont>
#include <QImage>
#include <QObject>

#include "platform/components/JpegConverter.h"

namespace Components {

// The JPEG converter over QImage: the picture is loaded in any format Qt reads and saved as
// JPEG; text is drawn with QPainter in the font set. Needs a QGuiApplication for the fonts.
class KxJpegCvt final : public QObject, public JpegConverter {
    Q_OBJECT
    Q_INTERFACES(Components::JpegConverter)
    Q_PROPERTY(QString LastError READ LastError)

public:
    explicit KxJpegCvt(QObject* parent = nullptr);

    // Registers the converter with the program's component factory under kProgId; true when
    // it was there already.
    static bool RegisterBuiltIn();

    void SetFont(const QString& Family, qreal PointSize, bool Bold) override;
    qint32 TextHeight(const QString& Text) const override;
    bool PictureLoad(const QString& Path) override;
    qint32 ImageWidth() const override { return image_.width(); }
    qint32 ImageHeight() const override { return image_.height(); }
    bool TextOut(const QString& Text, qint32 Angle, qint32 X, qint32 Y) override;
    bool PictureSave(const QString& Path) override;
    void PictureClear() override { image_ = QImage(); }
    QString LastError() const override { return lastError_; }

private:
    bool fail(const QString& text);

    QImage image_;
    QFont font_;
    QString lastError_;
};

}  // namespace Components
