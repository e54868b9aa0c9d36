#pragma once
// HTTP for the web-service clients: one GET waited on in a local event loop, with
// a transfer time-out and a byte cap. https is verified; plain http is used
// only where the configured address says so. A redirect is followed only to
// the same scheme and host as the address asked for.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>

namespace net {

struct OpcionesHttp {
    int tiempoMaximoMs = 15000;         // the whole transfer
    qint64 bytesMaximos = 8 << 20;      // answer bodies past this are refused
    int megasImagenMaximos = 64;        // decoding a picture may take this much
    // Called about every 50 ms while the answer is awaited; true abandons
    // the request (no answer). While it is set the wait delivers the user's
    // input, so the caller must hold back what may not re-enter (CargaViva).
    std::function<bool()> esperando;
};

struct RespuestaHttp {
    bool ok = false;    // a 2xx answer read whole within the limits
    int estado = 0;     // HTTP status, 0 when none came
    QByteArray cuerpo;  // only when ok
    QByteArray tipo;    // the answer's Content-Type, as sent
    bool excedido = false; // an answer came but was larger than the cap
    bool cancelado = false; // abandoned by the caller's esperando
    QString error;      // why not, in English, for the log
};

// The text of an answer body by the character set its Content-Type declares
// (UTF-8 when it declares none). False, with the reason, for a character
// set this program cannot read.
bool DecodificaTexto(const QByteArray &cuerpo, const QByteArray &tipo, QString &texto, QString &error);

// A configured address followed by a percent-encoded value (digits and
// letters unchanged). An address without a scheme is taken as https.
QUrl DireccionConValor(const QString &base, const QString &valor, const QString &despues = QString());

RespuestaHttp HttpGet(const QUrl &url, const OpcionesHttp &opciones);

// A picture answer decoded within the allocation limit; a null image when
// the bytes are not a picture (or too large to decode).
QImage DecodificaImagen(const QByteArray &bytes, const OpcionesHttp &opciones);

} // namespace net
