#pragma once
// The save of an article edit form, without a window: the form hands over
// what it shows (bound boxes in index order, destinations, currency, list
// and class, mode) and this class composes the statements with the write
// layer, runs them as scripts, stores or removes the picture and sets the
// automatic barcode. The hotel form uses it with its own VarianteGuardado.
//
// Scripts: the first holds the article's INSERT or UPDATE, in modify mode
// the row of the form's price list (updated, or inserted when missing), in
// insert mode the unit equivalences the article inherits; a new article's
// list row follows in a second script. Every code goes in the aligned form
// it is read with (article 25, list, unit, category and currency 4).
#include "articles/ImporteLista.h"
#include "data/ParesSQL.h"
#include "platform/ado/Recordset.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vb { class Tail; }
namespace data { class GrabacionUnica; }
namespace Rt_ImgThumbs { class RespaldoImagen; }

// One bound text box as the save sees it.
struct CampoEnPantalla {
    QString DataField;
    QString Texto;
};

// What an edit form shows with its article beyond the bound boxes, from
// the fill to the save; reset as one whenever the article changes (another
// article, a save, a cancel, a new article), so nothing of the previous
// article is shown or saved.
struct ArticuloMostrado {
    QString precio;                          // the price box's text as the fill put it
    std::optional<TerminosPrecio> terminos;  // the terms that price was computed in
    QString moneda;                          // the article's stored currency code ("" not read)
    bool reactivar = false;                  // a suspended article the operator reactivated
    std::vector<CampoEnPantalla> campos;     // the bound boxes as the fill left them
    // A read of the fill failed: the boxes may show defaults, not the
    // article (a season bound by a setting not read, a price in terms not read).
    bool lecturaFallida = false;
    void Reinicia() { *this = ArticuloMostrado(); }
};

struct ArticuloAGuardar {
    std::vector<CampoEnPantalla> campos; // bound boxes in index order
    QString talleDefault;                // DestinoComanda text ("C,B," ...)
    QString moneda;                      // code of the chosen currency; empty when none
    QString nombreMoneda;                // its description, for messages
    ArticuloMostrado mostrado;           // the price and currency the form showed
    QString listaDef;                    // price list of the form; blank for none
    QString clasePRdef;                  // price class of the price box
    bool esNuevo = false;
    bool esModificacion = false;
    bool esBaja = false;
    bool reactivar = false;              // a suspended article the operator reactivated
    // The price box differs from the price the form computed for it. The
    // box shows the net price (VAT and internal taxes taken out, converted
    // to the local currency): a changed price is turned back into the terms
    // of each column it is written to; an unchanged one is not written,
    // unless the currency of the column it was read from changes.
    bool precioCambiado = true;
    QString carpetaImagenes;             // setting RutaImagenes, trimmed
    // A read failed while the form was loaded, filled or validated for
    // this save: what it hands over may not be what is stored, so the save
    // writes nothing.
    bool lecturaFallida = false;
    ado::Recordset rsArticulo;           // the V_MA_ARTICULOS row read by the code check (its column types)

    // The trimmed text of the box bound to a column ("" when none).
    QString Texto(const QString &dataField) const;
};

struct VarianteGuardado {
    QString tablaArticulos = QStringLiteral("V_MA_ARTICULOS");
    // The box whose text is the list price of the class ClasePRdef.
    QString campoPrecio = QStringLiteral("PRECIO1");
    // Columns written as number literals of their text.
    QStringList columnasNumero{QStringLiteral("TasaIVA"), QStringLiteral("CantidadPropuesta")};
    // Bound columns the save leaves out of the article statement.
    QStringList columnasOmitidas;
    // The price boxes show the article's own price columns (the hotel
    // form's seasons): each is written as its column, and the list row's
    // class price takes the box bound to that class when one is, else
    // campoPrecio's.
    bool preciosPorColumna = false;
};

// DestinoComanda: the letters of the ticked boxes, each followed by a comma.
QString TextoDestinos(const std::vector<std::pair<QString, bool>> &letrasMarcadas);
// Which letters a stored TalleDefault names: its pieces at "," compared
// without regard to case and without trimming.
bool DestinoMarcado(const QString &talleDefault, const QString &letra);

// The class column of a price class text: "PRECIO1" .. "PRECIO8", "COSTO" for
// 0 or an empty text; empty for a class outside 0 to 8.
QString ColumnaClase(const QString &clasePRdef);

// A typed price the stored precision cannot keep: the price box held
// neto; the column stores almacenado, which the form shows as mostrado.
struct PrecioInexacto {
    vb::Moneda neto, almacenado, mostrado;
    TerminosPrecio terminos;
};

class GuardarArticulo {
public:
    explicit GuardarArticulo(VarianteGuardado variante = {});
    ~GuardarArticulo();

