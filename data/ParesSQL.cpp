/*
 * Builds the INSERT and UPDATE texts of a save from column/value pairs gathered one at a time.
 * AgregaParSegunTipo picks the literal kind from the column's type and hands over to AgregaParSQL,
 * which lists the finished literal in gParesSQL; ArmaSentenciaScript or ArmaListaInsert then joins
 * the pairs as they stand. The first pair of a statement goes in with Nuevo, and gConexion must
 * exist by then.
 */
#include "data/ParesSQL.h"

#include "data/DB_Dll.h"
#include "platform/util/UtilTexto.h"

#include <QStringList>

ListaPares gParesSQL;

namespace {

[[noreturn]] void fueraDeRango()
{
    throw vb::ErrorVB(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
}

// Walks the pairs in the same order as valores, so the nth name faces the nth value of an INSERT.
QString nombres(const std::vector<ParCampoValor> &p)
{
    QStringList l;
    for (const ParCampoValor &x : p)
        l << x.NombreCampo;
    return l.join(QLatin1Char(','));
}

QString valores(const std::vector<ParCampoValor> &p)
{
    QStringList l;
    for (const ParCampoValor &x : p)
        l << x.ValorSQL;
    return l.join(QLatin1Char(','));
}

} // namespace

void ListaPares::Borra()
{
    iniciada_ = false;
    pares_.clear();
}

void ListaPares::Reinicia()
{
    iniciada_ = true;
    pares_.assign(1, ParCampoValor{});
}

std::vector<ParCampoValor> &ListaPares::Pares()
{
    if (!iniciada_)
        fueraDeRango();
    return pares_;
}

const std::vector<ParCampoValor> &ListaPares::Pares() const
{
    if (!iniciada_)
        fueraDeRango();
    return pares_;
}

namespace data {
QString AlinearDerecha(const QString &texto, int ancho)
{
    return util::UtilTexto::AlinearDerecha(texto, ancho);
}
} // namespace data

void AgregaParSQL(const QString &Campo, const QVariant &Valor, const QString &Tipo, bool Nuevo)
{
    // The value is made before the pair is listed: when making it raises
    // (Overflow) and the error is passed over, no "COLUMNA = ," is left.
    if (Nuevo) {
        gParesSQL.Reinicia();
        // The blank pair left by Reinicia goes, or the statement would open with an empty column
        // name.
        gParesSQL.Pares().clear();
    } else {
        gParesSQL.Pares(); // a list not started raises 9 before the value is made
    }
    // AgregaParSegunTipo relies on this test to get its Null through as the bare word instead of a
    // quoted text.
    QString valor;
    if (Valor.metaType().id() == QMetaType::QString
        && Valor.toString().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        valor = QStringLiteral("Null");
    else
        valor = gConexion->SQLValue(Valor, Tipo);
    gParesSQL.Pares().push_back(ParCampoValor{Campo, valor});
}

void AgregaParSegunTipo(const ado::Recordset &Rs, const QString &Campo, const QString &Valor, bool Nuevo)
{
    QString campo = Campo;
    campo.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const ado::Field f = Rs.Fields(campo);
    const int tipo = f.Type();
    const QString texto = QStringLiteral("'");
    const QString numero = QStringLiteral("@");
    // A blank text becomes Null. Columns defined under 30 characters get the value right-aligned
    // to their width: "25" in a column of 6 goes as four blanks and 25. Wider ones are only
    // trimmed.
    if (DB_Dll::ADOText(tipo)) {
        QString v;
        if (Valor.trimmed().isEmpty())
            v = QStringLiteral("Null");
        else if (f.DefinedSize() < 30)
            v = data::AlinearDerecha(Valor, int(f.DefinedSize()));
        else
            v = Valor.trimmed();
        AgregaParSQL(campo, v, texto, Nuevo);
    } else if (DB_Dll::ADONumeric(tipo) || DB_Dll::ADOCurrency(tipo)) {
        AgregaParSQL(campo, Valor, numero, Nuevo);
    } else if (DB_Dll::ADOBoolean(tipo)) {
        AgregaParSQL(campo, data::EsVerdadero(Valor, true) ? QStringLiteral("1") : QStringLiteral("0"), texto, Nuevo);
    } else if (DB_Dll::adodate(tipo)) {
        // The date goes as the engine's unambiguous literal, not as typed.
        const auto fecha = data::LeeFechaEstricta(Valor);
        // A text that cannot be read as a date, a blank one included, is listed as Null without
        // raising.
        if (fecha)
            AgregaParSQL(campo, *fecha, texto, Nuevo);
        else
            AgregaParSQL(campo, QStringLiteral("Null"), texto, Nuevo);
    } else {
        AgregaParSQL(campo, Valor, texto, Nuevo);
    }
}

void ArmaSentenciaScript(ListaPares &Pares, ListaSentencias &Sentencias, const QString &Tabla, bool EsUpdate,
                         const QString &Condicion, bool Conservar)
{
    // Works on a copy, so a WHERE added by the other overload does not show in the caller's
    // condition.
    QString c = Condicion;
    ArmaSentenciaScript(Pares, Sentencias, Tabla, EsUpdate, c, Conservar);
}

void ArmaSentenciaScript(ListaPares &Pares, ListaSentencias &Sentencias, const QString &Tabla, bool EsUpdate,
                         QString &Condicion, bool Conservar)
{
    // A reference into Pares, not a copy: the statement must be finished before Reinicia below
    // overwrites the pairs.
    const std::vector<ParCampoValor> &p = Pares.Pares();
    if (Sentencias.empty())
        fueraDeRango();
    QString sentencia;
    if (EsUpdate) {
        QStringList asignaciones;
        for (const ParCampoValor &x : p)
            asignaciones << x.NombreCampo + QStringLiteral(" = ") + x.ValorSQL;
        // An empty condition ends in " WHERE ", which the database refuses:
        // an UPDATE never touches every row by accident.
        if (!Condicion.contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            Condicion = QStringLiteral(" WHERE ") + Condicion;
        sentencia = QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") + asignaciones.join(QLatin1Char(','))
            + QLatin1Char(' ') + Condicion;
    } else {
        sentencia = QStringLiteral("INSERT INTO ") + Tabla + QStringLiteral(" (") + nombres(p)
            + QStringLiteral(") VALUES (") + valores(p) + QLatin1Char(')');
    }
    Sentencias.push_back(sentencia);
    Sentencias.push_back(QString());
    // The reset list still counts as started but holds a blank pair: adding A = 1 next without
    // Nuevo would give "(,A) VALUES (,1)".
    if (!Conservar)
        Pares.Reinicia();
}

// Texto already holds the start of the statement: "INSERT INTO T " becomes "INSERT INTO T (A,B)
// VALUES (1,2)". With Borrar, the next pair must come with Nuevo.
void ArmaListaInsert(QString &Texto, ListaPares &Pares, bool Borrar)
{
    const std::vector<ParCampoValor> &p = Pares.Pares();
    Texto += QLatin1Char('(') + nombres(p) + QStringLiteral(") VALUES (") + valores(p) + QLatin1Char(')');
    if (Borrar)
        Pares.Borra();
}
