#pragma once
// HTTP for the web-service clients: one GET waited on in a local event loop, with
// a transfer time-out and a byte cap. https is verified; plain http is used
// only where the configured address says so. A redirect is followed only to
// the same scheme, host and port as the address asked for, and at most
// kDesviosMaximos times. Failures are told in Spanish, saying what happened.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>

namespace net {

struct OpcionesHttp {
    int tiempoMaximoMs = 15000;         // the whole request, connecting included; never per read
    qint64 bytesMaximos = 8 << 20;      // answer bodies past this are refused
    int megasImagenMaximos = 64;        // decoding a picture may take this much
    // Called about every 50 ms while the answer is awaited; true abandons
    // the request (no answer). While it is set the wait delivers the user's
    // input, so the caller must hold back what may not re-enter (CargaViva).
    std::function<bool()> esperando;
};

// Redirects followed before a request is given up (a circle or a chain).
inline constexpr int kDesviosMaximos = 5;

struct RespuestaHttp {
    bool ok = false;    // a 2xx answer read whole within the limits
    int estado = 0;     // HTTP status, 0 when none came
    QByteArray cuerpo;  // only when ok
    QByteArray tipo;    // the answer's Content-Type, as sent
    bool excedido = false; // an answer came but was larger than the cap
    bool cancelado = false; // abandoned by the caller's esperando
    // The request went out on a connection made (and secured, for https):
    // false when it was refused, the server could not be reached or named,
    // or no secure connection came about. With vencido, it tells a server
    // that did not answer in time from one that could not be reached.
    bool conectado = false;
    bool vencido = false; // the time limit ran out before the answer was read whole
    QString error;      // why not, in Spanish: what happened, for the operator's box and the log
};

// The character set a Content-Type declares ("" when none), as written.
QByteArray JuegoDeclarado(const QByteArray &tipo);

// The text of an answer body by the character set its Content-Type declares.
// A body that declares none is UTF-8 when its bytes are, windows-1252
// otherwise. False, with the reason, for a character set this program
// cannot read. encaja (when given) becomes false when the bytes do not fit
// the declared set: the text then holds replacement characters (U+FFFD).
bool DecodificaTexto(const QByteArray &cuerpo, const QByteArray &tipo, QString &texto, QString &error,
                     bool *encaja = nullptr);

// A configured address followed by a percent-encoded value (digits and
// letters unchanged). An address without a scheme is taken as https.
QUrl DireccionConValor(const QString &base, const QString &valor, const QString &despues = QString());

RespuestaHttp HttpGet(const QUrl &url, const OpcionesHttp &opciones);

// A picture answer decoded within the allocation limit; a null image when
// the bytes are not a picture (or too large to decode).
QImage DecodificaImagen(const QByteArray &bytes, const OpcionesHttp &opciones);

} // namespace net
