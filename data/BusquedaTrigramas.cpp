#include "data/BusquedaTrigramas.h"

#include "data/DialectoSql.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/engine/functions/SqliteFolding.h"
#include "platform/vb/ErrorVB.h"

#include <QStringList>

#include <string>
#include <vector>

namespace data::trigramas {

namespace {

// A folded character that ends a run (controls are left to the plain
// LIKE: they never make a phrase).
bool Corta(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

QString Comillas(const std::u32string &pieza)
{
    QString t = QString::fromUcs4(pieza.data(), qsizetype(pieza.size()));
    return QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The pieces as code points: a trigram is three characters, not three
// UTF-16 units.
std::vector<std::u32string> Piezas(const QString &patron)
{
    const QByteArray u = patron.toUtf8();
    // Folded before it is read, as the LIKE compiles its pattern.
    const std::u32string p = ado::FoldedOf(reinterpret_cast<const unsigned char *>(u.constData()), int(u.size()));
    std::vector<std::u32string> out;
    std::u32string tramo;
    const auto cierra = [&] {
        size_t a = 0, b = tramo.size();
        while (a < b && tramo[a] == U' ')
            ++a;
        while (b > a && tramo[b - 1] == U' ')
            --b;
        if (b > a)
            out.push_back(tramo.substr(a, b - a));
        tramo.clear();
    };
    for (size_t k = 0; k < p.size(); ++k) {
        const char32_t c = p[k];
        if (c == U'[') {
            // "[]...]" holds a ']' of its own; an unclosed [ matches nothing
            const size_t fin = p.find(U']', k + 2);
            cierra();
            if (fin != std::u32string::npos)
                k = fin;
        } else if (c == U'%' || c == U'_' || Corta(c)) {
            cierra();
        } else {
            tramo.push_back(c);
        }
    }
    cierra();
    return out;
}

} // namespace

bool TablasAlDia(ado::Connection &cn)
{
    try {
        ado::Recordset rs = cn.Execute(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM sysobjects WHERE name IN ('MA_BUSQUEDA_PENDIENTE', 'V_MA_BUSQUEDA_PENDIENTE', "
            "'MA_ARTICULOS_BUSQUEDA', 'MA_PRECIOS_BUSQUEDA')) + (SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' "
            "AND name = 'V_MA_ARTICULOS_BUSQUEDA' AND instr(sql, 'QV_SEARCH_TEXT(') > 0)"));
        return !rs.Eof() && rs.Fields(0L).Value().toInt() == 5;
    } catch (const vb::ErrorVB &) {
        return false;
    }
}

bool HayPendientes(ado::Connection &cn)
{
    try {
        ado::Recordset notas = cn.Execute(QStringLiteral("SELECT TOP 1 ID FROM MA_BUSQUEDA_PENDIENTE"));
        return !notas.Eof();
    } catch (const vb::ErrorVB &) {
        return false;
    }
}

bool PliegaPendientes(ado::Connection &cn)
{
    try {
        cn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
        return true;
    } catch (const vb::ErrorVB &) {
        cn.Errors().Clear();
        return false;
    }
}

QStringList PiezasDePatron(const QString &patron)
{
    QStringList out;
    for (const std::u32string &p : Piezas(patron))
        out << QString::fromUcs4(p.data(), qsizetype(p.size()));
    return out;
}

QString FrasesDePatron(const QString &patron)
{
    QStringList frases;
    for (const std::u32string &p : Piezas(patron))
        if (p.size() >= 3)
            frases << Comillas(p);
    return frases.join(QLatin1Char(' '));
}

QString ParteArticulos(const QString &frases, long long hasta)
{
    return QStringLiteral("SELECT rowid FROM MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH ") +
           DialectoSql::LiteralTexto(frases) +
           (hasta > 0 ? QStringLiteral(" AND rowid <= ") + QString::number(hasta) : QString());
}

QString PartePrecios(const QString &frases, long lista, long long hasta)
{
    return QStringLiteral("SELECT rowid / 10000 FROM MA_PRECIOS_BUSQUEDA WHERE MA_PRECIOS_BUSQUEDA MATCH ") +
           DialectoSql::LiteralTexto(frases) + QStringLiteral(" AND rowid % 10000 = ") + QString::number(lista) +
           (hasta > 0 ? QStringLiteral(" AND rowid <= ") + QString::number(hasta * 10000 + 9999) : QString());
}

QString PartePendientes(long long hasta)
{
    return QStringLiteral("SELECT ID FROM MA_BUSQUEDA_PENDIENTE") +
           (hasta > 0 ? QStringLiteral(" WHERE ID <= ") + QString::number(hasta) : QString());
}

QString ParteClaves(const QList<qint64> &ids, long long hasta)
{
    // A list of numbers: the page looks each up once, where a list of keys
    // checked against the articles would look each up twice.
    QStringList texto;
    for (qint64 id : ids)
        if (hasta <= 0 || id <= hasta)
            texto << QString::number(id);
    if (texto.isEmpty())
        return QString();
    return QStringLiteral("SELECT value FROM json_each('[") + texto.join(QLatin1Char(',')) + QStringLiteral("]')");
}

namespace {

// "+ 0": the category's or brand's index leads, not a walk over the
// articles' IDs up to the bound.
QString EnRango(long long hasta)
{
    return hasta > 0 ? QStringLiteral(" ID + 0 <= ") + QString::number(hasta) + QStringLiteral(" AND") : QString();
}

} // namespace

QString ParteRubros(const QString &like, long long hasta)
{
    return QStringLiteral("SELECT ID FROM V_MA_ARTICULOS WHERE") + EnRango(hasta) +
           QStringLiteral(" IdRubro IN (SELECT IdRubro FROM V_TA_RUBROS WHERE CONVERT(NVARCHAR(4000),Descripcion)") + like +
           QLatin1Char(')');
}

QString ParteMarcas(const QString &like, long long hasta)
{
    return QStringLiteral("SELECT ID FROM V_MA_ARTICULOS WHERE") + EnRango(hasta) +
           QStringLiteral(" IdTipo IN (SELECT IdTipo FROM V_TA_TipoArticulo WHERE CONVERT(NVARCHAR(4000),Descripcion)") +
           like + QLatin1Char(')');
}

QString FiltroDePartes(const QStringList &partes, long long hasta)
{
    // The pending articles first: after a category or brand branch the
    // embedded engine's dialect refuses that one as a syntax error. UNION
    // ALL: the IN's own list drops the repeated keys, without a second
    // temporary table.
    QStringList todas = partes;
    todas.prepend(PartePendientes(hasta));
    return QStringLiteral("ID IN (") + todas.join(QLatin1String(" UNION ALL ")) + QLatin1Char(')');
}

QString SondaArticulos(const QString &frases, long filas)
{
    return QStringLiteral("SELECT COUNT(*) AS QV_N, MAX(QV_K) AS QV_HASTA, CASE WHEN COUNT(*) <= ") +
           QString::number(kSondaConClaves) +
           QStringLiteral(" THEN group_concat(QV_K, ',') END AS QV_CLAVES FROM (SELECT TOP ") + QString::number(filas) +
           QStringLiteral(" rowid AS QV_K FROM MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH ") +
           DialectoSql::LiteralTexto(frases) + QStringLiteral(" ORDER BY rowid) AS QV_SONDA");
}

} // namespace data::trigramas
