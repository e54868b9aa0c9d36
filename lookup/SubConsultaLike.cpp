/*
 * Turns a table name and a typed text into a SELECT, runs it through gClsCons3 and brings back the
 * value picked from the list. Title texts are cleared first and the table's record adds its
 * filter; RamaDe then picks the branch. Articles and recipients build a statement of their own and
 * leave early, while the other branches share one path: a switch sets the names, a step settles
 * columns and conditions, and the statement is put together last. The risky parts run as steps of
 * one tail, and a step that fails ends the routine. CampoDevuelto on gClsCons3 has to be set
 * before ConsultaSearch runs, and ValorDevuelto is read after it.
 */
#include "lookup/SubConsultaLike.h"

#include "data/BusquedaTrigramas.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "lookup/ArmaConsulta.h"
#include "lookup/ListaConsulta.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/PrefiltroConsulta.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "startup/TrataError.h"

#include <QFileInfo>

using util::UtilTexto;

namespace {

// Letter case is ignored but blanks are not: "si" is a yes, while an empty value or "SI " is a no.
bool EsSi(const QString &v)
{
    return v.compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}

// Only the first text is trimmed, so the name given as b has to be written without blanks around
// it.
bool Igual(const QString &a, const char *b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The typed text as a LIKE pattern literal: quotes doubled, the wildcards
// the user typed kept.
QString Patron(const QString &antes, const QString &texto, const QString &despues)
{
    // The wildcards go in before quoting, so they end up inside the literal: % + O'Brien + %
    // becomes '%O''Brien%'.
    return data::DialectoSql::LiteralTexto(antes + texto + despues);
}

// Conditions joined with AND keep an OR of their own inside them.
QString Agrupada(const QString &condicion)
{
    return lookup::CondicionAgrupada(condicion);
}

// A blank condition gives nothing, so no AND is left hanging. The grouping matters because AND
// binds tighter than OR: "x LIKE p AND A = 1 OR B = 2" would let in rows with B = 2 that fail the
// LIKE.
QString ConAnd(const QString &condicion)
{
    return condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" AND ") + Agrupada(condicion);
}

// The condition stands alone after WHERE, so it needs no grouping here.
QString ConWhere(const QString &condicion)
{
    return condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion;
}

enum class Rama { Clientes, Proveedores, Articulos, Contactos, Cuentas, Calles, Localidades, Destinatarios, Email, Tropa, Tecnicos, Otra };

// STK_MA_ARTICULOS is not known here and would fall to Otra; the caller renames it to
// V_MA_ARTICULOS beforehand. Names are compared without letter case or outer blanks.
Rama RamaDe(const QString &tabla)
{
    if (Igual(tabla, "VT_CLIENTES") || Igual(tabla, "VT_CLIENTESvs"))
        return Rama::Clientes;
    if (Igual(tabla, "VT_PROVEEDORES"))
        return Rama::Proveedores;
    if (Igual(tabla, "V_MA_ARTICULOS"))
        return Rama::Articulos;
    if (Igual(tabla, "MA_CONTACTOS"))
        return Rama::Contactos;
    if (Igual(tabla, "MA_CUENTAS"))
        return Rama::Cuentas;
    if (Igual(tabla, "VT_MAPINFO_CALLES"))
        return Rama::Calles;
    if (Igual(tabla, "MAPINFO_LOCALIDADES"))
        return Rama::Localidades;
    if (Igual(tabla, "MA_DESTINATARIOS"))
        return Rama::Destinatarios;
    if (Igual(tabla, "V_MA_EMAIL"))
        return Rama::Email;
    if (Igual(tabla, "V_MV_TROPA"))
        return Rama::Tropa;
    if (Igual(tabla, "V_TA_TECNICOS"))
        return Rama::Tecnicos;
    return Rama::Otra;
}

// The icon is combined with the OK button by OR, so icono takes an icon constant and not a whole
// style.
void Aviso(const QString &mensaje, int icono = vb::vbCritical)
{
    ui::MsgBox(mensaje, vb::vbOKOnly | icono, QStringLiteral("Aviso al Operador"));
}

QString SinCampos(const QString &de)
{
    return QStringLiteral("No hay seleccionados campos personalizados para la consulta de ") + de;
}

} // namespace

