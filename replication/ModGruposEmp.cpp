#include "replication/ModGruposEmp.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "data/VistasSeguridad.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/Configuracion.h"
#include "startup/InicioAplicacion.h"
#include "startup/TrataError.h"

#include <initializer_list>
#include <vector>

namespace {

bool Igual(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The name with every "@ADMIN_" marker removed.
QString SinMarca(const QString &tabla)
{
    return data::QuitaMarcasAdmin(tabla);
}

// A formed key: "ID" and the name after its prefix, less one final "S".
constexpr const char *kFormada = "";

struct Entrada {
    std::vector<const char *> nombres;
    std::vector<const char *> claves; // kFormada in position 1: rule A, then the rest
};

const std::vector<Entrada> &TablaClaves()
{
    static const std::vector<Entrada> t = {
        {{"V_TA_CategoriaArticulo"}, {"IdCategoria"}},
        {{"s_ta_equiv"}, {"IDARTICULO", "IDUNIDAD", "IDUNIDAD_EQUIV"}},
        {{"V_MA_ARTCATREL"}, {"IDARTICULO", "IDCATEGORIA"}},
        {{"V_TA_INTERODBC"}, {"Proveedor"}},
        {{"AC_VENTASDIARIA", "AC_VENTASMES"}, {"UNEGOCIO", "FECHA", "IDARTICULO"}},
        {{"ta_cai"}, {"cuenta", "cai", "vencimiento", "tc", "Sucursal", "Letra"}},
        {{"V_TA_Cpte"}, {"CODIGO", "TALONARIO"}},
        {{"V_TA_PERCEPCION"}, {"IDPERCEPCION"}},
        {{"V_TA_RETENCIONES"}, {"IDRETENCION"}},
        {{"V_ta_PoliticaPrecios"}, {"codigo"}},
        {{"V_TA_TarifaFlete"}, {"IdTarifaFlete"}},
        {{"V_TA_UnidadNegocio"}, {"Codigo"}},
        {{"V_TA_FAMILIAS"}, {"IdFamilia"}},
        {{"V_TA_FAMILIAS_USUARIOS"}, {"GrupoUser", "IdFamilia"}},
        {{"V_TA_Cajas"}, {"IDCajas"}},
        {{"V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito", "V_TA_Tecnicos", "V_TA_Tareas",
          "V_TA_Unidad", "V_TA_Rubros", "V_TA_MotivoStock", "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN",
          "P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
          "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial", "P_TA_MotivoEgreso",
          "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_IDIOMAS", "P_TA_TITULOs", "P_TA_ESTADOPOSTULANTE",
          "P_TA_Parentesco", "P_TA_EstadoCivil", "P_TA_Areas", "P_TA_Funciones", "TA_Categoria", "TA_Deposito",
          "TA_MotivoStock", "TA_Rubros", "V_MA_ARTICULOS"},
         {kFormada}},
        {{"V_TA_TipoArticulo", "TA_TipoArticulo"}, {"IDTIPO"}},
        {{"V_TA_CPRA_VTA"}, {"IDCOND_CPRA_VTA"}},
        {{"P_SINDICATOS"}, {"IdSindicato"}},
        {{"P_MA_Clientes"}, {"IDCLIENTE"}},
        {{"TA_Cpte"}, {"CODIGO", "DESCRIPCION"}},
        {{"MA_ARTICULOS"}, {kFormada, "DESCRIPCION"}},
        {{"MA_MODELOS"}, {"TIPO_REG", "NOMBRE", "SECUENCIA"}},
        {{"MA_CHOFERES"}, {"CODIGO", "NOMBRES"}},
        {{"MA_DESTINATARIOS"}, {"CODIGO", "NOMBRE"}},
        {{"MA_VEHICULOS"}, {"PATENTE", "MODELO"}},
        {{"MA_CONTACTOS_CUENTAS"}, {"IDCONTACTO", "CUENTA"}},
        {{"MA_CONTACTOS"}, {"IDCONTACTO"}},
        {{"MV_EJERCICIOS"}, {"PERIODO"}},
        {{"TA_USUARIOS"}, {"NOMBRE", "GRUPO"}},
        {{"MV_APLICACION"},
         {"CUENTA", "TC", "SUCURSAL", "NUMERO", "LETRA", "TCO_ORIGEN", "IDCOMPROBANTE_ORIGEN", "IDCOMPROBANTE_PRINT"}},
        {{"MV_ASIENTOS"}, {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]", "MES_OPERATIVO"}},
        {{"MV_ASIENTOSCCOSTO"},
         {"PERIODO", "MES_OPERATIVO", "[NUMERO ASIENTO]", "CUENTA", "SECUENCIA", "CCOSTO", "TIPO_REG"}},
        {{"MA_CUENTASCCOSTO"}, {"CODIGO", "CCOSTO"}},
        {{"MA_CUENTASCCOSTO_UNEG"}, {"CODIGO", "CCOSTO", "UNEGOCIO"}},
        {{"MA_CUENTAS_CCDIST"}, {"ID"}},
        {{"TA_REPORTES"}, {"NOMBRE"}},
        {{"ta_configuracion"}, {"Clave"}},
        {{"ta_cotizacion"}, {"FECHA_HORA"}},
        {{"ta_config_form"}, {"Formulario", "Usuario", "TipoObjeto", "Nombre"}},
        {{"TA_CONFIG_IMP_CPTE"}, {"tc", "letra", "usuario"}},
        {{"TA_LOGOS"}, {"IDLOGO"}},
        {{"ta_cuentasiva"}, {"CFI_IVARI"}},
        {{"ta_menu"}, {"Menu", "Clave"}},
        {{"TA_RANGOS_DATOS_ADIC"}, {"DESCRIPCION"}},
        {{"TA_TAREAS"}, {"USUARIO", "SISTEMA", "TAREA"}},
        {{"TA_VISTAS"}, {"Nombre", "Campo", "TipoVista"}},
        {{"TA_MONEDAS_BILLETE"}, {"CUENTA", "DENOMINACION"}},
        {{"MA_CUENTAS_USUARIOS"}, {"GrupoUser", "Cuenta"}},
        {{"MA_CUENTAS"}, {"codigo"}},
        {{"MA_CUENTASSUC"}, {"CODIGO", "SUCURSAL"}},
        {{"MA_CUENTAS_AUTOCPTES"}, {"CUENTA", "SUCURSALCUENTA"}},
        {{"MA_CUENTAS_SALDOS"}, {"CUENTA", "IDVENDEDOR"}},
        {{"MA_ClavePIN"}, {"CUENTA", "MOTIVO", "FECHASOLICITUD"}},
        {{"MA_SUBDIARIOSCOMPROBANTES"}, {"SUBDIARIO", "TC"}},
        {{"MA_CALENDARIO"}, {"FECHA"}},
        {{"MA_CASH_CONTROL", "MA_CASH-DETALLE", "MA_CASH_PROYECTADO", "MA_CASH_CTAS_PRINCIPALES"}, {"ID"}},
        {{"MA_CASH-GRUPO"}, {"CODIGO_CASH"}},
        {{"v_ta_input_compras"}, {"IdMotivoCpra", "CondIva"}},
        {{"v_ta_input_ventas"}, {"IdMotivoVta", "CondIva"}},
        {{"v_ta_colores"}, {"Color"}},
        {{"v_ta_ctrl_chequeras"}, {"idbanco", "Serie", "Talonario"}},
        {{"v_ta_cuentascomision"}, {"id"}},
        {{"v_ta_interfaces"}, {"nombre"}},
        {{"V_TA_Interfaces_Detalle"}, {"INTERFACE", "NOMBRE_CAMPO"}},
        {{"V_TA_Interfaces_asignacionCampos"}, {"INTERFACE", "CAMPO_ORIGEN", "CAMPO_TABLA", "TABLA_ORIGEN", "CAMPO"}},
        {{"V_TA_Interfaces_EquiSueldo"}, {"TIPO", "SECUENCIA"}},
        {{"V_TA_Interfaces_Equivalencia"}, {"INTERFACE", "CAMPO_ORIGEN", "CAMPO"}},
        {{"V_TA_INTERFACES_FILTROS"}, {"NOMBRE_INTERFACE", "CAMPO"}},
        {{"v_ta_vendedores", "v_ta_vendedorescm"}, {"idvendedor"}},
        {{"P_MA_FAMILIAR"}, {"IDEMPRESA", "LEGAJO", "APELLIDO", "NOMBRE"}},
        {{"P_MA_LEGAJOS"}, {"IDEMPRESA", "LEGAJO"}},
        {{"V_MA_INSUMOS"}, {"IDARTICULO", "IDARTICULOINSUMO"}},
        {{"V_MA_PRECIOS"}, {"IDLISTA", "TipoLista", "IDARTICULO"}},
        {{"V_MA_PRECIOSCAB"}, {"IDLISTA", "TIPOLISTA"}},
        {{"V_MV_STATUS"}, {"TC", "IDCOMPROBANTE", "IDTAREA", "FECHAHORA"}},
        {{"V_MV_CPTE"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO"}},
        {{"V_MV_CPTE_ELECTRONICOS"}, {"TC", "IDCOMPROBANTE", "IDREQUERIMIENTO"}},
        {{"V_MV_CPTE_OBSERV"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA"}},
        {{"V_MV_CPTEACCIONES"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "TIPO_ACCION", "FECHAHORA", "SYSTEMUSER"}},
        {{"V_MV_CPTEDOC"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "DOCUMENTO"}},
        {{"V_MV_CPTEENCOMISION"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "IMPORTE"}},
        {{"V_MV_CPTEINSUMOS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDARTICULO", "SECUENCIA"}},
        {{"V_MV_CPTETAREAS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "IDTAREA", "SECUENCIA"}},
        {{"V_MV_CPTETERCEROS"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "CUENTA", "DETALLE"}},
        {{"C_MV_CPTE"}, {"TC", "IDCOMPROBANTE", "CUENTA"}},
        {{"C_MV_CPTE_OBSERV"}, {"TC", "IDCOMPROBANTE", "CUENTA", "TIPO_OBS"}},
        {{"C_MV_CPTEINSUMOS"}, {"TC", "IDCOMPROBANTE", "CUENTA", "IDARTICULO", "CANTIDAD"}},
        {{"C_MV_CPTETAREAS"}, {"TC", "IDCOMPROBANTE", "CUENTA", "IDTAREA", "HORAS"}},
        {{"P_MV_CTROLHORARIOS"}, {"IDEMPRESA", "LEGAJO", "FECHAOPERATIVA"}},
        {{"P_MV_LIQUIDACIONES"}, {"EMPRESA", "NRO_LiQ", "LEGAJO", "PRIORIDAD", "CONCEPTO"}},
        {{"P_MV_LIQUIDACIONESCAB"}, {"EMPRESA", "NRO_LiQ", "LEGAJO"}},
        {{"V_MV_COMANDA"}, {"COMANDA", "IDCOMPROBANTE", "IDCOMPROBANTEG"}},
        {{"V_MV_PRECIOSHIS"}, {"FECHAHORA", "IDARTICULO", "USUARIO"}},
        {{"V_MV_STOCK"}, {"TC", "IDCOMPROBANTE", "IDCOMPLEMENTO", "SECUENCIA", "IDARTICULO"}},
    };
    return t;
}

// Rule A on the name as the caller wrote it.
QString ClaveFormada(const QString &nombre)
{
    static const char *const prefijos[] = {"V_TA_", "P_TA_", "P_MA_", "V_MA_", "TA_", "MA_"};
    QString resto = nombre;
    for (const char *p : prefijos) {
        if (nombre.startsWith(QLatin1String(p), Qt::CaseInsensitive)) {
            resto = nombre.mid(qsizetype(qstrlen(p)));
            break;
        }
    }
    const bool conservaS = Igual(nombre, "P_TA_Areas") || Igual(nombre, "P_TA_Funciones");
    if (!conservaS && resto.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
        resto.chop(1);
    return QStringLiteral("ID") + resto;
}

void PorPrefijo(const QString &n, ClavesTabla &c)
{
    auto pon = [&](std::initializer_list<const char *> claves) {
        int i = 0;
        for (const char *k : claves)
            c.Clave[i++] = QLatin1String(k);
    };
    const QString seis = n.left(6);
    if (n.startsWith(QLatin1String("TA_"), Qt::CaseInsensitive)) {
        pon({"CODIGO"});
    } else if (n.startsWith(QLatin1String("MA_"), Qt::CaseInsensitive)) {
        if (Igual(seis, "MA_PRO") || Igual(seis, "MA_VEN") || Igual(seis, "MA_TRA") || Igual(seis, "MA_AGE"))
            pon({"Codigo", "Razon_Social"});
        else if (Igual(seis, "MA_CLI"))
            pon({"Codigo", "Codigo_sucursal"});
        else if (Igual(seis, "Ma_con"))
            pon({"id"});
        else if (Igual(seis, "ma_cue"))
            pon({"CODIGO"});
        else if (Igual(seis, "ma_est"))
            pon({"ID"});
        else
            pon({"Codigo"});
    } else if (n.startsWith(QLatin1String("[MA"), Qt::CaseInsensitive)) {
        if (Igual(seis, "[MA_CA"))
            pon({"Codigo", "nombre"});
    } else if (n.startsWith(QLatin1String("MV_"), Qt::CaseInsensitive)) {
        if (Igual(seis, "MV_PRO"))
            pon({"ID", "ASUNTO"});
        else if (Igual(seis, "MV_AGE"))
            pon({"ID"});
    }
}

} // namespace

bool ClavesTabla::Vacia() const
{
    for (const QString &c : Clave)
        if (!c.isEmpty())
            return false;
    return true;
}

bool ReplicaTablaGrupo(const QString &Tabla, bool *leida)
{
    // Every read below counts in the connection's failures when it fails.
    struct Lecturas {
        bool *leida;
        const long antes = gConexion->FallosSinReconexiones();
        ~Lecturas()
        {
            if (leida)
                *leida = gConexion->FallosSinReconexiones() == antes;
        }
    } lecturas{leida};
    if (Cfg(QStringLiteral("GRP_Deshabilitado")) != QLatin1String("0"))
        return false;
    bool resultado = false;
    QString lista;
    Cfg(QStringLiteral("GRP_Tablas"), lista);
    if (!lista.trimmed().isEmpty()) {
        if (!lista.startsWith(QLatin1Char('|')))
            lista.prepend(QLatin1Char('|'));
        if (lista.contains(QLatin1Char('|') + SinMarca(Tabla) + QLatin1Char('|'), Qt::CaseInsensitive))
            resultado = true;
        if (Tabla.contains(QLatin1String("V_MV_STATUS"), Qt::CaseInsensitive)
            || Tabla.contains(QLatin1String("V_MV_CPTE"), Qt::CaseInsensitive))
            resultado = true;
    }
    if (Igual(Tabla, "ma_contactos_cuentas") || Igual(Tabla, "ma_cuentas_servicios"))
        resultado = true;
    if (!Igual(Tabla, "MA_CUENTAS") && !Igual(Tabla, "MA_CUENTASADIC"))
        return resultado;
    const QString checks = Cfg(QStringLiteral("GRP_CHECKS")).trimmed();
    if (checks.isEmpty())
        return resultado;
    if (gParametroAdicional == QLatin1String("1")) {
        if (checks.left(1) == QLatin1String("0"))
            return false;
    } else if (checks.mid(2, 1) == QLatin1String("0")) {
        return false;
    }
    return resultado;
}

ClavesTabla CamposClaveTabla(const QString &Tabla)
{
    ClavesTabla c;
    const QString nombre = SinMarca(Tabla);
    for (const Entrada &e : TablaClaves()) {
        bool es = false;
        for (const char *n : e.nombres)
            es = es || Igual(nombre, n);
        if (!es)
            continue;
        for (size_t i = 0; i < e.claves.size() && i < 8; ++i)
            c.Clave[i] = e.claves[i] == kFormada ? ClaveFormada(nombre) : QString::fromLatin1(e.claves[i]);
        return c;
    }
    PorPrefijo(nombre, c);
    return c;
}

void CamposClaveTabla(const QString &Tabla, QString &Clave1, QString &Clave2, QString &Clave3, QString &Clave4,
                      QString &Clave5, QString &Clave6, QString &Clave7, QString &Clave8)
{
    const ClavesTabla c = CamposClaveTabla(Tabla);
    QString *salida[] = {&Clave1, &Clave2, &Clave3, &Clave4, &Clave5, &Clave6, &Clave7, &Clave8};
    for (int i = 0; i < 8; ++i)
        *salida[i] = c.Clave[i];
}

QString VerificaCampos(const QString &Tabla, DB_Dll &Conexion, const QString &Excluir1, const QString &Excluir2,
                       const QString &Excluir3, const QString &Excluir4, bool ConCorchetes, QString &Tipos,
                       const QString &Excluir5)
{
    vb::Tail tail(QStringLiteral("VerificaCampos"), &TrataErrorTail);
    Tipos.clear();
    QString lista;
    ado::Recordset rs;
    const bool abierto = tail.step([&] {
        rs = Conexion.gCnn.OpenSchema(ado::adSchemaColumns,
                                      {QVariant(Conexion.gDBName), QVariant(), QVariant(Tabla), QVariant()});
    });
    if (!abierto)
        return QString();
    if (rs.IsNothing() || rs.State() != ado::adStateOpen)
        return QString();
    const QString *excluidos[] = {&Excluir3, &Excluir2, &Excluir1, &Excluir4, &Excluir5};
    for (; !rs.Eof(); rs.MoveNext()) {
        QString nombre;
        QString tipo;
        if (!tail.step([&] {
                nombre = util::UtilTexto::ValorCampo(rs.Fields(QStringLiteral("COLUMN_NAME"))).toString();
                tipo = util::UtilTexto::ValorCampo(rs.Fields(QStringLiteral("DATA_TYPE"))).toString();
            }))
            return QString();
        bool fuera = false;
        for (const QString *x : excluidos)
            fuera = fuera || nombre.compare(*x, Qt::CaseInsensitive) == 0;
        if (fuera)
            continue;
        const QString n = ConCorchetes ? QLatin1Char('[') + nombre + QLatin1Char(']') : nombre;
        lista = lista.trimmed().isEmpty() ? n : lista + QLatin1Char(',') + n;
        Tipos = Tipos.isEmpty() ? tipo : Tipos + QLatin1Char(',') + tipo;
    }
    rs.Close();
    return lista;
}

void ConectaBaseGrupo(QString &Servidor, QString &Base, QString &Usuario, const QString &Clave, bool RellenaDelGrupo)
{
    if (RellenaDelGrupo) {
        if (Servidor.isEmpty())
            Servidor = Cfg(QStringLiteral("GRP_Server"));
        if (Base.isEmpty())
            Base = Cfg(QStringLiteral("GRP_Base"));
        if (Usuario.isEmpty())
            Usuario = Cfg(QStringLiteral("GRP_User"));
    }
    DB_Dll &g = *gConexionGrupo;
    CierraParaReabrir(g);
    const qsizetype dosPuntos = Servidor.indexOf(QLatin1Char(':'));
    g.gServidor = dosPuntos >= 0 ? Servidor.left(dosPuntos) : Servidor;
    g.gDBName = Base;
    g.gUsuario = Usuario;
    g.gUserPassWord = Clave;
    // A copy's target is small: a damaged one is refused at this opening.
    g.gCnn.SetWholeFileCheck(true);
    g.OpenServerADODB(false, ado::adUseClient, QString(), true, true);
}
