// The quick-entry form's reads with the link broken at each statement in
// turn, every error report answered Retry, Ignore or Abort: the article a
// barcode names shown as stored (or the form says it could not read it),
// never with what the previous article showed; and a save right after
// stores what a clean read would have let it store, or nothing.
#include "BaseFrmArtAlta.h"
#include "tests/support/TablaLecturas.h"

#include "lookup/MascarasConsulta.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace {

// The lookup list answered with one choice, however often it is shown.
struct ListaFija : lookup::DialogoLista {
    QString eleccion;
    explicit ListaFija(QString e) : eleccion(std::move(e)) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &) override
    {
        lookup::ResultadoLista r;
        r.ValorDevuelto = eleccion;
        return r;
    }
};

class LecturasAlta : public TablaLecturasEn<BaseFrmArtAlta> {
protected:
    static FrmArtAlta &F() { return FrmArtAlta::Instancia(); }
    QString FixtureForm() const override
    {
        return QStringLiteral("INSERT INTO TA_TipoArticulo (IdTipo, Descripcion) VALUES ('   2', 'Marca Dos');\n"
                              "INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION, TIPOVISTA) VALUES ('P02', 'Proveedor Dos', 'PR');\n");
    }
    // The form keeps its boxes per user whenever it closes.
    QStringList FueraDeHuella() const override
    {
        return {QStringLiteral("AUX_ERR"), QStringLiteral("TA_CONFIG_FORM")};
    }
    // A new article is stamped with the clock's time.
    bool FechasComoMarca() const override { return true; }

    // Everything the form shows of an article.
    static QString Muestra()
    {
        FrmArtAlta &f = F();
        QString v;
        for (QLineEdit *t : f.txtFieldsArray())
            v += util::DataField(t) + QLatin1Char('=') + t->text() + QLatin1Char('\n');
        for (int i = 0; i < 3; ++i)
            v += QStringLiteral("desc%1=").arg(i) + f.TxtDesc(i)->text() + QLatin1Char('\n') +
                 QStringLiteral("etiqueta%1=").arg(i) + f.lblDesc(i)->text() + QLatin1Char('\n');
        for (int i = 0; f.ChkFields(i); ++i)
            v += util::DataField(f.ChkFields(i)) + QLatin1Char('=') + QString::number(f.ChkFields(i)->isChecked()) +
                 QLatin1Char('\n');
        v += QStringLiteral("proceso=") + f.Etiqueta(QStringLiteral("LblProceso"))->text().simplified();
        return v;
    }

    // The form as an opener leaves it, the master service and the picture
    // server off.
    static void Prepara()
    {
        FrmArtAlta &f = F();
        f.DesdeConsulta = true;
        f.txtFields(0);
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
    }

    static void Escanea(const char *barra)
    {
        QLineEdit *c = Caja(F(), "Codigo");
        c->setText(QString::fromLatin1(barra));
        F().CampoValida(c);
    }

    // What the operator does next: a description typed, then F2.
    static bool Graba()
    {
        Caja(F(), "Descripcion")->setText(QStringLiteral("DESCRIPCION NUEVA"));
        F().CmdAlta_Click();
        return !F().HayError() &&
               F().Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado correctamente"));
    }

    static void Cierra()
    {
        if (FrmArtAlta::Existe())
            FrmArtAlta::Instancia().Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gClsCons3.Libera();
    }

    // F5 on a box, the lookup list choosing eleccion.
    static void F5(const char *campo, const char *eleccion)
    {
        const QString e = QString::fromLatin1(eleccion);
        lookup::EstableceDialogoLista([e] { return std::make_unique<ListaFija>(e); });
        QLineEdit *c = Caja(F(), campo);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_F5);
    }

    static Camino LecturaF5(const char *campo, const char *eleccion, const char *anterior)
    {
        Prepara();
        gClsCons3.Libera();
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gClsCons3->gUsarMascarasConsultas = true;
        CreaConsultasDefault();
        BaseFrmArtAlta::Muestra(F());
        // Scanned: confirmed as Enter confirms it, so leaving the box does
        // not look it up again.
        if (anterior) {
            Caja(F(), "Codigo")->setText(QString::fromLatin1(anterior));
            F().ValidaCodigoPuesto();
        }
        return {[campo, eleccion] { F5(campo, eleccion); }, Muestra, Graba,
                [] {
                    Cierra();
                    lookup::EstableceDialogoLista({});
                },
                Muestra};
    }

    static Camino Lectura(const char *barra, const char *anterior)
    {
        Prepara();
        if (anterior)
            Escanea(anterior);
        return {[barra] { Escanea(barra); }, Muestra, Graba, Cierra, Muestra};
    }
};

} // namespace

TEST_F(LecturasAlta, ArticuloPorSuCodigoDeBarras)
{
    const struct {
        const char *camino, *barra, *anterior;
    } casos[] = {
        {"existente", "7790001", nullptr},
        {"otro existente tras el primero", "7790002", "7790001"},
        {"inexistente tras uno existente", "7790999", "7790001"},
    };
    for (const auto &c : casos)
        for (const int roto : {1, 50})
            Lecturas(c.camino, [&](testenv::Respondedor &) { return Lectura(c.barra, c.anterior); }, roto);
}

