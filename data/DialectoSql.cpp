#include "data/DialectoSql.h"

#include "data/TokensSql.h"

#include <QRegularExpression>
#include <cmath>

namespace data {

// ---------------------------------------------------------------- literals

QString DialectoSql::LiteralNumero(double valor)
{
    if (!std::isfinite(valor))
        return QStringLiteral("0");
    QString s = QString::number(valor, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString DialectoSql::LiteralTexto(const QString &texto)
{
    QString s = texto;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

const DialectoSql &DialectoSql::Para(Motor m)
{
    static const DialectoSqlServer sqlServer;
    static const DialectoEmbebido embebido;
    static const DialectoOracle oracle;
    switch (m) {
    case Motor::Oracle:
        return oracle;
    case Motor::Embebido:
        return embebido;
    case Motor::SqlServer:
        break;
    }
    return sqlServer;
}

QString DialectoSqlServer::LiteralFecha(const QDateTime &fecha) const
{
    return QLatin1Char('\'') + fecha.toString(QStringLiteral("yyyyMMdd HH:mm:ss")) + QLatin1Char('\'');
}

QString DialectoEmbebido::LiteralFecha(const QDateTime &fecha) const
{
    return QLatin1Char('\'') + fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

QString DialectoOracle::LiteralFecha(const QDateTime &fecha) const
{
    return QStringLiteral("TO_DATE('") + fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
        + QStringLiteral("','DD/MM/YYYY HH24:MI:SS')");
}

std::optional<QDateTime> LeeFechaEstricta(const QString &texto, bool *tieneHora)
{
    static const QRegularExpression reDmy(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?)?\s*$)"));
    static const QRegularExpression reIso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?)?\s*$)"));
    static const QRegularExpression reCompacto(QStringLiteral(
        R"(^\s*(\d{4})(\d{2})(\d{2})[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?\s*$)"));
    const QString limpio = texto.trimmed();
    if (limpio.size() < 6 || limpio.size() > 26 || !limpio[0].isDigit())
        return std::nullopt;
    int d = 0, m = 0, y = 0;
    QRegularExpressionMatch mt = reDmy.match(texto);
    if (mt.hasMatch()) {
        d = mt.captured(1).toInt();
        m = mt.captured(2).toInt();
        y = mt.captured(3).toInt();
        if (mt.captured(3).size() == 2)
            y += y < 30 ? 2000 : 1900;
    } else {
        mt = reIso.match(texto);
        if (!mt.hasMatch())
            mt = reCompacto.match(texto);
        if (!mt.hasMatch())
            return std::nullopt;
        y = mt.captured(1).toInt();
        m = mt.captured(2).toInt();
        d = mt.captured(3).toInt();
    }
    const QDate fecha(y, m, d);
    if (!fecha.isValid())
        return std::nullopt;
    QTime hora(0, 0, 0);
    const bool conHora = !mt.captured(4).isEmpty();
    if (conHora) {
        hora = QTime(mt.captured(4).toInt(), mt.captured(5).toInt(), mt.captured(6).toInt());
        if (!hora.isValid())
            return std::nullopt;
    }
    if (tieneHora)
        *tieneHora = conHora;
    return QDateTime(fecha, hora);
}

// ------------------------------------------------------------ Oracle rules

namespace {

// Index of the ")" that closes the "(" at i, or t.size().
size_t cierreDe(const TokensSql &t, size_t i)
{
    int nivel = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k].esSimbolo('('))
            ++nivel;
        else if (t[k].esSimbolo(')') && --nivel == 0)
            return k;
    }
    return t.size();
}

// Index of the "(" that encloses position i, or size_t(-1).
size_t aperturaQueEncierra(const TokensSql &t, size_t i)
{
    int nivel = 0;
    while (i > 0) {
        --i;
        if (t[i].esSimbolo(')'))
            ++nivel;
        else if (t[i].esSimbolo('(')) {
            if (nivel == 0)
                return i;
            --nivel;
        }
    }
    return size_t(-1);
}

// Word w at depth 0 (outside parentheses), from index desde; t.size() if none.
size_t buscaPalabraNivel0(const TokensSql &t, const char *w, size_t desde = 0)
{
    int nivel = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].esSimbolo('('))
            ++nivel;
        else if (t[k].esSimbolo(')'))
            --nivel;
        else if (k >= desde && nivel == 0 && t[k].esPalabra(w))
            return k;
    }
    return t.size();
}

