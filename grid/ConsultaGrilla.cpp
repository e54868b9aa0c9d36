#include "grid/ConsultaGrilla.h"

#include "platform/sqltext/SqlTokenizer.h"

namespace {

struct Tok {
    ado::SqlToken t;
    int pos = 0;
    int depth = 0; // parenthesis depth before the token
};

std::vector<Tok> tokens(const QString &sql)
{
    std::vector<Tok> out;
    int pos = 0, depth = 0;
    for (ado::SqlToken &t : ado::TokenizeSql(sql)) {
        if (t.kind == ado::SqlToken::RParen)
            --depth;
        Tok k{t, pos, depth};
        if (t.kind == ado::SqlToken::LParen)
            ++depth;
        pos += int(t.text.size());
        out.push_back(std::move(k));
    }
    return out;
}

size_t nextSig(const std::vector<Tok> &t, size_t i)
{
    while (i < t.size() && !t[i].t.significant())
        ++i;
    return i;
}

bool isWord(const Tok &k, const char *w)
{
    return k.t.isWord(QLatin1StringView(w));
}

QString parenthesised(const QString &cond)
{
    return QLatin1Char('(') + cond.trimmed() + QLatin1Char(')');
}

QString joinAnd(const QStringList &parts)
{
    QStringList out;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            out << p;
    return out.join(QLatin1String(" AND "));
}

} // namespace

QStringList PartirLista(const QString &lista)
{
    QStringList out;
    QString cur;
    int depth = 0;
    for (const ado::SqlToken &t : ado::TokenizeSql(lista)) {
        if (t.kind == ado::SqlToken::LParen)
            ++depth;
        else if (t.kind == ado::SqlToken::RParen)
            --depth;
        if (t.kind == ado::SqlToken::Comma && depth == 0) {
            out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += t.text;
    }
    if (!cur.trimmed().isEmpty() || !out.isEmpty())
        out << cur.trimmed();
    return out;
}

QList<ClaveOrden> PartirOrden(const QString &orden)
{
    QString texto = orden.trimmed();
    const auto t = tokens(texto);
    size_t i = nextSig(t, 0);
    if (i < t.size() && isWord(t[i], "ORDER")) {
        const size_t j = nextSig(t, i + 1);
        if (j < t.size() && isWord(t[j], "BY"))
            texto = texto.mid(t[j].pos + 2);
    }
    QList<ClaveOrden> out;
    for (const QString &item : PartirLista(texto)) {
        if (item.isEmpty())
            continue;
        ClaveOrden c;
        c.expresion = item;
        const auto it = tokens(item);
        size_t last = it.size();
        while (last > 0 && !it[last - 1].t.significant())
            --last;
        if (last > 0 && (isWord(it[last - 1], "ASC") || isWord(it[last - 1], "DESC"))) {
            c.descendente = isWord(it[last - 1], "DESC");
            c.explicito = true;
            c.expresion = item.left(it[last - 1].pos).trimmed();
        }
        out << c;
    }
    return out;
}

QString NombreLlano(const QString &nombre)
{
    QString n = nombre;
    n.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char(' '));
    return n.toUpper();
}

bool NombreSolo(const QString &expresion)
{
    int n = 0;
    bool nombre = false;
    for (const ado::SqlToken &t : ado::TokenizeSql(expresion)) {
        if (!t.significant())
            continue;
        ++n;
        nombre = t.kind == ado::SqlToken::Word || t.kind == ado::SqlToken::Name;
    }
    return n == 1 && nombre;
}

