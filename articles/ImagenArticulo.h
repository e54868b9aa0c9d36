#pragma once
// Rt_ImgThumbs, the article pictures on disk: where an article's picture and its five
// thumbnails live and how they are named, storing a chosen file as the
// picture with its thumbnails, deleting them, the working file of a pasted
// picture, and the fitting rule every shown or shrunk picture follows.
//
// Folder and file names as the program keeps them (the setting RutaImagenes,
// the column RutaImagen) are in the suite's form, relative to the program
// folder with "\" separators, so the suite's other programs read them;
// RutaAbsoluta turns them into paths of this system.
#include "platform/ui/Interaction.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace Rt_ImgThumbs {

// One thumbnail folder and the box its pictures fit.
struct Miniatura {
    const char *carpeta;
    int ancho;
    int alto;
};
inline constexpr std::array<Miniatura, 5> kMiniaturas{{
    {"thumbs0", 20, 24},
    {"thumbs1", 60, 80},
    {"thumbs2", 100, 120},
    {"thumbs3", 200, 240},
    {"thumbs4", 300, 360},
}};

// The default of the setting RutaImagenes.
inline constexpr const char *kCarpetaPorDefecto = "Imagenes\\ImagenesWeb\\";

// ---- the fitting rule (single precision, as the suite computes it)

// Shrinks lado by exceso and otroLado in the same proportion.
void ReducirMedida(float &lado, float &otroLado, float exceso);
// Fits ancho x alto into anchoMax x altoMax, shrinking only and keeping the
// proportions: a size that fits (a side equal to its maximum fits) is kept;
// otherwise the side that exceeds is reduced (both: the height when the
// picture is taller than wide, else the width) until both fit.
void AjustarMedidas(float ancho, float alto, float anchoMax, float altoMax, float &nuevoAncho, float &nuevoAlto);
// The fitted pixel size of a thumbnail: each side the nearest whole number
// (halves to even), never below 1.
QSize MedidaMiniatura(QSize original, int anchoMax, int altoMax);

// ---- names and paths

// The absolute form of a folder or file path, as a path of this system.
// Shorter than 3 characters: "". No "." (or a first "." at the start): a
// folder, given exactly one trailing separator. Otherwise a file. A path
// that starts with "\\", "//" or "/" or whose second character is ":" is
// absolute; any other gets the program folder in front.
QString RutaAbsoluta(const QString &ruta);

// A text cleaned for use in a file name: a picture ending (".bmp", ".jpg",
// ".png", "jpeg", ".gif"; a ".jpeg" ending is dropped) is kept and every
// other "." becomes "_".
QString NombreArchivoImagen(const QString &texto);

// The file-name form of an article code: the trimmed code. A code with a
// path separator, ":", wildcard, control character or a run of dots (which
// would name a file outside the pictures folder) gets a name of its own
// instead: those characters and "%" as "%XX", filled with "%" to more than
// 25 characters, so it meets neither another code's name nor an ordinary one.
QString NombreCodigo(const QString &codigo);

// The picture's name relative to the program folder (the suite's form):
// carpeta + code [+ "_" + Str(indice)] + "." + extension.
QString NombreImagen(const QString &carpeta, const QString &codigo, int indice, const QString &extension);
// A thumbnail's path of this system.
QString RutaMiniatura(const QString &carpeta, const QString &codigo, const Miniatura &m);
// The working file of a picture pasted for the article (this system's
// path): pictures folder + "TMP_" + cleaned code + ".jpg".
QString RutaPegado(const QString &carpeta, const QString &codigo);

// ---- pictures

// The longest side a picture is decoded at; larger pictures come scaled down.
inline constexpr int kLadoMaximoDecodificado = 4096;

// A picture file read by its content, whatever its extension, at most
// kLadoMaximoDecodificado pixels a side; a null image when the file is not a
// picture this system reads (or would take more memory than the reader allows).
QImage CargarImagen(const QString &ruta);
// CargarImagen, raising run-time error 481 ("Invalid picture") for a file
// that is not a picture (the callers' error tails report it).
QImage CargarImagenOError(const QString &ruta);

// Stores origen as the picture of the article in the pictures folder
// carpeta (the setting's value) and makes its five thumbnails. archivo
// receives the stored name relative to the program folder from the moment
// it is known. A source that is the stored file itself (by any path) is not
// copied; otherwise the copy goes through a temporary file, so a failed
// copy leaves the previous picture whole. A failed copy, or a source that is
// not a picture, is told to the operator ("No se pudo cargar la imagen ...")
// and gives false without copying or making thumbnails. A thumbnail that
// cannot be made is passed over.
bool GuardarImagenArticulo(const QString &carpeta, const QString &origen, const QString &codigo, int indice,
                           QString &archivo, bool forzarJpg = false);

// Deletes the article's picture files (code + ".jpg", ".jpeg", ".bmp",
// ".gif", ".png") and its five thumbnails; working files stay. Nothing is
// reported.
void BorrarImagenArticulo(const QString &carpeta, const QString &codigo, int indice);

// Writes a pasted picture to the article's working file as JPEG, replacing
// an earlier one, and returns the file's path. Raises run-time error 481
// for an empty picture (an empty clipboard) and 75 when the file cannot be
// written.
QString GuardarImagenPegada(const QImage &imagen, const QString &carpeta, const QString &codigo);

// The picture the clipboard holds; a null image when it holds none.
QImage ImagenPortapapeles();

// The article's picture files (as BorrarImagenArticulo finds them) copied
// aside when made, so that a save whose database change is not stored can
// put them back as they were. The program ending at once (the operator
// giving up a lost connection) puts them back too, until Conserva.
class RespaldoImagen {
public:
    RespaldoImagen(const QString &carpeta, const QString &codigo, int indice);
    RespaldoImagen(const RespaldoImagen &) = delete;
    RespaldoImagen &operator=(const RespaldoImagen &) = delete;
    // The files as they were: those made since are deleted, the copies put back.
    void Restaura();
    // The save was stored: the files stay as they are now.
    void Conserva() { alTerminar_.reset(); }

private:
    std::optional<ui::AlTerminar> alTerminar_;
    QTemporaryDir dir_;
    QString carpeta_, codigo_;
    int indice_ = 0;
    std::vector<std::pair<QString, QString>> copias_; // file, its copy
};

} // namespace Rt_ImgThumbs
