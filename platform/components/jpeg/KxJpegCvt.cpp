#include "platform/components/jpeg/KxJpegCvt.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

#include "platform/components/Factory.h"
#include "platform/rtx/UtilityFiles.h"

namespace Components {

namespace {

constexpr int kJpegQuality = 90;

}  // namespace

KxJpegCvt::KxJpegCvt(QObject* parent) : QObject(parent) {}

bool KxJpegCvt::RegisterBuiltIn() {
    return Factory::Instance().Register(QLatin1String(kProgId),
                                        [] { return std::make_unique<KxJpegCvt>(); });
}

bool KxJpegCvt::fail(const QString& text) {
    lastError_ = text;
    return true;
}

void KxJpegCvt::SetFont(const QString& Family, qreal PointSize, bool Bold) {
    font_ = QFont(Family);
    font_.setPointSizeF(PointSize);
    font_.setBold(Bold);
}

qint32 KxJpegCvt::TextHeight(const QString& Text) const {
    (void)Text;
    return QFontMetrics(font_).height();
}

bool KxJpegCvt::PictureLoad(const QString& Path) {
    QImage loaded;
    if (!loaded.load(Path))
        return fail(
            QCoreApplication::translate("KxJpegCvt", "Impossibile leggere l'immagine \"%1\".")
                .arg(Path));
    // Drawn on in colour whatever the file held.
    image_ = loaded.convertToFormat(QImage::Format_RGB32);
    lastError_.clear();
    return false;
}

bool KxJpegCvt::TextOut(const QString& Text, qint32 Angle, qint32 X, qint32 Y) {
    if (image_.isNull())
        return fail(QCoreApplication::translate("KxJpegCvt", "Nessuna immagine caricata."));
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font_);
    painter.setPen(Qt::black);
    painter.translate(X, Y);
    // Tenths of a degree counter-clockwise; QPainter turns clockwise.
    painter.rotate(-Angle / 10.0);
    // (X, Y) is the top of the line's first character, as the text is laid out upright.
    painter.drawText(QPointF(0, QFontMetrics(font_).ascent()), Text);
    return false;
}

bool KxJpegCvt::PictureSave(const QString& Path) {
    if (image_.isNull())
        return fail(QCoreApplication::translate("KxJpegCvt", "Nessuna immagine caricata."));
    // Written under a fresh name and renamed: the name is often a temporary file made just
    // before, and a link put in its place is replaced, never written through.
    if (KxRtxOle::Utility::FileWriteReplacing(
            Path, [this](QIODevice& out) { return !image_.save(&out, "JPG", kJpegQuality); }))
        return fail(
            QCoreApplication::translate("KxJpegCvt", "Impossibile scrivere l'immagine in \"%1\".")
                .arg(Path));
    return false;
}

}  // namespace Components
