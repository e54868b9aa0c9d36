/*
 * Turns a lookup result into tree nodes, and a chosen node back into a value. FilasArbol copies
 * the open result into plain rows, ArmaArbol gives each usable row a key, a text and a parent, and
 * AvisoArbol words what was skipped or moved. A key is the one-character root key plus the code,
 * and CodigoDeClave undoes that. ArmaArbol makes a single pass, so a parent is found only when its
 * row comes before its children's. The value functions at the end query through the global
 * gConexion, which must be set by then.
 */
#include "lookup/ArbolConsulta.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "platform/ado/Recordset.h"
#include "platform/util/UtilTexto.h"

#include <QHash>
#include <QSet>

using util::UtilTexto;

namespace lookup {

namespace {

bool Igual(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool EsLetra(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// The top-level words ORDER BY (where it begins) and WHERE, outside
// literals, bracketed or quoted names and parentheses.
struct Posiciones {
    qsizetype orderBy = -1;
    bool where = false;
};

// Scans the statement once, keeping the start of each word found at parenthesis depth zero, then
// looks for the keywords among those words. Comparing word by word lets ORDER and BY be separated
// by any number of spaces or line breaks.
Posiciones BuscaPalabras(const QString &sql)
{
    struct Palabra {
        qsizetype pos;
        QString texto;
    };
    QList<Palabra> palabras;
    int nivel = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        // A doubled quote needs no case of its own: in 'a''b' one literal closes and another opens
        // at once. An unclosed literal runs to the end of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar cierre = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n && sql.at(i) != cierre)
                ++i;
            ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            nivel += c == QLatin1Char('(') ? 1 : -1;
            ++i;
        } else if (EsLetra(c)) {
            const qsizetype desde = i;
            while (i < n && EsLetra(sql.at(i)))
                ++i;
            // Words inside a subquery are dropped here: in (select x from t where y=1) the WHERE
            // does not count for the outer statement.
            if (nivel == 0)
                palabras << Palabra{desde, sql.mid(desde, i - desde)};
        } else {
            ++i;
        }
    }
    Posiciones r;
    for (qsizetype k = 0; k < palabras.size(); ++k) {
        if (Igual(palabras[k].texto, "where"))
            r.where = true;
        else if (r.orderBy < 0 && Igual(palabras[k].texto, "order") && k + 1 < palabras.size() &&
                 Igual(palabras[k + 1].texto, "by"))
            r.orderBy = palabras[k].pos;
    }
    return r;
}

QString Texto(const QVariant &v)
{
    return UtilTexto::TextoValor(v);
}

} // namespace

bool EsConsultaFamilias(const QString &sql)
{
    return sql.contains(QStringLiteral("v_ta_familias"), Qt::CaseInsensitive);
}

// The parent is picked by order and length, not by prefix: of the shorter codes that sort before
// this one, the greatest. With 01, 0101, 02 and 0201, the row 0201 gets 02, and 02 gets Null
// because no code is shorter. ArmaArbol needs the final ORDER BY so that parents come first.
QString SentenciaFamilias()
{
    return QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
           QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ") +
           QStringLiteral(" Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < Len(LTrim(RTrim(b.IdFamilia)))) ") +
           QStringLiteral(" ORDER BY idfamilia DESC) AS [relative] FROM dbo.V_TA_FAMILIAS b Where IdFamilia<>'' ORDER BY IdFamilia");
}

bool FilasArbol(ado::Recordset &rs, bool familias, std::vector<FilaArbol> &filas, const std::function<bool()> &seguir)
{
    const ado::Fields campos = rs.Fields();
    const long relativo = familias ? campos.IndexOf(QStringLiteral("relative")) : -1;
    const bool descripcion = campos.Count() > 1;
    for (size_t i = 0; !rs.Eof(); ++i) {
        // Asked at rows 0, 16, 32 and so on. On a stop the rows already read stay in filas.
        if (seguir && (i & 15) == 0 && !seguir())
            return false;
        FilaArbol f;
        f.codigo = campos.Item(0L).Value();
        if (descripcion)
            f.descripcion = campos.Item(1L).Value();
        if (relativo >= 0)
            f.relativo = campos.Item(relativo).Value();
        filas.push_back(std::move(f));
        rs.MoveNext();
    }
    return true;
}

// The set claves compares keys exactly, so codes that differ only in letter case are separate
// nodes; plegadas holds the folded forms the automatic tree searches. For the codes 1, 11 and 1102
// the last key, A1102, tries length 3 first, finds a11 and hangs under A11.
ArbolArmado ArmaArbol(const std::vector<FilaArbol> &filas, bool familias, const std::function<bool()> &seguir)
{
    ArbolArmado a;
    QSet<QString> claves{kClaveRaiz};
    // Automatic tree: the latest key added for each case-folded key, so a
    // prefix is found by its length without walking every node.
    QHash<QString, QString> plegadas;
    // The lengths of the keys added: only those can be a prefix's.
    std::vector<bool> largos(size_t(kClaveRaiz.size()) + 1);
    a.nodos.reserve(filas.size());
    if (!familias)
        plegadas.reserve(qsizetype(filas.size()) + 1);
    claves.reserve(qsizetype(filas.size()) + 1);
    for (size_t i = 0; i < filas.size(); ++i) {
        if (seguir && (i & 15) == 0 && !seguir())
            break;
        const FilaArbol &f = filas[i];
        const QString codigo = Texto(f.codigo);
        // A code of blanks only counts as missing, yet a usable code goes into the key untrimmed,
        // so its spaces take part in the comparisons below.
        if (f.codigo.isNull() || QStringView(codigo).trimmed().isEmpty()) {
            ++a.sinCodigo;
            continue;
        }
        NodoArbol nodo;
        nodo.clave = kClaveRaiz + codigo;
        nodo.texto = codigo + QStringLiteral(" - ") + Texto(f.descripcion);
        if (familias) {
            if (claves.contains(nodo.clave)) {
                a.repetidos << codigo;
                continue;
            }
            nodo.padre = f.relativo.isNull() ? kClaveRaiz : kClaveRaiz + Texto(f.relativo);
            // The row's own key enters the set only after this test, so a row naming itself as
            // parent is moved to the root as an orphan.
            if (!claves.contains(nodo.padre)) {
                a.huerfanos << codigo;
                nodo.padre = kClaveRaiz;
            }
            claves.insert(nodo.clave);
        } else {
            // One search each: the set grows unless the key was there.
            const qsizetype antes = claves.size();
            claves.insert(nodo.clave);
            if (claves.size() == antes) {
                a.repetidos << codigo;
                continue;
            }
            const QString plegada = nodo.clave.toCaseFolded();
            // A key equal but for letter case is the longest prefix; the
            // entry then takes this key, as a new one does.
            QString &igual = plegadas[plegada];
            // The reference stays good only while nothing is inserted into plegadas; the loop
            // below just searches. A new entry is still empty, but the search starts one character
            // shorter than the key and cannot meet it.
            nodo.padre = igual;
            // Only the root is one character long: it is the prefix when no other is.
            for (qsizetype n = std::min(plegada.size() - 1, qsizetype(largos.size()) - 1); nodo.padre.isEmpty() && n >= 2; --n) {
                if (!largos[size_t(n)])
                    continue;
                const auto it = plegadas.constFind(plegada.left(n));
                if (it != plegadas.constEnd())
                    nodo.padre = *it;
            }
            if (nodo.padre.isEmpty())
                nodo.padre = kClaveRaiz;
            // From here on longer codes hang under this key: after ab and then AB, a later abc
            // goes under AB.
            igual = nodo.clave;
            if (size_t(plegada.size()) >= largos.size())
                largos.resize(size_t(plegada.size()) + 1);
            largos[size_t(plegada.size())] = true;
        }
        a.nodos.push_back(std::move(nodo));
    }
    return a;
}

namespace {

// The first codes of a list and how many more: a box stays within the screen.
QString Algunos(const QStringList &codigos)
{
    constexpr qsizetype kMostrados = 20;
    if (codigos.size() <= kMostrados)
        return codigos.join(QStringLiteral(", "));
    return codigos.mid(0, kMostrados).join(QStringLiteral(", ")) + QStringLiteral(" y ") +
           QString::number(codigos.size() - kMostrados) + QStringLiteral(" mas");
}

} // namespace

QString AvisoArbol(const ArbolArmado &a)
{
    QStringList lineas;
    if (!a.huerfanos.isEmpty())
        lineas << QStringLiteral("Códigos sin su código superior en la lista (se muestran bajo la raíz): ") +
                      Algunos(a.huerfanos);
    if (!a.repetidos.isEmpty())
        lineas << QStringLiteral("Códigos repetidos (se muestra solo el primero): ") + Algunos(a.repetidos);
    if (a.sinCodigo > 0)
        lineas << QStringLiteral("Filas sin código (no se muestran): ") + QString::number(a.sinCodigo);
    return lineas.join(QLatin1Char('\n'));
}

// Relies on the root key being one character long. The root itself gives an empty code, which
// ValorElegidoArbol answers with an empty value.
QString CodigoDeClave(const QString &clave)
{
    return clave.mid(1);
}

// For 01 - Bebidas the parts are 01 and Bebidas; a text with no dash is all description. The cut
// is at the first dash, so a code that contains one is split there. An empty search text matches
// the first node.
int BuscaNodo(const QStringList &textos, const QString &texto)
{
    for (qsizetype i = 0; i < textos.size(); ++i) {
        const QString &t = textos[i];
        const qsizetype guion = t.indexOf(QLatin1Char('-'));
        const QString codigo = guion < 0 ? QString() : t.left(guion).trimmed();
        const QString descripcion = (guion < 0 ? t : t.mid(guion + 1)).trimmed();
        if (codigo.startsWith(texto, Qt::CaseInsensitive) || descripcion.startsWith(texto, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

// Cutting at ORDER BY makes room for the condition: select a from t order by a, narrowed on a by
// x, becomes select a from t where a like '%x%' order by a. The blank after the literal keeps it
// apart from the ORDER BY.
QString ReconsultaArbol(const QString &sql, const QString &campo, const QString &texto)
{
    const Posiciones p = BuscaPalabras(sql);
    const QString base = p.orderBy < 0 ? sql : sql.left(p.orderBy);
    const QString cola = p.orderBy < 0 ? QString() : sql.mid(p.orderBy);
    const QString conector = p.where ? QStringLiteral(" and ") : QStringLiteral(" where ");
    return base + conector + campo + QStringLiteral(" like ") +
           data::DialectoSql::LiteralTexto(QStringLiteral("%") + texto + QStringLiteral("%")) + QLatin1Char(' ') + cola;
}

namespace {

// The row of the code in the table, and its value in the returned column.
bool Busca(const QString &tabla, const QString &columna, const QString &codigo, const QString &campoDevuelto,
           ado::Recordset &rs, QString &valor)
{
    // valor is written only when the row exists, so a failed search leaves the caller's text as it
    // was.
    if (!gConexion->ExisteEnTabla(tabla, codigo, columna, &rs, 8, QString(), true))
        return false;
    valor = UtilTexto::TextoValor(rs.Fields(campoDevuelto));
    return true;
}

} // namespace

QString ValorElegidoArbol(const QString &campoDevuelto, const QString &codigo)
{
    if (codigo.isEmpty())
        return QString();
    ado::Recordset rs;
    QString valor;
    if (Igual(campoDevuelto, "IDFAMILIA"))
        Busca(QStringLiteral("@admin_V_TA_FAMILIAS"), QStringLiteral("IDFAMILIA"), codigo, campoDevuelto, rs, valor);
    else if (Igual(campoDevuelto, "IDPOSICION"))
        Busca(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), codigo, campoDevuelto, rs, valor);
    else if (Igual(campoDevuelto, "CODIGO")) {
        // MA_CUENTAS is asked only when TA_CCOSTO has no such row, so a code present in both gives
        // the value from TA_CCOSTO.
        if (!Busca(QStringLiteral("TA_CCOSTO"), QStringLiteral("CODIGO"), codigo, campoDevuelto, rs, valor))
            Busca(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), codigo, campoDevuelto, rs, valor);
    }
    return valor;
}

// Unlike a single choice, IDFAMILIA and CODIGO give back the node's own code trimmed, with no
// query; only IDPOSICION is looked up. On false, valor is left as it was.
bool ValorMarcadoArbol(const QString &campoDevuelto, const QString &codigo, QString &valor)
{
    if (Igual(campoDevuelto, "IDFAMILIA") || Igual(campoDevuelto, "CODIGO")) {
        valor = codigo.trimmed();
        return true;
    }
    if (Igual(campoDevuelto, "IDPOSICION")) {
        ado::Recordset rs;
        return Busca(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), codigo, campoDevuelto, rs, valor);
    }
    return false;
}

} // namespace lookup
