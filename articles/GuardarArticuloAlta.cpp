/*
 * Turns one ArticuloAlta into an ordered SQL script, runs it, and tries again with a fresh
 * Escritor when a new code proves taken or the operator asks for a retry. Intenta fixes the order:
 * settings, codes, barcode and picture come first because the row builders read what those steps
 * leave in the members. The builders gather column pairs in the global gParesSQL and turn them
 * into entries of s_, which Corre runs together. The automatic barcode follows that script, as it
 * needs the stored row. Picture files lie outside the transaction, so they are restored or deleted
 * separately once the outcome is known.
 */
#include "articles/GuardarArticuloAlta.h"

#include "articles/ImagenArticulo.h"
#include "articles/TextoSentencia.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/GrabacionUnica.h"
#include "data/ScriptTransaccional.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorVB.h"
#include "startup/Configuracion.h"
#include "startup/Programas.h"
#include "startup/Utilidades.h"

#include <memory>

using util::UtilTexto;

using textosql::alinea;
using textosql::literal;

namespace {

// Blanks and case do not matter, so " si " counts as yes; an empty or absent setting counts as no.
bool esSi(const QString &v) { return v.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0; }

// A typed amount as the write layer's number text (point as decimal mark).
QString monto(const QString &texto) { return data::TextoCampo(UtilTexto::TextoAMoneda(texto).toDouble()); }

// Another workstation took the code between its search and the insert.
constexpr int kIntentosCodigo = 5;

// One read of the save; false when it failed (the data layer told it and
// the save is already marked failed).
bool lee(const QString &sql, ado::Recordset &rs)
{
    // The open state is the only sign of success here, so callers test the result before touching
    // rs and close it themselves once the values are read.
    gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), 0, 1, -1, true);
    return rs.State() == ado::adStateOpen;
}

// The names are joined into the SQL text unquoted, so they must stay fixed literals and not come
// from typed text.
struct Tipo {
    const char *tabla;   // read and written
    const char *clave;   // key column
    const char *columna; // the article's column
};
const Tipo kRubro{"v_ta_rubros", "idrubro", "IdRubro"};
const Tipo kMarca{"V_TA_TipoArticulo", "idTipo", "IdTipo"};
const Tipo kUnidad{"v_ta_unidad", "idunidad", "IdUnidad"};

// Serves a single attempt: r_, s_, ruta_ and the flags are filled step by step and not reset, so a
// second Intenta on the same object would start from the leftovers of the first.
class Escritor {
public:
    // Keeps a reference to the caller's data, not a copy, so that data must outlive the object.
    explicit Escritor(const ArticuloAlta &a) : a_(a) {}

    // One attempt inside one transaction. otraVez: a code another
    // workstation took meanwhile, or the operator answered Retry to the
    // report of a failed step (pedido, shown once the attempt had been
    // rolled back); the whole attempt is made again.
    ResultadoAlta Intenta(bool &otraVez, bool &pedido);

private:
    void Configuracion();
    // True with codigo4 untouched when the form gave no reference; false ends the attempt.
    bool Referencia(const std::optional<ReferenciaAlta> &ref, const Tipo &t, bool esUnidad, QString &codigo4);
    // Stores the picture file; ruta_ becomes the path to write, if any.
    void Imagen();
    void FilaArticuloNueva();
    void FilaArticuloExistente();
    bool FilaLista();
    void FilaListaNueva();
    bool CodigoBarraAutomatico();
    // Runs the collected script. duplicada tells a taken code, which can be tried again in
    // silence, from other failures.
    bool Corre(bool &duplicada);
    // Adds the cost columns of an article row (the supplier's class in retail).
    void Costos(const QString &costo);

