// A picture shown fitted in a box (twips geometry and the painted box) and
// the picture viewer: load of a stored name, a missing file, resizing.
#include "articles/ImagenArticulo.h"
#include "articles/forms/EscaladoImagen.h"
#include "articles/forms/FrmVisorImagen.h"
#include "platform/ui/Script.h"
#include "platform/vb/Constants.h"
#include "startup/InstallationSettings.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

const QColor kRojo(220, 0, 0);

QImage Roja(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kRojo);
    return img;
}

bool EsRojo(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 60 && qBlue(c) < 60;
}

// The painted picture's extent along the middle row and column of a box.
QSize Pintado(const QImage &lienzo)
{
    int w = 0, h = 0;
    for (int x = 0; x < lienzo.width(); ++x)
        w += EsRojo(lienzo.pixel(x, lienzo.height() / 2));
    for (int y = 0; y < lienzo.height(); ++y)
        h += EsRojo(lienzo.pixel(lienzo.width() / 2, y));
    return {w, h};
}

TEST(Escalado, FittedAndCentredInTwips)
{
    struct Case {
        QSizeF img, box;
        QRectF out;
    } cases[] = {
        {{1500, 1000}, {3015, 2535}, {757.5, 767.5, 1500, 1000}},
        {{4000, 3000}, {3015, 2535}, {0, 136.875, 3015, 2261.25}},
        {{400, 100}, {300, 250}, {0, 87.5, 300, 75}},
    };
    for (const Case &c : cases) {
        const QRectF r = escalado::AreaAjustada(c.img, c.box);
        EXPECT_NEAR(r.x(), c.out.x(), 1e-3);
        EXPECT_NEAR(r.y(), c.out.y(), 1e-3);
        EXPECT_NEAR(r.width(), c.out.width(), 1e-3);
        EXPECT_NEAR(r.height(), c.out.height(), 1e-3);
    }
    // 100 pixels are 2646 HIMETRIC units, a little over 1500 twips.
    EXPECT_NEAR(escalado::MedidaTwips({100, 40}).width(), 1500.09, 0.01);
}

TEST(Escalado, PaintsIntoTheBoxAndAnEmptyPictureKeepsIt)
{
    QLabel box;
    box.resize(201, 169); // 3015 x 2535 twips, the edit form's preview
    QPalette pal = box.palette();
    pal.setColor(box.backgroundRole(), Qt::white);
    box.setPalette(pal);

    Escalar_Imagen(Roja(50, 20), box);
    QImage lienzo = box.pixmap().toImage();
    ASSERT_EQ(lienzo.size(), QSize(201, 169));
    EXPECT_EQ(Pintado(lienzo), QSize(50, 20)) << "a small picture keeps its size";
    EXPECT_FALSE(EsRojo(lienzo.pixel(0, 0)));
    EXPECT_TRUE(EsRojo(lienzo.pixel(100, 84))) << "centred";

    Escalar_Imagen(Roja(1000, 400), box);
    lienzo = box.pixmap().toImage();
    const QSize s = Pintado(lienzo);
    EXPECT_EQ(s.width(), 201) << "shrunk to the box's width";
    EXPECT_NEAR(s.height(), 80, 1) << "proportions kept";

    Escalar_Imagen(QImage(), box);
    EXPECT_EQ(Pintado(box.pixmap().toImage()), s) << "an empty picture leaves the box as it was";
}

struct Visor : ::testing::Test {
    testenv::TempHome home;
    QString fotos;
    void SetUp() override
    {
        InstallationSettings::Reload();
        fotos = InstallationSettings::Current().programFolder() + QStringLiteral("/Imagenes/ImagenesWeb/");
        QDir().mkpath(fotos);
        ASSERT_TRUE(Roja(120, 60).save(fotos + QStringLiteral("123.jpg"), "PNG")) << "PNG data under .jpg";
    }
    void TearDown() override
    {
        FrmImgNew::Descargar();
        InstallationSettings::Reload();
    }
};

TEST_F(Visor, ShowsAStoredNameFittedAndIsUnloadedAfterwards)
{
    const QString nombre = QStringLiteral("Imagenes\\ImagenesWeb\\123.jpg");
    ui::Script s;
    s.expectModal(QStringLiteral("FrmImgNew"), [&](ui::ModalDialog &d) {
        auto &f = dynamic_cast<FrmImgNew &>(d);
        EXPECT_EQ(f.windowTitle(), nombre) << "the caption is the path as given";
        EXPECT_EQ(f.Image1.size(), QSize(120, 60));
        EXPECT_EQ(Pintado(f.Picture1->pixmap().toImage()), QSize(120, 60));
    });
    FrmImgNew::Mostrar(nombre);
    EXPECT_FALSE(FrmImgNew::Existe());
}

TEST_F(Visor, AMissingFileIsReportedAndTheWindowOpensEmpty)
{
    ui::Script s;
    s.expectMsgBox(vb::vbIgnore, QStringLiteral("File not found"));
    s.expectModal(QStringLiteral("FrmImgNew"), [&](ui::ModalDialog &d) {
        auto &f = dynamic_cast<FrmImgNew &>(d);
        EXPECT_TRUE(f.Image1.isNull());
        EXPECT_TRUE(f.Picture1->pixmap().isNull());
    });
    FrmImgNew::Mostrar(QStringLiteral("Imagenes\\ImagenesWeb\\no-existe.jpg"));
    EXPECT_TRUE(s.shown().at(0).title.contains(QStringLiteral("Load")));
}

TEST_F(Visor, ResizingRepaintsButNeverEnlargesThePicture)
{
    FrmImgNew &f = FrmImgNew::Instancia();
    f.pImagen = fotos + QStringLiteral("123.jpg");
    f.Load();
    f.show();
    f.resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(f.Picture1->size(), f.frameGeometry().size());
    EXPECT_EQ(Pintado(f.Picture1->pixmap().toImage()), QSize(120, 60));

    f.resize(60, 200);
    QApplication::processEvents();
    const QSize s = Pintado(f.Picture1->pixmap().toImage());
    EXPECT_EQ(s.width(), f.Picture1->width());
    EXPECT_NEAR(s.height(), f.Picture1->width() / 2, 1);
}

} // namespace