ConsultaGrilla::ConsultaGrilla(const QString &sql, const QString &primaryKey) : sql_(sql)
{
    if (!primaryKey.trimmed().isEmpty())
        clave_ = primaryKey.trimmed();

    const auto t = tokens(sql_);
    size_t i = nextSig(t, 0);
    if (i >= t.size())
        return;
    if (isWord(t[i], "EXEC") || isWord(t[i], "EXECUTE")) {
        esExec_ = true;
        return;
    }
    for (const Tok &k : t) {
        if (isWord(k, "JOIN") || isWord(k, "EXEC") || isWord(k, "EXECUTE"))
            joinOGroup_ = true;
        if (isWord(k, "EXEC") || isWord(k, "EXECUTE"))
            esExec_ = true;
    }
    if (!isWord(t[i], "SELECT"))
        return;
    esSelect_ = true;

    // SELECT [ALL | DISTINCT] [TOP n | TOP (n) [PERCENT] [WITH TIES]]
    size_t j = nextSig(t, i + 1);
    if (j < t.size() && (isWord(t[j], "DISTINCT") || isWord(t[j], "ALL")))
        j = nextSig(t, j + 1);
    cabeza_ = sql_.left(j < t.size() ? t[j].pos : sql_.size()).trimmed();
    posInsercionTop_ = j < t.size() ? t[j].pos : int(sql_.size());
    size_t listaDesde = j;
    if (j < t.size() && isWord(t[j], "TOP")) {
        posTop_ = t[j].pos;
        size_t k = nextSig(t, j + 1);
        if (k < t.size() && t[k].t.kind == ado::SqlToken::Number) {
            topN_ = t[k].t.text;
            ++k;
        } else if (k < t.size() && t[k].t.kind == ado::SqlToken::LParen) {
            const int d = t[k].depth;
            size_t m = k + 1;
            while (m < t.size() && !(t[m].t.kind == ado::SqlToken::RParen && t[m].depth == d))
                ++m;
            const QString inner = sql_.mid(t[k].pos + 1, m < t.size() ? t[m].pos - t[k].pos - 1 : 0).trimmed();
            bool ok = false;
            inner.toLongLong(&ok);
            if (ok)
                topN_ = inner;
            k = m + 1;
        }
        size_t p = nextSig(t, k);
        if (p < t.size() && isWord(t[p], "PERCENT")) {
            topN_.clear();
            k = p + 1;
            p = nextSig(t, k);
        }
        if (p < t.size() && isWord(t[p], "WITH")) {
            const size_t q = nextSig(t, p + 1);
            if (q < t.size() && isWord(t[q], "TIES"))
                k = q + 1;
        }
        finTop_ = k < t.size() ? t[k].pos : int(sql_.size());
        top_ = sql_.mid(posTop_, finTop_ - posTop_).trimmed();
        listaDesde = k;
    }

    // The outer clauses, first occurrence of each.
    int posFrom = -1, posWhere = -1, posGroup = -1, posOrder = -1, finFrom = -1, finWhere = -1, finOrder = -1;
    bool union_ = false;
    for (size_t k = listaDesde; k < t.size(); ++k) {
        const Tok &x = t[k];
        if (x.depth != 0 || x.t.kind != ado::SqlToken::Word)
            continue;
        if (isWord(x, "UNION") || isWord(x, "EXCEPT") || isWord(x, "INTERSECT"))
            union_ = true;
        else if (isWord(x, "FROM") && posFrom < 0) {
            posFrom = x.pos;
            finFrom = x.pos + 4;
        } else if (isWord(x, "WHERE") && posWhere < 0 && posFrom >= 0) {
            posWhere = x.pos;
            finWhere = x.pos + 5;
        } else if ((isWord(x, "GROUP") || isWord(x, "HAVING")) && posGroup < 0 && posFrom >= 0) {
            posGroup = x.pos;
            if (isWord(x, "GROUP"))
                joinOGroup_ = true;
        } else if (isWord(x, "ORDER") && posOrder < 0 && posFrom >= 0) {
            const size_t b = nextSig(t, k + 1);
            if (b < t.size() && isWord(t[b], "BY")) {
                posOrder = x.pos;
                finOrder = t[b].pos + 2;
            }
        }
    }
    const int fin = int(sql_.size());
    auto endOf = [&](int start, std::initializer_list<int> nexts) {
        int e = fin;
        for (int n : nexts)
            if (n > start && n < e)
                e = n;
        return e;
    };
    if (posFrom < 0)
        return;
    const int listaPos = listaDesde < t.size() ? t[listaDesde].pos : fin;
    lista_ = sql_.mid(listaPos, posFrom - listaPos).trimmed();
    posFinDesde_ = endOf(posFrom, {posWhere, posGroup, posOrder});
    desde_ = sql_.mid(finFrom, posFinDesde_ - finFrom).trimmed();
    if (posWhere >= 0) {
        posDonde_ = posWhere;
        finDonde_ = endOf(posWhere, {posGroup, posOrder});
        donde_ = sql_.mid(finWhere, finDonde_ - finWhere).trimmed();
    }
    if (posGroup >= 0)
        resto_ = sql_.mid(posGroup, endOf(posGroup, {posOrder}) - posGroup).trimmed();
    if (posOrder >= 0) {
        posOrden_ = posOrder;
        orden_ = sql_.mid(finOrder).trimmed();
    }
    const auto d = tokens(desde_);
    const size_t n = nextSig(d, 0);
    if (n < d.size()) {
        tabla_ = d[n].t.text;
        // dbo.V_X: the dotted name as one
        size_t m = n + 1;
        while (m + 1 < d.size() && d[m].t.kind == ado::SqlToken::Dot) {
            tabla_ += QLatin1Char('.') + d[m + 1].t.text;
            m += 2;
        }
    }
    paginable_ = !joinOGroup_ && !union_ && !esExec_ && !desde_.contains(QLatin1Char(','));
}

