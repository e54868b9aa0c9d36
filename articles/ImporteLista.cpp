/*
 * Prices an article from a price list or from the article master, and turns stored prices into
 * shown ones and back. ImporteLista reads the row, converts the currency, takes off internal taxes
 * and then VAT, and last applies the purchase discounts and surcharges; it notes the first three
 * in Terminos. PrecioMostrado repeats those three steps in the same order from such terms and
 * PrecioAlmacenado undoes them in reverse, so a change to one must be made in the others.
 * TerminosDe builds terms from values the caller already holds. The setting flags are members that
 * ImporteLista and TerminosDe read again on each call.
 */
#include "articles/ImporteLista.h"

#include "data/DB_Dll.h"
#include "lookup/ExisteArticulo.h"
#include "platform/ado/Recordset.h"
#include "platform/ui/Interaction.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "platform/vb/Format.h"
#include "startup/CargaConfiguracion.h"
#include "startup/Configuracion.h"
#include "startup/Programas.h"
#include "startup/Utilidades.h"

namespace {

using util::UtilTexto;
using vb::Moneda;

const QString kTituloCarga = QStringLiteral("Error de Carga!!!");
const QString kTituloAviso = QStringLiteral("Aviso al operador");

// A setting is on when its stored value is "SI" (letter case ignored, no trim).
bool Activo(const QString &clave)
{
    return Cfg(clave).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

QString Texto(const ado::Recordset &rs, const QString &campo)
{
    return UtilTexto::ValorCampo(rs.Fields(campo)).toString();
}

// A bit column: Null reads as False.
bool Booleano(const ado::Recordset &rs, const QString &campo)
{
    const QVariant v = rs.Fields(campo).Value();
    if (!v.isValid() || v.isNull())
        return false;
    // A number is tried first, so 1 and -1 both read as True and 0 as False; a value that is no
    // number falls back to Qt's own reading, where the text "false" is False.
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d != 0 : v.toBool();
}

// A percentage column: Null reads as 0.
double Porcentaje(const ado::Recordset &rs, const QString &campo)
{
    const QVariant v = rs.Fields(campo).Value();
    if (!v.isValid() || v.isNull())
        return 0;
    return UtilTexto::TextoANumero(v.toString());
}

Moneda Importe(const ado::Recordset &rs, const QString &campo)
{
    return UtilTexto::TextoAMoneda(Texto(rs, campo));
}

// State 0 is a closed recordset; it is tested first so that Eof and Bof are asked of an open one.
bool HayFila(const ado::Recordset &rs)
{
    return rs.State() != 0 && !rs.Eof() && !rs.Bof();
}

// An SQL text literal: inner quotes are doubled so that they do not end it, and O'Hara becomes
// 'O''Hara'.
QString Literal(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The copy keeps the caller's currency code out of reach of CotizacionMoneda, while fecha goes
// through as the caller's own variable and may come back changed.
Moneda Cotizacion(const QString &moneda, QString &fecha)
{
    QString m = moneda;
    return CotizacionMoneda(m, fecha);
}

} // namespace

// An empty label means that the stored price is shown as it is. Otherwise a word is added for each
// step taken: a conversion to "$" with VAT taken off gives "Precio $ sin IVA". Taxes of zero are
// not mentioned.
QString EtiquetaTerminos(const TerminosPrecio &t, const QString &monedaLocal)
{
    const bool impuestos = t.impuestos != Moneda();
    if (!t.convierte && !t.conIva && !impuestos)
        return QString();
    QString e = QStringLiteral("Precio");
    if (t.convierte)
        e += QLatin1Char(' ') + (monedaLocal.trimmed().isEmpty() ? QStringLiteral("local") : monedaLocal.trimmed());
    if (t.conIva)
        e += QStringLiteral(" sin IVA");
    if (impuestos)
        e += QStringLiteral(" sin imp.int.");
    return e;
}

// The part before the semicolon tells what PrecioMostrado does to the stored price, the part after
// it what PrecioAlmacenado puts back on saving. Both must follow the same terms.
QString DescripcionTerminos(const TerminosPrecio &t, const QString &monedaLocal)
{
    const QString local = monedaLocal.trimmed().isEmpty() ? QStringLiteral("moneda local") : monedaLocal.trimmed();
    QString d = QStringLiteral("Precio neto");
    if (t.convierte)
        d += QStringLiteral(" en ") + local + QStringLiteral(" a la cotización ") + t.cotizacion.toString();
    if (t.conIva)
        d += QStringLiteral(", sin IVA (") + vb::Format(t.alicuota) + QStringLiteral(" %)");
    if (t.impuestos != Moneda())
        d += QStringLiteral(", sin impuestos internos");
    d += QStringLiteral("; se guarda en la moneda elegida");
    if (t.conIva)
        d += QStringLiteral(", con IVA");
    if (t.impuestos != Moneda())
        d += QStringLiteral(", con impuestos internos");
    return d + QLatin1Char('.');
}

// VAT is divided out, not subtracted as a percentage: 121 at 21 gives 121 / 1.21 = 100, while 21 %
// off 121 would give 95.59. A rate of 0 leaves the amount unchanged, and -100 makes the divisor
// zero and raises the error.
Moneda PrecioLista::ImporteSinAlicIva(Moneda Importe, double Alic)
{
    const double divisor = Alic / 100 + 1;
    if (divisor == 0)
        throw vb::ErrorVB(vb::err::DivisionByZero, QStringLiteral("Division by zero"));
    return Moneda::FromDouble(Importe.toDouble() / divisor);
}

// Gives the amount of the percentage, not the reduced price: 200 at 10 gives 20, which callers
// subtract as a discount or add as a surcharge.
Moneda PrecioLista::ImportePorcentajeDto(Moneda Importe, double PorcDto)
{
    if (PorcDto == 0 || Importe == Moneda())
        return Moneda();
    return Moneda::FromDouble(Importe.toDouble() * PorcDto / 100);
}

// The order matters: the taxes are an amount in the converted currency, and VAT is divided out of
// what remains without them. With 10 stored, a rate of 130, taxes of 90 and VAT of 21: 10 * 130 =
// 1300, less 90 is 1210, and 1210 / 1.21 = 1000.
Moneda PrecioLista::PrecioMostrado(Moneda almacenado, const TerminosPrecio &t)
{
    Moneda P = almacenado;
    if (t.convierte)
        P = P * t.cotizacion;
    P = P - t.impuestos;
    if (t.conIva)
        P = ImporteSinAlicIva(P, t.alicuota);
    return P;
}

// Undoes PrecioMostrado from its last step to its first, in double so that rounding comes once, at
// the end: 1000 * 1.21 = 1210, plus 90 is 1300, and 1300 / 130 = 10. A conversion at a zero rate
// cannot be undone and raises the error.
Moneda PrecioLista::PrecioAlmacenado(Moneda neto, const TerminosPrecio &t)
{
    double x = neto.toDouble();
    if (t.conIva)
        x *= t.alicuota / 100 + 1;
    x += t.impuestos.toDouble();
    if (t.convierte) {
        if (t.cotizacion == Moneda())
            throw vb::ErrorVB(vb::err::DivisionByZero, QStringLiteral("Division by zero"));
        x /= t.cotizacion.toDouble();
    }
    const Moneda exacto = Moneda::FromDouble(x);
    // Each step of the shown price rounds to money: of the neighbouring
    // stored values, the one that shows nearest to what was typed.
    Moneda mejor = exacto;
    // -1 means that no candidate has been measured yet. The exact value is tried first and a
    // neighbour must be strictly nearer, so a tie keeps the exact one. At a rate of 100 without
    // VAT, one stored unit moves the shown price by 100 units, so the typed price may be
    // approached without being met.
    qint64 distancia = -1;
    for (qint64 d : {0, -1, 1}) {
        const Moneda s = Moneda::FromRaw(exacto.raw() + d);
        const qint64 e = qAbs((PrecioMostrado(s, t) - neto).raw());
        if (distancia < 0 || e < distancia) {
            distancia = e;
            mejor = s;
        }
    }
    return mejor;
}

// The terms for a row whose values are already known, without touching Terminos. filaLista chooses
// who decides on VAT: the row's own flag for a price list, the settings for the article master.
TerminosPrecio PrecioLista::TerminosDe(bool filaLista, short ClasePR, bool conivaFila, bool exento, Moneda impuestos,
                                       double TasaIVA, const QString &moneda, const TerminosPrecio *referencia)
{
    PreciosFinales = Activo(QStringLiteral("PreciosFinales"));
    Clase2ConIVA = Activo(QStringLiteral("Clase2ConIVA"));
    MaestroArticuloConIVA = Activo(QStringLiteral("MaestroArticuloConIVA"));
    TerminosPrecio t;
    t.moneda = moneda.trimmed();
    t.convierte = gUsaMultilesMonedas;
    if (t.convierte) {
        // A reference in the same currency lends its rate and date, so both prices are shown at
        // one rate and no new lookup is made.
        if (referencia && referencia->convierte && referencia->moneda.compare(t.moneda, Qt::CaseInsensitive) == 0) {
            t.cotizacion = referencia->cotizacion;
            t.fecha = referencia->fecha;
        } else {
            // In another currency the rate is looked up for the reference's date, if it has one,
            // else for the server's date.
            t.fecha = referencia && !referencia->fecha.isEmpty() ? referencia->fecha : vb::GeneralDate(FechaServidor());
            t.cotizacion = Cotizacion(t.moneda, t.fecha);
        }
    }
    if (PreciosFinales)
        t.impuestos = impuestos;
    // Class 0 is the cost and carries no VAT in either case. For the article master, class 2 has a
    // setting of its own; the general setting covers every class above 0, except in the purchases
    // program and in returns to a supplier.
    const bool conIva = filaLista ? ClasePR != 0 && conivaFila
                                  : ClasePR > 0 && ((ClasePR == 2 && Clase2ConIVA) ||
                                                    (!EsProgramaCompras() && MaestroArticuloConIVA && !gDevolucionProveedor));
    if (conIva && !exento) {
        t.conIva = true;
        t.alicuota = TasaIVA;
    }
    return t;
}

bool PrecioLista::EsProgramaCompras()
{
    return startup::EsProgramaCompras();
}

// Each step that reports failure ends the call with P as it stands then: zero before the price is
// read, a partly adjusted price later. TieneIVA, PrecioConIVA and Precio_Lista are written in some
// branches and otherwise keep what the caller passed, so callers should set them beforehand.
Moneda PrecioLista::ImporteLista(const QString &IdLista, short &ClasePR, QString &CodArticulo, bool &TieneIVA,
                                 Moneda &PrecioConIVA, const QString &TipoLista, double TasaIVA, QString &FechaCPte,
                                 double MPorcRecargo, const QString &MonedaCpte, QString &CodArtPro,
                                 Moneda &Precio_Lista, bool esproveedores, GrillaDocumento *MsFlexGrid,
                                 bool SinMensajeError)
{
    Moneda P;
    // Cleared before anything can return, so that an early exit does not leave the terms of the
    // previous article.
    Terminos = TerminosPrecio();
    vb::Tail tail(QStringLiteral("ImporteLista"), util::DialogoErrorReport());
    ado::Recordset rs;
    // The two tests differ for a list code made of blanks: it is looked up in the price view, yet
    // takes the article master's VAT rule and its message for a missing article.
    const bool sinLista = IdLista.isEmpty();
    const bool listaVacia = IdLista.trimmed().isEmpty();
    double alic = 0;
    bool exento = false;
    QString columna, moneda;
    const QString codigo25 = UtilTexto::AlinearDerecha(CodArticulo.trimmed(), 25);

    // 1-2. The date, then nothing to price without a code.
    if (!tail.step([&] {
            // Done before the code is checked, so the caller gets a date back even when there is
            // no article to price.
            if (FechaCPte.isEmpty())
                FechaCPte = vb::GeneralDate(FechaServidor());
        }))
        return P;
    if (CodArticulo.trimmed().isEmpty())
        return P;

    // 3-5. Settings, start values, class.
    if (!tail.run({[&] {
                       CompraImporteListaBruto = Activo(QStringLiteral("CompraImporteListaBruto"));
                       CompraSoloLoDeLista = Activo(QStringLiteral("CompraSoloLoDeLista"));
                       PreciosFinales = Activo(QStringLiteral("PreciosFinales"));
                       Clase2ConIVA = Activo(QStringLiteral("Clase2ConIVA"));
                       MaestroArticuloConIVA = Activo(QStringLiteral("MaestroArticuloConIVA"));
                   },
                   [&] {
                       CodArtPro.clear();
                       // With no rate given alic stays 0: the VAT step then divides by 1 and
                       // leaves the price unchanged, though it still marks it as having VAT.
                       if (TasaIVA != 0)
                           alic = TasaIVA;
                   }}))
        return P;
    // Checked before the column name is built from the class, which leaves COSTO and PRECIO1 to
    // PRECIO8 as the possible names.
    if (ClasePR < 0 || ClasePR > 8) {
        ui::MsgBox(QStringLiteral("La Clase de Precio informada no es válida!!! (Debe ser de 1 a 8) y 0 para el costo"),
                   vb::vbOKOnly | vb::vbCritical, kTituloCarga);
        return P;
    }
    columna = ClasePR == 0 ? QStringLiteral("COSTO") : QStringLiteral("PRECIO") + QString::number(ClasePR);

    // 6. The source row.
    if (sinLista) {
        if (!tail.step([&] { ExisteArticulo(CodArticulo, rs, true); }))
            return P;
        // Until the row is read, moneda holds the name of the currency column, which differs
        // between the two sources; step 7 replaces it with the column's value.
        moneda = QStringLiteral("Moneda");
    } else {
        // With nolock the query does not wait for a writer's locks, and may read a price that is
        // not yet committed.
        const QString sql = QStringLiteral("SELECT * FROM VT_MA_PRECIOS_ARTICULOS  with(nolock)  WHERE IDARTICULO = ") +
                            Literal(codigo25) + QStringLiteral("  AND IDLISTA = ") +
                            Literal(UtilTexto::AlinearDerecha(IdLista, 4)) + QStringLiteral(" AND TIPOLISTA = ") +
                            Literal(TipoLista);
        if (!tail.step([&] { gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), 0, 1, -1, true); }))
            return P;
        if (!tail.step([&] {
                if (HayFila(rs))
                    CodArtPro = Texto(rs, QStringLiteral("IDARTICULOPROVEEDOR"));
            }))
            return P;
        moneda = QStringLiteral("IdMoneda");
    }

