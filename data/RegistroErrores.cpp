/*
 * Tells the operator of an error and logs it with the answer, and finds the program and temporary
 * folders. ReportaError makes the message, shows the box and only then writes the log line, since
 * the line carries the answer. The folder functions are held in one object for the whole process
 * and are asked again at each call.
 */
#include "data/RegistroErrores.h"

#include "platform/ui/Interaction.h"
#include "platform/util/Cp1252.h"
#include "platform/util/UtilSistema.h"
#include "platform/vb/Constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace data {

namespace {

Carpetas &carpetas()
{
    static Carpetas c;
    return c;
}

} // namespace

// An answer not listed, such as OK, gives no word, and the log line then ends after "Respondió :
// ".
QString PalabraRespuesta(int respuesta)
{
    switch (respuesta) {
    case vb::vbRetry:
        return QStringLiteral("Reintentar");
    case vb::vbIgnore:
        return QStringLiteral("Ignorar");
    case vb::vbAbort:
        return QStringLiteral("Abortar");
    case vb::vbCancel:
        return QStringLiteral("Cancelar");
    case vb::vbYes:
        return QStringLiteral("Sí");
    case vb::vbNo:
        return QStringLiteral("No");
    default:
        return QString();
    }
}

QString LineaLogError(const QDateTime &momento, const QString &rutina, const QString &mensaje, int respuesta)
{
    // The trim avoids a double blank after "Rutina: ": a routine Graba is written "Rutina: -
    // Graba".
    const QString parteRutina = rutina.isEmpty() ? QString() : (QStringLiteral(" - ") + rutina).trimmed();
    return momento.toString(QStringLiteral("MM-dd-yyyy")) + QLatin1Char(' ') + momento.toString(QStringLiteral("HH:mm:ss"))
        + QStringLiteral(" Rutina: ") + parteRutina + QStringLiteral(" Mensaje ") + mensaje.trimmed()
        + QStringLiteral(" Respondió : ") + PalabraRespuesta(respuesta);
}

QString MensajeDeError(const vb::ErrorVB &e)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(e.Number()) + QStringLiteral(") ")
        + e.Description().trimmed();
}

bool AgregaLineaLog(const QString &ruta, const QString &linea)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The line end is added here as bytes and the file is not opened in text mode, so it stays CR
    // LF on every platform.
    const QByteArray bytes = util::ToCp1252(linea) + "\r\n";
    return f.write(bytes) == bytes.size();
}

void EstableceCarpetas(Carpetas c)
{
    carpetas() = std::move(c);
}

QString CarpetaPrograma()
{
    // A function set by EstableceCarpetas wins over the environment variable; a variable set to
    // nothing counts as unset.
    if (carpetas().programa)
        return carpetas().programa();
    const QString env = qEnvironmentVariable("QV_PROGRAM_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

QString CarpetaTemporal()
{
    if (carpetas().temporal)
        return carpetas().temporal();
    const QString env = qEnvironmentVariable("QV_TEMP_DIR");
    return env.isEmpty() ? util::UtilSistema::CarpetaTemporal() : env;
}

QString ConBarraFinal(const QString &carpeta)
{
    QString c = carpeta;
    // Stopping at one character keeps the root "/" whole. Several closing bars shrink to one "/",
    // and an empty text also becomes "/".
    while (c.size() > 1 && (c.endsWith(QLatin1Char('/')) || c.endsWith(QLatin1Char('\\'))))
        c.chop(1);
    if (!c.endsWith(QLatin1Char('/')) && !c.endsWith(QLatin1Char('\\')))
        c += QLatin1Char('/');
    return c;
}

int ReportaError(const vb::ErrorVB &e, std::optional<int> botones, const QString &rutina, const InformeError &como)
{
    QFile log;
    auto abre = [&]() {
        log.setFileName(como.rutaLog);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        if (!como.rutaAlterna.isEmpty()) {
            log.setFileName(como.rutaAlterna);
            if (log.open(QIODevice::WriteOnly | QIODevice::Append))
                return;
        }
    };
    // Opening first creates the file even when the error number is 0 and nothing is logged.
    if (como.abrirAntes)
        abre();
    if (e.Number() == 0)
        return 0;
    const QString mensaje = MensajeDeError(e);
    const QString parteRutina = rutina.isEmpty() ? QString() : QStringLiteral(" - ") + rutina;
    const QString titulo = e.Source() + parteRutina + como.sufijoTitulo;
    const int respuesta = ui::MsgBox(mensaje, botones.value_or(vb::vbAbortRetryIgnore | vb::vbCritical), titulo);
    if (!como.abrirAntes)
        abre();
    // When neither path opens, the line is dropped but the answer still reaches the caller. The
    // time logged is taken after the box returns, not when the error arose.
    if (log.isOpen())
        log.write(util::ToCp1252(LineaLogError(QDateTime::currentDateTime(), rutina, mensaje, respuesta)) + "\r\n");
    return respuesta;
}

} // namespace data
