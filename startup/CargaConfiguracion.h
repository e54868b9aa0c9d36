#pragma once
// The start-up settings: copied once from the settings table (and the
// logged user's row of the users table) into shared variables by
// CargaConfiguracion, read-only afterwards. A changed setting takes effect
// at the next start of the program.
#include <QString>

extern bool gMostrarStockenConsultas;
extern QString gTituloClientes;
extern QString gTituloProveedores;
extern bool gExigeClaveConsultaLike;
extern QString gCantidadDecimales;   // as stored: " " when the key is missing
extern bool gUsaMultilesMonedas;
extern QString gUNegocio;            // the user's business unit, "   1" by default
extern bool gRazonSocialPorUneg;
extern QString gUnidadMedidaKG;
extern bool gUtilizarFechaDia;
extern bool gAsignacionLoteING;
extern bool gAsignacionLoteINGOP;
// gSSConfidencialidad lives in the data layer (data/Sesion.h); gCFondo in
// startup/ValoresInicio.h.

// RutaAplicacion: the program folder with one trailing separator. Every
// step runs with its errors ignored.
void CargaConfiguracion(const QString &RutaAplicacion);

// True when the rate is one of the configured VAT rates (PIVA, PIVAREC,
// PIVADIF, PIVADIF1, PIVADIF2), compared at four decimals.
bool EsTasaIVA(float Tasa);

namespace startup {
// The variables back to their state before the load (tests).
void ReiniciaConfiguracionCargada();
}
