#include "data/VistasSeguridad.h"

#include "data/TokensSql.h"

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

bool esNombre(const TokenSql &t)
{
    return t.tipo == TokenSql::Palabra || t.tipo == TokenSql::Identificador;
}

bool llevaMarca(const QString &nombre)
{
    return nombre.startsWith(kMarca, Qt::CaseInsensitive);
}

// Rewrites a name token to another name, keeping its brackets or quotes.
void renombra(TokenSql &t, const QString &nuevo)
{
    if (t.tipo == TokenSql::Identificador) {
        const QChar abre = t.texto[0];
        const QChar cierre = abre == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        QString dentro = nuevo;
        dentro.replace(QString(cierre), QString(2, cierre));
        t.texto = abre + dentro + cierre;
    } else {
        t.texto = nuevo;
    }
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

QString MapeaVistasSeguridad(const QString &sql, const OpcionesVistas &op)
{
    if (op.esAdmin)
        return QuitaMarcasAdmin(sql);

    TokensSql t = TokenizaSql(sql);
    bool mencionaAsientos = false;
    for (const TokenSql &k : t) {
        if (!esNombre(k))
            continue;
        QString n = k.nombre();
        if (llevaMarca(n))
            n = n.mid(kMarca.size());
        if (n.compare(QLatin1String("MV_ASIENTOS"), Qt::CaseInsensitive) == 0)
            mencionaAsientos = true;
    }
    if (mencionaAsientos && !op.confidencialidad)
        return QuitaMarcasAdmin(sql);

    const bool conMarca = TieneMarcaAdmin(sql);
    const bool excluyeDeposito = esUnoDe(op.programa, kProgramasStock);
    const bool excluyeFamilias = esUnoDe(op.programa, kProgramasFamilias);

    for (TokenSql &k : t) {
        if (!esNombre(k))
            continue;
        const QString n = k.nombre();
        if (llevaMarca(n)) {
            renombra(k, n.mid(kMarca.size()));
            continue;
        }
        if (conMarca && n.compare(QLatin1String("SS_MA_CUENTAS"), Qt::CaseInsensitive) == 0) {
            // With a marker anywhere the statement asks for the accounts table itself.
            renombra(k, QStringLiteral("MA_CUENTAS"));
            continue;
        }
        for (const Vista &v : kVistas) {
            if (n.compare(QLatin1String(v.tabla), Qt::CaseInsensitive) != 0)
                continue;
            const QLatin1String tabla(v.tabla);
            const bool exento = (conMarca && tabla == QLatin1String("MA_CUENTAS"))
                || (excluyeDeposito && tabla == QLatin1String("V_TA_DEPOSITO"))
                || (excluyeFamilias && tabla == QLatin1String("V_TA_FAMILIAS"));
            if (!exento)
                renombra(k, QLatin1String(v.vista));
            break;
        }
    }
    return QuitaMarcasAdmin(UneTokens(t));
}

} // namespace data
