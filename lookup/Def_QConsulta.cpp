/*
 * Finds the description, code and extra columns of a table from its name and runs the lookup on
 * them. ConsultaPorTabla first applies ReglasConsultaPorTabla, then works through the shared
 * object gClsCons3: the columns to return are set before ConsultaSearch is called, and the chosen
 * values are read from it afterwards. Whether consultas.tvl exists and applies to the running
 * program decides how the search is called. The parameters work both ways, so a column name can
 * come back replaced by a chosen value.
 */
#include "lookup/Def_QConsulta.h"

#include "data/Sesion.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/util/UtilTexto.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"

#include <QFileInfo>
#include <QStringList>

using util::UtilTexto;

namespace lookup {

namespace {

bool Es(const QString &t, std::initializer_list<const char *> nombres)
{
    for (const char *n : nombres)
        if (t.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Empieza(const QString &t, const char *prefijo)
{
    return t.startsWith(QLatin1String(prefijo), Qt::CaseInsensitive);
}

// "ID" + the name without its prefix, one final S dropped, in the caller's letter case.
QString Derivado(const QString &t, bool quitaS = true)
{
    // V_TA_Bancos loses five characters and the final s and gives IDBanco; a name with none of the
    // prefixes is kept whole behind ID.
    int largo = 0;
    for (const char *p : {"V_TA_", "P_TA_", "P_MA_", "V_MA_"})
        if (Empieza(t, p))
            largo = 5;
    if (largo == 0)
        for (const char *p : {"TA_", "MA_"})
            if (Empieza(t, p))
                largo = 3;
    QString resto = t.mid(largo);
    if (quitaS && (resto.endsWith(QLatin1Char('S')) || resto.endsWith(QLatin1Char('s'))))
        resto.chop(1);
    return QStringLiteral("ID") + resto;
}

// A rule that names no extra column empties E, whatever the caller had in it, and ConsultaPorTabla
// then asks for no second value.
void Pone(QString &d, QString &c, QString &e, const QString &desc, const QString &cod, const QString &extra = QString())
{
    d = desc;
    c = cod;
    e = extra;
}

} // namespace

// The setting is a comma-separated list; names are trimmed and blank entries dropped, so a, ,b
// gives a and b.
QStringList ProgramasSinDefiniciones()
{
    QStringList out;
    for (const QString &n : startup::ValorInstalacion(QStringLiteral("ProgramasSinDefiniciones"), QStringLiteral("pralex"))
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// The order of the tests matters: exact names come before the prefixes, and MA_CLI or MA_PRO
// before plain MA_, or the general rule would take their tables. A table that fits no rule leaves
// the three columns as the caller passed them. D may be a list of columns, as for MA_VEHICULOS,
// since it goes into the select as text.
void ReglasConsultaPorTabla(QString &Tabla, QString &D, QString &C, QString &E)
{
    // A copy, because the rule for TA_COMPROBANTES changes Tabla while the later test still needs
    // the name received.
    const QString t = Tabla;
    const auto L = [](const char *s) { return QString::fromLatin1(s); };
    if (Es(t, {"vt_proveedores", "vt_clientes"})) {
        Pone(D, C, E, L("Razon_Social"), L("Codigo"));
    } else if (Es(t, {"TA_COMPROBANTES", "V_TA_Cpte"})) {
        Tabla = L("VT_TA_Cpte");
        Pone(D, C, E, L("Descripcion"), L("Codigo"));
    } else if (Es(t, {"V_TA_PERCEPCION"})) {
        Pone(D, C, E, L("DESCRIPCION"), L("IDPERCEPCION"));
    } else if (Es(t, {"V_TA_RETENCIONES"})) {
        Pone(D, C, E, L("DESCRIPCION"), L("IDRETENCION"));
    } else if (Es(t, {"V_TA_UNIDADNEGOCIO"})) {
        Pone(D, C, E, L("DESCRIPCION"), L("CODIGO"));
    } else if (Es(t, {"V_ta_PoliticaPrecios"})) {
        Pone(D, C, E, L("Descripcion"), L("codigo"));
    } else if (Es(t, {"V_TA_CATEGORIAARTICULO"})) {
        Pone(D, C, E, L("DESCRIPCION"), L("idcategoria"));
    } else if (Es(t, {"V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito", "V_TA_Tecnicos",
                      "V_TA_Tareas", "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros", "V_TA_MotivoStock", "V_TA_CPRA_VTA",
                      "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN"})) {
        // Three tables do not follow the derived name: V_TA_TipoArticulo would give IDTipoArticulo
        // but uses IDTIPO, and V_TA_Cajas would lose its s.
        QString cod = Derivado(t);
        if (Es(t, {"V_TA_CPRA_VTA"}))
            cod = L("IDCOND_CPRA_VTA");
        else if (Es(t, {"V_TA_TipoArticulo"}))
            cod = L("IDTIPO");
        else if (Es(t, {"V_TA_Cajas"}))
            cod = L("IDCajas");
        Pone(D, C, E, Es(t, {"V_TA_Tecnicos"}) ? L("NOMBRE") : L("DESCRIPCION"), cod);
    } else if (Es(t, {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
                      "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial", "P_TA_MotivoEgreso",
                      "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS", "P_TA_TITULOs",
                      "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil"})) {
        // In this group only P_TA_Areas keeps its final s and gives IDAreas; P_TA_Grupos gives
        // IDGrupo.
        Pone(D, C, E, Es(t, {"P_MA_Empresas"}) ? L("NombreEmpresa") : L("Descripcion"),
             Derivado(t, !Es(t, {"P_TA_Areas"})));
    } else if (Es(t, {"P_SINDICATOS"})) {
        Pone(D, C, E, L("Descripcion"), L("IdSindicato"));
    } else if (Es(t, {"P_TA_Funciones"})) {
        // Built without Derivado so that the final s stays: P_TA_Funciones gives IDFunciones.
        Pone(D, C, E, L("DESCRIPCION"), QStringLiteral("ID") + t.mid(5));
    } else if (Es(t, {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros", "TA_CPRA_VTA"})) {
        QString cod = Derivado(t);
        if (Es(t, {"TA_CPRA_VTA"}))
            cod = L("IDCOND_CPRA_VTA");
        else if (Es(t, {"TA_TipoArticulo"}))
            cod = L("IDTIPO");
        Pone(D, C, E, L("DESCRIPCION"), cod);
    } else if (Es(t, {"P_MA_Clientes"})) {
        Pone(D, C, E, L("RAZON_SOCIAL"), L("IDCLIENTE"));
    } else if (Es(t, {"TA_Cpte"})) {
        Pone(D, C, E, L("DESCRIPCION"), L("CODIGO"), L("DESCRIPCION"));
    } else if (Es(t, {"V_TA_VENDEDORES"})) {
        Pone(D, C, E, L("NOMBRE"), L("idvendedor"), L("NOMBRE"));
    } else if (Es(t, {"V_MA_ARTICULOS"})) {
        Pone(D, C, E, L("DESCRIPCION"), Derivado(t), L("DESCRIPCION"));
    } else if (Es(t, {"V_MV_COTIZAR"})) {
        Pone(D, C, E, L("COT_OBSERVACIONES"), L("IDARTICULO"), L("COT_OBSERVACIONES"));
    } else if (Es(t, {"MA_ARTICULOS"})) {
        Pone(D, C, E, L("DESCRIPCION"), Derivado(t), L("DESCRIPCION"));
    } else if (Es(t, {"MA_MODELOS"})) {
        Pone(D, C, E, L("NOMBRE"), L("NOMBRE"), L("NOMBRE"));
    } else if (Es(t, {"MA_CHOFERES"})) {
        Pone(D, C, E, L("APELLIDO"), L("CODIGO"), L("NOMBRES"));
    } else if (Es(t, {"MA_DESTINATARIOS"})) {
        Pone(D, C, E, L("NOMBRE"), L("CODIGO"), L("NOMBRE"));
    } else if (Es(t, {"MA_VEHICULOS"})) {
        Pone(D, C, E, L("PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO"), L("PATENTE"), L("MODELO"));
    } else if (Es(t, {"MV_EJERCICIOS"})) {
        Pone(D, C, E, L("DESCRIPCION"), L("PERIODO"), L("DESCRIPCION"));
    } else if (Es(t, {"TA_USUARIOS"})) {
        Pone(D, C, E, L("NOMBRE"), L("NOMBRE"));
    } else if (Empieza(t, "TA_")) {
        Pone(D, C, E, L("DESCRIPCION"), L("CODIGO"), L("DESCRIPCION"));
    } else if (Empieza(t, "MA_PRO") || Empieza(t, "MA_VEN") || Empieza(t, "MA_TRA") || Empieza(t, "MA_CON") ||
               Empieza(t, "MA_AGE")) {
        Pone(D, C, E, L("Razon_Social"), L("Codigo"), L("Razon_Social"));
    } else if (Empieza(t, "MA_CLI")) {
        Pone(D, C, E, L("Razon_Social"), L("Codigo"), L("Codigo_sucursal"));
    } else if (Empieza(t, "MA_")) {
        Pone(D, C, E, L("Descripcion"), L("Codigo"), L("Descripcion"));
    } else if (Empieza(t, "[MA_CA")) {
        // The opening bracket keeps such a name out of the MA_ rules above, which compare from the
        // first character.
        Pone(D, C, E, L("nombre"), L("Codigo"), L("nombre"));
    } else if (Empieza(t, "MV_PRO")) {
        Pone(D, C, E, L("ASUNTO"), L("ID"), L("ASUNTO"));
    }
    // Stands outside the chain because the TA_ prefix has already matched this table; these
    // columns must overwrite those of the general rule.
    if (Es(t, {"ta_codigospostales"}))
        Pone(D, C, E, L("LOCALIDAD"), L("cp"), L("LOCALIDAD"));
}

} // namespace lookup

// With neither a usable definition file nor SelectDirecto, the call ends after the rules and the
// caller gets just the column names. Otherwise a search is run, and CampoCodigo comes back holding
// the chosen value in place of the column name.
void ConsultaPorTabla(QString &Tabla, QString &CampoDescripcion, QString &CampoCodigo, QString &CampoExtra,
                      bool SelectDirecto, QString &Condicion)
{
    lookup::ReglasConsultaPorTabla(Tabla, CampoDescripcion, CampoCodigo, CampoExtra);
    const QString archivo =
        UtilTexto::BarraFinal(InstallationSettings::Current().dataFolder()) + QStringLiteral("consultas.tvl");
    // Both must hold: the file is there, and the running program is not one of those listed as
    // working without it.
    const bool conArchivo = QFileInfo(archivo).isFile() &&
                            !UtilTexto::EstaEnLista(data::NombreEjecutable(), lookup::ProgramasSinDefiniciones());
    Lib_ClsCons3 &s = *gClsCons3;
    if (conArchivo) {
        if (UtilTexto::EstaEnLista(Tabla, QStringLiteral("VT_CLIENTES"), QStringLiteral("VT_PROVEEDORES")))
            CampoCodigo = QStringLiteral("CODIGO");
        const QString preparada = QStringLiteral("select ") + CampoDescripcion + QLatin1Char(',') + CampoCodigo +
                                  QStringLiteral(" from ") + Tabla + QLatin1Char(' ') + Condicion;
        s.CampoDevuelto = CampoCodigo;
        if (!CampoExtra.isEmpty())
            s.CmpsDevueltos << CampoExtra;
        QString campoBusqueda;
        s.ConsultaSearch(Tabla, &s.CmpsDevueltos, QString(), &campoBusqueda, &Condicion, preparada, false, QString());
        // An empty value counts as nothing chosen; code and extra are then cleared so that the
        // caller cannot take a column name for a result.
        if (!s.ValorDevuelto.toString().isEmpty()) {
            CampoCodigo = s.ValorDevuelto.toString();
            if (s.Valores && !s.Valores->isEmpty())
                CampoExtra = s.Valores->first().toString();
        } else {
            CampoCodigo.clear();
            CampoExtra.clear();
        }
        return;
    }
    if (!SelectDirecto)
        return;
    // Keeps something before the comma of the select below when no description column is known;
    // the caller gets the star back too.
    if (CampoDescripcion.trimmed().isEmpty())
        CampoDescripcion = QStringLiteral(" * ");
    s.CampoDevuelto = CampoCodigo;
    // Condicion is put in as it stands after the table name, so a filter has to bring its own
    // WHERE.
    s.ConsultaSearch(QStringLiteral("select ") + CampoDescripcion + QLatin1Char(',') + CampoCodigo + QStringLiteral(" from ") +
                     Tabla + QLatin1Char(' ') + Condicion);
    // CampoExtra is not filled on this road: it keeps what it held after the rules.
    CampoCodigo = s.ValorDevuelto.toString();
}