void SubConsultaLike(QString &Tabla, const QString &Texto, QString &Resultado, long SinUso, bool PorCodigo,
                     const QString &Condicion, QString *Sucursal, QString *Auxiliar, QString *Cliente)
{
    // The copy takes the changes the search makes to the text. As a non-const variable it also
    // selects the overload below; passing Texto itself would call this same function again.
    QString texto = Texto;
    SubConsultaLike(Tabla, texto, Resultado, SinUso, PorCodigo, Condicion, Sucursal, Auxiliar, Cliente);
}

void SubConsultaLike(QString &Tabla, QString &Texto, QString &Resultado, long, bool PorCodigo, const QString &Condicion,
                     QString *Sucursal, QString *Auxiliar, QString *Cliente)
{
    // Kept for more than the restore: the article branch reads its columns and its FROM from the
    // name as passed, while the renamed Tabla picks the branch and the filter.
    const QString comoVino = Tabla;
    // Tabla goes back as the caller passed it on every way out.
    struct Devuelve {
        QString &tabla;
        const QString valor;
        ~Devuelve() { tabla = valor; }
    } devuelve{Tabla, comoVino};

    // One tail serves the whole routine. A step returning false means stop, which is why nearly
    // every call is followed by a return.
    vb::Tail tail(QStringLiteral("SubConsultaLike"), TrataErrorTail);
    bool conImagen = false;
    int top = 1000;
    QString condicion;
    bool tropaAgregada = false;
    // Runs once, or twice when the table has no record at first. Each pass starts again from the
    // caller's Condicion, so a filter is not added on top of an earlier one.
    for (;;) {
        if (!tail.step([&] {
                conImagen = EsSi(Cfg(QStringLiteral("ConsultaArticuloConImagen")));
                top = lookup::TopConsulta(Cfg(QStringLiteral("TopConsArt")));
                condicion = Condicion;
            }))
            return;
        // Has to come before the record lookup and RamaDe, which both go by Tabla.
        if (Igual(Tabla, "STK_MA_ARTICULOS"))
            Tabla = QStringLiteral("V_MA_ARTICULOS");
        // Texto is the caller's own variable in this overload, so the clearing is seen there too.
        if (Texto.compare(gTituloClientes, Qt::CaseInsensitive) == 0)
            Texto.clear();
        if (Texto.compare(gTituloProveedores, Qt::CaseInsensitive) == 0)
            Texto.clear();

        // The table's record adds its filter to the condition.
        bool otraVez = false;
        if (!tail.step([&] {
                const QString ruta = gClsCons3->gRutaMascaraConsultas;
                // This return leaves only the step. Without a definition file the search goes on
                // with the caller's condition alone.
                if (ruta.isEmpty() || !QFileInfo(ruta).isFile())
                    return;
                if (const std::optional<MascaraConsulta> m = consultas::BuscaMascara(ruta, Tabla)) {
                    // Filter and condition are grouped separately before they are joined: "A = 1
                    // OR B = 2" with "C = 3" must hold C = 3 for both halves of the OR. An empty
                    // filter leaves the condition as it is, and an empty condition is replaced by
                    // the filter.
                    const QString filtro = consultas::LimpiaCampo(m->FiltroConsulta);
                    if (condicion.trimmed().isEmpty())
                        condicion = filtro;
                    else if (!filtro.isEmpty())
                        condicion = Agrupada(filtro) + QStringLiteral(" and ") + Agrupada(condicion);
                } else if (!tropaAgregada) {
                    // The table had no record, so AgregaConsultasTropa is called and the lookup
                    // made once more. The flag stops a third pass when the record is still not
                    // found.
                    AgregaConsultasTropa(Tabla);
                    tropaAgregada = true;
                    otraVez = true;
                }
            }))
            return;
        if (!otraVez)
            break;
    }

    const QString n = QString::number(top);
    const Rama rama = RamaDe(Tabla);
    QString sql;
    QString lista, campo;
    // sql is captured by reference and read when consulta is called, so each branch must fill it
    // first. The result is false when the search failed, and then Resultado is not touched.
    auto consulta = [&](QStringList *cmps) {
        return tail.step([&] { gClsCons3->ConsultaSearch(sql, cmps); });
    };

    if (rama == Rama::Articulos) {
        // A title text cleared above counts as no key as well, and so does a text of blanks.
        if (gExigeClaveConsultaLike && Texto.trimmed().isEmpty()) {
            Aviso(QStringLiteral("Atención, por la gran cantidad de Artículos existentes al consultar se debe ingresar al "
                                 "menos parte de la clave..."),
                  vb::vbQuestion);
            return;
        }
        if (!tail.step([&] {
                gClsCons3->CampoDevuelto = QStringLiteral("IDARTICULO");
                // A condition that names idlista needs V_MA_Precios in the FROM, joined by
                // article. The outer join alone keeps articles without a price row; the condition
                // then decides.
                const bool conLista = condicion.contains(QStringLiteral("idlista"), Qt::CaseInsensitive);
                const QString join = conLista ? QStringLiteral(" LEFT OUTER JOIN V_MA_Precios ON ") + comoVino +
                                                    QStringLiteral(".IdArticulo = V_MA_Precios.IdArticulo ")
                                              : QString();
                CamposDeMascara(comoVino, lista, campo);
                // Both are needed. A code search with no text typed neither adds the SUSPENDIDO
                // test nor changes the search column, as there is no LIKE to apply it to. The
                // condition in force goes in parentheses so that an OR in it cannot bypass
                // SUSPENDIDO = 0.
                if (!Texto.isEmpty() && PorCodigo) {
                    // Articles not suspended, within the condition in force.
                    condicion = condicion.trimmed().isEmpty()
                                    ? QStringLiteral("SUSPENDIDO = 0")
                                    : QStringLiteral("SUSPENDIDO = 0 and (") + condicion.trimmed() + QLatin1Char(')');
                    campo = QStringLiteral("IdArticulo");
                }
                // The picture column goes last in the list, and carries its table's name when the
                // list already uses STK_MA_ARTICULOS.
                if (conImagen)
                    lista += lista.contains(QStringLiteral("STK_MA_ARTICULOS"), Qt::CaseInsensitive)
                                 ? QStringLiteral(",STK_MA_ARTICULOS.RutaImagen ")
                                 : QStringLiteral(",RutaImagen ");
                if (condicion.contains(QStringLiteral("idlista"), Qt::CaseInsensitive)) {
                    // With a price list in the condition, the price shown is the joined table's,
                    // whichever of the two names the record gives it.
                    lista = UtilTexto::SustituyeTexto(lista, QStringLiteral("STK_MA_ARTICULOS.PRECIO"),
                                                      QStringLiteral("V_MA_PRECIOS.PRECIO"))
                                .trimmed();
                    lista = UtilTexto::SustituyeTexto(lista, QStringLiteral("V_MA_ARTICULOS.PRECIO"),
                                                      QStringLiteral("V_MA_PRECIOS.PRECIO"))
                                .trimmed();
                }
                const QString cabeza = QStringLiteral("SELECT top ") + n + QLatin1Char(' ') + lista + QStringLiteral(" FROM ") +
                                       comoVino + QStringLiteral(" with(nolock) ") + join;
                // Only a text of no characters comes in here. One of blanks alone goes on to a
                // pattern made of "%" only, which matches any value that is not null.
                if (Texto.isEmpty()) {
                    sql = cabeza + (condicion.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + condicion);
                    return;
                }
                QString patron;
                // With the setting on, "tornillo 8 mm" searches "%tornillo%8%mm%"; a code search
                // keeps its blanks and gives "%tornillo 8 mm%". With it off the column must start
                // with the text: "tornillo 8 mm%".
                if (EsSi(Cfg(QStringLiteral("UsaConsultaLIKE")))) {
                    // Words typed apart are found in that order with anything between them.
                    if (!PorCodigo)
                        Texto.replace(QLatin1Char(' '), QLatin1Char('%'));
                    patron = QLatin1Char('%') + Texto.trimmed() + QLatin1Char('%');
                } else {
                    patron = Texto.trimmed() + QLatin1Char('%');
                }
                const QString like = QStringLiteral(" LIKE ") + data::DialectoSql::LiteralTexto(patron) + QLatin1Char(' ');
                sql = cabeza + QStringLiteral(" WHERE ") + campo + like + ConAnd(condicion);
                // The embedded engine would read every article for the LIKE:
                // the trigram tables name the few that can match.
                if (gConexion->Dialecto().motor() == data::DialectoSql::Motor::Embebido) {
                    // The prefilter gets the same pattern as the LIKE, unquoted. It comes back
                    // empty for a name other than the two article views, STK_MA_ARTICULOS
                    // included, and then the LIKE works alone. TablasAlDia is asked only when
                    // there is a prefilter to use.
                    const QString previo = lookup::PrefiltroBusquedaArticulos(comoVino, campo, patron);
                    if (!previo.isEmpty() && data::trigramas::TablasAlDia(gConexion->gCnn))
                        sql += QStringLiteral(" AND ") + previo;
                }
            }))
            return;
        if (consulta(&gClsCons3->CmpsDevueltos))
            Resultado = gClsCons3->ValorDevuelto.toString().trimmed();
        return;
    }

    if (rama == Rama::Destinatarios) {
        gClsCons3->CampoDevuelto = QStringLiteral("ID");
        // Id joins three columns by position, so they must come padded to 4, 16 and 6 characters
        // for the cuts below to hold. This statement sets no TOP.
        const QString cabeza = QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios ");
        sql = Texto.isEmpty() ? cabeza + ConWhere(condicion)
                              : cabeza + QStringLiteral("WHERE Nombre LIKE ") +
                                    Patron(QStringLiteral("%"), Texto.trimmed(), QStringLiteral("%")) + QStringLiteral("  ") +
                                    ConAnd(condicion);
        if (!consulta(&gClsCons3->CmpsDevueltos))
            return;
        // The parts are cut from the value as listed: the client code keeps
        // its leading blanks, so the positions hold.
        const QString id = gClsCons3->ValorDevuelto.toString();
        // The trimmed value serves first to tell a cancelled list: when empty, Cliente, Sucursal
        // and Auxiliar are left as they were.
        Resultado = id.trimmed();
        if (!Resultado.isEmpty()) {
            if (Cliente)
                *Cliente = id.mid(0, 4).trimmed();
            if (Sucursal)
                *Sucursal = id.mid(20, 6).trimmed();
            if (Auxiliar)
                Auxiliar->clear();
            // Resultado ends as the middle part only. With "  15", "A7" padded to 16 and "3",
            // Cliente gets "15", Sucursal "3" and Resultado "A7". Trimming before the cuts would
            // shift them by two places.
            Resultado = id.mid(4, 16).trimmed();
        }
        return;
    }

    // Every other branch: the record's columns, searched in its search column.
    QString devuelto, registro = Tabla, desde = Tabla, aviso;
    // registro names the record that gives the columns, desde the table in the FROM, devuelto the
    // column whose value comes back. Branches that leave aviso empty replace a "*" list with
    // columns of their own further down.
    switch (rama) {
    case Rama::Clientes:
        devuelto = QStringLiteral("CODIGO");
        // Only the record is fixed here: VT_CLIENTESvs is still read from its own view, with the
        // columns recorded for VT_CLIENTES.
        registro = QStringLiteral("VT_CLIENTES");
        aviso = SinCampos(QStringLiteral("Clientes"));
        break;
    case Rama::Proveedores:
        devuelto = QStringLiteral("CODIGO");
        registro = desde = QStringLiteral("VT_PROVEEDORES");
        aviso = SinCampos(QStringLiteral("Proveedores"));
        break;
    case Rama::Contactos:
        devuelto = QStringLiteral("idContacto");
        registro = desde = QStringLiteral("MA_CONTACTOS");
        aviso = SinCampos(QStringLiteral("Contactos"));
        break;
    case Rama::Cuentas:
        devuelto = QStringLiteral("CODIGO");
        aviso = SinCampos(QStringLiteral("Proveedores"));
        break;
    case Rama::Calles:
        devuelto = QStringLiteral("STREET");
        break;
    case Rama::Localidades:
        devuelto = QStringLiteral("LOCALIDAD");
        break;
    case Rama::Email:
        devuelto = QStringLiteral("EVENTO");
        registro = desde = QStringLiteral("V_MA_EMAIL");
        break;
    case Rama::Tropa:
        devuelto = QStringLiteral("DTE");
        registro = QStringLiteral("V_MV_TROPA");
        aviso = SinCampos(QStringLiteral("Tropas"));
        break;
    case Rama::Tecnicos:
        devuelto = QStringLiteral("IDTECNICO");
        aviso = SinCampos(QStringLiteral("Tecnicos"));
        break;
    default:
        aviso = SinCampos(Tabla.trimmed());
        break;
    }

    bool sinCampos = false;
    if (!tail.step([&] {
            if (!devuelto.isEmpty())
                gClsCons3->CampoDevuelto = devuelto;
            CamposDeMascara(registro, lista, campo);
            switch (rama) {
            case Rama::Calles:
                // The record may give no search column or no list. The defaults for streets,
                // localities and e-mail must be in place before the "*" test at the end of this
                // step, which would otherwise refuse the search.
                if (campo.isEmpty())
                    campo = QStringLiteral(" STREET ");
                if (lista.trimmed().isEmpty() || lista.trimmed() == QLatin1String("*"))
                    lista = QStringLiteral(" STREET ");
                break;
            case Rama::Localidades:
                if (campo.isEmpty())
                    campo = QStringLiteral(" LOCALIDAD ");
                if (lista.trimmed().isEmpty() || lista.trimmed() == QLatin1String("*"))
                    lista = QStringLiteral(" LOCALIDAD,PARTIDO,Cod_postal");
                break;
            case Rama::Email:
                if (lista.trimmed() == QLatin1String("*"))
                    lista = QStringLiteral("Evento");
                if (campo.isEmpty())
                    campo = QStringLiteral("Evento");
                break;
            case Rama::Tropa:
                // The search column is DTe whatever the record says.
                campo = QStringLiteral("DTe");
                break;
            case Rama::Otra:
                // A table without rules of its own returns the value of the column it was searched
                // in.
                gClsCons3->CampoDevuelto = campo;
                break;
            default:
                break;
            }
            // Clients get Dada_De_Baja = 0 on top of any condition. Suppliers get it only when the
            // condition, record filter included, is blank.
            if (rama == Rama::Clientes)
                condicion = condicion.trimmed().isEmpty() ? QStringLiteral("Dada_De_Baja = 0")
                                                          : Agrupada(condicion) + QStringLiteral(" and Dada_De_Baja = 0");
            else if (rama == Rama::Proveedores && condicion.trimmed().isEmpty())
                condicion = QStringLiteral("Dada_De_Baja = 0");
            // A list still "*" at this point means that no columns were chosen for the table.
            sinCampos = lista.trimmed() == QLatin1String("*");
        }))
        return;

    if (sinCampos) {
        Aviso(aviso);
        if (rama == Rama::Clientes) {
            // The whole client list, for the user to see what there is.
            sql = QStringLiteral("SELECT top ") + n + QStringLiteral(" * FROM VT_CLIENTES  with(nolock) ");
            // Shown for reading only: the value picked in this list is not copied to Resultado.
            consulta(nullptr);
        }
        return;
    }

    const QString cabeza = QStringLiteral("SELECT top ") + n + QLatin1Char(' ') + lista + QStringLiteral(" FROM ") + desde;
    if (Texto.isEmpty()) {
        sql = cabeza + QStringLiteral(" with(nolock) ") + ConWhere(condicion);
    } else {
        const QString patron = Patron(QStringLiteral("%"), Texto.trimmed(), QStringLiteral("%"));
        // The parentheses hold the two LIKEs together, so the conditions that follow apply to a
        // match by document number as well as to one by the search column.
        if (rama == Rama::Clientes)
            sql = cabeza + QStringLiteral(" with(nolock)  WHERE (") + campo + QStringLiteral(" LIKE ") + patron +
                  QStringLiteral(" OR NUMERO_DOCUMENTO LIKE ") + patron + QStringLiteral(") ") + ConAnd(condicion);
        else
            sql = cabeza + QStringLiteral(" with(nolock) WHERE ") + campo + QStringLiteral(" LIKE ") + patron + ConAnd(condicion);
    }
    if (consulta(nullptr))
        Resultado = gClsCons3->ValorDevuelto.toString().trimmed();
}
