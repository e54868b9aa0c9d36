#include "grid/CamposGrilla.h"

#include "data/BusquedaTrigramas.h"
#include "grid/ConsultaGrilla.h"
#include "platform/ado/Engine.h"
#include "platform/sqltext/SqlTokenizer.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

qsizetype lastSpace(const QString &s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (s[i].isSpace())
            return i;
    return -1;
}

qsizetype firstSpace(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].isSpace())
            return i;
    return -1;
}

QString bracketed(QString s)
{
    if (!s.contains(QLatin1Char('[')))
        s = QLatin1Char('[') + s.trimmed() + QLatin1Char(']');
    return s;
}

QString noBlanks(QString s)
{
    return s.remove(QLatin1Char(' ')).trimmed();
}

// Where the outer select list's items lie: for each character of the
// statement, the parenthesis depth, and the start of the item it is in
// (-1 outside the select list).
struct ListaSelect {
    std::vector<int> profundidad;
    std::vector<int> inicioItem;
};

ListaSelect AnalizaLista(const QString &sql)
{
    ListaSelect l;
    l.profundidad.assign(size_t(sql.size()) + 1, 0);
    l.inicioItem.assign(size_t(sql.size()) + 1, -1);
    const std::vector<ado::SqlToken> t = ado::TokenizeSql(sql);
    std::vector<int> pos(t.size() + 1, 0);
    for (size_t i = 0; i < t.size(); ++i)
        pos[i + 1] = pos[i] + int(t[i].text.size());
    auto sig = [&](size_t i) {
        while (i < t.size() && !t[i].significant())
            ++i;
        return i;
    };
    int depth = 0;
    size_t i = sig(0);
    if (i >= t.size() || !t[i].isWord(QLatin1StringView("SELECT")))
        return l;
    // SELECT [DISTINCT | ALL] [TOP n | TOP (n) [PERCENT] [WITH TIES]]
    i = sig(i + 1);
    if (i < t.size() && (t[i].isWord(QLatin1StringView("DISTINCT")) || t[i].isWord(QLatin1StringView("ALL"))))
        i = sig(i + 1);
    if (i < t.size() && t[i].isWord(QLatin1StringView("TOP"))) {
        i = sig(i + 1);
        if (i < t.size() && t[i].kind == ado::SqlToken::LParen) {
            int d = 0;
            for (; i < t.size(); ++i) {
                d += t[i].kind == ado::SqlToken::LParen ? 1 : t[i].kind == ado::SqlToken::RParen ? -1 : 0;
                if (d == 0)
                    break;
            }
        }
        i = sig(i + 1);
        if (i < t.size() && t[i].isWord(QLatin1StringView("PERCENT")))
            i = sig(i + 1);
        if (i < t.size() && t[i].isWord(QLatin1StringView("WITH")))
            i = sig(sig(i + 1) + 1);
    }
    int item = i < t.size() ? pos[i] : int(sql.size());
    for (; i < t.size(); ++i) {
        if (t[i].kind == ado::SqlToken::RParen)
            --depth;
        if (depth == 0 && t[i].isWord(QLatin1StringView("FROM")))
            break;
        if (depth == 0 && t[i].kind == ado::SqlToken::Comma)
            item = pos[i + 1];
        for (int c = pos[i]; c < pos[i + 1]; ++c) {
            l.profundidad[size_t(c)] = depth;
            l.inicioItem[size_t(c)] = item;
        }
        if (t[i].kind == ado::SqlToken::LParen)
            ++depth;
    }
    return l;
}

} // namespace