QString ConsultaGrilla::SentenciaCampos() const
{
    if (!esSelect_ || esExec_)
        return sql_;
    if (posTop_ >= 0)
        return sql_.left(posTop_) + QStringLiteral("TOP 0") + sql_.mid(finTop_);
    return sql_.left(posInsercionTop_) + QStringLiteral("TOP 0 ") + sql_.mid(posInsercionTop_);
}

QString ConsultaGrilla::condicionesSinCota(const QString &filtro) const
{
    return joinAnd({donde_.isEmpty() ? QString() : parenthesised(donde_),
                    filtro.trimmed().isEmpty() ? QString() : parenthesised(filtro)});
}

// Every page, the count and the export read the host's source with its
// own WHERE and the search filter; the host's TOP only bounds how many rows
// of it the pages reach.
QString ConsultaGrilla::Condiciones(const QString &filtro) const
{
    return condicionesSinCota(filtro);
}

// The columns the host's WHERE holds to one value (its AND terms of the
// form column = literal): sorting by them orders nothing.
QStringList ConsultaGrilla::columnasFijas() const
{
    QStringList out;
    QList<QStringList> terminos{{}};
    int depth = 0;
    for (const ado::SqlToken &t : ado::TokenizeSql(donde_)) {
        if (!t.significant())
            continue;
        if (t.kind == ado::SqlToken::LParen)
            ++depth;
        else if (t.kind == ado::SqlToken::RParen)
            --depth;
        if (depth == 0 && t.isWord(QLatin1StringView("OR")))
            return {};
        if (depth == 0 && t.isWord(QLatin1StringView("AND"))) {
            terminos << QStringList();
            continue;
        }
        terminos.last() << (t.kind == ado::SqlToken::String || t.kind == ado::SqlToken::Number ? QStringLiteral("'")
                            : t.kind == ado::SqlToken::Word || t.kind == ado::SqlToken::Name ? QStringLiteral("C") + t.text
                                                                                                : t.text);
    }
    for (const QStringList &t : terminos)
        if (t.size() == 3 && t[1] == QLatin1String("=") && (t[0] == QLatin1String("'")) != (t[2] == QLatin1String("'")) &&
            (t[0].startsWith(QLatin1Char('C')) || t[2].startsWith(QLatin1Char('C'))))
            out << NombreLlano((t[0] == QLatin1String("'") ? t[2] : t[0]).mid(1));
    return out;
}

// The keys of the clause but those the host's WHERE fixes, then the key
// column in the direction of the clause's last key (so a descending sort on
// an indexed column reads its index backwards, ties included).
QString ConsultaGrilla::OrdenPagina(const QString &orderBy) const
{
    QStringList items;
    bool tieneClave = false, ultimaDesc = false;
    const QList<ClaveOrden> claves = PartirOrden(orderBy);
    const QStringList fijas = claves.isEmpty() ? QStringList() : columnasFijas();
    for (const ClaveOrden &c : claves) {
        ultimaDesc = c.descendente;
        if (NombreSolo(c.expresion) && fijas.contains(NombreLlano(c.expresion)))
            continue;
        items << c.expresion + (c.descendente ? QStringLiteral(" DESC") : QString());
        if (NombreLlano(c.expresion) == NombreLlano(clave_))
            tieneClave = true;
    }
    if (!tieneClave)
        items << clave_ + (ultimaDesc ? QStringLiteral(" DESC") : QString());
    return items.join(QLatin1String(", "));
}

int ConsultaGrilla::ClavesOrden(const QString &orderBy) const
{
    return int(PartirOrden(OrdenPagina(orderBy)).size());
}

namespace {

} // namespace

QString ConsultaGrilla::ordenTexto(const QString &orderBy, bool reverso, const QString &calificador) const
{
    QStringList items;
    for (const ClaveOrden &c : PartirOrden(OrdenPagina(orderBy))) {
        const QString e = !calificador.isEmpty() && NombreSolo(c.expresion) ? calificador + QLatin1Char('.') + c.expresion
                                                                           : c.expresion;
        items << e + (c.descendente != reverso ? QStringLiteral(" DESC") : QString());
    }
    return items.join(QLatin1String(", "));
}

bool ConsultaGrilla::primeraClaveAcotable(const QString &orderBy, ClaveOrden *clave) const
{
    if (topN_.isEmpty())
        return false;
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    if (claves.size() < 2 || !NombreSolo(claves.first().expresion) ||
        NombreLlano(claves.first().expresion) == NombreLlano(clave_))
        return false;
    if (clave)
        *clave = claves.first();
    return true;
}

bool ConsultaGrilla::PideCota(const QString &filtro, const QString &orderBy) const
{
    return paginable_ && primeraClaveAcotable(orderBy, nullptr) &&
           !(cota_.decidida && cota_.filtro == filtro && cota_.orderBy == orderBy);
}

