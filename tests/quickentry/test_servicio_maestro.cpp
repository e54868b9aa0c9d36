// The master-article service and the picture server through a real HTTP
// server on 127.0.0.1: answers read, failures refused, limits kept.
#include "quickentry/ServicioMaestro.h"
#include "tests/support/ServidorInalcanzable.h"
#include "tests/support/TestEnv.h"
#include "tools/servicio_maestro/ServidorMaestro.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace quickentry;
using namespace net;

class ServicioMaestro_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        servidor.CargaCatalogoDemo();
        ASSERT_TRUE(servidor.Escucha());
        opciones.tiempoMaximoMs = 1500;
        opciones.bytesMaximos = 1 << 20;
        servidor.DemoraLenta(4000);
    }
    QString Prefijo() const { return servidor.Base() + QStringLiteral("/articulos/"); }

    testenv::TempHome home;
    servicio::ServidorMaestro servidor;
    OpcionesHttp opciones;
};

TEST_F(ServicioMaestro_, AnswersReadAndFailuresRefused)
{
    const DatosMaestros d = ConsultaMaestra(Prefijo(), QStringLiteral(" 7791234500062 "), opciones);
    EXPECT_TRUE(d.respondio) << d.error.toStdString();
    // The array answer gives its object; brackets inside texts stay.
    EXPECT_EQ(d.descripcion, QStringLiteral("QUESO CREMOSO [HORMA] KG"));
    EXPECT_EQ(d.descRubro, QStringLiteral("LACTEOS"));
    EXPECT_EQ(d.descMarca, QStringLiteral("VALLE VERDE"));
    EXPECT_EQ(d.descUnidad, QStringLiteral("KILOGRAMO"));

    const DatosMaestros nuevo = ConsultaMaestra(Prefijo(), QStringLiteral("7799999999999"), opciones);
    EXPECT_TRUE(nuevo.respondio);
    EXPECT_EQ(nuevo.descripcion, QString());

    // "Not found" answers that there is no such article.
    const DatosMaestros ninguno = ConsultaMaestra(Prefijo(), QString::fromLatin1(servicio::kCodigo404), opciones);
    EXPECT_TRUE(ninguno.respondio);
    EXPECT_EQ(ninguno.descripcion, QString());

    // Each failure says, in Spanish, what happened.
    const QString puerto = QString::number(servidor.Puerto());
    const struct {
        QString prefijo;
        const char *codigo;
        QString error;
        bool ilegible; // an answer came that cannot be read
    } fallas[] = {
        // Its body is never read.
        {Prefijo(), servicio::kCodigo500,
         QStringLiteral("el servidor respondió con el estado HTTP 500 (error interno del servidor)"), false},
        {Prefijo(), servicio::kCodigoLento, QStringLiteral("el servidor no respondió en 1,5 segundos"), false},
        // Bytes keep coming, the answer never ends: the whole transfer is timed.
        {Prefijo(), servicio::kCodigoGoteo, QStringLiteral("el servidor no terminó de responder en 1,5 segundos"),
         false},
        {Prefijo(), servicio::kCodigoEnorme, QStringLiteral("la respuesta pasa de los 1048576 bytes admitidos"), true},
        // Nothing listens there.
        {QStringLiteral("http://127.0.0.1:1/articulos/"), "1",
         QStringLiteral("el servidor 127.0.0.1:1 rechazó la conexión (no hay un servicio atendiendo allí)"), false},
        // https to a server that speaks plain http: no secure connection.
        {QStringLiteral("https://127.0.0.1:") + puerto + QStringLiteral("/articulos/"), "1",
         QStringLiteral("no se pudo establecer la conexión segura (TLS) con 127.0.0.1:") + puerto, false},
    };
    for (const auto &f : fallas) {
        const DatosMaestros r = ConsultaMaestra(f.prefijo, QString::fromLatin1(f.codigo), opciones);
        EXPECT_FALSE(r.respondio) << f.codigo;
        EXPECT_EQ(r.ilegible, f.ilegible) << f.codigo;
        EXPECT_EQ(r.descripcion, QString()) << f.codigo;
        EXPECT_EQ(r.error.toStdString(), f.error.toStdString()) << f.codigo;
    }

    // A whole second reads as one.
    OpcionesHttp un = opciones;
    un.tiempoMaximoMs = 1000;
    EXPECT_EQ(ConsultaMaestra(Prefijo(), QString::fromLatin1(servicio::kCodigoLento), un).error.toStdString(),
              "el servidor no respondió en 1 segundo");
}

