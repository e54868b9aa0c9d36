#include "platform/net/ClienteHttp.h"

#include "platform/util/Cp1252.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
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

namespace {

// A time in seconds as the operator reads it: "15 segundos", "1,5 segundos".
QString Segundos(int ms)
{
    if (ms % 1000 == 0)
        return ms == 1000 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(ms / 1000);
    QString s = QString::number(ms / 1000.0, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" segundos");
}

// What the common statuses mean; the rest are told by number alone.
QString SentidoEstado(int estado)
{
    switch (estado) {
    case 400: return QStringLiteral("pedido incorrecto");
    case 401: return QStringLiteral("hace falta identificarse");
    case 403: return QStringLiteral("acceso prohibido");
    case 404: return QStringLiteral("no encontrado");
    case 405: return QStringLiteral("método no admitido");
    case 408: return QStringLiteral("el servidor se cansó de esperar el pedido");
    case 410: return QStringLiteral("ya no existe");
    case 429: return QStringLiteral("demasiados pedidos");
    case 500: return QStringLiteral("error interno del servidor");
    case 501: return QStringLiteral("no implementado");
    case 502: return QStringLiteral("la puerta de enlace recibió una respuesta incorrecta");
    case 503: return QStringLiteral("servicio no disponible");
    case 504: return QStringLiteral("la puerta de enlace no recibió respuesta a tiempo");
    default: break;
    }
    if (estado >= 300 && estado < 400)
        return QStringLiteral("un desvío que no se pudo seguir");
    return QString();
}

QString TextoEstado(int estado)
{
    const QString sentido = SentidoEstado(estado);
    return QStringLiteral("el servidor respondió con el estado HTTP %1").arg(estado) +
           (sentido.isEmpty() ? QString() : QStringLiteral(" (") + sentido + QLatin1Char(')'));
}

#if QT_CONFIG(ssl)
QString TextoCertificado(const QSslError &e)
{
    switch (e.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("su certificado está firmado por el mismo servidor");
    case QSslError::CertificateExpired: return QStringLiteral("su certificado está vencido");
    case QSslError::CertificateNotYetValid: return QStringLiteral("su certificado todavía no es válido");
    case QSslError::HostNameMismatch: return QStringLiteral("su certificado es de otro servidor");
    case QSslError::CertificateRevoked: return QStringLiteral("su certificado fue revocado");
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("su certificado no es de una autoridad de confianza");
    case QSslError::NoPeerCertificate: return QStringLiteral("no presentó certificado");
    default: return QStringLiteral("su certificado no es válido (%1)").arg(e.errorString());
    }
}
#endif

// The server as the operator reads it: its host, and its port when told.
QString Donde(const QUrl &url)
{
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

// Why no answer was read, for a failure of the network or of TLS.
QString TextoFallaRed(QNetworkReply::NetworkError falla, const QUrl &url, const QStringList &certificados,
                      const QString &detalle)
{
    const QString donde = Donde(url);
    switch (falla) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("el servidor %1 rechazó la conexión (no hay un servicio atendiendo allí)").arg(donde);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("el servidor %1 cortó la conexión antes de responder").arg(donde);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("no se encontró el servidor %1 (revise la dirección configurada)").arg(url.host());
    case QNetworkReply::SslHandshakeFailedError:
        if (!certificados.isEmpty())
            return QStringLiteral("no se pudo verificar la conexión segura con %1: ").arg(donde) +
                   certificados.join(QStringLiteral("; "));
        return QStringLiteral("no se pudo establecer la conexión segura (TLS) con %1").arg(donde);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("la red no está disponible");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("falló la conexión con el proxy");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("el servidor %1 respondió algo que no es HTTP").arg(donde);
    default:
        return QStringLiteral("falló la comunicación con el servidor %1 (error de red %2: %3)")
            .arg(donde)
            .arg(int(falla))
            .arg(detalle);
    }
}

} // namespace

