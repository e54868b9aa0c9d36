// The HTTP client's time limit and what it tells of a request that got no
// answer: a server never reached (refused, or no connection within the
// limit) against one reached that did not answer in time. Small servers on
// 127.0.0.1 in this process answer as each case needs.
#include "platform/net/ClienteHttp.h"
#include "tests/support/ServidorInalcanzable.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace net;

// Each connection, once its request is read, is handed to the case.
class Servidor {
public:
    explicit Servidor(std::function<void(QTcpSocket *, const QByteArray &ruta)> atiende)
        : atiende_(std::move(atiende))
    {
        QObject::connect(&servidor_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = servidor_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->canReadLine())
                        return;
                    const QByteArray linea = s->readLine();
                    QObject::disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr);
                    atiende_(s, linea.split(' ').value(1));
                });
            }
        });
        EXPECT_TRUE(servidor_.listen(QHostAddress::LocalHost));
    }
    QUrl Url(const char *ruta = "/a") const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(servidor_.serverPort()).arg(QLatin1String(ruta)));
    }

private:
    QTcpServer servidor_;
    std::function<void(QTcpSocket *, const QByteArray &)> atiende_;
};

// Writes bytes one at a time, every ms, then closes.
void Gotea(QTcpSocket *s, QByteArray bytes, int ms)
{
    auto *reloj = new QTimer(s);
    QPointer<QTcpSocket> p(s);
    auto enviados = std::make_shared<qsizetype>(0);
    QObject::connect(reloj, &QTimer::timeout, s, [p, reloj, bytes, enviados] {
        if (!p || p->state() != QAbstractSocket::ConnectedState) {
            reloj->stop();
            return;
        }
        p->write(bytes.mid((*enviados)++, 1));
        if (*enviados >= bytes.size()) {
            reloj->stop();
            p->disconnectFromHost();
        }
    });
    reloj->start(ms);
}

QByteArray Cabecera(int estado = 200) { return "HTTP/1.1 " + QByteArray::number(estado) + " X\r\nConnection: close\r\n\r\n"; }

TEST(ClienteHttp, ServerNotReachedIsToldFromServerThatDidNotAnswerInTime)
{
    OpcionesHttp o;
    o.tiempoMaximoMs = 1000;
    const QString cuerpo60(60, QLatin1Char('x'));
    Servidor servidor([&](QTcpSocket *s, const QByteArray &ruta) {
        if (ruta == "/callado")
            return; // the request is read, nothing is said
        if (ruta == "/cabecera") {
            s->write(Cabecera()); // then silence
        } else if (ruta == "/goteo") {
            // A byte every half second: a limit taken per read would let
            // this run for half a minute.
            s->write(Cabecera());
            Gotea(s, cuerpo60.toLatin1(), 500);
        } else if (ruta == "/desvio") {
            // A redirect late in the limit, to a server that says nothing:
            // the limit is not started again for the second hop.
            QPointer<QTcpSocket> p(s);
            QTimer::singleShot(700, s, [p] {
                if (p)
                    p->write("HTTP/1.1 302 Found\r\nLocation: /callado\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                if (p)
                    p->disconnectFromHost();
            });
        } else {
            s->write(Cabecera(404) + "no");
            s->disconnectFromHost();
        }
    });
    quint16 cerrado = 0;
    {
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
        cerrado = libre.serverPort();
    }
    testenv::ServidorInalcanzable lleno;
    ASSERT_TRUE(lleno.Ok());
    const QString enUno = QStringLiteral(" en 1 segundo");
    const struct {
        const char *caso;
        QUrl url;
        bool conectado, vencido;
        QString error;
    } casos[] = {
        {"refused", QUrl(QStringLiteral("http://127.0.0.1:%1/a").arg(cerrado)), false, false,
         QStringLiteral("el servidor 127.0.0.1:%1 rechazó la conexión (no hay un servicio atendiendo allí)").arg(cerrado)},
        {"never connected", QUrl(QStringLiteral("http://127.0.0.1:%1/a").arg(lleno.Puerto())), false, true,
         QStringLiteral("no se pudo conectar con el servidor 127.0.0.1:%1").arg(lleno.Puerto()) + enUno},
        {"silent", servidor.Url("/callado"), true, true, QStringLiteral("el servidor no respondió") + enUno},
        {"headers then silence", servidor.Url("/cabecera"), true, true,
         QStringLiteral("el servidor no terminó de responder") + enUno},
        {"trickle", servidor.Url("/goteo"), true, true, QStringLiteral("el servidor no terminó de responder") + enUno},
        {"redirect then silence", servidor.Url("/desvio"), true, true,
         QStringLiteral("el servidor no respondió") + enUno},
        // An answer, even a refusal, is no time-out.
        {"answered", servidor.Url("/otro"), true, false,
         QStringLiteral("el servidor respondió con el estado HTTP 404 (no encontrado)")},
    };
    for (const auto &c : casos) {
        QElapsedTimer reloj;
        reloj.start();
        const RespuestaHttp r = HttpGet(c.url, o);
        const qint64 ms = reloj.elapsed();
        EXPECT_FALSE(r.ok) << c.caso;
        EXPECT_EQ(r.conectado, c.conectado) << c.caso;
        EXPECT_EQ(r.vencido, c.vencido) << c.caso;
        EXPECT_EQ(r.error.toStdString(), c.error.toStdString()) << c.caso;
        EXPECT_FALSE(r.cancelado) << c.caso;
        // The limit is the whole request's: at most a little past it.
        EXPECT_LT(ms, 2500) << c.caso;
        if (c.vencido) {
            EXPECT_GE(ms, 900) << c.caso;
        }
    }
}

// A slow answer that ends within the limit is read whole: the limit cuts
// only what does not end in time.
TEST(ClienteHttp, TrickleEndingWithinTheLimitIsAnAnswer)
{
    Servidor servidor([](QTcpSocket *s, const QByteArray &) {
        s->write(Cabecera());
        Gotea(s, "{\"a\":1}", 40);
    });
    OpcionesHttp o;
    o.tiempoMaximoMs = 3000;
    const RespuestaHttp r = HttpGet(servidor.Url(), o);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.conectado);
    EXPECT_FALSE(r.vencido);
    EXPECT_EQ(r.cuerpo, QByteArray("{\"a\":1}"));
}

} // namespace