// "w1 w2" (e.g. GROUP BY) at depth 0; index of w1 or t.size().
size_t buscaParNivel0(const TokensSql &t, const char *w1, const char *w2)
{
    for (size_t k = buscaPalabraNivel0(t, w1); k < t.size(); k = buscaPalabraNivel0(t, w1, k + 1)) {
        const size_t s = SiguienteSignificativo(t, k + 1);
        if (s < t.size() && t[s].esPalabra(w2))
            return k;
    }
    return t.size();
}

int cuentaPalabras(const QString &s)
{
    int n = 0;
    bool enPalabra = false;
    for (QChar c : s) {
        if (c.isSpace()) {
            enPalabra = false;
        } else if (!enPalabra) {
            enPalabra = true;
            ++n;
        }
    }
    return n;
}

// TOP n after SELECT [DISTINCT] becomes a ROWNUM limit; GROUP BY and ORDER BY
// (at the statement's own level) move behind the limit.
void reglaTop(TokensSql &t)
{
    size_t k = SiguienteSignificativo(t, 0);
    // The first SELECT of the statement (an INSERT ... SELECT TOP has it later).
    while (k < t.size() && !t[k].esPalabra("SELECT"))
        k = SiguienteSignificativo(t, k + 1);
    if (k >= t.size())
        return;
    size_t top = SiguienteSignificativo(t, k + 1);
    if (top < t.size() && (t[top].esPalabra("DISTINCT") || t[top].esPalabra("ALL")))
        top = SiguienteSignificativo(t, top + 1);
    if (top >= t.size() || !t[top].esPalabra("TOP"))
        return;
    const size_t nIdx = SiguienteSignificativo(t, top + 1);
    if (nIdx >= t.size())
        return;
    QString n = t[nIdx].texto;
    size_t finN = nIdx + 1;
    if (t[nIdx].esSimbolo('(')) {
        const size_t c = cierreDe(t, nIdx);
        if (c >= t.size())
            return;
        n = UneTokens(t, nIdx + 1, c).trimmed();
        finN = c + 1;
    }
    bool esNumero = false;
    n.toLongLong(&esNumero);
    if (!esNumero)
        return;

    size_t finTexto = t.size();
    while (finTexto > finN && t[finTexto - 1].tipo == TokenSql::Espacio)
        --finTexto;
    size_t corte = finTexto;  // where the moved GROUP BY / ORDER BY part starts
    bool esGrupo = false;
    const size_t grupo = buscaParNivel0(t, "GROUP", "BY");
    if (grupo < t.size() && grupo > nIdx) {
        corte = grupo;
        esGrupo = true;
    } else {
        const size_t ord = buscaParNivel0(t, "ORDER", "BY");
        if (ord < t.size() && ord > nIdx)
            corte = ord;
    }
    TokensSql r(t.begin(), t.begin() + qsizetype(top));
    r.push_back(TokenSql{TokenSql::Espacio, QStringLiteral(" ")});
    size_t d = finN;
    // The body starts after the blank that follows the row count.
    if (d < finTexto && t[d].tipo == TokenSql::Espacio) {
        if (t[d].texto.size() > 1)
            r.push_back(TokenSql{TokenSql::Espacio, t[d].texto.mid(1)});
        ++d;
    }
    r.insert(r.end(), t.begin() + qsizetype(d), t.begin() + qsizetype(corte));
    if (corte < finTexto)
        r.push_back(TokenSql{TokenSql::Espacio, QStringLiteral(" ")});
    const bool hayWhere = buscaPalabraNivel0(t, "WHERE") < t.size();
    const TokensSql limite = TokenizaSql((hayWhere ? QStringLiteral("  AND ROWNUM <= ") : QStringLiteral("  WHERE ROWNUM <= "))
                                         + n + QLatin1Char(' '));
    r.insert(r.end(), limite.begin(), limite.end());
    if (esGrupo)
        r.insert(r.end(), t.begin() + qsizetype(corte), t.begin() + qsizetype(finTexto));
    r.push_back(TokenSql{TokenSql::Espacio, QStringLiteral(" ")});
    if (!esGrupo)
        r.insert(r.end(), t.begin() + qsizetype(corte), t.begin() + qsizetype(finTexto));
    t = std::move(r);
}

const char *const kHints[] = {"NOLOCK", "READUNCOMMITTED", "UPDLOCK", "HOLDLOCK", "ROWLOCK", "PAGLOCK",
                              "TABLOCK", "TABLOCKX", "READPAST", "XLOCK", "SERIALIZABLE", "READCOMMITTED",
                              "REPEATABLEREAD", "NOWAIT", "NOEXPAND", "FORCESEEK"};

