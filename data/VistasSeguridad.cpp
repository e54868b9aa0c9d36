#include "data/VistasSeguridad.h"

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

QString QuitaMarcasAdmin(const QString &sql)
{
    QString s = sql;
    s.remove(kMarca, Qt::CaseInsensitive);
    return s;
}

bool TieneMarcaAdmin(const QString &sql)
{
    return sql.contains(kMarca, Qt::CaseInsensitive);
}

namespace {

bool inicioNombre(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool parteNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
        || c == QLatin1Char('$');
}

// One whole name of the statement: a word, or the inside of [..] / "..".
struct Nombre {
    qsizetype desde;   // first character of the name itself
    qsizetype largo;
};

// Calls f for every name outside literals and comments, without copying.
template <class F>
void recorreNombres(const QString &sql, F &&f)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n') && sql[i] != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype fin = sql.indexOf(QLatin1String("*/"), i + 2);
            i = fin < 0 ? n : fin + 2;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar cierre = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const qsizetype fin = sql.indexOf(cierre, i + 1);
            const qsizetype hasta = fin < 0 ? n : fin;
            f(Nombre{i + 1, hasta - i - 1});
            i = fin < 0 ? n : fin + 1;
        } else if (c.isDigit()) {
            while (i < n && parteNombre(sql[i]))
                ++i;
        } else if (inicioNombre(c)) {
            const qsizetype desde = i;
            while (i < n && parteNombre(sql[i]))
                ++i;
            f(Nombre{desde, i - desde});
        } else {
            ++i;
        }
    }
}

bool igual(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QString MapeaVistasSeguridad(const QString &sql, const OpcionesVistas &op)
{
    if (op.esAdmin)
        return QuitaMarcasAdmin(sql);

    const bool conMarca = TieneMarcaAdmin(sql);
    const bool excluyeDeposito = esUnoDe(op.programa, kProgramasStock);
    const bool excluyeFamilias = esUnoDe(op.programa, kProgramasFamilias);
    struct Cambio {
        qsizetype desde, largo;
        QLatin1String por;
    };
    std::vector<Cambio> cambios;
    bool mencionaAsientos = false;
    recorreNombres(sql, [&](Nombre nm) {
        QStringView n = QStringView(sql).mid(nm.desde, nm.largo);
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
    if (cambios.empty() || (mencionaAsientos && !op.confidencialidad))
        return conMarca ? QuitaMarcasAdmin(sql) : sql;
    QString out;
    out.reserve(sql.size() + qsizetype(cambios.size()) * 3);
    qsizetype copiado = 0;
    for (const Cambio &c : cambios) {
        out += QStringView(sql).mid(copiado, c.desde - copiado);
        out += c.por;
        copiado = c.desde + c.largo;
    }
    out += QStringView(sql).mid(copiado);
    return conMarca ? QuitaMarcasAdmin(out) : out;
}

} // namespace data