    const ArticuloAlta &a_;
    ResultadoAlta r_;
    // Starts with one entry because the builders write into back() and then append an empty one;
    // the last entry is the free slot for the next statement.
    ListaSentencias s_{1};
    QString claseVenta_, claseProv_, lista_, tipoLista_;
    // Three states matter: no value leaves an existing article's column alone, an empty text
    // clears it, and a path replaces it.
    std::optional<QString> ruta_; // RutaImagen to write
    bool barraAutomatica_ = false;
    bool borraImagen_ = false;
    // Set only when a picture file is about to be replaced; Intenta then either keeps the new
    // files or brings the old ones back.
    std::unique_ptr<Rt_ImgThumbs::RespaldoImagen> respaldo_;
};

void Escritor::Configuracion()
{
    claseVenta_ = Cfg(QStringLiteral("ClasePrecioVenta")).trimmed();
    // The class is the suffix of a price column name, so a blank setting still has to yield a
    // column: "1" gives Precio1.
    if (claseVenta_.isEmpty())
        claseVenta_ = QStringLiteral("1");
    if (a_.retail) {
        claseProv_ = Cfg(QStringLiteral("ClasePrecioListaProv")).trimmed();
        if (claseProv_.isEmpty())
            claseProv_ = QStringLiteral("1");
    }
    // The purchasing program gets an empty list code, and an empty list code makes both the new
    // and the existing path skip the price-list row.
    const bool compras = startup::EsProgramaCompras();
    tipoLista_ = compras ? QStringLiteral("C") : QStringLiteral("V");
    lista_ = compras ? QString() : Cfg(QStringLiteral("MAVE_ListaPr"));
    barraAutomatica_ = esSi(Cfg(QStringLiteral("CodigoBarraAutomatico")));
}

// Settles which code a box pair means. With code 12 shown for "Bebidas", an unchanged or emptied
// description keeps 12, while typing "Limpieza" over it searches for that description and, if no
// row has it, asks codigoPorDescripcion for a code. The result is padded to the four characters of
// the key columns.
bool Escritor::Referencia(const std::optional<ReferenciaAlta> &ref, const Tipo &t, bool esUnidad, QString &codigo4)
{
    if (!ref)
        return true;
    const QString tabla = QString::fromLatin1(t.tabla), clave = QString::fromLatin1(t.clave);
    QString codigo = ref->codigo.trimmed();
    const QString descripcion = ref->descripcion.trimmed();
    // The code shown stands while its description is the one shown for it;
    // a description typed over it (or for no code) names its own row.
    const bool otra = !descripcion.isEmpty() &&
                      (codigo.isEmpty() || descripcion.compare(ref->mostrada.trimmed(), Qt::CaseInsensitive) != 0);
    if (otra) {
        ado::Recordset rs;
        if (!lee(QStringLiteral("SELECT ") + clave + QStringLiteral(" FROM ") + tabla +
                     QStringLiteral(" WHERE descripcion = ") + literal(descripcion),
                 rs))
            return false;
        // Both the end-of-rows test and the code have to be taken before the recordset is closed.
        const bool hallada = !rs.Eof();
        if (hallada)
            codigo = data::TextoCampo(rs.Fields(0L).Value());
        gConexion->CierraRecordset(rs);
        if (!hallada) {
            // The callback receives its text by non-const reference and may change it, so it works
            // on a copy and descripcion stays as typed for the insert.
            QString limpia = descripcion;
            bool nuevo = false;
            // Without a callback the code stays empty, and the test below then ends the attempt
            // instead of writing a blank reference.
            codigo = a_.codigoPorDescripcion ? a_.codigoPorDescripcion(tabla, limpia, &nuevo) : QString();
            if (codigo.trimmed().isEmpty())
                return false;
            // A new row keeps the description as typed (apostrophes too).
            if (nuevo) {
                // The insert is queued, not run, and stands ahead of the article row in the
                // script, so the reference exists by the time the article names it.
                s_.back() = QStringLiteral("insert into ") + tabla + QStringLiteral(" (") + clave +
                            QStringLiteral(", descripcion) values (") + literal(alinea(codigo, 4)) + QLatin1Char(',') +
                            literal(descripcion) + QLatin1Char(')');
                s_.emplace_back();
            }
        }
    }
    // Intenta passes a_.nuevo as esUnidad, so this default is for new articles; an existing
    // article whose unit was blanked does not get UD.
    if (esUnidad && codigo.trimmed().isEmpty()) {
        codigo = QStringLiteral("UD");
        const QString c = literal(alinea(codigo, 4));
        // The existence test goes in the script itself, so the insert does nothing where the unit
        // is already there. The key is written padded, "UD" becoming two blanks and UD.
        s_.back() = QStringLiteral("if not exists(select ") + clave + QStringLiteral(" from ") + tabla +
                    QStringLiteral(" where ") + clave + QStringLiteral(" = ") + c + QStringLiteral(") \r\n insert into ") +
                    tabla + QStringLiteral(" (") + clave + QStringLiteral(", descripcion) values (") + c +
                    QStringLiteral(",'UNIDAD')");
        s_.emplace_back();
    }
    codigo4 = alinea(codigo, 4);
    return true;
}

