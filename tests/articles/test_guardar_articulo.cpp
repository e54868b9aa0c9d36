// The article save: the scripts it composes and the rows afterwards.
#include "test_frmeditart_base.h"

#include "articles/GuardarArticulo.h"
#include "articles/ImagenArticulo.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/ado/FaultInjection.h"
#include "platform/vb/Constants.h"
#include "tests/support/OtraEscritura.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace {

// Drives GuardarArticulo through the kinds of save an article can go through and checks both ends
// of it. Articulo() fills an ArticuloAGuardar as the form would, the case then sets the flags for
// a new, changed, reactivated or deleted article, and the object goes to ScriptArticulo,
// ScriptListaNueva or Guardar. The first two only compose text, so their statements can be
// compared before anything is written; Guardar sends them, and the rows are read back with Dato
// and Cuenta. Guardar answers true when the save failed, so EXPECT_FALSE around it is the check
// for success. Cases that provoke an error set up the answer to the message box before they call
// it.
class Guardado : public BaseArticulos {
protected:
    // The boxes of the standard form in index order, as an opened article shows them.
    ArticuloAGuardar Articulo(const QString &codigo, const QString &descripcion, const QString &precio,
                              const QString &unidad = QStringLiteral("UD"))
    {
        // The flags and the default list and class stay unset here; each case sets the ones it
        // needs, since they decide which statements come out.
        ArticuloAGuardar a;
        // The order counts: the INSERT of a new article lists its columns in this order, and the
        // picture case reaches RutaImagen as the last element. A box added at the end would break
        // that case.
        a.campos = {{QStringLiteral("IdArticulo"), codigo},
                    {QStringLiteral("descripcion"), descripcion},
                    {QStringLiteral("PRECIO1"), precio},
                    {QStringLiteral("CuentaProveedor"), QString()},
                    {QStringLiteral("IdRubro"), QStringLiteral("7")},
                    {QStringLiteral("IdUnidad"), unidad},
                    {QStringLiteral("Impuestos"), QStringLiteral("0")},
                    {QStringLiteral("TasaIVA"), QStringLiteral("21")},
                    {QStringLiteral("Costo"), QStringLiteral("60")},
                    {QStringLiteral("CantidadPropuesta"), QStringLiteral("6")},
                    {QStringLiteral("RutaImagen"), QString()}};
        // Each letter carries its own comma, the last one too, as TextoDestinos writes them; the
        // text goes into TalleDefault unchanged.
        a.talleDefault = QStringLiteral("C,R,");
        // Given without padding. The scripts write it right-aligned in four characters, '   2',
        // and the rows are compared in that form.
        a.moneda = QStringLiteral("2");
        a.rsArticulo = FilaArticulo(codigo);
        // Ends in its separator and is relative; the path stored for a picture begins with exactly
        // this text.
        a.carpetaImagenes = QStringLiteral("Imagenes\\ImagenesWeb\\");
        return a;
    }
    // Blank statements in a composed script carry nothing, so they are dropped before counting.
    // What remains keeps its original text, untrimmed, because some cases compare whole statements
    // including their blanks.
    static QStringList NoVacias(const ListaSentencias &s)
    {
        QStringList l;
        for (const QString &x : s)
            if (!x.trimmed().isEmpty())
                l << x;
        return l;
    }
};

