#pragma once
// A master-article service on 127.0.0.1 that answers as the real one does:
//   GET /articulos/<barcode>  -> {"descripcion": ..., "descRubro": ...,
//                                 "descMarca": ..., "descUnidad": ...,
//                                 "descFamilia": ...} or {} when unknown
//   GET /UPC/<barcode>.png    -> the product picture, 404 when none
// A few barcodes misbehave on purpose, for the tests and for trying the
// form: see the constants below.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace servicio {

struct ArticuloMaestro {
    QString descripcion, rubro, marca, unidad, familia;
};

// Barcodes that misbehave.
inline constexpr const char *kCodigo404 = "7790000000404";      // 404 for both paths
inline constexpr const char *kCodigo500 = "7790000000500";      // 500 with a JSON-looking body
inline constexpr const char *kCodigoLento = "7790000000999";    // answers after the delay set
inline constexpr const char *kCodigoEnorme = "7790000000777";   // a body of 20 MB
inline constexpr const char *kCodigoNoImagen = "7790000000666"; // known; its picture is not a picture
inline constexpr const char *kCodigoGoteo = "7790000000111";    // both paths: one byte every 100 ms, never ending
inline constexpr const char *kCodigoImagenGrande = "7790000000888"; // its picture is 6000 x 6000 pixels (144 MB decoded)

// An answer given as it is for one path, for answers a real service might
// give by mistake (a web page, another character set, a redirect...).
struct RespuestaFija {
    int estado = 200;
    QByteArray tipo = "application/json";
    QByteArray cuerpo;
    QByteArray ubicacion; // the Location header, for a redirect
    // More than 0: a trickle. The headers go at once (no length told), then
    // the body one byte every goteoMs, and the connection closes after its
    // last byte; an empty body is headers and then silence.
    int goteoMs = 0;
};

class ServidorMaestro : public QObject {
public:
    explicit ServidorMaestro(QObject *parent = nullptr);

    // Listens on 127.0.0.1, or another loopback address (port 0: any free
    // one). False when it cannot.
    bool Escucha(quint16 puerto = 0, const QString &direccion = QStringLiteral("127.0.0.1"));
    quint16 Puerto() const { return servidor_.serverPort(); }
    QString Base() const; // http://<address>:<port>

    // The path (as "/articulos/<barcode>") answered with this from now on.
    void Fija(const QString &ruta, const RespuestaFija &r) { fijas_.insert(ruta, r); }

    // The demo catalogue: barcodes the demo database does not have.
    void CargaCatalogoDemo();
    void Agrega(const QString &codigo, const ArticuloMaestro &a) { articulos_.insert(codigo, a); }
    QStringList Codigos() const { return articulos_.keys(); }
    void DemoraLenta(int ms) { demoraMs_ = ms; }
    int Pedidos() const { return pedidos_; }

    // The picture the server draws for a known barcode.
    static QByteArray ImagenDe(const QString &codigo, const ArticuloMaestro &a);

private:
    void atiende(QTcpSocket *s);
    void responde(QTcpSocket *s, int estado, const QByteArray &tipo, const QByteArray &cuerpo,
                  const QByteArray &ubicacion = QByteArray());
    void gotea(QTcpSocket *s, const RespuestaFija &r);

    QTcpServer servidor_;
    QHash<QString, RespuestaFija> fijas_;
    QHash<QString, ArticuloMaestro> articulos_;
    int demoraMs_ = 3000;
    int pedidos_ = 0;
};

} // namespace servicio
