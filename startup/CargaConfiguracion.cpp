/*
 * Fills the shared setting variables through a list of small steps that read a key with Cfg or
 * CfgLeida, turn its text into a flag, number or string, and store it. A step that fails leaves
 * its variable as it was, and the next one still runs. Order matters: the table name is set before
 * the first key is read, the user's row is opened before it is read and closed, and the two
 * defaults come after the reads they stand in for. EsTasaIVA uses none of the variables defined
 * here and asks Cfg on each call.
 */
#include "startup/CargaConfiguracion.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "startup/Configuracion.h"
#include "startup/ValoresInicio.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <cstdlib>

bool gMostrarStockenConsultas = false;
QString gTituloClientes;
QString gTituloProveedores;
bool gExigeClaveConsultaLike = false;
QString gCantidadDecimales;
bool gUsaMultilesMonedas = false;
QString gUNegocio;
bool gRazonSocialPorUneg = false;
QString gUnidadMedidaKG;
bool gUtilizarFechaDia = false;
bool gAsignacionLoteING = false;
bool gAsignacionLoteINGOP = false;

namespace {

// The bytes run blue, green, red: 255 * 65536 + 255 * 256 + 0 = 16776960.
constexpr long kCian = 16776960; // RGB(0, 255, 255)

// The whole text must match: "si" is true, while "SI " and the " " of a missing key are false.
bool EsSi(const QString &valor)
{
    return valor.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

} // namespace

void CargaConfiguracion(const QString &RutaAplicacion)
{
    Q_UNUSED(RutaAplicacion);
    auto tail = vb::Tail::Skipping(QStringLiteral("CargaConfiguracion"));
    ado::Recordset rs;
    tail.run({
        [&] { std::srand(unsigned(vb::Timer())); },
        [&] { gTablaConfiguracion = QStringLiteral("ta_configuracion"); },
        [&] {
            gMostrarStockenConsultas =
                EsSi(vb::CStr(util::UtilTexto::ValorCampo(QVariant(Cfg(QStringLiteral("MostrarStockenConsultas"))))));
        },
        [&] { gTituloClientes = Cfg(QStringLiteral("TituloClientes")).trimmed(); },
        [&] { gTituloProveedores = Cfg(QStringLiteral("TituloProveedores")).trimmed(); },
        [&] { gExigeClaveConsultaLike = EsSi(Cfg(QStringLiteral("EXIGECLAVECONSULTALIKEARTICULOS"))); },
        [&] { gCantidadDecimales = Cfg(QStringLiteral("CantidadDecimales")); },
        [&] {
            // A read that failed cannot say the entries are open to every
            // user: they stay behind the security views.
            QString valor;
            gSSConfidencialidad = !CfgLeida(QStringLiteral("SS_CONFIDENCIALIDAD"), valor) || EsSi(valor);
        },
        [&] { gUsaMultilesMonedas = EsSi(Cfg(QStringLiteral("UsaMultilesMonedas"))); },
        [&] {
            const QString sql = QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ")
                + data::DialectoSql::LiteralTexto(gUsuarioLogeado);
            gConexion->AbrirRecordset(sql, rs, gConexion->gCnn, 0, 1, -1, true);
        },
        [&] {
            if (!rs.Bof())
                gUNegocio = vb::CStr(util::UtilTexto::ValorCampo(rs.Fields(QStringLiteral("UNegocio")).Value()));
        },
        [&] { gConexion->CierraRecordset(rs); },
        [&] {
            // Covers both a user without a row and a row whose unit is empty.
            if (gUNegocio.isEmpty())
                gUNegocio = QStringLiteral("   1");
        },
        [&] { gUnidadMedidaKG = Cfg(QStringLiteral("UNIDADDEMEDIDA_KG")).trimmed(); },
        [&] { gRazonSocialPorUneg = EsSi(Cfg(QStringLiteral("RazonSocialPorUneg")).trimmed()); },
        [&] { gCFondo = vb::CLng(util::UtilTexto::TextoAMoneda(Cfg(QStringLiteral("CFondo")))); },
        [&] {
            // 0 counts as no colour chosen, so black cannot be configured.
            if (gCFondo == 0)
                gCFondo = kCian;
        },
        [&] { gUtilizarFechaDia = EsSi(Cfg(QStringLiteral("UTILIZARFECHADIA"))); },
        [&] { gAsignacionLoteING = EsSi(Cfg(QStringLiteral("AsignacionAutomaticaDeLoteING"))); },
        [&] { gAsignacionLoteINGOP = EsSi(Cfg(QStringLiteral("AsignacionAutomaticaDeLoteINGOP"))); },
    });
}

// Reads up to five settings per call and stops at the first match. A float 10.7 is really about
// 10.6999998, which becomes 10.7000 at four decimals and so equals the stored 10.7.
bool EsTasaIVA(float Tasa)
{
    // Both sides as four-decimal money: a single-precision 10.7 is the
    // configured 10.7.
    const vb::Moneda tasa = vb::Moneda::FromDouble(double(Tasa));
    for (const char *clave : {"PIVA", "PIVAREC", "PIVADIF", "PIVADIF1", "PIVADIF2"}) {
        if (util::UtilTexto::TextoAMoneda(Cfg(QString::fromLatin1(clave))) == tasa)
            return true;
    }
    return false;
}

namespace startup {

// gTablaConfiguracion, gSSConfidencialidad and gCFondo, which the load also sets, are not reset
// here.
void ReiniciaConfiguracionCargada()
{
    gMostrarStockenConsultas = false;
    gTituloClientes.clear();
    gTituloProveedores.clear();
    gExigeClaveConsultaLike = false;
    gCantidadDecimales.clear();
    gUsaMultilesMonedas = false;
    gUNegocio.clear();
    gRazonSocialPorUneg = false;
    gUnidadMedidaKG.clear();
    gUtilizarFechaDia = false;
    gAsignacionLoteING = false;
    gAsignacionLoteINGOP = false;
}

} // namespace startup
