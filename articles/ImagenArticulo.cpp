#include "articles/ImagenArticulo.h"

#include "platform/ui/Interaction.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorVB.h"
#include "startup/InstallationSettings.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QSaveFile>

#include <cfenv>
#include <cmath>

namespace Rt_ImgThumbs {

namespace {

using util::UtilTexto;

constexpr long kErrImagenInvalida = 481;
constexpr long kErrRuta = 75;
// IdArticulo is char(25): no code is longer.
constexpr qsizetype kLargoCodigo = 25;

QString CarpetaPrograma()
{
    return UtilTexto::BarraFinal(InstallationSettings::Current().programFolder());
}

bool EsAbsoluta(const QString &ruta)
{
    return ruta.startsWith(QLatin1String("\\\\")) || ruta.startsWith(QLatin1Char('/')) ||
           (ruta.size() > 1 && ruta.at(1) == QLatin1Char(':'));
}

// A file path of this system: absolute as given, else under the program
// folder.
QString RutaArchivo(const QString &ruta)
{
    const QString r = ruta.trimmed();
    if (r.isEmpty())
        return r;
    return EsAbsoluta(r) ? util::UtilSistema::RutaLocal(r) : CarpetaPrograma() + util::UtilSistema::RutaLocal(r);
}

// The pictures folder of this system, one trailing separator. The store and
// the delete both use it, so both act on the same files.
QString CarpetaLocal(const QString &carpeta)
{
    const QString c = carpeta.trimmed();
    if (c.isEmpty())
        return CarpetaPrograma();
    return UtilTexto::BarraFinal(EsAbsoluta(c) ? c : CarpetaPrograma() + c);
}

// VB's Str of a whole number: a leading blank for zero and positives.
QString NumeroTexto(int n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

QString Sufijo(int indice)
{
    return indice != 0 ? QLatin1Char('_') + NumeroTexto(indice) : QString();
}

// The same file by any path (links, "..", doubled separators).
bool MismoArchivo(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (!fa.exists() || !fb.exists())
        return false;
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

// Copies through a temporary file beside the target, renamed over it at
// the end: a failed copy leaves the target as it was.
bool CopiaSegura(const QString &origen, const QString &destino)
{
    QFile in(origen);
    if (!QFileInfo(origen).isFile() || !in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(destino);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buf[32768];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buf, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

bool GuardarBmp(const QImage &imagen, const QString &ruta)
{
    QSaveFile out(ruta);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!imagen.save(&out, "BMP")) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

void HacerMiniatura(const QImage &fuente, const QString &carpeta, const QString &codigo, const Miniatura &m)
{
    if (fuente.isNull())
        return;
    const QSize s = MedidaMiniatura(fuente.size(), m.ancho, m.alto);
    QImage mini = s == fuente.size() ? fuente : fuente.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    mini = mini.convertToFormat(QImage::Format_RGB32);
    GuardarBmp(mini, RutaMiniatura(carpeta, codigo, m));
}

} // namespace

void ReducirMedida(float &lado, float &otroLado, float exceso)
{
    const float porcentaje = lado > 0 ? float(double(otroLado) * 100.0 / double(lado)) : 0.0f;
    lado = float(double(lado) - double(exceso));
    otroLado = float(double(lado) * double(porcentaje) / 100.0);
}

void AjustarMedidas(float ancho, float alto, float anchoMax, float altoMax, float &nuevoAncho, float &nuevoAlto)
{
    // Each pass makes one side fit exactly; the other never grows, so two
    // passes at most (a loop where the suite recursed).
    for (int pass = 0; pass < 8; ++pass) {
        const bool anchoExcede = ancho > anchoMax;
        const bool altoExcede = alto > altoMax;
        if (!anchoExcede && !altoExcede)
            break;
        const bool reduceAlto = altoExcede && (!anchoExcede || ancho < alto);
        if (reduceAlto)
            ReducirMedida(alto, ancho, float(double(alto) - double(altoMax)));
        else
            ReducirMedida(ancho, alto, float(double(ancho) - double(anchoMax)));
    }
    nuevoAncho = ancho;
    nuevoAlto = alto;
}

QSize MedidaMiniatura(QSize original, int anchoMax, int altoMax)
{
    float w = 0, h = 0;
    AjustarMedidas(float(original.width()), float(original.height()), float(anchoMax), float(altoMax), w, h);
    // Nearest whole number with halves to even, as a conversion to Integer.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const int iw = int(std::nearbyint(w));
    const int ih = int(std::nearbyint(h));
    std::fesetround(saved);
    return QSize(std::max(1, iw), std::max(1, ih));
}

QString RutaAbsoluta(const QString &ruta)
{
    if (ruta.size() < 3)
        return QString();
    const qsizetype punto = ruta.indexOf(QLatin1Char('.'));
    if (punto < 0 || punto == 0) {
        const QString carpeta = EsAbsoluta(ruta) ? ruta : CarpetaPrograma() + ruta;
        return UtilTexto::BarraFinal(carpeta);
    }
    return EsAbsoluta(ruta) ? ruta : CarpetaPrograma() + util::UtilSistema::RutaLocal(ruta);
}

QString NombreArchivoImagen(const QString &texto)
{
    QString cuerpo = texto, final;
    if (texto.right(5).trimmed() == QLatin1String(".jpeg")) {
        cuerpo = texto.left(texto.size() - 5);
    } else {
        const QString ult = texto.right(4).trimmed();
        static const char *const finales[] = {".bmp", ".jpg", ".png", "jpeg", ".gif"};
        for (const char *f : finales) {
            if (ult == QLatin1String(f)) {
                cuerpo = texto.left(texto.size() - 4);
                final = texto.right(4);
                break;
            }
        }
    }
    cuerpo.replace(QLatin1Char('.'), QLatin1Char('_'));
    return cuerpo + final;
}

QString NombreCodigo(const QString &codigo)
{
    const QString c = codigo.trimmed();
    auto prohibido = [](QChar ch) {
        return ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch == QLatin1Char('*') ||
               ch == QLatin1Char('?') || ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch == QLatin1Char('|') ||
               ch == QLatin1Char('"') || ch.unicode() < 0x20;
    };
    // Dots of a run of two or more would step out of the folder.
    auto enCorrida = [&](qsizetype i) {
        return c.at(i) == QLatin1Char('.') && ((i > 0 && c.at(i - 1) == QLatin1Char('.')) ||
                                               (i + 1 < c.size() && c.at(i + 1) == QLatin1Char('.')));
    };
    bool limpio = true;
    for (qsizetype i = 0; i < c.size() && limpio; ++i)
        limpio = !prohibido(c.at(i)) && !enCorrida(i);
    if (limpio)
        return c;

    // A code that cannot stand as a file name is written with those
    // characters (and "%") as "%" and two hex digits, then filled with "%"
    // past the longest code: no two codes share a picture, and no such name
    // can be an ordinary code's own. The escaped form never ends in "%", so
    // the fill comes off cleanly and two codes never meet after it.
    QString n;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const QChar ch = c.at(i);
        if (prohibido(ch) || enCorrida(i) || ch == QLatin1Char('%'))
            n += QStringLiteral("%%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            n += ch;
    }
    do
        n += QLatin1Char('%');
    while (n.size() <= kLargoCodigo);
    return n;
}

QString NombreImagen(const QString &carpeta, const QString &codigo, int indice, const QString &extension)
{
    // A folder setting without its final separator still names the folder
    // the file is written to; the separator is the one the setting uses.
    QString c = carpeta.trimmed();
    if (!c.isEmpty() && !c.endsWith(QLatin1Char('\\')) && !c.endsWith(QLatin1Char('/')))
        c += c.contains(QLatin1Char('/')) && !c.contains(QLatin1Char('\\')) ? QLatin1Char('/') : QLatin1Char('\\');
    return c + NombreCodigo(codigo) + Sufijo(indice) + QLatin1Char('.') + extension;
}

QString RutaMiniatura(const QString &carpeta, const QString &codigo, const Miniatura &m)
{
    return CarpetaLocal(carpeta) + QLatin1String(m.carpeta) + QLatin1Char('/') + NombreCodigo(codigo) +
           QStringLiteral(".bmp");
}

QString RutaPegado(const QString &carpeta, const QString &codigo)
{
    return CarpetaLocal(carpeta) + QStringLiteral("TMP_") + NombreArchivoImagen(NombreCodigo(codigo)) +
           QStringLiteral(".jpg");
}

QImage CargarImagen(const QString &ruta)
{
    QImageReader reader(ruta);
    reader.setDecideFormatFromContent(true);
    // A camera photo is larger than any box or thumbnail that shows it, and
    // decoded whole it passes the reader's allocation limit (and was taken
    // for no picture): it is decoded at a bounded size, which JPEG does
    // without holding the whole picture. The stored file stays as it is.
    const QSize medida = reader.size();
    if (medida.isValid() && (medida.width() > kLadoMaximoDecodificado || medida.height() > kLadoMaximoDecodificado))
        reader.setScaledSize(medida.scaled(kLadoMaximoDecodificado, kLadoMaximoDecodificado, Qt::KeepAspectRatio)
                                 .expandedTo(QSize(1, 1)));
    return reader.read();
}

QImage CargarImagenOError(const QString &ruta)
{
    QImage img = CargarImagen(ruta);
    if (img.isNull())
        throw vb::ErrorVB(kErrImagenInvalida, QStringLiteral("Invalid picture"));
    return img;
}

bool GuardarImagenArticulo(const QString &carpeta, const QString &origen, const QString &codigo, int indice,
                           QString &archivo, bool forzarJpg)
{
    QString extension = util::UtilSistema::PartesRuta(origen).Extension;
    if (forzarJpg)
        extension = QStringLiteral("jpg");
    archivo = NombreImagen(carpeta, codigo, indice, extension);

    const QString local = CarpetaLocal(carpeta);
    const QString destino = local + NombreCodigo(codigo) + Sufijo(indice) + QLatin1Char('.') + extension;
    const QString fuente = RutaArchivo(origen);
    const bool mismo = origen == archivo || fuente == destino || MismoArchivo(fuente, destino);

    QDir().mkpath(local);
    for (const Miniatura &m : kMiniaturas)
        QDir().mkpath(local + QLatin1String(m.carpeta));

    // Read before the copy: a file that is no picture must not replace the
    // article's picture (nothing could show it, and its thumbnails would be
    // missing).
    const QImage fuenteImg = CargarImagen(mismo ? destino : fuente);
    const bool noEsImagen = !mismo && fuenteImg.isNull() && QFileInfo(fuente).isFile();
    if (!mismo && (noEsImagen || !CopiaSegura(fuente, destino))) {
        ui::MsgBox(QStringLiteral("No se pudo cargar la imagen ") + origen + QStringLiteral("\r\n") +
                       QStringLiteral("en ") + archivo +
                       (noEsImagen ? QStringLiteral("\r\nEl archivo no es una imagen que el sistema pueda leer.")
                                   : QString()),
                   vb::vbOKOnly, ui::ApplicationTitle());
        return false;
    }

    for (const Miniatura &m : kMiniaturas)
        HacerMiniatura(fuenteImg, carpeta, codigo, m);
    return true;
}

namespace {

// Every picture file of an article that exists: the picture in each
// ending, then the thumbnails from the largest.
QStringList ArchivosImagen(const QString &carpeta, const QString &codigo, int indice)
{
    QStringList archivos;
    const QString base = CarpetaLocal(carpeta) + NombreCodigo(codigo) + Sufijo(indice) + QLatin1Char('.');
    static const char *const extensiones[] = {"jpg", "jpeg", "bmp", "gif", "png"};
    for (const char *e : extensiones)
        archivos << base + QLatin1String(e);
    for (auto it = kMiniaturas.rbegin(); it != kMiniaturas.rend(); ++it)
        archivos << RutaMiniatura(carpeta, codigo, *it);
    archivos.removeIf([](const QString &f) { return !QFileInfo(f).isFile(); });
    return archivos;
}

} // namespace

void BorrarImagenArticulo(const QString &carpeta, const QString &codigo, int indice)
{
    for (const QString &f : ArchivosImagen(carpeta, codigo, indice))
        QFile::remove(f);
}

RespaldoImagen::RespaldoImagen(const QString &carpeta, const QString &codigo, int indice)
    : carpeta_(carpeta), codigo_(codigo), indice_(indice)
{
    alTerminar_.emplace([this] { Restaura(); });
    if (!dir_.isValid())
        return;
    for (const QString &f : ArchivosImagen(carpeta, codigo, indice)) {
        const QString copia = dir_.filePath(QString::number(copias_.size()));
        if (QFile::copy(f, copia))
            copias_.emplace_back(f, copia);
    }
}

void RespaldoImagen::Restaura()
{
    alTerminar_.reset();
    BorrarImagenArticulo(carpeta_, codigo_, indice_);
    for (const auto &[archivo, copia] : copias_)
        QFile::copy(copia, archivo);
}

QString GuardarImagenPegada(const QImage &imagen, const QString &carpeta, const QString &codigo)
{
    if (imagen.isNull())
        throw vb::ErrorVB(kErrImagenInvalida, QStringLiteral("Invalid picture"));
    const QString ruta = RutaPegado(carpeta, codigo);
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QSaveFile out(ruta);
    bool ok = out.open(QIODevice::WriteOnly);
    // JPEG has no alpha: a transparent clipboard picture goes on white.
    QImage opaca(imagen.size(), QImage::Format_RGB32);
    opaca.fill(Qt::white);
    {
        QImage src = imagen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < src.height(); ++y) {
            const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
            QRgb *d = reinterpret_cast<QRgb *>(opaca.scanLine(y));
            for (int x = 0; x < src.width(); ++x) {
                const int a = qAlpha(s[x]);
                d[x] = qRgb(qRed(s[x]) + (255 - a), qGreen(s[x]) + (255 - a), qBlue(s[x]) + (255 - a));
            }
        }
    }
    ok = ok && opaca.save(&out, "JPEG", 90);
    if (!ok || !out.commit())
        throw vb::ErrorVB(kErrRuta, QStringLiteral("Path/File access error"));
    return ruta;
}

QImage ImagenPortapapeles()
{
    const QClipboard *cb = QGuiApplication::clipboard();
    if (!cb)
        return QImage();
    const QMimeData *md = cb->mimeData();
    if (!md || !md->hasImage())
        return QImage();
    return qvariant_cast<QImage>(md->imageData());
}

} // namespace Rt_ImgThumbs
