// Article pictures on disk: the fitting rule, names and paths (with codes
// that try to leave the pictures folder), storing with five thumbnails,
// copying onto itself, a failing copy, deleting, and pasted pictures.
#include "articles/ImagenArticulo.h"
#include "platform/ui/Script.h"
#include "platform/vb/ErrorVB.h"
#include "startup/InstallationSettings.h"
#include "tests/support/TestEnv.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <gtest/gtest.h>

namespace {

namespace R = Rt_ImgThumbs;

// Stores and deletes real picture files and compares what lands on disk, while the rules for sizes
// and names are checked on plain tables of cases. A case draws a source with fuente() in the
// temporary home; GuardarImagenArticulo copies it to the pictures folder under the code's name and
// writes its thumbnails in thumbs0 to thumbs4; bytes() and miniatura() then read the results.
// SetUp has to reload the settings before it asks for the program folder, since programa and
// fotos, on which those checks rest, come from there. The same folder appears in two forms:
// carpeta is what the calls receive, fotos is where the files are looked for.
struct Carpetas : ::testing::Test {
    // A member rather than a local of SetUp, so the folder exists before the settings are read and
    // outlives TearDown.
    testenv::TempHome home;
    QString programa;
    // The setting's own form, relative and with backslashes. The names handed back by
    // GuardarImagenArticulo begin with it and are compared in that form.
    const QString carpeta = QString::fromLatin1(R::kCarpetaPorDefecto);
    QString fotos; // this system's path of the pictures folder

    void SetUp() override
    {
        // Current() would otherwise go on answering with the settings read for an earlier test.
        InstallationSettings::Reload();
        programa = InstallationSettings::Current().programFolder();
        fotos = programa + QStringLiteral("/Imagenes/ImagenesWeb/");
    }
    void TearDown() override { InstallationSettings::Reload(); }

    // One flat colour is enough, since the checks look at sizes and bytes, not at what is drawn. A
    // failed save is reported with EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    QString fuente(const QString &nombre, QSize size, const char *formato)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 30));
        const QString path = home.file(nombre);
        EXPECT_TRUE(img.save(path, formato));
        return path;
    }
    // A file that cannot be opened gives an empty array, so comparing a missing copy with a real
    // source fails as it should.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Takes the size from the reader without decoding the picture. A missing thumbnail fails both
    // here, for its format, and in the caller, because the size is then invalid.
    QSize miniatura(int i, const QString &codigo)
    {
        QImageReader r(fotos + QStringLiteral("thumbs%1/").arg(i) + codigo + QStringLiteral(".bmp"));
        EXPECT_EQ(r.format(), "bmp");
        return r.size();
    }
};

TEST(AjustarMedidas, ShrinksOnlyAndKeepsProportions)
{
    // The side that limits is brought to its maximum and the other follows in proportion. 4000 x
    // 3000 takes the width 3015, and 3000 x 3015 / 4000 is 2261.25; 3000 x 4000 takes the height
    // 2535, and 3000 x 2535 / 4000 is 1901.25. A picture that fits is never enlarged.
    struct Case {
        float w, h, maxW, maxH, outW, outH;
    } cases[] = {
        {1500, 1000, 3015, 2535, 1500, 1000},    // fits: kept
        {4000, 3000, 3015, 2535, 3015, 2261.25f}, // both exceed, wider: width first
        {3000, 4000, 3015, 2535, 1901.25f, 2535}, // only the height exceeds
        {3000, 3000, 2000, 2000, 2000, 2000},    // equal sides: width first
        {2000, 1000, 2000, 1500, 2000, 1000},    // a side equal to its maximum fits
        {400, 100, 300, 250, 300, 75},
        {100, 5000, 300, 250, 5, 250},
    };
    for (const Case &c : cases) {
        // Both are results, filled by the call. They start at 0, so a call that left them alone
        // would fail every row.
        float w = 0, h = 0;
        R::AjustarMedidas(c.w, c.h, c.maxW, c.maxH, w, h);
        // The sizes are single precision, so they are compared with the tolerance for floats and
        // not for exact equality.
        EXPECT_FLOAT_EQ(w, c.outW) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(h, c.outH) << c.w << "x" << c.h;
    }
}