// No answer is told apart by what happened: a service never reached
// (refused, or no connection within the limit) or one reached whose answer
// did not come whole in time, whatever status it began with. An answer,
// even a refusal, is neither.
TEST_F(ServicioMaestro_, NoAnswerToldAsNotReachedOrNotInTime)
{
    testenv::ServidorInalcanzable inalcanzable;
    ASSERT_TRUE(inalcanzable.Ok());
    const QString lejos = QStringLiteral("http://127.0.0.1:%1").arg(inalcanzable.Puerto());
    const struct {
        QString base;
        const char *codigo;
        bool sinConexion, vencido;
    } casos[] = {
        {QStringLiteral("http://127.0.0.1:1"), "1", true, false},
        {lejos, "1", true, false},
        {servidor.Base(), servicio::kCodigoLento, false, true},
        {servidor.Base(), servicio::kCodigoGoteo, false, true},
        {servidor.Base(), servicio::kCodigo500, false, false},
        {servidor.Base(), servicio::kCodigo404, false, false},
    };
    const QString trabajo = home.file(QStringLiteral("TMP_1.jpg"));
    opciones.tiempoMaximoMs = 1000;
    for (const auto &c : casos) {
        const DatosMaestros d = ConsultaMaestra(c.base + QStringLiteral("/articulos/"), QString::fromLatin1(c.codigo),
                                                opciones);
        EXPECT_EQ(d.sinConexion, c.sinConexion) << c.codigo << " " << d.error.toStdString();
        EXPECT_EQ(d.vencido, c.vencido) << c.codigo << " " << d.error.toStdString();
        const ImagenProducto p = DescargaImagenProducto(c.base, QString::fromLatin1(c.codigo), trabajo, opciones);
        EXPECT_FALSE(p.encontrada) << c.codigo;
        EXPECT_EQ(p.sinConexion, c.sinConexion) << c.codigo << " " << p.error.toStdString();
        EXPECT_EQ(p.vencida, c.vencido) << c.codigo << " " << p.error.toStdString();
        EXPECT_FALSE(QFile::exists(trabajo)) << c.codigo;
    }
}

TEST_F(ServicioMaestro_, AnswerTexts)
{
    const struct {
        const char *cuerpo;
        const char *descripcion;
        const char *rubro;
        bool legible;
    } casos[] = {
        {R"({"descripcion":"A","descRubro":null})", "A", "", true},
        {R"([{"descripcion":"PRIMERO"},{"descripcion":"SEGUNDO"}])", "PRIMERO", "", true},
        {R"({"descRubro":"X"})", "", "X", true},
        {"", "", "", true},   // nothing to say of the barcode
        {" \r\n", "", "", true},
        {R"({"descripcion":"  CON BLANCOS  ","descRubro":"R"})", "  CON BLANCOS  ", "R", true},
        {R"({"descripcion":"A\u00d1O"})", "A\xc3\x91O", "", true},
        // Control characters (a NUL would cut the stored text) become blanks.
        {R"({"descripcion":"A\tB\r\nC\u0000D\u007f","descRubro":"R\nS"})", "A B  C D ", "R S", true},
        // So do the other line breaks and the C1 controls (NEL, LS, PS).
        {R"({"descripcion":"A\u0085B\u2028C\u2029D\u009bE","descRubro":"R\u2028S"})", "A B C D E", "R S", true},
        // Not JSON: an answer that cannot be read, never an empty one.
        {"not json", "", "", false},
        {"<!DOCTYPE html><html><body>Service moved</body></html>", "", "", false},
        // Cut short (a connection closed mid-answer, no length to tell): a
        // cut description is never taken for the article's.
        {R"({"descripcion":"QUESO CREMO)", "", "", false},
        {R"({"descripcion":"QUESO","descRubro":"LAC)", "", "", false},
        {R"([{"descripcion":"PRIMERO"},{"descripcion":"SEG)", "", "", false},
        {R"({"descripcion":"A\u00)", "", "", false},
        // Whole but sloppy answers stay readable.
        {R"({descripcion:'A' descRubro:'R'})", "A", "R", true},
        {R"({"descripcion":"A","descripcion":"B","descRubro":"R"})", "A", "", true},
    };
    for (const auto &c : casos) {
        const DatosMaestros d = LeeRespuestaMaestra(QByteArray(c.cuerpo));
        EXPECT_EQ(d.descripcion, QString::fromUtf8(c.descripcion)) << c.cuerpo;
        EXPECT_EQ(d.descRubro, QString::fromUtf8(c.rubro)) << c.cuerpo;
        EXPECT_EQ(d.respondio, c.legible) << c.cuerpo;
        EXPECT_EQ(d.ilegible, !c.legible) << c.cuerpo;
        EXPECT_EQ(d.error.isEmpty(), c.legible) << c.cuerpo;
    }
}