// Needs r_.codigo, which names the picture files, and has to run before the article row is built,
// since both row builders take the path from ruta_ and not from the form's data.
void Escritor::Imagen()
{
    // This value stands when the form holds no picture: the path is then written as given and no
    // file is touched.
    ruta_ = a_.rutaImagen;
    if (!a_.rutaImagen)
        return;
    const QString codigo = r_.codigo.trimmed();
    const QString ruta = a_.rutaImagen->trimmed();
    if (!a_.conImagen)
        return;
    // ruta_ holds the given blank path here, so the row's path is cleared in the transaction while
    // the file waits for the outcome.
    if (ruta.isEmpty()) {
        // Deleted once the save is stored: a failed one keeps its picture.
        borraImagen_ = true;
        return;
    }
    QString archivo;
    // The files replaced come back if the save is not stored.
    respaldo_ = std::make_unique<Rt_ImgThumbs::RespaldoImagen>(a_.carpetaImagenes, codigo, 0);
    // A copy that fails is told there; the row keeps its picture columns.
    if (Rt_ImgThumbs::GuardarImagenArticulo(a_.carpetaImagenes, ruta, codigo, 0, archivo, true))
        ruta_ = archivo;
    else
        ruta_.reset();
}

// In retail the cost is also the price of the supplier's class. With supplier class 2 and sale
// class 1 it fills Precio2 and Costo; with both at 1 it fills Costo alone, since Precio1 already
// carries the sale price and a column must not appear twice. It adds to a row already begun, so
// call it after the first pair.
void Escritor::Costos(const QString &costo)
{
    if (a_.retail && claseProv_.compare(claseVenta_, Qt::CaseInsensitive) != 0)
        AgregaParSQL(QStringLiteral("Precio") + claseProv_, monto(costo), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("Costo"), monto(costo), QStringLiteral("@"), false);
}

void Escritor::FilaArticuloNueva()
{
    // A new row needs a value in these columns, so an absent flag is written as 0, the same as an
    // unticked one.
    auto marcado = [](const std::optional<bool> &b) { return b && *b ? QStringLiteral("1") : QStringLiteral("0"); };
    // Read once so that both dates of the row hold the same moment, taken from the server and not
    // from this workstation.
    const QDateTime ahora = FechaServidor();
    AgregaParSQL(QStringLiteral("IdArticulo"), r_.codigo, QStringLiteral("'"), true);
    AgregaParSQL(QStringLiteral("DesdeTrigger"), QStringLiteral("0"), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("CodigoBarra"), alinea(r_.barra, 25), QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("Descripcion"), a_.descripcion.value_or(QString()).trimmed(), QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("IdUnidad"), r_.unidad, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("UsaSerie"), QStringLiteral("0"), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("UsaLote"), QStringLiteral("0"), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("Exento"), marcado(a_.exento), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("Suspendido"), QStringLiteral("0"), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("Pesable"), marcado(a_.pesable), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("idTipo"), r_.tipo, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("idRubro"), r_.rubro, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("fhultimocosto"), ahora, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("fhalta"), ahora, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("precio") + claseVenta_, monto(a_.precio.value_or(QString())), QStringLiteral("@"), false);
    Costos(a_.costo.value_or(QString()));
    // A blank rate or family is left out of the insert altogether, unlike the texts below, which
    // are written even when empty.
    if (a_.tasaIva && !a_.tasaIva->trimmed().isEmpty())
        AgregaParSQL(QStringLiteral("TasaIVA"), monto(*a_.tasaIva), QStringLiteral("@"), false);
    if (a_.familia && !a_.familia->trimmed().isEmpty())
        AgregaParSQL(QStringLiteral("IdFamilia"), a_.familia->trimmed(), QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("CuentaProveedor"), a_.cuentaProveedor.value_or(QString()).trimmed(), QStringLiteral("'"),
                 false);
    AgregaParSQL(QStringLiteral("CodigoArtProveedor"), alinea(a_.codigoArtProveedor.value_or(QString()), 25),
                 QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("RutaImagen"), ruta_.value_or(QString()).trimmed(), QStringLiteral("'"), false);
    ArmaSentenciaScript(gParesSQL, s_, QStringLiteral("V_MA_ARTICULOS"), false);
}