TEST(AjustarMedidas, ThumbnailSizesForEachBox)
{
    // The fitted size is rounded to whole pixels. In the first box 3000 x 2000 becomes 20 x 13.33
    // and gives 13; in the third, 100 x 66.67 gives 67. The tall 750 x 1000 is limited by the
    // height instead: 24 high leaves 750 x 24 / 1000 = 18 wide. For 5000 x 3 the height would be
    // 0.012 and is raised to 1, since a picture without height could not be written.
    struct Case {
        QSize src;
        QSize out[5];
    } cases[] = {
        {{1000, 750}, {{20, 15}, {60, 45}, {100, 75}, {200, 150}, {300, 225}}},
        {{750, 1000}, {{18, 24}, {60, 80}, {90, 120}, {180, 240}, {270, 360}}},
        {{3000, 2000}, {{20, 13}, {60, 40}, {100, 67}, {200, 133}, {300, 200}}},
        {{50, 50}, {{20, 20}, {50, 50}, {50, 50}, {50, 50}, {50, 50}}},
        // single precision makes the width exactly 12.5: the even 12
        {{25, 48}, {{12, 24}, {25, 48}, {25, 48}, {25, 48}, {25, 48}}},
        // a side never comes out as 0
        {{5000, 3}, {{20, 1}, {60, 1}, {100, 1}, {200, 1}, {300, 1}}},
    };
    // i is at once the index in kMiniaturas and the number in the folder's name, thumbs0 to
    // thumbs4, so reordering the sizes would change what each folder holds.
    for (const Case &c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(R::MedidaMiniatura(c.src, R::kMiniaturas[i].ancho, R::kMiniaturas[i].alto), c.out[i])
                << c.src.width() << "x" << c.src.height() << " thumbs" << i;
}

TEST_F(Carpetas, RutaAbsolutaFoldersAndFiles)
{
    const QString p = programa + QLatin1Char('/');
    // A folder comes back with this system's separators and a closing one, whether or not it had
    // it; a relative path is put under the program folder. A full path to a file comes back
    // untouched, backslashes included. A dot decides between the two, but not by its ending alone:
    // "Fotos.2024" is taken as a file, while the path that starts with a dot is closed like a
    // folder. Empty text and "ab" give no path.
    struct Case {
        const char *in;
        QString out;
    } cases[] = {
        {"", QString()},
        {"ab", QString()},
        {"Imagenes\\ImagenesWeb\\", p + QStringLiteral("Imagenes/ImagenesWeb/")},
        {"Imagenes\\ImagenesWeb", p + QStringLiteral("Imagenes/ImagenesWeb/")},
        {"\\\\srv\\fotos", QStringLiteral("//srv/fotos/")},
        {"C:\\fotos", QStringLiteral("C:/fotos/")},
        {"/srv/fotos", QStringLiteral("/srv/fotos/")},
        {"Imagenes\\ImagenesWeb\\123.jpg", p + QStringLiteral("Imagenes/ImagenesWeb/123.jpg")},
        {"D:\\x\\123.jpg", QStringLiteral("D:\\x\\123.jpg")},
        {"/srv/fotos/123.jpg", QStringLiteral("/srv/fotos/123.jpg")},
        {"Fotos.2024", p + QStringLiteral("Fotos.2024")},
        {".\\fotos\\a.jpg", p + QStringLiteral("./fotos/a.jpg/")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R::RutaAbsoluta(QString::fromLatin1(c.in)), c.out) << c.in;
}

TEST(NombreArchivoImagen, KeepsAPictureEndingAndReplacesOtherDots)
{
    // Only a lower-case ".jpg" at the end survives. ".jpeg" is cut off, so "A.B.jpeg" gives "A_B",
    // and the dot of ".JPG" is replaced like an ordinary one, giving "A_JPG".
    const std::pair<const char *, const char *> cases[] = {
        {"A.B.jpeg", "A_B"}, {"A.B.jpg", "A_B.jpg"}, {"A.JPG", "A_JPG"}, {"123", "123"}, {"", ""}, {"A.1", "A_1"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(R::NombreArchivoImagen(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(NombreCodigo, NoCodeNamesAFileOutsideTheFolder)
{
    // Codes that are file names stay as they are (other programs find the
    // pictures by them); the rest are escaped and filled past 25 characters.
    const std::pair<const char *, const char *> cases[] = {
        {"                      123", "123"},
        {"A.B", "A.B"},
        {"AB-12 x", "AB-12 x"},
        {"A_1", "A_1"},
        {"50%", "50%"},
        {"A/1", "A%2F1%%%%%%%%%%%%%%%%%%%%%"},
        {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd%"},
        {"..\\..\\x", "%2E%2E%5C%2E%2E%5Cx%%%%%%%"},
        {"C:x", "C%3Ax%%%%%%%%%%%%%%%%%%%%%"},
        {"a*b?", "a%2Ab%3F%%%%%%%%%%%%%%%%%%"},
        {"...", "%2E%2E%2E%%%%%%%%%%%%%%%%%"},
        {"5%/", "5%25%2F%%%%%%%%%%%%%%%%%%%"},
    };
    // "A/1" becomes "A%2F1", five characters, and is filled with "%" up to 26. A longer one such
    // as "../../etc/passwd" has 30 once escaped and still gets one closing "%". The percent sign
    // is escaped only in a code that needs escaping anyway: "50%" stays, "5%/" starts with
    // "5%25%2F". One dot between letters is kept, but two together are escaped.
    for (auto [in, out] : cases) {
        const QString n = R::NombreCodigo(QString::fromLatin1(in));
        EXPECT_EQ(n, QString::fromLatin1(out)) << in;
        // Checked apart from the exact text, so the rule still holds if the expected names in the
        // table are ever changed.
        EXPECT_FALSE(n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')) || n.contains(QStringLiteral("..")))
            << in;
    }
}

// Codes that used to share one file name, each with the escaped form of
// another next to it: every code gets a name of its own.
TEST(NombreCodigo, NoTwoCodesShareAName)
{
    // The filling is what keeps these apart: "A/1" gives a name of 26 characters, while "A%2F1"
    // and "A%2F1%", typed as codes, are short names of their own.
    const char *codes[] = {"A/1",   "A_1",   "A\\1",  "A:1", "A*1",      "A?1",  "A|1", "A\"1", "A<1", "A>1",
                           "A%2F1", "A%2F1%", "A%%1", "A..1", "A%2E%2E1", "A__1", "A.1", "A%1", "A\t1"};
    QSet<QString> nombres;
    for (const char *c : codes) {
        const QString n = R::NombreCodigo(QString::fromLatin1(c));
        // Tested before the name is added, so the message shows the code that ran into an earlier
        // one.
        EXPECT_FALSE(nombres.contains(n)) << c << " -> " << n.toStdString();
        nombres.insert(n);
    }
}

TEST_F(Carpetas, StoresTheSourceBytesWithFiveThumbnails)
{
    // A GIF stored under the forced ".jpg" name keeps its bytes and is still
    // read by its content for the thumbnails.
    static const char kGif[] = "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00"
                               "\x00\x02\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    const QString gif = home.file(QStringLiteral("foto.gif"));
    {
        QFile f(gif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The data has zero bytes inside, so its length comes from the array; the 1 taken off is
        // the zero that closes the literal.
        f.write(kGif, sizeof kGif - 1);
    }
    ASSERT_FALSE(R::CargarImagen(gif).isNull());
    const QString codigo = QStringLiteral("                      123");
    QString archivo;
    // The code is passed without its padding, 0 stands for the article's main picture without a
    // number in its name, and the last argument forces the ".jpg" ending. archivo receives the
    // name to be stored in the article.
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, gif, codigo.trimmed(), 0, archivo, true));
    EXPECT_EQ(archivo, QStringLiteral("Imagenes\\ImagenesWeb\\123.jpg")) << "the suite's form of the name";
    EXPECT_EQ(bytes(fotos + QStringLiteral("123.jpg")), bytes(gif)) << "a byte copy, whatever its format";
    // The source measures 2 x 1 and fits in each of the boxes, so the five thumbnails keep its
    // size.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(miniatura(i, QStringLiteral("123")), QSize(2, 1)) << "never enlarged";

    const QString jpg = fuente(QStringLiteral("grande.jpg"), {1000, 750}, "JPEG");
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, jpg, QStringLiteral("124"), 0, archivo, true));
    // The same sizes that the rule gives for 1000 x 750, now read from the files written.
    const QSize esperado[] = {{20, 15}, {60, 45}, {100, 75}, {200, 150}, {300, 225}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(miniatura(i, QStringLiteral("124")), esperado[i]) << "thumbs" << i;

    // Without the force flag the source's extension is kept; a picture
    // number adds "_" and Str(n).
    QString otro;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, gif, QStringLiteral("123"), 2, otro));
    // Str keeps a place for the sign in front of a positive number, hence the blank in "123_ 2".
    // It is part of the file's name and has to be kept to find the picture again.
    EXPECT_EQ(otro, QStringLiteral("Imagenes\\ImagenesWeb\\123_ 2.gif"));
    EXPECT_TRUE(QFileInfo::exists(fotos + QStringLiteral("123_ 2.gif")));
}

// Two codes that once mapped to one file: storing the second no longer
// overwrites the first's picture or thumbnails.
TEST_F(Carpetas, CodesOfOneOldNameKeepTheirOwnPictures)
{
    // The two sources differ in shape so that each thumbnail tells which picture it came from: 40
    // x 30 gives 20 x 15, and 80 x 20 gives 20 x 5.
    const QString rojo = fuente(QStringLiteral("rojo.png"), {40, 30}, "PNG");
    const QString ancho = fuente(QStringLiteral("ancho.png"), {80, 20}, "PNG");
    QString a, b;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, rojo, QStringLiteral("A/1"), 0, a, true));
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, ancho, QStringLiteral("A_1"), 0, b, true));
    EXPECT_EQ(b, QStringLiteral("Imagenes\\ImagenesWeb\\A_1.jpg"));
    ASSERT_NE(a, b);
    // Read after both were stored, so the first one would already show the damage if the second
    // had written over it.
    EXPECT_EQ(bytes(R::RutaAbsoluta(a)), bytes(rojo));
    EXPECT_EQ(bytes(R::RutaAbsoluta(b)), bytes(ancho));
    EXPECT_EQ(miniatura(0, R::NombreCodigo(QStringLiteral("A/1"))), QSize(20, 15));
    EXPECT_EQ(miniatura(0, QStringLiteral("A_1")), QSize(20, 5));
    // Two entries are the two pictures. A slash left in "A/1" would have made a folder, which
    // AllEntries would count as well.
    EXPECT_EQ(QDir(fotos).entryList({QStringLiteral("A*")}, QDir::AllEntries).size(), 2) << "no folder \"A\"";
}

// A folder setting without its final separator: the stored name is the
// file written inside the folder, never the folder's name run into the code.
TEST_F(Carpetas, AFolderWithoutItsSeparatorNamesTheFileInsideIt)
{
    const QString jpg = fuente(QStringLiteral("foto.jpg"), {40, 30}, "JPEG");
    // The separator that is missing is added in the style of the setting: a backslash for the
    // relative form, a slash for the full path. Without it the name would be "ImagenesWeb777.jpg",
    // beside the folder and not in it.
    const struct {
        QString carpeta;
        QString archivo;
    } casos[] = {{QStringLiteral("Imagenes\\ImagenesWeb"), QStringLiteral("Imagenes\\ImagenesWeb\\777.jpg")},
                 {programa + QStringLiteral("/Imagenes/ImagenesWeb"),
                  programa + QStringLiteral("/Imagenes/ImagenesWeb/777.jpg")}};
    for (const auto &c : casos) {
        QString archivo;
        ASSERT_TRUE(R::GuardarImagenArticulo(c.carpeta, jpg, QStringLiteral("777"), 0, archivo, true));
        EXPECT_EQ(archivo, c.archivo);
        EXPECT_TRUE(QFileInfo::exists(R::RutaAbsoluta(archivo))) << archivo.toStdString();
        // Both forms of the setting lead to the same file on disk, so the second pass writes over
        // the picture of the first.
        EXPECT_EQ(R::RutaAbsoluta(archivo), fotos + QStringLiteral("777.jpg"));
    }
}

TEST_F(Carpetas, StoringTheStoredFileAgainLeavesItIntactByAnyPath)
{
    const QString jpg = fuente(QStringLiteral("foto.jpg"), {750, 1000}, "JPEG");
    QString archivo;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, jpg, QStringLiteral("77"), 0, archivo, true));
    // The reference for every later check: whichever path is used to name the file, these bytes
    // must not change.
    const QByteArray antes = bytes(fotos + QStringLiteral("77.jpg"));
    // Removed so that the next call has something to prove: the thumbnail can only be back if it
    // was made again from the stored picture.
    QFile::remove(fotos + QStringLiteral("thumbs4/77.bmp"));

    // Its stored relative name: nothing copied, the thumbnails made again.
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, archivo, QStringLiteral("77"), 0, archivo, true));
    EXPECT_EQ(bytes(fotos + QStringLiteral("77.jpg")), antes);
    // 750 x 1000 is limited by the height of the last box: 360 high, 750 x 360 / 1000 = 270 wide.
    EXPECT_EQ(miniatura(4, QStringLiteral("77")), QSize(270, 360));

    // The same file through a link to the folder and a path with "..".
    ASSERT_TRUE(QFile::link(programa + QStringLiteral("/Imagenes"), home.file(QStringLiteral("enlace"))));
    // thumbs0 exists since the first store, so the path that goes into it and back out can be
    // resolved.
    for (const QString &otra : {home.file(QStringLiteral("enlace/ImagenesWeb/77.jpg")),
                                fotos + QStringLiteral("thumbs0/../77.jpg")}) {
        ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, otra, QStringLiteral("77"), 0, archivo, true)) << otra.toStdString();
        EXPECT_EQ(bytes(fotos + QStringLiteral("77.jpg")), antes) << otra.toStdString();
    }
}

