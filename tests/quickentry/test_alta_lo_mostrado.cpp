// What a quick-entry save stores: the codes the form chose or showed (never
// looked up again from their descriptions, never renaming a shared row),
// only the columns someone touched on an existing article, and for a new
// article everything the form shows (its tax rate, its downloaded picture).
#include "BaseFrmArtAlta.h"
#include "tests/support/OtroPrograma.h"

#include "articles/ImagenArticulo.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "startup/forms/Dll_Display.h"
#include "platform/ui/Script.h"
#include "platform/vb/Constants.h"
#include "platform/util/UtilTexto.h"

#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <ostream>

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString C4(const QString &codigo) { return util::UtilTexto::AlinearDerecha(codigo.trimmed(), 4); }

class AltaLoMostrado : public BaseFrmArtAlta {
protected:
    static void Pon(FrmArtAlta &f, const char *campo, const QString &texto) { Caja(f, campo)->setText(texto); }
    static QString Rubro(const QString &codigo)
    {
        return Dato(QStringLiteral("SELECT Descripcion FROM TA_Rubros WHERE IdRubro = '%1'").arg(C4(codigo))).toString();
    }
    static QString Marca(const QString &codigo)
    {
        return Dato(QStringLiteral("SELECT Descripcion FROM TA_TipoArticulo WHERE IdTipo = '%1'").arg(C4(codigo)))
            .toString();
    }
    static QString Columnas(const QString &donde, const char *columnas = kColumnas)
    {
        ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT %1 FROM MA_ARTICULOS WHERE %2")
                                                        .arg(QLatin1String(columnas), donde));
        QStringList c;
        if (!rs.Eof())
            for (long i = 0; i < rs.Fields().Count(); ++i)
                c << data::TextoCampo(rs.Fields(i).Value());
        return c.join(QLatin1Char('|'));
    }
    static QString Articulo(const QString &codigo, const char *columnas = kColumnas)
    {
        return Columnas(QStringLiteral("IdArticulo = '%1'").arg(Cod(codigo)), columnas);
    }
    static QString PorBarra(const QString &barra, const char *columnas = kColumnas)
    {
        return Columnas(QStringLiteral("trim(CodigoBarra) = '%1'").arg(barra), columnas);
    }
    static constexpr const char *kColumnas =
        "trim(CodigoBarra), Descripcion, IdUnidad, IdRubro, IdTipo, IdFamilia, Costo, PRECIO1, TasaIVA, "
        "CuentaProveedor, trim(CodigoArtProveedor), RutaImagen";
    static bool Grabado(FrmArtAlta &f)
    {
        return !f.HayError() &&
               f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado correctamente"));
    }
};

// F7 names rows for the new barcode; the description boxes show them, and
// the save neither renames those rows (other articles use them) nor takes
// the previous article's.
TEST_F(AltaLoMostrado, F7ThenF2KeepsTheRowsF7NamedAndRenamesNothing)
{
    FrmArtAlta &f = Form();
    f.DesdeConsulta = true;
    Valida(f, "Codigo", QStringLiteral("7790001"));
    ASSERT_EQ(f.TxtDesc(0)->text(), QStringLiteral("Bebidas"));
    Pon(f, "Codigo", QStringLiteral("7791234500017")); // no Enter
    f.CmdMaestro_Click();
    const QString rubro = Texto(f, "IdRubro"), marca = Texto(f, "IdTipo");
    ASSERT_EQ(Rubro(rubro), QStringLiteral("BEBIDAS SIN ALCOHOL"));
    ASSERT_EQ(Marca(marca), QStringLiteral("COLANDIA"));
    EXPECT_EQ(f.TxtDesc(0)->text(), QStringLiteral("BEBIDAS SIN ALCOHOL"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f)) << f.Etiqueta(QStringLiteral("LblProceso"))->text().toStdString();
    EXPECT_EQ(Rubro(rubro), QStringLiteral("BEBIDAS SIN ALCOHOL"));
    EXPECT_EQ(Marca(marca), QStringLiteral("COLANDIA"));
    EXPECT_EQ(Rubro(QStringLiteral("7")), QStringLiteral("Bebidas"));
    EXPECT_EQ(Marca(QStringLiteral("1")), QStringLiteral("Marca Uno"));
    EXPECT_EQ(PorBarra(QStringLiteral("7791234500017"), "Descripcion, IdRubro, IdTipo"),
              QStringLiteral("GASEOSA COLA 2,25 L|%1|%2").arg(C4(rubro), C4(marca)));
}

