// Price, cost and margin following each other, as a table.
#include "quickentry/RecalculoPrecio.h"
#include "startup/CargaConfiguracion.h"

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using quickentry::EntradaRecalculo;
using quickentry::RecalcularPrecio;

TEST(RecalculoPrecio, Table)
{
    const QString decimales = gCantidadDecimales;
    gCantidadDecimales = QStringLiteral("2");
    struct Caso {
        const char *campo;
        bool porUtilidad;
        const char *costo, *precio, *tasa, *utilidad;
        bool exento, conIva;
        const char *precioNuevo;  // nullptr: the price box is left alone
        double ultimoPrecio;
        const char *utilidadNueva; // nullptr: the margin box is left alone
    } casos[] = {
        {"Utl_P1", true, "100", "", "21", "30", false, true, "157.30", 157.3, nullptr},
        {"Utl_P1", true, "100", "", "21", "30", true, true, "130.00", 130, nullptr},
        {"Utl_P1", true, "100", "", "21", "30", false, false, "130.00", 130, nullptr},
        {"Costo", false, "100", "", "21", "30", false, false, "130.00", 130, nullptr},
        {"Precio", false, "100", "121", "21", "30", false, true, nullptr, 0, "0"},
        {"Precio", false, "100", "150", "21", "", false, false, nullptr, 0, "50"},
        {"Precio", false, "100", "80", "21", "", false, false, nullptr, 0, "0"},
        {"Precio", false, "0", "80", "21", "", false, false, nullptr, 0, "0"},
        {"Precio", false, "3", "10", "21", "", false, false, nullptr, 0, "233.33"},
        {"Utl_P1", true, "100", "999", "21", "0", false, true, nullptr, 0, nullptr},
        {"Utl_P1", true, "100", "999", "21", "-5", false, true, nullptr, 0, nullptr},
        // A zero rate box takes PIVA (10.5 here).
        {"Utl_P1", true, "100", "", "0", "30", false, true, "143.65", 143.65, nullptr},
        // Text that is not a number counts as 0.
        {"Costo", false, "abc", "", "21", "30", false, false, "0.00", 0, nullptr},
        {"Descripcion", false, "100", "150", "21", "30", false, false, nullptr, 0, nullptr},
    };
    for (const Caso &c : casos) {
        EntradaRecalculo e;
        e.campo = QString::fromLatin1(c.campo);
        e.porUtilidad = c.porUtilidad;
        e.costo = QString::fromLatin1(c.costo);
        e.precio = QString::fromLatin1(c.precio);
        e.tasaIva = QString::fromLatin1(c.tasa);
        e.utilidad = QString::fromLatin1(c.utilidad);
        e.exento = c.exento;
        e.preciosConIva = c.conIva;
        e.piva = QStringLiteral("10.5");
        const auto s = RecalcularPrecio(e);
        const std::string donde = std::string(c.campo) + " " + c.costo + "/" + c.precio + "/" + c.utilidad;
        if (c.precioNuevo) {
            ASSERT_TRUE(s.precio.has_value()) << donde;
            EXPECT_EQ(*s.precio, QString::fromLatin1(c.precioNuevo)) << donde;
            ASSERT_TRUE(s.ultimoPrecio.has_value()) << donde;
            EXPECT_DOUBLE_EQ(s.ultimoPrecio->toDouble(), c.ultimoPrecio) << donde;
        } else {
            EXPECT_FALSE(s.precio.has_value()) << donde;
            EXPECT_FALSE(s.ultimoPrecio.has_value()) << donde;
        }
        if (c.utilidadNueva) {
            ASSERT_TRUE(s.utilidad.has_value()) << donde;
            EXPECT_EQ(*s.utilidad, QString::fromLatin1(c.utilidadNueva)) << donde;
        } else {
            EXPECT_FALSE(s.utilidad.has_value()) << donde;
        }
    }
    gCantidadDecimales = decimales;
}

} // namespace