TEST_F(Carpetas, AFailedCopyTellsTheOperatorAndKeepsWhatWasStored)
{
    const QString jpg = fuente(QStringLiteral("foto.jpg"), {100, 100}, "JPEG");
    QString archivo;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, jpg, QStringLiteral("5"), 0, archivo, true));
    // Bytes and thumbnail time of a good picture stored first; after each failure both have to be
    // as they are here.
    const QByteArray antes = bytes(fotos + QStringLiteral("5.jpg"));
    const QDateTime miniAntes = QFileInfo(fotos + QStringLiteral("thumbs2/5.bmp")).lastModified();

    // A file that is missing, and one that is no picture (stored, nothing
    // could show it).
    QFile texto(home.file(QStringLiteral("texto.jpg")));
    // The name says picture and only the content shows otherwise, so the source has to be read
    // before the stored file is replaced.
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("no soy una imagen");
    texto.close();
    // The beginning of the message is common to both and names the source; the ending tells them
    // apart. A missing file ends with the place where it was to be copied, an unreadable one with
    // the reason.
    const struct {
        QString origen, final;
    } casos[] = {
        {home.file(QStringLiteral("falta.jpg")), QStringLiteral("en Imagenes\\ImagenesWeb\\5.jpg")},
        {texto.fileName(), QStringLiteral("El archivo no es una imagen que el sistema pueda leer.")},
    };
    for (const auto &c : casos) {
        // A new one for each failure, so that shown().at(0) is the message of this case and not of
        // the previous one.
        ui::Script s;
        s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo cargar la imagen ") + c.origen);
        EXPECT_FALSE(R::GuardarImagenArticulo(carpeta, c.origen, QStringLiteral("5"), 0, archivo, true));
        EXPECT_TRUE(s.shown().at(0).prompt.endsWith(c.final)) << s.shown().at(0).prompt.toStdString();
        EXPECT_EQ(bytes(fotos + QStringLiteral("5.jpg")), antes);
        // An unchanged time shows that the thumbnail was not even rewritten; its size alone could
        // not tell.
        EXPECT_EQ(QFileInfo(fotos + QStringLiteral("thumbs2/5.bmp")).lastModified(), miniAntes);
    }
}

