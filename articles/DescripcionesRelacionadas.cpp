/*
 * Works out the text shown beside code boxes by pairing labels with boxes of the same DataField.
 * Calcula walks the pairs, picks the table, the text column and the key column, and hands them to
 * a lookup function, by default LeeDescripcion, which queries through gConexion. ColumnaClave
 * supplies the key column. Results carry the label's position, so the label list must keep its
 * order until they are applied.
 */
#include "articles/DescripcionesRelacionadas.h"

#include "data/DB_Dll.h"

#include <QStringList>

QString DescripcionesRelacionadas::LeeDescripcion(const QString &tabla, const QString &codigo,
                                                  const QString &columna, const QString &clave)
{
    return data::TextoCampo(gConexion->DatosTabla(tabla, codigo, columna, clave, 8, QString(), true, false));
}

// Matching ignores case and outer blanks. A field in neither list is its own key column: ud_stock
// gives IDUNIDAD, while IdRubro gives IdRubro.
QString DescripcionesRelacionadas::ColumnaClave(const QString &dataFieldEtiqueta)
{
    const QString f = dataFieldEtiqueta.trimmed();
    static const QStringList unidades{QStringLiteral("UD_CPRA"), QStringLiteral("UD_STOCK"), QStringLiteral("UD_TTE"),
                                      QStringLiteral("UMCB1"),   QStringLiteral("UMCB2"),    QStringLiteral("UMCB3"),
                                      QStringLiteral("UMCB4")};
    static const QStringList codigos{QStringLiteral("CUENTAPROVEEDOR"), QStringLiteral("CUENTACONTABLE"),
                                     QStringLiteral("CUENTACONTABLEC"), QStringLiteral("politicaprecios")};
    if (unidades.contains(f, Qt::CaseInsensitive))
        return QStringLiteral("IDUNIDAD");
    if (codigos.contains(f, Qt::CaseInsensitive))
        return QStringLiteral("CODIGO");
    return f;
}

std::vector<TextoEtiqueta> DescripcionesRelacionadas::Calcula(const std::vector<EtiquetaRelacion> &etiquetas,
                                                              const std::vector<CajaRelacion> &cajas,
                                                              const Lector &lector)
{
    std::vector<TextoEtiqueta> r;
    for (std::size_t i = 0; i < etiquetas.size(); ++i) {
        const EtiquetaRelacion &e = etiquetas[i];
        // A label matched by two boxes gets two entries, and one matched by none gets no entry.
        for (const CajaRelacion &c : cajas) {
            const QString campo = c.DataField.trimmed();
            const QString tag = c.Tag.trimmed();
            if (campo.isEmpty() || tag.isEmpty() || tag.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0)
                continue;
            if (e.DataField.trimmed().compare(campo, Qt::CaseInsensitive) != 0)
                continue;
            // An empty code is settled here without a query.
            if (c.Texto.trimmed().isEmpty()) {
                r.push_back({i, QStringLiteral("..."), std::nullopt});
                continue;
            }
            // VT_PROVEEDORES codes are looked up in MA_CUENTAS by DESCRIPCION, whatever column the
            // label's Tag names.
            const bool proveedores = c.Tag.compare(QLatin1String("VT_PROVEEDORES"), Qt::CaseInsensitive) == 0;
            const QString tabla = proveedores ? QStringLiteral("MA_CUENTAS") : c.Tag;
            const QString columna = proveedores ? QStringLiteral("DESCRIPCION") : e.Tag;
            const QString d = lector(tabla, c.Texto.trimmed(), columna, ColumnaClave(e.DataField));
            r.push_back({i, d, d});
        }
    }
    return r;
}
