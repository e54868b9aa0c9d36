// The Oracle form of statements and scripts written in SQL Server's dialect.
// Every rule works on tokens that are views into the statement (or into
// texts the rewrite made), so no literal, comment or longer name is ever
// touched and no token text is copied.
#include "data/DialectoSql.h"

#include "data/FechaEstricta.h"
#include "platform/sqltext/SqlTokenizer.h"

#include <deque>

namespace data {

namespace {

using K = ado::SqlToken::Kind;

struct Tok {
    K kind = K::Space;
    QStringView texto;

    // A word equal to p, letter case ignored. Called for every token by
    // every rule: a mismatch shows at once.
    bool palabra(const char *p) const
    {
        if (kind != K::Word)
            return false;
        const qsizetype n = texto.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = texto[i].unicode();
            const char e = p[i];
            if (e == 0 || c > 0x7F)
                return false;
            const char16_t cu = (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
            const char eu = (e >= 'a' && e <= 'z') ? char(e - 32) : e;
            if (cu != char16_t(eu))
                return false;
        }
        return p[n] == 0;
    }
    bool op(char c) const { return kind == K::Op && texto.size() == 1 && texto[0] == QLatin1Char(c); }
    bool blanco() const { return kind == K::Space; }
};

using Toks = std::vector<Tok>;

// Texts the rewrite makes; a deque never moves them, so views stay valid.
using Textos = std::deque<QString>;

QStringView guarda(Textos &textos, QString s)
{
    textos.push_back(std::move(s));
    return textos.back();
}

bool contiguos(QStringView a, QStringView b) { return a.data() + a.size() == b.data(); }

bool tieneLetra(QStringView s)
{
    for (QChar c : s)
        if (c.isLetter())
            return true;
    return false;
}

// A number, or a word that began as one (words of the tokenizer never start
// with a digit or a point).
bool empiezaNumero(const Tok &t)
{
    return t.kind == K::Number
        || (t.kind == K::Word && (t.texto.front().isDigit() || t.texto.front() == QLatin1Char('.')));
}

// The statement's tokens as the rules see them: a variable is a word, and a
// number run straight into a word or another number (1A, 1.2.3) is one
// token, a word when it holds letters (1e3, 0x1F), as the program's own
// names may start with digits.
Toks leeTokens(QStringView sql)
{
    const std::vector<ado::SqlTokenView> v = ado::TokenizeSqlViews(sql);
    Toks t;
    t.reserve(v.size());
    for (const ado::SqlTokenView &x : v) {
        const K kind = x.kind == K::Variable || (x.kind == K::Number && tieneLetra(x.text)) ? K::Word : x.kind;
        if (!t.empty() && empiezaNumero(t.back()) && (kind == K::Word || kind == K::Number)
            && contiguos(t.back().texto, x.text)) {
            if (kind == K::Word)
                t.back().kind = K::Word;
            t.back().texto = QStringView(t.back().texto.data(), t.back().texto.size() + x.text.size());
            continue;
        }
        t.push_back(Tok{kind, x.text});
    }
    return t;
}

QString une(const Toks &t, size_t desde = 0, size_t hasta = size_t(-1))
{
    if (hasta > t.size())
        hasta = t.size();
    qsizetype largo = 0;
    for (size_t i = desde; i < hasta; ++i)
        largo += t[i].texto.size();
    QString s;
    s.reserve(largo);
    for (size_t i = desde; i < hasta; ++i)
        s += t[i].texto;
    return s;
}

// Index of the next token at or after i that is not blank or a comment;
// t.size() when none.
size_t siguiente(const Toks &t, size_t i)
{
    while (i < t.size() && (t[i].kind == K::Space || t[i].kind == K::Comment))
        ++i;
    return i;
}

// Index of the previous significant token before i; size_t(-1) when none.
size_t anterior(const Toks &t, size_t i)
{
    while (i > 0) {
        --i;
        if (t[i].kind != K::Space && t[i].kind != K::Comment)
            return i;
    }
    return size_t(-1);
}

// Index of the ")" that closes the "(" at i, or t.size().
size_t cierreDe(const Toks &t, size_t i)
{
    int nivel = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k].kind == K::LParen)
            ++nivel;
        else if (t[k].kind == K::RParen && --nivel == 0)
            return k;
    }
    return t.size();
}