void TablaAlias::Equias(const QString &sql)
{
    entradas_.clear();
    const ListaSelect lista = AnalizaLista(sql);
    QString s = sql;
    qsizetype base = 0; // where s starts in sql
    const QLatin1String as(" as ");
    for (qsizetype pos = s.indexOf(as, 0, Qt::CaseInsensitive); pos >= 0;
         pos = s.indexOf(as, 0, Qt::CaseInsensitive)) {
        const qsizetype abs = base + pos;
        const int inicio = lista.inicioItem[size_t(abs)];
        if (inicio >= 0 && lista.profundidad[size_t(abs)] > 0) {
            // CAST(x AS int) inside an item: no alias there.
            s = s.mid(pos + 4);
            base += pos + 4;
            continue;
        }
        // Alias: the bracketed name, or the word up to a comma or blank.
        const QString t = s.mid(pos + 4).trimmed();
        QString a;
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            a = close < 0 ? t : t.left(close + 1);
        } else {
            const qsizetype comma = t.indexOf(QLatin1Char(','));
            const qsizetype blank = firstSpace(t);
            if (comma >= 0 && (blank < 0 || comma < blank))
                a = t.left(comma);
            else
                a = blank < 0 ? t : t.left(blank);
        }
        a.remove(QLatin1Char(','));
        a = bracketed(a);

        // Source: the bracketed name, or the last word before " as ".
        const QString u = s.left(pos).trimmed();
        QString e;
        if (u.endsWith(QLatin1Char(']'))) {
            e = u.mid(u.lastIndexOf(QLatin1Char('[')));
        } else {
            const qsizetype comma = u.lastIndexOf(QLatin1Char(','));
            const qsizetype blank = lastSpace(u);
            if (comma >= 0 && comma > blank)
                e = u.mid(comma + 1);
            else
                e = blank < 0 ? u : u.mid(blank + 1);
        }
        e.remove(QLatin1Char(',')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        e = bracketed(e);
        // An item of the select list maps to its whole expression: the
        // last word of "ISNULL(PRECIO,0)" would be "[0]", and of
        // "A.IdArticulo" a column named with the dot. A plain name keeps the
        // bracketed form.
        if (inicio >= 0) {
            const QString item = sql.mid(inicio, abs - inicio).trimmed();
            if (!item.isEmpty() && !NombreSolo(item))
                e = item;
        }
        entradas_.push_back({e, a});
        // Go on after the " as " just handled, so the scan always ends.
        s = s.mid(pos + 4);
        base += pos + 4;
    }
}

QString TablaAlias::EquiCampo(const QString &campo, bool equivalencia) const
{
    for (const ParAlias &p : entradas_) {
        if (equivalencia) {
            if (p.CampoOrigen.compare(campo, Qt::CaseInsensitive) == 0)
                return p.CampoAlias;
        } else if (noBlanks(p.CampoAlias).compare(noBlanks(campo), Qt::CaseInsensitive) == 0) {
            return p.CampoOrigen;
        }
    }
    return campo;
}

bool TablaAlias::EsAlias(const QString &nombre) const
{
    const QString n = NombreLlano(nombre);
    for (const ParAlias &p : entradas_)
        if (NombreLlano(p.CampoAlias) == n)
            return true;
    return false;
}

QStringList TablaAlias::ListaCamposAlias(const QStringList &items) const
{
    QStringList out;
    for (const QString &i : items) {
        const QString e = EquiCampo(i, false);
        out << (e != i ? e + QStringLiteral(" as ") + i : i);
    }
    return out;
}

QString TablaAlias::ListaCamposAlias(const QString &lista) const
{
    return ListaCamposAlias(PartirLista(lista)).join(QLatin1String(", "));
}

ListasCampos CargarCampos(const std::vector<CampoConsulta> &campos, const TablaAlias &alias,
                          const QString &primaryKey, int formatDate)
{
    ListasCampos l;
    l.camposBusqueda << QStringLiteral("Todos");
    const QString clave = primaryKey.trimmed().isEmpty() ? QStringLiteral("ID") : primaryKey.trimmed();
    bool tieneClave = false;
    for (const CampoConsulta &c : campos) {
        if (c.tipo == ado::adLongVarWChar || c.tipo == ado::adLongVarBinary)
            continue;
        const QString b = QLatin1Char('[') + c.nombre + QLatin1Char(']');
        l.camposBusqueda << c.nombre;
        l.listaCampos << b;
        if (NombreLlano(c.nombre) == NombreLlano(clave))
            tieneClave = true;
        if (c.tipo == ado::adDBTimeStamp) {
            l.columnasFecha << c.nombre;
            l.campos << QStringLiteral("CONVERT(NVARCHAR,%1,%2) AS %1").arg(b).arg(formatDate);
        } else if ((c.tipo == ado::adNumeric || c.tipo == ado::adCurrency) && !alias.EsAlias(c.nombre)) {
            l.campos << QStringLiteral("CONVERT(decimal(14,2),%1) AS %1").arg(b);
        } else {
            l.campos << b;
        }
    }
    if (!tieneClave) {
        l.listaCampos << clave;
        l.campos << clave;
        l.claveAgregada = true;
    }
    return l;
}

namespace {

QString formatOrden(const QList<ClaveOrden> &claves)
{
    if (claves.isEmpty())
        return QString();
    QStringList items;
    for (const ClaveOrden &c : claves)
        items << c.expresion + (c.explicito ? (c.descendente ? QStringLiteral(" Desc") : QStringLiteral(" Asc")) : QString());
    return QStringLiteral(" Order by ") + items.join(QLatin1String(", ")) + QLatin1Char(' ');
}

} // namespace

QString OrdenNatural(const QString &ordenHost)
{
    return ordenHost.trimmed().isEmpty() ? QString() : QStringLiteral(" Order by ") + ordenHost.trimmed() + QLatin1Char(' ');
}

