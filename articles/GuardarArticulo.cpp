#include "articles/GuardarArticulo.h"

#include "articles/GuardarArticuloAlta.h"
#include "articles/ImagenArticulo.h"
#include "articles/TextoSentencia.h"
#include "articles/ValidacionArticulo.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/GrabacionUnica.h"
#include "data/ScriptTransaccional.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "platform/vb/Format.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"

#include <algorithm>

using data::DialectoSql;
using util::UtilTexto;

using textosql::alinea;
using textosql::literal;

namespace {

bool igual(const QString &a, const char *b)
{
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The currency as the article and its list row keep it: the code
// right-aligned to 4, Null when none was chosen.
QString monedaPar(const QString &codigo)
{
    return codigo.trimmed().isEmpty() ? QStringLiteral("NULL") : alinea(codigo, 4);
}

bool mismaMoneda(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool hayFila(const ado::Recordset &rs)
{
    return !rs.IsNothing() && rs.State() == ado::adStateOpen && !rs.Eof() && !rs.Bof();
}

bool emparejada(const QString &columna)
{
    if (!gParesSQL.Iniciada())
        return false;
    for (const ParCampoValor &p : gParesSQL.Pares())
        if (p.NombreCampo.trimmed().compare(columna, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Every price column a row keeps in its currency: the cost and the eight classes.
const char *const kColumnasPrecio[] = {"COSTO", "PRECIO1", "PRECIO2", "PRECIO3", "PRECIO4",
                                       "PRECIO5", "PRECIO6", "PRECIO7", "PRECIO8"};

void descartaParIncompleto()
{
    // A pair without a value would go out as "COLUMNA = ,"; the pair list
    // no longer leaves one behind a failed value, this keeps the save safe
    // from any step that still could.
    if (!gParesSQL.Iniciada())
        return;
    std::vector<ParCampoValor> &p = gParesSQL.Pares();
    while (!p.empty() && !p.back().NombreCampo.isEmpty() && p.back().ValorSQL.isEmpty())
        p.pop_back();
}

} // namespace

QString ArticuloAGuardar::Texto(const QString &dataField) const
{
    for (const CampoEnPantalla &c : campos)
        if (c.DataField.trimmed().compare(dataField, Qt::CaseInsensitive) == 0)
            return c.Texto.trimmed();
    return QString();
}

QString TextoDestinos(const std::vector<std::pair<QString, bool>> &letrasMarcadas)
{
    QString t;
    for (const auto &[letra, marcada] : letrasMarcadas)
        if (marcada)
            t += letra + QLatin1Char(',');
    return t;
}

bool DestinoMarcado(const QString &talleDefault, const QString &letra)
{
    const QStringList piezas = talleDefault.split(QLatin1Char(','));
    for (const QString &p : piezas)
        if (p.compare(letra, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ColumnaClase(const QString &clasePRdef)
{
    const int clase = clasePRdef.trimmed().isEmpty() ? 0 : int(vb::CInt(UtilTexto::TextoANumero(clasePRdef)));
    if (clase < 0 || clase > 8)
        return QString();
    return clase == 0 ? QStringLiteral("COSTO") : QStringLiteral("PRECIO") + QString::number(clase);
}

QString GuardarArticulo::NombreMoneda(const ArticuloAGuardar &a, const QString &codigo)
{
    if (mismaMoneda(codigo, a.moneda) && !a.nombreMoneda.trimmed().isEmpty())
        return a.nombreMoneda.trimmed();
    return codigo.trimmed();
}

QString GuardarArticulo::MensajeSinCotizacion(const QString &moneda)
{
    return QStringLiteral("La moneda ") + moneda +
           QStringLiteral(" no tiene cotización: el precio no se puede guardar. Cargue su cotización o elija otra "
                          "moneda; no se guardó ningún cambio.");
}

GuardarArticulo::GuardarArticulo(VarianteGuardado variante) : v_(std::move(variante)) {}
GuardarArticulo::~GuardarArticulo() = default;

bool GuardarArticulo::paso(const std::function<void()> &f)
{
    if (!tail_) {
        f();
        return true;
    }
    // A failed step leaves no half-made pair, whether it is run again or
    // passed over.
    return tail_->step([&] {
        try {
            f();
        } catch (const vb::ErrorVB &) {
            descartaParIncompleto();
            throw;
        }
    });
}

double GuardarArticulo::PrecioParaColumna(const ArticuloAGuardar &a, bool filaLista, bool conivaFila)
{
    // Boxes bound to their own columns already show the stored terms.
    if (v_.preciosPorColumna)
        return UtilTexto::TextoAMoneda(TextoPrecioLista(a)).toDouble();
    const QString columna = ColumnaClase(a.clasePRdef);
    const short clase = columna == QLatin1String("COSTO") ? 0 : short(columna.mid(6).toInt());
    bool exento = false;
    if (!a.rsArticulo.IsNothing() && a.rsArticulo.State() == ado::adStateOpen && !a.rsArticulo.Eof() &&
        !a.rsArticulo.Bof()) {
        const QVariant v = a.rsArticulo.Fields(QStringLiteral("Exento")).Value();
        exento = v.isValid() && !v.isNull() && v.toDouble() != 0;
    }
    PrecioLista calculo;
    const TerminosPrecio t = calculo.TerminosDe(filaLista, clase, conivaFila, exento,
                                                UtilTexto::TextoAMoneda(a.Texto(QStringLiteral("Impuestos"))),
                                                UtilTexto::TextoANumero(a.Texto(QStringLiteral("TasaIVA"))), a.moneda,
                                                a.mostrado.terminos ? &*a.mostrado.terminos : nullptr);
    const vb::Moneda neto = UtilTexto::TextoAMoneda(a.Texto(v_.campoPrecio));
    vb::Moneda almacenado, mostrado;
    try {
        // A net price that fits may not once its VAT, taxes and rate are in.
        almacenado = PrecioLista::PrecioAlmacenado(neto, t);
        mostrado = PrecioLista::PrecioMostrado(almacenado, t);
    } catch (const vb::ErrorVB &e) {
        if (e.Number() == vb::err::Overflow)
            precioFueraDeRango_ = v_.campoPrecio;
        if (e.Number() == vb::err::DivisionByZero && t.convierte && t.cotizacion == vb::Moneda()) {
            sinCotizacion_ = NombreMoneda(a, t.moneda);
            campoSinCotizacion_ = v_.campoPrecio;
        }
        throw;
    }
    // The terms the form reads the price back in: the list row's with a
    // list, else the article's own column.
    const bool releido = filaLista == !a.listaDef.trimmed().isEmpty();
    if (releido && !inexacto_ && qAbs((mostrado - neto).raw()) >= 50)
        inexacto_ = PrecioInexacto{neto, almacenado, mostrado, t};
    return almacenado.toDouble();
}

QString GuardarArticulo::ColumnaPrecioArticulo(const ArticuloAGuardar &a) const
{
    if (v_.preciosPorColumna)
        return QString();
    // The box shows the list price of the form's class: it is the
    // article's base price only for class 1. Opened without a list, the
    // box shows the article's own column of that class (the cost for no
    // class), so a changed value goes back there.
    const QString columna = ColumnaClase(a.clasePRdef);
    if (columna.isEmpty())
        return QString();
    if (a.listaDef.trimmed().isEmpty()) {
        const bool monedaCambiada = a.mostrado.terminos && a.mostrado.terminos->moneda.compare(
                                                               a.moneda.trimmed(), Qt::CaseInsensitive) != 0;
        return a.precioCambiado || (monedaCambiada && !a.esNuevo) ? columna : QString();
    }
    return a.precioCambiado && columna == QLatin1String("PRECIO1") ? columna : QString();
}

void GuardarArticulo::AgregaCampo(const ArticuloAGuardar &a, const CampoEnPantalla &c)
{
    const QString campo = c.DataField.trimmed();
    if (campo.isEmpty())
        return;
    for (const QString &omitida : v_.columnasOmitidas)
        if (campo.compare(omitida, Qt::CaseInsensitive) == 0)
            return;
    if (igual(campo, "IdArticulo")) {
        AgregaParSQL(campo, alinea(c.Texto, 25), QStringLiteral("'"), true);
        return;
    }
    if (!v_.preciosPorColumna && campo.compare(v_.campoPrecio, Qt::CaseInsensitive) == 0) {
        const QString columna = ColumnaPrecioArticulo(a);
        if (!columna.isEmpty())
            AgregaParSQL(columna, PrecioParaColumna(a, false, false), QStringLiteral("@"), false);
        return;
    }
    // The cost box shows the stored cost; when the price box writes the
    // cost, the price box's value is the one to keep; with a new currency
    // the stored cost is re-expressed with the other prices.
    if (igual(campo, "Costo") && (ColumnaPrecioArticulo(a) == QLatin1String("COSTO") || ReexpresaArticulo(a)))
        return;
    // The picture box holds the file chosen, of any path and length: the
    // picture step writes the name it is stored under; an empty box clears it.
    if (igual(campo, "RutaImagen") && !c.Texto.trimmed().isEmpty())
        return;
    if (igual(campo, "CuentaProveedor")) {
        const QString t = c.Texto.trimmed();
        AgregaParSQL(campo, t.isEmpty() ? QStringLiteral("NULL") : t, QStringLiteral("'"), false);
        return;
    }
    for (const QString &n : v_.columnasNumero)
        if (campo.compare(n, Qt::CaseInsensitive) == 0) {
            AgregaParSQL(campo, c.Texto, QStringLiteral("@"), false);
            return;
        }
    AgregaParSegunTipo(a.rsArticulo, campo, c.Texto, false);
}

const CampoEnPantalla *GuardarArticulo::CajaPrecioLista(const ArticuloAGuardar &a) const
{
    auto caja = [&](const QString &columna) -> const CampoEnPantalla * {
        for (const CampoEnPantalla &c : a.campos)
            if (!columna.isEmpty() && c.DataField.trimmed().compare(columna, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    if (v_.preciosPorColumna)
        if (const CampoEnPantalla *c = caja(ColumnaClase(a.clasePRdef)))
            return c;
    return caja(v_.campoPrecio);
}

QString GuardarArticulo::TextoPrecioLista(const ArticuloAGuardar &a) const
{
    const CampoEnPantalla *c = CajaPrecioLista(a);
    return c ? c->Texto.trimmed() : QString();
}

bool GuardarArticulo::Tecleado(const ArticuloAGuardar &a, const CampoEnPantalla &caja)
{
    for (const CampoEnPantalla &m : a.mostrado.campos)
        if (m.DataField.trimmed().compare(caja.DataField.trimmed(), Qt::CaseInsensitive) == 0)
            return UtilTexto::TextoAMoneda(m.Texto.trimmed()) != UtilTexto::TextoAMoneda(caja.Texto.trimmed());
    return true;
}

bool GuardarArticulo::ReexpresaArticulo(const ArticuloAGuardar &a) const
{
    // Without the currency the form read there is nothing to convert from.
    return !v_.preciosPorColumna && a.esModificacion && gUsaMultilesMonedas && hayFila(a.rsArticulo) &&
           !a.mostrado.moneda.trimmed().isEmpty() && !mismaMoneda(a.mostrado.moneda, a.moneda);
}

double GuardarArticulo::FactorMoneda(const ArticuloAGuardar &a, const QString &desde)
{
    if (!gUsaMultilesMonedas || mismaMoneda(desde, a.moneda))
        return 1;
    // The rates the form priced with: the shown price's own, else each
    // currency's on that date (TerminosDe's rule).
    PrecioLista calculo;
    const TerminosPrecio *referencia = a.mostrado.terminos ? &*a.mostrado.terminos : nullptr;
    const vb::Moneda de = calculo.TerminosDe(false, 0, false, true, {}, 0, desde, referencia).cotizacion;
    const vb::Moneda hacia = calculo.TerminosDe(false, 0, false, true, {}, 0, a.moneda, referencia).cotizacion;
    // Without both rates a price would lose its worth (or become 0).
    if (de == vb::Moneda() || hacia == vb::Moneda()) {
        sinCotizacion_ = NombreMoneda(a, de == vb::Moneda() ? desde : a.moneda);
        throw vb::ErrorVB(vb::err::DivisionByZero, QStringLiteral("Division by zero"));
    }
    return de.toDouble() / hacia.toDouble();
}

void GuardarArticulo::ReexpresaPrecios(const ArticuloAGuardar &a, const ado::Recordset &fila, const QString &desde)
{
    if (!hayFila(fila))
        return;
    const double factor = FactorMoneda(a, desde);
    if (factor == 1)
        return;
    for (const char *c : kColumnasPrecio) {
        const QString columna = QString::fromLatin1(c);
        if (fila.Fields().IndexOf(columna) < 0 || emparejada(columna))
            continue;
        const QVariant v = fila.Fields(columna).Value();
        if (!v.isValid() || v.isNull())
            continue;
        AgregaParSQL(columna, vb::Moneda::FromDouble(vb::CCur(v).toDouble() * factor).toDouble(), QStringLiteral("@"),
                     false);
    }
}

void GuardarArticulo::ArmaFilaListaNueva(const ArticuloAGuardar &a, ListaSentencias &s)
{
    const QString lista4 = alinea(a.listaDef, 4);
    const QString columna = ColumnaClase(a.clasePRdef);
    QString nombre;
    paso([&] {
        nombre = data::TextoCampo(gConexion->DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), lista4, QStringLiteral("Nombre"),
                                                        QStringLiteral("IdLista"), 8, QString(), true))
                     .trimmed();
    });
    paso([&] { AgregaParSQL(QStringLiteral("IDLISTA"), lista4, QStringLiteral("'"), true); });
    paso([&] { AgregaParSQL(QStringLiteral("NOMBRE"), nombre, QStringLiteral("'"), false); });
    paso([&] { AgregaParSQL(QStringLiteral("IDARTICULO"), alinea(a.Texto(QStringLiteral("IdArticulo")), 25),
                            QStringLiteral("'"), false); });
    // With the cost as the form's class the price box is the cost itself.
    // The cost box shows the stored cost, in the article's stored currency.
    if (columna != QLatin1String("COSTO"))
        paso([&] {
            const double costo = UtilTexto::TextoAMoneda(a.Texto(QStringLiteral("Costo"))).toDouble();
            const double factor = ReexpresaArticulo(a) ? FactorMoneda(a, a.mostrado.moneda) : 1;
            AgregaParSQL(QStringLiteral("COSTO"), vb::Moneda::FromDouble(costo * factor).toDouble(), QStringLiteral("@"), false);
        });
    // A new row has no coniva: its price carries no VAT. No box shows the
    // class (a hotel form whose seasons show other classes): no price.
    if (CajaPrecioLista(a))
        paso([&] { AgregaParSQL(columna, PrecioParaColumna(a, true, false), QStringLiteral("@"), false); });
    paso([&] { AgregaParSQL(QStringLiteral("IDMONEDA"), monedaPar(a.moneda), QStringLiteral("'"), false); });
    paso([&] { AgregaParSQL(QStringLiteral("TIPOLISTA"), QStringLiteral("V"), QStringLiteral("'"), false); });
    paso([&] { AgregaParSQL(QStringLiteral("DESCRIPCIONARTICULO"), a.Texto(QStringLiteral("Descripcion")),
                            QStringLiteral("'"), false); });
    paso([&] { AgregaParSQL(QStringLiteral("RUBRO"), alinea(a.Texto(QStringLiteral("IdRubro")), 4), QStringLiteral("'"), false); });
    paso([&] { AgregaParSQL(QStringLiteral("Idunidad"), alinea(a.Texto(QStringLiteral("IdUnidad")), 4), QStringLiteral("'"), false); });
    paso([&] { ArmaSentenciaScript(gParesSQL, s, QStringLiteral("V_MA_PRECIOS"), false); });
}

void GuardarArticulo::ArmaEquivalencias(const ArticuloAGuardar &a, ListaSentencias &s)
{
    // A failed read fails the save around it.
    paso([&] { ArmaEquivalenciasHeredadas(a.Texto(QStringLiteral("IdArticulo")), a.Texto(QStringLiteral("IdUnidad")), s); });
}

ListaSentencias GuardarArticulo::ScriptArticulo(const ArticuloAGuardar &a)
{
    ListaSentencias s = FilaArticulo(a);
    FilasRelacionadas(a, s);
    return s;
}

ListaSentencias GuardarArticulo::FilaArticulo(const ArticuloAGuardar &a)
{
    ListaSentencias s(1);
    const QString code25 = alinea(a.Texto(QStringLiteral("IdArticulo")), 25);

    for (const CampoEnPantalla &c : a.campos) {
        campoEnCurso_ = c.DataField.trimmed();
        paso([&] { AgregaCampo(a, c); });
    }
    campoEnCurso_.clear();
    paso([&] { AgregaParSQL(QStringLiteral("TalleDefault"), a.talleDefault, QStringLiteral("'"), false); });
    paso([&] { AgregaParSQL(QStringLiteral("Moneda"), monedaPar(a.moneda), QStringLiteral("'"), false); });
    if (!(a.esNuevo || a.esModificacion) || a.esBaja)
        return ListaSentencias(1);
    // A new currency: every price of the article keeps its worth, not its number.
    if (ReexpresaArticulo(a))
        paso([&] { ReexpresaPrecios(a, a.rsArticulo, a.mostrado.moneda); });

    paso([&] { AgregaParSQL(QStringLiteral("DESDETRIGGER"), QStringLiteral("0"), QStringLiteral("'"), false); });
    // A reactivated article is no longer suspended.
    if (a.esModificacion && a.reactivar)
        paso([&] { AgregaParSQL(QStringLiteral("Suspendido"), 0, QStringLiteral("@"), false); });
    paso([&] { ArmaSentenciaScript(gParesSQL, s, v_.tablaArticulos, a.esModificacion,
                                   QStringLiteral(" Where IdArticulo = ") + literal(code25), false); });
    return s;
}

void GuardarArticulo::FilasRelacionadas(const ArticuloAGuardar &a, ListaSentencias &s)
{
    if (!(a.esNuevo || a.esModificacion) || a.esBaja)
        return;
    const QString code25 = alinea(a.Texto(QStringLiteral("IdArticulo")), 25);
    const QString lista4 = alinea(a.listaDef, 4);
    if (a.esModificacion && !a.listaDef.trimmed().isEmpty()) {
        ado::Recordset rs;
        paso([&] {
            gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOS WHERE IDLISTA=") + literal(lista4) +
                                          QStringLiteral(" AND IDARTICULO=") + literal(code25),
                                      rs);
        });
        const bool tieneFila = rs.State() == ado::adStateOpen && !rs.Eof();
        if (tieneFila) {
            // The row's price is written when it was typed, or when its
            // currency changes (re-expressed, so it still shows what it did).
            // Season boxes: only from the box of the class, or the PRECIO1
            // box, when one shows a price; a row no box shows keeps its own.
            const QString monedaFila = data::TextoCampo(rs.Fields(QStringLiteral("IDMONEDA")).Value()).trimmed();
            const bool monedaCambia = !mismaMoneda(monedaFila, a.moneda);
            const CampoEnPantalla *caja = CajaPrecioLista(a);
            const bool escribe = v_.preciosPorColumna ? caja && (Tecleado(a, *caja) || monedaCambia)
                                                      : a.precioCambiado || monedaCambia;
            const QVariant coniva = rs.Fields(QStringLiteral("ConIVA")).Value();
            const bool conivaFila = coniva.isValid() && !coniva.isNull() && coniva.toDouble() != 0;
            if (escribe)
                paso([&] { AgregaParSQL(ColumnaClase(a.clasePRdef), PrecioParaColumna(a, true, conivaFila),
                                        QStringLiteral("@"), true); });
            paso([&] { AgregaParSQL(QStringLiteral("IDMONEDA"), monedaPar(a.moneda), QStringLiteral("'"), !escribe); });
            // The row carries a copy of the description: an edited one
            // would leave the list showing the old text.
            if (std::any_of(a.campos.begin(), a.campos.end(),
                            [](const CampoEnPantalla &c) { return igual(c.DataField, "Descripcion"); }))
                paso([&] { AgregaParSQL(QStringLiteral("DESCRIPCIONARTICULO"), a.Texto(QStringLiteral("Descripcion")),
                                        QStringLiteral("'"), false); });
            // The row's other prices keep their worth in the new currency.
            if (monedaCambia && !v_.preciosPorColumna)
                paso([&] { ReexpresaPrecios(a, rs, monedaFila); });
            paso([&] { ArmaSentenciaScript(gParesSQL, s, QStringLiteral("V_MA_PRECIOS"), true,
                                           QStringLiteral(" Where IdArticulo = ") + literal(code25) +
                                               QStringLiteral(" AND IDLISTA = ") + literal(lista4), false); });
        } else {
            ArmaFilaListaNueva(a, s);
        }
        paso([&] { gConexion->CierraRecordset(rs); });
    }
    if (a.esNuevo)
        ArmaEquivalencias(a, s);
}

ListaSentencias GuardarArticulo::ScriptListaNueva(const ArticuloAGuardar &a)
{
    ListaSentencias s(1);
    if (!a.esNuevo || a.esBaja || a.listaDef.trimmed().isEmpty())
        return s;
    gParesSQL.Reinicia();
    ArmaFilaListaNueva(a, s);
    return s;
}

bool GuardarArticulo::CorreScript(const ListaSentencias &s)
{
    bool error = false;
    long nativo = 0;
    QString script, mensaje;
    GActualizarDatoScript(s, error, nativo, false, false, script, mensaje, true);
    if (!script.isEmpty())
        enviados_ << script;
    hayError_ = error;
    return !error;
}

void GuardarArticulo::ImagenYCodigoBarra(ArticuloAGuardar &a, const data::GrabacionUnica &grabacion)
{
    const QString codigo = a.Texto(QStringLiteral("IdArticulo"));
    ado::Recordset &rs = a.rsArticulo;
    paso([&] {
        gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM ") + v_.tablaArticulos +
                                      QStringLiteral(" WHERE IDARTICULO = ") + literal(alinea(codigo, 25)),
                                  rs, ado::Connection::Nothing(), ado::adOpenDynamic, ado::adLockOptimistic);
    });
    if (rs.State() != ado::adStateOpen)
        return;
    if (rs.Eof()) {
        paso([&] { gConexion->CierraRecordset(rs); });
        return;
    }
    // Read before any change to the row: a read that fails loses the
    // save's transaction, and the row must then not be written at all.
    bool barraAutomatica = false;
    paso([&] {
        barraAutomatica = Cfg(QStringLiteral("CodigoBarraAutomatico")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    });
    const QString imagen = a.Texto(QStringLiteral("RutaImagen"));
    if (!imagen.isEmpty() && !grabacion.Fallo()) {
        QString archivo;
        bool guardada = false;
        // The files replaced come back if the save is not stored.
        respaldo_ = std::make_unique<Rt_ImgThumbs::RespaldoImagen>(a.carpetaImagenes, codigo, 0);
        paso([&] { guardada = Rt_ImgThumbs::GuardarImagenArticulo(a.carpetaImagenes, imagen, codigo, 0, archivo, true); });
        if (guardada) {
            paso([&] { rs.Fields(QStringLiteral("Imagen")).SetValue(QVariant()); });
            paso([&] { rs.Fields(QStringLiteral("desdetrigger")).SetValue(true); });
            paso([&] { rs.Fields(QStringLiteral("RutaImagen")).SetValue(archivo); });
        }
    } else {
        // Deleted once the save is stored: a failed one keeps its picture.
        borraImagen_ = true;
    }
    if (barraAutomatica)
        paso([&] {
            rs.Fields(QStringLiteral("codigobarra"))
                .SetValue(alinea(data::TextoCampo(UtilTexto::ValorCampo(rs.Fields(QStringLiteral("ID")))), 25));
        });
    // With the transaction lost the cursor would write on its own, outside
    // the save that is rolled back.
    if (grabacion.Fallo())
        rs.CancelUpdate();
    else
        paso([&] { rs.Update(); });
    paso([&] { gConexion->CierraRecordset(rs); });
}

bool GuardarArticulo::Suspende(const ArticuloAGuardar &a)
{
    const QString code25 = alinea(a.Texto(QStringLiteral("IdArticulo")), 25);
    gConexion->gCnn.Errors().Clear();
    gConexion->EjecutaConsultaSQL(QStringLiteral("update v_ma_articulos set suspendido = 1 where idarticulo = ") +
                                  literal(code25));
    ado::Errors &errs = gConexion->gCnn.Errors();
    if (errs.Count() > 0) {
        const QString descripcion = errs(0).Description();
        errs.Clear();
        ui::MsgBox(descripcion, vb::vbOKOnly);
        hayError_ = true;
        return false;
    }
    borraImagen_ = true;
    return true;
}

bool GuardarArticulo::Guardar(ArticuloAGuardar &a)
{
    // A failed step's report waits for the rollback; its Retry makes the
    // whole save again.
    for (;;) {
        bool otraVez = false;
        const bool error = GuardarUnaVez(a, otraVez);
        if (!otraVez)
            return error;
    }
}

bool GuardarArticulo::GuardarUnaVez(ArticuloAGuardar &a, bool &otraVez)
{
    hayError_ = false;
    campoConError_.clear();
    campoEnCurso_.clear();
    precioFueraDeRango_.clear();
    sinCotizacion_.clear();
    campoSinCotizacion_.clear();
    enviados_.clear();
    inexacto_.reset();
    borraImagen_ = false;
    respaldo_.reset();
    if (a.lecturaFallida && (a.esNuevo || a.esModificacion) && !a.esBaja) {
        ui::MsgBox(MensajeLecturaFallida(), vb::vbOKOnly | vb::vbCritical, QStringLiteral("Aviso al Operador!"));
        return true;
    }
    // One handler for the whole save: the save-error report names the box
    // being written, and its answer retries, skips or ends the save.
    vb::Tail tail(QStringLiteral("Actualizar Datos"), [this](const vb::ErrorVB &e, const QString &) {
        hayError_ = true;
        // Told as the box's check tells it, and the save ends: passed over,
        // the rest would be stored without the price typed.
        // A price in a currency without a rate cannot be worked out: passed
        // over, the rest would be stored without it.
        if (!sinCotizacion_.isEmpty()) {
            campoConError_ = campoSinCotizacion_;
            ui::MsgBox(MensajeSinCotizacion(sinCotizacion_), vb::vbOKOnly | vb::vbExclamation, mensajes::TituloAviso);
            sinCotizacion_.clear();
            campoSinCotizacion_.clear();
            return 0;
        }
        if (!precioFueraDeRango_.isEmpty()) {
            campoConError_ = precioFueraDeRango_;
            precioFueraDeRango_.clear();
            ui::MsgBox(mensajes::ValorIncorrecto(campoConError_), vb::vbInformation, mensajes::TituloAviso);
            return 0;
        }
        const int respuesta = MuestraErrorGrabacion(e, campoEnCurso_);
        if (respuesta != vb::vbRetry && respuesta != vb::vbIgnore && respuesta != vb::vbAbort)
            campoConError_ = campoEnCurso_;
        return respuesta;
    });
    tail_ = &tail;
    struct Suelta {
        vb::Tail *&t;
        ~Suelta() { t = nullptr; }
    } suelta{tail_};

    // The boxes' values go into the article's row before the transaction
    // begins: a value the operator is asked about (passed over or not) is
    // asked while nothing holds the database. A read given up there is a
    // failed save too.
    const long fallos = gConexion->Fallos();
    ListaSentencias primero = FilaArticulo(a);
    if (tail.left())
        return true;
    if (gConexion->Fallos() != fallos) {
        hayError_ = true;
        ui::MsgBox(data::GrabacionUnica::MensajeCancelada(), vb::vbOKOnly | vb::vbCritical,
                   QStringLiteral("Aviso al Operador!"));
        return true;
    }

    // The whole save is one change: a read or step that fails stores nothing.
    data::GrabacionUnica grabacion;
    auto termina = [&] {
        if (hayError_)
            grabacion.Cancela();
        const bool fallida = grabacion.Fallo();
        const bool confirmada = grabacion.Termina();
        otraVez = !confirmada && grabacion.ReintentoPedido();
        if (!confirmada && !hayError_ && !otraVez) {
            // Nothing reported yet (a read given up, a refused commit).
            hayError_ = true;
            ui::MsgBox(grabacion.Mensaje(), vb::vbOKOnly | vb::vbCritical, QStringLiteral("Aviso al Operador!"));
        }
        const bool error = hayError_ || fallida;
        if (!error && borraImagen_)
            Rt_ImgThumbs::BorrarImagenArticulo(a.carpetaImagenes, a.Texto(QStringLiteral("IdArticulo")), 0);
        if (respaldo_) {
            if (error)
                respaldo_->Restaura();
            else
                respaldo_->Conserva();
        }
        respaldo_.reset();
        return error;
    };

    // A save that could not begin (its wait for the database stopped or
    // timed out) reads and writes nothing more.
    if (grabacion.Fallo())
        return termina();
    FilasRelacionadas(a, primero);
    if (tail.left())
        return termina();
    if (!CorreScript(primero))
        return termina();
    if (a.esNuevo && !a.esBaja) {
        const ListaSentencias segundo = ScriptListaNueva(a);
        if (tail.left())
            return termina();
        if (!CorreScript(segundo))
            return termina();
    }
    if (a.esBaja) {
        bool ok = false;
        paso([&] { ok = Suspende(a); });
        if (!ok)
            hayError_ = true;
        return termina();
    }
    ImagenYCodigoBarra(a, grabacion);
    const bool error = termina();
    if (!error && inexacto_)
        ui::MsgBox(MensajePrecioInexacto(*inexacto_, a.nombreMoneda), vb::vbOKOnly | vb::vbInformation,
                   QStringLiteral("Aviso al Operador!"));
    return error;
}

QString GuardarArticulo::MensajeLecturaFallida()
{
    return QStringLiteral("No se pudo leer de la base de datos todo lo que el formulario muestra del artículo; "
                          "no se guardó ningún cambio. Vuelva a abrir el artículo e intente grabar nuevamente.");
}

QString GuardarArticulo::MensajePrecioInexacto(const PrecioInexacto &p, const QString &nombreMoneda)
{
    const QString moneda = nombreMoneda.trimmed().isEmpty() ? p.terminos.moneda : nombreMoneda.trimmed();
    QString guardado = vb::Format(p.almacenado.toDouble()) + QLatin1Char(' ') + moneda;
    if (p.terminos.conIva)
        guardado += QStringLiteral(" con IVA");
    if (p.terminos.impuestos != vb::Moneda())
        guardado += QStringLiteral(" e impuestos internos");
    return QStringLiteral("El precio ") + vb::Format(p.neto.toDouble()) +
           QStringLiteral(" no se puede guardar exacto en ") + moneda + QStringLiteral(": se guardó ") + guardado +
           QStringLiteral(", que se mostrará como ") + vb::Format(p.mostrado.toDouble()) + QLatin1Char('.');
}