// Index of the "(" that encloses position i, or size_t(-1).
size_t aperturaQueEncierra(const Toks &t, size_t i)
{
    int nivel = 0;
    while (i > 0) {
        --i;
        if (t[i].kind == K::RParen)
            ++nivel;
        else if (t[i].kind == K::LParen) {
            if (nivel == 0)
                return i;
            --nivel;
        }
    }
    return size_t(-1);
}

// Word w at depth 0 (outside parentheses), from index desde; t.size() if none.
size_t buscaPalabraNivel0(const Toks &t, const char *w, size_t desde = 0)
{
    int nivel = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind == K::LParen)
            ++nivel;
        else if (t[k].kind == K::RParen)
            --nivel;
        else if (k >= desde && nivel == 0 && t[k].palabra(w))
            return k;
    }
    return t.size();
}

// "w1 w2" (e.g. GROUP BY) at depth 0; index of w1 or t.size().
size_t buscaParNivel0(const Toks &t, const char *w1, const char *w2)
{
    for (size_t k = buscaPalabraNivel0(t, w1); k < t.size(); k = buscaPalabraNivel0(t, w1, k + 1)) {
        const size_t s = siguiente(t, k + 1);
        if (s < t.size() && t[s].palabra(w2))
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

const Tok kBlanco{K::Space, u" "};

template <class It>
void agrega(Toks &r, It desde, It hasta)
{
    r.insert(r.end(), desde, hasta);
}

// TOP n after SELECT [DISTINCT] becomes a ROWNUM limit; a query sorted or
// grouped at the statement's own level is limited from outside.
void reglaTop(Toks &t, Textos &textos)
{
    size_t k = siguiente(t, 0);
    // The first SELECT of the statement (an INSERT ... SELECT TOP has it later).
    while (k < t.size() && !t[k].palabra("SELECT"))
        k = siguiente(t, k + 1);
    if (k >= t.size())
        return;
    size_t top = siguiente(t, k + 1);
    if (top < t.size() && (t[top].palabra("DISTINCT") || t[top].palabra("ALL")))
        top = siguiente(t, top + 1);
    if (top >= t.size() || !t[top].palabra("TOP"))
        return;
    const size_t nIdx = siguiente(t, top + 1);
    if (nIdx >= t.size())
        return;
    QString n;
    size_t finN = nIdx + 1;
    if (t[nIdx].kind == K::LParen) {
        const size_t c = cierreDe(t, nIdx);
        if (c >= t.size())
            return;
        n = une(t, nIdx + 1, c).trimmed();
        finN = c + 1;
    } else {
        n = t[nIdx].texto.toString();
    }
    bool esNumero = false;
    n.toLongLong(&esNumero);
    if (!esNumero)
        return;

    size_t finTexto = t.size();
    while (finTexto > finN && t[finTexto - 1].blanco())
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
    const auto en = [&](size_t i) { return t.begin() + qsizetype(i); };
    Toks r;
    r.reserve(t.size() + 16);
    if (corte < finTexto) {
        // ROWNUM is counted before Oracle sorts or groups: the sorted or
        // grouped query is limited from outside, so its first rows come.
        size_t d = finN;
        while (d < finTexto && t[d].blanco())
            ++d;
        agrega(r, t.begin(), en(k));
        const Toks abre = leeTokens(guarda(textos, QStringLiteral("SELECT * FROM (")));
        agrega(r, abre.begin(), abre.end());
        agrega(r, en(k), en(top));
        agrega(r, en(d), en(finTexto));
        const Toks cierra = leeTokens(guarda(textos, QStringLiteral(") WHERE ROWNUM <= ") + n));
        agrega(r, cierra.begin(), cierra.end());
        t = std::move(r);
        return;
    }
    agrega(r, t.begin(), en(top));
    r.push_back(kBlanco);
    size_t d = finN;
    // The body starts after the blank that follows the row count.
    if (d < finTexto && t[d].blanco()) {
        if (t[d].texto.size() > 1)
            r.push_back(Tok{K::Space, t[d].texto.mid(1)});
        ++d;
    }
    agrega(r, en(d), en(corte));
    if (corte < finTexto)
        r.push_back(kBlanco);
    const bool hayWhere = buscaPalabraNivel0(t, "WHERE") < t.size();
    const Toks limite = leeTokens(guarda(
        textos, (hayWhere ? QStringLiteral("  AND ROWNUM <= ") : QStringLiteral("  WHERE ROWNUM <= ")) + n + QLatin1Char(' ')));
    agrega(r, limite.begin(), limite.end());
    if (esGrupo)
        agrega(r, en(corte), en(finTexto));
    r.push_back(kBlanco);
    if (!esGrupo)
        agrega(r, en(corte), en(finTexto));
    t = std::move(r);
}

const char *const kHints[] = {"NOLOCK", "READUNCOMMITTED", "UPDLOCK", "HOLDLOCK", "ROWLOCK", "PAGLOCK",
                              "TABLOCK", "TABLOCKX", "READPAST", "XLOCK", "SERIALIZABLE", "READCOMMITTED",
                              "REPEATABLEREAD", "NOWAIT", "NOEXPAND", "FORCESEEK"};

bool esHint(const Tok &t)
{
    if (t.kind != K::Word)
        return false;
    for (const char *h : kHints)
        if (t.palabra(h))
            return true;
    return false;
}

// "( hint [, hint] )" starting at i: index of its ")" or t.size().
size_t listaDeHints(const Toks &t, size_t i)
{
    if (i >= t.size() || t[i].kind != K::LParen)
        return t.size();
    const size_t c = cierreDe(t, i);
    if (c >= t.size())
        return t.size();
    bool alguno = false;
    for (size_t k = siguiente(t, i + 1); k < c; k = siguiente(t, k + 1)) {
        if (esHint(t[k]))
            alguno = true;
        else if (t[k].kind != K::Comma)
            return t.size();
    }
    return alguno ? c : t.size();
}

void reglaHints(Toks &t)
{
    for (size_t k = 0; k < t.size(); ++k) {
        size_t desde = t.size(), hasta = t.size();
        if (t[k].palabra("WITH")) {
            const size_t p = siguiente(t, k + 1);
            const size_t c = listaDeHints(t, p);
            if (c < t.size()) {
                desde = k;
                hasta = c;
            }
        } else if (t[k].kind == K::LParen) {
            // The older form without WITH, right after a table name.
            const size_t a = anterior(t, k);
            if (a != size_t(-1) && (t[a].kind == K::Word || t[a].kind == K::Name)) {
                const size_t c = listaDeHints(t, k);
                if (c < t.size()) {
                    desde = k;
                    hasta = c;
                }
            }
        }
        if (desde < t.size()) {
            t.erase(t.begin() + qsizetype(desde) + 1, t.begin() + qsizetype(hasta) + 1);
            t[desde] = kBlanco;
        }
    }
}

// name ( ... with optional blanks: index of "(" or t.size().
size_t parentesisTras(const Toks &t, size_t k)
{
    size_t p = k + 1;
    while (p < t.size() && t[p].blanco())
        ++p;
    return p < t.size() && t[p].kind == K::LParen ? p : t.size();
}

struct Renombre {
    const char *de;
    QStringView por;
};

// Renames function names followed by "(", dropping blanks in between.
void renombraFunciones(Toks &t, std::initializer_list<Renombre> nombres)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind != K::Word)
            continue;
        QStringView a;
        for (const Renombre &r : nombres)
            if (t[k].palabra(r.de))
                a = r.por;
        if (a.isNull())
            continue;
        const size_t p = parentesisTras(t, k);
        if (p >= t.size())
            continue;
        t[k].texto = a;
        t.erase(t.begin() + qsizetype(k) + 1, t.begin() + qsizetype(p));
    }
}