TEST_F(Carpetas, ACodeWithPathCharactersStaysInsideTheFolder)
{
    const QString jpg = fuente(QStringLiteral("foto.jpg"), {40, 40}, "JPEG");
    QString archivo;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, jpg, QStringLiteral("../../x"), 0, archivo, true));
    // Nineteen characters after escaping, filled with seven "%" to reach 26.
    const QString nombre = QStringLiteral("%2E%2E%2F%2E%2E%2Fx%%%%%%%");
    EXPECT_EQ(archivo, QStringLiteral("Imagenes\\ImagenesWeb\\") + nombre + QStringLiteral(".jpg"));
    EXPECT_TRUE(QFileInfo::exists(fotos + nombre + QStringLiteral(".jpg")));
    // Where the file would have landed if the code had been joined as it is: two levels up from
    // Imagenes/ImagenesWeb is the program folder.
    EXPECT_FALSE(QFileInfo::exists(programa + QStringLiteral("/x.jpg")));
    // The thumbnails take the same escaped name, so they stay in their folder too.
    EXPECT_TRUE(QFileInfo::exists(fotos + QStringLiteral("thumbs0/") + nombre + QStringLiteral(".bmp")));

    // Receives the code as typed, not the stored name, so it has to escape it in the same way as
    // the store did.
    R::BorrarImagenArticulo(carpeta, QStringLiteral("../../x"), 0);
    EXPECT_FALSE(QFileInfo::exists(fotos + nombre + QStringLiteral(".jpg"))) << "the delete finds the same file";
}

