/*
 * Turns settings and combo-box choices into the texts the main window works with, keeping no state
 * between calls. ClasePrecio yields a digit fit for SentenciaGrilla's column name. ItemLista pads
 * a list code for display, CodigoDeItemLista strips it again, and SentenciaGrilla pads it anew for
 * its filter.
 */
#include "articles/MainWindowDatos.h"

#include "platform/util/UtilTexto.h"

#include <cmath>

namespace planilla {

namespace {

// A whole number 1 to 8, or 0. "2.5", "9", "abc" and blanks give 0.
int ClaseValida(const QString &texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    // The range test comes before the cast to int, so a huge number is never converted; "3.0"
    // passes as 3.
    if (!ok || v != std::floor(v) || v < 1 || v > 8)
        return 0;
    return int(v);
}

QString Literal(const QString &t)
{
    QString r = t;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return r;
}

} // namespace

QString ClasePrecio(const QString &maveClasePr, const QString &clasePrecioVenta)
{
    int n = ClaseValida(maveClasePr);
    if (n == 0)
        n = ClaseValida(clasePrecioVenta);
    return QString::number(n == 0 ? 1 : n);
}

QString SentenciaGrilla(const QString &idLista, const QString &clase)
{
    // clase joins the column name unquoted, so it must be a plain class number: "3" selects
    // PRECIO3.
    if (idLista.trimmed().isEmpty())
        return QStringLiteral("SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION, IDUNIDAD, RUBRO , MARCA,  PRECIO") + clase +
               QStringLiteral(", IDLISTA, DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA ");
    return QStringLiteral(" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO") + clase +
           QStringLiteral(", IDLISTA, DESTINO  FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='") +
           Literal(util::UtilTexto::AlinearDerecha(idLista, 4)) + QStringLiteral("' ");
}

QString ItemLista(const QVariant &idLista, const QVariant &nombre)
{
    const QString codigo = util::UtilTexto::ValorCampo(idLista).toString().trimmed();
    return util::UtilTexto::AlinearDerecha(codigo, 4) + QStringLiteral(" | ") +
           util::UtilTexto::ValorCampo(nombre).toString().trimmed();
}

QString CodigoDeItemLista(const QString &item)
{
    return item.section(QLatin1Char('|'), 0, 0).trimmed();
}

QStringList ItemsAcciones()
{
    const QString blancos(500, QLatin1Char(' '));
    return {kAccionNeutra, QStringLiteral("Borrar Articulos Seleccionados") + blancos + QLatin1Char('B'),
            QStringLiteral("Asignar Destino Comanda") + blancos + QLatin1Char('C'),
            QStringLiteral("Asignar Rubro") + blancos + QLatin1Char('R')};
}

QString LetraAccion(const QString &item)
{
    // For "Borrar Articulos Seleccionados" this takes 99 blanks and "B", giving "B"; the neutral
    // item, shorter than 100, comes back whole, not empty.
    return item.right(100).trimmed();
}

} // namespace planilla