// Names just the columns whose box was handed over, so the rest keep their stored values. Presence
// is what counts, not content: a box present but empty overwrites the column.
void Escritor::FilaArticuloExistente()
{
    AgregaParSQL(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), QStringLiteral("@"), true);
    auto texto = [](const char *columna, const std::optional<QString> &v) {
        if (v)
            AgregaParSQL(QString::fromLatin1(columna), v->trimmed(), QStringLiteral("'"), false);
    };
    texto("Descripcion", a_.descripcion);
    if (a_.precio)
        AgregaParSQL(QStringLiteral("Precio") + claseVenta_, monto(*a_.precio), QStringLiteral("@"), false);
    // The test is on the form's box because r_.unidad is an empty text when no unit was given, and
    // writing that would wipe the stored one. The same holds for rubro and tipo.
    if (a_.unidad)
        AgregaParSQL(QStringLiteral("IdUnidad"), r_.unidad, QStringLiteral("'"), false);
    if (a_.rubro)
        AgregaParSQL(QStringLiteral("IdRubro"), r_.rubro, QStringLiteral("'"), false);
    if (a_.tipo)
        AgregaParSQL(QStringLiteral("IdTipo"), r_.tipo, QStringLiteral("'"), false);
    texto("IdFamilia", a_.familia);
    if (a_.costo)
        Costos(*a_.costo);
    // The box decides whether the column is written, but the value comes from r_.barra, which may
    // by now be the scale code.
    if (a_.barra)
        AgregaParSQL(QStringLiteral("CodigoBarra"), alinea(r_.barra, 25), QStringLiteral("'"), false);
    if (a_.tasaIva)
        AgregaParSQL(QStringLiteral("TasaIVA"), monto(*a_.tasaIva), QStringLiteral("@"), false);
    if (a_.codigoArtProveedor)
        AgregaParSQL(QStringLiteral("CodigoArtProveedor"), alinea(*a_.codigoArtProveedor, 25), QStringLiteral("'"), false);
    texto("CuentaProveedor", a_.cuentaProveedor);
    texto("RutaImagen", ruta_);
    if (a_.exento)
        AgregaParSQL(QStringLiteral("Exento"), *a_.exento ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("@"),
                     false);
    if (a_.pesable)
        AgregaParSQL(QStringLiteral("Pesable"), *a_.pesable ? QStringLiteral("1") : QStringLiteral("0"),
                     QStringLiteral("@"), false);
    ArmaSentenciaScript(gParesSQL, s_, QStringLiteral("V_MA_ARTICULOS"), true,
                        QStringLiteral(" Where IdArticulo = ") + literal(r_.codigo));
}