// Found by its description on a fresh form: only what was typed is stored.
TEST_F(AltaLoMostrado, AnArticleFoundByItsDescriptionKeepsEveryColumnNobodyTyped)
{
    const QString antes = Articulo(QStringLiteral("101"));
    FrmArtAlta &f = Form();
    f.DesdeConsulta = true;
    Pon(f, "Descripcion", QStringLiteral("Agua mineral"));
    Pon(f, "Costo", QStringLiteral("8"));
    Pon(f, "Precio", QStringLiteral("16.5"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f));
    QStringList esperado = antes.split(QLatin1Char('|'));
    esperado[6] = QStringLiteral("8");
    esperado[7] = QStringLiteral("16.5");
    EXPECT_EQ(Articulo(QStringLiteral("101")), esperado.join(QLatin1Char('|')));
    EXPECT_EQ(Dato(QStringLiteral("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDARTICULO = '%1'").arg(Cod(QStringLiteral("101"))))
                  .toDouble(),
              16.5);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), 3);
}

// A cost, price or margin money cannot hold is refused before the save: the
// form, hidden after a save when no lookup opened it, stays with what was
// typed, and nothing is stored.
TEST_F(AltaLoMostrado, AnAmountPastMoneysRangeIsRefusedAndKeptOnTheForm)
{
    const QString antes = Articulo(QStringLiteral("101"));
    const QString enorme = QStringLiteral("9999999999999999");
    for (const char *campo : {"Costo", "Precio", "Utl_P1"}) {
        FrmArtAlta &f = Form();
        f.DesdeConsulta = false;
        Muestra(f);
        Pon(f, "Descripcion", QStringLiteral("Agua mineral"));
        Pon(f, "Costo", QStringLiteral("8"));
        Pon(f, "Precio", QStringLiteral("16.5"));
        Pon(f, "Utl_P1", QString());
        Pon(f, campo, enorme);
        {
            ui::Script script;
            script.expectMsgBox(vb::vbOK, QStringLiteral("El valor del campo ") + QLatin1String(campo) +
                                              QStringLiteral(" es Incorrecto"));
            f.CmdAlta_Click();
            script.verify();
        }
        EXPECT_TRUE(f.HayError()) << campo;
        EXPECT_FALSE(f.pAceptar) << campo;
        EXPECT_TRUE(f.isVisible()) << campo;
        EXPECT_EQ(Texto(f, campo), enorme) << campo;
        EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("Agua mineral")) << campo;
        EXPECT_EQ(Articulo(QStringLiteral("101")), antes) << campo;
        f.CmdCancelar_Click();
    }
}