QString ConsultaGrilla::SentenciaCotaUsable(const QString &filtro, const QString &orderBy) const
{
    ClaveOrden c;
    if (!primeraClaveAcotable(orderBy, &c))
        return QString();
    const QString conds = condicionesSinCota(filtro);
    auto where = [&](const QString &mas) { return QStringLiteral(" WHERE ") + joinAnd({conds, c.expresion + mas}); };
    return QStringLiteral("SELECT (SELECT COUNT(*) FROM (SELECT TOP ") + topN_ + QLatin1Char(' ') + c.expresion +
           QStringLiteral(" FROM ") + desde_ + where(QStringLiteral(" IS NOT NULL")) +
           QStringLiteral(") AS QV_A) AS QV_NO_NULOS, (SELECT COUNT(*) FROM (SELECT TOP 1 ") + c.expresion +
           QStringLiteral(" FROM ") + desde_ + where(QStringLiteral(" IS NULL")) + QStringLiteral(") AS QV_B) AS QV_NULOS");
}

void ConsultaGrilla::FijaCota(const QString &filtro, const QString &orderBy, long long noNulos, long long nulos)
{
    ClaveOrden c;
    cota_ = Cota{filtro, orderBy, true, false};
    if (primeraClaveAcotable(orderBy, &c))
        cota_.usable = noNulos >= topN_.toLongLong() && (c.descendente || nulos == 0);
}

// The rows of the pages, narrowed to the first key's range when FijaCota
// found it exact: the value at the TOP's depth of that key's own order,
// read over its index, bounds them.
QString ConsultaGrilla::condsPagina(const QString &filtro, const QString &orderBy) const
{
    const QString conds = condicionesSinCota(filtro);
    ClaveOrden c;
    if (!cota_.usable || cota_.filtro != filtro || cota_.orderBy != orderBy || !primeraClaveAcotable(orderBy, &c))
        return conds;
    const QString e = c.expresion;
    const QString desc = c.descendente ? QStringLiteral(" DESC") : QString();
    const QString cota = QStringLiteral("(SELECT TOP 1 ") + e + QStringLiteral(" FROM (SELECT TOP ") + topN_ +
                         QLatin1Char(' ') + e + QStringLiteral(" FROM ") + desde_ + QStringLiteral(" WHERE ") +
                         joinAnd({conds, e + QStringLiteral(" IS NOT NULL")}) + QStringLiteral(" ORDER BY ") + e + desc +
                         QStringLiteral(") AS QV_COTA ORDER BY ") + e + (c.descendente ? QString() : QStringLiteral(" DESC")) +
                         QLatin1Char(')');
    return joinAnd({conds, e + (c.descendente ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) + cota});
}

// The rows of a read from a row (or from the start or the end when none is
// given). The first key's range only helps a search read from a row, whose
// matches the engine might otherwise sort whole: elsewhere the order's own
// index stops at the rows asked for, and the bound would cost a read of the
// TOP's depth for nothing (what the range tells, no NULL among the pages'
// rows, holds without it: see condicionDesde).
QString ConsultaGrilla::condsLectura(const QString &filtro, const QString &orderBy, const FilaAncla &desde, bool incluida,
                                     bool reverso) const
{
    if (!desde.Valida())
        return condicionesSinCota(filtro);
    return joinAnd({filtro.trimmed().isEmpty() ? condicionesSinCota(filtro) : condsPagina(filtro, orderBy),
                    condicionDesde(desde, incluida, reverso, filtro, orderBy)});
}

bool ConsultaGrilla::cotaExacta(const QString &filtro, const QString &orderBy) const
{
    return cota_.usable && cota_.filtro == filtro && cota_.orderBy == orderBy && primeraClaveAcotable(orderBy, nullptr);
}

long long ConsultaGrilla::tope(long long filas) const
{
    return topN_.isEmpty() ? filas : qMin(filas, topN_.toLongLong());
}

QString ConsultaGrilla::SentenciaPagina(const QString &lista, const QString &filtro, const QString &orderBy,
                                        long pageSize, long pagina, const data::DialectoSql &dialecto) const
{
    if (!paginable_)
        return SentenciaSinPaginar(filtro);
    const long long salto = (qMax(1L, pagina) - 1LL) * pageSize;
    const long long hasta = tope(salto + pageSize); // the host's TOP ends the last page
    if (salto == 0 && dialecto.PaginaPorVecinos()) {
        PasoPagina primera;
        primera.cuantos = long(hasta);
        return SentenciaPaso(lista, filtro, orderBy, primera);
    }
    return dialecto.SentenciaPaginaNumerada({lista, desde_, condsPagina(filtro, orderBy), OrdenPagina(orderBy), salto, hasta});
}

bool ConsultaGrilla::FinLeible(long total) const
{
    return !finIncierto_ && (topN_.isEmpty() || total < topN_.toLong());
}