// The existing article's row of the default list: its typed columns
// updated (its currency kept: the form shows the price in it), or a row
// added when the form has a price for it.
bool Escritor::FilaLista()
{
    // No default list is a normal case, not a failure, so the save goes on.
    if (lista_.trimmed().isEmpty())
        return true;
    const QString lista4 = alinea(lista_, 4);
    ado::Recordset rs;
    if (!lee(QStringLiteral("SELECT IDMONEDA FROM V_MA_PRECIOS WHERE IDLISTA=") + literal(lista4) +
                 QStringLiteral(" AND IDARTICULO=") + literal(r_.codigo),
             rs))
        return false;
    // The currency read is not used; the query serves to learn whether the article has a row in
    // this list.
    const bool hayFila = !rs.Eof();
    gConexion->CierraRecordset(rs);
    if (!hayFila) {
        // A changed cost or description alone does not put the article on the list; without a
        // price nothing is written and the save continues.
        if (a_.precio)
            FilaListaNueva();
        return true;
    }
    AgregaParSQL(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), QStringLiteral("@"), true);
    AgregaParSQL(QStringLiteral("TIPOLISTA"), tipoLista_, QStringLiteral("'"), false);
    if (a_.precio)
        AgregaParSQL(QStringLiteral("PRECIO") + claseVenta_, monto(*a_.precio), QStringLiteral("@"), false);
    if (a_.costo) {
        AgregaParSQL(QStringLiteral("Costo"), monto(*a_.costo), QStringLiteral("@"), false);
        // Same rule as in Costos: the supplier's column is skipped when it is also the sale
        // column, which was added above.
        if (a_.retail && claseProv_.compare(claseVenta_, Qt::CaseInsensitive) != 0)
            AgregaParSQL(QStringLiteral("Precio") + claseProv_, monto(*a_.costo), QStringLiteral("@"), false);
    }
    if (a_.utilidad)
        AgregaParSQL(QStringLiteral("UTILIDAD"), monto(*a_.utilidad), QStringLiteral("@"), false);
    if (a_.descripcion)
        AgregaParSQL(QStringLiteral("DESCRIPCIONARTICULO"), a_.descripcion->trimmed(), QStringLiteral("'"), false);
    if (a_.rubro)
        AgregaParSQL(QStringLiteral("RUBRO"), r_.rubro, QStringLiteral("'"), false);
    if (a_.unidad)
        AgregaParSQL(QStringLiteral("Idunidad"), r_.unidad, QStringLiteral("'"), false);
    ArmaSentenciaScript(gParesSQL, s_, QStringLiteral("V_MA_PRECIOS"), true,
                        QStringLiteral(" Where IdArticulo = ") + literal(r_.codigo) + QStringLiteral(" AND IDLISTA = ") +
                            literal(lista4));
    return true;
}

// Shared by new articles and by existing ones missing from the list. Columns without a box are
// filled with defaults, and rubro and unit come from r_, so Referencia must have run first.
void Escritor::FilaListaNueva()
{
    const QString lista4 = alinea(lista_, 4);
    // The list's name is copied into each price row, so it is looked up in the list header by the
    // padded code.
    const QString nombre = data::TextoCampo(gConexion->DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), lista4,
                                                                  QStringLiteral("Nombre"), QStringLiteral("IdLista"), 8,
                                                                  QString(), true))
                               .trimmed();
    AgregaParSQL(QStringLiteral("IDLISTA"), lista4, QStringLiteral("'"), true);
    AgregaParSQL(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("DESCRIPCIONARTICULO"), a_.descripcion.value_or(QString()).trimmed(), QStringLiteral("'"),
                 false);
    AgregaParSQL(QStringLiteral("IDARTICULO"), r_.codigo, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("ConIVA"), QStringLiteral("1"), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("TIPOLISTA"), tipoLista_, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("NOMBRE"), nombre, QStringLiteral("'"), false);
    const QString costo = a_.costo.value_or(QString());
    AgregaParSQL(QStringLiteral("COSTO"), monto(costo), QStringLiteral("@"), false);
    if (a_.utilidad)
        AgregaParSQL(QStringLiteral("UTILIDAD"), monto(*a_.utilidad), QStringLiteral("@"), false);
    const QString columnaProv = QStringLiteral("Precio") + claseProv_;
    const QString columnaVenta = QStringLiteral("PRECIO") + claseVenta_;
    // Compared without case because the two names are spelled differently: "Precio1" and "PRECIO1"
    // are one column, which then takes the sale price and not the cost.
    if (columnaProv.compare(columnaVenta, Qt::CaseInsensitive) != 0)
        AgregaParSQL(columnaProv, monto(costo), QStringLiteral("@"), false);
    AgregaParSQL(columnaVenta, monto(a_.precio.value_or(QString())), QStringLiteral("@"), false);
    AgregaParSQL(QStringLiteral("IDMONEDA"), QStringLiteral("   1"), QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("RUBRO"), r_.rubro, QStringLiteral("'"), false);
    AgregaParSQL(QStringLiteral("Idunidad"), r_.unidad, QStringLiteral("'"), false);
    ArmaSentenciaScript(gParesSQL, s_, QStringLiteral("V_MA_PRECIOS"), false);
}

