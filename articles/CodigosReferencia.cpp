/*
 * Turns the description of a brand, category, unit, family, colour or size into its code, storing
 * a row under the next code when none is found, and a sex into a letter without the database.
 * ElCodigo passes the text through ParteTexto and codigoDe picks the routine by table name. The
 * lookups share one path: search, read the highest code, add one, insert, and start again from the
 * maximum after a duplicate key. A Lecturas built before a read compares gConexion's failure count
 * afterwards and throws LecturaFallida, which ElCodigo turns into an empty code; inserta judges an
 * insert by the connection's error list.
 */
#include "articles/CodigosReferencia.h"

#include "data/DB_Dll.h"
#include "platform/ado/Recordset.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace quickentry {
namespace {

using util::UtilTexto;

// Color, Talle and Sexo are not tables: the first two are rows of TA_CONFIGURACION and the third
// is worked out from the text alone. Ninguna covers every other name and ends in an empty code.
enum class Clase { Ninguna, Marca, Rubro, Familia, Unidad, Color, Talle, Sexo };

// Compares whole names without regard to case: "V_TA_RUBROS" gives Rubro, while a name with
// anything added gives Ninguna.
Clase claseDe(const QString &tabla)
{
    const struct {
        const char *nombre;
        Clase clase;
    } tabla_[] = {{"v_ta_tipoarticulo", Clase::Marca}, {"v_ta_rubros", Clase::Rubro},
                  {"v_ta_familias", Clase::Familia},   {"v_ta_Unidad", Clase::Unidad},
                  {"Color", Clase::Color},             {"Talle", Clase::Talle},
                  {"Sexo", Clase::Sexo}};
    for (const auto &t : tabla_) {
        if (tabla.compare(QLatin1String(t.nombre), Qt::CaseInsensitive) == 0)
            return t.clase;
    }
    return Clase::Ninguna;
}

// Doubles each single quote so that the text stays one SQL literal: D'Or becomes 'D''Or'.
QString literal(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// A read of this file failed (the data layer reported it): the lookup
// ends there, since a failed read is no "not found" and must never lead to
// a new row or a new code.
struct LecturaFallida {};

// Failures of the main connection's reads from construction on; a read
// retried after a reconnection read what it asked for.
class Lecturas {
public:
    // Must be built before the read it watches: failures counted up to this moment are taken as
    // old.
    Lecturas() : antes_(gConexion->FallosSinReconexiones()) {}
    bool Fallaron() const { return gConexion->FallosSinReconexiones() != antes_; }
    // Ends the lookup when a read failed, closing rs first.
    void Verifica(ado::Recordset *rs = nullptr) const
    {
        if (!Fallaron())
            return;
        // Closed here because the throw skips the caller's own CierraRecordset.
        if (rs)
            gConexion->CierraRecordset(*rs);
        throw LecturaFallida();
    }

private:
    long antes_;
};

// A number as the runtime writes it without blanks (no exponent for the
// sizes these codes reach).
QString numeroSinBlancos(double v) { return vb::CStr(v).trimmed(); }

// The Maximo column of a maximum query; an invalid QVariant for Null.
QVariant maximo(const QString &sql)
{
    ado::Recordset rs;
    const Lecturas lecturas;
    gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), 0, 1, -1, true);
    // A query that failed was reported by AbrirRecordset: no maximum, no code.
    lecturas.Verifica(&rs);
    // MAX without GROUP BY gives one row even when nothing matches, with Null in it, so the field
    // is read without asking for Eof.
    const QVariant v = rs.Fields(QStringLiteral("Maximo")).Value();
    gConexion->CierraRecordset(rs);
    return v;
}

// 2627 and 2601 are SQL Server's numbers for a repeated value in a key constraint and in a unique
// index. Only the first error of the list is looked at, so the list must hold nothing older than
// the insert.
bool esClaveDuplicada()
{
    ado::Errors &errores = gConexion->gCnn.Errors();
    if (errores.Count() == 0)
        return false;
    const long n = errores.Item(0).NativeError();
    return n == 2627 || n == 2601;
}