bool reglaGetDate(Toks &t)
{
    bool cambio = false;
    for (size_t k = 0; k < t.size(); ++k) {
        if (!t[k].palabra("GETDATE"))
            continue;
        const size_t p = parentesisTras(t, k);
        if (p >= t.size())
            continue;
        const size_t c = siguiente(t, p + 1);
        if (c >= t.size() || t[c].kind != K::RParen)
            continue;
        t[k].texto = u"SYSDATE";
        t.erase(t.begin() + qsizetype(k) + 1, t.begin() + qsizetype(c) + 1);
        cambio = true;
    }
    return cambio;
}

void reglaCorchetes(Toks &t, Textos &textos)
{
    for (Tok &k : t) {
        if (k.kind != K::Name || !k.texto.startsWith(QLatin1Char('[')))
            continue;
        QString n = k.texto.size() >= 2 ? k.texto.mid(1, k.texto.size() - 2).toString() : k.texto.toString();
        n.replace(QLatin1String("]]"), QLatin1String("]"));
        n.replace(QLatin1Char('"'), QLatin1String("\"\""));
        k.texto = guarda(textos, QLatin1Char('"') + n + QLatin1Char('"'));
    }
}

void dosCifras(QString &s, int v)
{
    s += QLatin1Char(char('0' + v / 10 % 10));
    s += QLatin1Char(char('0' + v % 10));
}