    // The first script: article statement, list row (modify mode with a
    // list), inherited equivalences (insert mode). Empty in delete mode or
    // with no mode set. Uses gParesSQL.
    ListaSentencias ScriptArticulo(const ArticuloAGuardar &a);
    // The second script of a new article: its row of the form's list; empty
    // when the form has no list.
    ListaSentencias ScriptListaNueva(const ArticuloAGuardar &a);

    // The whole save. Returns HayError: true when a script, the suspension
    // or a reported step failed; a failed first script changes nothing.
    bool Guardar(ArticuloAGuardar &a);

    // The box to give the focus after a failure in the field loop ("" when
    // the failure was elsewhere or none).
    QString CampoConError() const { return campoConError_; }
    // The scripts sent by the last Guardar (first, second).
    const QStringList &ScriptsEnviados() const { return enviados_; }
    // The price of the last Guardar that does not read back as typed, if any.
    const std::optional<PrecioInexacto> &Inexacto() const { return inexacto_; }

    // The save refused because a read of what the form shows had failed.
    static QString MensajeLecturaFallida();
    // What the save says when it stored a price that does not read back as typed.
    static QString MensajePrecioInexacto(const PrecioInexacto &p, const QString &nombreMoneda);
    // The save refused: a price in that currency, which has no rate.
    static QString MensajeSinCotizacion(const QString &moneda);

private:
    // The article's own row, from the boxes (no read that decides a write).
    ListaSentencias FilaArticulo(const ArticuloAGuardar &a);
    // The list row and the inherited equivalences, appended to s: read
    // inside the save's transaction.
    void FilasRelacionadas(const ArticuloAGuardar &a, ListaSentencias &s);
    // One attempt of the save; otraVez: the operator asked for another.
    bool GuardarUnaVez(ArticuloAGuardar &a, bool &otraVez);
    // One step of the save under its error handler (run plainly outside a save).
    bool paso(const std::function<void()> &f);
    void AgregaCampo(const ArticuloAGuardar &a, const CampoEnPantalla &c);
    // The stored value of the price box for a column of the list row
    // (filaLista, with the row's coniva) or of the article.
    double PrecioParaColumna(const ArticuloAGuardar &a, bool filaLista, bool conivaFila);
    // The article statement gets the price box: its column ("" for none).
    QString ColumnaPrecioArticulo(const ArticuloAGuardar &a) const;
    void ArmaFilaListaNueva(const ArticuloAGuardar &a, ListaSentencias &s);
    QString TextoPrecioLista(const ArticuloAGuardar &a) const;
    // The box whose price the list row's class column takes: with boxes
    // bound to their own columns the one bound to the class, else the
    // campoPrecio box; null when no box shows either.
    const CampoEnPantalla *CajaPrecioLista(const ArticuloAGuardar &a) const;
    // A box bound to its own column holds another value than the fill put there.
    static bool Tecleado(const ArticuloAGuardar &a, const CampoEnPantalla &caja);
    // The price columns of a row kept in currency desde, re-expressed in
    // the chosen currency (same worth at the rates the form priced with),
    // as pairs; columns already paired and Null prices are left out.
    void ReexpresaPrecios(const ArticuloAGuardar &a, const ado::Recordset &fila, const QString &desde);
    // The article's currency changes and its prices are converted by rate.
    bool ReexpresaArticulo(const ArticuloAGuardar &a) const;
    // Stored in currency desde x this = the same worth in the chosen one; 1
    // when the currencies are not converted or are the same.
    double FactorMoneda(const ArticuloAGuardar &a, const QString &desde);
    void ArmaEquivalencias(const ArticuloAGuardar &a, ListaSentencias &s);
    bool CorreScript(const ListaSentencias &s);
    void ImagenYCodigoBarra(ArticuloAGuardar &a, const data::GrabacionUnica &grabacion);
    bool Suspende(const ArticuloAGuardar &a);

    VarianteGuardado v_;
    QString campoConError_;
    QString campoEnCurso_;
    // The box whose price, as stored, money cannot hold (its step raised).
    QString precioFueraDeRango_;
    // The currency whose missing rate stopped a price (its name when the
    // form gave it, else its code), and the box of that price.
    QString sinCotizacion_, campoSinCotizacion_;
    static QString NombreMoneda(const ArticuloAGuardar &a, const QString &codigo);
    QStringList enviados_;
    std::optional<PrecioInexacto> inexacto_;
    bool hayError_ = false;
    bool borraImagen_ = false; // the picture files go when the save is stored
    std::unique_ptr<Rt_ImgThumbs::RespaldoImagen> respaldo_; // the ones replaced, until it is
    vb::Tail *tail_ = nullptr;
};