PasoPagina ConsultaGrilla::PlanPagina(long pagina, long pageSize, long total, const QString &orderBy,
                                      const QString &filtro, const AnclaPagina &ancla) const
{
    const long long tam = qMax(1L, pageSize);
    const long long filas = qMax(0L, total);
    const long long paginas = qMax(1LL, (filas + tam - 1) / tam);
    const long long p = qBound(1LL, (long long)pagina, paginas);
    const long long primera = (p - 1) * tam;                 // rows before the page
    const long long cuantos = finIncierto_ ? qMax(0LL, qMin(tam, tope(primera + tam) - primera))
                                           : qMax(0LL, qMin(tam, filas - primera));
    PasoPagina paso;
    paso.cuantos = long(cuantos);

    // From the start: p - 1 pages to pass over; from the end: the rows after.
    long long mejor = p - 1;
    paso.salto = primera;
    const long long despues = filas - primera - cuantos;
    // Where a host TOP cut the rows, the end of the source is not the end
    // of the pages: only their start and the page shown are read from.
    if (FinLeible(long(filas)) && (despues + tam - 1) / tam < mejor) {
        mejor = (despues + tam - 1) / tam;
        paso.reverso = true;
        paso.salto = despues;
    }
    const bool vale = ancla.pagina > 0 && ancla.primera.Valida() && ancla.ultima.Valida() &&
                      ancla.orderBy == orderBy && ancla.filtro == filtro;
    if (vale) {
        const long long a = ancla.pagina;
        const long long distancia = p == a ? 0 : (p > a ? p - a - 1 : a - p - 1);
        if (distancia <= mejor) {
            paso.reverso = p < a;
            if (p == a) {
                paso.desde = ancla.primera;
                paso.incluida = true;
                paso.salto = 0;
            } else if (p > a) {
                paso.desde = ancla.ultima;
                paso.incluida = false;
                paso.salto = distancia * tam;
            } else {
                // Read backwards from the anchor's first row: the page's
                // last row comes first.
                paso.desde = ancla.primera;
                paso.incluida = false;
                paso.salto = a * tam - tam - primera - cuantos;
            }
        }
    }
    return paso;
}

// The rows after (or from) a row in the page order or its reverse. Each key
// compares with the row's own value, read by its key, so no value is ever
// written as a literal; NULLs sort first ascending, as on both engines.
QString ConsultaGrilla::condicionDesde(const FilaAncla &fila, bool incluida, bool reverso, const QString &filtro,
                                       const QString &orderBy) const
{
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    const QString conds = joinAnd({condicionesSinCota(filtro), clave_ + QStringLiteral(" = ") + fila.clave});
    const bool enRango = cotaExacta(filtro, orderBy);
    auto valor = [&](const ClaveOrden &c) {
        if (NombreLlano(c.expresion) == NombreLlano(clave_))
            return fila.clave;
        return QStringLiteral("(SELECT ") + c.expresion + QStringLiteral(" FROM ") + desde_ + QStringLiteral(" WHERE ") +
               conds + QLatin1Char(')');
    };
    QStringList terminos;
    QStringList iguales;
    QString ayuda;
    for (int i = 0; i < claves.size(); ++i) {
        const ClaveOrden &c = claves[i];
        const bool desc = c.descendente != reverso;
        const bool nulo = i < fila.nulos.size() && fila.nulos[i];
        const bool ultima = i == claves.size() - 1;
        const QString &e = c.expresion;
        const QString a = nulo ? QString() : valor(c);
        QString mayor;
        if (ultima && incluida)
            mayor = desc ? (nulo ? e + QStringLiteral(" IS NULL") : QLatin1Char('(') + e + QStringLiteral(" <= ") + a +
                                                                        QStringLiteral(" OR ") + e + QStringLiteral(" IS NULL)"))
                         : (nulo ? QStringLiteral("1=1") : e + QStringLiteral(" >= ") + a);
        else
            mayor = desc ? (nulo ? QString() : QLatin1Char('(') + e + QStringLiteral(" < ") + a + QStringLiteral(" OR ") + e +
                                                   QStringLiteral(" IS NULL)"))
                         : (nulo ? e + QStringLiteral(" IS NOT NULL") : e + QStringLiteral(" > ") + a);
        // Within the first key's range no row is NULL there, so a
        // descending walk may be bounded by the row's value too.
        if (i == 0 && claves.size() > 1)
            ayuda = desc ? (nulo ? e + QStringLiteral(" IS NULL") : enRango ? e + QStringLiteral(" <= ") + a : QString())
                         : (nulo ? QString() : e + QStringLiteral(" >= ") + a);
        if (!mayor.isEmpty())
            terminos << (iguales.isEmpty() ? mayor : QLatin1Char('(') + joinAnd(iguales + QStringList{mayor}) + QLatin1Char(')'));
        iguales << (nulo ? e + QStringLiteral(" IS NULL") : e + QStringLiteral(" = ") + a);
    }
    const QString o = terminos.isEmpty() ? QStringLiteral("1=0")
                      : terminos.size() == 1 ? terminos.first()
                                             : QLatin1Char('(') + terminos.join(QLatin1String(" OR ")) + QLatin1Char(')');
    // A row gone since it was read leaves its values NULL: no rows at all
    // then, rather than the rows of a NULL value.
    bool leidos = false;
    for (const ClaveOrden &c : claves)
        leidos = leidos || NombreLlano(c.expresion) != NombreLlano(clave_);
    const QString existe = leidos ? QStringLiteral("EXISTS (SELECT 1 FROM ") + desde_ +
                                        QStringLiteral(" WHERE ") + conds + QLatin1Char(')')
                                  : QString();
    // The same rows as one comparison of row values, which the engine
    // seeks in the order's index (the terms above stay: they are exact).
    // A NULL in the row compares with nothing, and descending the NULLs
    // after it lie outside the comparison unless none can be read.
    bool conNulo = false;
    for (int i = 0; i < claves.size(); ++i)
        conNulo = conNulo || (i < fila.nulos.size() && fila.nulos[i]);
    if (comparaFilas_ && !conNulo && ordenDeFilas(orderBy)) {
        const bool desc = claves.first().descendente != reverso;
        const bool sinNulos = nulos_.decidido && nulos_.orderBy == orderBy && !nulos_.hay;
        if (!desc || sinNulos) {
            QStringList columnas, valores;
            for (const ClaveOrden &c : claves) {
                columnas << c.expresion;
                valores << valor(c);
            }
            const QString op = QString(desc ? QLatin1Char('<') : QLatin1Char('>')) + (incluida ? QStringLiteral("= ") : QStringLiteral(" "));
            ayuda = claves.size() == 1 ? columnas.first() + QLatin1Char(' ') + op + valores.first()
                                       : QLatin1Char('(') + columnas.join(QLatin1String(", ")) + QStringLiteral(") ") + op +
                                             QLatin1Char('(') + valores.join(QLatin1String(", ")) + QLatin1Char(')');
        }
    }
    return joinAnd({existe, ayuda, o});
}