// TO_DATE of a date literal, with its time when one was written.
QString aToDate(const detail::FechaLeida &f)
{
    QString s;
    s.reserve(56);
    s += QLatin1String("TO_DATE('");
    dosCifras(s, f.dia);
    s += QLatin1Char('/');
    dosCifras(s, f.mes);
    s += QLatin1Char('/');
    dosCifras(s, f.anio / 100);
    dosCifras(s, f.anio);
    if (!f.conHora)
        return s + QLatin1String("','DD/MM/YYYY')");
    s += QLatin1Char(' ');
    dosCifras(s, f.hora);
    s += QLatin1Char(':');
    dosCifras(s, f.minuto);
    s += QLatin1Char(':');
    dosCifras(s, f.segundo);
    return s + QLatin1String("','DD/MM/YYYY HH24:MI:SS')");
}

void reglaFechas(Toks &t, Textos &textos)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind != K::String || !t[k].texto.endsWith(QLatin1Char('\'')))
            continue;
        // The literal's inside; a unicode literal N'...' is read the same way.
        const qsizetype abre = t[k].texto.indexOf(QLatin1Char('\''));
        if (t[k].texto.size() - abre < 2)
            continue;
        const QStringView dentro = t[k].texto.mid(abre + 1, t[k].texto.size() - abre - 2);
        // A doubled quote inside means a quote in the text: never a date.
        if (dentro.contains(QLatin1Char('\'')))
            continue;
        // A literal that already is TO_DATE's first argument stays as it is.
        const size_t a = anterior(t, k);
        if (a != size_t(-1) && t[a].kind == K::LParen) {
            const size_t f = anterior(t, a);
            if (f != size_t(-1) && t[f].palabra("TO_DATE"))
                continue;
        }
        detail::FechaLeida fecha;
        if (detail::LeeFecha(dentro, fecha))
            t[k] = Tok{K::String, guarda(textos, aToDate(fecha))};
    }
}

// CHARINDEX(a, b[, inicio]) -> InStr(b, a[, inicio]); calls inside the
// arguments are met later in the same walk.
void reglaCharindex(Toks &t)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (!t[k].palabra("CHARINDEX"))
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
            if (t[i].kind == K::LParen)
                ++nivel;
            else if (t[i].kind == K::RParen)
                --nivel;
            else if (nivel == 0 && t[i].kind == K::Comma) {
                args.emplace_back(desde, i);
                desde = i + 1;
            }
        }
        args.emplace_back(desde, c);
        if (args.size() < 2)
            continue;
        for (auto &[d, h] : args) {
            while (d < h && t[d].blanco())
                ++d;
            while (h > d && t[h - 1].blanco())
                --h;
        }
        std::swap(args[0], args[1]);
        Toks nueva;
        nueva.reserve(c - k + 4);
        nueva.push_back(Tok{K::Word, u"InStr"});
        nueva.push_back(Tok{K::LParen, u"("});
        for (size_t i = 0; i < args.size(); ++i) {
            if (i > 0) {
                nueva.push_back(Tok{K::Comma, u","});
                nueva.push_back(kBlanco);
            }
            nueva.insert(nueva.end(), t.begin() + qsizetype(args[i].first), t.begin() + qsizetype(args[i].second));
        }
        nueva.push_back(Tok{K::RParen, u")"});
        t.erase(t.begin() + qsizetype(k), t.begin() + qsizetype(c) + 1);
        t.insert(t.begin() + qsizetype(k), nueva.begin(), nueva.end());
    }
}