// F5 on the barcode or the code box: the article chosen in the list is
// read and shown as the barcode's check shows it.
TEST_F(LecturasAlta, ArticuloElegidoConF5)
{
    const struct {
        const char *camino, *campo, *eleccion, *anterior;
    } casos[] = {
        {"F5 en el codigo de barras", "Codigo", "103", nullptr},
        {"F5 en el codigo de barras tras otro articulo", "Codigo", "102", "7790001"},
        {"F5 en el codigo del articulo tras otro articulo", "IdArticulo", "102", "7790001"},
        {"F5 por tabla en el rubro", "IdRubro", "8", "7790001"},
    };
    for (const auto &c : casos)
        for (const int roto : {1, 50})
            Lecturas(c.camino, [&](testenv::Respondedor &) { return LecturaF5(c.campo, c.eleccion, c.anterior); }, roto);
}

// A brand, category or supplier typed into the form showing an article:
// its check reads the code's row.
TEST_F(LecturasAlta, CodigosRelacionadosTecleados)
{
    const struct {
        const char *campo, *valor;
    } casos[] = {{"IdTipo", "2"}, {"IdRubro", "8"}, {"CuentaProveedor", "P02"}};
    for (const auto &c : casos)
        Lecturas(c.campo, [&](testenv::Respondedor &) {
            Camino k = Lectura(nullptr, "7790001");
            k.lee = [&] { Valida(F(), c.campo, QString::fromLatin1(c.valor)); };
            return k;
        });
}

// An article without a row in the sale list shows no price, never the one
// the article shown before it had; the settings the price is read by that
// could not be read show none either (not the article's own price as if it
// were the list's).
TEST_F(LecturasAlta, SinPrecioDeListaNoQuedaElDelArticuloAnterior)
{
    Prepara();
    Escanea("7790001");
    ASSERT_EQ(Texto(F(), "Precio"), QStringLiteral("110"));
    Escanea("7790002");
    EXPECT_EQ(Texto(F(), "Descripcion"), QStringLiteral("Salame"));
    EXPECT_EQ(Texto(F(), "Precio"), QString());

    RespondedorFijo r(vb::vbIgnore);
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("MAVE_ListaPr"));
    Escanea("7790001");
    EXPECT_EQ(Texto(F(), "Descripcion"), QStringLiteral("Agua mineral"));
    EXPECT_EQ(Texto(F(), "Precio"), QString());
    EXPECT_FALSE(r.cajas.empty());
    Cierra();
}

// A related code whose read is given up (the link breaking again on every
// reconnection) says nothing of that code: its description box shows
// neither the previous code's description, which a save would turn into
// this code's, nor anything else, and the operator is told.
TEST_F(LecturasAlta, CodigoRelacionadoIlegibleNoMuestraLaDescripcionDelAnterior)
{
    const struct {
        const char *campo, *valor, *anterior;
    } casos[] = {{"IdTipo", "2", "Marca Uno"}, {"IdRubro", "8", "Bebidas"}};
    for (const auto &c : casos) {
        for (const int respuesta : {int(vb::vbIgnore), int(vb::vbAbort)}) {
            const std::string donde = std::string(c.campo) + " " + NombreRespuesta(respuesta);
            Restaura();
            Prepara();
            Escanea("7790001");
            QStringList antes;
            for (int i = 0; i < 3; ++i)
                antes << F().TxtDesc(i)->text();
            ASSERT_TRUE(antes.contains(QString::fromLatin1(c.anterior))) << donde;
            RespondedorFijo r(respuesta);
            ado::fault::BreakLinkAtExecute(1, 50);
            try {
                Valida(F(), c.campo, QString::fromLatin1(c.valor));
            } catch (const ui::ProgramEnded &) {
            }
            ado::fault::Reset();
            for (int i = 0; i < 3; ++i)
                EXPECT_NE(F().TxtDesc(i)->text().toStdString(), std::string(c.anterior)) << donde << " box " << i;
            EXPECT_FALSE(r.cajas.empty()) << donde;
            Cierra();
        }
    }
}