// What a service or a proxy in front of it may answer by mistake: a web
// page, another character set, nesting that never ends. A body that
// declares no charset is UTF-8 when it is, windows-1252 otherwise; a text
// that still holds what could not be read (U+FFFD, half a surrogate pair)
// refuses the whole answer, so nothing of it is stored.
TEST_F(ServicioMaestro_, AnswersAreReadByTheirDeclaredTypeAndCharset)
{
    const struct {
        const char *ruta;
        QByteArray tipo;
        QByteArray cuerpo;
        const char *descripcion; // nullptr: could not be read
        const char *error;
    } casos[] = {
        {"L1", "application/json; charset=ISO-8859-1", "{\"descripcion\":\"A\xd1O CAF\xc9\"}", "A\xc3\x91O CAF\xc3\x89",
         ""},
        {"L2", "application/json;charset=\"windows-1252\"", "{\"descripcion\":\"CAF\xc9 \x80 1\"}",
         "CAF\xc3\x89 \xe2\x82\xac 1", ""},
        // Latin-1 as browsers read it: a euro sign, not a control character.
        {"L3", "application/json; charset=iso-8859-1", "{\"descripcion\":\"\x80 2\"}", "\xe2\x82\xac 2", ""},
        {"U8", "application/json", "{\"descripcion\":\"A\xc3\x91O\"}", "A\xc3\x91O", ""},
        {"U9", "application/json; charset=utf-8", "\xef\xbb\xbf{\"descripcion\":\"A\xc3\x91O\"}", "A\xc3\x91O", ""},
        // No charset and not UTF-8: latin-1 and windows-1252 bytes.
        {"S1", "application/json", "{\"descripcion\":\"CAF\xc9 \xd1" "AND\xda\"}", "CAF\xc3\x89 \xc3\x91" "AND\xc3\x9a",
         ""},
        {"S2", "application/json", "{\"descripcion\":\"\x93OFERTA\x94 \x80 5\"}",
         "\xe2\x80\x9cOFERTA\xe2\x80\x9d \xe2\x82\xac 5", ""},
        // A declared charset the bytes do not fit is not guessed over.
        {"S3", "application/json; charset=utf-8", "{\"descripcion\":\"CAF\xc9 \xd1" "AND\xda\"}", nullptr,
         "la respuesta dice estar en utf-8, pero trae bytes que no son de ese juego de caracteres: la descripcion "
         "\"CAF? ?AND?\""},
        // The service's own replacement characters, in bytes or escaped, in
        // any member that is stored.
        {"S4", "application/json", "{\"descripcion\":\"CAF\xef\xbf\xbd\"}", nullptr,
         "el servicio mandó caracteres que no se pueden leer en la descripcion \"CAF?\""},
        {"S5", "application/json", "{\"descripcion\":\"PAN\",\"descMarca\":\"MARCA \\ufffd\\ufffd\"}", nullptr,
         "en la marca \"MARCA ??\""},
        {"S6", "application/json", "{\"descripcion\":\"PAN\",\"descRubro\":\"R\\ud800\"}", nullptr, "en el rubro \"R?\""},
        {"S7", "application/json", "{\"descripcion\":\"PAN\",\"descUnidad\":\"\\udc00U\"}", nullptr,
         "en la unidad de medida \"?U\""},
        // A member that is not used may hold anything.
        {"S8", "application/json", "{\"descripcion\":\"PAN\",\"descFamilia\":\"\\ufffd\"}", "PAN", ""},
        {"H1", "text/html; charset=utf-8", "<html><body>Bienvenido</body></html>", nullptr, "página web"},
        {"H2", "text/html", "{\"descripcion\":\"X\"}", nullptr, "página web"},
        {"X1", "application/json; charset=x-no-such-set", "{\"descripcion\":\"X\"}", nullptr,
         "juego de caracteres que este programa no sabe leer: x-no-such-set"},
        // 200,000 brackets: the reader stops at its depth, and says so.
        {"N1", "application/json", QByteArray(200000, '['), nullptr,
         "la respuesta no se pudo leer como JSON (el lector dijo \"JSON anidado a más de 512 niveles de objetos o "
         "listas\")"},
    };
    for (const auto &c : casos) {
        servidor.Fija(QStringLiteral("/articulos/") + QLatin1String(c.ruta), {200, c.tipo, c.cuerpo, {}});
        const DatosMaestros d = ConsultaMaestra(Prefijo(), QString::fromLatin1(c.ruta), opciones);
        if (c.descripcion) {
            EXPECT_TRUE(d.respondio) << c.ruta << ": " << d.error.toStdString();
            EXPECT_EQ(d.descripcion.toStdString(), c.descripcion) << c.ruta;
        } else {
            EXPECT_FALSE(d.respondio) << c.ruta;
            EXPECT_TRUE(d.ilegible) << c.ruta;
            for (const QString &t : {d.descripcion, d.descRubro, d.descMarca, d.descUnidad})
                EXPECT_EQ(t, QString()) << c.ruta << ": nothing of a refused answer is taken";
            EXPECT_TRUE(d.error.contains(QString::fromUtf8(c.error))) << c.ruta << ": " << d.error.toStdString();
        }
    }
}