// The identity number as barcode, for an article stored without one.
bool Escritor::CodigoBarraAutomatico()
{
    if (!barraAutomatica_)
        return true;
    ado::Recordset rs;
    if (!lee(QStringLiteral("SELECT ID, codigobarra FROM V_MA_ARTICULOS WHERE IDARTICULO = ") + literal(r_.codigo), rs))
        return false;
    QString id;
    bool vacio = false;
    if (!rs.Eof()) {
        id = data::TextoCampo(UtilTexto::ValorCampo(rs.Fields(QStringLiteral("ID"))));
        vacio = data::TextoCampo(rs.Fields(QStringLiteral("codigobarra")).Value()).trimmed().isEmpty();
    }
    gConexion->CierraRecordset(rs);
    // A barcode already present is never replaced, and a row not found leaves id empty; both count
    // as success.
    if (!vacio || id.trimmed().isEmpty())
        return true;
    r_.barra = id.trimmed();
    // Runs directly instead of through s_, so it does not appear in r_.sentencias. The column gets
    // the number padded to 25 while r_.barra keeps it trimmed.
    gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE V_MA_ARTICULOS SET desdetrigger = 1, codigobarra = ") +
                                  literal(alinea(id, 25)) + QStringLiteral(" WHERE IDARTICULO = ") + literal(r_.codigo));
    return gConexion->gCnn.Errors().Count() == 0;
}

bool Escritor::Corre(bool &duplicada)
{
    bool error = false;
    long nativo = 0;
    QString script, mensaje;
    // The list reported to the caller leaves out the empty free slot, though the script call below
    // receives s_ whole.
    r_.sentencias.clear();
    for (const QString &x : s_)
        if (!x.isEmpty())
            r_.sentencias << x;
    duplicada = false;
    GActualizarDatoScript(s_, error, nativo, false, false, script, mensaje, false);
    if (!error)
        return true;
    // 2627 and 2601 are SQL Server's errors for a broken unique constraint and a duplicate key in
    // a unique index. For a new article they are taken to mean that the code is gone, so no
    // message is shown and a new code is tried; for an existing article they are reported like
    // other errors.
    duplicada = a_.nuevo && (nativo == 2627 || nativo == 2601);
    if (!duplicada && !mensaje.trimmed().isEmpty())
        ui::MsgBox(mensaje, vb::vbCritical, QStringLiteral("Aviso al Operador!"));
    return false;
}

