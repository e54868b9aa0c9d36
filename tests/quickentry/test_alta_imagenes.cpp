// The pictures folder and the settings a quick-entry save with a picture
// depends on: a save that fails at any of its statements (the operator
// retrying, passing over or ending the program at the lost link) leaves
// the folder exactly as it was; a setting whose read failed refuses the
// save instead of being taken as empty.
#include "tests/support/EntornoReplicacion.h"

#include "articles/ImagenArticulo.h"
#include "quickentry/forms/FrmArtAlta.h"
#include "tests/support/Respondedor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <map>
#include <memory>

using namespace entorno;

namespace {

class AltaImagenes : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        if (HasFatalFailure())
            return;
        carpeta_ = home.file(QStringLiteral("imagenes"));
        Cfg(QStringLiteral("RutaImagenes"), carpeta_ + QLatin1Char('/'));
        Cfg(QStringLiteral("TIPOEAN"), QStringLiteral("2CCCCCTTTTTT0"));
        foto_ = home.file(QStringLiteral("foto.png"));
        QImage nueva(40, 30, QImage::Format_RGB32);
        nueva.fill(Qt::red);
        ASSERT_TRUE(nueva.save(foto_));
        // Article 2 already has a picture (and thumbnails) to be replaced.
        const QString vieja = home.file(QStringLiteral("vieja.png"));
        QImage v(50, 70, QImage::Format_RGB32);
        v.fill(Qt::blue);
        ASSERT_TRUE(v.save(vieja));
        QString archivo;
        ASSERT_TRUE(Rt_ImgThumbs::GuardarImagenArticulo(carpeta_ + QLatin1Char('/'), vieja, QStringLiteral("2"), 0,
                                                        archivo, true));
        data::LiberaInstancias();
        for (const char *b : {"PRINCIPAL", "TPV_A", "TPV_B", "GRUPO"})
            ASSERT_TRUE(QFile::copy(Archivo(b), Archivo(b) + QStringLiteral(".original")));
        antes_ = Carpeta();
        AbreConexiones();
    }
    void TearDown() override
    {
        Descarga();
        Entorno::TearDown();
    }
    static void Descarga()
    {
        if (FrmArtAlta::Existe())
            FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Restaura()
    {
        Descarga();
        data::LiberaInstancias();
        ado::fault::Reset();
        for (const char *b : {"PRINCIPAL", "TPV_A", "TPV_B", "GRUPO"}) {
            QFile::remove(Archivo(b));
            ASSERT_TRUE(QFile::copy(Archivo(b) + QStringLiteral(".original"), Archivo(b)));
        }
        QDir(carpeta_).removeRecursively();
        for (const auto &[nombre, bytes] : antes_) {
            QDir().mkpath(QFileInfo(carpeta_ + QLatin1Char('/') + nombre).absolutePath());
            QFile f(carpeta_ + QLatin1Char('/') + nombre);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        AbreConexiones();
    }
    // Every file under the pictures folder, by its relative name, with its bytes.
    std::map<QString, QByteArray> Carpeta() const
    {
        std::map<QString, QByteArray> m;
        QDirIterator it(carpeta_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            QFile a(f);
            a.open(QIODevice::ReadOnly);
            m[QDir(carpeta_).relativeFilePath(f)] = a.readAll();
        }
        return m;
    }
    QString RutaGuardada()
    {
        return Valor(QStringLiteral("PRINCIPAL"),
                     QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo(2)))
            .toString();
    }
    FrmArtAlta &Form()
    {
        FrmArtAlta &f = FrmArtAlta::Instancia();
        f.DesdeConsulta = true;
        f.txtFields(0);
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        return f;
    }
    // Article 2 updated with the new picture.
    void Prepara(FrmArtAlta &f)
    {
        f.txtFields(1)->setText(QStringLiteral("Agua"));
        f.txtFields(7)->setText(QStringLiteral("8"));
        f.txtFields(2)->setText(QStringLiteral("16.5"));
        f.txtFields(13)->setText(foto_);
        f.AsignarFoto(foto_);
    }
    static bool Grabado(FrmArtAlta &f)
    {
        return !f.HayError() &&
               f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado correctamente"));
    }

    void Tabla(const char *camino, const std::function<void(FrmArtAlta &)> &prepara);

    QString carpeta_, foto_;
    std::map<QString, QByteArray> antes_;
};

