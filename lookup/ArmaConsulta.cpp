/*
 * Chooses one of four ways to build the statement the lookup lists. A text containing SELECT is
 * used with its articles view renamed and the condition appended; otherwise the table's record in
 * the definition file is tried, and without a file or a record CaminoColumnas takes the caller's
 * optional statement or builds one from columns. ConsultaArmada carries the search column and the
 * condition along with the statement, since both can change on the way. Nothing here reads the
 * database: column names come from the callback in PedidoConsulta.
 */
#include "lookup/ArmaConsulta.h"

#include "lookup/MascarasConsulta.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Conversion.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace lookup {

namespace {

bool Igual(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool CaracterDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// Positions of the whole-name occurrences outside quoted literals.
QList<qsizetype> Ocurrencias(const QString &sql, const QString &nombre)
{
    QList<qsizetype> out;
    const qsizetype n = nombre.size();
    bool enLiteral = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // A doubled quote flips the flag twice, so the scan is still inside the literal after it.
        if (c == QLatin1Char('\'')) {
            enLiteral = !enLiteral;
            continue;
        }
        if (enLiteral || n == 0 || i + n > sql.size())
            continue;
        // The characters on both sides decide whether the name is whole: dbo.V_MA_ARTICULOS counts
        // because a dot is no name character, V_MA_ARTICULOS2 does not.
        if (i > 0 && CaracterDeNombre(sql.at(i - 1)))
            continue;
        if (QStringView(sql).mid(i, n).compare(nombre, Qt::CaseInsensitive) != 0)
            continue;
        if (i + n < sql.size() && CaracterDeNombre(sql.at(i + n)))
            continue;
        out << i;
        i += n - 1;
    }
    return out;
}

QString Top(int n)
{
    return QString::number(n);
}

void CaminoColumnas(const PedidoConsulta &p, ConsultaArmada &r)
{
    // The caller's statement is taken as it is: neither the condition nor the row limit is added
    // to it.
    if (!p.SentenciaOpcional.isEmpty()) {
        r.camino = Camino::Opcional;
        r.sentencia = p.SentenciaOpcional;
        return;
    }
    r.camino = Camino::Columnas;
    const QString tabla = p.Sql;
    QString lista;
    // These three tables have a fixed column list and a fixed search column, which replaces the
    // one the caller asked for.
    if (Igual(tabla, QStringLiteral("V_TA_Unidad"))) {
        lista = QStringLiteral("Descripcion,IdUnidad,");
        r.campoBusqueda = QStringLiteral("IdUnidad");
    } else if (Igual(tabla, QStringLiteral("V_TA_DEPOSITO"))) {
        lista = QStringLiteral("Descripcion,Unidad,IdDeposito,");
        r.campoBusqueda = QStringLiteral("IdDeposito");
    } else if (Igual(tabla, QStringLiteral("V_TA_STATUS"))) {
        lista = QStringLiteral("Descripcion,Tipo,CodigoEstado,");
        r.campoBusqueda = QStringLiteral("CodigoEstado");
    } else {
        QString campo;
        ColumnasPropias(tabla, p.columnasPropias ? p.columnasPropias(tabla) : QStringList(), lista, campo);
        if (!campo.isEmpty())
            r.campoBusqueda = campo;
    }
    // Drops the comma that ends a list; on an empty list chop does nothing and the star is used.
    lista.chop(1);
    if (lista.isEmpty())
        lista = QStringLiteral(" * ");
    // The leading blank means filtro is never empty, so the WHERE test has to trim it.
    const QString filtro = QLatin1Char(' ') + r.where;
    r.sentencia = QStringLiteral("SELECT TOP ") + Top(p.top) + QLatin1Char(' ') + lista + QStringLiteral(" FROM ") +
                  tabla + (filtro.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ")) + filtro;
    // A table of no column and no search column is listed unordered.
    if (!r.campoBusqueda.trimmed().isEmpty())
        r.sentencia += QStringLiteral(" ORDER BY ") + r.campoBusqueda;
}

} // namespace

// The wrapped result begins with a blank, so a second call would wrap it again: run it once per
// condition.
QString NormalizaWhere(const QString &where)
{
    if (where.trimmed().size() > 1 && !where.startsWith(QLatin1Char('(')))
        return QStringLiteral(" (") + where + QStringLiteral(") ");
    return where;
}

int TopConsulta(const QString &topConsArt)
{
    const double v = vb::Val(topConsArt);
    // A negative limit would break the statement: it reads as no setting.
    if (v == 0 || v < 0)
        return 1000;
    const double n = std::nearbyint(v); // the default rounding mode: halves to even
    // Compared as a double before the cast, because converting a double beyond the range of int is
    // undefined.
    return n >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(n);
}

bool NombraIdentificador(const QString &sql, const QString &nombre)
{
    return !Ocurrencias(sql, nombre).isEmpty();
}

// Works from the last position to the first, so a replacement of another length, such as the 15
// characters of VT_MA_ARTICULOS for the 14 of V_MA_ARTICULOS, does not shift the positions still
// to come.
QString ReemplazaIdentificador(const QString &sql, const QString &nombre, const QString &por)
{
    QString out = sql;
    const QList<qsizetype> pos = Ocurrencias(sql, nombre);
    for (qsizetype k = pos.size() - 1; k >= 0; --k)
        out.replace(pos[k], nombre.size(), por);
    return out;
}

// The last column that qualifies wins the search, and each column taken goes in front of the list.
// ID, CODIGO and DESCRIPCION give the list DESCRIPCION,CODIGO, and the search column DESCRIPCION;
// without a descriptive column the first one taken, CODIGO, would stay.
void ColumnasPropias(const QString &tabla, const QStringList &campos, QString &lista, QString &campoBusqueda)
{
    // Descriptive columns become the search column; identity and audit
    // columns are left out except in the two views whose key they are.
    const bool guardaId = Igual(tabla, QStringLiteral("v_mv_mutuales")) || Igual(tabla, QStringLiteral("V_MV_TROPA_STOCK"));
    bool primero = true;
    for (const QString &c : campos) {
        const bool auditoria = Igual(c, QStringLiteral("ID")) || Igual(c, QStringLiteral("FECHAHORA_MODIFICACION")) ||
                               Igual(c, QStringLiteral("FECHAHORA_GRABACION"));
        if (auditoria && !guardaId)
            continue;
        const bool descriptiva = Igual(c, QStringLiteral("DESCRIPCION")) || Igual(c, QStringLiteral("NOMBRE")) ||
                                 Igual(c, QStringLiteral("DETALLE"));
        if (auditoria || descriptiva || primero)
            campoBusqueda = c;
        primero = false;
        lista = c + QLatin1Char(',') + lista;
    }
}

ConsultaArmada ArmaConsulta(const PedidoConsulta &p)
{
    ConsultaArmada r;
    r.campoBusqueda = p.CampoBusqueda;
    r.where = NormalizaWhere(p.Where);
    const bool esSelect = p.Sql.contains(QStringLiteral("SELECT"), Qt::CaseInsensitive);

    if (esSelect) {
        r.camino = Camino::Preparada;
        // The row limit is not applied on this road, and the search column goes back as the caller
        // gave it.
        r.sentencia = ReemplazaIdentificador(p.Sql, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS"));
        if (!r.where.trimmed().isEmpty()) {
            if (!r.where.contains(QStringLiteral("WHERE"), Qt::CaseInsensitive))
                r.where = QStringLiteral(" WHERE ") + r.where;
            r.sentencia += r.where;
        }
        return r;
    }

    // Without a definition file the table's own road is taken: a bare table
    // name is never sent as a statement.
    if (!p.usarMascaras || !QFileInfo(p.rutaMascaras).isFile()) {
        CaminoColumnas(p, r);
        return r;
    }
    const std::optional<MascaraConsulta> m = consultas::BuscaMascara(p.rutaMascaras, p.Sql);
    if (!m) {
        CaminoColumnas(p, r);
        return r;
    }
    r.camino = Camino::Mascara;
    QString tabla = consultas::LimpiaCampo(m->TablaConsulta);
    // The text |A|B| turns into ,A,B, and then loses one comma at each end to become A,B.
    QString columnas = util::UtilTexto::ReemplazaTexto(m->ColumnasConsulta, QStringLiteral("|"), QStringLiteral(",")).trimmed();
    if (columnas.startsWith(QLatin1Char(',')))
        columnas.remove(0, 1);
    if (columnas.endsWith(QLatin1Char(',')))
        columnas.chop(1);
    if (columnas.isEmpty())
        columnas = QStringLiteral("*");
    if (r.campoBusqueda.isEmpty()) {
        // A record of one column searches that column; a record without
        // columns cannot be listed.
        if (columnas == QStringLiteral("*")) {
            // sentencia stays empty here, so a caller must look at rechazada first.
            r.rechazada = true;
            return r;
        }
        const qsizetype coma = columnas.indexOf(QLatin1Char(','));
        r.campoBusqueda = coma < 0 ? columnas : columnas.left(coma);
    }
    // The record's own filter has priority: the caller's condition is used only when the record
    // has none, and the two are never joined.
    QString filtro = consultas::LimpiaCampo(m->FiltroConsulta);
    if (filtro.isEmpty() && !r.where.trimmed().isEmpty())
        filtro = r.where;
    // The default filter applies only when neither the record nor the caller gave one, so a
    // caller's condition replaces it instead of adding to it.
    if (Igual(tabla, QStringLiteral("VT_PROVEEDORES")) || Igual(tabla, QStringLiteral("VT_CLIENTES"))) {
        if (filtro.isEmpty())
            filtro = QStringLiteral("Dada_De_Baja = 0");
    } else if (Igual(tabla, QStringLiteral("V_MA_ARTICULOS"))) {
        tabla = QStringLiteral("VT_MA_ARTICULOS");
        if (filtro.isEmpty())
            filtro = QStringLiteral("SUSPENDIDO = 0");
    }
    const QString donde = filtro.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ");
    // With TOP, the ORDER BY also decides which rows are listed: the first ones by the search
    // column. with(nolock) reads without waiting for writers, so rows not yet committed can show
    // up.
    if (!r.campoBusqueda.isEmpty())
        r.sentencia = QStringLiteral("SELECT TOP ") + Top(p.top) + QLatin1Char(' ') + columnas + QStringLiteral(" FROM ") +
                      tabla + QStringLiteral("  with(nolock) ") + donde + filtro + QStringLiteral(" ORDER BY ") +
                      r.campoBusqueda;
    else
        r.sentencia = QStringLiteral("SELECT TOP ") + Top(p.top) + QLatin1Char(' ') + columnas + QStringLiteral(" FROM ") +
                      tabla + QStringLiteral(" with(nolock) ") + donde + filtro;
    return r;
}

} // namespace lookup