// Plain columns, each sorted the same way: the orders a row-value
// comparison serves (the key alone too: descending, its comparison is an
// OR with its NULLs otherwise, which no index serves).
bool ConsultaGrilla::ordenDeFilas(const QString &orderBy) const
{
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    for (const ClaveOrden &c : claves)
        if (!NombreSolo(c.expresion) || c.descendente != claves.first().descendente)
            return false;
    return !claves.isEmpty();
}

bool ConsultaGrilla::PideNulos(const QString &orderBy, bool reverso) const
{
    if (!comparaFilas_ || !paginable_ || !ordenDeFilas(orderBy) || (nulos_.decidido && nulos_.orderBy == orderBy))
        return false;
    return PartirOrden(OrdenPagina(orderBy)).first().descendente != reverso;
}

QString ConsultaGrilla::SentenciaNulos(const QString &orderBy) const
{
    // One look per column, each over its own index; always one row: no row
    // at all is a failed read, not an answer.
    QStringList nulos;
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    for (int i = 0; i < claves.size(); ++i)
        nulos << QStringLiteral("(SELECT COUNT(*) FROM (SELECT TOP 1 ") + clave_ + QStringLiteral(" AS QV_K FROM ") + desde_ +
                     QStringLiteral(" WHERE ") +
                     joinAnd({condicionesSinCota(QString()), claves[i].expresion + QStringLiteral(" IS NULL")}) +
                     QStringLiteral(") AS QV_N%1)").arg(i + 1);
    return QStringLiteral("SELECT ") + nulos.join(QLatin1String(" + ")) + QStringLiteral(" AS QV_NULOS");
}

// The key as QV_K and each order key of a page as QV_O1, QV_O2 ...: what
// an anchor row is read with.
QStringList ConsultaGrilla::columnasAncla(const QString &orderBy) const
{
    QStringList columnas{clave_ + QStringLiteral(" AS QV_K")};
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    for (int i = 0; i < claves.size(); ++i)
        columnas << claves[i].expresion + QStringLiteral(" AS QV_O%1").arg(i + 1);
    return columnas;
}