// Whatever happens in the steps, control reaches the closing part below, which ends the
// transaction, settles the picture files and tells the operator at most once.
ResultadoAlta Escritor::Intenta(bool &otraVez, bool &pedido)
{
    otraVez = false;
    pedido = false;
    // The pair list is global, so leftovers from other code must not slip into the first row built
    // here; it is emptied again at the end for the same reason.
    gParesSQL.Borra();
    data::GrabacionUnica grabacion;
    // Set where the operator has already been told, or where the caller will do so, to hold back
    // the general message at the end.
    bool reportado = false;
    bool ok = false;
    try {
        // The steps sit in a lambda so that each early return leaves just the steps and still
        // passes through the closing part.
        ok = [&] {
            // A setting that cannot be read fails the save, not a default.
            Configuracion();
            // A read can fail without its return value showing it, so the save's own failure mark
            // is checked before going on.
            if (grabacion.Fallo())
                return false;
            if (a_.nuevo) {
                const std::optional<QString> codigo = a_.codigoNuevo ? a_.codigoNuevo() : std::nullopt;
                if (!codigo) {
                    reportado = true;
                    return false;
                }
                r_.codigo = alinea(*codigo, 25);
            } else {
                r_.codigo = alinea(a_.codigo, 25);
            }
            if (grabacion.Fallo())
                return false;
            // Evaluated left to right and stopped at the first failure; any new reference rows are
            // queued in this order, ahead of the article.
            if (!Referencia(a_.rubro, kRubro, false, r_.rubro) || !Referencia(a_.tipo, kMarca, false, r_.tipo) ||
                !Referencia(a_.unidad, kUnidad, a_.nuevo, r_.unidad))
                return false;
            r_.barra = a_.barra.value_or(QString()).trimmed();
            // A weighable article without a barcode takes its scale code.
            const bool balanza = a_.pesable && *a_.pesable && r_.barra.isEmpty() && (a_.nuevo || a_.barra);
            if (balanza)
                r_.barra = CodigoBalanza(r_.codigo, a_.digitosBalanza);
            Imagen();
            if (a_.nuevo) {
                FilaArticuloNueva();
                // Comes after the article row is finished because it builds its own rows in the
                // same gParesSQL.
                if (!ArmaEquivalenciasHeredadas(r_.codigo, r_.unidad, s_))
                    return false;
                if (!lista_.trimmed().isEmpty())
                    FilaListaNueva();
            } else {
                FilaArticuloExistente();
                if (!FilaLista())
                    return false;
            }
            if (grabacion.Fallo())
                return false;
            bool duplicada = false;
            if (!Corre(duplicada)) {
                // A taken code asks for another attempt; another error does not, unless the
                // operator chose to retry. Either way Corre or the caller does the telling.
                otraVez = duplicada;
                reportado = true;
                return false;
            }
            if (!CodigoBarraAutomatico())
                return false;
            r_.replicar = a_.conImagen || (a_.nuevo && balanza);
            // The callback runs last, when nothing else can fail but the commit, and is skipped
            // when there is nothing to copy or the save is already marked failed.
            if (r_.replicar && a_.antesDeConfirmar && !grabacion.Fallo() && !a_.antesDeConfirmar(r_.codigo)) {
                reportado = true;
                return false;
            }
            return true;
        }();
    } catch (const vb::ErrorVB &e) {
        ok = false;
        reportado = true;
        ui::MsgBox(e.Description(), vb::vbCritical, QStringLiteral("Aviso al Operador!"));
    }
    gParesSQL.Borra();
    if (!ok)
        grabacion.Cancela();
    const bool fallida = grabacion.Fallo();
    // Termina stands first so that it is called for a failed attempt too; placed after ok, the &&
    // would skip it and leave the save unfinished here.
    r_.grabado = grabacion.Termina() && ok && !fallida;
    pedido = !r_.grabado && grabacion.ReintentoPedido();
    if (pedido)
        otraVez = true;
    // A deleted file cannot be rolled back, so this waits for the commit.
    if (r_.grabado && borraImagen_)
        Rt_ImgThumbs::BorrarImagenArticulo(a_.carpetaImagenes, r_.codigo.trimmed(), 0);
    if (respaldo_) {
        if (r_.grabado)
            respaldo_->Conserva();
        else
            respaldo_->Restaura();
    }
    // Covers failures that returned false without a message of their own; when another attempt
    // follows, the operator is not disturbed.
    if (!r_.grabado && !reportado && !otraVez)
        ui::MsgBox(grabacion.Mensaje(), vb::vbOKOnly | vb::vbCritical, QStringLiteral("Aviso al Operador!"));
    if (!r_.grabado)
        r_.replicar = false;
    return r_;
}

} // namespace