// Runs the insert; true when it stored the row. A duplicate key is left to
// the caller's retry (duplicada); any other error is shown once.
bool inserta(const QString &sql, bool &duplicada)
{
    duplicada = false;
    // An empty list after the statement means success, so errors left by earlier statements have
    // to go first; otherwise a stored row would be taken for a failure.
    gConexion->gCnn.Errors().Clear();
    gConexion->EjecutaConsultaSQL(sql);
    ado::Errors &errores = gConexion->gCnn.Errors();
    if (errores.Count() == 0)
        return true;
    if (esClaveDuplicada()) {
        duplicada = true;
        return false;
    }
    ui::MsgBox(errores.Item(0).Description(), vb::vbOKOnly);
    return false;
}

// Reached when kReintentosCodigo turns in a row ended in a duplicate key.
void muestraCodigoTomado()
{
    ui::MsgBox(QStringLiteral("No se pudo asignar un código nuevo: otro puesto los está tomando. Intente nuevamente."),
               vb::vbOKOnly);
}

// ---- brand, category, unit

QString candidatoRango(const QString &tabla, const QString &columna, QChar c, bool etapaDigitos)
{
    // The highest code beginning with c in text order, which agrees with number order only while
    // the codes of the range have the same width.
    const QVariant m = maximo(QStringLiteral("SELECT MAX(") + columna + QStringLiteral(") AS Maximo From ") + tabla +
                              QStringLiteral(" WHERE (SUBSTRING(") + columna + QStringLiteral(", 1, 1) = ") +
                              literal(QString(c)) + QStringLiteral(") "));
    QString cand;
    // Nothing in this range yet. A digit range opens at 1000, 2000 and so on, a letter range at
    // A1, which reescribeLetra later makes A001. The blank range gives no candidate, so an empty
    // table gets 1000 as its first code.
    if (m.isNull() || !m.isValid()) {
        if (c == QLatin1Char(' '))
            cand = QString();
        else
            cand = etapaDigitos ? c + QStringLiteral("000") : c + QStringLiteral("1");
    } else {
        const QString M = m.toString();
        if (c == QLatin1Char(' ')) {
            // "  12" gives " 13": one blank is put back in front so that the code stays in the
            // blank range.
            const double n = UtilTexto::TextoAMoneda(M).toDouble() + 1;
            cand = QLatin1Char(' ') + numeroSinBlancos(n);
        } else if (!c.isDigit()) {
            // The letter is set aside and the rest counted: "A012" gives "A13", padded later to
            // "A013".
            cand = c + numeroSinBlancos(vb::CDbl(M.mid(1)) + 1);
        } else {
            // "1234" gives "1235"; at the end of the range "1999" gives "2000", which
            // siguienteCodigoPlano drops.
            cand = numeroSinBlancos(vb::CDbl(M) + 1);
        }
    }
    // Codes hold four characters. After " 999" comes " 1000" and after "A999" comes "A1000", five
    // each, so the empty result tells the caller that the range is full.
    return cand.size() > 4 ? QString() : cand;
}

// Pads what follows the first character to three digits. Unpadded, "A10" would sort below "A9" as
// text, the maximum would stay at A9 and the next code would be A10 again.
QString reescribeLetra(const QString &codigo)
{
    const qint64 n = qint64(vb::Val(codigo.mid(1)));
    return codigo.left(1) + QString::number(n).rightJustified(3, QLatin1Char('0'));
}

