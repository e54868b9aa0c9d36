/*
 * Finds an account in MA_CUENTAS with up to two attempts, one on Codigo and one on CodigoOpcional,
 * in the order PorCodigoOpcional asks for. Both fill the same recordset, and the second is made
 * only when the first gave no row and tail.left() is false.
 */
#include "lookup/ExisteCuenta.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorTail.h"
#include "startup/TrataError.h"

using util::UtilTexto;

bool ExisteCuenta(QString &CodCuenta, ado::Recordset &RsCuenta, bool SoloLectura, bool &PorCodigoOpcional)
{
    vb::Tail tail(QStringLiteral("ExisteCuenta"), TrataErrorTail);
    ado::Recordset rs = RsCuenta.IsNothing() ? ado::Recordset() : RsCuenta;
    const long cursor = SoloLectura ? 0 : 2;
    const long bloqueo = SoloLectura ? 1 : 3;
    bool resultado = false;

    // One attempt on a column; true when it returned a row.
    auto intento = [&](const char *columna) {
        bool fila = false;
        tail.step([&] {
            gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS with(nolock) WHERE ") + QLatin1String(columna) +
                                          QStringLiteral(" = ") + data::DialectoSql::LiteralTexto(CodCuenta),
                                      rs, ado::Connection::Nothing(), cursor, bloqueo, -1, true);
            // The state is tested first, since Eof can only be asked of an open recordset.
            fila = rs.State() != 0 && !rs.Eof();
        });
        return fila;
    };
    auto codigoDeLaFila = [&] {
        tail.step([&] { CodCuenta = UtilTexto::ValorCampo(rs.Fields(QStringLiteral("Codigo"))).toString(); });
    };

    const bool opcionalPrimero = PorCodigoOpcional;
    if (intento(opcionalPrimero ? "CodigoOpcional" : "Codigo")) {
        resultado = true;
        codigoDeLaFila();
    } else if (!tail.left()) {
        if (opcionalPrimero) {
            // The match was on Codigo itself, so CodCuenta keeps the typed text.
            resultado = intento("Codigo");
        } else if (intento("CodigoOpcional")) {
            resultado = true;
            // Lets the caller know that the typed text was the optional code, now replaced by
            // Codigo.
            PorCodigoOpcional = true;
            codigoDeLaFila();
        }
    }
    RsCuenta = rs;
    return resultado;
}
