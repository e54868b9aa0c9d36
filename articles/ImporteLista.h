#pragma once
// The list-price computation of the article edit forms: an article's net
// price in a price list and price class for the circumstances of a
// document (date, currency, sale or purchase). The price is read from the
// list's row of the article (VT_MA_PRECIOS_ARTICULOS) or from the article
// master (V_MA_ARTICULOS) when no list is given or the article is missing
// from the list; it is converted to the local currency, internal taxes are
// removed and the VAT separated as the settings say, and purchases take the
// row's discounts and surcharges.
//
// One class for every form that prices articles: the standard edit form
// and its hotel variant each keep one, with the form's own switches set on
// it. Settings are read afresh at every call; nothing is cached.
#include "platform/vb/Moneda.h"

#include <QString>

#include <functional>

// A document grid of the caller (purchases): its current row gives three
// discounts and receives the list row's nine percentages.
class GrillaDocumento {
public:
    virtual ~GrillaDocumento() = default;
    virtual long Row() const = 0;
    virtual QString TextMatrix(long row, long col) const = 0;
    virtual void SetTextMatrix(long row, long col, const QString &text) = 0;
};

// Any grid with the flex grid's Row / TextMatrix members as a document grid.
template <class G>
class GrillaDe : public GrillaDocumento {
public:
    explicit GrillaDe(G &grid) : g_(grid) {}
    long Row() const override { return long(g_.Row()); }
    QString TextMatrix(long row, long col) const override { return g_.TextMatrix(row, col); }
    void SetTextMatrix(long row, long col, const QString &text) override { g_.setTextMatrix(row, col, text); }

private:
    G &g_;
};

// The terms a price column is kept in, against the net local price the
// forms show: shown = (stored x rate - internal taxes) / (1 + VAT / 100),
// each step only where it applies. ImporteLista records the terms of the
// column it read; the save turns a typed price back into each column's.
struct TerminosPrecio {
    QString moneda;               // the column's currency code (trimmed)
    bool convierte = false;       // multi-currency: the stored price was multiplied by the rate
    vb::Moneda cotizacion{1};     // that rate
    QString fecha;                // the rate's date
    vb::Moneda impuestos;         // internal taxes taken out (PreciosFinales)
    bool conIva = false;          // the VAT was taken out
    double alicuota = 0;          // at this rate
};

// The caption of a price box that shows a price in terms t: empty when
// they are the stored ones (nothing converted or taken out), else
// "Precio" with the local currency's name when converted, "sin IVA" and
// "sin imp.int." for what was taken out. DescripcionTerminos says it whole.
QString EtiquetaTerminos(const TerminosPrecio &t, const QString &monedaLocal);
QString DescripcionTerminos(const TerminosPrecio &t, const QString &monedaLocal);

class PrecioLista {
public:
    // The form's switches (nothing in the program sets them; both False).
    bool NoCalculaDescuentos = false;  // skip the purchase discounts Dto7 to Dto9
    bool gDevolucionProveedor = false; // supplier return: master prices never include VAT
    // Closes the progress notice before the base-list message, so the
    // message is not hidden behind it (the forms pass gCartel's).
    std::function<void()> CerrarCartel;

    // The settings flags of the last call.
    bool CompraImporteListaBruto = false;
    bool CompraSoloLoDeLista = false;
    bool PreciosFinales = false;
    bool Clase2ConIVA = false;
    bool MaestroArticuloConIVA = false;

    // The amount without VAT: Importe / (Alic / 100 + 1), rounded to money.
    // Division by zero (Alic -100) or an overflow raises a run-time error.
    static vb::Moneda ImporteSinAlicIva(vb::Moneda Importe, double Alic);
    // Importe x PorcDto / 100, rounded to money; 0 when either is 0.
    static vb::Moneda ImportePorcentajeDto(vb::Moneda Importe, double PorcDto);

    // The net price. IdLista empty: the article master. ClasePR 1..8 the
    // PRECIOn column, 0 the cost. CodArticulo may be rewritten with the
    // resolved code (master). TieneIVA / PrecioConIVA tell whether the VAT
    // was taken out and the price with it. FechaCPte empty becomes the
    // server's date and time. MonedaCpte > 1 is a foreign-currency document
    // (no conversion). CodArtPro the supplier's code of the list row.
    // Precio_Lista (purchases) the price before discounts. MsFlexGrid may
    // be nullptr. SinMensajeError: no message and no base-list fallback for
    // an article missing from the list. A Null Exento, coniva or price
    // reads as False / 0. Run-time errors go to the error dialog under
    // "ImporteLista": Retry runs the step again, Ignore goes on, any other
    // answer returns the price reached so far.
    vb::Moneda ImporteLista(const QString &IdLista, short &ClasePR, QString &CodArticulo, bool &TieneIVA,
                            vb::Moneda &PrecioConIVA, const QString &TipoLista, double TasaIVA, QString &FechaCPte,
                            double MPorcRecargo, const QString &MonedaCpte, QString &CodArtPro,
                            vb::Moneda &Precio_Lista, bool esproveedores, GrillaDocumento *MsFlexGrid,
                            bool SinMensajeError);

    // The terms of the column the last ImporteLista read the price from
    // (nothing converted when it found no price).
    TerminosPrecio Terminos;

    // The price a column shows for a stored value (what ImporteLista
    // computes), and the stored value that shows neto: the money value
    // nearest to the exact inverse whose shown price is nearest to neto.
    // A rate of 0 cannot be inverted (error 11).
    static vb::Moneda PrecioMostrado(vb::Moneda almacenado, const TerminosPrecio &t);
    static vb::Moneda PrecioAlmacenado(vb::Moneda neto, const TerminosPrecio &t);

    // The terms of a price column from what the save is about to store:
    // the list row's column (filaLista, with its coniva) or the article's
    // own one, of class ClasePR, for an article exempt or not, with its
    // internal taxes and VAT rate, in currency moneda. The rate is the one
    // of referencia when that is the same currency (the rate the form
    // priced with), else the currency's rate at referencia's date (today
    // when it has none). Reads the settings afresh.
    TerminosPrecio TerminosDe(bool filaLista, short ClasePR, bool conivaFila, bool exento, vb::Moneda impuestos,
                              double TasaIVA, const QString &moneda, const TerminosPrecio *referencia = nullptr);

    // Whether the running program is the suite's purchases program
    // (startup::EsProgramaCompras, which callers outside the pricing use).
    static bool EsProgramaCompras();
};