bool esHint(const TokenSql &t)
{
    for (const char *h : kHints)
        if (t.esPalabra(h))
            return true;
    return false;
}

// "( hint [, hint] )" starting at i: index of its ")" or t.size().
size_t listaDeHints(const TokensSql &t, size_t i)
{
    if (i >= t.size() || !t[i].esSimbolo('('))
        return t.size();
    const size_t c = cierreDe(t, i);
    if (c >= t.size())
        return t.size();
    bool alguno = false;
    for (size_t k = SiguienteSignificativo(t, i + 1); k < c; k = SiguienteSignificativo(t, k + 1)) {
        if (esHint(t[k]))
            alguno = true;
        else if (!t[k].esSimbolo(','))
            return t.size();
    }
    return alguno ? c : t.size();
}

void reglaHints(TokensSql &t)
{
    for (size_t k = 0; k < t.size(); ++k) {
        size_t desde = t.size(), hasta = t.size();
        if (t[k].esPalabra("WITH")) {
            const size_t p = SiguienteSignificativo(t, k + 1);
            const size_t c = listaDeHints(t, p);
            if (c < t.size()) {
                desde = k;
                hasta = c;
            }
        } else if (t[k].esSimbolo('(')) {
            // The older form without WITH, right after a table name.
            const size_t a = AnteriorSignificativo(t, k);
            const size_t c = listaDeHints(t, k);
            if (c < t.size() && a != size_t(-1)
                && (t[a].tipo == TokenSql::Palabra || t[a].tipo == TokenSql::Identificador)) {
                desde = k;
                hasta = c;
            }
        }
        if (desde < t.size()) {
            t.erase(t.begin() + qsizetype(desde), t.begin() + qsizetype(hasta) + 1);
            t.insert(t.begin() + qsizetype(desde), TokenSql{TokenSql::Espacio, QStringLiteral(" ")});
        }
    }
}

// name ( ... with optional blanks: index of "(" or t.size().
size_t parentesisTras(const TokensSql &t, size_t k)
{
    size_t p = k + 1;
    while (p < t.size() && t[p].tipo == TokenSql::Espacio)
        ++p;
    return p < t.size() && t[p].esSimbolo('(') ? p : t.size();
}

// Renames function names followed by "(", dropping blanks in between.
void renombraFunciones(TokensSql &t, std::initializer_list<std::pair<const char *, const char *>> nombres)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].tipo != TokenSql::Palabra)
            continue;
        const char *a = nullptr;
        for (const auto &[de, por] : nombres)
            if (t[k].esPalabra(de))
                a = por;
        if (!a)
            continue;
        const size_t p = parentesisTras(t, k);
        if (p >= t.size())
            continue;
        t[k].texto = QLatin1String(a);
        t.erase(t.begin() + qsizetype(k) + 1, t.begin() + qsizetype(p));
    }
}

bool reglaGetDate(TokensSql &t)
{
    bool cambio = false;
    for (size_t k = 0; k < t.size(); ++k) {
        if (!t[k].esPalabra("GETDATE"))
            continue;
        const size_t p = parentesisTras(t, k);
        if (p >= t.size())
            continue;
        const size_t c = SiguienteSignificativo(t, p + 1);
        if (c >= t.size() || !t[c].esSimbolo(')'))
            continue;
        t[k].texto = QStringLiteral("SYSDATE");
        t.erase(t.begin() + qsizetype(k) + 1, t.begin() + qsizetype(c) + 1);
        cambio = true;
    }
    return cambio;
}

void reglaCorchetes(TokensSql &t)
{
    for (TokenSql &k : t) {
        if (k.tipo == TokenSql::Identificador && k.texto.startsWith(QLatin1Char('['))) {
            QString n = k.nombre();
            n.replace(QLatin1Char('"'), QLatin1String("\"\""));
            k.texto = QLatin1Char('"') + n + QLatin1Char('"');
        }
    }
}

QString contenidoLiteral(const TokenSql &t)
{
    QString s = t.texto.mid(1, t.texto.size() - 2);
    s.replace(QLatin1String("''"), QLatin1String("'"));
    return s;
}

