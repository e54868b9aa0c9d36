#include "quickentry/ServicioMaestro.h"

#include "articles/ImagenArticulo.h"
#include "quickentry/JSON.h"
#include "startup/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace quickentry {

DatosMaestros LeeRespuestaMaestra(const QByteArray &cuerpo)
{
    DatosMaestros d;
    d.respondio = true;
    const ValorJSON raiz = json::LeerJSON(QString::fromUtf8(cuerpo));
    std::shared_ptr<DiccionarioJSON> objeto;
    if (raiz.EsObjeto()) {
        objeto = raiz.objeto();
    } else if (raiz.EsArreglo() && raiz.arreglo()->Count() > 0 && raiz.arreglo()->Item(1).EsObjeto()) {
        objeto = raiz.arreglo()->Item(1).objeto();
    }
    if (!objeto)
        return d;
    d.descripcion = objeto->Item(QStringLiteral("descripcion")).ComoTexto();
    d.descRubro = objeto->Item(QStringLiteral("descRubro")).ComoTexto();
    d.descMarca = objeto->Item(QStringLiteral("descMarca")).ComoTexto();
    d.descUnidad = objeto->Item(QStringLiteral("descUnidad")).ComoTexto();
    return d;
}

DatosMaestros ConsultaMaestra(const QString &prefijo, const QString &codigo, const OpcionesHttp &opciones)
{
    const RespuestaHttp r = HttpGet(DireccionConValor(prefijo, codigo.trimmed()), opciones);
    if (!r.ok) {
        DatosMaestros d;
        d.error = r.error;
        // "Not found" is the service's answer for a barcode it does not
        // know: an answer without a description, not a failure to connect.
        // Other statuses stay failures, their bodies unread.
        d.respondio = r.estado == 404;
        return d;
    }
    return LeeRespuestaMaestra(r.cuerpo);
}

ImagenProducto DescargaImagenProducto(const QString &base, const QString &codigo, const QString &rutaTrabajo,
                                      const OpcionesHttp &opciones)
{
    ImagenProducto p;
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    const RespuestaHttp r =
        HttpGet(DireccionConValor(b + QStringLiteral("/UPC/"), codigo.trimmed(), QStringLiteral(".png")), opciones);
    if (!r.ok) {
        p.error = r.error;
        return p;
    }
    {
        QSaveFile f(rutaTrabajo);
        if (!f.open(QIODevice::WriteOnly) || f.write(r.cuerpo) != r.cuerpo.size() || !f.commit()) {
            p.error = QStringLiteral("cannot write ") + rutaTrabajo;
            return p;
        }
    }
    QImageReader lector(rutaTrabajo);
    lector.setAllocationLimit(opciones.megasImagenMaximos);
    if (lector.read(&p.imagen)) {
        p.encontrada = true;
    } else {
        p.imagen = QImage();
        p.error = QStringLiteral("not a picture: ") + lector.errorString();
    }
    QFile::remove(rutaTrabajo);
    return p;
}

QString ArchivoTrabajoDescarga(const QString &codigoArticulo)
{
    QDir carpeta(InstallationSettings::Current().dataFolder());
    carpeta.mkpath(QStringLiteral("."));
    return carpeta.filePath(QStringLiteral("TMP_") + Rt_ImgThumbs::NombreCodigo(codigoArticulo) + QStringLiteral(".jpg"));
}

} // namespace quickentry
