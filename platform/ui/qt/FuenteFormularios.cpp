#include "platform/ui/qt/FuenteFormularios.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

namespace ui {

QFont FuenteFormularios(qreal puntos, bool negrita)
{
    QFont f(QString::fromLatin1(kFamiliaFormularios));
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}

QString FaltaFuente(const QString &familia)
{
    QFont f(familia);
    f.setPointSizeF(kPuntosFormularios);
    if (QFontDatabase::hasFamily(familia) && QFontInfo(f).family().compare(familia, Qt::CaseInsensitive) == 0)
        return QString();
    return QStringLiteral("No está instalada la fuente \"%1\" con la que se dibujan los formularios (paquete %2); "
                          "se usará \"%3\" y algunos textos pueden quedar cortados.\n"
                          "Instálela con tools/setup o con: apt-get install %2")
        .arg(familia, QString::fromLatin1(kPaqueteFuente), QFontInfo(f).family());
}

QString InstalaFuenteFormularios()
{
    QApplication::setFont(FuenteFormularios());
    return FaltaFuente();
}

} // namespace ui