TEST_F(Guardado, DestinationsAndClassColumns)
{
    // Only marked letters are written, in the order given: C and R marked with B unmarked give
    // "C,R,". With none marked the text is empty, not a lone comma.
    EXPECT_EQ(TextoDestinos({{"C", true}, {"B", false}, {"R", true}}), QStringLiteral("C,R,"));
    EXPECT_EQ(TextoDestinos({{"C", false}, {"B", false}, {"R", false}}), QString());
    // The comparison ignores case, so "c," marks C, but it does not trim: the blank in " B," keeps
    // B from being found.
    struct Caso {
        const char *talle, *letra;
        bool marcada;
    } casos[] = {{"C,B,", "C", true}, {"c,", "C", true}, {" B,", "B", false}, {"N", "C", false}, {"R,", "R", true}};
    for (const Caso &c : casos)
        EXPECT_EQ(DestinoMarcado(QString::fromLatin1(c.talle), QString::fromLatin1(c.letra)), c.marcada) << c.talle;
    // The class number picks the price column, 3 giving PRECIO3. Empty and 0 both mean the cost,
    // and a class without a column, such as 9, gives an empty name.
    EXPECT_EQ(ColumnaClase(QStringLiteral("3")), QStringLiteral("PRECIO3"));
    EXPECT_EQ(ColumnaClase(QString()), QStringLiteral("COSTO"));
    EXPECT_EQ(ColumnaClase(QStringLiteral("0")), QStringLiteral("COSTO"));
    EXPECT_EQ(ColumnaClase(QStringLiteral("9")), QString());
}