TEST_F(ServicioMaestro_, RedirectsAreFollowedOnlyOnTheSameServerAndScheme)
{
    // Another server on another loopback address, and one on another port of
    // the same address: neither must ever be asked.
    servicio::ServidorMaestro otro;
    otro.CargaCatalogoDemo();
    ASSERT_TRUE(otro.Escucha(0, QStringLiteral("127.0.0.2")));
    servicio::ServidorMaestro otroPuerto;
    otroPuerto.CargaCatalogoDemo();
    ASSERT_TRUE(otroPuerto.Escucha(0, QStringLiteral("127.0.0.1")));
    ASSERT_NE(otroPuerto.Puerto(), servidor.Puerto());
    const QByteArray gaseosa = "/articulos/7791234500017";
    auto desvio = [&](const char *ruta, const QByteArray &destino) {
        servidor.Fija(QString::fromLatin1(ruta), {302, "text/plain", "moved", destino});
    };
    desvio("/articulos/R1", gaseosa); // relative, same server
    desvio("/articulos/R2", servidor.Base().toLatin1() + gaseosa);
    desvio("/articulos/R3", otro.Base().toLatin1() + gaseosa);
    desvio("/articulos/R4", "https://127.0.0.1:" + QByteArray::number(servidor.Puerto()) + gaseosa);
    desvio("/UPC/R5.png", otro.Base().toLatin1() + "/UPC/7791234500017.png");
    desvio("/articulos/R6", "/articulos/R7"); // a loop
    desvio("/articulos/R7", "/articulos/R6");
    desvio("/articulos/R8", otroPuerto.Base().toLatin1() + gaseosa);
    // A straight chain of six, each to a new address.
    for (int i = 1; i <= 6; ++i)
        desvio(("/articulos/C" + QByteArray::number(i)).constData(), "/articulos/C" + QByteArray::number(i + 1));
    servidor.Fija(QStringLiteral("/articulos/C7"), {200, "application/json", "{\"descripcion\":\"LEJOS\"}", {}});

    for (const char *codigo : {"R1", "R2"}) {
        const DatosMaestros d = ConsultaMaestra(Prefijo(), QString::fromLatin1(codigo), opciones);
        EXPECT_TRUE(d.respondio) << codigo << ": " << d.error.toStdString();
        EXPECT_EQ(d.descripcion, QStringLiteral("GASEOSA COLA 2,25 L")) << codigo;
    }
    for (const char *codigo : {"R3", "R4", "R8"}) {
        const DatosMaestros d = ConsultaMaestra(Prefijo(), QString::fromLatin1(codigo), opciones);
        EXPECT_FALSE(d.respondio) << codigo;
        EXPECT_EQ(d.descripcion, QString()) << codigo;
        EXPECT_TRUE(d.error.startsWith(QStringLiteral("el servidor desvió el pedido a otro servidor o esquema, y no se "
                                                      "lo siguió: ")))
            << codigo << ": " << d.error.toStdString();
    }
    // A loop is told as one, never as some status of its last hop.
    const DatosMaestros lazo = ConsultaMaestra(Prefijo(), QStringLiteral("R6"), opciones);
    EXPECT_FALSE(lazo.respondio);
    EXPECT_FALSE(lazo.ilegible);
    EXPECT_EQ(lazo.error.toStdString(), "el servidor desvió el pedido más de 5 veces sin responder (desvíos en círculo)");
    // A chain that never comes back is no circle.
    const DatosMaestros cadena = ConsultaMaestra(Prefijo(), QStringLiteral("C1"), opciones);
    EXPECT_FALSE(cadena.respondio);
    EXPECT_EQ(cadena.error.toStdString(), "el servidor desvió el pedido más de 5 veces sin responder (una cadena de "
                                          "desvíos, cada uno a otra dirección)");
    const ImagenProducto p = DescargaImagenProducto(servidor.Base(), QStringLiteral("R5"),
                                                    home.file(QStringLiteral("TMP_R5.jpg")), opciones);
    EXPECT_FALSE(p.encontrada);
    EXPECT_TRUE(p.error.startsWith(QStringLiteral("el servidor desvió el pedido a otro servidor"))) << p.error.toStdString();
    EXPECT_EQ(otro.Pedidos(), 0);
    EXPECT_EQ(otroPuerto.Pedidos(), 0);
}

