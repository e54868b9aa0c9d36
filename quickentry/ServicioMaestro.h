#pragma once
// The master-article web service and the picture server, without the form:
// what an answer says of a barcode, and the product picture of a barcode.
#include "platform/net/ClienteHttp.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace quickentry {

// The limits of its HTTP from the installation settings (group "program":
// ws_timeout_ms, ws_max_bytes, ws_image_max_mb); unreadable values keep the
// defaults.
net::OpcionesHttp OpcionesDesdeInstalacion();

struct DatosMaestros {
    bool respondio = false; // a 2xx answer came and was read, or a 404 (none such)
    bool ilegible = false;  // an answer came but could not be read (not JSON, past a limit)
    // No answer, and why: the service could not be reached (refused, not
    // found, no secure connection, or no connection within the time
    // limit), or it was reached and its answer did not come whole in time.
    bool sinConexion = false;
    bool vencido = false;
    QString error;          // why not, in Spanish
    QString descripcion;    // as answered, not trimmed
    QString descRubro, descMarca, descUnidad;
};

// The members of an answer: the object itself, or the first element of an
// array answer. A missing or null member reads as "". The body is decoded
// by the charset its Content-Type (tipo) declares; without one, as UTF-8
// when it is, as windows-1252 otherwise. An empty body is an answer without
// a description; a body that is not JSON, that the reader gives up on, that
// ends inside its object or array (cut short), or whose members used hold
// characters that could not be read (U+FFFD, half a surrogate pair), is not
// read at all (ilegible), with the reason in Spanish.
DatosMaestros LeeRespuestaMaestra(const QByteArray &cuerpo, const QByteArray &tipo = QByteArray());

// GET of prefix + barcode (percent-encoded) and its answer read.
DatosMaestros ConsultaMaestra(const QString &prefijo, const QString &codigo, const net::OpcionesHttp &opciones);

struct ImagenProducto {
    bool encontrada = false; // a 2xx answer that decoded as a picture
    bool sinConexion = false; // no answer came at all (server down, connection cut, wait cancelled)
    bool vencida = false;     // the server was reached, its answer did not come whole in time
    bool demasiadoGrande = false; // a picture, too large to decode within the limit
    QSize tamano;                 // its size in pixels, when too large
    QImage imagen;
    QString error;
};

// The picture at base + "/UPC/" + barcode + ".png", written to the working
// file while it is read and always removed afterwards.
ImagenProducto DescargaImagenProducto(const QString &base, const QString &codigo, const QString &rutaTrabajo,
                                      const net::OpcionesHttp &opciones);

// The working file of a download: the data folder, "TMP_", the article
// code made safe for a file name, ".jpg".
QString ArchivoTrabajoDescarga(const QString &codigoArticulo);

} // namespace quickentry