QString ConsultaGrilla::SentenciaLimite(const PasoPagina &paso, const QString &filtro, const QString &orderBy,
                                        const data::DialectoSql &dialecto) const
{
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    const QStringList columnas = columnasAncla(orderBy);
    const QString conds = condsLectura(filtro, orderBy, paso.desde, paso.incluida, paso.reverso);
    const QString fuente = columnas.join(QLatin1String(", ")) + QStringLiteral(" FROM ") + desde_ +
                           (conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds) + QStringLiteral(" ORDER BY ") +
                           ordenTexto(orderBy, paso.reverso, QString());
    // The embedded engine passes over the rows down the order's index and
    // hands the one row: re-sorting the TOP's rows costs a compare per row.
    if (dialecto.motor() == data::DialectoSql::Motor::Embebido)
        return QStringLiteral("SELECT ") + fuente + QStringLiteral(" OFFSET ") + QString::number(paso.salto) +
               QStringLiteral(" ROWS FETCH NEXT 1 ROWS ONLY");
    QStringList vuelta;
    for (int i = 0; i < claves.size(); ++i)
        vuelta << QStringLiteral("QV_O%1").arg(i + 1) + (claves[i].descendente != paso.reverso ? QString() : QStringLiteral(" DESC"));
    return QStringLiteral("SELECT TOP 1 * FROM (SELECT TOP ") + QString::number(paso.salto + 1) + QLatin1Char(' ') + fuente +
           QStringLiteral(") AS Limite ORDER BY ") + vuelta.join(QLatin1String(", "));
}

// Whether the page's order keys mean the source's columns when written
// after the select list itself: each is a plain name, and no item of the
// list that is not that column ends in it (an alias, which ORDER BY would
// take first on both engines).
bool ConsultaGrilla::ordenSinAlias(const QString &lista, const QString &orderBy) const
{
    QStringList finales;
    for (const QString &item : PartirLista(lista)) {
        if (NombreSolo(item))
            continue;
        QString ultima;
        for (const ado::SqlToken &t : ado::TokenizeSql(item))
            if (t.significant())
                ultima = t.text;
        finales << NombreLlano(ultima);
    }
    for (const ClaveOrden &c : PartirOrden(OrdenPagina(orderBy)))
        if (!NombreSolo(c.expresion) || finales.contains(NombreLlano(c.expresion)))
            return false;
    return true;
}

QString ConsultaGrilla::SentenciaInicios(const FilaAncla &desde, bool reverso, long long filas, long long resto,
                                         long pageSize, const QString &filtro, const QString &orderBy) const
{
    const long long tam = qMax(1L, pageSize);
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    QStringList columnas = columnasAncla(orderBy);
    QStringList salida{QStringLiteral("QV_K")};
    for (int i = 0; i < claves.size(); ++i)
        salida << QStringLiteral("QV_O%1").arg(i + 1);
    salida << QStringLiteral("QV_FILA");
    const QString orden = ordenTexto(orderBy, reverso, QString());
    columnas << QStringLiteral("ROW_NUMBER() OVER (ORDER BY ") + orden + QStringLiteral(") AS QV_FILA");
    const QString conds = condsLectura(filtro, orderBy, desde, !reverso, reverso);
    return QStringLiteral("SELECT ") + salida.join(QLatin1String(", ")) + QStringLiteral(" FROM (SELECT TOP ") +
           QString::number(qMax(1LL, filas)) + QLatin1Char(' ') + columnas.join(QLatin1String(", ")) +
           QStringLiteral(" FROM ") + desde_ +
           (conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds) + QStringLiteral(" ORDER BY ") + orden +
           QStringLiteral(") AS Inicios WHERE (QV_FILA + ") + QString::number(((resto % tam) + tam) % tam) +
           QStringLiteral(") % ") + QString::number(tam) + QStringLiteral(" = 0 ORDER BY QV_FILA");
}

QString ConsultaGrilla::SentenciaPaso(const QString &lista, const QString &filtro, const QString &orderBy,
                                      const PasoPagina &paso) const
{
    const QString conds = condsLectura(filtro, orderBy, paso.desde, paso.incluida, paso.reverso);
    return paginaDe(lista, conds, orderBy, paso.reverso, tope(qMax(0L, paso.cuantos)));
}

QString ConsultaGrilla::paginaDe(const QString &lista, const QString &conds, const QString &orderBy, bool reverso,
                                 long long cuantos) const
{
    std::vector<PaginaHecha> &hechas = *paginasHechas_;
    for (const PaginaHecha &h : hechas)
        if (h.cuantos == cuantos && h.reverso == reverso && h.conds == conds && h.orderBy == orderBy && h.lista == lista)
            return h.texto;
    QString texto;
    if (!reverso && ordenSinAlias(lista, orderBy))
        // Read forwards, the page is its source's first rows in order: no
        // derived table to sort again (the embedded engine does so with a
        // temporary tree, a third of a 2,000-row page).
        texto = QStringLiteral("SELECT TOP ") + QString::number(cuantos) + QLatin1Char(' ') + lista +
                QStringLiteral(" FROM ") + desde_ +
                (conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds) + QStringLiteral(" ORDER BY ") +
                ordenTexto(orderBy, false, QString());
    else
        texto = QStringLiteral("SELECT ") + lista + QStringLiteral(" FROM (SELECT TOP ") + QString::number(cuantos) +
                QStringLiteral(" * FROM ") + desde_ +
                (conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds) +
                QStringLiteral(" ORDER BY ") + ordenTexto(orderBy, reverso, QString()) +
                QStringLiteral(") AS Paginacion ORDER BY ") + ordenTexto(orderBy, false, QStringLiteral("Paginacion"));
    // a few: the first and last pages and those beside the one shown
    if (hechas.size() >= 8)
        hechas.erase(hechas.begin());
    hechas.push_back({lista, conds, orderBy, reverso, cuantos, texto});
    return texto;
}