// Codes stay as shown: an existing article saved unchanged keeps its unit
// although another unit has the same description, and a dollar list row
// keeps its currency.
TEST_F(AltaLoMostrado, AShownArticleKeepsItsCodesAndItsListCurrency)
{
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  KX', 'Kilogramo')"));
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET IdUnidad = '  KX' WHERE IdArticulo = '%1'")
                                .arg(Cod(QStringLiteral("102"))));
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_PRECIOS SET IDMONEDA = '   2', PRECIO1 = 80 WHERE IDARTICULO = '%1'")
                                .arg(Cod(QStringLiteral("101"))));
    FrmArtAlta &f = Form();
    f.DesdeConsulta = true;
    Valida(f, "Codigo", QStringLiteral("7790002"));
    ASSERT_EQ(f.TxtDesc(2)->text(), QStringLiteral("Kilogramo"));
    Pon(f, "Costo", QStringLiteral("155"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f));
    EXPECT_EQ(Articulo(QStringLiteral("102"), "IdUnidad, IdRubro, Costo"), QStringLiteral("  KX|   8|155"));

    Valida(f, "Codigo", QStringLiteral("7790001"));
    EXPECT_EQ(Texto(f, "Precio"), QStringLiteral("80"));
    Pon(f, "Precio", QStringLiteral("85"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f));
    EXPECT_EQ(Dato(QStringLiteral("SELECT IDMONEDA || '|' || PRECIO1 FROM MA_PRECIOS WHERE IDARTICULO = '%1'")
                       .arg(Cod(QStringLiteral("101"))))
                  .toString(),
              QStringLiteral("   2|85"));
}