void reglaFechas(TokensSql &t)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].tipo != TokenSql::Texto || t[k].texto.size() < 2 || !t[k].texto.endsWith(QLatin1Char('\'')))
            continue;
        // A literal that already is TO_DATE's first argument stays as it is.
        const size_t a = AnteriorSignificativo(t, k);
        if (a != size_t(-1) && t[a].esSimbolo('(')) {
            const size_t f = AnteriorSignificativo(t, a);
            if (f != size_t(-1) && t[f].esPalabra("TO_DATE"))
                continue;
        }
        bool conHora = false;
        const auto fecha = LeeFechaEstricta(contenidoLiteral(t[k]), &conHora);
        if (!fecha)
            continue;
        t[k].texto = conHora ? QStringLiteral("TO_DATE('") + fecha->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                + QStringLiteral("','DD/MM/YYYY HH24:MI:SS')")
                             : QStringLiteral("TO_DATE('") + fecha->toString(QStringLiteral("dd/MM/yyyy"))
                + QStringLiteral("','DD/MM/YYYY')");
    }
}

// CHARINDEX(a, b[, inicio]) -> InStr(b, a[, inicio]); calls inside the
// arguments are met later in the same walk.
void reglaCharindex(TokensSql &t)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (!t[k].esPalabra("CHARINDEX"))
            continue;
        const size_t p = parentesisTras(t, k);
        if (p >= t.size())
            continue;
        const size_t c = cierreDe(t, p);
        if (c >= t.size())
            continue;
        std::vector<std::pair<size_t, size_t>> args;
        int nivel = 0;
        size_t desde = p + 1;
        for (size_t i = p + 1; i < c; ++i) {
            if (t[i].esSimbolo('('))
                ++nivel;
            else if (t[i].esSimbolo(')'))
                --nivel;
            else if (nivel == 0 && t[i].esSimbolo(',')) {
                args.emplace_back(desde, i);
                desde = i + 1;
            }
        }
        args.emplace_back(desde, c);
        if (args.size() < 2)
            continue;
        for (auto &[d, h] : args) {
            while (d < h && t[d].tipo == TokenSql::Espacio)
                ++d;
            while (h > d && t[h - 1].tipo == TokenSql::Espacio)
                --h;
        }
        std::swap(args[0], args[1]);
        TokensSql nueva;
        nueva.push_back(TokenSql{TokenSql::Palabra, QStringLiteral("InStr")});
        nueva.push_back(TokenSql{TokenSql::Simbolo, QStringLiteral("(")});
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0) {
                nueva.push_back(TokenSql{TokenSql::Simbolo, QStringLiteral(",")});
                nueva.push_back(TokenSql{TokenSql::Espacio, QStringLiteral(" ")});
            }
            nueva.insert(nueva.end(), t.begin() + qsizetype(args[i].first), t.begin() + qsizetype(args[i].second));
        }
        nueva.push_back(TokenSql{TokenSql::Simbolo, QStringLiteral(")")});
        t.erase(t.begin() + qsizetype(k), t.begin() + qsizetype(c) + 1);
        t.insert(t.begin() + qsizetype(k), nueva.begin(), nueva.end());
    }
}

void reglaConvert(TokensSql &t)
{
    for (size_t k = 0; k + 3 < t.size(); ++k) {
        if (!t[k].esPalabra("CONVERT") || !t[k + 1].esSimbolo('(') || !t[k + 3].esSimbolo(','))
            continue;
        const char *a = t[k + 2].esPalabra("NVARCHAR") ? "TO_CHAR(" : t[k + 2].esPalabra("INT") ? "TO_NUMBER(" : nullptr;
        if (!a)
            continue;
        t.erase(t.begin() + qsizetype(k) + 1, t.begin() + qsizetype(k) + 4);
        t[k] = TokenSql{TokenSql::Palabra, QString::fromLatin1(a).chopped(1)};
        t.insert(t.begin() + qsizetype(k) + 1, TokenSql{TokenSql::Simbolo, QStringLiteral("(")});
    }
}

void reglaVacios(TokensSql &t)
{
    size_t where = 0;
    while (where < t.size() && !t[where].esPalabra("WHERE"))
        ++where;
    for (size_t k = where; k < t.size(); ++k) {
        if (!t[k].esSimbolo('='))
            continue;
        if (k > 0 && (t[k - 1].esSimbolo('<') || t[k - 1].esSimbolo('>') || t[k - 1].esSimbolo('!')))
            continue;
        size_t v = k + 1;
        while (v < t.size() && t[v].tipo == TokenSql::Espacio)
            ++v;
        if (v >= t.size() || t[v].tipo != TokenSql::Texto || t[v].texto != QLatin1String("''"))
            continue;
        t.erase(t.begin() + qsizetype(k), t.begin() + qsizetype(v) + 1);
        t.insert(t.begin() + qsizetype(k), TokenSql{TokenSql::Simbolo, QStringLiteral(" IS NULL ")});
    }
}

