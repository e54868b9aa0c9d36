#include "quickentry/RecalculoPrecio.h"

#include "platform/util/UtilTexto.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorVB.h"
#include "startup/Utilidades.h"

#include <cmath>

namespace quickentry {
namespace {

vb::Moneda moneda(const QString &texto)
{
    try {
        return util::UtilTexto::TextoAMoneda(texto);
    } catch (const vb::ErrorVB &) {
        return vb::Moneda(); // unreadable or out of range counts as 0
    }
}

// A double turned back into money, or nothing when it does not fit.
std::optional<vb::Moneda> aMoneda(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    try {
        return vb::Moneda::FromDouble(v);
    } catch (const vb::ErrorVB &) {
        return std::nullopt;
    }
}

} // namespace

SalidaRecalculo RecalcularPrecio(const EntradaRecalculo &e)
{
    SalidaRecalculo s;
    QString campo = e.campo;
    if (campo.compare(QLatin1String("UTL_P1"), Qt::CaseInsensitive) == 0)
        campo = QStringLiteral("Precio");
    const vb::Moneda costo = moneda(e.costo);
    vb::Moneda precio = moneda(e.precio);
    vb::Moneda tasa = moneda(e.tasaIva);
    const bool conIva = !e.exento && e.preciosConIva;
    if (tasa == vb::Moneda()) {
        if (conIva && !e.pivaLeido)
            return s;
        tasa = moneda(e.piva);
    }

    if (e.porUtilidad || campo.compare(QLatin1String("Costo"), Qt::CaseInsensitive) == 0) {
        const vb::Moneda utilidad = moneda(e.utilidad);
        if (utilidad <= vb::Moneda())
            return s;
        std::optional<vb::Moneda> nuevo;
        try {
            nuevo = aMoneda(costo.toDouble() + (utilidad * costo).toDouble() / 100.0);
        } catch (const vb::ErrorVB &) {
        }
        if (!nuevo)
            return s;
        if (conIva) {
            const auto conImpuesto = aMoneda((tasa.toDouble() / 100.0 + 1.0) * nuevo->toDouble());
            if (conImpuesto)
                nuevo = conImpuesto;
        }
        s.precio = FmtMoneda(vb::CStr(QVariant::fromValue(*nuevo)), -1, false).toString();
        s.ultimoPrecio = *nuevo;
        return s;
    }
    if (campo.compare(QLatin1String("Precio"), Qt::CaseInsensitive) != 0)
        return s;

    if (conIva) {
        if (const auto neto = aMoneda(precio.toDouble() / (tasa.toDouble() / 100.0 + 1.0)))
            precio = *neto;
    }
    double utilidad = 0;
    if (costo != vb::Moneda())
        utilidad = 100.0 * precio.toDouble() / costo.toDouble() - 100.0;
    if (const auto m = aMoneda(utilidad))
        utilidad = moneda(FmtMoneda(vb::CStr(QVariant::fromValue(*m)), -1, false).toString()).toDouble();
    else
        utilidad = 0;
    s.utilidad = precio > costo ? vb::CStr(utilidad) : QStringLiteral("0");
    return s;
}

} // namespace quickentry
