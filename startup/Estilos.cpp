/*
 * Turns the user's skin choice into style sheet text in three calls: LeeEstilo gets the number,
 * ArchivoDeEstilo maps it to a path, and HojaDeEstilo loads that path. An unusable file gives
 * empty text, not an error, while a number beyond the range of short throws.
 */
#include "startup/Estilos.h"

#include "data/DB_Dll.h"
#include "startup/InstallationSettings.h"
#include "platform/util/UtilIni.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

short gEstilo = 0;

namespace startup {

// The range is tested after rounding: 32767.4 passes as 32767, while 32767.5 rounds to 32768 and
// throws. "2.5" gives 2.
short NumeroDeEstilo(const QString &texto)
{
    const double n = vb::Round(vb::Val(texto), 0);
    if (n < -32768.0 || n > 32767.0)
        throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
    return short(n);
}

short LeeEstilo()
{
    // User user1 on database ventas reads section USER1_VENTASStyles, so gDBName must be set
    // beforehand.
    const QString seccion = util::UtilSistema::UsuarioWindows().toUpper() + QLatin1Char('_')
        + gConexion->gDBName.toUpper() + QStringLiteral("Styles");
    gEstilo = NumeroDeEstilo(util::UtilIni::LeerIni(QStringLiteral("kt412vx.ini"), seccion, QStringLiteral("Styles"),
                                                    QStringLiteral("4")));
    return gEstilo;
}

ArchivoEstilo ArchivoDeEstilo(short numero)
{
    const QString carpeta = util::UtilTexto::BarraFinal(InstallationSettings::Current().programFolder())
        + QStringLiteral("Styles/");
    // Any number without a case, 0 included, gets the Office2007 sheet.
    switch (numero) {
    case 1:
        return {carpeta + QStringLiteral("Vista.cjstyles"), QString()};
    case 2:
        return {carpeta + QStringLiteral("WinXP.Luna.cjstyles"), QString()};
    case 3:
        return {carpeta + QStringLiteral("WinXP.Royale.cjstyles"), QString()};
    case 4:
        return {carpeta + QStringLiteral("iTunes"), QStringLiteral("Normalitunes.ini")};
    default:
        return {carpeta + QStringLiteral("Office2007.cjstyles"), QString()};
    }
}

QString HojaDeEstilo(const ArchivoEstilo &archivo)
{
    const QString ruta = archivo.ajustes.isEmpty() ? archivo.ruta : QDir(archivo.ruta).filePath(archivo.ajustes);
    QFile f(ruta);
    const QFileInfo info(ruta);
    // Styling every widget walks every rule: a sheet this large would hold
    // the program for minutes before its first window.
    if (!info.isFile() || info.size() > kLargoMaximoHoja || !f.open(QIODevice::ReadOnly))
        return QString();
    // One byte past the limit is asked for, so a file that grew after the size test is still
    // caught.
    const QByteArray bytes = f.read(kLargoMaximoHoja + 1);
    // A skin file of another kind (the old binary skins had these names)
    // is no style sheet.
    if (bytes.size() > kLargoMaximoHoja || bytes.contains('\0'))
        return QString();
    return QString::fromUtf8(bytes);
}

} // namespace startup