TEST_F(Guardado, ChangedPriceOfAnotherClassUpdatesOnlyTheListRow)
{
    ArticuloAGuardar a = Articulo(QStringLiteral("101"), QStringLiteral("Agua mineral 500 ml"), QStringLiteral("175,5"));
    a.esModificacion = true;
    // List and class together choose the target of the typed price: here the column PRECIO2 of the
    // article's row in list 1. precioCambiado keeps its default, with which the price is written.
    a.listaDef = QStringLiteral("1");
    a.clasePRdef = QStringLiteral("2");
    GuardarArticulo g;
    const QStringList s = NoVacias(g.ScriptArticulo(a));
    // One statement for the article and one for its list row. The size is asserted because s[1] is
    // read below and would be out of range if the second were missing.
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[0].startsWith(QStringLiteral("UPDATE V_MA_ARTICULOS SET IdArticulo = '") + Cod("101") + "'"));
    // The box shows class 2: the article's base price is not touched.
    EXPECT_FALSE(s[0].contains(QStringLiteral("PRECIO1")));
    EXPECT_TRUE(s[0].contains(QStringLiteral("TalleDefault = 'C,R,'")));
    EXPECT_TRUE(s[0].contains(QStringLiteral("Moneda = '   2'")));
    // The CuentaProveedor box is empty, and an empty box is written as Null rather than as an
    // empty text.
    EXPECT_TRUE(s[0].contains(QStringLiteral("CuentaProveedor = Null")));
    // Without this ending the update would reach every article, so the key is checked as the last
    // part of the statement.
    EXPECT_TRUE(s[0].endsWith(QStringLiteral(" Where IdArticulo = '") + Cod("101") + "'"));
    // The row's price includes VAT: 175.5 net is stored as 212.355.
    EXPECT_EQ(s[1], QStringLiteral("UPDATE V_MA_PRECIOS SET PRECIO2 = 212.355,IDMONEDA = '   2',DESCRIPCIONARTICULO = "
                                   "'Agua mineral 500 ml'  Where IdArticulo = '") +
                        Cod("101") + QStringLiteral("' AND IDLISTA = '   1'"));

    // Composing above wrote nothing, so the same object and the same article can now make the real
    // save.
    EXPECT_FALSE(g.Guardar(a));
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").toDouble(), 212.355);
    // The same article also has a row in list 2. Its 140 must stay, which shows that the update is
    // limited by IDLISTA as well as by the article.
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA='   2' AND IDARTICULO='" + Cod("101") + "'").toDouble(), 140);
    // The base price keeps 121 although the box held 175,5, because that box was showing another
    // class.
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 121);
    EXPECT_EQ(Dato("SELECT Moneda FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(), QStringLiteral("   2"));
    EXPECT_EQ(Dato("SELECT TalleDefault FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(), QStringLiteral("C,R,"));
}

// The list row keeps a copy of the description: an edited description
// reaches it in the same save, also when no price was typed.
TEST_F(Guardado, EditedDescriptionReachesTheListRow)
{
    // The blanks around the description are deliberate: both tables must end up with it trimmed.
    ArticuloAGuardar a = Articulo(QStringLiteral("101"), QStringLiteral(" Agua con gas 1 l "), QStringLiteral("175,5"));
    a.esModificacion = true;
    a.listaDef = QStringLiteral("1");
    a.clasePRdef = QStringLiteral("2");
    a.moneda = QStringLiteral("1");
    // The box still holds 175,5, but with the price marked as unchanged it must not be written:
    // PRECIO2 is expected to keep 150 at the end, while the description in the same row changes.
    a.precioCambiado = false;
    GuardarArticulo g;
    EXPECT_FALSE(g.Guardar(a));
    const QString fila = "FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'";
    EXPECT_EQ(Dato("SELECT DESCRIPCIONARTICULO " + fila).toString(), QStringLiteral("Agua con gas 1 l"));
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(),
              QStringLiteral("Agua con gas 1 l"));
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO2 " + fila).toDouble(), 150);
}

TEST_F(Guardado, ClassOneWithoutListWritesTheBasePriceAlone)
{
    ArticuloAGuardar a = Articulo(QStringLiteral("101"), QStringLiteral("Agua"), QStringLiteral("130"));
    a.esModificacion = true;
    // Class 1 with no list set: the price belongs to the article itself, in its own PRECIO1.
    a.clasePRdef = QStringLiteral("1");
    // Cleared to show that a missing currency is written as Null and not as four blanks.
    a.moneda.clear();
    GuardarArticulo g;
    const QStringList s = NoVacias(g.ScriptArticulo(a));
    // With no list there is no row of V_MA_PRECIOS to update, so the article's statement stands
    // alone.
    ASSERT_EQ(s.size(), 1);
    // The base price is written as typed, 130. The VAT that the list price of class 2 received is
    // not added, which would have given 157.3.
    EXPECT_TRUE(s[0].contains(QStringLiteral("PRECIO1 = 130")));
    EXPECT_TRUE(s[0].contains(QStringLiteral("Moneda = Null")));
    EXPECT_FALSE(g.Guardar(a));
    EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 130);
    // Counts the whole table, not just this article, so a row added under any list or code would
    // show.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_PRECIOS"), 3);
}

TEST_F(Guardado, ModifiedArticleMissingFromTheListGetsItsAlignedRow)
{
    ArticuloAGuardar a = Articulo(QStringLiteral("104"), QStringLiteral("Queso"), QStringLiteral("310"), QStringLiteral("KG"));
    // A modification, yet the article has no row in list 1. An UPDATE would match nothing there,
    // so the save has to insert the row itself.
    a.esModificacion = true;
    a.listaDef = QStringLiteral("1");
    a.clasePRdef = QStringLiteral("1");
    GuardarArticulo g;
    EXPECT_FALSE(g.Guardar(a));
    // The query does not filter by list; the list is one of the values checked, so a row put under
    // another one would be noticed.
    ado::Recordset rs = gConexion->gCnn.Execute(
        "SELECT IDLISTA, NOMBRE, PRECIO1, COSTO, IDMONEDA, RUBRO, Idunidad, TIPOLISTA FROM MA_PRECIOS WHERE IDARTICULO='" +
        Cod("104") + "'");
    // Asserted, because the fields below need a current row.
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields("IDLISTA").Value().toString(), QStringLiteral("   1"));
    EXPECT_EQ(rs.Fields("NOMBRE").Value().toString(), QStringLiteral("Lista General"));
    EXPECT_DOUBLE_EQ(rs.Fields("PRECIO1").Value().toDouble(), 310);
    // The cost comes from the Costo box that Articulo() fills with 60, not from the price typed
    // for this case.
    EXPECT_DOUBLE_EQ(rs.Fields("COSTO").Value().toDouble(), 60);
    // Currency, category and unit arrive as "2", "7" and "KG" and are stored right-aligned in four
    // characters. Unaligned values would not equal the codes written elsewhere, such as '   2' in
    // the article's own Moneda.
    EXPECT_EQ(rs.Fields("IDMONEDA").Value().toString(), QStringLiteral("   2"));
    EXPECT_EQ(rs.Fields("RUBRO").Value().toString(), QStringLiteral("   7"));
    EXPECT_EQ(rs.Fields("Idunidad").Value().toString(), QStringLiteral("  KG"));
    EXPECT_EQ(rs.Fields("TIPOLISTA").Value().toString(), QStringLiteral("V"));
}