void reglaEstilo103(TokensSql &t)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].tipo != TokenSql::Numero || t[k].texto != QLatin1String("103"))
            continue;
        const size_t a = aperturaQueEncierra(t, k);
        if (a == size_t(-1) || a == 0)
            continue;
        const size_t f = a - 1;
        if (t[f].esPalabra("TO_CHAR"))
            t[k] = TokenSql{TokenSql::Texto, QStringLiteral("'DD/MM/YYYY'")};
    }
}

// SELECT without FROM reads from Oracle's one-row table.
void agregaDual(TokensSql &t)
{
    const size_t s = SiguienteSignificativo(t, 0);
    if (s >= t.size() || !t[s].esPalabra("SELECT") || buscaPalabraNivel0(t, "FROM") < t.size())
        return;
    size_t fin = t.size();
    while (fin > 0 && t[fin - 1].tipo == TokenSql::Espacio)
        --fin;
    const TokenSql dual[] = {{TokenSql::Espacio, QStringLiteral(" ")}, {TokenSql::Palabra, QStringLiteral("FROM")},
                             {TokenSql::Espacio, QStringLiteral(" ")}, {TokenSql::Palabra, QStringLiteral("DUAL")}};
    t.insert(t.begin() + qsizetype(fin), std::begin(dual), std::end(dual));
}

bool tienePalabra(const TokensSql &t, const char *w)
{
    for (const TokenSql &k : t)
        if (k.esPalabra(w))
            return true;
    return false;
}

} // namespace

QString DialectoOracle::Traduce(const QString &valor) const
{
    if (cuentaPalabras(valor) <= 1)
        return valor.compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : valor;

    TokensSql t = TokenizaSql(valor);
    reglaHints(t);
    if (reglaGetDate(t))
        agregaDual(t);
    if (tienePalabra(t, "TOP"))
        reglaTop(t);
    renombraFunciones(t, {{"LEN", "LENGTH"}});
    reglaCorchetes(t);
    reglaFechas(t);
    reglaCharindex(t);
    reglaConvert(t);
    reglaVacios(t);
    reglaEstilo103(t);
    renombraFunciones(t, {{"SUBSTRING", "SUBSTR"}, {"ISNULL", "NVL"}});
    return UneTokens(t);
}

QString DialectoOracle::LimpiaSentencia(const QString &sentencia)
{
    if (sentencia.contains(QLatin1String("SET NOCOUNT"), Qt::CaseInsensitive)
        || sentencia.contains(QLatin1String("IF NOT EXIST"), Qt::CaseInsensitive))
        return QString();
    return sentencia;
}

namespace {

// Keyword that starts a statement at token k: the number of tokens it takes, 0 if none.
size_t claveDeSentencia(const TokensSql &t, size_t k)
{
    auto seguidoDeEspacio = [&](size_t i) { return i + 1 < t.size() && t[i + 1].tipo == TokenSql::Espacio; };
    if (t[k].tipo != TokenSql::Palabra)
        return 0;
    for (const char *w : {"INSERT", "DELETE", "UPDATE", "CREATE", "DROP", "ALTER", "GRANT"})
        if (t[k].esPalabra(w) && seguidoDeEspacio(k))
            return 1;
    if (t[k].esPalabra("COMMIT") || t[k].esPalabra("ROLLBACK"))
        return 1;
    if (t[k].esPalabra("SET")) {
        const size_t s = SiguienteSignificativo(t, k + 1);
        if (s < t.size() && t[s].esPalabra("TRANSACTION"))
            return s - k + 1;
    }
    if (t[k].esPalabra("IF")) {
        size_t s = SiguienteSignificativo(t, k + 1);
        if (s < t.size() && t[s].esPalabra("NOT"))
            s = SiguienteSignificativo(t, s + 1);
        if (s < t.size() && t[s].tipo == TokenSql::Palabra
            && t[s].texto.startsWith(QLatin1String("EXIST"), Qt::CaseInsensitive))
            return s - k + 1;
    }
    return 0;
}

// Replaces word sequences (any blanks between words) outside literals.
void reemplazaPalabras(TokensSql &t, std::initializer_list<const char *> palabras, const QString &por)
{
    const std::vector<const char *> w(palabras);
    for (size_t k = 0; k < t.size(); ++k) {
        size_t i = k, j = 0;
        size_t fin = k;
        for (; j < w.size(); ++j) {
            if (j > 0)
                i = SiguienteSignificativo(t, i + 1);
            if (i >= t.size() || !t[i].esPalabra(w[j]))
                break;
            fin = i;
        }
        if (j < w.size())
            continue;
        t.erase(t.begin() + qsizetype(k), t.begin() + qsizetype(fin) + 1);
        if (!por.isEmpty())
            t.insert(t.begin() + qsizetype(k), TokenSql{TokenSql::Palabra, por});
    }
}

} // namespace