// Tries the ranges in a fixed order, leading blank, 1 to 9, A to Z, a to z, and keeps the first
// code obtained. actual is the range last asked. The result is empty when no range gives a code.
QString siguienteCodigoPlano(const QString &tabla, const QString &columna)
{
    QString codigo = candidatoRango(tabla, columna, QLatin1Char(' '), false);
    QChar actual = QLatin1Char(' ');
    for (char d = '1'; d <= '9'; ++d) {
        if (codigo.isEmpty()) {
            actual = QLatin1Char(d);
            codigo = candidatoRango(tabla, columna, actual, true);
        }
        if (!codigo.isEmpty()) {
            // Keeps a code that lies in the range asked, which on the first turn includes one from
            // the blank range. "2000" obtained from range 1 is dropped, since range 2 may already
            // hold it; the next turn asks range 2 for its own maximum.
            if (codigo[0] == actual)
                break;
            codigo.clear();
        }
    }
    for (const char inicio : {'A', 'a'}) {
        for (char l = inicio; l < inicio + 26; ++l) {
            if (codigo.isEmpty()) {
                actual = QLatin1Char(l);
                codigo = candidatoRango(tabla, columna, actual, false);
            }
            if (!codigo.isEmpty()) {
                // A code from the blank or digit ranges passes here too, on the first turn of each
                // pass: "1235" stays as it is and " 13" becomes " 013". Rewriting a second time
                // changes nothing.
                codigo = reescribeLetra(codigo);
                break;
            }
        }
    }
    return codigo;
}

