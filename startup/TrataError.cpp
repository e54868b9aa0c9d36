#include "startup/TrataError.h"

#include "data/Sesion.h"
#include "platform/ui/Interaction.h"
#include "startup/ErrorLog.h"

int TrataError(const vb::ErrorVB &error, std::optional<int> botones, const QString &rutina)
{
    // The box is answered with the arrow, not under a leftover hourglass.
    ui::SetMousePointer(ui::pointer::Default);
    data::InformeError como;
    como.sufijoTitulo = QStringLiteral(" Aviso al operador!!! - 2 ");
    como.rutaLog = RutaLogTrataError();
    // The log is opened (and so created) before the box is shown.
    como.abrirAntes = true;
    return data::ReportaError(error, botones, rutina, como);
}

int TrataErrorTail(const vb::ErrorVB &error, const QString &rutina)
{
    return TrataError(error, std::nullopt, rutina);
}

void InstalaTrataError()
{
    data::EstableceTrataError(
        [](const vb::ErrorVB &e, std::optional<int> botones, const QString &rutina) { return TrataError(e, botones, rutina); });
}