TEST_F(Carpetas, DeleteRemovesEveryPictureAndThumbnailButTheWorkingFile)
{
    const QString jpg = fuente(QStringLiteral("foto.jpg"), {64, 48}, "JPEG");
    QString archivo;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, jpg, QStringLiteral("9"), 0, archivo, true));
    // The same picture under each of the other endings, since an article may have been stored with
    // the ending of its source.
    for (const char *e : {"jpeg", "bmp", "gif", "png"})
        QFile::copy(jpg, fotos + QStringLiteral("9.") + QLatin1String(e));
    // The name GuardarImagenPegada gives to a pasted picture that is not saved yet; it must
    // outlive the delete.
    QFile::copy(jpg, fotos + QStringLiteral("TMP_9.jpg"));
    // Belongs to article 90. A delete that looked for names beginning with "9" would take it
    // along.
    QFile::copy(jpg, fotos + QStringLiteral("90.jpg"));

    R::BorrarImagenArticulo(carpeta, QStringLiteral("9"), 0);
    for (const char *e : {"jpg", "jpeg", "bmp", "gif", "png"})
        EXPECT_FALSE(QFileInfo::exists(fotos + QStringLiteral("9.") + QLatin1String(e))) << e;
    // The thumbnails of the deleted picture go from all five folders.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(QFileInfo::exists(fotos + QStringLiteral("thumbs%1/9.bmp").arg(i)));
    EXPECT_TRUE(QFileInfo::exists(fotos + QStringLiteral("TMP_9.jpg")));
    EXPECT_TRUE(QFileInfo::exists(fotos + QStringLiteral("90.jpg")));
}