namespace {

// One GET, no redirect followed: a redirect comes back with its status and
// its target in destino.
RespuestaHttp UnPedido(QNetworkAccessManager &red, const QUrl &url, const OpcionesHttp &opciones, int plazoMs,
                       QUrl &destino)
{
    RespuestaHttp r;
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    pedido.setTransferTimeout(plazoMs);
    QNetworkReply *respuesta = red.get(pedido);

    QEventLoop espera;
    QTimer reloj;
    reloj.setSingleShot(true);
    bool vencido = false;
    bool excedido = false;
    qint64 llegados = 0;
    // Sent only once the connection is made (and secured): before it, the
    // server was not reached.
    bool enviado = false;
    QObject::connect(respuesta, &QNetworkReply::requestSent, &espera, [&] { enviado = true; });
    QObject::connect(respuesta, &QNetworkReply::metaDataChanged, &espera, [&] { enviado = true; });
    QStringList certificados;
#if QT_CONFIG(ssl)
    // Never ignored: only told.
    QObject::connect(respuesta, &QNetworkReply::sslErrors, &espera, [&](const QList<QSslError> &errores) {
        for (const QSslError &e : errores) {
            const QString t = TextoCertificado(e);
            if (!certificados.contains(t))
                certificados << t;
        }
    });
#endif
    QObject::connect(&reloj, &QTimer::timeout, &espera, [&] {
        vencido = true;
        respuesta->abort();
    });
    QObject::connect(respuesta, &QNetworkReply::downloadProgress, &espera, [&](qint64 recibidos, qint64 total) {
        llegados = recibidos;
        enviado = enviado || recibidos > 0;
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
    reloj.start(plazoMs);
    if (opciones.esperando)
        sondeo.start();
    if (!respuesta->isFinished())
        espera.exec(opciones.esperando ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    reloj.stop();
    sondeo.stop();

    r.estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.tipo = respuesta->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QNetworkReply::NetworkError falla = respuesta->error();
    const QString excede = QStringLiteral("la respuesta pasa de los %1 bytes admitidos").arg(opciones.bytesMaximos);
    const QUrl objetivo = respuesta->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    r.conectado = enviado || r.estado != 0;
    if (cancelado) {
        r.cancelado = true;
        r.estado = 0; // whatever had come, no answer was read
        r.error = QStringLiteral("se canceló la espera de la respuesta");
    } else if (excedido) {
        r.excedido = true;
        r.error = excede;
    } else if (vencido || falla == QNetworkReply::TimeoutError || falla == QNetworkReply::OperationCanceledError) {
        r.vencido = true;
        // Bytes that keep coming without an end are no answer either; a
        // server never reached did not fail to answer.
        if (!r.conectado)
            r.error = QStringLiteral("no se pudo conectar con el servidor %1 en ").arg(Donde(url));
        else if (llegados > 0 || r.estado != 0)
            r.error = QStringLiteral("el servidor no terminó de responder en ");
        else
            r.error = QStringLiteral("el servidor no respondió en ");
        r.error += Segundos(opciones.tiempoMaximoMs);
    } else if (r.estado >= 300 && r.estado < 400 && objetivo.isValid() && !objetivo.isEmpty()) {
        destino = url.resolved(objetivo);
    } else if (r.estado >= 100 && r.estado < 200) {
        r.estado = 0;
        r.error = QStringLiteral("el servidor no dio una respuesta final al pedido");
    } else if (r.estado > 299) {
        r.error = TextoEstado(r.estado);
    } else if (falla != QNetworkReply::NoError || r.estado == 0) {
        r.estado = 0;
        r.error = TextoFallaRed(falla, url, certificados, respuesta->errorString());
    } else {
        r.cuerpo = respuesta->readAll();
        if (r.cuerpo.size() > opciones.bytesMaximos) {
            r.cuerpo.clear();
            r.excedido = true;
            r.error = excede;
        } else {
            r.ok = true;
        }
    }
    delete respuesta;
    return r;
}

} // namespace

RespuestaHttp HttpGet(const QUrl &url, const OpcionesHttp &opciones)
{
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || (esquema != QLatin1String("https") && esquema != QLatin1String("http"))) {
        RespuestaHttp r;
        r.error = QStringLiteral("la dirección no es http ni https: ") + url.toDisplayString();
        return r;
    }
    QNetworkAccessManager red;
    QElapsedTimer transcurrido;
    transcurrido.start();
    QUrl actual = url;
    // The port a URL reaches, told or implied by its scheme.
    auto puerto = [](const QUrl &u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    QList<QUrl> vistos{url.adjusted(QUrl::NormalizePathSegments)};
    bool enCirculo = false;
    // Redirects are followed here, each one looked at: only the same scheme,
    // host and port, so an answer never comes from another server or over
    // plain http after https; and only so many, so a circle or a long chain
    // ends. The time-out is the whole transfer's, over every hop.
    for (int desvios = 0;; ++desvios) {
        const int plazo = int(qMax<qint64>(1, opciones.tiempoMaximoMs - transcurrido.elapsed()));
        QUrl destino;
        RespuestaHttp r = UnPedido(red, actual, opciones, plazo, destino);
        if (destino.isEmpty())
            return r;
        if (destino.scheme().compare(url.scheme(), Qt::CaseInsensitive) != 0 ||
            destino.host().compare(url.host(), Qt::CaseInsensitive) != 0 || puerto(destino) != puerto(url)) {
            r.error = QStringLiteral("el servidor desvió el pedido a otro servidor o esquema, y no se lo siguió: ") +
                      destino.toDisplayString(QUrl::RemoveUserInfo);
            return r;
        }
        const QUrl normal = destino.adjusted(QUrl::NormalizePathSegments);
        enCirculo = enCirculo || vistos.contains(normal);
        vistos << normal;
        if (desvios == kDesviosMaximos) {
            // The status the last hop left is no answer of the server's.
            r.estado = 0;
            r.error = QStringLiteral("el servidor desvió el pedido más de %1 veces sin responder (%2)")
                          .arg(kDesviosMaximos)
                          .arg(enCirculo ? QStringLiteral("desvíos en círculo")
                                         : QStringLiteral("una cadena de desvíos, cada uno a otra dirección"));
            return r;
        }
        actual = destino;
    }
}

QByteArray JuegoDeclarado(const QByteArray &tipo)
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
    return juego.trimmed();
}

bool DecodificaTexto(const QByteArray &cuerpo, const QByteArray &tipo, QString &texto, QString &error, bool *encaja)
{
    if (encaja)
        *encaja = true;
    const QByteArray juego = JuegoDeclarado(tipo);
    const QByteArray nombre = juego.toLower();
    if (nombre.isEmpty()) {
        // Nothing declared: UTF-8 when the bytes are UTF-8; otherwise the
        // suite's own code page, which reads every byte (a latin-1 answer
        // among them) as what it most likely meant.
        QStringDecoder utf8(QStringConverter::Utf8);
        texto = utf8(cuerpo);
        if (utf8.hasError())
            texto = util::FromCp1252(cuerpo);
        return true;
    }
    // The suite's own code page, whatever this Qt's converters know; the
    // latin-1 and ASCII names are taken for it as browsers take them, so a
    // euro sign sent under them is not a control character.
    if (nombre == "windows-1252" || nombre == "cp1252" || nombre == "x-cp1252" || nombre == "iso-8859-1" ||
        nombre == "iso8859-1" || nombre == "latin1" || nombre == "l1" || nombre == "us-ascii" || nombre == "ascii") {
        texto = util::FromCp1252(cuerpo);
        return true;
    }
    QStringDecoder decodificador(juego.constData());
    if (!decodificador.isValid()) {
        error = QStringLiteral("la respuesta está en un juego de caracteres que este programa no sabe leer: ") +
                QString::fromLatin1(juego);
        return false;
    }
    // What was declared is honoured, never guessed over: bytes that do
    // not fit it are left as replacement characters, for the caller.
    texto = decodificador(cuerpo);
    if (encaja && decodificador.hasError())
        *encaja = false;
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