void reglaConvert(Toks &t)
{
    for (size_t k = 0; k + 3 < t.size(); ++k) {
        if (!t[k].palabra("CONVERT") || t[k + 1].kind != K::LParen || t[k + 3].kind != K::Comma)
            continue;
        const QStringView a = t[k + 2].palabra("NVARCHAR") ? QStringView(u"TO_CHAR")
            : t[k + 2].palabra("INT")                       ? QStringView(u"TO_NUMBER")
                                                            : QStringView();
        if (a.isNull())
            continue;
        t.erase(t.begin() + qsizetype(k) + 2, t.begin() + qsizetype(k) + 4);
        t[k] = Tok{K::Word, a};
    }
}

// An operator that ends in <, > or ! joins a following "=" (<=, >=, !=).
bool antesDeIgual(const Tok &t)
{
    if (t.kind != K::Op)
        return false;
    const QChar c = t.texto.back();
    return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!');
}

void reglaVacios(Toks &t)
{
    size_t where = 0;
    while (where < t.size() && !t[where].palabra("WHERE"))
        ++where;
    for (size_t k = where; k < t.size(); ++k) {
        // "==" reads as "=" followed by the "=" that compares.
        const bool doble = t[k].kind == K::Op && t[k].texto == u"==";
        if (!doble && (!t[k].op('=') || (k > 0 && antesDeIgual(t[k - 1]))))
            continue;
        size_t v = k + 1;
        while (v < t.size() && t[v].blanco())
            ++v;
        if (v >= t.size() || t[v].kind != K::String || t[v].texto != u"''")
            continue;
        const Tok esNulo{K::Op, u" IS NULL "};
        t.erase(t.begin() + qsizetype(k) + 1, t.begin() + qsizetype(v) + 1);
        if (doble) {
            t[k] = Tok{K::Op, u"="};
            t.insert(t.begin() + qsizetype(k) + 1, esNulo);
            ++k;
        } else {
            t[k] = esNulo;
        }
    }
}

void reglaEstilo103(Toks &t)
{
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind != K::Number || t[k].texto != u"103")
            continue;
        const size_t a = aperturaQueEncierra(t, k);
        if (a == size_t(-1) || a == 0)
            continue;
        if (t[a - 1].palabra("TO_CHAR"))
            t[k] = Tok{K::String, u"'DD/MM/YYYY'"};
    }
}

// SELECT without FROM reads from Oracle's one-row table.
void agregaDual(Toks &t)
{
    const size_t s = siguiente(t, 0);
    if (s >= t.size() || !t[s].palabra("SELECT") || buscaPalabraNivel0(t, "FROM") < t.size())
        return;
    size_t fin = t.size();
    while (fin > 0 && t[fin - 1].blanco())
        --fin;
    const Tok dual[] = {kBlanco, {K::Word, u"FROM"}, kBlanco, {K::Word, u"DUAL"}};
    t.insert(t.begin() + qsizetype(fin), std::begin(dual), std::end(dual));
}

bool tienePalabra(const Toks &t, const char *w)
{
    for (const Tok &k : t)
        if (k.palabra(w))
            return true;
    return false;
}

} // namespace