TEST_F(Carpetas, APastedPictureIsWrittenAsRealJpegAndStored)
{
    QImage img(120, 90, QImage::Format_ARGB32);
    // Half transparent on purpose: JPEG has no transparency, so the picture has to be turned into
    // something it can hold before it is written.
    img.fill(QColor(0, 0, 255, 128));
    QGuiApplication::clipboard()->setImage(img);
    const QImage pegada = R::ImagenPortapapeles();
    ASSERT_FALSE(pegada.isNull());

    const QString ruta = R::GuardarImagenPegada(pegada, carpeta, QStringLiteral("A.B"));
    // In the working file's name the dot of the code becomes "_", as in NombreArchivoImagen. The
    // stored picture further down keeps it, because that name comes from the code through
    // NombreCodigo.
    EXPECT_EQ(ruta, fotos + QStringLiteral("TMP_A_B.jpg"));
    // These three bytes open a JPEG file, so a picture written in another format under this name
    // would be caught.
    EXPECT_TRUE(bytes(ruta).startsWith("\xFF\xD8\xFF")) << "JPEG data, as its name says";
    EXPECT_EQ(R::CargarImagen(ruta).size(), QSize(120, 90));
    // Pasting again replaces the same working file; an empty code names TMP_.jpg.
    EXPECT_EQ(R::GuardarImagenPegada(pegada, carpeta, QStringLiteral("A.B")), ruta);
    EXPECT_EQ(R::GuardarImagenPegada(pegada, carpeta, QString()), fotos + QStringLiteral("TMP_.jpg"));

    // The save then stores the working file as the article's picture.
    QString archivo;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, ruta, QStringLiteral("A.B"), 0, archivo, true));
    EXPECT_EQ(archivo, QStringLiteral("Imagenes\\ImagenesWeb\\A.B.jpg"));
    // 120 x 90 reduced to a width of 60 leaves 45 of height.
    EXPECT_EQ(miniatura(1, QStringLiteral("A.B")), QSize(60, 45));

    // With the clipboard emptied the picture is null, which is the input for the failure below.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(R::ImagenPortapapeles().isNull());
    try {
        R::GuardarImagenPegada(R::ImagenPortapapeles(), carpeta, QStringLiteral("A.B"));
        // Reached only if nothing was thrown; it marks the test as failed, where a bare try block
        // would pass in silence.
        ADD_FAILURE() << "an empty clipboard must fail";
    } catch (const vb::ErrorVB &e) {
        // The number is checked as well as the type, because ErrorVB is used for other errors too.
        EXPECT_EQ(e.Number(), 481);
    }
}

