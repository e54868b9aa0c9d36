/*
 * Redirects table names in a statement to their security views, or removes the @Admin_ marker that
 * asks for the table itself. recorreNombres finds the names outside literals and comments and
 * passes their positions on; MapeaVistasSeguridad collects replacements from them, applies them in
 * one pass and then strips the markers. An administrator's statement only loses its markers.
 */
#include "data/VistasSeguridad.h"

#include "platform/sqltext/SqlTokenizer.h"

#include <vector>

namespace data {

namespace {

const QString kMarca = QStringLiteral("@Admin_");

struct Vista {
    const char *tabla;
    const char *vista;
};

// In the order the mapping applies them.
constexpr Vista kVistas[] = {
    {"MA_CUENTAS", "SS_MA_CUENTAS"},
    {"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO"},
    {"MV_ASIENTOS", "SS_MV_ASIENTOS"},
    {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS"},
    {"V_TA_CAJAS", "SS_V_TA_CAJAS"},
    {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO"},
    {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO"},
};

template <size_t N>
bool esUnoDe(const QString &programa, const char *const (&lista)[N])
{
    for (const char *p : lista)
        if (programa.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

namespace {

// One whole name of the statement: a word, or the inside of [..] / "..".
struct Nombre {
    // Offset into the statement, not a pointer, so it stays usable after the token list is gone.
    qsizetype desde;   // first character of the name itself
    qsizetype largo;
};

// Calls f for every name outside literals and comments, without copying.
template <class F>
void recorreNombres(const QString &sql, F &&f)
{
    using K = ado::SqlToken::Kind;
    const std::vector<ado::SqlTokenView> toks = ado::TokenizeSqlViews(sql);
    // The token views point into sql's own buffer, so subtracting base gives the offset; sql must
    // not change during the walk.
    const QChar *base = sql.constData();
    const ado::SqlTokenView *previo = nullptr;
    for (const ado::SqlTokenView &t : toks) {
        const ado::SqlTokenView *antes = previo;
        previo = &t;
        if (t.kind == K::Word || t.kind == K::Variable) {
            // Letters run straight on from a number (1A, 1e3A) belong to it.
            if (antes && antes->kind == K::Number && antes->text.data() + antes->text.size() == t.text.data()
                && antes->text.back() != QLatin1Char('.'))
                continue;
            f(Nombre{t.text.data() - base, t.text.size()});
        } else if (t.kind == K::Name) {
            const QChar cierre = t.text.front() == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            // A closed name loses both delimiters, an open one only the first: [MA_CUENTAS] has 12
            // characters and gives 10, starting one further on.
            const bool cerrado = t.text.size() >= 2 && t.text.back() == cierre;
            f(Nombre{t.text.data() - base + 1, t.text.size() - (cerrado ? 2 : 1)});
        }
    }
}

bool igual(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace {

bool caracterDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('$')
        || c == QLatin1Char('#');
}

// Where a marker opens an object name: at the start of a name outside
// literals and comments, not glued to a name before it, with a name after it.
std::vector<qsizetype> posicionesMarca(const QString &sql)
{
    std::vector<qsizetype> r;
    // A cheap text search that spares statements without a marker the tokenizing.
    if (!ado::ContainsIgnoreCase(sql, QLatin1StringView("@Admin_")))  // kMarca, asked of every statement
        return r;
    recorreNombres(sql, [&](Nombre nm) {
        // A bare marker names no object and is left in the text.
        if (nm.largo <= kMarca.size())
            return;
        if (!QStringView(sql).mid(nm.desde, kMarca.size()).startsWith(kMarca, Qt::CaseInsensitive))
            return;
        if (nm.desde > 0 && caracterDeNombre(sql.at(nm.desde - 1)))
            return;
        r.push_back(nm.desde);
    });
    return r;
}

} // namespace

QString QuitaMarcasAdmin(const QString &sql)
{
    const std::vector<qsizetype> marcas = posicionesMarca(sql);
    if (marcas.empty())
        return sql;
    QString out;
    out.reserve(sql.size());
    qsizetype copiado = 0;
    // Positions come in rising order, so one forward pass is enough: in "select * from
    // @Admin_MA_CUENTAS" the marker is at 14, characters 0 to 13 are copied and copying resumes at
    // 21.
    for (qsizetype p : marcas) {
        out += QStringView(sql).mid(copiado, p - copiado);
        copiado = p + kMarca.size();
    }
    out += QStringView(sql).mid(copiado);
    return out;
}

bool TieneMarcaAdmin(const QString &sql)
{
    return !posicionesMarca(sql).empty();
}

QString MapeaVistasSeguridad(const QString &sql, const OpcionesVistas &op)
{
    if (op.esAdmin)
        return QuitaMarcasAdmin(sql);

    // One marker affects the whole statement: unmarked MA_CUENTAS names also keep their table, and
    // SS_MA_CUENTAS is turned back into it.
    const bool conMarca = TieneMarcaAdmin(sql);
    const bool excluyeDeposito = esUnoDe(op.programa, kProgramasStock);
    const bool excluyeFamilias = esUnoDe(op.programa, kProgramasFamilias);
    struct Cambio {
        qsizetype desde, largo;
        // Does not own its text; it points to string literals, which outlive the call.
        QLatin1String por;
    };
    std::vector<Cambio> cambios;
    bool mencionaAsientos = false;
    recorreNombres(sql, [&](Nombre nm) {
        QStringView n = QStringView(sql).mid(nm.desde, nm.largo);
        // The shortest mapped names have 10 characters (MA_CUENTAS); the longest,
        // AC_CUENTASDIARIO_CCOSTO, has 23, plus 7 for the marker gives 30. A longer table name in
        // kVistas needs a new limit.
        if (n.size() < 10 || n.size() > 30)
            return;  // shorter or longer than every mapped name (the marker included)
        if (n.startsWith(kMarca, Qt::CaseInsensitive)) {
            if (igual(n.mid(kMarca.size()), "MV_ASIENTOS"))
                mencionaAsientos = true;
            return;  // a marked name keeps its table; the marker goes below
        }
        if (conMarca && igual(n, "SS_MA_CUENTAS")) {
            cambios.push_back({nm.desde, nm.largo, QLatin1String("MA_CUENTAS")});
            return;
        }
        for (const Vista &v : kVistas) {
            // Whole names are compared, so AC_CUENTASDIARIO does not catch AC_CUENTASDIARIO_CCOSTO
            // and the order of the table does not affect the result.
            if (!igual(n, v.tabla))
                continue;
            const QLatin1String tabla(v.tabla);
            if (tabla == QLatin1String("MV_ASIENTOS"))
                mencionaAsientos = true;
            const bool exento = (conMarca && tabla == QLatin1String("MA_CUENTAS"))
                || (excluyeDeposito && tabla == QLatin1String("V_TA_DEPOSITO"))
                || (excluyeFamilias && tabla == QLatin1String("V_TA_FAMILIAS"));
            if (!exento)
                cambios.push_back({nm.desde, nm.largo, QLatin1String(v.vista)});
            break;
        }
    });
    // All or nothing: without confidencialidad, a mention of MV_ASIENTOS, marked or not, drops the
    // replacements for the other tables too.
    if (cambios.empty() || (mencionaAsientos && !op.confidencialidad))
        return conMarca ? QuitaMarcasAdmin(sql) : sql;
    QString out;
    out.reserve(sql.size() + qsizetype(cambios.size()) * 3);
    qsizetype copiado = 0;
    // Offsets refer to the original sql and rise: in "from MA_CUENTAS c" the change {5, 10} copies
    // "from ", adds SS_MA_CUENTAS and resumes at 15.
    for (const Cambio &c : cambios) {
        out += QStringView(sql).mid(copiado, c.desde - copiado);
        out += c.por;
        copiado = c.desde + c.largo;
    }
    out += QStringView(sql).mid(copiado);
    // Markers go last, found afresh in out, because the replacements have shifted their positions.
    return conMarca ? QuitaMarcasAdmin(out) : out;
}

} // namespace data
