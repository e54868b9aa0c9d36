#include "replication/ActualizaGEmpresas.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/GrabacionUnica.h"
#include "data/ScriptTransaccional.h"
#include "data/Sesion.h"
#include "data/VistasSeguridad.h"
#include "platform/ado/StatementPump.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "replication/ConexionRemota.h"
#include "replication/CopiasPendientes.h"
#include "replication/ModGruposEmp.h"
#include "replication/OcultaClaves.h"
#include "startup/Configuracion.h"
#include "startup/InicioAplicacion.h"
#include "startup/TrataError.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <deque>
#include <optional>
#include <vector>

namespace replicacion {

namespace {

std::function<void()> &cierreCartel()
{
    static std::function<void()> f;
    return f;
}

void CierraCartel()
{
    if (cierreCartel())
        cierreCartel()();
}

EsperaDeDestino &esperaDeDestino()
{
    static EsperaDeDestino f;
    return f;
}

// The wait of one target, or nothing when no window installed one.
std::shared_ptr<void> EsperaDe(const QString &destino)
{
    return esperaDeDestino() ? esperaDeDestino()(destino) : nullptr;
}

bool Igual(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

template <size_t N>
bool EnLista(const QString &nombre, const char *const (&lista)[N])
{
    for (const char *n : lista)
        if (Igual(nombre, n))
            return true;
    return false;
}

const char *const kArticulos[] = {"V_MA_ARTICULOS", "V_MA_INSUMOS", "S_TA_EQUIV", "V_MA_ARTCATREL"};
const char *const kPrecios[] = {"V_MA_PRECIOS", "V_MA_PRECIOSCAB", "V_MA_Precios_Borrador"};
const char *const kCuentas[] = {"MA_CUENTAS", "VT_CLIENTES", "VT_PROVEEDORES", "MA_CUENTASADIC", "MA_CLAVEPIN"};
const char *const kTablas[] = {
    "TA_CCOSTO", "TA_CONDIVA", "TA_CUENTASIVA", "TA_ESTADOS", "TA_MONEDAS", "TA_PAISES", "TA_TAREAS",
    "TA_TIPODOCUMENTO", "TA_TIPOVEHICULO", "TA_USUARIOS", "V_TA_BANCOS", "V_TA_CAJAS", "V_TA_CATEGORIA",
    "V_TA_COLORES", "V_TA_CPRA_VTA", "V_TA_CPRA_VTADIAS", "V_TA_DEPOSITO", "V_TA_FAMILIAS", "V_TA_INPUT_COMPRAS",
    "V_TA_INPUT_VENTAS", "V_TA_MOTIVOCPRA", "V_TA_MOTIVOVTA", "V_TA_MOTIVOSTOCK", "V_TA_PERCEPCION", "V_TA_ORIGEN",
    "V_TA_RUBROS", "V_TA_STATUS", "V_TA_TAREAS", "V_TA_TECNICOS", "V_TA_UNIDAD", "V_TA_UNIDADNEGOCIO",
    "V_TA_VENDEDORES"};

// Tables whose probe reads the table itself, not the user's security view.
const char *const kConMarca[] = {"MA_CUENTAS", "V_TA_DEPOSITO", "MV_ASIENTOS", "V_TA_FAMILIAS", "V_TA_CAJAS"};

// Columns that belong to each database and are never copied, by insert or
// by update.
const char *const kExcluidas[] = {"ID", "IMAGEN", "IMAGE", "TRANSMISION", "RECEPCION", "OBSERVACIONES",
                                  "DescripcionAdicional"};

bool Excluida(const QString &columna)
{
    return EnLista(columna, kExcluidas);
}

bool EsBinario(int tipo)
{
    return tipo == ado::adBinary || tipo == ado::adVarBinary || tipo == ado::adLongVarBinary;
}

bool EsNulo(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool EsNumeroVariant(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::Long:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A number unquoted with "." as decimal separator, whatever the machine's
// regional settings.
QString LiteralNumero(const QVariant &v, bool entero)
{
    if (v.metaType() == QMetaType::fromType<vb::Moneda>())
        return data::DialectoSql::LiteralNumero(v.value<vb::Moneda>().toDouble());
    if (EsNumeroVariant(v)) {
        if (entero || v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int)
            return QString::number(v.toLongLong());
        return data::DialectoSql::LiteralNumero(v.toDouble());
    }
    const QString t = v.toString().trimmed();
    static const QRegularExpression limpio(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    if (limpio.match(t).hasMatch())
        return t;
    return data::DialectoSql::LiteralNumero(util::UtilTexto::TextoANumero(t));
}

// Whether a point of sale that did not open refused as a damaged file
// rather than as one that does not answer (missing, down). The engine's
// numbers as SQL Server's: 824 a damaged file, 5172 no database at all.
bool ArchivoDanado(const ado::Errors &errores)
{
    for (long i = 0; i < errores.Count(); ++i) {
        const long nativo = errores.Item(i).NativeError();
        if (nativo == 824 || nativo == 5172)
            return true;
    }
    return false;
}

} // namespace

// The literal of a value by the type of its column, for the target's engine.
QString LiteralDeCampo(const QVariant &v, int tipo, const data::DialectoSql &dialecto)
{
    if (EsNulo(v))
        return QStringLiteral("NULL");
    switch (tipo) {
    case ado::adSmallInt: case ado::adInteger: case ado::adTinyInt: case ado::adUnsignedTinyInt: case 18: case 19:
    case ado::adBigInt: case 21:
        return LiteralNumero(v, true);
    case ado::adSingle: case ado::adDouble: case ado::adCurrency: case ado::adDecimal: case ado::adNumeric: case 139:
        return LiteralNumero(v, false);
    case ado::adBoolean: {
        if (v.metaType().id() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        if (EsNumeroVariant(v))
            return v.toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0");
        const QString t = data::TextoCampo(v);
        return t.isEmpty() || !data::EsVerdadero(t, true) ? QStringLiteral("0") : QStringLiteral("1");
    }
    case ado::adDate: case ado::adDBDate: case ado::adDBTime: case ado::adDBTimeStamp: case 64: {
        const int id = v.metaType().id();
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return dialecto.LiteralFecha(v.toDateTime());
        if (auto d = data::LeeFechaEstricta(v.toString()))
            return dialecto.LiteralFecha(*d);
        return data::DialectoSql::LiteralTexto(v.toString());
    }
    default:
        return data::DialectoSql::LiteralTexto(data::TextoCampo(v));
    }
}

ClaseTabla ClaseDe(const QString &Tabla)
{
    if (EnLista(Tabla, kArticulos))
        return ClaseTabla::Articulos;
    if (EnLista(Tabla, kPrecios))
        return ClaseTabla::Precios;
    if (EnLista(Tabla, kCuentas))
        return ClaseTabla::Cuentas;
    if (EnLista(Tabla, kTablas))
        return ClaseTabla::Tablas;
    if (Igual(Tabla, "TA_CONFIGURACION"))
        return ClaseTabla::Configuracion;
    return ClaseTabla::Ninguna;
}

namespace {

// The machine a server text reaches: no protocol, no port, no letter case,
// the local machine's names as one; a named instance stays apart.
QString MaquinaDe(const QString &servidor)
{
    const QString s = NombreServidor(servidor.trimmed()).trimmed().toLower();
    const qsizetype barra = s.indexOf(QLatin1Char('\\'));
    QString maquina = barra >= 0 ? s.left(barra) : s;
    const QString instancia = barra >= 0 ? s.mid(barra) : QString();
    static const QStringList locales{QString(), QStringLiteral("."), QStringLiteral("(local)"), QStringLiteral("local"),
                                     QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    if (locales.contains(maquina) || maquina == QSysInfo::machineHostName().toLower())
        maquina = QStringLiteral("(local)");
    return maquina + instancia;
}

// The main database's own engine serves every database by its name alone.
bool UnMotorPorNombre()
{
    return gConexion->Dialecto().motor() == data::DialectoSql::Motor::Embebido;
}

bool EsLaPrincipal(const QString &servidor, const QString &base)
{
    return MismaBase(servidor, base, gConexion->gServidor, gConexion->gDBName, UnMotorPorNombre());
}

} // namespace

bool MismaBase(const QString &servidor, const QString &base, const QString &servidorPrincipal,
               const QString &basePrincipal, bool soloNombre)
{
    if (base.trimmed().isEmpty() || base.trimmed().compare(basePrincipal.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    return soloNombre || MaquinaDe(servidor) == MaquinaDe(servidorPrincipal);
}

QString Seleccion(const QString &Tabla, const QString Valores[6], const QString &Where, bool *valida)
{
    const ClavesTabla claves = CamposClaveTabla(Tabla);
    if (valida)
        *valida = true;
    QString w;
    if (!Where.trimmed().isEmpty())
        w = Where.contains(QLatin1String("WHERE "), Qt::CaseInsensitive) ? Where : QStringLiteral(" WHERE ") + Where;
    for (int i = 0; i < 6; ++i) {
        if (Valores[i].isEmpty())
            continue;
        if (claves.Clave[i].isEmpty() && valida)
            *valida = false;
        w += (w.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + claves.Clave[i]
            + QStringLiteral(" = ") + Valores[i];
    }
    return w;
}

void EstableceCierreCartel(std::function<void()> f)
{
    cierreCartel() = std::move(f);
}

EsperaPorDestino::EsperaPorDestino(EsperaDeDestino crea) : anterior_(std::move(esperaDeDestino()))
{
    esperaDeDestino() = std::move(crea);
}

EsperaPorDestino::~EsperaPorDestino() { esperaDeDestino() = std::move(anterior_); }

namespace {

struct Cambio {
    QString tabla;
    long operacion = 0;
    QString valores[6];
    QString where;
    // Its record on disk, when the caller registered it (else null).
    std::shared_ptr<CopiaPendiente> registro;
};

struct PuntoVenta {
    QString codigo, descripcion, server, dbname, usuario, password;
    bool excepto[4] = {false, false, false, false}; // articles, prices, accounts, tables
    bool conectado = false;  // CONECTADO as read (a Null is not)
    bool pendArticulos = false, pendPrecios = false;
};

// One call: the walk over the points of sale, then the company group.
class Replicacion {
public:
    explicit Replicacion(const Cambio &c) : c_(c) {}
    ResultadoReplicacion Corre();
    // A change a run that ended left owed (its record): the points of sale
    // it did not reach are flagged pending, the company group is given the
    // copy again. Named in the texts for the operator's box. False when the
    // record named no change the main database holds: it is dropped, and
    // nobody flagged or told.
    bool Retoma(QStringList &marcados, QStringList &quedan);

private:
    bool Recibe(const PuntoVenta &p) const;
    // Checks one point of sale and writes the change there; false when the
    // operator ended the routine.
    bool Punto(const PuntoVenta &p);
    // leida: false when the table could not be read (whole).
    std::vector<PuntoVenta> PuntosDeVenta(bool &leida);
    // The walk could not be read: no point of sale gets the change.
    void PierdenTodos();
    // True when the target holds the change whole (or had none to receive);
    // false when it was left as it was.
    bool Destino(const QString &mascara, QString servidor, QString base, QString usuario, QString clave,
                 bool esGrupo);
    bool Copia(const QString &mascara);
    bool Borra(const QString &mascara);
    bool Inserta(const ado::Recordset &origen);
    bool ActualizaFila(const ado::Recordset &origen, const ado::Recordset &destino, const QString &condicion);
    // After a statement on the target: false (with the messages) when it failed.
    bool EscrituraFallida(const QString &sql, bool conRegistro);
    QString CondicionFila(const ado::Recordset &origen, bool &conClaves) const;
    // A point of sale that did not receive the change: its pending flag of
    // the table's class is set, and it is named at the end (aviso). True
    // when it is flagged (or already was).
    // motivo: why, for the closing box ("su base de datos es de solo lectura").
    bool Pierde(const PuntoVenta &p, bool aviso, const QString &motivo = QString());
    // The operator's Cancelar on the wait for a point of sale another
    // program held: it misses the change as one that is down, and the
    // closing box says the operator cancelled it.
    void Cancelada(const PuntoVenta &p);
    // The wait for a target was cancelled since the count was read.
    static bool CanceladaDesde(long long detenidas) { return ado::StatementsStopped() != detenidas; }
    // The company group's part of the walk: true when it holds the change
    // or none was due to it.
    bool AlGrupo();
    // A target done for the record (it holds the change or was flagged);
    // Queda: one that is still owed, so the record stays for the next start.
    void Resuelto(const QString &destino)
    {
        if (c_.registro && !c_.registro->Anota(destino))
            quedan_ = true;
    }
    void Queda() { quedan_ = true; }
    // The walk ended: with nothing owed the record goes; else it says why
    // it stays, so the next start does not take this run for one that
    // ended on the way.
    void CierraRegistro()
    {
        if (!c_.registro)
            return;
        if (!quedan_)
            c_.registro->Termina();
        else
            c_.registro->AnotaFinal(cancelada_ ? CopiaPendiente::Final::Cancelada : CopiaPendiente::Final::Fallida);
    }
    void AvisaPerdidos();
    bool HayCambio() const { return c_.operacion >= 1 && c_.operacion <= 3; }

    static bool Permite(const QString &mascara, int i) { return mascara.mid(i, 1) == QLatin1String("1"); }

    Cambio c_;
    ClavesTabla claves_;
    QString w_;
    QString claveDestino_;  // the password of the target in use, kept out of every report
    QString claveCheck_;
    std::vector<QString> columnas_;  // the target's copied columns that the main database also has
    ResultadoReplicacion resultado_;
    QStringList avisar_;
    bool avisado_ = false;  // the target's failure has been told in a box
    bool soloLectura_ = false; // the target refused a write: its file can only be read
    bool quedan_ = false;   // a target is still owed the change
    bool cancelada_ = false; // the operator gave a target's copy up (or the walk)
    bool destinoCancelado_ = false; // the last Destino's wait was cancelled
    vb::Tail tail_{QStringLiteral("ActualizaGEmpresas"), [this](const vb::ErrorVB &e, const QString &r) {
                       return TrataError(OcultaClaves(e, {claveDestino_, claveCheck_}), std::nullopt, r);
                   }};
};

bool Replicacion::Recibe(const PuntoVenta &p) const
{
    switch (ClaseDe(c_.tabla)) {
    case ClaseTabla::Ninguna:
        return false;
    case ClaseTabla::Configuracion:
        return true;
    case ClaseTabla::Articulos:
        return !p.excepto[0];
    case ClaseTabla::Precios:
        return !p.excepto[1];
    case ClaseTabla::Cuentas:
        return !p.excepto[2];
    case ClaseTabla::Tablas:
        return !p.excepto[3];
    }
    return false;
}

std::vector<PuntoVenta> Replicacion::PuntosDeVenta(bool &leida)
{
    leida = false;
    std::vector<PuntoVenta> puntos;
    ado::Recordset rs;
    gConexion->AbrirRecordset(
        QStringLiteral("SELECT * FROM V_TA_TPV  with(nolock)  WHERE INTERNET = 0 AND BAJA = 0 ORDER BY CODIGO "), rs,
        ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    if (rs.State() != ado::adStateOpen)
        return puntos;  // the data layer has told the operator
    auto texto = [&](const char *campo) {
        return util::UtilTexto::ValorCampo(rs.Fields(QLatin1String(campo))).toString();
    };
    auto verdadero = [&](const char *campo) {
        const QVariant v = rs.Fields(QLatin1String(campo)).Value();
        return !EsNulo(v) && data::EsVerdadero(data::TextoCampo(v), false);
    };
    for (; !rs.Eof(); rs.MoveNext()) {
        PuntoVenta p;
        if (!tail_.step([&] {
                p.codigo = texto("Codigo");
                p.descripcion = texto("Descripcion");
                p.server = texto("Server");
                p.dbname = texto("Dbname");
                p.usuario = texto("Usuario");
                p.password = texto("Password");
                p.excepto[0] = verdadero("OL_ExceptoArticulos");
                p.excepto[1] = verdadero("OL_ExceptoPrecios");
                p.excepto[2] = verdadero("OL_ExceptoCuentas");
                p.excepto[3] = verdadero("OL_ExceptoTablas");
                p.conectado = verdadero("CONECTADO");
                p.pendArticulos = verdadero("PEND_ARTICULOS");
                p.pendPrecios = verdadero("PEND_PRECIOS");
                puntos.push_back(p);
            })) {
            gConexion->CierraRecordset(rs);
            return puntos;
        }
    }
    leida = true;
    gConexion->CierraRecordset(rs);
    return puntos;
}

void Replicacion::PierdenTodos()
{
    if (!HayCambio())
        return;
    // Read again (the link may be back) only to flag and name them.
    bool leida = false;
    const std::vector<PuntoVenta> puntos = PuntosDeVenta(leida);
    if (leida) {
        for (const PuntoVenta &p : puntos)
            if (Recibe(p))
                Pierde(p, true);
        AvisaPerdidos();
        return;
    }
    const ClaseTabla clase = ClaseDe(c_.tabla);
    bool marcados = false;
    if (clase == ClaseTabla::Articulos || clase == ClaseTabla::Precios) {
        const QString clase_ = clase == ClaseTabla::Articulos ? QStringLiteral("Articulos") : QStringLiteral("Precios");
        vb::Tail::Skipping().step([&] {
            gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_TPV SET PEND_") + clase_
                                          + QStringLiteral(" = 1 WHERE INTERNET = 0 AND BAJA = 0 AND ISNULL(OL_Excepto")
                                          + clase_ + QStringLiteral(", 0) = 0"));
            marcados = gConexion->gCnn.Errors().Count() == 0;
            gConexion->gCnn.Errors().Clear();
        });
    }
    if (marcados)
        Resuelto(CopiaPendiente::TodosLosPuntos());
    else
        Queda();
    resultado_.puntosPendientes << QStringLiteral("*");
    CierraCartel();
    ui::MsgBox(QStringLiteral("No se pudo leer la tabla de puntos de venta: ningún Punto de ventas recibió el cambio."),
               vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
}

bool Replicacion::Pierde(const PuntoVenta &p, bool aviso, const QString &motivo)
{
    if (!HayCambio())
        return true;
    resultado_.puntosPendientes << p.descripcion;
    if (aviso)
        avisar_ << QStringLiteral("No se pudo actualizar el Punto de ventas ")
                + (motivo.isEmpty() ? p.descripcion : p.descripcion + QStringLiteral(": ") + motivo);
    const ClaseTabla clase = ClaseDe(c_.tabla);
    QString columna;
    if (clase == ClaseTabla::Articulos)
        columna = p.pendArticulos ? QString() : QStringLiteral("PEND_ARTICULOS");
    else if (clase == ClaseTabla::Precios)
        columna = p.pendPrecios ? QString() : QStringLiteral("PEND_PRECIOS");
    else {
        // No flag for its class: only a copy made again can bring it.
        Queda();
        return false;
    }
    bool marcado = columna.isEmpty();
    // Only ever set here; the suite's article program clears it once the
    // point of sale has caught up.
    if (!marcado)
        vb::Tail::Skipping().step([&] {
            gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE V_TA_TPV SET ") + columna
                                          + QStringLiteral(" = 1 WHERE CODIGO = ") + data::DialectoSql::LiteralTexto(p.codigo));
            marcado = gConexion->gCnn.Errors().Count() == 0;
            gConexion->gCnn.Errors().Clear();
        });
    if (marcado)
        Resuelto(CopiaPendiente::Punto(p.codigo));
    else
        Queda();
    return marcado;
}

void Replicacion::AvisaPerdidos()
{
    if (avisar_.isEmpty())
        return;
    CierraCartel();
    QString texto;
    for (const QString &linea : std::as_const(avisar_))
        texto += linea + vb::vbCrLf;
    texto += QStringLiteral("El cambio queda pendiente para ")
        + (avisar_.size() == 1 ? QStringLiteral("ese punto de ventas.") : QStringLiteral("esos puntos de ventas."));
    avisar_.clear();
    ui::MsgBox(texto, vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
}

void Replicacion::Cancelada(const PuntoVenta &p)
{
    cancelada_ = true;
    if (!HayCambio()) {
        // Only checked: nothing stays pending.
        CierraCartel();
        ui::MsgBox(QStringLiteral("El operador canceló la conexión al Punto de ventas ") + p.descripcion
                       + QStringLiteral(" mientras otro programa tenía bloqueada su base de datos."),
                   vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
        return;
    }
    avisar_ << QStringLiteral("El operador canceló la copia al Punto de ventas ") + p.descripcion
            + QStringLiteral(" mientras otro programa tenía bloqueada su base de datos.");
    Pierde(p, false);
}

bool Replicacion::Punto(const PuntoVenta &p)
{
    claveCheck_ = p.password;
    bool responde = false;
    // Each wait ends with its step: the flag on the main database is
    // written after it, whatever the operator cancelled.
    const QString destino = QStringLiteral("al Punto de ventas ") + p.descripcion.trimmed();
    const long long detenidas = ado::StatementsStopped();
    if (!tail_.step([&] {
            const std::shared_ptr<void> espera = EsperaDe(destino);
            responde = ConexionBaseRemota(p.server, p.dbname, p.usuario, p.password, p.codigo, QString(),
                                          std::optional<bool>(p.conectado));
        })) {
        Pierde(p, true);
        return false;
    }
    if (!responde && CanceladaDesde(detenidas)) {
        // It answered: another program held it and the operator stopped
        // waiting. No connection failed.
        Cancelada(p);
        return true;
    }
    if (!responde) {
        // A file that opened as damaged is no connection that failed.
        const QString texto = !ArchivoDanado(gConexionRemota->gCnn.Errors())
            ? QStringLiteral("No se pudo conectar al Punto de ventas ") + p.descripcion
            : QStringLiteral("No se pudo actualizar el Punto de ventas ") + p.descripcion
                + QStringLiteral(": el archivo de su base de datos está dañado.") + vb::vbCrLf
                + QStringLiteral("Hay que reemplazarlo por una copia sana")
                + (HayCambio() ? QStringLiteral("; el cambio queda pendiente para ese punto de ventas.")
                               : QStringLiteral("."));
        ui::MsgBox(texto, vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
        Pierde(p, false);
        return true;
    }
    bool escrito = false;
    soloLectura_ = false;
    const bool sigue = tail_.step([&] {
        DB_Dll &r = *gConexionRemota;
        if (r.gCnn.State() == ado::adStateOpen)
            r.gCnn.Close();
        r.gOpenFlag = false;
    }) && tail_.step([&] {
        const std::shared_ptr<void> espera = EsperaDe(destino);
        escrito = Destino(QStringLiteral("111"), NombreServidor(p.server.trimmed()), p.dbname, p.usuario, p.password,
                          false);
    });
    if (!escrito && CanceladaDesde(detenidas))
        Cancelada(p);
    else if (!escrito)
        Pierde(p, true, soloLectura_ ? QStringLiteral("su base de datos es de solo lectura") : QString());
    else
        Resuelto(CopiaPendiente::Punto(p.codigo));
    return sigue;
}

ResultadoReplicacion Replicacion::Corre()
{
    c_.tabla = data::QuitaMarcasAdmin(c_.tabla);
    claves_ = CamposClaveTabla(c_.tabla);
    bool valida = true;
    w_ = Seleccion(c_.tabla, c_.valores, c_.where, &valida);
    // Without a selection every row of every target would be written.
    if (w_.trimmed().isEmpty() || !valida) {
        CierraRegistro();
        return resultado_;
    }

    bool leida = false;
    const std::vector<PuntoVenta> puntos = PuntosDeVenta(leida);
    if (tail_.left()) {
        // The operator ended the routine at a failed read.
        Queda();
        cancelada_ = true;
        CierraRegistro();
        return resultado_;
    }
    if (!leida)
        PierdenTodos();
    for (std::size_t i = 0; i < puntos.size(); ++i) {
        const PuntoVenta &p = puntos[i];
        if (!Recibe(p))
            continue;
        if (p.server.trimmed().isEmpty()) {
            // Never taken for the statistics server or the company group.
            ui::MsgBox(QStringLiteral("No se pudo conectar al Punto de ventas ") + p.descripcion + vb::vbCrLf
                           + QStringLiteral("El punto de ventas no tiene servidor asignado"),
                       vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
            Pierde(p, false);
            continue;
        }
        if (EsLaPrincipal(p.server, p.dbname)) {
            // Its deletes and updates would land on the main rows themselves.
            ui::MsgBox(QStringLiteral("No se replica al Punto de ventas ") + p.descripcion + vb::vbCrLf
                           + QStringLiteral("Su base de datos ") + p.dbname.trimmed()
                           + QStringLiteral(" es la base de datos principal: corrija su servidor o su base en los "
                                            "puntos de venta."),
                       vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
            Pierde(p, false);
            continue;
        }
        if (!Punto(p)) {
            // The operator ended the routine: the points of sale not reached
            // miss the change too, and so does the group (the record keeps it).
            for (std::size_t j = i + 1; j < puntos.size(); ++j)
                if (Recibe(puntos[j]))
                    Pierde(puntos[j], true);
            AvisaPerdidos();
            Queda();
            cancelada_ = true;
            CierraRegistro();
            return resultado_;
        }
    }
    AvisaPerdidos();
    if (AlGrupo())
        Resuelto(CopiaPendiente::Grupo());
    else
        Queda();
    CierraRegistro();
    return resultado_;
}

bool Replicacion::AlGrupo()
{
    bool alGrupo = false, leida = true;
    if (!tail_.step([&] { alGrupo = ReplicaTablaGrupo(c_.tabla, &leida); }))
        return false;
    // Its settings not read, the group may have been due the change: it
    // stays owed (the data layer told the failed read).
    if (!leida) {
        resultado_.grupoPendiente = HayCambio();
        return !HayCambio();
    }
    if (alGrupo) {
        bool escrito = false;
        QString servidor, base;
        if (tail_.step([&] {
                servidor = Cfg(QStringLiteral("GRP_Server"));
                base = Cfg(QStringLiteral("GRP_Base"));
            })) {
            if (EsLaPrincipal(servidor, base)) {
                CierraCartel();
                ui::MsgBox(QStringLiteral("No se replica a la base de datos del grupo de empresas ") + base.trimmed()
                               + vb::vbCrLf
                               + QStringLiteral("Es la base de datos principal: corrija GRP_Server o GRP_Base en la "
                                                "configuracion."),
                           vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
            } else {
                tail_.step([&] {
                    const QString tipos = Cfg(QStringLiteral("GRP_Tipos")), usuario = Cfg(QStringLiteral("GRP_User")),
                                  clave = Cfg(QStringLiteral("GRP_Password"));
                    const std::shared_ptr<void> espera =
                        EsperaDe(QStringLiteral("a la base de datos del grupo de empresas"));
                    escrito = Destino(tipos, servidor, base, usuario, clave, true);
                });
                if (!escrito && destinoCancelado_ && HayCambio()) {
                    cancelada_ = true;
                    CierraCartel();
                    ui::MsgBox(QStringLiteral("El operador canceló la copia a la base de datos del grupo de empresas ")
                                   + base.trimmed()
                                   + QStringLiteral(" mientras otro programa la tenía bloqueada.") + vb::vbCrLf
                                   + (c_.registro ? QStringLiteral("El cambio queda pendiente para el grupo de empresas: "
                                                                   "se copiará al iniciar el programa nuevamente.")
                                                  : QStringLiteral("El grupo de empresas no recibió el cambio.")),
                               vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
                }
            }
        }
        resultado_.grupoPendiente = !escrito && HayCambio();
        return !resultado_.grupoPendiente;
    }
    return true;
}

bool Replicacion::Retoma(QStringList &marcados, QStringList &quedan)
{
    c_.tabla = data::QuitaMarcasAdmin(c_.tabla);
    claves_ = CamposClaveTabla(c_.tabla);
    bool valida = true;
    w_ = Seleccion(c_.tabla, c_.valores, c_.where, &valida);
    if (w_.trimmed().isEmpty() || !valida || !HayCambio()) {
        c_.registro->Termina();
        return false;
    }
    auto noLeido = [&] {
        Queda();
        quedan << QStringLiteral("el cambio de ") + c_.tabla + QLatin1Char(' ') + c_.valores[0].trimmed()
                + QStringLiteral(" (no se pudo leer en la base de datos principal)");
        return true;
    };
    if (c_.registro->TieneMarca()) {
        // Only the change's COMMIT leaves its mark: without it the change
        // was never stored. What became of the rows since does not matter.
        const std::optional<bool> guardada = c_.registro->MarcaGuardada();
        if (!guardada)
            return noLeido();
        if (!*guardada) {
            c_.registro->Termina();
            return false;
        }
    } else if (!c_.registro->Huella().isEmpty()) {
        // A record written before records held a mark: the rows as its
        // transaction left them mean it was stored. Other rows may be a
        // later change by anyone, so it is carried out all the same, unless
        // the main database holds none of its rows (nothing to copy: a new
        // article never stored).
        const QString ahora = CopiaPendiente::HuellaDe(c_.tabla, c_.registro->Valores(), c_.where);
        if (ahora.isEmpty())
            return noLeido();
        if (ahora != c_.registro->Huella() && ahora.startsWith(QLatin1String("0:"))) {
            c_.registro->Termina();
            return false;
        }
    }
    c_.registro->Guardada();
    if (!c_.registro->Hecho(CopiaPendiente::TodosLosPuntos())) {
        bool leida = false;
        const std::vector<PuntoVenta> puntos = PuntosDeVenta(leida);
        if (!leida) {
            Queda();
            quedan << QStringLiteral("los puntos de venta (no se pudo leer su tabla)");
        }
        for (const PuntoVenta &p : puntos) {
            if (!Recibe(p) || c_.registro->Hecho(CopiaPendiente::Punto(p.codigo)))
                continue;
            const ClaseTabla clase = ClaseDe(c_.tabla);
            if (clase == ClaseTabla::Articulos || clase == ClaseTabla::Precios) {
                // Flagged, not copied: the suite's article program brings it,
                // and a start does not wait on points of sale that may be down.
                (Pierde(p, false) ? marcados : quedan) << p.descripcion;
                continue;
            }
            if (p.server.trimmed().isEmpty() || EsLaPrincipal(p.server, p.dbname))
                continue;
            Punto(p);
            if (!c_.registro->Hecho(CopiaPendiente::Punto(p.codigo)))
                quedan << p.descripcion;
        }
    }
    if (!c_.registro->Hecho(CopiaPendiente::Grupo())) {
        if (AlGrupo())
            Resuelto(CopiaPendiente::Grupo());
        else {
            Queda();
            quedan << QStringLiteral("la base de datos del grupo de empresas");
        }
    }
    CierraRegistro();
    return true;
}

bool Replicacion::Destino(const QString &mascara, QString servidor, QString base, QString usuario, QString clave,
                          bool esGrupo)
{
    servidor = servidor.trimmed();
    base = base.trimmed();
    usuario = usuario.trimmed();
    clave = clave.trimmed();
    claveDestino_ = clave;
    columnas_.clear();
    avisado_ = false;
    destinoCancelado_ = false;
    const long long detenidas = ado::StatementsStopped();
    ConectaBaseGrupo(servidor, base, usuario, clave, esGrupo);
    // A target that did not open was told by the connection box; nothing
    // can be read or written there.
    DB_Dll &g = *gConexionGrupo;
    if (!g.gOpenFlag) {
        avisado_ = true;
        destinoCancelado_ = HayCambio() && CanceladaDesde(detenidas);
        return !HayCambio();
    }
    QString tipos;
    const QString lista = VerificaCampos(c_.tabla, g, QStringLiteral("ID"), QStringLiteral("IMAGEN"),
                                         QStringLiteral("TRANSMISION"), QStringLiteral("RECEPCION"), false, tipos,
                                         QStringLiteral("OBSERVACIONES"));
    const QStringList nombres = lista.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList numeros = tipos.split(QLatin1Char(','));
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        const int tipo = i < numeros.size() ? numeros[i].toInt() : 0;
        if (!Excluida(nombres[i]) && !EsBinario(tipo))
            columnas_.push_back(nombres[i]);
    }
    if (!HayCambio())
        return true;
    // A target without the table (or whose columns could not be read)
    // cannot take a copy.
    bool ok = false;
    if (c_.operacion == 3 || !columnas_.empty()) {
        // The target takes the whole change or nothing of it: a failed
        // statement or read, or a reconnection (which loses the
        // transaction), rolls every row of this target back. A failed
        // step's report is shown after that; its Retry copies again.
        for (bool otraVez = true; otraVez;) {
            data::GrabacionUnica grabacion(g);
            // A start given up (the operator's Cancelar while another
            // program held the target) writes nothing there.
            if (grabacion.Fallo() || !(c_.operacion == 3 ? Borra(mascara) : Copia(mascara)))
                grabacion.Cancela();
            ok = grabacion.Termina();
            otraVez = !ok && grabacion.ReintentoPedido() && g.gOpenFlag;
        }
    }
    // The operator's Cancelar is told by the caller, as no failure.
    destinoCancelado_ = !ok && CanceladaDesde(detenidas);
    // A point of sale is named at the end; the group's failure that no box
    // told yet (the commit, a target without the table) is told here.
    if (!ok && esGrupo && !avisado_ && !destinoCancelado_) {
        CierraCartel();
        ui::MsgBox(QStringLiteral("No se pudo actualizar la base de datos ") + g.gDBName + QStringLiteral(" Server: ")
                       + g.gServidor,
                   vb::vbOKOnly | vb::vbCritical, QStringLiteral("Atención"));
    }
    return ok;
}

QString Replicacion::CondicionFila(const ado::Recordset &origen, bool &conClaves) const
{
    conClaves = false;
    QString w;
    const ado::Fields f = origen.Fields();
    const data::DialectoSql &d = gConexionGrupo->Dialecto();
    for (int i = 0; i < 6; ++i) {
        const QString &k = claves_.Clave[i];
        if (k.isEmpty())
            continue;
        const int idx = f.IndexOf(DB_Dll::StripBrackets(k));
        if (idx < 0 || EsBinario(f.Item(idx).Type()))
            return QString();
        const QVariant v = f.Item(idx).Value();
        w += (w.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + k
            + (EsNulo(v) ? QStringLiteral(" IS NULL") : QStringLiteral(" = ") + LiteralDeCampo(v, f.Item(idx).Type(), d));
    }
    conClaves = !w.isEmpty();
    return w;
}

bool Replicacion::Copia(const QString &mascara)
{
    if (!Permite(mascara, 0) && !Permite(mascara, 1))
        return true;
    ado::Recordset origen;
    gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM [") + gConexion->gDBName + QStringLiteral("].DBO.")
                                  + c_.tabla + w_,
                              origen, ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    if (origen.State() != ado::adStateOpen) {
        avisado_ = true;  // by the data layer
        return false;
    }
    // Only the columns both databases have are copied.
    std::vector<QString> comunes;
    for (const QString &c : columnas_) {
        const int idx = origen.Fields().IndexOf(c);
        if (idx >= 0 && !EsBinario(origen.Fields().Item(idx).Type()))
            comunes.push_back(c);
    }
    columnas_ = comunes;

    const QString tabla = (EnLista(c_.tabla, kConMarca) ? QStringLiteral("@admin_") : QString()) + c_.tabla;
    auto sonda = [&](const QString &condicion, ado::Recordset &rs) {
        gConexionGrupo->AbrirRecordset(QStringLiteral("SELECT * FROM ") + tabla + condicion, rs,
                                       ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1,
                                       true);
        return rs.State() == ado::adStateOpen;
    };

    bool ok = true;
    bool conClaves = false;
    if (!origen.Eof())
        CondicionFila(origen, conClaves);
    if (!conClaves) {
        // Rows without usable keys are told apart by the selection alone.
        ado::Recordset destino;
        if (!origen.Eof()) {
            if (!sonda(w_, destino)) {
                ok = false;
                avisado_ = true;
            } else if (destino.Eof()) {
                for (; Permite(mascara, 0) && !origen.Eof(); origen.MoveNext()) {
                    vb::DoEvents();
                    if (!Inserta(origen)) {
                        ok = false;
                        break;
                    }
                }
            } else if (Permite(mascara, 1)) {
                ok = ActualizaFila(origen, destino, w_);
            }
            gConexionGrupo->CierraRecordset(destino);
        }
        gConexion->CierraRecordset(origen);
        return ok;
    }
    for (; !origen.Eof(); origen.MoveNext()) {
        vb::DoEvents();
        bool conClave = false;
        const QString condicion = CondicionFila(origen, conClave);
        ado::Recordset destino;
        if (!sonda(condicion, destino)) {
            ok = false;
            avisado_ = true;
            break;
        }
        if (destino.Eof()) {
            if (Permite(mascara, 0))
                ok = Inserta(origen);
        } else if (Permite(mascara, 1)) {
            ok = ActualizaFila(origen, destino, condicion);
        }
        gConexionGrupo->CierraRecordset(destino);
        if (!ok)
            break;
    }
    gConexion->CierraRecordset(origen);
    return ok;
}

bool Replicacion::Inserta(const ado::Recordset &origen)
{
    if (columnas_.empty())
        return true;
    const data::DialectoSql &d = gConexionGrupo->Dialecto();
    QStringList valores;
    for (const QString &c : columnas_) {
        const ado::Field f = origen.Fields(c);
        valores << LiteralDeCampo(f.Value(), f.Type(), d);
    }
    QStringList nombres;
    for (const QString &c : columnas_)
        nombres << c;
    const QString sql = QStringLiteral("INSERT INTO ") + c_.tabla + QLatin1Char('(') + nombres.join(QLatin1Char(','))
        + QStringLiteral(") ") + QStringLiteral(" VALUES (") + valores.join(QLatin1Char(',')) + QLatin1Char(')');
    gConexionGrupo->EjecutaConsultaSQL(sql);
    return !EscrituraFallida(sql, false);
}

bool Replicacion::ActualizaFila(const ado::Recordset &origen, const ado::Recordset &destino, const QString &condicion)
{
    const data::DialectoSql &d = gConexionGrupo->Dialecto();
    const ado::Fields fd = destino.Fields();
    const ado::Fields fo = origen.Fields();
    QStringList cambios;
    for (long i = 0; i < fd.Count(); ++i) {
        const ado::Field t = fd.Item(i);
        const QString nombre = t.Name();
        if (Excluida(nombre) || EsBinario(t.Type()))
            continue;
        const int idx = fo.IndexOf(nombre);
        if (idx < 0 || EsBinario(fo.Item(idx).Type()))
            continue;
        const ado::Field s = fo.Item(idx);
        const QVariant vt = t.Value(), vs = s.Value();
        // Exact: a change of letter case or from a value to Null is a change.
        const bool iguales = EsNulo(vt) || EsNulo(vs) ? EsNulo(vt) == EsNulo(vs)
                                                      : data::TextoCampo(vt) == data::TextoCampo(vs);
        if (iguales)
            continue;
        cambios << nombre + QLatin1Char('=') + LiteralDeCampo(vs, s.Type(), d);
    }
    if (cambios.isEmpty())
        return true;
    const QString sql = QStringLiteral("UPDATE ") + c_.tabla + QStringLiteral(" SET ") + cambios.join(QStringLiteral("  , "))
        + condicion;
    gConexionGrupo->EjecutaConsultaSQL(sql);
    return !EscrituraFallida(sql, true);
}

bool Replicacion::Borra(const QString &mascara)
{
    if (!Permite(mascara, 2))
        return true;
    const QString sql = QStringLiteral("DELETE ") + c_.tabla + w_;
    gConexionGrupo->EjecutaConsultaSQL(sql);
    return !EscrituraFallida(sql, true);
}

bool Replicacion::EscrituraFallida(const QString &sql, bool conRegistro)
{
    DB_Dll &g = *gConexionGrupo;
    const ado::Errors &errores = g.gCnn.Errors();
    if (errores.Count() == 0)
        return false;
    avisado_ = true;
    if (errores(0).Number() == ado::kOperationCanceled) {
        // The operator's Cancelar on the wait: told once the target is given up.
        g.gCnn.Errors().Clear();
        return true;
    }
    const QString descripcion = OcultaClaves(errores(0).Description(), {claveDestino_, claveCheck_});
    const long nativo = errores(0).NativeError();
    soloLectura_ = soloLectura_ || nativo == 3906;
    g.gCnn.Errors().Clear();
    CierraCartel();
    if (!conRegistro) {
        ui::MsgBox(QStringLiteral("Error en base de datos ") + descripcion, vb::vbOKOnly | vb::vbInformation,
                   QStringLiteral("Atencion"));
        return true;
    }
    GrabaErrorAux(sql, data::NombreEjecutable() + QLatin1Char('/') + g.gServidor, nativo, descripcion);
    ui::MsgBox(descripcion + vb::vbCrLf + QStringLiteral("No se pudo actualizar la base de datos ") + g.gDBName
                   + QStringLiteral(" Server: ") + g.gServidor,
               vb::vbOKOnly | vb::vbCritical, QStringLiteral("Atención"));
    return true;
}

// Calls made while one runs wait here and run after it, in order.
bool gEnCurso = false;
std::deque<Cambio> &pendientes()
{
    static std::deque<Cambio> p;
    return p;
}

struct EnCurso {
    EnCurso() { gEnCurso = true; }
    ~EnCurso()
    {
        gEnCurso = false;
        pendientes().clear();
    }
};

Cambio CambioDe(const std::shared_ptr<CopiaPendiente> &registro)
{
    Cambio c;
    c.tabla = registro->Tabla();
    c.operacion = registro->Operacion();
    for (int i = 0; i < 6; ++i)
        c.valores[i] = registro->Valores().value(i);
    c.where = registro->Where();
    c.registro = registro;
    return c;
}

// The change, and those asked for while it runs, right after it.
ResultadoReplicacion Corre(const Cambio &c);

} // namespace

} // namespace replicacion

void ActualizaGEmpresas(const QString &Tabla, long Operacion, const QString &Valor1, const QString &Valor2,
                        const QString &Valor3, const QString &Valor4, const QString &Valor5, const QString &Valor6,
                        const QString &Where)
{
    replicacion::Replica(Tabla, Operacion, Valor1, Valor2, Valor3, Valor4, Valor5, Valor6, Where);
}

namespace replicacion {

ResultadoReplicacion Replica(const QString &Tabla, long Operacion, const QString &Valor1, const QString &Valor2,
                             const QString &Valor3, const QString &Valor4, const QString &Valor5,
                             const QString &Valor6, const QString &Where)
{
    Cambio c;
    c.tabla = Tabla;
    c.operacion = Operacion;
    const QString *v[] = {&Valor1, &Valor2, &Valor3, &Valor4, &Valor5, &Valor6};
    for (int i = 0; i < 6; ++i)
        c.valores[i] = *v[i];
    c.where = Where;
    return Corre(c);
}

ResultadoReplicacion ReplicaRegistrada(const std::shared_ptr<CopiaPendiente> &registro)
{
    // Called once the save is stored.
    registro->Guardada();
    return Corre(CambioDe(registro));
}

void RetomaCopiasPendientes()
{
    if (gEnCurso || !gConexion->gOpenFlag)
        return;
    QStringList noTomados;
    QString carpetaIlegible;
    const std::vector<std::shared_ptr<CopiaPendiente>> registros =
        CopiaPendiente::Abandonadas(&noTomados, &carpetaIlegible);
    if (!carpetaIlegible.isEmpty()) {
        // Its records may name stored changes: none is taken for done.
        CierraCartel();
        ui::MsgBox(QStringLiteral("No se pudo leer la carpeta de copias pendientes ") + CopiaPendiente::Carpeta()
                       + QStringLiteral(" (") + carpetaIlegible
                       + QStringLiteral("): las copias a los puntos de venta y al grupo de empresas que guarda no se "
                                        "hicieron ni se marcaron. Quedan en la carpeta; se intentara nuevamente al "
                                        "iniciar el programa."),
                   vb::vbOKOnly | vb::vbExclamation, QStringLiteral("Aviso al operador"));
        return;
    }
    if (registros.empty() && noTomados.isEmpty())
        return;
    EnCurso guarda;
    QStringList marcados, quedan;
    // The tables of the changes taken up, by how their run left them: ended
    // on the way, the operator's Cancelar, a target that failed.
    QStringList cortadas, canceladas, fallidas;
    for (const std::shared_ptr<CopiaPendiente> &r : registros) {
        const CopiaPendiente::Final como = r->ComoQuedo(); // before this walk says anew
        if (!Replicacion(CambioDe(r)).Retoma(marcados, quedan))
            continue;
        QStringList &tablas = como == CopiaPendiente::Final::Cancelada ? canceladas
                              : como == CopiaPendiente::Final::Fallida  ? fallidas
                                                                        : cortadas;
        if (!tablas.contains(r->Tabla(), Qt::CaseInsensitive))
            tablas << r->Tabla();
    }
    // Only records of changes never stored: nothing to tell.
    if (cortadas.isEmpty() && canceladas.isEmpty() && fallidas.isEmpty() && noTomados.isEmpty())
        return;
    marcados.removeDuplicates();
    quedan.removeDuplicates();
    QString texto;
    auto agrega = [&texto](const QString &linea) {
        if (!texto.isEmpty())
            texto += vb::vbCrLf;
        texto += linea;
    };
    if (!cortadas.isEmpty())
        agrega(QStringLiteral("Una ejecución anterior del programa terminó antes de copiar todos sus cambios (")
               + cortadas.join(QStringLiteral(", ")) + QStringLiteral(") a los puntos de venta y al grupo de empresas."));
    if (!canceladas.isEmpty())
        agrega(QStringLiteral("En una ejecución anterior del programa el operador canceló la copia de sus cambios (")
               + canceladas.join(QStringLiteral(", "))
               + QStringLiteral(") a los puntos de venta o al grupo de empresas."));
    if (!fallidas.isEmpty())
        agrega(QStringLiteral("En una ejecución anterior del programa no se pudieron copiar todos sus cambios (")
               + fallidas.join(QStringLiteral(", "))
               + QStringLiteral(") a los puntos de venta o al grupo de empresas."));
    if (!texto.isEmpty()) {
        if (!marcados.isEmpty())
            texto += vb::vbCrLf + QStringLiteral("Quedan pendientes para: ") + marcados.join(QStringLiteral(", "))
                + QLatin1Char('.');
        if (!quedan.isEmpty())
            texto += vb::vbCrLf + QStringLiteral("No se pudieron marcar ni copiar para: ")
                + quedan.join(QStringLiteral(", ")) + QStringLiteral("; se intentara nuevamente al iniciar el programa.");
        if (marcados.isEmpty() && quedan.isEmpty())
            texto += vb::vbCrLf + QStringLiteral("Se completaron ahora.");
    }
    if (!noTomados.isEmpty()) {
        if (!texto.isEmpty())
            texto += vb::vbCrLf;
        texto += QStringLiteral("No se tomaron estos registros de copias pendientes de ") + CopiaPendiente::Carpeta()
            + QStringLiteral(" (quedan en la carpeta): ") + noTomados.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    CierraCartel();
    ui::MsgBox(texto, vb::vbOKOnly | vb::vbInformation, QStringLiteral("Aviso al operador"));
}

namespace {

ResultadoReplicacion Corre(const Cambio &c)
{
    if (gEnCurso) {
        pendientes().push_back(c);
        ResultadoReplicacion diferida;
        diferida.diferida = true;
        return diferida;
    }
    EnCurso guarda;
    const ResultadoReplicacion r = Replicacion(c).Corre();
    while (!pendientes().empty()) {
        const Cambio siguiente = pendientes().front();
        pendientes().pop_front();
        Replicacion(siguiente).Corre();
    }
    return r;
}

} // namespace

} // namespace replicacion