QString ConsultaGrilla::SentenciaOrdenClaves(const FilaAncla &desde, const QString &filtro, const QString &orderBy,
                                             long long filas) const
{
    const QString conds = condsLectura(filtro, orderBy, desde, true, false);
    return QStringLiteral("SELECT TOP ") + QString::number(qMax(1LL, tope(filas))) + QLatin1Char(' ') + clave_ +
           QStringLiteral(" AS QV_K FROM ") + desde_ + (conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds) +
           QStringLiteral(" ORDER BY ") + ordenTexto(orderBy, false, QString());
}

QString ConsultaGrilla::SentenciaDeClaves(const QString &lista, const QString &filtro, const QString &orderBy,
                                          const QStringList &claves) const
{
    // The keys were read under the filter: the search is not evaluated
    // again (on the embedded engine its match list would drive the read
    // instead of the keys). The host's WHERE stays: a key may repeat
    // outside it (an article in every price list).
    Q_UNUSED(filtro);
    const QString conds = joinAnd({donde_.isEmpty() ? QString() : parenthesised(donde_),
                                   clave_ + QStringLiteral(" IN (") + claves.join(QLatin1String(", ")) + QLatin1Char(')')});
    // Sorted outside the read by keys: a sort on a looked-up name read
    // straight from the source is walked over the whole name order.
    return QStringLiteral("SELECT ") + lista + QStringLiteral(" FROM (SELECT * FROM ") + desde_ + QStringLiteral(" WHERE ") +
           conds + QStringLiteral(") AS Paginacion ORDER BY ") + ordenTexto(orderBy, false, QStringLiteral("Paginacion"));
}

QString ConsultaGrilla::SentenciaFilas(const QString &filtro, const QString &orderBy, const QStringList &claves) const
{
    return QStringLiteral("SELECT ") + columnasAncla(orderBy).join(QLatin1String(", ")) + QStringLiteral(" FROM ") + desde_ +
           QStringLiteral(" WHERE ") +
           joinAnd({condicionesSinCota(filtro), clave_ + QStringLiteral(" IN (") + claves.join(QLatin1String(", ")) +
                                                    QLatin1Char(')')});
}

bool ConsultaGrilla::OrdenSoloClave(const QString &orderBy) const
{
    const QList<ClaveOrden> claves = PartirOrden(OrdenPagina(orderBy));
    for (const ClaveOrden &c : claves)
        if (NombreLlano(c.expresion) != NombreLlano(clave_))
            return false;
    return !claves.isEmpty();
}

QString ConsultaGrilla::sinOrden() const
{
    if (posOrden_ < 0 || !top_.isEmpty())
        return sql_.trimmed();
    return sql_.left(posOrden_).trimmed();
}

QString ConsultaGrilla::SentenciaSinPaginar(const QString &filtro) const
{
    if (filtro.trimmed().isEmpty() || !esSelect_ || esExec_ || posFinDesde_ < 0)
        return sql_;
    if (posDonde_ >= 0)
        return sql_.left(posDonde_) + QStringLiteral("WHERE (") + donde_ + QStringLiteral(") AND ") +
               parenthesised(filtro) + QLatin1Char(' ') + sql_.mid(finDonde_);
    return sql_.left(posFinDesde_).trimmed() + QStringLiteral(" WHERE ") + parenthesised(filtro) + QLatin1Char(' ') +
           sql_.mid(posFinDesde_);
}

QString ConsultaGrilla::SentenciaCuenta(const QString &filtro, const data::DialectoSql &dialecto) const
{
    if (esExec_ || !esSelect_)
        return QString();
    if (!paginable_) {
        ConsultaGrilla filtrada(SentenciaSinPaginar(filtro), clave_);
        return QStringLiteral("SELECT COUNT(*) FROM (") + filtrada.sinOrden() + QStringLiteral(") Cuenta");
    }
    const QString conds = condicionesSinCota(filtro);
    const QString where = conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds;
    if (topN_.isEmpty())
        return QStringLiteral("SELECT COUNT(*) FROM ") + desde_ + where;
    return dialecto.SentenciaCuentaAcotada(desde_, conds, clave_, topN_);
}

QString ConsultaGrilla::SentenciaExportar(const QString &filtro) const
{
    return SentenciaSinPaginar(filtro);
}
