#include "quickentry/ClienteHttp.h"

#include "startup/InstallationSettings.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace quickentry {

OpcionesHttp OpcionesDesdeInstalacion()
{
    OpcionesHttp o;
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

QUrl DireccionConValor(const QString &base, const QString &valor, const QString &despues)
{
    QString b = base.trimmed();
    if (!b.contains(QLatin1String("://")))
        b.prepend(QLatin1String("https://"));
    const QString texto = b + QString::fromLatin1(QUrl::toPercentEncoding(valor)) + despues;
    return QUrl(texto, QUrl::StrictMode);
}

RespuestaHttp HttpGet(const QUrl &url, const OpcionesHttp &opciones)
{
    RespuestaHttp r;
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || (esquema != QLatin1String("https") && esquema != QLatin1String("http"))) {
        r.error = QStringLiteral("not an http or https address: ") + url.toDisplayString();
        return r;
    }
    QNetworkAccessManager red;
    QNetworkRequest pedido(url);
    // Redirects may not leave https for http.
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    pedido.setMaximumRedirectsAllowed(5);
    pedido.setTransferTimeout(opciones.tiempoMaximoMs);
    QNetworkReply *respuesta = red.get(pedido);

    QEventLoop espera;
    QTimer reloj;
    reloj.setSingleShot(true);
    bool vencido = false;
    bool excedido = false;
    QObject::connect(&reloj, &QTimer::timeout, &espera, [&] {
        vencido = true;
        respuesta->abort();
    });
    QObject::connect(respuesta, &QNetworkReply::downloadProgress, &espera, [&](qint64 recibidos, qint64 total) {
        if (recibidos > opciones.bytesMaximos || total > opciones.bytesMaximos) {
            excedido = true;
            respuesta->abort();
        }
    });
    QObject::connect(respuesta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    reloj.start(opciones.tiempoMaximoMs);
    if (!respuesta->isFinished())
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    reloj.stop();

    r.estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (excedido) {
        r.error = QStringLiteral("answer larger than %1 bytes").arg(opciones.bytesMaximos);
    } else if (vencido || respuesta->error() == QNetworkReply::TimeoutError ||
               respuesta->error() == QNetworkReply::OperationCanceledError) {
        r.error = QStringLiteral("no answer within %1 ms").arg(opciones.tiempoMaximoMs);
    } else if (r.estado < 200 || r.estado > 299) {
        r.error = r.estado ? QStringLiteral("HTTP status %1").arg(r.estado) : respuesta->errorString();
    } else if (respuesta->error() != QNetworkReply::NoError) {
        r.error = respuesta->errorString();
    } else {
        r.cuerpo = respuesta->readAll();
        if (r.cuerpo.size() > opciones.bytesMaximos) {
            r.cuerpo.clear();
            r.error = QStringLiteral("answer larger than %1 bytes").arg(opciones.bytesMaximos);
        } else {
            r.ok = true;
        }
    }
    delete respuesta;
    return r;
}

QImage DecodificaImagen(const QByteArray &bytes, const OpcionesHttp &opciones)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    lector.setAllocationLimit(opciones.megasImagenMaximos);
    QImage imagen;
    if (!lector.read(&imagen))
        return QImage();
    return imagen;
}

} // namespace quickentry