// Each save with the link broken at each of its statements in turn: once
// (the operator retrying); for good (the operator passing over every
// report); with the server not answering again (the operator ending the
// program at the lost connection). Stored, the folder holds the new
// picture; not stored, the folder is as it was, byte for byte.
void AltaImagenes::Tabla(const char *camino, const std::function<void(FrmArtAlta &)> &prepara)
{
    // What the main database holds of the saves.
    auto guardado = [this] {
        return Filas(QStringLiteral("PRINCIPAL"),
                     QStringLiteral("SELECT IdArticulo, Descripcion, RutaImagen FROM V_MA_ARTICULOS ORDER BY IdArticulo"));
    };
    Restaura();
    const QStringList antes = guardado();
    int total = 0;
    std::map<QString, QByteArray> grabada;
    {
        testenv::Respondedor r;
        FrmArtAlta &f = Form();
        prepara(f);
        const int desde = ado::fault::ExecuteCalls();
        f.CmdAlta_Click();
        ASSERT_TRUE(Grabado(f)) << camino << ": " << r.Titulos().toStdString();
        total = ado::fault::ExecuteCalls() - desde;
        grabada = Carpeta();
        ASSERT_NE(grabada, antes_) << camino;
    }
    Descarga();
    const QStringList despues = guardado();
    ASSERT_NE(antes, despues) << camino;
    ASSERT_GT(total, 0);
    int fallidas = 0;
    for (int modo = 0; modo < 3; ++modo)
        for (int n = 1; n <= total; ++n) {
            Restaura();
            std::unique_ptr<testenv::Respondedor> operador =
                modo == 0 ? std::make_unique<testenv::Respondedor>() : std::make_unique<testenv::RespondedorQueTermina>();
            bool termino = false;
            {
                FrmArtAlta &f = Form();
                prepara(f);
                ado::fault::BreakLinkAtExecute(n, modo == 1 ? 1000 : 1);
                if (modo == 2)
                    ado::fault::FailNextOpens(1000);
                try {
                    f.CmdAlta_Click();
                } catch (const ui::ProgramEnded &) {
                    termino = true;
                }
                ado::fault::Reset();
            }
            Descarga();
            const QStringList ahora = guardado();
            const std::string donde = std::string(camino) + " mode " + std::to_string(modo) + " N=" +
                                      std::to_string(n) + (termino ? " (ended)" : "") + ": " +
                                      operador->Titulos().toStdString();
            if (ahora == antes) {
                ++fallidas;
                EXPECT_EQ(Carpeta(), antes_) << donde;
            } else {
                EXPECT_EQ(ahora, despues) << donde;
                EXPECT_EQ(Carpeta(), grabada) << donde;
            }
        }
    EXPECT_GT(fallidas, 0) << camino;
}

TEST_F(AltaImagenes, FailedSaveLeavesThePicturesFolderAsItWas)
{
    // A replaced picture (article 2 has one) and a new file (a new article).
    Tabla("existente", [this](FrmArtAlta &f) { Prepara(f); });
    Tabla("nuevo", [this](FrmArtAlta &f) {
        f.txtFields(8)->clear();
        f.txtFields(1)->setText(QStringLiteral("QUESO"));
        f.txtFields(7)->setText(QStringLiteral("100"));
        f.txtFields(2)->setText(QStringLiteral("150"));
        f.txtFields(13)->setText(foto_);
        f.AsignarFoto(foto_);
    });
}

// The pictures folder setting could not be read when the form loaded: the
// save refuses and says why, storing nothing and writing no file anywhere;
// once it can be read again the save stores the picture in its folder.
TEST_F(AltaImagenes, PicturesFolderNotReadRefusesTheSave)
{
    Restaura();
    const auto principal = Articulo(QStringLiteral("PRINCIPAL"), 2);
    const QString rutaAntes = RutaGuardada();
    testenv::Respondedor r;
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("RutaImagenes"));
    FrmArtAlta &f = Form();
    ado::fault::Reset();
    Prepara(f);
    r.cajas.clear();
    f.CmdAlta_Click();
    EXPECT_FALSE(Grabado(f));
    ASSERT_FALSE(r.cajas.empty());
    EXPECT_TRUE(r.cajas.back().texto.contains(QStringLiteral("RutaImagenes"))) << r.cajas.back().texto.toStdString();
    EXPECT_EQ(Articulo(QStringLiteral("PRINCIPAL"), 2), principal);
    EXPECT_EQ(RutaGuardada(), rutaAntes);
    EXPECT_TRUE(Articulos(QStringLiteral("TPV_A")).isEmpty());
    EXPECT_EQ(Carpeta(), antes_);
    EXPECT_TRUE(QDir(InstallationSettings::Current().programFolder()).entryList({QStringLiteral("*.jpg")}).isEmpty());
    // Read again by the refusal: the next command saves with the folder.
    f.CmdAlta_Click();
    EXPECT_TRUE(Grabado(f)) << r.Titulos().toStdString();
    EXPECT_TRUE(RutaGuardada().contains(QStringLiteral("imagenes"))) << RutaGuardada().toStdString();
}

} // namespace
