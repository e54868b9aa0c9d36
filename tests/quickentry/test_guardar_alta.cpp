// Saving from the quick-entry form on embedded main, point-of-sale and
// company-group databases: an existing article updated with its list row,
// a new article created (code, reference rows, article and price rows,
// picture, scale code, copies at every target), a failing save that writes
// nothing and keeps the form, and the new-code search.
#include "tests/support/EntornoReplicacion.h"

#include "quickentry/CodigoNuevo.h"
#include "quickentry/forms/FrmArtAlta.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <ostream>

// Lets GoogleTest print a QString as quoted text in failure messages. It has to stay outside the
// anonymous namespace, because the lookup goes by the namespace of QString, the global one.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace entorno;

namespace {

const QString P = QStringLiteral("PRINCIPAL");

// Adds to the replication environment what a save from the form needs: a default sale list, a
// unit, a category and the settings. Article 2 gets a row in that list and article 1 does not, and
// the tests for updating and for adding a list row rest on that difference.
class GuardarAlta : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        // A fatal assertion leaves only the function it is in, so the base SetUp can fail and
        // still return here; without this check the inserts would run on databases that were not
        // set up.
        if (HasFatalFailure())
            return;
        Ejecuta(P, QStringLiteral("INSERT INTO V_MA_PRECIOSCAB (IdLista, Nombre, TipoLista) VALUES ('   2', 'MOSTRADOR', 'V')"));
        Ejecuta(P, QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, PRECIO1, COSTO) "
                                  "VALUES ('   2', 'V', '%1', 'MOSTRADOR', 15, 7.25)")
                       .arg(Codigo(2)));
        Ejecuta(P, QStringLiteral("INSERT INTO V_TA_UNIDAD (IdUnidad, Descripcion) VALUES ('   1', 'UNIDAD')"));
        Ejecuta(P, QStringLiteral("INSERT INTO V_TA_RUBROS (IdRubro, Descripcion, pesable) VALUES ('   1', 'BEBIDAS', 0)"));
        Cfg(QStringLiteral("MAVE_ListaPr"), QStringLiteral("2"));
        Cfg(QStringLiteral("ClasePrecioVenta"), QStringLiteral("1"));
        Cfg(QStringLiteral("RutaImagenes"), home.file(QStringLiteral("imagenes")));
    }
    void TearDown() override
    {
        // Instancia() is called only when the form exists, so a test that never opened it, such as
        // the code searches, does not deal with a form here.
        if (FrmArtAlta::Existe())
            FrmArtAlta::Instancia().Unload();
        // No event loop runs between tests, so pending deleteLater calls are carried out here,
        // while the environment the form works on is still up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Entorno::TearDown();
    }

    // Opens the form as the tests need it. The first access to a box loads it, so DesdeConsulta is
    // set before that, and the two options, master database and picture search, are switched off
    // afterwards on the loaded form.
    FrmArtAlta &Form()
    {
        FrmArtAlta &f = FrmArtAlta::Instancia();
        f.DesdeConsulta = true; // stays open after the save
        f.txtFields(0);         // loads
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(false);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        return f;
    }
    // setText emits textChanged but neither textEdited nor editingFinished, so this stands for
    // text that was put in a box and not confirmed with Enter.
    void Pon(FrmArtAlta &f, int indice, const QString &texto) { f.txtFields(indice)->setText(texto); }
    // Writes a small valid PNG under the test's temporary home and returns its path, so the
    // picture tests need no file from outside.
    QString Imagen()
    {
        const QString ruta = home.file(QStringLiteral("foto.png"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(ruta);
        return ruta;
    }
};

// Starts from the list row SetUp gave article 2, price 15 and cost 7.25. The save must turn it
// into 16.5 and 8 with a margin of 30, and put the same price and cost in the article's own row.
TEST_F(GuardarAlta, ExistingArticleUpdatedWithItsListRowAndCopied)
{
    ui::Script s;
    FrmArtAlta &f = Form();
    Pon(f, 1, QStringLiteral("Agua"));
    Pon(f, 3, QStringLiteral("1"));
    Pon(f, 4, QStringLiteral("1"));
    Pon(f, 7, QStringLiteral("8"));
    Pon(f, 2, QStringLiteral("16.5"));
    Pon(f, 10, QStringLiteral("30"));
    f.TxtDesc(0)->setText(QStringLiteral("BEBIDAS"));
    f.TxtDesc(2)->setText(QStringLiteral("UNIDAD"));
    f.txtFields(13)->setText(Imagen());
    f.AsignarFoto(f.txtFields(13)->text());
    // Checked before the save: with no picture held by the form, the later checks on the stored
    // path and the copies would fail for a reason that has nothing to do with saving.
    ASSERT_FALSE(f.imglogo().isNull());
    f.CmdAlta_Click();
    EXPECT_TRUE(f.pAceptar);
    EXPECT_FALSE(f.HayError());
    EXPECT_TRUE(f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado correctamente")));
    EXPECT_EQ(Filas(P, QStringLiteral("SELECT Costo, PRECIO1 FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo(2))),
              QStringList{QStringLiteral("8|16.5")});
    // Its row of the default list, updated in the same transaction.
    EXPECT_EQ(Filas(P, QStringLiteral("SELECT PRECIO1, COSTO, UTILIDAD FROM V_MA_PRECIOS WHERE IDARTICULO = '%1'")
                           .arg(Codigo(2))),
              QStringList{QStringLiteral("16.5|8|30")});
    // No new article: the description named the existing one.
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_MA_ARTICULOS")), 3);
    // The picture was stored, so the final row reached every target.
    const QString ruta = Valor(P, QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'")
                                      .arg(Codigo(2)))
                             .toString();
    EXPECT_FALSE(ruta.trimmed().isEmpty());
    for (const char *t : {"TPV_A", "TPV_B", "GRUPO"})
        EXPECT_EQ(Filas(QString::fromLatin1(t),
                        QStringLiteral("SELECT Costo, PRECIO1 FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(Codigo(2))),
                  QStringList{QStringLiteral("8|16.5")})
            << t;
}

// A barcode typed over the values another save left, and saved without
// Enter: the form does not show the article it names, so nothing is
// written (before, a price row for a blank code and "saved"); the article
// is shown first, and the next command saves it.
TEST_F(GuardarAlta, ABarcodeNotConfirmedShowsItsArticleBeforeAnythingIsSaved)
{
    ui::Script s;
    // Stored right-aligned to 25 characters while the test types it bare, so the form has to match
    // the two in spite of the padding.
    Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET CodigoBarra = '%1' WHERE IdArticulo = '%2'")
                   .arg(util::UtilTexto::AlinearDerecha(QStringLiteral("7790077"), 25), Codigo(2)));
    FrmArtAlta &f = Form();
    // These three values belong to no stored article. If any of them turned up in the tables after
    // the first command, the form would have saved what it showed instead of what the barcode
    // names.
    Pon(f, 1, QStringLiteral("Otro articulo"));
    Pon(f, 7, QStringLiteral("99"));
    Pon(f, 2, QStringLiteral("199"));
    Pon(f, 8, QStringLiteral("7790077"));
    const QString articulos = QStringLiteral("SELECT IdArticulo, Descripcion, Costo, PRECIO1 FROM V_MA_ARTICULOS ORDER BY 1");
    const QString precios = QStringLiteral("SELECT IDLISTA, IDARTICULO, PRECIO1, COSTO FROM V_MA_PRECIOS ORDER BY 1, 2");
    // Whole tables are compared, in a fixed order, so a row added, changed or removed anywhere in
    // them would show.
    const QStringList antes = Filas(P, articulos), preciosAntes = Filas(P, precios);
    f.CmdAlta_Click();
    EXPECT_EQ(Filas(P, articulos), antes);
    EXPECT_EQ(Filas(P, precios), preciosAntes);
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblProceso"))->text(), QStringLiteral("EL PRODUCTO YA EXISTE EN LA BASE DE DATOS"));
    EXPECT_EQ(f.txtFields(0)->text().trimmed(), Codigo(2).trimmed());
    EXPECT_FALSE(f.pAceptar); // nothing saved: an opener is not told otherwise
    // The form now shows article 2 as stored, so the same command goes through this time.
    f.CmdAlta_Click();
    EXPECT_FALSE(f.HayError());
    EXPECT_TRUE(f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado correctamente")));
    // Only the number of rows is compared: this save may rewrite the article's list row, but must
    // not add another.
    EXPECT_EQ(Filas(P, precios).size(), preciosAntes.size()); // its own list row, no other
}

// Article 1 has no row in list 2, so the save has to insert one, taking the list's name from its
// header and the article's description along with the price, cost and margin. The apostrophe must
// get through both the search and the insert.
TEST_F(GuardarAlta, ExistingArticleWithoutListRowGetsOne)
{
    ui::Script s;
    FrmArtAlta &f = Form();
    Pon(f, 1, QStringLiteral("D'Angelo Coca")); // found by its description, apostrophe and all
    Pon(f, 3, QStringLiteral("1"));
    Pon(f, 7, QStringLiteral("5"));
    Pon(f, 2, QStringLiteral("9.75"));
    Pon(f, 10, QStringLiteral("40"));
    f.CmdAlta_Click();
    ASSERT_FALSE(f.HayError());
    EXPECT_EQ(Filas(P, QStringLiteral("SELECT trim(IDLISTA), NOMBRE, PRECIO1, COSTO, UTILIDAD, DESCRIPCIONARTICULO FROM "
                                      "V_MA_PRECIOS WHERE IDARTICULO = '%1'")
                           .arg(Codigo(1))),
              QStringList{QStringLiteral("2|MOSTRADOR|9.75|5|40|D'Angelo Coca")});
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_MA_ARTICULOS")), 3);
    // No picture was stored: the points of sale are not written.
    EXPECT_EQ(Cuenta(QStringLiteral("TPV_A"), QStringLiteral("V_MA_ARTICULOS")), 0);
}

// Three articles exist, so the new one must take code 4. The category and the unit are given by
// description only and have to be created along with it.
TEST_F(GuardarAlta, NewArticleCreatedWholeAndCopied)
{
    ui::Script s;
    Cfg(QStringLiteral("TIPOEAN"), QStringLiteral("2CCCCCTTTTTT0"));
    FrmArtAlta &f = Form();
    // The barcode box is left empty, so the 00004 expected below can only be a code the save made
    // itself, here for article 4.
    Pon(f, 8, QString());
    Pon(f, 1, QStringLiteral("QUESO D'AMORE"));
    Pon(f, 7, QStringLiteral("100"));
    Pon(f, 2, QStringLiteral("157.3"));
    Pon(f, 10, QStringLiteral("30"));
    f.TxtDesc(0)->setText(QStringLiteral("LACTEOS"));   // a new category
    f.TxtDesc(2)->setText(QStringLiteral("KILOGRAMO")); // a new unit
    f.ChkFields(1)->setChecked(true);                   // weighable: takes a scale code
    f.txtFields(13)->setText(Imagen());
    f.AsignarFoto(f.txtFields(13)->text());
    f.CmdAlta_Click();
    ASSERT_FALSE(f.HayError());
    const QString codigo = Codigo(4);
    EXPECT_EQ(f.Etiqueta(QStringLiteral("LblProceso"))->text(),
              QStringLiteral("Se ha grabado correctamente el articulo ") + codigo);
    EXPECT_EQ(Filas(P, QStringLiteral("SELECT Descripcion, Costo, PRECIO1, Pesable, trim(CodigoBarra) FROM "
                                      "V_MA_ARTICULOS WHERE IdArticulo = '%1'")
                           .arg(codigo)),
              QStringList{QStringLiteral("QUESO D'AMORE|100|157.3|True|00004")});
    // The new category's code is not known beforehand, so it is read from the article and followed
    // back to its description. This proves both that the category was created and that the article
    // points to it.
    const QString rubro = Valor(P, QStringLiteral("SELECT IdRubro FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(codigo))
                              .toString();
    EXPECT_EQ(Valor(P, QStringLiteral("SELECT Descripcion FROM V_TA_RUBROS WHERE IdRubro = '%1'").arg(rubro)).toString(),
              QStringLiteral("LACTEOS"));
    EXPECT_EQ(Filas(P, QStringLiteral("SELECT trim(IDLISTA), PRECIO1, COSTO, NOMBRE FROM V_MA_PRECIOS WHERE "
                                      "IDARTICULO = '%1'")
                           .arg(codigo)),
              QStringList{QStringLiteral("2|157.3|100|MOSTRADOR")});
    EXPECT_FALSE(Valor(P, QStringLiteral("SELECT RutaImagen FROM V_MA_ARTICULOS WHERE IdArticulo = '%1'").arg(codigo))
                     .toString()
                     .trimmed()
                     .isEmpty());
    // The targets got the final row, scale code included.
    for (const char *t : {"TPV_A", "TPV_B", "GRUPO"})
        EXPECT_EQ(Filas(QString::fromLatin1(t), QStringLiteral("SELECT trim(CodigoBarra), Pesable FROM V_MA_ARTICULOS "
                                                               "WHERE IdArticulo = '%1'")
                                                    .arg(codigo)),
                  QStringList{QStringLiteral("00004|True")})
            << t;
}

// The triggers sit on the underlying tables, while the form's result is counted through the views.
// Later passes are the stricter ones: when the price row is refused, the category, unit and
// article may already have been written and must be gone again.
TEST_F(GuardarAlta, AFailingStepWritesNothingAndKeepsTheForm)
{
    // Each row of the creation refused by the database in turn: the
    // category, the unit, the article, its price row.
    const struct {
        const char *tabla;
        // Raised by the trigger and then expected in the message box, so the operator is shown the
        // database's own reason.
        const char *mensaje;
    } pasos[] = {{"TA_Rubros", "rubro rechazado"},
                 {"TA_UNIDAD", "unidad rechazada"},
                 {"MA_ARTICULOS", "articulo rechazado"},
                 {"MA_PRECIOS", "precio rechazado"}};
    for (const auto &p : pasos) {
        // RAISE(ABORT) undoes only the refused INSERT and leaves the transaction open, so rows
        // written before it vanish only if the save rolls back.
        Directo("PRINCIPAL", QStringLiteral("CREATE TRIGGER T_FALLA BEFORE INSERT ON %1 BEGIN "
                                            "SELECT RAISE(ABORT, '%2'); END;")
                                 .arg(QLatin1String(p.tabla), QLatin1String(p.mensaje)));
        {
            ui::Script s;
            s.expectMsgBox(vb::vbOK, QString::fromLatin1(p.mensaje));
            FrmArtAlta &f = Form();
            Pon(f, 1, QStringLiteral("NUEVO SIN GUARDAR"));
            Pon(f, 7, QStringLiteral("10"));
            Pon(f, 2, QStringLiteral("20"));
            f.TxtDesc(0)->setText(QStringLiteral("RUBRO NUEVO"));
            f.TxtDesc(2)->setText(QStringLiteral("UNIDAD NUEVA"));
            f.CmdAlta_Click();
            EXPECT_TRUE(f.HayError()) << p.tabla;
            // True although the save failed, so pAceptar alone does not mean that something was
            // stored; HayError has to be read with it.
            EXPECT_TRUE(f.pAceptar);
            EXPECT_EQ(f.txtFields(1)->text(), QStringLiteral("NUEVO SIN GUARDAR")) << p.tabla; // kept
            EXPECT_FALSE(f.Etiqueta(QStringLiteral("LblProceso"))->text().startsWith(QStringLiteral("Se ha grabado")))
                << p.tabla;
            // Each pass needs a form of its own: the error state and the texts of this one would
            // otherwise carry over to the next table. The deferred delete is run at once for the
            // same reason.
            f.Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Three fixture articles and the one price row from SetUp: the counts are the same as
        // before the attempt.
        EXPECT_EQ(Cuenta(P, QStringLiteral("V_MA_ARTICULOS")), 3) << p.tabla;
        EXPECT_EQ(Cuenta(P, QStringLiteral("V_MA_PRECIOS")), 1) << p.tabla;
        EXPECT_EQ(Cuenta(P, QStringLiteral("V_TA_RUBROS WHERE Descripcion = 'RUBRO NUEVO'")), 0) << p.tabla;
        EXPECT_EQ(Cuenta(P, QStringLiteral("V_TA_UNIDAD WHERE Descripcion = 'UNIDAD NUEVA'")), 0) << p.tabla;
        EXPECT_EQ(Cuenta(QStringLiteral("TPV_A"), QStringLiteral("V_MA_ARTICULOS")), 0) << p.tabla;
        // The next pass creates a trigger of the same name, so this one has to go first. The
        // checks above are EXPECTs, which do not leave the loop, so a failed one still gets here.
        Directo("PRINCIPAL", QStringLiteral("DROP TRIGGER T_FALLA;"));
    }
}

// Nothing is typed, so the description is empty. The command sets pAceptar and leaves Grabando on,
// yet no article is added; neither flag is proof of a stored row.
TEST_F(GuardarAlta, EmptyDescriptionSavesNothing)
{
    ui::Script s;
    FrmArtAlta &f = Form();
    f.CmdAlta_Click();
    EXPECT_TRUE(f.pAceptar);
    EXPECT_TRUE(f.Grabando());
    EXPECT_EQ(Cuenta(P, QStringLiteral("V_MA_ARTICULOS")), 3);
}

// The steps build on one another: each insert changes which code comes next, so they cannot be
// reordered without working out the expected codes again.
TEST_F(GuardarAlta, NewCodeSearch)
{
    ui::Script s;
    // Fixture codes 1, 2, 3: the next is 4.
    EXPECT_EQ(quickentry::NuevoCodigoArticulo().codigo, Codigo(4));
    // 4 stored left-aligned is taken too: the search moves on.
    Ejecuta(P, QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('4', 'izq', '   1')"));
    // Collects the progress texts. One is expected, for code 5, the code the search moves on to
    // after finding 4 taken.
    QStringList pasos;
    const auto r = quickentry::NuevoCodigoArticulo([&](const QString &t) { pasos << t; });
    EXPECT_TRUE(r.aceptado);
    EXPECT_EQ(r.codigo, Codigo(5));
    EXPECT_EQ(pasos, QStringList{QStringLiteral("Buscando Codigo ") + Codigo(5)});
    // A non-numeric code above every number does not stop the search.
    Ejecuta(P, QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('   5', 'x', '   1')"));
    // As text, ZZ sorts above the digits, so taking the highest code and adding one would fail
    // here. The row before it, 5 padded to four characters, still counts as 5, which makes 6 the
    // next code.
    Ejecuta(P, QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('  ZZ', 'z', '   1')"));
    EXPECT_EQ(quickentry::NuevoCodigoArticulo().codigo, Codigo(6));
    // A code that another way resolves (a barcode) is refused.
    Ejecuta(P, QStringLiteral("UPDATE V_MA_ARTICULOS SET CodigoBarra = '%1' WHERE IdArticulo = '%2'")
                   .arg(util::UtilTexto::AlinearDerecha(QStringLiteral("6"), 25), Codigo(1)));
    // Code 6 is the next free one, but it is now the barcode of article 1, so giving it out would
    // make one number name two articles. The message has to be announced before the call that
    // shows it.
    s.expectMsgBox(vb::vbOK, QStringLiteral("No se pudo dar de alta automaticamente"));
    EXPECT_FALSE(quickentry::NuevoCodigoArticulo().aceptado);

    // Leading zeros keep the width (0099 gives 0100), leading blanks are dropped, and a carry may
    // add a digit (99 gives 100). The 25-digit cases are beyond a 64-bit integer, and a double
    // would lose their last digits, so the result must be exact at any length. Empty text counts
    // as zero and gives 1.
    const struct {
        const char *m, *siguiente;
    } numeros[] = {{"1234", "1235"}, {"0099", "0100"}, {"99", "100"}, {"  12", "13"},
                   {"9999999999999999999999999", "10000000000000000000000000"},
                   {"1234567890123456789012344", "1234567890123456789012345"}, {"", "1"}};
    for (const auto &n : numeros)
        EXPECT_EQ(quickentry::SiguienteNumero(QString::fromLatin1(n.m)), QString::fromLatin1(n.siguiente)) << n.m;
}

// A code with letters among many numbers does not hold the search back:
// the next code follows the largest number.
TEST_F(GuardarAlta, ACodeWithLettersDoesNotBlockNewCodes)
{
    ui::Script s;
    // Adds codes 4 to 1200, which is 1197 rows, each right-aligned by keeping the last 25
    // characters of blanks plus number. With the three fixture articles and A100 that makes 1201.
    // A100 is padded to the same width and sorts as text above 1200.
    Directo("PRINCIPAL", QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM n WHERE x < 1200) "
                                        "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) "
                                        "SELECT substr('                         ' || x, -25), 'n', '   1' FROM n;"
                                        "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) "
                                        "VALUES ('                     A100', 'letras', '   1');"));
    ASSERT_EQ(Cuenta(P, QStringLiteral("V_MA_ARTICULOS")), 1201);
    const auto r = quickentry::NuevoCodigoArticulo();
    EXPECT_TRUE(r.aceptado);
    // Follows the largest number, 1200. That it equals the row count checked above is a
    // coincidence of the fixture, not a rule.
    EXPECT_EQ(r.codigo, Codigo(1201));
}

} // namespace
