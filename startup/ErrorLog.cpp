/*
 * Builds the error log's path afresh on each call, so a changed TEMP counts.
 */
#include "startup/ErrorLog.h"

#include "platform/util/UtilSistema.h"

QString RutaLogTrataError()
{
    QString carpeta = qEnvironmentVariable("TEMP").trimmed();
    if (carpeta.isEmpty())
        carpeta = util::UtilSistema::CarpetaTemporal();
    return data::ConBarraFinal(carpeta) + data::kArchivoLog;
}
