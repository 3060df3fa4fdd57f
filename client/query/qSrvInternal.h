#pragma once

#include <QCoreApplication>
#include <QString>
#include <exception>
#include <new>

#include "client/database/CatalogErrors.h"

// What the members of the query server share: their error numbers, their source texts and the
// trap that keeps an exception from leaving a member.
namespace qSrvInternal {

inline constexpr qint32 ErrOutOfMemory = 7;
inline constexpr qint32 ErrGeneral = 20000;
inline constexpr qint32 ErrSyntax = 20018;
inline constexpr qint32 ErrSetWrite = 20025;

// "qSrv.<member>".
inline QString Source(const QString& name) {
    return QStringLiteral("qSrv.") + name;
}
// "QRove.qSrv.<member>", with ", <line>" behind when a line is given: the members that the
// program's own pages call most record where they are.
inline QString ExeSource(const QString& name, qint32 line = 0) {
    QString source = QStringLiteral("QRove.qSrv.") + name;
    if (line > 0)
        source += QStringLiteral(", ") + QString::number(line);
    return source;
}

// Runs a member's body; an exception from anything it calls is recorded under `source` and
// answered with `failure`.
template <typename R, typename F>
R member(const QString& source, R failure, F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        (void)CatalogErrors::Fail(source, ErrOutOfMemory,
                                  QCoreApplication::translate("qSrvComponent", "Memoria esaurita"));
    } catch (const std::exception& e) {
        (void)CatalogErrors::Fail(source, ErrGeneral, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        (void)CatalogErrors::Fail(
            source, ErrGeneral, QCoreApplication::translate("qSrvComponent", "Errore imprevisto."));
    }
    return failure;
}

}  // namespace qSrvInternal