TEST_F(ServicioMaestro_, ProductPictures)
{
    const QString trabajo = home.file(QStringLiteral("TMP_1.jpg"));
    const ImagenProducto p = DescargaImagenProducto(servidor.Base() + QStringLiteral("/"), QStringLiteral("7791234500017"),
                                                    trabajo, opciones);
    EXPECT_TRUE(p.encontrada) << p.error.toStdString();
    EXPECT_EQ(p.imagen.size(), QSize(480, 360));
    EXPECT_FALSE(QFile::exists(trabajo));

    for (const char *codigo :
         {servicio::kCodigoNoImagen, servicio::kCodigo404, "7799999999999", servicio::kCodigoGoteo}) {
        const ImagenProducto m = DescargaImagenProducto(servidor.Base(), QString::fromLatin1(codigo), trabajo, opciones);
        EXPECT_FALSE(m.encontrada) << codigo;
        EXPECT_FALSE(m.demasiadoGrande) << codigo;
        EXPECT_TRUE(m.imagen.isNull()) << codigo;
        EXPECT_FALSE(QFile::exists(trabajo)) << codigo;
    }
    // Past the decoding limit: a picture, too large, with its size.
    const ImagenProducto grande = DescargaImagenProducto(
        servidor.Base(), QString::fromLatin1(servicio::kCodigoImagenGrande), trabajo, opciones);
    EXPECT_FALSE(grande.encontrada);
    EXPECT_TRUE(grande.demasiadoGrande);
    EXPECT_EQ(grande.tamano, QSize(6000, 6000));
    EXPECT_TRUE(grande.imagen.isNull());
    EXPECT_EQ(grande.error.toStdString(), "la imagen de 6000 x 6000 píxeles pasa de los 64 MB que se admiten al leerla");
    EXPECT_FALSE(QFile::exists(trabajo));

    // A picture too large to decode within the limit is refused.
    QImage enorme(6000, 6000, QImage::Format_RGB32);
    enorme.fill(Qt::white);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    enorme.save(&b, "PNG");
    EXPECT_TRUE(DecodificaImagen(png, opciones).isNull()); // 144 MB decoded, 64 allowed
    OpcionesHttp amplio = opciones;
    amplio.megasImagenMaximos = 256;
    EXPECT_FALSE(DecodificaImagen(png, amplio).isNull());
}

TEST(ServicioMaestroDirecciones, SchemeAndEncoding)
{
    EXPECT_EQ(DireccionConValor(QStringLiteral("ws.example.com/art/"), QStringLiteral("77 9/1")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://ws.example.com/art/77%209%2F1"));
    EXPECT_EQ(DireccionConValor(QStringLiteral(" http://127.0.0.1:8765/articulos/ "), QStringLiteral("7791")).toString(),
              QStringLiteral("http://127.0.0.1:8765/articulos/7791"));
    // Only http and https are fetched.
    const RespuestaHttp r = HttpGet(QUrl(QStringLiteral("file:///etc/passwd")), OpcionesHttp());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cuerpo.isEmpty());
}

} // namespace