TEST_F(Guardado, NewArticleTwoScriptsEquivalencesAndAutomaticBarcode)
{
    // Has to be in the table before Guardar runs: with it the save gives the new article a
    // barcode, which is checked at the end of the case.
    gConexion->EjecutaConsultaSQL(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'CodigoBarraAutomatico', 'si')"));
    ArticuloAGuardar a = Articulo(QStringLiteral("200"), QStringLiteral("Soda 1 l"), QStringLiteral("80"));
    a.esNuevo = true;
    a.listaDef = QStringLiteral("1");
    a.clasePRdef = QStringLiteral("1");
    GuardarArticulo g;
    // Taken before the save, so the equivalences are those of the articles already there and not
    // any of article 200.
    const QStringList primero = NoVacias(g.ScriptArticulo(a));
    // The article, then a delete and an insert for each distinct
    // equivalence marked for all articles that holds the unit on either
    // side: UD -> CJ x 12 (held by two articles, taken once) and KG -> UD;
    // UD -> CJ x 6, not for all, is left out.
    ASSERT_EQ(primero.size(), 5);
    EXPECT_TRUE(primero[0].startsWith(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo,descripcion,PRECIO1,")));
    EXPECT_TRUE(primero[0].contains(QStringLiteral("DESDETRIGGER")));
    // The delete names the article and both units of the pair, so the insert after it cannot leave
    // the same pair twice, and other equivalences of the article are not touched.
    EXPECT_EQ(primero[1], QStringLiteral("delete s_ta_equiv where idarticulo = '") + Cod("200") +
                              QStringLiteral("' and idunidad = '  KG' and IDUNIDAD_EQUIV = '  UD'"));
    EXPECT_EQ(primero[2], QStringLiteral("INSERT INTO S_TA_EQUIV (IdArticulo,IdUnidad,IDUNIDAD_EQUIV,Coeficiente,PARATODOS) "
                                         "VALUES ('") + Cod("200") + QStringLiteral("','  KG','  UD',1000,'1')"));
    // The second pair has the article's unit on the left, the first had it on the right. Each is
    // copied in its own direction, with its coefficient as it was: 12 here, 1000 there.
    EXPECT_EQ(primero[3], QStringLiteral("delete s_ta_equiv where idarticulo = '") + Cod("200") +
                              QStringLiteral("' and idunidad = '  UD' and IDUNIDAD_EQUIV = '  CJ'"));
    EXPECT_EQ(primero[4], QStringLiteral("INSERT INTO S_TA_EQUIV (IdArticulo,IdUnidad,IDUNIDAD_EQUIV,Coeficiente,PARATODOS) "
                                         "VALUES ('") + Cod("200") + QStringLiteral("','  UD','  CJ',12,'1')"));
    // The price row of a new article is composed apart from the article's script, unlike the
    // update of a modification, which comes from ScriptArticulo.
    const QStringList segundo = NoVacias(g.ScriptListaNueva(a));
    ASSERT_EQ(segundo.size(), 1);
    EXPECT_TRUE(segundo[0].startsWith(QStringLiteral(
        "INSERT INTO V_MA_PRECIOS (IDLISTA,NOMBRE,IDARTICULO,COSTO,PRECIO1,IDMONEDA,TIPOLISTA,DESCRIPCIONARTICULO,RUBRO,Idunidad) "
        "VALUES ('   1','Lista General','")));

    gParesSQL.Borra();
    EXPECT_FALSE(g.Guardar(a));
    // The article with its equivalences is one script and the list row the other.
    EXPECT_EQ(g.ScriptsEnviados().size(), 2);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("200") + "'").toString(), QStringLiteral("Soda 1 l"));
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM S_TA_EQUIV WHERE IDARTICULO='" + Cod("200") + "' AND COEFICIENTE=12 AND PARATODOS=1"), 1);
    // KG -> UD and UD -> CJ x 12 make two. A third row would mean that the one not meant for all
    // articles, or a duplicate, had slipped in.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM S_TA_EQUIV WHERE IDARTICULO='" + Cod("200") + "'"), 2);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("200") + "' AND PRECIO1=80"), 1);
    // The database gives the ID when the row is inserted, so the barcode made from it can only be
    // filled in after the insert. It is expected as Cod(id), in the same form as an article code.
    const QString id = Dato("SELECT ID FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("200") + "'").toString();
    EXPECT_EQ(Dato("SELECT CodigoBarra FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("200") + "'").toString(), Cod(id));
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("200") + "'").toInt(), 0);
}

TEST_F(Guardado, NewArticleWithoutListGetsNoListRow)
{
    ArticuloAGuardar a = Articulo(QStringLiteral("201"), QStringLiteral("Jugo"), QStringLiteral("90"));
    a.esNuevo = true;
    GuardarArticulo g;
    // Neither list nor class is set, so there is nothing to compose for the list.
    EXPECT_TRUE(NoVacias(g.ScriptListaNueva(a)).isEmpty());
    EXPECT_FALSE(g.Guardar(a));
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("201") + "'"), 1);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDARTICULO='" + Cod("201") + "'"), 0);
    // An empty list script is not sent at all; compare the two scripts of an article that has a
    // list.
    EXPECT_EQ(g.ScriptsEnviados().size(), 1);
}