TEST_F(Carpetas, PicturesAreReadByContentNotByName)
{
    const QString png = fuente(QStringLiteral("x.png"), {30, 20}, "PNG");
    // Only the name changes; the content is still a PNG, so a reader that trusted the ending would
    // fail here.
    QFile::rename(png, home.file(QStringLiteral("x.jpg")));
    EXPECT_EQ(R::CargarImagen(home.file(QStringLiteral("x.jpg"))).size(), QSize(30, 20));

    QFile t(home.file(QStringLiteral("texto.jpg")));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a picture");
    t.close();
    // The same unreadable file in both forms of the call: one answers with a null picture, the
    // other throws, for callers that cannot go on without it.
    EXPECT_TRUE(R::CargarImagen(t.fileName()).isNull());
    EXPECT_THROW(R::CargarImagenOError(t.fileName()), vb::ErrorVB);
}

// Pictures from outside: a camera photo too large to decode whole is shown
// and thumbnailed from a bounded decode (its file stored byte for byte);
// a header claiming 20000 x 20000, a cut file, a folder, a link loop come
// back as no picture, without taking the memory they claim.
TEST_F(Carpetas, LargeAndHostilePictureFiles)
{
    // 8000 x 6000 is 192 MB decoded whole, past the reader's 128 MB.
    const QString foto = fuente(QStringLiteral("camara.jpg"), {8000, 6000}, "JPEG");
    const QImage leida = R::CargarImagen(foto);
    // The longer side is brought down to 4096, a factor of 0.512, and 6000 x 0.512 is 3072. At
    // four bytes a pixel that is about 50 MB, and the proportions are those of the photo.
    EXPECT_EQ(leida.size(), QSize(4096, 3072));
    QString archivo;
    ASSERT_TRUE(R::GuardarImagenArticulo(carpeta, foto, QStringLiteral("125"), 0, archivo, true));
    // The reduction is only for showing and for the thumbnails; the file kept for the article is
    // the full photo.
    EXPECT_EQ(bytes(fotos + QStringLiteral("125.jpg")), bytes(foto));
    EXPECT_EQ(miniatura(4, QStringLiteral("125")), QSize(300, 225));

    // The file is closed when f goes out of scope at the return, so the content is on disk before
    // the caller reads it.
    auto escribe = [&](const char *nombre, const QByteArray &contenido) {
        QFile f(home.file(QString::fromLatin1(nombre)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return f.fileName();
    };
    // A PNG header of 20000 x 20000 (1.6 GB decoded) with almost no data.
    static const unsigned char kPngEnorme[] = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0x4e, 0x20,
        0, 0, 0x4e, 0x20, 8, 2, 0, 0, 0, 0x90, 0x8e, 0x8e, 0x72, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    const QByteArray jpeg = bytes(fuente(QStringLiteral("chica.jpg"), {200, 150}, "JPEG"));
    // Built with an explicit length because the data contains zero bytes; the array has no closing
    // zero to take off.
    const QString enorme = escribe("enorme.png", QByteArray(reinterpret_cast<const char *>(kPngEnorme), sizeof kPngEnorme));
    // The first 20 bytes of a valid JPEG: it begins like a picture but has no image to decode.
    const QString cortada = escribe("cortada.jpg", jpeg.left(20));
    const QString carpetaFoto = home.file(QStringLiteral("carpeta.jpg"));
    // A folder with a picture's name: the path exists, so asking only for existence would let it
    // through.
    ASSERT_TRUE(QDir().mkpath(carpetaFoto));
    const QString lazo = home.file(QStringLiteral("lazo.jpg"));
    // Made before its target exists, which a link allows; the second link then points back to this
    // one and closes the loop.
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("lazo2.jpg")), lazo));
    ASSERT_TRUE(QFile::link(lazo, home.file(QStringLiteral("lazo2.jpg"))));
    // Each path must fail in both forms of the call, as a null picture and as an ErrorVB, and the
    // test has to get to the end without hanging on the loop.
    for (const QString &ruta : {enorme, cortada, carpetaFoto, lazo}) {
        EXPECT_TRUE(R::CargarImagen(ruta).isNull()) << ruta.toStdString();
        EXPECT_THROW(R::CargarImagenOError(ruta), vb::ErrorVB) << ruta.toStdString();
    }
}

} // namespace