// A barcode whose lookup is given up is no new article: with "Mantener
// valores al grabar" the typed values stay, but not the code of the article
// shown before, the status line says the article was not read, and the
// save refuses until the barcode is read again.
TEST_F(LecturasAlta, CodigoDeBarrasIlegibleConValoresMantenidos)
{
    Prepara();
    F().Opcion(QStringLiteral("ChkLimpiar"))->setChecked(true);
    Escanea("7790001");
    ASSERT_EQ(Texto(F(), "IdArticulo").trimmed(), QStringLiteral("101"));
    RespondedorFijo r(vb::vbIgnore);
    ado::fault::BreakLinkAtExecute(1, 50);
    Escanea("7790002");
    ado::fault::Reset();
    EXPECT_FALSE(r.cajas.empty());
    EXPECT_EQ(Texto(F(), "IdArticulo"), QString());
    EXPECT_EQ(Texto(F(), "Codigo"), QStringLiteral("7790002"));
    EXPECT_EQ(F().Etiqueta(QStringLiteral("LblProceso"))->text(),
              QStringLiteral("NO SE PUDO LEER EL ARTÍCULO DE LA BASE DE DATOS"));
    EXPECT_FALSE(F().EsNuevo());
    const size_t cajas = r.cajas.size();
    EXPECT_FALSE(Graba());
    ASSERT_GT(r.cajas.size(), cajas);
    EXPECT_TRUE(r.cajas.back().texto.contains(QStringLiteral("(Codigo)"))) << r.cajas.back().texto.toStdString();
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE Descripcion = 'DESCRIPCION NUEVA'")), 0);

    // Read again: the article shows and saves.
    Escanea("7790002");
    EXPECT_EQ(Texto(F(), "IdArticulo").trimmed(), QStringLiteral("102"));
    EXPECT_TRUE(Graba()) << r.Titulos().toStdString();
    Cierra();
}

// The default tax rate (PIVA) that could not be read is no rate of 0: the
// rate box stays empty and says so, and no save stores a rate nobody read;
// a rate typed and confirmed is saved.
TEST_F(LecturasAlta, TasaPorDefectoIlegibleNoSeMuestraNiSeGrabaComoCero)
{
    RespondedorFijo r(vb::vbIgnore);
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("PIVA"));
    Prepara();
    ado::fault::Reset();
    ASSERT_FALSE(r.cajas.empty()) << "the failed read is told";
    QLineEdit *tasa = Caja(F(), "TasaIVA");
    EXPECT_EQ(tasa->text(), QString());
    EXPECT_FALSE(tasa->placeholderText().isEmpty());

    Escanea("7790999");
    Caja(F(), "Costo")->setText(QStringLiteral("100"));
    Caja(F(), "Precio")->setText(QStringLiteral("121"));
    const qlonglong articulos = Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS"));
    const size_t cajas = r.cajas.size();
    EXPECT_FALSE(Graba());
    EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), articulos);
    ASSERT_GT(r.cajas.size(), cajas);
    EXPECT_TRUE(r.cajas.back().texto.contains(QStringLiteral("TasaIVA"))) << r.cajas.back().texto.toStdString();

    Valida(F(), "TasaIVA", QStringLiteral("10.5"));
    EXPECT_TRUE(tasa->placeholderText().isEmpty());
    EXPECT_TRUE(Graba()) << r.Titulos().toStdString();
    EXPECT_EQ(Dato(QStringLiteral("SELECT TasaIVA FROM MA_ARTICULOS WHERE trim(CodigoBarra) = '7790999'")).toDouble(), 10.5);
    Cierra();
}

// An article stored without a rate shows the default one; when that
// cannot be read the box says so (not 0) and the save refuses. A price
// recalculated on a box without a rate takes no tax at a rate nobody read.
TEST_F(LecturasAlta, TasaPorDefectoIlegibleAlMostrarYAlRecalcular)
{
    Prepara();
    {
        RespondedorFijo r(vb::vbIgnore);
        ado::fault::BreakLinkAtStatementContaining(QStringLiteral("PIVA"));
        Escanea("7790002");
        ado::fault::Reset();
        ASSERT_EQ(Texto(F(), "Descripcion"), QStringLiteral("Salame"));
        EXPECT_EQ(Texto(F(), "TasaIVA"), QString());
        EXPECT_FALSE(Caja(F(), "TasaIVA")->placeholderText().isEmpty());
        EXPECT_FALSE(Graba());
        EXPECT_EQ(Dato(QStringLiteral("SELECT Descripcion FROM MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Cod(QStringLiteral("102"))))
                      .toString(),
                  QStringLiteral("Salame"));
    }
    // A new article, its rate box emptied, prices with tax: cost 100 and a
    // margin of 30 give 157.30 with the default rate of 21. (The refused
    // save keeps the recalculation off until the form is cleared.)
    F().inicializa();
    Escanea("7790998");
    F().ChkFields(0)->setChecked(false);
    Valida(F(), "TasaIVA", QString());
    Valida(F(), "Costo", QStringLiteral("100"));
    Caja(F(), "Precio")->setText(QStringLiteral("1"));
    {
        RespondedorFijo r(vb::vbIgnore);
        ado::fault::BreakLinkAtStatementContaining(QStringLiteral("PIVA"));
        Valida(F(), "Utl_P1", QStringLiteral("30"));
        ado::fault::Reset();
        EXPECT_FALSE(r.cajas.empty());
        EXPECT_EQ(Texto(F(), "Precio"), QStringLiteral("1")) << "no price without its tax";
    }
    Valida(F(), "Utl_P1", QStringLiteral("30"));
    EXPECT_EQ(Texto(F(), "Precio"), QStringLiteral("157.30"));
    Cierra();
}
