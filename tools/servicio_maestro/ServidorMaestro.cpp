#include "tools/servicio_maestro/ServidorMaestro.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace servicio {

ServidorMaestro::ServidorMaestro(QObject *parent) : QObject(parent)
{
    connect(&servidor_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = servidor_.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { atiende(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

bool ServidorMaestro::Escucha(quint16 puerto, const QString &direccion)
{
    return servidor_.listen(QHostAddress(direccion), puerto);
}

QString ServidorMaestro::Base() const
{
    return QStringLiteral("http://%1:%2").arg(servidor_.serverAddress().toString()).arg(Puerto());
}

void ServidorMaestro::CargaCatalogoDemo()
{
    const struct {
        const char *codigo, *descripcion, *rubro, *marca, *unidad, *familia;
    } demo[] = {
        {"7791234500017", "GASEOSA COLA 2,25 L", "BEBIDAS SIN ALCOHOL", "COLANDIA", "UNIDAD", "BEBIDAS"},
        {"7791234500024", "AGUA MINERAL SIN GAS 1,5 L", "BEBIDAS SIN ALCOHOL", "MANANTIAL DEL SUR", "UNIDAD",
         "BEBIDAS"},
        {"7791234500031", "YERBA MATE SUAVE 1 KG", "ALMACEN", "LA TRANQUERA", "KILOGRAMO", "INFUSIONES"},
        {"7791234500048", "DETERGENTE LIMON 750 ML", "LIMPIEZA", "BRILLOSOL", "LITRO", "LIMPIEZA"},
        {"7791234500055", "GALLETITAS DE AGUA 'CLASICAS' 3X100 G", "ALMACEN", "DON HORNO", "PAQUETE",
         "GALLETITAS"},
        {"7791234500062", "QUESO CREMOSO [HORMA] KG", "LACTEOS", "VALLE VERDE", "KILOGRAMO", "QUESOS"},
        {"7791234500079", "CAFE TOSTADO MOLIDO 500 G", "INFUSIONES Y CAFES", "CAFETAL", "PAQUETE", "INFUSIONES"},
        {kCodigoNoImagen, "FOSFOROS DE MADERA X 220", "ALMACEN", "LLAMITA", "CAJA", "ALMACEN"},
    };
    for (const auto &d : demo)
        Agrega(QString::fromLatin1(d.codigo),
               {QString::fromUtf8(d.descripcion), QString::fromUtf8(d.rubro), QString::fromUtf8(d.marca),
                QString::fromUtf8(d.unidad), QString::fromUtf8(d.familia)});
}

QByteArray ServidorMaestro::ImagenDe(const QString &codigo, const ArticuloMaestro &a)
{
    // A drawn "product shot": a tinted box with the product's name.
    QImage img(480, 360, QImage::Format_RGB32);
    const uint h = qHash(codigo);
    img.fill(QColor::fromHsv(int(h % 360), 60, 245));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv(int(h % 360), 160, 200));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRect(40, 40, 400, 280), 24, 24);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(60, 60, 360, 200), Qt::AlignCenter | Qt::TextWordWrap, a.descripcion);
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(60, 260, 360, 40), Qt::AlignCenter, codigo);
    p.end();
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

void ServidorMaestro::atiende(QTcpSocket *s)
{
    // One request per connection; the request line is all that matters.
    if (!s->canReadLine())
        return;
    const QByteArray linea = s->readLine().trimmed();
    while (s->canReadLine() && !s->readLine().trimmed().isEmpty()) {
    }
    disconnect(s, &QTcpSocket::readyRead, this, nullptr);
    ++pedidos_;
    const QList<QByteArray> partes = linea.split(' ');
    if (partes.size() < 2 || partes[0] != "GET") {
        responde(s, 405, "text/plain", "method not allowed");
        return;
    }
    const QString ruta = QUrl::fromPercentEncoding(partes[1]);
    if (const auto f = fijas_.constFind(ruta); f != fijas_.cend()) {
        if (f->goteoMs > 0)
            gotea(s, *f);
        else
            responde(s, f->estado, f->tipo, f->cuerpo, f->ubicacion);
        return;
    }
    QString codigo;
    bool imagen = false;
    if (ruta.startsWith(QLatin1String("/articulos/"))) {
        codigo = ruta.mid(11);
    } else if (ruta.startsWith(QLatin1String("/UPC/")) && ruta.endsWith(QLatin1String(".png"))) {
        codigo = ruta.mid(5, ruta.size() - 9);
        imagen = true;
    } else {
        responde(s, 404, "text/plain", "not found");
        return;
    }
    if (codigo == QLatin1String(kCodigo404)) {
        responde(s, 404, "text/plain", "not found");
        return;
    }
    if (codigo == QLatin1String(kCodigo500)) {
        responde(s, 500, "application/json", R"({"descripcion":"NO DEBE LEERSE"})");
        return;
    }
    if (codigo == QLatin1String(kCodigoEnorme)) {
        QByteArray cuerpo = R"({"descripcion":")";
        cuerpo += QByteArray(20 << 20, 'X');
        cuerpo += R"("})";
        responde(s, 200, "application/json", cuerpo);
        return;
    }
    if (codigo == QLatin1String(kCodigoGoteo)) {
        // No length: the answer ends only when the connection does.
        s->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: ") + (imagen ? "image/png" : "application/json") +
                 "\r\nConnection: close\r\n\r\n[");
        auto *reloj = new QTimer(s);
        QPointer<QTcpSocket> p(s);
        connect(reloj, &QTimer::timeout, s, [p] {
            if (p && p->state() == QAbstractSocket::ConnectedState)
                p->write(" ");
        });
        reloj->start(100);
        return;
    }
    if (codigo == QLatin1String(kCodigoLento)) {
        QPointer<QTcpSocket> p(s);
        QTimer::singleShot(demoraMs_, this, [this, p] {
            if (p)
                responde(p, 200, "application/json", R"({"descripcion":"DEMASIADO TARDE"})");
        });
        return;
    }
    if (imagen && codigo == QLatin1String(kCodigoImagenGrande)) {
        // A small file that decodes to far more than a picture box needs.
        static const QByteArray png = [] {
            QImage grande(6000, 6000, QImage::Format_RGB32);
            grande.fill(Qt::white);
            QByteArray b;
            QBuffer buffer(&b);
            buffer.open(QIODevice::WriteOnly);
            grande.save(&buffer, "PNG");
            return b;
        }();
        responde(s, 200, "image/png", png);
        return;
    }
    const auto it = articulos_.constFind(codigo);
    if (imagen) {
        if (it == articulos_.cend()) {
            responde(s, 404, "text/plain", "no picture");
        } else if (codigo == QLatin1String(kCodigoNoImagen)) {
            responde(s, 200, "image/png", "this is not a picture");
        } else {
            responde(s, 200, "image/png", ImagenDe(codigo, *it));
        }
        return;
    }
    if (it == articulos_.cend()) {
        responde(s, 200, "application/json", "{}");
        return;
    }
    QJsonObject o;
    o.insert(QStringLiteral("descripcion"), it->descripcion);
    o.insert(QStringLiteral("descRubro"), it->rubro);
    o.insert(QStringLiteral("descMarca"), it->marca);
    o.insert(QStringLiteral("descUnidad"), it->unidad);
    o.insert(QStringLiteral("descFamilia"), it->familia);
    // The real service answers an array of one object.
    responde(s, 200, "application/json", "[" + QJsonDocument(o).toJson(QJsonDocument::Compact) + "]");
}