    bool hayFila = false;
    if (!tail.step(hayFila, [&] { return HayFila(rs); }))
        return P;

    if (hayFila) {
        // 7. Price, currency, internal taxes.
        if (!tail.run({[&] {
                           moneda = Texto(rs, moneda);
                           exento = Booleano(rs, QStringLiteral("Exento"));
                           Terminos.moneda = moneda.trimmed();
                       },
                       [&] { P = Importe(rs, columna); },
                       [&] {
                           // A document whose currency number is above 1 keeps the price in its
                           // stored currency; with "1" or an empty text it is converted. The rate
                           // is fetched before convierte is set, so a failed lookup does not leave
                           // terms that claim a conversion.
                           if (gUsaMultilesMonedas && !(data::Val(MonedaCpte) > 1)) {
                               Terminos.cotizacion = Cotizacion(moneda, FechaCPte);
                               Terminos.convierte = true;
                               Terminos.fecha = FechaCPte;
                               P = P * Terminos.cotizacion;
                           }
                       },
                       [&] {
                           if (PreciosFinales) {
                               Terminos.impuestos = Importe(rs, QStringLiteral("Impuestos"));
                               P = P - Terminos.impuestos;
                           }
                       }}))
            return P;

        // 8-9. VAT.
        if (!listaVacia) {
            // The row's flag decides here. PrecioConIVA keeps the price just before the division,
            // already converted and without internal taxes. A row without the flag leaves both VAT
            // results as they were.
            if (!tail.step([&] {
                    if (ClasePR != 0 && Booleano(rs, QStringLiteral("coniva"))) {
                        if (!exento) {
                            PrecioConIVA = P;
                            P = ImporteSinAlicIva(P, alic);
                            TieneIVA = true;
                            Terminos.conIva = true;
                            Terminos.alicuota = alic;
                        } else {
                            TieneIVA = false;
                            PrecioConIVA = Moneda();
                        }
                    }
                }))
                return P;
        } else {
            if (!tail.step([&] {
                    const bool conIva = (ClasePR == 2 && Clase2ConIVA) ||
                                        (!EsProgramaCompras() && MaestroArticuloConIVA && !gDevolucionProveedor);
                    if (conIva && !exento) {
                        // For the cost, class 0, nothing is divided and the VAT results stay as
                        // passed, even when the settings say that prices include VAT.
                        if (ClasePR > 0) {
                            PrecioConIVA = P;
                            P = ImporteSinAlicIva(P, alic);
                            TieneIVA = true;
                            Terminos.conIva = true;
                            Terminos.alicuota = alic;
                        }
                    } else {
                        TieneIVA = false;
                        PrecioConIVA = Moneda();
                    }
                }))
                return P;
        }
    } else {
        // 10. Missing from the source.
        if (listaVacia) {
            ui::MsgBox(QStringLiteral("El Artículo informado no existe!!!"), vb::vbOKOnly | vb::vbCritical, kTituloCarga);
            return P;
        }
        // The zero price also skips the purchase adjustments in step 11.
        if (esproveedores && CompraSoloLoDeLista) {
            P = Moneda();
            if (!SinMensajeError)
                ui::MsgBox(QStringLiteral("El Artículo informado no existe en la lista de precios especificada"),
                           vb::vbOKOnly | vb::vbQuestion, kTituloAviso);
        } else {
            // The article row replaces the list row in rs, so the discount dates and percentages
            // of step 11 then come from it.
            const QString sql =
                QStringLiteral("SELECT * FROM V_MA_ARTICULOS  with(nolock)  WHERE IDARTICULO = ") + Literal(codigo25);
            if (!tail.step([&] { gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), 0, 1, -1, true); }))
                return P;
            if (!tail.step(hayFila, [&] { return HayFila(rs); }))
                return P;
            if (!hayFila) {
                ui::MsgBox(QStringLiteral("El Artículo informado no existe!!!"), vb::vbOKOnly | vb::vbCritical,
                           kTituloCarga);
            } else if (SinMensajeError) {
                // The caller asked for silence and gets a zero price instead of the base one. An
                // article that does not exist at all is still reported.
                P = Moneda();
            } else {
                if (CerrarCartel)
                    CerrarCartel();
                ui::MsgBox(QStringLiteral("El Artículo informado no existe en la lista de precios especificada, se "
                                          "tomaran los precios de la lista base"),
                           vb::vbOKOnly | vb::vbQuestion, kTituloAviso);
                // The base price takes a shorter path than a listed one: neither internal taxes
                // nor VAT are taken off, and it is converted when its own currency number is above
                // 1, so a price in currency 1 stays as it is.
                if (!tail.run({[&] {
                                   const QString txt = Importe(rs, columna).toString();
                                   P = UtilTexto::TextoAMoneda(FmtMoneda(txt, -1, false).toString());
                               },
                               [&] {
                                   const QString mon = Texto(rs, QStringLiteral("Moneda"));
                                   Terminos.moneda = mon.trimmed();
                                   if (gUsaMultilesMonedas && data::Val(mon) > 1 && !(data::Val(MonedaCpte) > 1)) {
                                       Terminos.cotizacion = Cotizacion(mon, FechaCPte);
                                       Terminos.convierte = true;
                                       Terminos.fecha = FechaCPte;
                                       P = P * Terminos.cotizacion;
                                   }
                               }}))
                    return P;
            }
        }
    }

    // 11. Purchase adjustments.
    if (esproveedores && P != Moneda()) {
        Precio_Lista = P;
        // This return also skips the final surcharge of step 12.
        if (CompraImporteListaBruto)
            return P;
        double pct = 0;
        // The discounts typed in the grid's current row chain, each on what the last one left: 100
        // with 10 and 10 gives 90 and then 81, not 80. Without a grid pct stays 0 and the price
        // does not change.
        for (long col : {49L, 50L, 51L}) {
            if (!tail.step([&] {
                    if (MsFlexGrid)
                        pct = UtilTexto::TextoAMoneda(MsFlexGrid->TextMatrix(MsFlexGrid->Row(), col)).toDouble();
                    P = P - ImportePorcentajeDto(P, pct);
                }))
                return P;
        }
        // Whether the dated discounts apply now. Two valid dates must be in order and enclose the
        // server's date, both ends included; two blank ones mean no limit. A single date without
        // the other leaves the window closed.
        bool ventana = false;
        if (!tail.step([&] {
                const QVariant desde = rs.Fields(QStringLiteral("FhDtoDesde")).Value();
                const QVariant hasta = rs.Fields(QStringLiteral("FhDtoHasta")).Value();
                if (vb::IsDate(desde) && vb::IsDate(hasta)) {
                    const QDateTime d = vb::CDate(desde), h = vb::CDate(hasta);
                    ventana = h >= d;
                    if (ventana)
                        ventana = d <= FechaServidor();
                    if (ventana)
                        ventana = h >= FechaServidor();
                } else {
                    ventana = Texto(rs, QStringLiteral("FhDtoDesde")).trimmed().isEmpty() &&
                              Texto(rs, QStringLiteral("FhDtoHasta")).trimmed().isEmpty();
                }
            }))
            return P;
        // Takes off each named percentage in turn. False means that a step failed, and the caller
        // then returns P with the discounts applied so far.
        auto descuentos = [&](std::initializer_list<const char *> cols) {
            for (const char *c : cols) {
                if (!tail.step([&] {
                        pct = Porcentaje(rs, QLatin1String(c));
                        P = P - ImportePorcentajeDto(P, pct);
                    }))
                    return false;
            }
            return true;
        };
        // The date window governs Dto4 to Dto6 alone; Dto7 to Dto9 depend on NoCalculaDescuentos.
        if (ventana && !descuentos({"Dto4", "Dto5", "Dto6"}))
            return P;
        if (!NoCalculaDescuentos && !descuentos({"Dto7", "Dto8", "Dto9"}))
            return P;
        for (const char *c : {"Rec1", "Rec2", "Rec3"}) {
            if (!tail.step([&] {
                    pct = Porcentaje(rs, QLatin1String(c));
                    // Surcharges chain as the discounts do: 100 with 10 and 10 gives 110 and then
                    // 121.
                    P = Moneda::FromDouble(P.toDouble() * (pct / 100 + 1));
                }))
                return P;
        }
        // Columns 52 to 60 receive the row's percentages in this order, Dto4 in 52 up to Rec3 in
        // 60, including those that were not applied because the window is closed or discounts are
        // off.
        if (MsFlexGrid) {
            long col = 52;
            for (const char *c : {"Dto4", "Dto5", "Dto6", "Dto7", "Dto8", "Dto9", "Rec1", "Rec2", "Rec3"}) {
                if (!tail.step([&] {
                        const double v = UtilTexto::TextoANumero(Texto(rs, QLatin1String(c)));
                        MsFlexGrid->SetTextMatrix(MsFlexGrid->Row(), col, vb::CStr(v));
                    }))
                    return P;
                ++col;
            }
        }
    }

    // 12. Final surcharge.
    if (MPorcRecargo > 0) {
        // Both prices rise by the same percentage and so stay in proportion: 1000 and 1210 at 10
        // become 1100 and 1331. Terminos holds neither this surcharge nor the purchase
        // adjustments, so PrecioMostrado does not reproduce them.
        if (!tail.step([&] {
                P = P + ImportePorcentajeDto(P, MPorcRecargo);
                PrecioConIVA = PrecioConIVA + ImportePorcentajeDto(PrecioConIVA, MPorcRecargo);
            }))
            return P;
    }
    return P;
}