// Cleared after a save, the form shows no category: the next new article
// does not take the previous one's.
TEST_F(AltaLoMostrado, ClearedLabelsGiveTheNextArticleNoCodesOfThePreviousOne)
{
    FrmArtAlta &f = Form();
    f.DesdeConsulta = true;
    f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
    ASSERT_FALSE(f.Opcion(QStringLiteral("ChkLimpiar"))->isChecked());
    Valida(f, "Codigo", QStringLiteral("7790001"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.lblDesc(i)->text(), QStringLiteral("...")) << i;
    Valida(f, "Codigo", QStringLiteral("7799000000011"));
    EXPECT_EQ(f.TxtDesc(0)->text(), QString());
    Pon(f, "Codigo", QStringLiteral("7799000000011"));
    Pon(f, "Descripcion", QStringLiteral("Sin rubro"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f));
    EXPECT_EQ(PorBarra(QStringLiteral("7799000000011"), "IdRubro, IdTipo, IdUnidad"),
              QStringLiteral("    |    |  UD"));
}

// A new article stores the tax rate the form shows and the picture the
// service gave; a new category keeps its apostrophe and is found again.
TEST_F(AltaLoMostrado, ANewArticleStoresWhatTheFormShows)
{
    FrmArtAlta &f = Form();
    f.DesdeConsulta = true;
    f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(true);
    Valida(f, "Codigo", QStringLiteral("7791234500031"));
    ASSERT_FALSE(f.imglogo().isNull());
    f.TxtDesc(0)->setText(QStringLiteral("O'Brien"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f));
    const QString codigo = f.CodArtNuevo;
    EXPECT_DOUBLE_EQ(Dato(QStringLiteral("SELECT TasaIVA FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(codigo)).toDouble(),
                     21.0);
    const QString ruta = Dato(QStringLiteral("SELECT RutaImagen FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(codigo))
                             .toString();
    EXPECT_EQ(ruta, QStringLiteral("imagenes\\") + codigo.trimmed() + QStringLiteral(".jpg"));
    EXPECT_TRUE(QFileInfo::exists(Rt_ImgThumbs::RutaAbsoluta(ruta))) << ruta.toStdString();
    const QString rubro = Dato(QStringLiteral("SELECT IdRubro FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(codigo))
                              .toString();
    EXPECT_EQ(Rubro(rubro), QStringLiteral("O'Brien"));

    Pon(f, "Codigo", QString());
    Pon(f, "Descripcion", QStringLiteral("Otro de O'Brien"));
    f.TxtDesc(0)->setText(QStringLiteral("O'Brien"));
    f.CmdAlta_Click();
    ASSERT_TRUE(Grabado(f));
    EXPECT_EQ(Dato(QStringLiteral("SELECT IdRubro FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(f.CodArtNuevo)).toString(),
              rubro);
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM TA_Rubros WHERE Descripcion = 'O''Brien'")), 1);
}

// Retail mode: the cost also goes to the supplier's class, named once when
// both classes are one (the database refuses a column named twice).
TEST_F(AltaLoMostrado, RetailPutsTheCostInTheSupplierClassOnce)
{
    Configura("RETAIL", QStringLiteral("SI"));
    const struct {
        const char *venta, *proveedor, *barra, *articulo, *lista;
    } casos[] = {{"1", "2", "7795550000011", "150|90|90", "150|90|90"},
                 {"1", "1", "7795550000028", "150||90", "150||90"}};
    for (const auto &c : casos) {
        Configura("CLASEPRECIOVENTA", QString::fromLatin1(c.venta));
        Configura("CLASEPRECIOLISTAPROV", QString::fromLatin1(c.proveedor));
        FrmArtAlta &f = Form();
        f.DesdeConsulta = true;
        Pon(f, "Codigo", QString::fromLatin1(c.barra));
        Pon(f, "Descripcion", QStringLiteral("Retail ") + QLatin1String(c.proveedor));
        Pon(f, "Costo", QStringLiteral("90"));
        Pon(f, "Precio", QStringLiteral("150"));
        f.CmdAlta_Click();
        ASSERT_TRUE(Grabado(f)) << c.proveedor;
        EXPECT_EQ(PorBarra(QString::fromLatin1(c.barra), "PRECIO1, PRECIO2, Costo"), QLatin1String(c.articulo))
            << c.proveedor;
        EXPECT_EQ(Dato(QStringLiteral("SELECT ifnull(PRECIO1, '') || '|' || ifnull(PRECIO2, '') || '|' || ifnull(COSTO, '') "
                                      "FROM MA_PRECIOS WHERE IDARTICULO = '%1'")
                           .arg(f.CodArtNuevo))
                      .toString(),
                  QLatin1String(c.lista))
            << c.proveedor;
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// Another program holds the database's write lock when the save starts: the
// save waits with the notice and its Cancelar up, and is stored once the lock
// is freed; Cancelar gives it up with nothing written, and says so.
TEST_F(AltaLoMostrado, SaveWaitsForAnotherProgramWithTheNoticeAndItsCancelar)
{
    for (const bool cancela : {false, true}) {
        SCOPED_TRACE(cancela ? "Cancelar" : "espera");
        FrmArtAlta &f = Form();
        f.DesdeConsulta = true;
        Muestra(f);
        Valida(f, "Codigo", QStringLiteral("7790001"));
        const QString nueva = cancela ? QStringLiteral("Agua cancelada") : QStringLiteral("Agua esperada");
        Pon(f, "Descripcion", nueva);
        const QString antes = Articulo(QStringLiteral("101"), "Descripcion");
        OtroPrograma otro(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA")), cancela);
        ASSERT_TRUE(otro.abierto);
        {
            ui::Script s;
            if (cancela)
                s.expectMsgBox(vb::vbOK, QStringLiteral("Grabación cancelada mientras esperaba la base de datos"));
            f.CmdAlta_Click();
            s.verify();
        }
        const bool liberadoAlVolver = otro.liberado;
        otro.Espera();
        EXPECT_TRUE(otro.avisoVisto);
        EXPECT_TRUE(otro.cancelarVisto);
        EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible());
        if (cancela) {
            EXPECT_FALSE(liberadoAlVolver); // it did not wait for the other program
            EXPECT_TRUE(f.HayError());
            EXPECT_EQ(Articulo(QStringLiteral("101"), "Descripcion"), antes);
            EXPECT_EQ(Texto(f, "Descripcion"), nueva); // the form keeps what was typed
        } else {
            EXPECT_TRUE(liberadoAlVolver); // it waited for the other program
            EXPECT_TRUE(Grabado(f)) << f.Etiqueta(QStringLiteral("LblProceso"))->text().toStdString();
            EXPECT_EQ(Articulo(QStringLiteral("101"), "Descripcion"), nueva);
        }
        f.CmdCancelar_Click();
    }
}
