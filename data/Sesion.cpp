/*
 * Holds the session's global values and the replaceable routines for error reports and the access
 * dialog. The Establece functions fill the slots, and the calling functions fall back to a default
 * while a slot is empty. ReiniciaSesion empties them all.
 */
#include "data/Sesion.h"

#include "data/RegistroErrores.h"

#include <QCoreApplication>
#include <QFileInfo>
#include "platform/util/UtilSistema.h"

QString gUsuarioLogeado;
QString gParametroAdicional;
bool gSSConfidencialidad = false;

namespace data {

namespace {

// A static inside a function is built at first use, so code running during static initialization
// elsewhere can already call it.
QString &nombreEjecutable()
{
    static QString n;
    return n;
}

FuncionTrataError &trataError()
{
    static FuncionTrataError f;
    return f;
}

FuncionDialogoAcceso &dialogo()
{
    static FuncionDialogoAcceso f;
    return f;
}

} // namespace

QString NombreEjecutable()
{
    if (!nombreEjecutable().isEmpty())
        return nombreEjecutable();
    // Asked before every statement: the file's name is read once the
    // application knows it.
    if (!QCoreApplication::instance())
        return QString();
    // Computed once and kept for the run; a name installed later still takes precedence, and
    // clearing it brings this one back.
    static const QString propio = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return propio;
}

void EstableceNombreEjecutable(const QString &nombre)
{
    nombreEjecutable() = nombre;
}

QString NombrePC()
{
    return util::UtilSistema::NombreEquipo();
}

void EstableceTrataError(FuncionTrataError f)
{
    trataError() = std::move(f);
}

int LlamaTrataError(const vb::ErrorVB &error, std::optional<int> botones, const QString &rutina)
{
    if (trataError())
        return trataError()(error, botones, rutina);
    InformeError como;
    como.sufijoTitulo = QStringLiteral(" Aviso al operador!!! - 2 ");
    como.rutaLog = ConBarraFinal(CarpetaTemporal()) + kArchivoLog;
    como.abrirAntes = true;
    return ReportaError(error, botones, rutina, como);
}

void EstableceDialogoAcceso(FuncionDialogoAcceso f)
{
    dialogo() = std::move(f);
}

void MuestraDialogoAcceso(CamposAcceso &campos)
{
    // Reset first, so that a true left from an earlier use does not count as accepted when no
    // dialog is installed.
    campos.Aceptar = false;
    if (dialogo())
        dialogo()(campos);
}

void ReiniciaSesion()
{
    gUsuarioLogeado.clear();
    gParametroAdicional.clear();
    gSSConfidencialidad = false;
    nombreEjecutable().clear();
    trataError() = nullptr;
    dialogo() = nullptr;
    EstableceCarpetas({});
}

} // namespace data