TEST_F(Guardado, FailingFirstScriptChangesNothing)
{
    // Must exist before Guardar is called, since it answers the message box that the failure
    // opens.
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QString());
    // No description: the article's NOT NULL column refuses the insert.
    ArticuloAGuardar a = Articulo(QStringLiteral("202"), QString(), QStringLiteral("90"));
    a.esNuevo = true;
    // List and class are set so that a second script would follow. Without them the zero count of
    // price rows below would prove nothing.
    a.listaDef = QStringLiteral("1");
    a.clasePRdef = QStringLiteral("1");
    GuardarArticulo g;
    // True is the answer for a save that failed.
    EXPECT_TRUE(g.Guardar(a));
    ASSERT_EQ(script.msgBoxes().size(), 1u);
    EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Aviso al Operador!"));
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("202") + "'"), 0);
    // The equivalences follow the article's insert in the same script; none may remain for an
    // article that was refused.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM S_TA_EQUIV WHERE IDARTICULO='" + Cod("202") + "'"), 0);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDARTICULO='" + Cod("202") + "'"), 0);
    // The error leaves one row here even though nothing of the article was kept, so this record
    // must not be undone together with the save.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM AUX_ERR"), 1);
}

TEST_F(Guardado, AValueSkippedAfterItsErrorLeavesNoEmptyAssignment)
{
    // Numbers money cannot hold stop the save at their column; the operator
    // passes over each (Omitir): the statement goes without those columns,
    // never with "Costo = ," (which the database refuses).
    for (const char *campo : {"PRECIO1", "Costo"}) {
        ArticuloAGuardar a = Articulo(QStringLiteral("101"), QStringLiteral("Agua"), QStringLiteral("130"));
        // The sixteen nines are about ten times what a money value can hold, which ends near 922
        // million million. Just one box is spoiled in each pass, so the other columns show that
        // the rest is still saved.
        for (CampoEnPantalla &c : a.campos)
            if (c.DataField == QLatin1String(campo))
                c.Texto = QStringLiteral("9999999999999999");
        a.esModificacion = true;
        a.clasePRdef = QStringLiteral("1");
        // Needed for the PRECIO1 pass: with an unchanged price the column might not be composed,
        // and no overflow would come up.
        a.precioCambiado = true;
        ui::Script script;
        // vbIgnore is the answer the operator gives with Omitir.
        script.expectMsgBox(vb::vbIgnore, QStringLiteral("Overflow"));
        GuardarArticulo g;
        g.Guardar(a);
        script.verify();
        // The statement is still sent after the skipped value, and once only.
        ASSERT_EQ(g.ScriptsEnviados().size(), 1) << campo;
        const QString enviado = g.ScriptsEnviados()[0];
        // Looks for an equals sign followed, after blanks or none, by a comma, the end of the text
        // or " Where". "Costo = , Moneda" matches at its first sign, "Costo = 60," does not.
        EXPECT_FALSE(enviado.contains(QRegularExpression(QStringLiteral("=\\s*(,|$| Where)")))) << enviado.toStdString();
        // Case is ignored because the column might be written in another case than the box's name.
        EXPECT_FALSE(enviado.contains(QLatin1String(campo) + QStringLiteral(" ="), Qt::CaseInsensitive))
            << enviado.toStdString();
        // The rest of the article is stored; the skipped column keeps its value.
        EXPECT_EQ(Dato("SELECT descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(),
                  QStringLiteral("Agua"));
        EXPECT_DOUBLE_EQ(Dato("SELECT Costo FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(), 60);
        // The passes share one database and their order matters. The first skips PRECIO1 and finds
        // the original 121; the second skips Costo and writes 130. In reverse order the 130 would
        // already be stored when 121 is expected.
        EXPECT_DOUBLE_EQ(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toDouble(),
                         QLatin1String(campo) == QLatin1String("PRECIO1") ? 121 : 130) << campo;
    }
}

// The read of the list row inside the save fails once (the database
// busy): its report waits for the rollback, so another program writes
// while it is open; Retry there makes the whole save again and stores it,
// Abort leaves the article as it was.
TEST_F(Guardado, AReadReportShownAfterTheRollbackAndItsRetryMakesTheWholeSave)
{
    // Answers with the chosen button only where the box offers Abort, Retry and Ignore; other
    // boxes keep the answer of the base class.
    class Responde : public testenv::Respondedor {
    public:
        explicit Responde(int r) : r_(r) {}
        int msgBox(const QString &prompt, int style, const QString &title) override
        {
            // The base is called in both cases, so whatever it does for a box also happens when
            // its answer is replaced.
            const int r = Respondedor::msgBox(prompt, style, title);
            // The style also carries the icon and other bits, so the mask is needed before
            // comparing the set of buttons.
            return (style & vb::vbButtonsMask) == vb::vbAbortRetryIgnore ? r_ : r;
        }

    private:
        int r_;
    };
    for (const int respuesta : {int(vb::vbRetry), int(vb::vbAbort)}) {
        SCOPED_TRACE(respuesta == vb::vbRetry ? "Reintentar" : "Anular");
        ArticuloAGuardar a = Articulo(QStringLiteral("101"), QStringLiteral("Agua con gas"), QStringLiteral("175,5"));
        a.esModificacion = true;
        a.listaDef = QStringLiteral("1");
        a.clasePRdef = QStringLiteral("1");
        a.precioCambiado = true;
        const QString antes = Dato("SELECT descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString();
        // Declared outside the block because it is read after the responder is gone; it collects
        // the writes that were refused while a box was open.
        QStringList bloqueadas;
        bool error = false;
        {
            Responde r(respuesta);
            testenv::EscribeEnCadaCaja(r, {ado::EmbeddedDatabaseFile(CarpetaDatos(), QStringLiteral("PRUEBA"))},
                                       bloqueadas);
            // The faults outlive this case's objects, so they are cleared before arming one and
            // again after the save; a leftover would strike in a later pass or test.
            ado::fault::Reset();
            // The fault is tied to a piece of the statement's text. If the read of the list row is
            // reworded, this text has to follow it.
            ado::fault::FailRowOf(QStringLiteral("PRECIOS WHERE IDLISTA"), 1, ado::fault::Kind::Busy);
            GuardarArticulo g;
            error = g.Guardar(a);
            ado::fault::Reset();
            // Guards the case itself: if the fault never struck, no box would have opened and the
            // checks below would prove nothing about it.
            ASSERT_FALSE(r.cajas.empty());
        }
        // A refused write means that the save still held its transaction while the operator was
        // reading the box.
        EXPECT_TRUE(bloqueadas.isEmpty()) << bloqueadas.join(QStringLiteral(" | ")).toStdString();
        // After a Retry that works, the first failure is no longer reported: Guardar answers as
        // for a clean save.
        EXPECT_EQ(error, respuesta != vb::vbRetry);
        EXPECT_EQ(Dato("SELECT descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(),
                  respuesta == vb::vbRetry ? QStringLiteral("Agua con gas") : antes);
    }
}

TEST_F(Guardado, ReactivatedArticleIsNoLongerSuspended)
{
    ArticuloAGuardar a = Articulo(QStringLiteral("103"), QStringLiteral("Yogur"), QStringLiteral("55"));
    a.esModificacion = true;
    // Set on top of a modification: the other columns are saved as usual, and Suspendido ends at
    // 0.
    a.reactivar = true;
    GuardarArticulo g;
    EXPECT_FALSE(g.Guardar(a));
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("103") + "'").toInt(), 0);
}

TEST_F(Guardado, PictureStoredWithTheSaveAndRemovedByTheDelete)
{
    const QString origen = home.file(QStringLiteral("foto.png"));
    // Larger than the largest thumbnail box, so the thumbnails really have to be reduced.
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(origen, "PNG"));

    ArticuloAGuardar a = Articulo(QStringLiteral("101"), QStringLiteral("Agua"), QStringLiteral("121"));
    a.esModificacion = true;
    a.clasePRdef = QStringLiteral("1");
    // The last box is RutaImagen, by the order in Articulo(). It holds the full path of the
    // source, as when a picture has just been chosen.
    a.campos.back().Texto = origen;
    GuardarArticulo g;
    EXPECT_FALSE(g.Guardar(a));
    const QString ruta = Dato("SELECT RutaImagen FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString();
    // The source was foto.png, but the stored name is the code without its padding plus ".jpg",
    // relative to the program folder.
    EXPECT_EQ(ruta, QStringLiteral("Imagenes\\ImagenesWeb\\101.jpg"));
    // The stored form uses backslashes and is relative, so it has to be turned into a path of this
    // system before looking for the file.
    const QString archivo = Rt_ImgThumbs::RutaAbsoluta(ruta);
    EXPECT_TRUE(QFile::exists(archivo));
    // Index 4 is the last of the five thumbnail sizes, so finding it shows that the series was
    // written to its end.
    EXPECT_TRUE(QFile::exists(Rt_ImgThumbs::RutaMiniatura(a.carpetaImagenes, QStringLiteral("101"), Rt_ImgThumbs::kMiniaturas[4])));

    ArticuloAGuardar b = Articulo(QStringLiteral("101"), QStringLiteral("Agua"), QStringLiteral("121"));
    // The same GuardarArticulo is used again for the delete. b has an empty RutaImagen box, so the
    // box does not tell which file to remove.
    b.esBaja = true;
    EXPECT_FALSE(g.Guardar(b));
    // The article's row is kept and only marked as suspended.
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toInt(), 1);
    EXPECT_FALSE(QFile::exists(archivo));
    // The delete leaves the price rows and the equivalences.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDARTICULO='" + Cod("101") + "'"), 2);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM S_TA_EQUIV WHERE IDARTICULO='" + Cod("101") + "'"), 1);
}

} // namespace
