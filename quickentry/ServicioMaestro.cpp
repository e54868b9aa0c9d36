#include "quickentry/ServicioMaestro.h"

#include "articles/ImagenArticulo.h"
#include "platform/net/JSON.h"
#include "startup/InstallationSettings.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace quickentry {

net::OpcionesHttp OpcionesDesdeInstalacion()
{
    net::OpcionesHttp o;
    const InstallationSettings &s = InstallationSettings::Current();
    bool ok = false;
    const int t = s.value(QStringLiteral("program"), QStringLiteral("ws_timeout_ms")).toInt(&ok);
    if (ok && t > 0)
        o.tiempoMaximoMs = t;
    const qint64 b = s.value(QStringLiteral("program"), QStringLiteral("ws_max_bytes")).toLongLong(&ok);
    if (ok && b > 0)
        o.bytesMaximos = b;
    const int m = s.value(QStringLiteral("program"), QStringLiteral("ws_image_max_mb")).toInt(&ok);
    if (ok && m > 0)
        o.megasImagenMaximos = m;
    return o;
}

namespace {

// A control character (a line break, a tab, a NUL the database would cut
// the text at, a C1 control such as NEL) or a Unicode line or paragraph
// separator has no place in a one-line master text: it becomes a blank.
QString UnaLinea(QString texto)
{
    for (QChar &c : texto)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    return texto;
}

// A text that holds a replacement character (or half of a surrogate pair,
// which the database would store as one) was not read as it was written.
bool Ilegible(const QString &texto)
{
    return texto.contains(QChar::ReplacementCharacter) || !texto.isValidUtf16();
}

// The damaged text as the operator's box shows it: what could not be read
// is a "?", and a long text only its beginning.
QString Muestra(QString texto)
{
    constexpr qsizetype kLargo = 60;
    if (texto.size() > kLargo)
        texto = texto.left(kLargo) + QStringLiteral("...");
    for (QChar &c : texto)
        if (c == QChar::ReplacementCharacter || c.isSurrogate())
            c = QLatin1Char('?');
    return texto;
}

} // namespace

