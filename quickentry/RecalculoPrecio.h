#pragma once
// Sale price, cost and margin following each other in the quick-entry form:
// a confirmed margin or cost gives a new sale price, a confirmed (or shown)
// sale price gives a new margin. Prices include tax when the list does.
#include "platform/vb/Moneda.h"

#include <QString>
#include <optional>

namespace quickentry {

struct EntradaRecalculo {
    QString campo;      // DataField of the box that changed
    bool porUtilidad = false;
    QString costo;      // texts of the boxes
    QString precio;
    QString tasaIva;
    QString utilidad;
    bool exento = false;
    bool preciosConIva = false;
    QString piva;       // the PIVA setting, used when the rate box reads 0
    bool pivaLeido = true; // false: PIVA could not be read
};

struct SalidaRecalculo {
    std::optional<QString> precio;          // new text of the price box
    std::optional<vb::Moneda> ultimoPrecio; // new mUltimoPrecio
    std::optional<QString> utilidad;        // new text of the margin box
};

// Never raises: a box that is not a number counts as 0, a failing step is
// skipped. Display decimals come from FmtMoneda's -1 (the setting). Tax
// that applies at a rate nobody read (box 0, PIVA not read) changes nothing.
SalidaRecalculo RecalcularPrecio(const EntradaRecalculo &e);

} // namespace quickentry
