// DB_Dll: SQL literals, field-type tests, object names and schema checks.
#include "data/DB_Dll.h"

#include "platform/util/UtilTexto.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"

#include <QDateTime>

bool DB_Dll::adodate(int t)
{
    return t == 7 || t == 133 || t == 134 || t == 135 || t == 137 || t == 64;
}

bool DB_Dll::ADOText(int t)
{
    return t == 8 || t == 129 || t == 130 || t == 200 || t == 201 || t == 202 || t == 203;
}

bool DB_Dll::ADONumeric(int t)
{
    switch (t) {
    case 2: case 3: case 4: case 5: case 14: case 16: case 17: case 18: case 19: case 20: case 21: case 131:
        return true;
    default:
        return false;
    }
}

bool DB_Dll::ADOCurrency(int t) { return t == 6; }
bool DB_Dll::ADOBoolean(int t) { return t == 11; }

QString DB_Dll::ADOComilla(int t)
{
    return adodate(t) || ADOText(t) ? QStringLiteral("'") : QString();
}

QString DB_Dll::stSTF(QString &rsName, short rnPart)
{
    const qsizetype p = rsName.indexOf(QLatin1Char('.'));
    if (p < 0)
        return rsName;
    if (rsName.count(QLatin1Char('.')) >= 2) {
        rsName = rsName.mid(p + 1);
        return rsName;
    }
    return rnPart ? rsName.mid(p + 1) : rsName.left(p);
}

QString DB_Dll::AddBrackets(const QString &n)
{
    return n.contains(QLatin1Char(' ')) && !n.startsWith(QLatin1Char('[')) ? QLatin1Char('[') + n + QLatin1Char(']') : n;
}

QString DB_Dll::StripConnect(const QString &n)
{
    const qsizetype p = n.indexOf(QLatin1String("->"));
    if (p < 0)
        return n;
    if (p < 1)
        throw vb::ErrorVB(vb::err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    return n.left(p - 1);
}

QString DB_Dll::StripBrackets(const QString &n)
{
    if (!n.startsWith(QLatin1Char('[')))
        return n;
    if (n.size() < 2)
        throw vb::ErrorVB(vb::err::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    return n.mid(1, n.size() - 2);
}

QString DB_Dll::StripOwner(QString &n)
{
    const qsizetype p = n.indexOf(QLatin1Char('.'));
    if (p >= 0)
        n = n.mid(p + 1);
    return n;
}

QString DB_Dll::StripFileName(const QString &ruta)
{
    const qsizetype p = std::max(ruta.lastIndexOf(QLatin1Char('\\')), ruta.lastIndexOf(QLatin1Char('/')));
    return p < 0 ? QString() : ruta.left(p);
}

namespace {

// The amount of a number literal: numbers (and True as -1) as money, texts
// read by the utility library's rule for typed numbers, which accepts
// either decimal separator.
vb::Moneda montoDe(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::Long:
    case QMetaType::Bool:
        return vb::CCur(v);
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<vb::Moneda>())
        return v.value<vb::Moneda>();
    return util::UtilTexto::TextoAMoneda(v.toString());
}

// A money amount as a number literal, every one of its four decimals kept
// (a double cannot hold them near money's limits).
QString literalMonto(vb::Moneda m)
{
    const qint64 raw = m.raw();
    const quint64 mag = raw < 0 ? 0ULL - quint64(raw) : quint64(raw);
    QString s = QString::number(mag / quint64(vb::Moneda::Scale));
    if (const quint64 frac = mag % quint64(vb::Moneda::Scale)) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return raw < 0 ? QLatin1Char('-') + s : s;
}

// Whether a row of a schema rowset, from the current one on, holds the name
// in the column (blanks around and letter case ignored).
bool nombraA(ado::Recordset &rs, const char *columna, const QString &nombre)
{
    const QString buscado = nombre.trimmed();
    for (; !rs.Eof(); rs.MoveNext()) {
        if (data::TextoCampo(rs.Fields(QLatin1String(columna)).Value()).trimmed().compare(buscado, Qt::CaseInsensitive)
            == 0)
            return true;
    }
    return false;
}

} // namespace

QString DB_Dll::SQLValue(const QVariant &Valor, const QString &Tipo) const
{
    const bool nulo = !Valor.isValid() || Valor.isNull();
    if (Tipo == QLatin1String("@"))
        return nulo ? QStringLiteral("0") : literalMonto(montoDe(Valor));
    if (nulo)
        return QStringLiteral("NULL");
    if (Tipo == QLatin1String("'")) {
        const int id = Valor.metaType().id();
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return Dialecto().LiteralFecha(Valor.toDateTime());
        return data::DialectoSql::LiteralTexto(data::TextoCampo(Valor));
    }
    return data::TextoCampo(Valor);
}

void DB_Dll::AddField(const QString &Tabla, const QString &Campo, const QString &Tipo, bool PermiteNulos,
                      const QVariant &ValorDefault)
{
    auto informe = [&](const vb::ErrorVB &e, const QString &r) { return gConexion->TratamientoErrores(&e, std::nullopt, r); };
    vb::Tail tail(QStringLiteral("errAddField"), informe);
    tail.step([&] {
        const QString nulos = PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null ");
        const QString defecto = ValorDefault.isValid()
            ? QStringLiteral(" CONSTRAINT DF_") + Tabla.trimmed() + QLatin1Char('_') + Campo.trimmed()
                + QStringLiteral(" DEFAULT (") + data::TextoCampo(ValorDefault) + QLatin1Char(')')
            : QString();
        QString sql = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo + QLatin1Char(' ')
            + Tipo + nulos + defecto;
        EjecutaConsultaSQL(sql);
    });
}

bool DB_Dll::ExisteTablaDB(const QString &Tabla)
{
    bool hallada = false;
    auto informe = [&](const vb::ErrorVB &e, const QString &r) { return gConexion->TratamientoErrores(&e, std::nullopt, r); };
    vb::Tail tail(QStringLiteral("VerificaCampos"), informe);
    tail.step([&] {
        ado::Recordset rs = gCnn.OpenSchema(ado::adSchemaTables);
        hallada = nombraA(rs, "TABLE_NAME", Tabla);
        rs.Close();
    });
    return hallada;
}

bool DB_Dll::ExisteCampoDB(const QString &Tabla, const QString &Campo)
{
    if (gConexion->gProveedor.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
        return true;
    bool hallado = false;
    auto informe = [&](const vb::ErrorVB &e, const QString &r) { return gConexion->TratamientoErrores(&e, std::nullopt, r); };
    vb::Tail tail(QStringLiteral("VerificaCampos"), informe);
    tail.step([&] {
        const QVariantList restricciones{gDBName.isEmpty() ? QVariant() : QVariant(gDBName), QVariant(), Tabla, QVariant()};
        ado::Recordset rs = gCnn.OpenSchema(ado::adSchemaColumns, restricciones);
        hallado = nombraA(rs, "COLUMN_NAME", Campo);
        rs.Close();
    });
    return hallado;
}

bool DB_Dll::VerCampoDB(const QString &Tabla, const QString &Campo, bool Agregar, const QString &Tipo,
                        bool PermiteNulos, const QVariant &ValorDefault)
{
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}