DatosMaestros LeeRespuestaMaestra(const QByteArray &cuerpo, const QByteArray &tipo)
{
    DatosMaestros d;
    d.respondio = true;
    auto ilegible = [&](const QString &por) {
        DatosMaestros x;
        x.ilegible = true;
        x.error = por;
        return x;
    };
    QString texto;
    QString error;
    bool encaja = true;
    if (!net::DecodificaTexto(cuerpo, tipo, texto, error, &encaja))
        return ilegible(error);
    if (texto.trimmed().isEmpty())
        return d; // nothing to say of the barcode
    if (tipo.trimmed().toLower().startsWith("text/html"))
        return ilegible(QStringLiteral("la respuesta es una página web, no JSON"));
    const ValorJSON raiz = json::LeerJSON(texto);
    if (raiz.EsNada())
        return ilegible(QStringLiteral("la respuesta no se pudo leer como JSON (el lector dijo \"") +
                        json::gErroresJSON.section(QStringLiteral("\r\n"), 0, 0) + QStringLiteral("\")"));
    // The reader keeps what it read of a text that ends inside an object or
    // an array: an answer cut short, whose last text may be cut too.
    for (const QString &entrada : json::gErroresJSON.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (entrada.startsWith(QLatin1String("Missing '}'")) || entrada.startsWith(QLatin1String("Missing ']'")))
            return ilegible(QStringLiteral("la respuesta termina antes que su JSON, cortada (el lector dijo \"") +
                            entrada + QStringLiteral("\")"));
    std::shared_ptr<DiccionarioJSON> objeto;
    if (raiz.EsObjeto()) {
        objeto = raiz.objeto();
    } else if (raiz.EsArreglo() && raiz.arreglo()->Count() > 0 && raiz.arreglo()->Item(1).EsObjeto()) {
        objeto = raiz.arreglo()->Item(1).objeto();
    }
    if (!objeto)
        return d;
    d.descripcion = UnaLinea(objeto->Item(QStringLiteral("descripcion")).ComoTexto());
    d.descRubro = UnaLinea(objeto->Item(QStringLiteral("descRubro")).ComoTexto());
    d.descMarca = UnaLinea(objeto->Item(QStringLiteral("descMarca")).ComoTexto());
    d.descUnidad = UnaLinea(objeto->Item(QStringLiteral("descUnidad")).ComoTexto());
    // A text that was not read as written is never taken: the category and
    // brand it names would be created at once, and the description saved,
    // with the damage in them. The whole answer is refused, and said why.
    const struct {
        const QString *texto;
        const char *nombre;
    } miembros[] = {{&d.descripcion, "la descripcion"},
                    {&d.descRubro, "el rubro"},
                    {&d.descMarca, "la marca"},
                    {&d.descUnidad, "la unidad de medida"}};
    for (const auto &m : miembros) {
        if (!Ilegible(*m.texto))
            continue;
        const QString cual = QString::fromLatin1(m.nombre) + QStringLiteral(" \"") + Muestra(m.texto->trimmed()) +
                             QLatin1Char('"');
        if (!encaja)
            return ilegible(QStringLiteral("la respuesta dice estar en %1, pero trae bytes que no son de ese juego "
                                           "de caracteres: %2 (los signos ? marcan lo que no se pudo leer)")
                                .arg(QString::fromLatin1(net::JuegoDeclarado(tipo)), cual));
        return ilegible(QStringLiteral("el servicio mandó caracteres que no se pueden leer en %1 (los signos ? "
                                       "los marcan)")
                            .arg(cual));
    }
    return d;
}

DatosMaestros ConsultaMaestra(const QString &prefijo, const QString &codigo, const net::OpcionesHttp &opciones)
{
    const net::RespuestaHttp r = net::HttpGet(net::DireccionConValor(prefijo, codigo.trimmed()), opciones);
    if (!r.ok) {
        DatosMaestros d;
        d.error = r.error;
        // "Not found" is the service's answer for a barcode it does not
        // know: an answer without a description, not a failure to connect.
        // Other statuses stay failures, their bodies unread.
        d.respondio = r.estado == 404 && !r.vencido;
        // Too large to read is an answer that could not be read, not a
        // server that did not answer.
        d.ilegible = r.excedido;
        d.vencido = r.vencido && r.conectado;
        d.sinConexion = !r.conectado && !r.cancelado;
        return d;
    }
    return LeeRespuestaMaestra(r.cuerpo, r.tipo);
}

ImagenProducto DescargaImagenProducto(const QString &base, const QString &codigo, const QString &rutaTrabajo,
                                      const net::OpcionesHttp &opciones)
{
    ImagenProducto p;
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    const net::RespuestaHttp r = net::HttpGet(
        net::DireccionConValor(b + QStringLiteral("/UPC/"), codigo.trimmed(), QStringLiteral(".png")), opciones);
    if (!r.ok) {
        p.error = r.error;
        // A status is an answer (404: no picture); none means no server.
        // A server reached whose answer never ended did not answer in time,
        // whatever status it began with.
        p.vencida = r.vencido && r.conectado;
        p.sinConexion = !p.vencida && (r.estado == 0 || r.vencido);
        return p;
    }
    {
        QSaveFile f(rutaTrabajo);
        if (!f.open(QIODevice::WriteOnly) || f.write(r.cuerpo) != r.cuerpo.size() || !f.commit()) {
            p.error = QStringLiteral("no se pudo escribir el archivo ") + rutaTrabajo;
            return p;
        }
    }
    QImageReader lector(rutaTrabajo);
    lector.setAllocationLimit(opciones.megasImagenMaximos);
    // The size comes from the picture's header: nothing is decoded for it.
    const QSize tamano = lector.size();
    const QImage::Format formato = lector.imageFormat();
    if (lector.read(&p.imagen)) {
        p.encontrada = true;
    } else {
        p.imagen = QImage();
        // The reader refuses a picture past the limit before it takes the
        // memory, with the same error as bytes that are no picture at all.
        const int bits = formato == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(formato).bitsPerPixel();
        const qint64 bytes = qint64(tamano.width()) * tamano.height() * qMax(bits, 8) / 8;
        if (tamano.isValid() && bytes > qint64(opciones.megasImagenMaximos) * 1024 * 1024) {
            p.demasiadoGrande = true;
            p.tamano = tamano;
            p.error = QStringLiteral("la imagen de %1 x %2 píxeles pasa de los %3 MB que se admiten al leerla")
                          .arg(tamano.width())
                          .arg(tamano.height())
                          .arg(opciones.megasImagenMaximos);
        } else {
            p.error = QStringLiteral("lo que llegó no es una imagen");
        }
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
