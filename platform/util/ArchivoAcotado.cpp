#include "platform/util/ArchivoAcotado.h"

#include <QFile>
#include <QFileInfo>

namespace util {

Lectura LeeArchivoAcotado(const QString &ruta, qint64 maximo, QByteArray &bytes)
{
    bytes.clear();
    const QFileInfo info(ruta);
    if (!info.exists())
        return Lectura::NoExiste;
    if (!info.isFile())
        return Lectura::NoEsArchivo;
    if (info.size() > maximo)
        return Lectura::Grande;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return Lectura::Ilegible;
    // One byte more than allowed tells a file that grew since it was looked at.
    QByteArray leido = f.read(maximo + 1);
    if (f.error() != QFileDevice::NoError)
        return Lectura::Ilegible;
    if (leido.size() > maximo)
        return Lectura::Grande;
    bytes = std::move(leido);
    return Lectura::Leido;
}

QString MotivoLectura(Lectura lectura, qint64 maximo)
{
    switch (lectura) {
    case Lectura::NoEsArchivo:
        return QStringLiteral("no es un archivo común");
    case Lectura::Grande:
        return maximo >= (1 << 20) && maximo % (1 << 20) == 0
                   ? QStringLiteral("tiene más de %1 MB").arg(maximo >> 20)
                   : QStringLiteral("tiene más de %1 bytes").arg(maximo);
    case Lectura::Ilegible:
        return QStringLiteral("no se puede leer");
    case Lectura::Leido:
    case Lectura::NoExiste:
        break;
    }
    return QString();
}

} // namespace util
