#include "platform/net/ClienteHttp.h"

#include "platform/util/Cp1252.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace net {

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
    // Each redirect is looked at: only the same scheme and host are
    // followed, so an answer never comes from another server or over plain
    // http after https.
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    pedido.setMaximumRedirectsAllowed(5);
    pedido.setTransferTimeout(opciones.tiempoMaximoMs);
    QNetworkReply *respuesta = red.get(pedido);

    QEventLoop espera;
    QTimer reloj;
    reloj.setSingleShot(true);
    bool vencido = false;
    bool excedido = false;
    QUrl desvioRechazado;
    QObject::connect(respuesta, &QNetworkReply::redirected, &espera, [&](const QUrl &destino) {
        const QUrl d = respuesta->url().resolved(destino);
        if (d.scheme().compare(url.scheme(), Qt::CaseInsensitive) == 0 &&
            d.host().compare(url.host(), Qt::CaseInsensitive) == 0) {
            emit respuesta->redirectAllowed();
        } else {
            desvioRechazado = d;
            respuesta->abort();
        }
    });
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
    bool cancelado = false;
    QTimer sondeo;
    sondeo.setInterval(50);
    QObject::connect(&sondeo, &QTimer::timeout, &espera, [&] {
        if (cancelado || respuesta->isFinished())
            return;
        sondeo.stop(); // the caller may pump events: no second call inside it
        if (opciones.esperando()) {
            cancelado = true;
            respuesta->abort();
        } else if (!respuesta->isFinished()) {
            sondeo.start();
        }
    });
    QObject::connect(respuesta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    reloj.start(opciones.tiempoMaximoMs);
    if (opciones.esperando)
        sondeo.start();
    if (!respuesta->isFinished())
        espera.exec(opciones.esperando ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    reloj.stop();
    sondeo.stop();

    r.estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.tipo = respuesta->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (cancelado) {
        r.cancelado = true;
        r.estado = 0; // whatever had come, no answer was read
        r.error = QStringLiteral("cancelled while waiting for the answer");
    } else if (!desvioRechazado.isEmpty()) {
        r.error = QStringLiteral("redirect to another server or scheme refused: ") +
                  desvioRechazado.toDisplayString(QUrl::RemoveUserInfo);
    } else if (excedido) {
        r.excedido = true;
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
            r.excedido = true;
            r.error = QStringLiteral("answer larger than %1 bytes").arg(opciones.bytesMaximos);
        } else {
            r.ok = true;
        }
    }
    delete respuesta;
    return r;
}

bool DecodificaTexto(const QByteArray &cuerpo, const QByteArray &tipo, QString &texto, QString &error)
{
    QByteArray juego;
    const QList<QByteArray> partes = tipo.split(';');
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QByteArray p = partes[i].trimmed();
        if (p.size() > 8 && p.left(8).toLower() == "charset=") {
            juego = p.mid(8).trimmed();
            if (juego.size() >= 2 && juego.startsWith('"') && juego.endsWith('"'))
                juego = juego.mid(1, juego.size() - 2);
        }
    }
    const QByteArray nombre = juego.toLower();
    if (nombre.isEmpty()) {
        texto = QString::fromUtf8(cuerpo);
        return true;
    }
    // The suite's own code page, whatever this Qt's converters know.
    if (nombre == "windows-1252" || nombre == "cp1252" || nombre == "x-cp1252") {
        texto = util::FromCp1252(cuerpo);
        return true;
    }
    QStringDecoder decodificador(juego.constData());
    if (!decodificador.isValid()) {
        error = QStringLiteral("answer in a character set this program cannot read: ") + QString::fromLatin1(juego);
        return false;
    }
    texto = decodificador(cuerpo);
    return true;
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

} // namespace net