void ServidorMaestro::gotea(QTcpSocket *s, const RespuestaFija &r)
{
    s->write("HTTP/1.1 " + QByteArray::number(r.estado) + " Trickle\r\nContent-Type: " + r.tipo +
             "\r\nConnection: close\r\n\r\n");
    auto *reloj = new QTimer(s);
    QPointer<QTcpSocket> p(s);
    const QByteArray cuerpo = r.cuerpo;
    auto enviados = std::make_shared<qsizetype>(0);
    connect(reloj, &QTimer::timeout, s, [p, reloj, cuerpo, enviados] {
        if (!p || p->state() != QAbstractSocket::ConnectedState || cuerpo.isEmpty())
            return;
        p->write(cuerpo.mid(*enviados, 1));
        if (++*enviados >= cuerpo.size()) {
            reloj->stop();
            p->disconnectFromHost();
        }
    });
    reloj->start(r.goteoMs);
}

void ServidorMaestro::responde(QTcpSocket *s, int estado, const QByteArray &tipo, const QByteArray &cuerpo,
                               const QByteArray &ubicacion)
{
    const QByteArray razon = estado == 200   ? "OK"
                             : estado == 302 ? "Found"
                             : estado == 404 ? "Not Found"
                             : estado == 500 ? "Internal Server Error"
                                             : "Error";
    QByteArray r = "HTTP/1.1 " + QByteArray::number(estado) + ' ' + razon + "\r\n";
    r += "Content-Type: " + tipo + "\r\n";
    if (!ubicacion.isEmpty())
        r += "Location: " + ubicacion + "\r\n";
    r += "Content-Length: " + QByteArray::number(cuerpo.size()) + "\r\n";
    r += "Connection: close\r\n\r\n";
    s->write(r);
    s->write(cuerpo);
    s->disconnectFromHost();
}

} // namespace servicio
