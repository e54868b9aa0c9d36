#include "lookup/PrefiltroConsulta.h"

#include "data/BusquedaTrigramas.h"

#include <QStringList>

namespace lookup {

QString PrefiltroBusquedaArticulos(const QString &tabla, const QString &columna, const QString &patron)
{
    const QString t = tabla.trimmed();
    const bool vista = t.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0 ||
                       t.compare(QLatin1String("VT_MA_ARTICULOS"), Qt::CaseInsensitive) == 0;
    if (!vista)
        return QString();
    QString c = columna.trimmed();
    const qsizetype punto = c.lastIndexOf(QLatin1Char('.'));
    if (punto >= 0) {
        if (c.left(punto).compare(t, Qt::CaseInsensitive) != 0)
            return QString();
        c = c.mid(punto + 1);
    }
    if (c.startsWith(QLatin1Char('[')) && c.endsWith(QLatin1Char(']')))
        c = c.mid(1, c.size() - 2);
    // The texts the tables hold as the view shows them (the first price is
    // held in the tables' own money format, not as a LIKE reads it).
    static const QStringList enTablas{QStringLiteral("ID"), QStringLiteral("IDARTICULO"), QStringLiteral("DESCRIPCION"),
                                      QStringLiteral("IDUNIDAD"), QStringLiteral("TALLEDEFAULT")};
    if (!enTablas.contains(c, Qt::CaseInsensitive))
        return QString();
    const QString frases = data::trigramas::FrasesDePatron(patron);
    if (frases.isEmpty())
        return QString();
    return t + QStringLiteral(".ID IN (") + data::trigramas::PartePendientes() + QStringLiteral(" UNION ALL ") +
           data::trigramas::ParteArticulos(frases) + QLatin1Char(')');
}

} // namespace lookup