std::vector<PasoScriptOracle> DialectoOracle::PartirScript(const QString &script)
{
    TokensSql t = TokenizaSql(script);
    reemplazaPalabras(t, {"SET", "NOCOUNT", "ON"}, QString());
    reemplazaPalabras(t, {"SET", "NOCOUNT", "OFF"}, QString());
    for (size_t k = 0; k < t.size(); ++k) {
        // A batch separator GO standing between blanks or line ends.
        if (t[k].esPalabra("GO") && (k == 0 || t[k - 1].tipo == TokenSql::Espacio)
            && (k + 1 == t.size() || t[k + 1].tipo == TokenSql::Espacio))
            t[k] = TokenSql{TokenSql::Espacio, QStringLiteral(" ")};
        else if (t[k].tipo == TokenSql::Espacio)
            t[k].texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    reemplazaPalabras(t, {"BEGIN", "TRANSACTION"}, QStringLiteral("SET TRANSACTION"));
    reemplazaPalabras(t, {"BEGIN", "TRANS"}, QStringLiteral("SET TRANSACTION"));
    reemplazaPalabras(t, {"BEGIN", "TRAN"}, QStringLiteral("SET TRANSACTION"));
    reemplazaPalabras(t, {"COMMIT", "TRANSACTION"}, QStringLiteral("COMMIT"));
    reemplazaPalabras(t, {"COMMIT", "TRANS"}, QStringLiteral("COMMIT"));
    reemplazaPalabras(t, {"COMMIT", "TRAN"}, QStringLiteral("COMMIT"));
    reemplazaPalabras(t, {"ROLLBACK", "TRANSACTION"}, QStringLiteral("ROLLBACK"));
    reemplazaPalabras(t, {"ROLLBACK", "TRANS"}, QStringLiteral("ROLLBACK"));
    reemplazaPalabras(t, {"ROLLBACK", "TRAN"}, QStringLiteral("ROLLBACK"));
    t = TokenizaSql(UneTokens(t));

    std::vector<size_t> inicios;
    for (size_t k = 0; k < t.size(); ++k) {
        const size_t n = claveDeSentencia(t, k);
        if (n) {
            inicios.push_back(k);
            k += n - 1;
        }
    }
    std::vector<PasoScriptOracle> pasos;
    for (size_t i = 0; i < inicios.size(); ++i) {
        const QString s = UneTokens(t, inicios[i], i + 1 < inicios.size() ? inicios[i + 1] : t.size()).trimmed();
        PasoScriptOracle p;
        p.sql = s;
        const QString simple = s.simplified();
        if (simple.compare(QLatin1String("SET TRANSACTION"), Qt::CaseInsensitive) == 0)
            p.tipo = PasoScriptOracle::Iniciar;
        else if (simple.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
            p.tipo = PasoScriptOracle::Confirmar;
        else if (simple.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0)
            p.tipo = PasoScriptOracle::Deshacer;
        pasos.push_back(p);
    }
    return pasos;
}

QString DialectoOracle::AdaptaTop(const QString &sql)
{
    if (cuentaPalabras(sql) <= 1)
        return sql.compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : sql;
    const TokensSql t = TokenizaSql(sql);
    size_t k = SiguienteSignificativo(t, 0);
    if (k >= t.size() || !t[k].esPalabra("SELECT"))
        return sql;
    const size_t top = SiguienteSignificativo(t, k + 1);
    if (top >= t.size() || !t[top].esPalabra("TOP"))
        return sql;
    size_t estrella = top + 1;
    while (estrella < t.size() && !t[estrella].esSimbolo('*'))
        ++estrella;
    if (estrella >= t.size())
        return sql;
    return UneTokens(t, 0, top) + QStringLiteral(" * ") + UneTokens(t, estrella + 1) + QStringLiteral(" WHERE ROWNUM <= ")
        + UneTokens(t, top + 1, estrella);
}

} // namespace data
