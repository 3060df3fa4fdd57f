#pragma once

#include <QString>
#include <QtPlugin>

namespace Components {

// The JPEG converter ("KxJPEG.KxJPEGCvt"): draws lines of text on a loaded picture and saves
// it as a JPEG file. Sizes and positions are the picture's pixels. Calls that return bool are
// true on failure, the reason in LastError.
class JpegConverter {
public:
    static constexpr const char* kProgId = "KxJPEG.KxJPEGCvt";

    virtual ~JpegConverter() = default;

    // The font later texts are drawn in.
    virtual void SetFont(const QString& Family, qreal PointSize, bool Bold) = 0;
    // The height of a line of `Text` in the font.
    virtual qint32 TextHeight(const QString& Text) const = 0;
    // Makes the picture at `Path` the canvas.
    virtual bool PictureLoad(const QString& Path) = 0;
    virtual qint32 ImageWidth() const = 0;
    virtual qint32 ImageHeight() const = 0;
    // Draws `Text` at (X, Y), turned counter-clockwise by `Angle` tenths of a degree: at 900
    // the line reads upwards from (X, Y), its top towards smaller X.
    virtual bool TextOut(const QString& Text, qint32 Angle, qint32 X, qint32 Y) = 0;
    // Writes the canvas to `Path` as a JPEG file.
    virtual bool PictureSave(const QString& Path) = 0;
    // Forgets the canvas.
    virtual void PictureClear() = 0;
    virtual QString LastError() const = 0;
};

}  // namespace Components

#define Components_JpegConverter_iid "org.qrove.Components.JpegConverter/1"
Q_DECLARE_INTERFACE(Components::JpegConverter, Components_JpegConverter_iid)