// Returns the stored code of the description or makes the next one. With nuevo the new code is
// only handed back and *nuevo set, without storing a row; without nuevo the row is inserted here.
QString codigoPlano(const QString &tabla, Clase clase, const QString &valor, bool *nuevo)
{
    // An empty description names nothing: no row is made for it.
    if (valor.trimmed().isEmpty())
        return QString();
    const QString columna = clase == Clase::Marca   ? QStringLiteral("IdTipo")
                            : clase == Clase::Rubro ? QStringLiteral("IdRubro")
                                                    : QStringLiteral("IdUnidad");
    ado::Recordset rs;
    const Lecturas lecturas;
    const bool hallado = gConexion->ExisteEnTablaST(tabla, valor, QStringLiteral("descripcion"), &rs, 8, QString(), false);
    lecturas.Verifica(&rs);
    if (hallado) {
        const QString lectura = clase == Clase::Marca   ? QStringLiteral("idTipo")
                                : clase == Clase::Rubro ? QStringLiteral("idRubro")
                                                        : QStringLiteral("IdUnidad");
        const QVariant v = rs.Fields(lectura).Value();
        gConexion->CierraRecordset(rs);
        // A row without a code is an error, not a "not found": going on would add a second row
        // with the same description.
        if (v.isNull() || !v.isValid())
            throw vb::ErrorVB(vb::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        return v.toString();
    }
    gConexion->CierraRecordset(rs);
    const QString partes = clase == Clase::Marca   ? QStringLiteral("(idtipo,descripcion) values(")
                           : clase == Clase::Rubro ? QStringLiteral("(idrubro,descripcion) values(")
                                                   : QStringLiteral("(idUnidad,descripcion) values(");
    // Each turn reads the maximum again, so that a code stored meanwhile by another workstation is
    // counted.
    for (int intento = 0; intento < kReintentosCodigo; ++intento) {
        QString codigo = siguienteCodigoPlano(tabla, columna);
        if (codigo.trimmed().isEmpty()) {
            ui::MsgBox(QStringLiteral("No quedan códigos libres en ") + tabla, vb::vbOKOnly);
            return QString();
        }
        codigo = UtilTexto::AlinearDerecha(codigo, 4);
        if (nuevo) {
            *nuevo = true;
            // Nothing reserves this code: until a row is stored with it, another workstation can
            // be given the same one.
            return codigo;
        }
        bool duplicada = false;
        if (inserta(QStringLiteral("insert into ") + tabla + partes + literal(codigo) + QLatin1Char(',') +
                        literal(valor) + QLatin1Char(')'),
                    duplicada))
            return codigo;
        // inserta has already shown the error; only a duplicate key is worth another turn.
        if (!duplicada)
            return QString();
    }
    muestraCodigoTomado();
    return QString();
}

// ---- family

// A code longer than its level is no code of that level: the hundredth
// child of "01" would be "01100", which reads as a child of "0110". Empty:
// the level is full.
QString ajustaNivel(const QString &codigo, int L) { return codigo.size() > L ? QString() : codigo; }

// Gives the next code of L characters under the parent P, or among all codes of that length when P
// is empty. An empty result means that the level is full.
QString siguienteCodigoFamilia(const QString &tabla, int L, const QString &P)
{
    // The maximum covers every family, also those the user's security view
    // hides, so a new code never collides with one the user cannot see.
    const QString origen = QStringLiteral("@Admin_") + tabla;
    if (!P.isEmpty()) {
        const QVariant m = maximo(QStringLiteral("SELECT MAX(Idfamilia) AS Maximo From ") + origen +
                                  QStringLiteral(" WHERE substring(idfamilia,1,") + QString::number(P.size()) +
                                  QStringLiteral(") = ") + literal(P) +
                                  QStringLiteral(" and LEN(LTRIM(RTRIM(Idfamilia))) = ") + QString::number(L) +
                                  QLatin1Char(' '));
        if (m.isNull() || !m.isValid())
            return P + QStringLiteral("01");
        // Only the part after the parent is counted: with P "01", a maximum of "0107" gives 7 + 1
        // and so "0108".
        const qint64 n = qint64(vb::Val(m.toString().trimmed().mid(P.size()))) + 1;
        return ajustaNivel(P + QString::number(n).rightJustified(2, QLatin1Char('0')), L);
    }
    // Without a parent the whole code is the number: with L = 2, "07" gives "08". L is 4 or more
    // when the levels before were empty, and the first code is then "0001".
    const QVariant m = maximo(QStringLiteral("SELECT MAX(Idfamilia) AS Maximo From ") + origen +
                              QStringLiteral(" WHERE LEN(LTRIM(RTRIM(Idfamilia))) = ") + QString::number(L) +
                              QLatin1Char(' '));
    if (m.isNull() || !m.isValid())
        return QString::number(1).rightJustified(L, QLatin1Char('0'));
    const qint64 n = qint64(vb::CDbl(m.toString())) + 1;
    return ajustaNivel(QString::number(n).rightJustified(L, QLatin1Char('0')), L);
}

// Walks the family path from the top down and returns the code of the last level that has a text.
// Missing levels are inserted on the way; those already stored are not undone here when a lower
// level fails.
QString codigoFamilia(const QString &tabla, QString &valor)
{
    // valor is overwritten at each level, so the whole path is kept apart.
    const QString descripcion = valor;
    if (descripcion.isEmpty())
        return QString();
    // Character 255 separates the levels; the first has codes of 2 characters, the second of 4,
    // the third of 6.
    const QStringList niveles = descripcion.split(QChar(0xFF));
    QString codigo;
    QString padre;
    int i = 0;
    for (const QString &nivel : niveles) {
        ++i;
        const QString texto = nivel.trimmed();
        // The caller's variable ends with the trimmed text of the last level reached, also when
        // the walk stops early.
        valor = texto;
        // An empty level has already been counted in i, so the next one is still looked for at the
        // length of its own depth.
        if (texto.isEmpty())
            continue;
        const int L = 2 * i;
        // A level is looked for under its parent; the first level found
        // anywhere of its length.
        QString condicion = QStringLiteral(" where Descripcion = ") + literal(texto) +
                            QStringLiteral(" and len(ltrim(rtrim(idfamilia))) = ") + QString::number(L);
        if (!padre.isEmpty())
            condicion += QStringLiteral(" and substring(ltrim(idfamilia),1,") + QString::number(padre.trimmed().size()) +
                         QStringLiteral(") = ") + literal(padre.trimmed());
        ado::Recordset rs;
        const Lecturas lecturas;
        const bool hallado = gConexion->ExisteEnTablaST(tabla, texto, QStringLiteral("descripcion"), &rs, 8, condicion, false);
        lecturas.Verifica(&rs);
        if (hallado) {
            const QVariant v = rs.Fields(QStringLiteral("IdFamilia")).Value();
            gConexion->CierraRecordset(rs);
            if (v.isNull() || !v.isValid())
                throw vb::ErrorVB(vb::err::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
            codigo = v.toString();
            padre = codigo;
            continue;
        }
        gConexion->CierraRecordset(rs);
        bool hecho = false;
        for (int intento = 0; intento < kReintentosCodigo && !hecho; ++intento) {
            codigo = siguienteCodigoFamilia(tabla, L, padre.trimmed()).trimmed();
            if (codigo.isEmpty()) {
                ui::MsgBox(QStringLiteral("No quedan códigos libres en ") + tabla, vb::vbOKOnly);
                return QString();
            }
            bool duplicada = false;
            hecho = inserta(QStringLiteral("insert into ") + tabla + QStringLiteral("(idfamilia,descripcion) values(") +
                                literal(codigo) + QLatin1Char(',') + literal(texto) + QLatin1Char(')'),
                            duplicada);
            if (!hecho && !duplicada)
                return QString(); // the levels below have no parent to hang from
        }
        if (!hecho) {
            muestraCodigoTomado();
            return QString();
        }
        padre = codigo;
    }
    return codigo;
}

// ---- colour and size (rows of the settings table)

QString codigoColorTalle(Clase clase, const QString &valor)
{
    const QString texto = valor.trimmed();
    if (texto.isEmpty())
        return QString();
    const QString prefijo = clase == Clase::Color ? QStringLiteral("COLOR_ART_") : QStringLiteral("TALLE_ART_");
    const QString raiz = clase == Clase::Color ? QStringLiteral("COLOR") : QStringLiteral("TALLE");
    ado::Recordset rs;
    const Lecturas lecturas;
    // In these rows VALOR holds the description and DESCRIPCION the code, while CLAVE is the
    // prefix followed by the description, as in COLOR_ART_ROJO.
    gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE VALOR = ") + literal(texto) +
                                  QStringLiteral(" AND CLAVE LIKE '") + prefijo + QStringLiteral("%'"),
                              rs, ado::Connection::Nothing(), 0, 1, -1, true);
    lecturas.Verifica(&rs);
    if (!rs.Eof()) {
        const QString codigo = rs.Fields(QStringLiteral("Descripcion")).Value().toString();
        gConexion->CierraRecordset(rs);
        return codigo;
    }
    gConexion->CierraRecordset(rs);
    for (int intento = 0; intento < kReintentosCodigo; ++intento) {
        // raiz with "_ART_" makes the same prefix as prefijo, so colours and sizes are numbered
        // separately.
        const QVariant m = maximo(QStringLiteral("SELECT MAX(DESCRIPCION) AS Maximo From TA_CONFIGURACION WHERE CLAVE LIKE '") +
                                  raiz + QStringLiteral("_ART_%' "));
        double n = 1;
        // mid(1) drops the first character, a blank in the right-aligned code: a maximum of 12
        // gives 13. With no rows yet the count starts at 1.
        if (!m.isNull() && m.isValid())
            n = vb::CDbl(m.toString().mid(1)) + 1;
        // The fixed width of 25 keeps the text maximum in number order; unaligned, "9" would stay
        // above "10".
        const QString codigo = UtilTexto::AlinearDerecha(numeroSinBlancos(n), 25);
        const QString sql = clase == Clase::Color
                                ? QStringLiteral("insert into TA_CONFIGURACION(Grupo,Clave,Valor,Descripcion) values('DATOS',")
                                : QStringLiteral("insert into TA_CONFIGURACION (Grupo,Clave,Valor,Descripcion) values('DATOS',");
        bool duplicada = false;
        if (inserta(sql + literal(prefijo + texto) + QLatin1Char(',') + literal(texto) + QLatin1Char(',') +
                        literal(codigo) + QLatin1Char(')'),
                    duplicada))
            return codigo;
        if (!duplicada)
            return QString();
        // The key carries the description: another workstation stored the
        // same one meanwhile, so its code is the answer.
        ado::Recordset otro;
        const Lecturas deOtro;
        gConexion->AbrirRecordset(QStringLiteral("SELECT Descripcion FROM TA_CONFIGURACION WHERE CLAVE = ") +
                                      literal(prefijo + texto),
                                  otro, ado::Connection::Nothing(), 0, 1, -1, true);
        deOtro.Verifica(&otro);
        if (!otro.Eof()) {
            const QString codigo2 = otro.Fields(QStringLiteral("Descripcion")).Value().toString();
            gConexion->CierraRecordset(otro);
            return codigo2;
        }
        // No row under this key, so the next turn reads the maximum again and tries with the code
        // that follows it.
        gConexion->CierraRecordset(otro);
    }
    muestraCodigoTomado();
    return QString();
}

// Compares whole words in upper case, so "Men" gives M. An empty text counts as F, and a text
// outside the lists, such as "unisex", gives U.
QString letraSexo(const QString &valor)
{
    const QString v = valor.toUpper();
    for (const char *w : {"M", "MASCULINO", "MAN", "MEN"})
        if (v == QLatin1String(w))
            return QStringLiteral("M");
    if (v.isEmpty())
        return QStringLiteral("F");
    for (const char *w : {"F", "FEMENINO", "FEMALE"})
        if (v == QLatin1String(w))
            return QStringLiteral("F");
    for (const char *w : {"D", "DERECHO", "DERECHA"})
        if (v == QLatin1String(w))
            return QStringLiteral("D");
    for (const char *w : {"I", "IZQUIERDO", "IZQUIERDA"})
        if (v == QLatin1String(w))
            return QStringLiteral("I");
    return QStringLiteral("U");
}

// Valor goes by reference because codigoFamilia rewrites it. Only brand, category and unit receive
// nuevo: a missing family, colour or size is inserted even when the caller passed nuevo, which
// then stays false.
QString codigoDe(const QString &Tabla, QString &Valor, bool *nuevo)
{
    switch (claseDe(Tabla)) {
    case Clase::Marca:
    case Clase::Rubro:
    case Clase::Unidad:
        return codigoPlano(Tabla, claseDe(Tabla), Valor, nuevo);
    case Clase::Familia:
        return codigoFamilia(Tabla, Valor);
    case Clase::Color:
    case Clase::Talle:
        return codigoColorTalle(claseDe(Tabla), Valor);
    case Clase::Sexo:
        return letraSexo(Valor);
    case Clase::Ninguna:
        break;
    }
    return QString();
}

} // namespace

// An empty result can mean an empty description (except for Sexo), an unknown table, no free code,
// a failed insert or a failed read. Valor is changed in the caller's variable before the lookup. A
// brand, category, unit or family row whose code is Null raises vb::ErrorVB, which is not caught
// here.
QString ElCodigo(const QString &Tabla, QString &Valor, bool *nuevo)
{
    // Cleared first, so that true can only come from a code made in this call.
    if (nuevo)
        *nuevo = false;
    Valor = UtilTexto::ParteTexto(Valor, QStringLiteral("'"), QStringLiteral("\""), QStringLiteral(","));
    try {
        return codigoDe(Tabla, Valor, nuevo);
    } catch (const LecturaFallida &) {
        // Told by the read itself; the caller sees the failure in the
        // connection's count.
        if (nuevo)
            *nuevo = false;
        return QString();
    }
}

} // namespace quickentry