// Pads but never cuts: with 5 digits, 123 becomes 00123 and 1234567 stays whole.
QString CodigoBalanza(const QString &codigo, int digitos)
{
    const QString c = codigo.trimmed();
    return c.size() >= digitos ? c : c.rightJustified(digitos, QLatin1Char('0'));
}

// The list must hold at least its free slot on entry, and gParesSQL must not be in the middle of
// another row, since each equivalence is built there.
bool ArmaEquivalenciasHeredadas(const QString &codigo, const QString &unidad, ListaSentencias &s)
{
    const QString a25 = alinea(codigo, 25);
    const QString c25 = literal(a25);
    const QString u4 = literal(alinea(unidad, 4));
    ado::Recordset rs;
    // The unit may stand on either side of the pair. Grouping folds equal rows of several articles
    // into one: two articles sharing box to unit at 12 give a single row.
    if (!lee(QStringLiteral("SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> ") + c25 +
                 QStringLiteral(" AND IDUNIDAD=") + u4 + QStringLiteral(" AND PARATODOS=1) OR (IDARTICULO <> ") + c25 +
                 QStringLiteral(" AND IDUNIDAD_EQUIV=") + u4 +
                 QStringLiteral(" AND PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE"),
             rs))
        return false;
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant u = rs.Fields(QStringLiteral("IDUNIDAD")).Value();
        const QVariant ue = rs.Fields(QStringLiteral("IDUNIDAD_EQUIV")).Value();
        // The delete clears the same unit pair first. If articles share a pair at 12 and at 10,
        // both come through the grouping, and the second delete removes the first insert, so the
        // last one read stays.
        s.back() = QStringLiteral("delete s_ta_equiv where idarticulo = ") + c25 + QStringLiteral(" and idunidad = ") +
                   gConexion->SQLValue(u) + QStringLiteral(" and IDUNIDAD_EQUIV = ") + gConexion->SQLValue(ue);
        s.emplace_back();
        AgregaParSQL(QStringLiteral("IdArticulo"), a25, QStringLiteral("'"), true);
        AgregaParSQL(QStringLiteral("IdUnidad"), data::TextoCampo(u), QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("IDUNIDAD_EQUIV"), data::TextoCampo(ue), QStringLiteral("'"), false);
        AgregaParSQL(QStringLiteral("Coeficiente"), rs.Fields(QStringLiteral("COEFICIENTE")).Value(), QStringLiteral("@"),
                     false);
        // The new article's rows are marked as shared too, so they are found in turn when later
        // articles use the unit.
        AgregaParSQL(QStringLiteral("PARATODOS"), QStringLiteral("1"), QStringLiteral("'"), false);
        ArmaSentenciaScript(gParesSQL, s, QStringLiteral("S_TA_EQUIV"), false);
    }
    gConexion->CierraRecordset(rs);
    return true;
}

// Loops until an attempt is stored or fails for good. A repeat follows only an attempt that stored
// nothing, so it cannot write the article twice.
ResultadoAlta GuardarArticuloAlta(const ArticuloAlta &a)
{
    for (int intento = 0;; ++intento) {
        // A new writer each time drops the statements and code of the last attempt; codigoNuevo is
        // then asked for another code.
        Escritor e(a);
        bool otraVez = false, pedido = false;
        ResultadoAlta r = e.Intenta(otraVez, pedido);
        if (!otraVez)
            return r;
        // The loop's increment turns -1 into 0, so a retry by the operator gets the full five
        // tries again. Without one, intento reaches 4 on the fifth taken code and the save gives
        // up.
        if (pedido)
            intento = -1; // the operator's retry is a new save, not a code taken
        else if (intento + 1 >= kIntentosCodigo) {
            // Corre stays silent about taken codes, so this is where the operator learns of them;
            // r goes back with grabado false.
            ui::MsgBox(QStringLiteral("No se pudo asignar un código nuevo: otro puesto los está tomando. Intente nuevamente."),
                       vb::vbCritical, QStringLiteral("Aviso al Operador!"));
            return r;
        }
    }
}
