#include "replication/ScriptSql.h"

#include "platform/util/Cp1252.h"
#include "platform/vb/Format.h"

#include <QRegularExpression>

namespace scriptsql {

QStringList LeeLineas(const QByteArray &bytes)
{
    const QString texto = util::FromCp1252(bytes);
    QStringList lineas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lineas.append(texto.mid(inicio, i - inicio));
        if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size())
        lineas.append(texto.mid(inicio));
    return lineas;
}

QString QuitaMarcaUtf8(const QString &linea)
{
    static const QString marca = QStringLiteral("\u00EF\u00BB\u00BF");
    const QString t = linea.trimmed();
    if (t.startsWith(marca, Qt::CaseInsensitive))
        return t.mid(marca.size());
    return linea;
}

bool EsSeparadorLote(const QString &linea)
{
    const QString t = linea.trimmed();
    return t.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0 || t == QLatin1String("/");
}

bool EsSeparadorLinea(const QString &linea)
{
    static const QRegularExpression re(QStringLiteral("^GO(\\s+\\d+)?$"), QRegularExpression::CaseInsensitiveOption);
    return re.match(linea.trimmed()).hasMatch();
}

QString NormalizaBlancos(const QString &texto)
{
    return texto.simplified();
}

QString ComandoQuePideClave(const QString &texto)
{
    struct Exento {
        const char *comando;
        const char *tabla;
    };
    static const Exento exentos[] = {
        {"TRUNCATE", "AC_VentasFormTStock"},
        {"TRUNCATE", "MA_CUENTAS_SALDOS"},
        {"DROP", "#TTEmp"},
    };
    // The name runs to the next blank or punctuation that cannot be part of it.
    static const QRegularExpression re(QStringLiteral("(drop|truncate) table(?: ([^\\s;,()]*))?"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QString n = NormalizaBlancos(texto);
    auto it = re.globalMatch(n);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString verbo = m.captured(1);
        const QString tabla = m.captured(2);
        bool exento = false;
        for (const Exento &e : exentos)
            exento = exento
                || (verbo.compare(QLatin1String(e.comando), Qt::CaseInsensitive) == 0
                    && tabla.compare(QLatin1String(e.tabla), Qt::CaseInsensitive) == 0);
        if (!exento)
            return m.captured(0);
    }
    return QString();
}

FormatoFechas FormatoMarcadores(data::DialectoSql::Motor motor)
{
    using M = data::DialectoSql::Motor;
    switch (motor) {
    case M::SqlServer:
        return {QStringLiteral("yyyyMMdd"), QStringLiteral("yyyyMMdd HH:mm:ss")};
    case M::Oracle:
        return {QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yyyy HH:mm:ss")};
    case M::Embebido:
        break;
    }
    return {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd HH:mm:ss")};
}

QString ReemplazaMarcadores(const QString &texto, const QDateTime &ahora, const QString &baseDatos,
                            data::DialectoSql::Motor motor)
{
    if (!texto.contains(QLatin1Char('<')))
        return texto;
    const FormatoFechas f = FormatoMarcadores(motor);
    const QDate hoy = ahora.date();
    const QDate primero(hoy.year(), hoy.month(), 1);
    QString t = texto;
    t.replace(QLatin1String("<DATE>"), hoy.toString(f.fecha), Qt::CaseInsensitive);
    t.replace(QLatin1String("<NOW>"), ahora.toString(f.fechaHora), Qt::CaseInsensitive);
    t.replace(QLatin1String("<DATE+YEAR>"), primero.addYears(1).toString(f.fecha), Qt::CaseInsensitive);
    t.replace(QLatin1String("<DATE-YEAR>"), primero.addYears(-1).toString(f.fecha), Qt::CaseInsensitive);
    t.replace(QLatin1String("<DATABASE>"), baseDatos.toUpper(), Qt::CaseInsensitive);
    return t;
}

QString NombreLog(const QTime &hora)
{
    return QStringLiteral("Script%1%2%3.TXT").arg(hora.hour()).arg(hora.minute()).arg(hora.second());
}

QString BloqueLog(const QDateTime &momento, long nativo, const QString &descripcion, const QString &texto)
{
    static const QString crlf = QStringLiteral("\r\n");
    const QString asteriscos = QString(112, QLatin1Char('*'));
    return asteriscos + crlf + vb::Format(momento.date(), QStringLiteral("Short Date")) + QStringLiteral(" - ")
        + vb::Format(momento.time(), QStringLiteral("Long Time")) + crlf + QStringLiteral("  Error ")
        + QString::number(nativo) + QLatin1Char(' ') + descripcion + crlf + asteriscos + crlf + texto + crlf
        + asteriscos + crlf;
}

bool ErrorEsperado(long nativo)
{
    switch (nativo) {
    case 208:
    case 1913:
    case 1779:
    case 1781:
    case 2714:
    case 2729:
        return true;
    default:
        return false;
    }
}

QString VistaCuentasConfidencial()
{
    return QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ")
        + QStringLiteral(" SELECT MA_CUENTAS.* ") + QStringLiteral(" FROM MA_CUENTAS_USUARIOS INNER JOIN ")
        + QStringLiteral(" MA_CUENTAS ON  ") + QStringLiteral(" MA_CUENTAS_USUARIOS.Cuenta = MA_CUENTAS.CODIGO INNER  ")
        + QStringLiteral(" Join TA_USUARIOS ON ") + QStringLiteral(" MA_CUENTAS_USUARIOS.GrupoUser = TA_USUARIOS.Grupo  ")
        + QStringLiteral(" Where (TA_USUARIOS.Nombre = SYSTEM_USER)");
}

QString VistaCuentasSimple()
{
    return QStringLiteral("CREATE VIEW dbo.SS_MA_CUENTAS ") + QStringLiteral(" AS ") + QStringLiteral(" SELECT * ")
        + QStringLiteral(" FROM MA_CUENTAS");
}

} // namespace scriptsql
