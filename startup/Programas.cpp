/*
 * Starts another program of the suite and hands it this run's connection, user and cash desk as
 * one parameter text. MenuExes runs its steps in order under an error tail that reports through
 * TrataError: it cuts the extra parameter, builds the text, turns the command into a program path,
 * then checks and starts that program. The text is read from gConexion and the session globals at
 * the moment of the call, so both must be set up before it.
 */
#include "startup/Programas.h"

#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "startup/TrataError.h"
#include "startup/InstallationSettings.h"
#include "startup/ValoresInicio.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace startup {

namespace {

// One argument for the system's command-line splitter: quoted, a quote
// inside written as three.
QString Argumento(const QString &texto)
{
    QString t = texto;
    // With the outer quotes added below, a"b is handed over as "a"""b" and arrives as one
    // argument, blanks included.
    t.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

QString MarcaLanzamiento()
{
    return ValorInstalacion(QStringLiteral("launch_marker"), QStringLiteral("QVKT5"));
}

QString ParametrosSesionPara(const QString &ParametroAdicional)
{
    return QStringLiteral(" ; @server=") + gConexion->gServidor + QStringLiteral("; @dbname=") + gConexion->gDBName
        + QStringLiteral("; @usuario=") + gUsuarioLogeado + QStringLiteral("; @Password=") + gPasswordUsuario
        + QStringLiteral("; @ParametroAdicional=") + ParametroAdicional + QStringLiteral("; ") + MarcaLanzamiento()
        + QStringLiteral(" ; @UsuarioLogeado = ") + gUsuarioLogeado + QStringLiteral("; @Caja=") + gCaja
        + QLatin1Char(';');
}

QString ProgramaDelComando(const QString &Comando)
{
    const QString carpeta = util::UtilTexto::BarraFinal(InstallationSettings::Current().programFolder());
    // A path (written the suite's way or this system's) is taken as it is.
    if (Comando.contains(QLatin1Char('\\')) || Comando.contains(QLatin1Char('/')))
        return Comando.mid(6);
    // Six characters are the length of "SHELL:", so "SHELL:Ventas.exe" gives "Ventas.exe"; a
    // command without that word is kept whole. The name then serves both as lookup key (trimmed)
    // and as the default when no mapping exists.
    QString nombre = Comando.contains(QLatin1String("SHELL"), Qt::CaseInsensitive) ? Comando.mid(6) : Comando;
    // The suite's executable names may be mapped to this installation's.
    nombre = InstallationSettings::Current().value(QStringLiteral("sibling_programs"), nombre.trimmed(), nombre);
    return carpeta + nombre;
}

bool EsProgramaCompras()
{
    const QString compras =
        InstallationSettings::Current().value(QStringLiteral("program"), QStringLiteral("ProgramaCompras")).trimmed();
    if (compras.isEmpty())
        return false;
    const QString propio = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // Folder, last extension and case are left out of the comparison, so a setting of
    // "Compras.exe" matches a running /opt/suite/compras.
    return QFileInfo(compras).completeBaseName().compare(propio, Qt::CaseInsensitive) == 0;
}

} // namespace startup

void MenuExes(const QString &Comando, QString &ParametroAdicional, long &Resultado)
{
    auto informe = [](const vb::ErrorVB &e, const QString &r) { return TrataError(e, std::nullopt, r); };
    vb::Tail tail(QStringLiteral("MenuExes"), informe);
    QString parametros;
    QString programa;
    tail.run({
        [&] {
            // "A B C" becomes "B C" in the caller's own variable; a text without a blank stays
            // whole.
            const int blanco = int(ParametroAdicional.indexOf(QLatin1Char(' ')));
            if (blanco >= 0)
                ParametroAdicional = ParametroAdicional.mid(blanco + 1);
        },
        [&] { parametros = startup::ParametrosSesionPara(ParametroAdicional); },
        [&] { programa = startup::ProgramaDelComando(Comando); },
        [&] {
            const QFileInfo fi(util::UtilSistema::RutaLocal(programa));
            if (!fi.isFile() || !fi.isExecutable())
                throw vb::ErrorVB(vb::err::FileNotFound, QStringLiteral("File not found"), QStringLiteral("MenuExes"));
            const long id = long(ui::StartProgram(startup::Argumento(fi.filePath()) + QLatin1Char(' ')
                                                  + startup::Argumento(parametros)));
            // Reached only when the file check passed and the start did not throw; otherwise
            // Resultado keeps what the caller put there.
            Resultado = id;
        },
        [&] {
            if (Resultado == 0)
                ui::MsgBox(QStringLiteral("Opcion no Implementada!") + QLatin1Char('\r')
                               + QStringLiteral("Comuniquese con su proveedor de sistemas"),
                           vb::vbOKOnly | vb::vbCritical, QStringLiteral("Atención"));
        },
    });
}
