// The quick-entry form's F5 lookup, with the list dialog stubbed: the
// article search on the barcode and code boxes, the lookup by table on the
// unit box, the chosen value confirmed as with Enter, cancelling changing
// nothing.
#include "BaseFrmArtAlta.h"

#include "lookup/MascarasConsulta.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace {

struct Lista : lookup::DialogoLista {
    // Not owned: it points at the fixture's list, so an answer taken here is also gone from the
    // fixture, which is how F5() can tell that the dialog ran.
    QStringList *respuestas;
    explicit Lista(QStringList *r) : respuestas(r) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &) override
    {
        lookup::ResultadoLista r;
        // takeFirst() needs a non-empty list. A call with no answer queued gets a default result
        // instead.
        if (!respuestas->isEmpty())
            r.ValorDevuelto = respuestas->takeFirst();
        return r;
    }
};

class ConsultaAltaRapida : public BaseFrmArtAlta {
protected:
    void SetUp() override
    {
        BaseFrmArtAlta::SetUp();
        gClsCons3.Libera();
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gClsCons3->gUsarMascarasConsultas = true;
        CreaConsultasDefault();
        // The factory captures the fixture and each dialog it makes shares the same respuestas, so
        // it must not stay installed once the fixture is destroyed; TearDown replaces it with an
        // empty one.
        lookup::EstableceDialogoLista([this] { return std::make_unique<Lista>(&respuestas); });
    }
    void TearDown() override
    {
        BaseFrmArtAlta::TearDown();
        lookup::EstableceDialogoLista({});
    }
    void F5(FrmArtAlta &f, const char *campo, const QString &eleccion)
    {
        // Queues exactly one answer. A null QString, used for cancelling, still counts as an
        // entry, so the check below works for that case too.
        respuestas = {eleccion};
        Caja(f, campo)->setFocus();
        QTest::keyClick(Caja(f, campo), Qt::Key_F5);
        EXPECT_TRUE(respuestas.isEmpty()) << campo << ": the list was not shown";
    }
    QStringList respuestas;
};

TEST_F(ConsultaAltaRapida, ArticleChosenOnTheBarcodeOrCodeBoxIsShown)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    // The list hands back the article code, not the barcode: 103 is chosen on the barcode box,
    // which then ends up showing 7790003.
    F5(f, "Codigo", QStringLiteral("103"));
    EXPECT_TRUE(f.ExisteArticulo());
    EXPECT_EQ(Texto(f, "Codigo"), QStringLiteral("7790003")) << "the stored barcode, trimmed";
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("Soda"));

    // The code box keeps the article code; the barcode goes to its own box.
    F5(f, "IdArticulo", QStringLiteral("101"));
    EXPECT_EQ(Texto(f, "IdArticulo"), QStringLiteral("101"));
    EXPECT_EQ(Texto(f, "Codigo"), QStringLiteral("7790001"));
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("Agua mineral"));
    EXPECT_EQ(f.TxtDesc(0)->text(), QStringLiteral("Bebidas"));

    // Cancelled: nothing changes.
    F5(f, "Codigo", QString());
    EXPECT_EQ(Texto(f, "Codigo"), QStringLiteral("7790001"));
    // The count covers all three lookups above, so neither showing an article nor cancelling may
    // send a request to the article service.
    EXPECT_EQ(servidor.Pedidos(), 0);
}

TEST_F(ConsultaAltaRapida, CodeChosenByTableIsConfirmedAsWithEnter)
{
    FrmArtAlta &f = Form();
    Muestra(f);
    // The leading spaces imitate a padded code; the box must end up with the bare KG.
    F5(f, "IdUnidad", QStringLiteral("  KG"));
    EXPECT_EQ(Texto(f, "IdUnidad"), QStringLiteral("KG"));
    EXPECT_EQ(f.TxtDesc(2)->text(), QStringLiteral("Kilogramo"));
    EXPECT_NE(QApplication::focusWidget(), Caja(f, "IdUnidad")) << "moved on as after Enter";

    F5(f, "IdRubro", QStringLiteral("8"));
    EXPECT_TRUE(f.ChkFields(1)->isChecked()) << "the weighable category, validated";
}

// Two articles with one barcode: the one chosen is the one saved, with
// what was typed over it.
TEST_F(ConsultaAltaRapida, TheArticleChosenIsSavedThoughAnotherSharesItsBarcode)
{
    // Article 102 now carries 7790001, the barcode of article 101, so the barcode alone can't tell
    // which row to save.
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET CodigoBarra = '7790001' WHERE IdArticulo = '%1'")
                                .arg(Cod(QStringLiteral("102"))));
    FrmArtAlta &f = Form();
    f.DesdeConsulta = true;
    Muestra(f);
    F5(f, "IdArticulo", QStringLiteral("102"));
    // Stops here if the wrong article was loaded, before anything is typed or saved.
    ASSERT_EQ(Texto(f, "Descripcion"), QStringLiteral("Salame"));
    Caja(f, "Precio")->setText(QStringLiteral("999"));
    f.CmdAlta_Click();
    EXPECT_FALSE(f.HayError());
    EXPECT_TRUE(f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado correctamente")));
    EXPECT_EQ(Dato(QStringLiteral("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Cod(QStringLiteral("102"))))
                  .toDouble(),
              999.0);
    // Article 101 must keep its price of 121 while 102 gets 999; a save keyed on the shared
    // barcode could change this row.
    EXPECT_EQ(Dato(QStringLiteral("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Cod(QStringLiteral("101"))))
                  .toDouble(),
              121.0);
}

} // namespace