QString ArmarOrderBy(const QString &orderByActual, const QString &encabezado, int ordenSent, int modo,
                     const TablaAlias &alias)
{
    const QString k = alias.EquiCampo(QLatin1Char('[') + encabezado + QLatin1Char(']'), false);
    ClaveOrden nueva{k, ordenSent == 2, true};
    QList<ClaveOrden> claves;
    if (modo != 1) {
        for (const ClaveOrden &c : PartirOrden(orderByActual))
            if (NombreLlano(c.expresion) != NombreLlano(k))
                claves << c;
    }
    claves << nueva;
    return formatOrden(claves);
}

QString LiteralSql(const QString &texto)
{
    QString t = texto;
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

namespace {

// Which columns a search over all of them tests first: 0 first ... 3 last.
int TurnoBusqueda(int tipo, bool conLetras)
{
    switch (tipo) {
    case ado::adDate: case ado::adDBDate: case ado::adDBTime: case ado::adDBTimeStamp:
        return 3;
    case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble: case ado::adCurrency:
    case ado::adDecimal: case ado::adTinyInt: case ado::adUnsignedTinyInt: case ado::adBigInt: case ado::adNumeric:
    case ado::adBoolean:
        return conLetras ? 3 : 0;
    case ado::adChar: case ado::adWChar:
        return conLetras ? 2 : 1; // fixed-width texts hold the codes
    default:
        return conLetras ? 0 : 2; // free texts, and columns of no known type
    }
}

} // namespace

TerminoBusqueda ArmarBusqueda(const QString &texto, const QString &campo, const QStringList &encabezados,
                              const QStringList &columnasFecha, const TablaAlias &alias,
                              const std::function<QString(const QString &)> &fechaLiteral,
                              const data::DialectoSql &dialecto, const std::vector<int> &tipos)
{
    TerminoBusqueda r;
    if (texto.trimmed().isEmpty())
        return r;
    const auto esFecha = [&](const QString &nombre) { return columnasFecha.contains(nombre, Qt::CaseInsensitive); };
    const QString like = dialecto.PatronContiene(texto);
    const auto comoTexto = [&](const QString &e) { return QStringLiteral("CONVERT(NVARCHAR(4000),") + e + QLatin1Char(')') + like; };
    const QString fecha = fechaLiteral ? fechaLiteral(texto) : QString();

    if (campo.compare(QLatin1String("Todos"), Qt::CaseInsensitive) != 0) {
        const QString e = alias.EquiCampo(QLatin1Char('[') + campo + QLatin1Char(']'), false);
        if (esFecha(campo)) {
            if (fecha.isEmpty()) {
                r.fechaInvalida = true;
                return r;
            }
            r.termino = e + QStringLiteral(" = ") + fecha;
        } else {
            r.termino = comoTexto(e);
        }
        return r;
    }
    // OR is commutative: the order only decides how soon a row is known.
    std::vector<int> orden(size_t(encabezados.size()));
    for (size_t i = 0; i < orden.size(); ++i)
        orden[i] = int(i);
    if (!tipos.empty()) {
        const bool conLetras = std::any_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.isLetter(); });
        std::vector<int> turno(orden.size());
        for (size_t i = 0; i < orden.size(); ++i)
            // a date column is one equality, and only for a date
            turno[i] = esFecha(encabezados[qsizetype(i)]) ? -1
                                                          : TurnoBusqueda(i < tipos.size() ? tipos[i] : ado::adEmpty, conLetras);
        std::stable_sort(orden.begin(), orden.end(), [&](int a, int b) { return turno[size_t(a)] < turno[size_t(b)]; });
    }
    QStringList partes;
    for (const int i : orden) {
        const QString &h = encabezados[i];
        const QString e = alias.EquiCampo(QLatin1Char('[') + h + QLatin1Char(']'), false);
        if (esFecha(h)) {
            if (!fecha.isEmpty())
                partes << e + QStringLiteral(" = ") + fecha;
        } else {
            partes << comoTexto(e);
        }
    }
    if (!partes.isEmpty())
        r.termino = QLatin1Char('(') + partes.join(QLatin1String(" or ")) + QLatin1Char(')');
    return r;
}