QString DialectoOracle::Traduce(const QString &valor) const
{
    if (cuentaPalabras(valor) <= 1)
        return valor.compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : valor;

    Textos textos;
    Toks t = leeTokens(valor);
    reglaHints(t);
    if (reglaGetDate(t))
        agregaDual(t);
    if (tienePalabra(t, "TOP"))
        reglaTop(t, textos);
    renombraFunciones(t, {{"LEN", u"LENGTH"}});
    reglaCorchetes(t, textos);
    reglaFechas(t, textos);
    reglaCharindex(t);
    reglaConvert(t);
    reglaVacios(t);
    reglaEstilo103(t);
    renombraFunciones(t, {{"SUBSTRING", u"SUBSTR"}, {"ISNULL", u"NVL"}});
    return une(t);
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
size_t claveDeSentencia(const Toks &t, size_t k)
{
    auto seguidoDeEspacio = [&](size_t i) { return i + 1 < t.size() && t[i + 1].blanco(); };
    if (t[k].kind != K::Word)
        return 0;
    for (const char *w : {"INSERT", "DELETE", "UPDATE", "CREATE", "DROP", "ALTER", "GRANT"})
        if (t[k].palabra(w) && seguidoDeEspacio(k))
            return 1;
    if (t[k].palabra("COMMIT") || t[k].palabra("ROLLBACK"))
        return 1;
    if (t[k].palabra("SET")) {
        const size_t s = siguiente(t, k + 1);
        if (s < t.size() && t[s].palabra("TRANSACTION"))
            return s - k + 1;
    }
    if (t[k].palabra("IF")) {
        size_t s = siguiente(t, k + 1);
        if (s < t.size() && t[s].palabra("NOT"))
            s = siguiente(t, s + 1);
        if (s < t.size() && t[s].kind == K::Word && t[s].texto.startsWith(QLatin1String("EXIST"), Qt::CaseInsensitive))
            return s - k + 1;
    }
    return 0;
}

// Replaces word sequences (any blanks between words) outside literals.
void reemplazaPalabras(Toks &t, std::initializer_list<const char *> palabras, QStringView por)
{
    const std::vector<const char *> w(palabras);
    for (size_t k = 0; k < t.size(); ++k) {
        size_t i = k, j = 0;
        size_t fin = k;
        for (; j < w.size(); ++j) {
            if (j > 0)
                i = siguiente(t, i + 1);
            if (i >= t.size() || !t[i].palabra(w[j]))
                break;
            fin = i;
        }
        if (j < w.size())
            continue;
        t.erase(t.begin() + qsizetype(k), t.begin() + qsizetype(fin) + 1);
        if (!por.isEmpty())
            t.insert(t.begin() + qsizetype(k), Tok{K::Word, por});
    }
}

} // namespace

std::vector<PasoScriptOracle> DialectoOracle::PartirScript(const QString &script)
{
    Textos textos;
    Toks t = leeTokens(script);
    reemplazaPalabras(t, {"SET", "NOCOUNT", "ON"}, QStringView());
    reemplazaPalabras(t, {"SET", "NOCOUNT", "OFF"}, QStringView());
    for (size_t k = 0; k < t.size(); ++k) {
        // A batch separator GO standing between blanks or line ends.
        if (t[k].palabra("GO") && (k == 0 || t[k - 1].blanco()) && (k + 1 == t.size() || t[k + 1].blanco()))
            t[k] = kBlanco;
        else if (t[k].blanco() && t[k].texto.contains(QLatin1Char('\r')))
            t[k].texto = guarda(textos, t[k].texto.toString().replace(QLatin1Char('\r'), QLatin1Char(' ')));
    }
    reemplazaPalabras(t, {"BEGIN", "TRANSACTION"}, u"SET TRANSACTION");
    reemplazaPalabras(t, {"BEGIN", "TRANS"}, u"SET TRANSACTION");
    reemplazaPalabras(t, {"BEGIN", "TRAN"}, u"SET TRANSACTION");
    reemplazaPalabras(t, {"COMMIT", "TRANSACTION"}, u"COMMIT");
    reemplazaPalabras(t, {"COMMIT", "TRANS"}, u"COMMIT");
    reemplazaPalabras(t, {"COMMIT", "TRAN"}, u"COMMIT");
    reemplazaPalabras(t, {"ROLLBACK", "TRANSACTION"}, u"ROLLBACK");
    reemplazaPalabras(t, {"ROLLBACK", "TRANS"}, u"ROLLBACK");
    reemplazaPalabras(t, {"ROLLBACK", "TRAN"}, u"ROLLBACK");
    const QString normalizado = une(t);
    t = leeTokens(normalizado);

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
        const QString s = une(t, inicios[i], i + 1 < inicios.size() ? inicios[i + 1] : t.size()).trimmed();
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
    const Toks t = leeTokens(sql);
    size_t k = siguiente(t, 0);
    if (k >= t.size() || !t[k].palabra("SELECT"))
        return sql;
    const size_t top = siguiente(t, k + 1);
    if (top >= t.size() || !t[top].palabra("TOP"))
        return sql;
    size_t estrella = top + 1;
    while (estrella < t.size() && !t[estrella].op('*'))
        ++estrella;
    if (estrella >= t.size())
        return sql;
    return une(t, 0, top) + QStringLiteral(" * ") + une(t, estrella + 1) + QStringLiteral(" WHERE ROWNUM <= ")
        + une(t, top + 1, estrella);
}

} // namespace data