namespace {

// What a text search on a price sheet reads from the trigram tables (see
// PrefiltroArticulos): the MATCH text, the list and the tables it reads.
struct PartesPrefiltro {
    bool vale = false;
    QString frases, like;
    long lista = 0;
    bool articulo = false, precio = false, rubro = false, marca = false;
};

PartesPrefiltro AnalizaPrefiltro(const QString &texto, const QString &campo, const QStringList &encabezados,
                                 const TablaAlias &alias, const QString &fuente, const QString &clave, const QString &donde)
{
    PartesPrefiltro r;
    QString f = NombreLlano(fuente);
    if (f.startsWith(QLatin1String("DBO.")))
        f = f.mid(4);
    const bool conLista = f == QLatin1String("VT_PLANILLA_PRECIOS_RESUMIDO");
    if ((!conLista && f != QLatin1String("VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA")) ||
        NombreLlano(clave.isEmpty() ? QStringLiteral("ID") : clave) != QLatin1String("ID"))
        return r;
    // The search text is the LIKE's pattern: the tables are looked up by
    // its pieces between wildcards (without the blanks around them, which
    // the tables' codes lack).
    const QString frases = data::trigramas::FrasesDePatron(texto);
    if (frases.isEmpty())
        return r;
    // One list's sheet: its rows are those of its number when it is coded
    // as the tables code it; its code is on every row, so a pattern that
    // may match it finds them all (the plain search ends at once then): a
    // match holds every piece of the pattern.
    if (conLista) {
        static const QRegularExpression una(QStringLiteral("^\\s*\\(?\\s*IDLISTA\\s*=\\s*'( {0,3}[1-9][0-9]{0,3})'\\s*\\)?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = una.match(donde);
        if (!m.hasMatch() || m.captured(1).size() != 4)
            return r;
        for (const QString &pieza : data::trigramas::PiezasDePatron(texto))
            if (pieza.toUcs4().size() >= 3 && m.captured(1).contains(pieza, Qt::CaseInsensitive))
                return r;
        r.lista = m.captured(1).trimmed().toLong();
    }
    static const QStringList enArticulo{QStringLiteral("ID"),       QStringLiteral("IDARTICULO"), QStringLiteral("DESCRIPCION"),
                                        QStringLiteral("IDUNIDAD"), QStringLiteral("DESTINO"),    QStringLiteral("PRECIO1"),
                                        QStringLiteral("IDLISTA")};
    const bool todos = campo.compare(QLatin1String("Todos"), Qt::CaseInsensitive) == 0;
    for (const QString &h : todos ? encabezados : QStringList{campo}) {
        const QString e = NombreLlano(alias.EquiCampo(QLatin1Char('[') + h + QLatin1Char(']'), false));
        if (e == QLatin1String("RUBRO"))
            r.rubro = true;
        else if (e == QLatin1String("MARCA"))
            r.marca = true;
        else if (!enArticulo.contains(e))
            return r;
        else if (e == QLatin1String("IDLISTA"))
            continue; // the list's code (above), or none
        else if (conLista && e == QLatin1String("PRECIO1"))
            r.precio = true;
        else
            r.articulo = true;
    }
    r.frases = frases;
    r.like = data::DialectoSql::PatronContiene(texto);
    r.vale = true;
    return r;
}

} // namespace

QString PrefiltroArticulos(const QString &texto, const QString &campo, const QStringList &encabezados,
                           const TablaAlias &alias, const QString &fuente, const QString &clave, const QString &donde,
                           long long hasta, const std::optional<QList<qint64>> &articulos)
{
    const PartesPrefiltro r = AnalizaPrefiltro(texto, campo, encabezados, alias, fuente, clave, donde);
    if (!r.vale)
        return QString();
    // Each table read up to the bound only: its matches past it are never
    // listed (each reads its rows in key order from its start).
    QStringList partes;
    if (r.articulo && articulos) {
        // The article texts' matches as found just before.
        const QString claves = data::trigramas::ParteClaves(*articulos, hasta);
        if (!claves.isEmpty())
            partes << claves;
    } else if (r.articulo) {
        partes << data::trigramas::ParteArticulos(r.frases, hasta);
    }
    if (r.precio)
        partes << data::trigramas::PartePrecios(r.frases, r.lista, hasta);
    if (r.rubro)
        partes << data::trigramas::ParteRubros(r.like, hasta);
    if (r.marca)
        partes << data::trigramas::ParteMarcas(r.like, hasta);
    if (partes.isEmpty() && !(r.articulo && articulos))
        return QStringLiteral("1 = 0"); // only the columns no row can match
    return data::trigramas::FiltroDePartes(partes, hasta);
}

QString SondaPrefiltro(const QString &texto, const QString &campo, const QStringList &encabezados,
                       const TablaAlias &alias, const QString &fuente, const QString &clave, const QString &donde,
                       long filas)
{
    const PartesPrefiltro r = AnalizaPrefiltro(texto, campo, encabezados, alias, fuente, clave, donde);
    if (!r.vale || !r.articulo || filas < 1)
        return QString();
    return data::trigramas::SondaArticulos(r.frases, filas);
}
