// The hotel edit form, offscreen, on a fixture database with the season
// settings and scripted dialogs: the season boxes and destinations, its own
// field rules, the saves, pictures, toolbar and the list price.
#include "tests/articles/FormularioDePrueba.h"

#include "articles/ImagenArticulo.h"
#include "articles/ValidacionArticulo.h"
#include "hotel/forms/FrmEditArtHotel.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/controls/Brixel2021.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "tests/support/Respondedor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using util::UtilControles;

namespace {

// Fixture for the hotel form's tests. It adds its rows to the shared article data, opens the one
// form instance and reads results back from both the boxes and the tables.
class FormHotel : public BaseFormulario {
protected:
    // HCLASE_ALTA is stored with blanks around the 7 to show that the setting is trimmed. PRECIO3
    // = 130 is a witness: with these settings no box shows class 3, so a save that touches it is
    // noticed. Article 106 is the highest code, which makes 107 the next one offered for a new
    // article.
    QString FixtureArticulos() const override
    {
        return QStringLiteral(
                   "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'HCLASE_ALTA', ' 7 '), "
                   "('DATOS', 'CodigoBarraAutomatico', 'si');\n"
                   "UPDATE MA_ARTICULOS SET PRECIO3 = 130, PRECIO4 = 140, PRECIO7 = 170 "
                   "WHERE IdArticulo = '                      101';\n"
                   "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, IdRubro, Moneda, PRECIO1, Costo, TasaIVA, "
                   "Exento, Suspendido, TalleDefault) VALUES "
                   "('                      106', 'Cafe', '  UD', '   7', '   2', 40, 10, 21, 0, 0, 'r,x');\n") +
               Extra();
    }
    // SQL that a derived fixture adds. It runs after the common rows, so it can also replace them.
    virtual QString Extra() const { return QString(); }

    void TearDown() override
    {
        // Existe is asked first because Instancia would otherwise create a form just to unload it.
        if (FrmEditArtHotel::Existe())
            FrmEditArtHotel::Instancia().Unload();
        CierraFormulario();
        // Named by its class, so a TearDown in a class between this one and BaseArticulos is not
        // run from here.
        BaseArticulos::TearDown();
    }

    // The main window's opening sequence.
    static FrmEditArtHotel &Abrir(const QString &codigo, const QString &lista = QString(), const QString &clase = QString())
    {
        // Opening again refills the same form object, which is why the tests keep their first
        // reference while opening other articles. Only closing the form ends that reference, as
        // ToolbarCommands shows.
        return AbreArticulo(FrmEditArtHotel::Instancia(), codigo, lista, clase);
    }
    // Gives "column=text" for the low, middle, high and special season boxes, in that order. The
    // column is the one the box is bound to at that moment, so the binding and the value are
    // checked together.
    static QStringList Temporadas(FrmEditArt &f)
    {
        QStringList r;
        for (int i : {2, 10, 11, 12})
            r << util::DataField(f.txtFields(i)) + QLatin1Char('=') + f.txtFields(i)->text();
        return r;
    }
    // Gives one character per destination box: its tag letter when ticked, a dash when not. "CB--"
    // means that the first two are ticked.
    static QString Destinos(FrmEditArt &f)
    {
        QString r;
        for (int i = 0; i < 4; ++i)
            r += f.ChkComanda(i)->isChecked() ? util::Tag(f.ChkComanda(i)) : QStringLiteral("-");
        return r;
    }
    // A Null field becomes 0 here, so the tests that must tell Null from zero ask isNull instead.
    static double Numero(const QVariant &v) { return v.toDouble(); }
    // Deletes before inserting so that the key has a single row whether or not the fixture already
    // set it. Call it before Abrir, since the form reads its settings while it is being filled.
    static void Configura(const QString &clave, const QString &valor)
    {
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = '") + clave + "'");
        gConexion->gCnn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', '") +
                                clave + "', '" + valor + "')");
    }
};

TEST_F(FormHotel, SeasonBoxesShowTheConfiguredClassesAndDestinationsIncludeBarra3)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_TRUE(f.EsModificacion());
    // Only HCLASE_ALTA is configured. The other three boxes show their default classes 1, 2 and 4,
    // and the high season follows the setting to PRECIO7.
    EXPECT_EQ(Temporadas(f), (QStringList{QStringLiteral("PRECIO1=121"), QStringLiteral("PRECIO2=150"),
                                          QStringLiteral("PRECIO7=170"), QStringLiteral("PRECIO4=140")}));
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Agua mineral 500 ml"));
    // Only the first 50 characters of the combo's text are compared, with their padding trimmed.
    EXPECT_EQ(f.CmbMoneda()->currentText().left(50).trimmed(), QStringLiteral("Pesos"));
    EXPECT_EQ(Destinos(f), QStringLiteral("CB--"));
    EXPECT_EQ(f.ChkComanda(3)->text(), QStringLiteral("Barra 3"));
    // Edit mode: the code box locked, the rest open.
    EXPECT_FALSE(f.txtFields(0)->isEnabled());
    EXPECT_TRUE(f.txtFields(11)->isEnabled());
    EXPECT_TRUE(f.CmbMoneda()->isEnabled());
    EXPECT_EQ(f.lblDesc(0)->text(), QStringLiteral("Bebidas"));
    EXPECT_EQ(f.lblDesc(1)->text(), QStringLiteral("Unidad"));

    // Destinations by the stored text; "N" and a letter after a blank tick nothing.
    struct Caso {
        const char *talle;
        const char *marcas;
    };
    // Null and all blanks both fall back to the first destination alone, which is different from a
    // text that matches no letter: that one ticks none. Lower case counts as upper case.
    for (const Caso &c : {Caso{"C,B,R,X,", "CBRX"}, Caso{nullptr, "C---"}, Caso{"   ", "C---"}, Caso{"r,x", "--RX"},
                          Caso{" B,", "----"}, Caso{"N", "----"}}) {
        // The marks come from the stored row, so each case writes it and opens the article again.
        // A null pointer writes the bare word NULL, without quotes.
        gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET TalleDefault = ") +
                                (c.talle ? QStringLiteral("'") + QString::fromLatin1(c.talle) + "'" : QStringLiteral("NULL")) +
                                " WHERE IdArticulo = '" + Cod("104") + "'");
        Abrir(QStringLiteral("104"));
        EXPECT_EQ(Destinos(f), QString::fromLatin1(c.marcas)) << (c.talle ? c.talle : "NULL");
    }
}

TEST_F(FormHotel, RepeatedSeasonClassIsToldAndItsBoxLeftUnbound)
{
    // Moves the low season onto class 2, which the middle season already has by default. The low
    // season keeps the class and the middle one loses its box.
    Configura(QStringLiteral("HCLASE_BAJA"), QStringLiteral("2"));
    ui::Script script;
    // The message must name the setting that lost its class, so that the operator knows which one
    // to correct.
    script.expectMsgBox(vb::vbOK, QStringLiteral("HCLASE_MEDIA"));
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("2"));
    script.verify();
    // The middle box falls back to the field name pMedia, which is no price column, and stays
    // empty.
    EXPECT_EQ(Temporadas(f), (QStringList{QStringLiteral("PRECIO2=150"), QStringLiteral("pMedia="),
                                          QStringLiteral("PRECIO7=170"), QStringLiteral("PRECIO4=140")}));
    // Read-only, so that no price can be typed into a box that the save leaves out.
    EXPECT_TRUE(f.txtFields(10)->isReadOnly());
    // The save names each column once and leaves the unbound box out.
    f.txtFields(2)->setText(QStringLiteral("155"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO2 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'")), 155);
    // The form was opened on class 2, now held by the low season box, so its 155 goes to the list
    // row as well as to the article.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO2 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'")), 155);
    // Shown once per opening of the form.
    Abrir(QStringLiteral("102"));
}

TEST_F(FormHotel, FieldRules)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    // One value put into one box, the message it must raise and the text that must remain
    // afterwards.
    struct Caso {
        const char *campo;
        const char *texto;
        QString mensaje; // empty: passes
        const char *queda;
    };
    // The rate has two separate checks: 101 is out of range, while 27 is within it but not
    // enabled. Refused text stays in its box for the operator to correct; an accepted formula is
    // replaced by its value, 100*1.5 by 150.
    const Caso casos[] = {
        // The description is required also while only moving through the form.
        {"descripcion", "", mensajes::FaltaDescripcion, ""},
        {"TasaIVA", "101", mensajes::TasaFueraDeRango, "101"},
        {"TasaIVA", "0", QString(), "0"},
        {"TasaIVA", "27", mensajes::TasaNoHabilitada, "27"},
        {"IdUnidad", "", mensajes::FaltaUnidad, ""},
        // A season box takes a formula's value and refuses text.
        {"PRECIO7", "100*1.5", QString(), "150"},
        {"PRECIO7", "abc", mensajes::ValorIncorrecto(QStringLiteral("PRECIO7")), "abc"},
        {"PRECIO1", "5-", mensajes::ValorIncorrecto(QStringLiteral("PRECIO1")), "5-"},
    };
    for (const Caso &c : casos) {
        QLineEdit *t = CajaDe(f, QString::fromLatin1(c.campo));
        t->setText(QString::fromLatin1(c.texto));
        ui::Script script;
        if (!c.mensaje.isEmpty())
            script.expectMsgBox(vb::vbOK, c.mensaje);
        // Validates this one box only: the rate 0 passes although the description was left empty
        // by the case before. It also clears the error of the earlier call.
        f.CampoValida(t);
        EXPECT_EQ(f.HayError(), !c.mensaje.isEmpty()) << c.campo << " " << c.texto;
        EXPECT_EQ(t->text(), QString::fromLatin1(c.queda)) << c.campo;
        if (!c.mensaje.isEmpty()) {
            // An assertion and not an expectation, because the next line reads the first element.
            ASSERT_EQ(script.msgBoxes().size(), 1u);
            EXPECT_EQ(script.msgBoxes()[0].title, mensajes::TituloAviso);
        }
    }
}

TEST_F(FormHotel, SuspendedMarkAndAnEmptyCode)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    // A Null mark (the column allows it on the suite's servers) is not
    // suspended in this form; the standard form keeps its reading.
    EXPECT_FALSE(ValidacionArticulo::EstaSuspendido(QVariant(), FrmEditArtHotel::Variante().validacion));
    // Without the form's own variant a Null mark reads as suspended, so the hotel form has to pass
    // its variant at each such check.
    EXPECT_TRUE(ValidacionArticulo::EstaSuspendido(QVariant()));
    EXPECT_TRUE(ValidacionArticulo::EstaSuspendido(QVariant(1), FrmEditArtHotel::Variante().validacion));
    EXPECT_FALSE(ValidacionArticulo::EstaSuspendido(QVariant(false), FrmEditArtHotel::Variante().validacion));
    {
        ui::Script script;
        Abrir(QStringLiteral("106"));
        // An article with mark 0 must open without any dialog.
        EXPECT_TRUE(script.shown().empty());
        EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Cafe"));
        EXPECT_EQ(f.CmbMoneda()->currentText().left(50).trimmed(), QStringLiteral("Dolares"));
        EXPECT_EQ(Destinos(f), QStringLiteral("--RX"));
    }
    {
        // A suspended one asks; No leaves the form as it was.
        ui::Script script;
        // The notice comes first and the question second; the script holds the answers in that
        // order.
        script.expectMsgBox(vb::vbOK, mensajes::DadoDeBaja).expectMsgBox(vb::vbNo, mensajes::PreguntaReactivar);
        Abrir(QStringLiteral("103"));
        // Answering No is not an error. The boxes still show article 106 from the block above.
        EXPECT_FALSE(f.HayError());
        EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Cafe"));
    }
    {
        // Yes opens it, and the save takes it back.
        ui::Script script;
        script.expectMsgBox(vb::vbOK, mensajes::DadoDeBaja).expectMsgBox(vb::vbYes, mensajes::PreguntaReactivar);
        Abrir(QStringLiteral("103"));
        EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Yogur"));
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        EXPECT_FALSE(f.HayError());
        // The mark is read after the save, which writes the article back as active.
        EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("103") + "'").toInt(), 0);
    }
    {
        // An empty code box: nothing at all, unless saving.
        ui::Script script;
        f.txtFields(0)->clear();
        f.CampoValida(f.txtFields(0));
        // This has to be checked before the next expectation is scripted, as it proves that
        // leaving the empty box showed no dialog at all.
        EXPECT_TRUE(script.shown().empty());
        EXPECT_FALSE(f.HayError());
        script.expectMsgBox(vb::vbOK, mensajes::FaltaCodigo);
        f.Brixel1_Click(QStringLiteral("GRABAR"));
        EXPECT_FALSE(f.pAceptar);
    }
    {
        // A code typed past the stored 25 characters is kept whole and
        // refused, not cut to 25 and looked up as another code.
        ui::Script script;
        script.expectMsgBox(vb::vbOK, mensajes::CodigoLargo);
        f.txtFields(0)->clear();
        // Typed key by key, as an operator would, so that a length limit on the box would cut the
        // text and show up in the size check below.
        QTest::keyClicks(f.txtFields(0), QStringLiteral("10123456789012345678901234"));
        EXPECT_EQ(f.txtFields(0)->text().size(), 26);
        f.CampoValida(f.txtFields(0));
        EXPECT_TRUE(f.HayError());
    }
}

TEST_F(FormHotel, SavingChangedSeasonPricesWritesTheArticleAndTheClassRowOfTheList)
{
    // Class 4 is the special season's: the list row takes that box.
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("4"));
    // Low, high and special prices are changed and the middle one is left alone, so the checks
    // below can tell written columns from kept ones.
    f.txtFields(2)->setText(QStringLiteral("125"));
    f.txtFields(11)->setText(QStringLiteral("175"));
    f.txtFields(12)->setText(QStringLiteral("145"));
    f.ChkComanda(3)->setChecked(true);
    f.CmbMoneda()->setCurrentIndex(1);
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    EXPECT_TRUE(f.pAceptar);
    const QString art = "FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'";
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + art)), 125);
    // The middle season was not typed and keeps its 150.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO2 " + art)), 150);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO7 " + art)), 175);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO4 " + art)), 145);
    // No box shows class 3, so the save must leave its price as it was.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO3 " + art)), 130);
    // Destinations are stored as letters in box order, each followed by a comma. C and B were
    // already ticked and Barra 3 adds X.
    EXPECT_EQ(Dato("SELECT TalleDefault " + art).toString(), QStringLiteral("C,B,X,"));
    EXPECT_EQ(Dato("SELECT Moneda " + art).toString(), QStringLiteral("   2"));
    // The automatic barcode: the row's identity, aligned.
    const QString id = Dato("SELECT ID " + art).toString();
    // CodigoBarraAutomatico is 'si' in this fixture. The identity is padded on the left to the
    // column's 25 characters.
    EXPECT_EQ(Dato("SELECT CodigoBarra " + art).toString(), util::UtilTexto::AlinearDerecha(id, 25));
    const QString fila = "FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'";
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO4 " + fila)), 145);
    // Only the column of the class the form was opened on is written to the list row: the
    // article's PRECIO1 is now 125 while the row keeps 121.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + fila)), 121);
    EXPECT_EQ(Dato("SELECT IDMONEDA " + fila).toString().trimmed(), QStringLiteral("2"));
    // The other list keeps its row.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   2' AND IDARTICULO='" + Cod("101") + "'")), 110);

    // No box bound to the class (3): the low season's price goes to the row.
    Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("3"));
    // The low season box is bound to PRECIO1 here and its 126 lands in the row's PRECIO3, while
    // the article's own PRECIO3 keeps 130. FormHotelSinClaseUno shows the other side: with the low
    // season on class 5 and the form opened on class 1, the row gets nothing.
    f.txtFields(2)->setText(QStringLiteral("126"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO3 " + fila)), 126);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO3 " + art)), 130);
}

TEST_F(FormHotel, SaveRefusesSeasonPricesPastMoneysRange)
{
    // Past money's range the save would stop with Overflow half-way, and
    // passing over it sent "PRECIO1 = ,".
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("4"));
    // One plain season box and the one whose price also goes to the list row, since the form is
    // open on class 4.
    for (const char *campo : {"PRECIO1", "PRECIO4"}) {
        QLineEdit *t = CajaDe(f, QString::fromLatin1(campo));
        const QString antes = t->text();
        // Money ends a little above 922 million million; this value of sixteen nines is about ten
        // times that.
        t->setText(QStringLiteral("9999999999999999"));
        {
            ui::Script script;
            script.expectMsgBox(vb::vbOK, mensajes::ValorIncorrecto(QString::fromLatin1(campo)));
            f.Brixel1_Click(QStringLiteral("GRABAR"));
            EXPECT_FALSE(f.pAceptar) << campo;
            EXPECT_EQ(script.msgBoxes().size(), 1u) << campo;
        }
        // Puts the old price back so that the next pass is refused for its own box only.
        t->setText(antes);
    }
    const QString art = "FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'";
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + art)), 121);
    // No row in AUX_ERR: the value was refused before a statement could fail on it.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM AUX_ERR"), 0);
}

TEST_F(FormHotel, NewArticleWithBothScriptsEquivalencesAndBarcode)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("7"));
    // Commands are matched without regard to case; other tests send NUEVO and borrar.
    f.Brixel1_Click(QStringLiteral("Nuevo"));
    EXPECT_TRUE(f.EsNuevo());
    EXPECT_EQ(f.txtFields(0)->text(), QStringLiteral("107"));
    // Validating the offered code accepts it as new and locks the box, so the code can't change
    // while the rest is typed.
    f.CampoValida(f.txtFields(0));
    EXPECT_TRUE(f.EsNuevo());
    EXPECT_FALSE(f.txtFields(0)->isEnabled());
    CajaDe(f, QStringLiteral("descripcion"))->setText(QStringLiteral("Desayuno"));
    CajaDe(f, QStringLiteral("IdUnidad"))->setText(QStringLiteral("UD"));
    // A new article's boxes keep their season names until a fill: the
    // first fill of this form bound them.
    EXPECT_EQ(util::DataField(f.txtFields(11)), QStringLiteral("PRECIO7"));
    // Four different prices, so that two boxes written to each other's columns would be noticed.
    f.txtFields(2)->setText(QStringLiteral("80"));
    f.txtFields(10)->setText(QStringLiteral("90"));
    f.txtFields(11)->setText(QStringLiteral("100"));
    f.txtFields(12)->setText(QStringLiteral("110"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    const QString art = "FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("107") + "'";
    EXPECT_EQ(Dato("SELECT Descripcion " + art).toString(), QStringLiteral("Desayuno"));
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + art)), 80);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO2 " + art)), 90);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO7 " + art)), 100);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO4 " + art)), 110);
    // Nothing was ticked. Null and an empty text both pass this check, as toString gives an empty
    // string for either.
    EXPECT_EQ(Dato("SELECT TalleDefault " + art).toString(), QString());
    EXPECT_EQ(Dato("SELECT CodigoBarra " + art).toString(),
              util::UtilTexto::AlinearDerecha(Dato("SELECT ID " + art).toString(), 25));
    // Second script: the list row, with the class-7 box's price.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO7 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("107") + "'")), 100);
    // The new row also takes the list's name.
    EXPECT_EQ(Dato("SELECT NOMBRE FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("107") + "'").toString(),
              QStringLiteral("Lista General"));
    // The unit's shared equivalences: UD-CJ of 101 and 102 (once), KG-UD of 104.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM S_TA_EQUIV WHERE IDARTICULO='" + Cod("107") + "'"), 2);

    // The same code again while saving a new one: refused, nothing written.
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    // Replaces the offered code with a used one and saves without validating the box first, so the
    // save itself has to find the duplicate.
    f.txtFields(0)->setText(QStringLiteral("107"));
    ui::Script script;
    script.expectMsgBox(vb::vbOK, mensajes::CodigoUsado);
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.pAceptar);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("107") + "'"), 1);
}

TEST_F(FormHotel, ListRowKeepsItsPriceUnlessItsSeasonBoxWasTyped)
{
    // List 2 holds 110 for class 1 where the article holds 121: a save that
    // changes only the description leaves the row's price as it is.
    const QString fila = "FROM MA_PRECIOS WHERE IDLISTA='   2' AND IDARTICULO='" + Cod("101") + "'";
    // The article shows 121 in the class 1 box, not the row's 110. Writing the shown value would
    // raise the list's price without the operator having asked for it.
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("2"), QStringLiteral("1"));
    CajaDe(f, QStringLiteral("descripcion"))->setText(QStringLiteral("Agua sin gas"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_TRUE(f.pAceptar);
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toString(),
              QStringLiteral("Agua sin gas"));
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + fila)), 110);
    // The low season typed: the row takes it.
    Abrir(QStringLiteral("101"), QStringLiteral("2"), QStringLiteral("1"));
    // Changes the box from its loaded 121, and that change is what allows the row to be written.
    f.txtFields(2)->setText(QStringLiteral("122"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + fila)), 122);
}

// No season shows class 1 (low season on 5).
class FormHotelSinClaseUno : public FormHotel {
protected:
    QString Extra() const override
    {
        // Puts the seasons on classes 5, 2, 3 and 4. HCLASE_ALTA has to be deleted first because
        // the common rows already set it to 7; the other three keys are new.
        return QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'HCLASE_BAJA', '5'), "
                              "('DATOS', 'HCLASE_MEDIA', '2'), ('DATOS', 'HCLASE_ESPECIAL', '4');\n"
                              "DELETE FROM TA_CONFIGURACION WHERE Clave = 'HCLASE_ALTA';\n"
                              "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'HCLASE_ALTA', '3');\n");
    }
};

TEST_F(FormHotelSinClaseUno, SavingFromAListOfClassOneKeepsTheRowPrice)
{
    // The form is opened on class 1 of list 2; no box shows that class, so
    // nothing the operator sees is a price for the row.
    FrmEditArtHotel &f = Abrir(QStringLiteral("102"), QStringLiteral("2"), QStringLiteral("1"));
    EXPECT_EQ(util::DataField(f.txtFields(2)), QStringLiteral("PRECIO5"));
    CajaDe(f, QStringLiteral("descripcion"))->setText(QStringLiteral("Leche descremada"));
    // Typed for class 2 while the form is open on class 1: the article takes 230 and the list row
    // keeps its 210.
    f.txtFields(10)->setText(QStringLiteral("230"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_TRUE(f.pAceptar);
    const QString fila = "FROM MA_PRECIOS WHERE IDLISTA='   2' AND IDARTICULO='" + Cod("102") + "'";
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + fila)), 190);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO2 " + fila)), 210);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO2 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("102") + "'")), 230);
    // A new article's row gets no class-1 price nobody typed.
    f.Brixel1_Click(QStringLiteral("NUEVO"));
    // Accepts the code 107 that NUEVO offered.
    f.CampoValida(f.txtFields(0));
    CajaDe(f, QStringLiteral("descripcion"))->setText(QStringLiteral("Cena"));
    CajaDe(f, QStringLiteral("IdUnidad"))->setText(QStringLiteral("UD"));
    f.txtFields(2)->setText(QStringLiteral("50"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_TRUE(f.pAceptar);
    // Asks for Null itself, since Numero would turn a missing price into 0 and hide the
    // difference.
    EXPECT_TRUE(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   2' AND IDARTICULO='" + Cod("107") + "'").isNull());
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO5 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("107") + "'")), 50);
}

TEST_F(FormHotel, NewArticleBeforeAnyArticleWasShownKeepsItsSeasonPrices)
{
    // The main window opens the form on a code without an article.
    ui::Script script;
    // The unknown code is told once, and the form then stays ready to enter it as a new article.
    script.expectMsgBox(vb::vbOK, QStringLiteral("Debe seleccionar un articulo"));
    FrmEditArtHotel &f = Abrir(QStringLiteral("555"), QStringLiteral("1"), QStringLiteral("1"));
    script.verify();
    EXPECT_TRUE(f.EsNuevo());
    // The boxes are already bound to their season columns although no article has filled the form.
    // Without that the save would have no columns for the four prices.
    EXPECT_EQ(Temporadas(f), (QStringList{QStringLiteral("PRECIO1="), QStringLiteral("PRECIO2="), QStringLiteral("PRECIO7="),
                                          QStringLiteral("PRECIO4=")}));
    CajaDe(f, QStringLiteral("descripcion"))->setText(QStringLiteral("Suite"));
    CajaDe(f, QStringLiteral("IdUnidad"))->setText(QStringLiteral("UD"));
    const char *precios[] = {"80", "90", "100", "110"};
    int i = 0;
    // Pairs the boxes with the prices in order: 2 takes 80, 10 takes 90, 11 takes 100 and 12 takes
    // 110.
    for (int caja : {2, 10, 11, 12})
        f.txtFields(caja)->setText(QString::fromLatin1(precios[i++]));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    ASSERT_TRUE(f.pAceptar);
    const QString art = "FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("555") + "'";
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 " + art)), 80);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO2 " + art)), 90);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO7 " + art)), 100);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO4 " + art)), 110);
    // Opened on class 1, so the list row takes the low season's price.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("555") + "'")), 80);
}

TEST_F(FormHotel, ASeasonSettingThatCouldNotBeReadStopsTheSave)
{
    // The high season's setting (class 7) is lost to a broken link while
    // the form is filled: the box would show class 3 as if it were the high
    // season. The save refuses, says so and keeps the form.
    testenv::Respondedor r;
    // Armed before Abrir, because the statement it has to break is the one that reads the setting
    // while the form is being filled.
    ado::fault::BreakLinkAtStatementContaining(QStringLiteral("HCLASE_ALTA"));
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("7"));
    f.txtFields(11)->setText(QStringLiteral("175"));
    // Drops whatever dialogs the opening raised, so that the count below holds only the save's
    // own.
    r.cajas.clear();
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.HayError());
    EXPECT_FALSE(f.pAceptar);
    ASSERT_EQ(r.cajas.size(), 1u);
    EXPECT_EQ(r.cajas[0].texto, GuardarArticulo::MensajeLecturaFallida());
    EXPECT_EQ(f.txtFields(11)->text(), QStringLiteral("175"));
    const QString art = "FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'";
    // The typed 175 must reach neither class 3, where the box would point without the setting, nor
    // class 7, where it belongs.
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO3 " + art)), 130);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO7 " + art)), 170);
    EXPECT_TRUE(Dato("SELECT PRECIO7 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'").isNull());
}

// The database refuses one description.
class FormHotelRechazado : public FormHotel {
protected:
    QString Extra() const override
    {
        // RAISE(ABORT) makes the fixture database undo the statement and report the given text,
        // which the form then has to show. The WHEN conditions limit this to one description and
        // to setting the suspended mark, so other updates still pass.
        return QStringLiteral("CREATE TRIGGER NO_FALLA BEFORE UPDATE ON MA_ARTICULOS WHEN NEW.Descripcion = 'FALLA' "
                              "BEGIN SELECT RAISE(ABORT, 'rechazado por la base'); END;\n"
                              "CREATE TRIGGER NO_BAJA BEFORE UPDATE ON MA_ARTICULOS WHEN NEW.Suspendido = 1 "
                              "BEGIN SELECT RAISE(ABORT, 'baja rechazada'); END;\n");
    }
};

TEST_F(FormHotelRechazado, FailedRemovalTellsAndKeepsTheForm)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("104"));
    ui::Script script;
    // The question comes first; the second box carries the database's own text.
    script.expectMsgBox(vb::vbYes, QStringLiteral("Confirma la baja")).expectMsgBox(vb::vbOK, QStringLiteral("baja rechazada"));
    f.Brixel1_Click(QStringLiteral("BORRAR"));
    EXPECT_TRUE(f.HayError());
    // The article stays on screen. After a removal that succeeds the boxes are emptied, as
    // ToolbarCommands checks.
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("Queso"));
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("104") + "'").toInt(), 0);
}

TEST_F(FormHotelRechazado, FailedSaveKeepsTheFormAndChangesNothing)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    CajaDe(f, QStringLiteral("descripcion"))->setText(QStringLiteral("FALLA"));
    // Class 1 is both the low season and the class of the list row, so a partly done save would
    // leave 999 in one of the two tables.
    f.txtFields(2)->setText(QStringLiteral("999"));
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QStringLiteral("rechazado por la base"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_TRUE(f.HayError());
    EXPECT_FALSE(f.pAceptar);
    // The saving flag must come down after a failure too, so that the form does not go on as if a
    // save were still running.
    EXPECT_FALSE(f.Grabando());
    EXPECT_EQ(Caja(f, "descripcion"), QStringLiteral("FALLA"));
    EXPECT_EQ(f.txtFields(2)->text(), QStringLiteral("999"));
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'")), 121);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 FROM MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='" + Cod("101") + "'")), 121);
}

TEST_F(FormHotel, ToolbarCommands)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("102"));
    {
        ui::Script script;
        // No must also take the form out of removal mode, or a later save would still count as a
        // removal.
        script.expectMsgBox(vb::vbNo, QStringLiteral("Confirma la baja de este registro?"));
        f.Brixel1_Click(QStringLiteral("borrar"));
        EXPECT_FALSE(f.EsBaja());
        EXPECT_TRUE(f.EsModificacion());
    }
    {
        ui::Script script;
        script.expectMsgBox(vb::vbYes, QStringLiteral("Confirma la baja"));
        f.Brixel1_Click(QStringLiteral("BORRAR"));
        // A removal only marks the article as suspended. Its row stays in the table, and so does
        // its list price, counted on the next line.
        EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("102") + "'").toInt(), 1);
        EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDARTICULO='" + Cod("102") + "'"), 1);
        // After a removal the form is empty and the code box is open for the next article.
        EXPECT_TRUE(f.txtFields(0)->isEnabled());
        EXPECT_TRUE(Caja(f, "descripcion").isEmpty());
    }
    {
        ui::Script script;
        script.expectModal(QStringLiteral("VisorGrilla"));
        f.Brixel1_Click(QStringLiteral("Planilla"));
    }
    // Set by hand so that the check after the click shows that the click itself takes it back to
    // false.
    f.pAceptar = true;
    f.Brixel1_Click(QStringLiteral("OTRA"));
    EXPECT_FALSE(f.pAceptar);
    f.Brixel1_Click(QStringLiteral("CERRAR"));
    // Still readable here because the closed form is deleted later, through the event loop,
    // although Existe already answers false.
    EXPECT_TRUE(f.pCancelar);
    EXPECT_FALSE(FrmEditArtHotel::Existe());
    // Runs the pending deletion now. From here on f refers to a destroyed form, so the checks
    // below use g.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next opening is a fresh form.
    FrmEditArtHotel &g = Abrir(QStringLiteral("101"));
    EXPECT_FALSE(g.pCancelar);
    EXPECT_EQ(g.txtFields(2)->text(), QStringLiteral("121"));
}

// A removal ends with the removed article: the next article opened in the
// same form is saved as shown, not removed in its turn.
TEST_F(FormHotel, SaveAfterARemovalSavesTheNextArticle)
{
    // The same form object serves the removal and the next article, so any removal state left in
    // it would carry over to the save.
    FrmEditArtHotel &f = Abrir(QStringLiteral("102"));
    {
        ui::Script script;
        script.expectMsgBox(vb::vbYes, QStringLiteral("Confirma la baja"));
        f.Brixel1_Click(QStringLiteral("BORRAR"));
    }
    ASSERT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("102") + "'").toInt(), 1);
    Abrir(QStringLiteral("101"));
    f.txtFields(2)->setText(QStringLiteral("133"));
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    EXPECT_EQ(Dato("SELECT Suspendido FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").toInt(), 0);
    EXPECT_DOUBLE_EQ(Numero(Dato("SELECT PRECIO1 FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'")), 133);
}

TEST_F(FormHotel, Pictures)
{
    const QString carpeta = Rt_ImgThumbs::RutaAbsoluta(QString::fromLatin1(Rt_ImgThumbs::kCarpetaPorDefecto));
    QDir().mkpath(carpeta + QStringLiteral("thumbs4"));
    // Picture and thumbnail get different sizes, 600x300 and 300x150, so that the checks can tell
    // which of the two was loaded.
    QImage img(600, 300, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(carpeta + QStringLiteral("101.jpg"), "JPEG"));
    ASSERT_TRUE(img.scaled(300, 150).save(carpeta + QStringLiteral("thumbs4/101.bmp"), "BMP"));
    gConexion->gCnn.Execute(QStringLiteral("UPDATE MA_ARTICULOS SET RutaImagen = 'Imagenes\\ImagenesWeb\\101.jpg' "
                                           "WHERE IdArticulo = '") + Cod("101") + "'");
    Configura(QStringLiteral("RutaImagenes"), QString::fromLatin1(Rt_ImgThumbs::kCarpetaPorDefecto));

    // The thumbnail is shown; the box keeps the stored name.
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(Caja(f, "RutaImagen"), QStringLiteral("Imagenes\\ImagenesWeb\\101.jpg"));
    EXPECT_EQ(f.imglogoToolTip(), carpeta + QStringLiteral("thumbs4/101.bmp"));
    EXPECT_EQ(f.imglogo().size(), QSize(300, 150));
    EXPECT_EQ(util::DataField(f.txtFields(6)), QStringLiteral("RutaImagen"));
    // A save that changes nothing keeps the picture.
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    EXPECT_FALSE(f.HayError());
    // Still the full picture: the save must not write the smaller thumbnail shown in the form over
    // the original file.
    EXPECT_EQ(Rt_ImgThumbs::CargarImagen(carpeta + QStringLiteral("101.jpg")).size(), QSize(600, 300));

    Abrir(QStringLiteral("101"));
    {
        // Abrir and the picture's double-click open nothing in this form.
        ui::Script script;
        // The script expects nothing, so a dialog or an opened document would appear in shown().
        f.Boton(QStringLiteral("CmdAbrir"))->click();
        EXPECT_TRUE(script.shown().empty());
    }
    {
        ui::Script script;
        // Blanks become + and the ampersand becomes %26; sent as it is, the ampersand would end
        // the search text after "mineral".
        script.expectOpenDocument(QStringLiteral("https://www.google.com/search?q=Agua+mineral+%26+500"));
        CajaDe(f, QStringLiteral("descripcion"))->setText(QStringLiteral("Agua mineral & 500"));
        f.Boton(QStringLiteral("CmdGoogle"))->click();
    }
    {
        ui::Script script;
        // An empty file name stands for a cancelled dialog, which must leave the box as it was.
        script.expectFileDialog(QString(), QStringLiteral("Buscar Archivos"));
        f.Boton(QStringLiteral("CmdBuscar"))->click();
        EXPECT_EQ(Caja(f, "RutaImagen"), QStringLiteral("Imagenes\\ImagenesWeb\\101.jpg"));
    }
    // The button reads the clipboard when clicked, so the picture has to be there first.
    QApplication::clipboard()->setImage(img);
    f.Boton(QStringLiteral("cmdPegar"))->click();
    EXPECT_EQ(Caja(f, "RutaImagen"), Rt_ImgThumbs::RutaPegado(f.CarpetaImagenes(), QStringLiteral("101")));
    EXPECT_TRUE(QFile::exists(Caja(f, "RutaImagen")));

    f.Boton(QStringLiteral("cmdQuitar"))->click();
    EXPECT_TRUE(Caja(f, "RutaImagen").isEmpty());
    f.Brixel1_Click(QStringLiteral("GRABAR"));
    // The files are checked after the save and not after Quitar, whose click is only checked for
    // emptying the box.
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("101.jpg")));
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("thumbs4/101.bmp")));
    // The column goes back to Null, not to an empty text.
    EXPECT_TRUE(Dato("SELECT RutaImagen FROM MA_ARTICULOS WHERE IDARTICULO='" + Cod("101") + "'").isNull());
}

TEST_F(FormHotel, ListPriceAsATable)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"));
    struct Caso {
        const char *lista;
        const char *codigo;
        short clase;
        double tasa;
        double precio;
        bool tieneIVA;
        double conIVA;
    };
    // With VAT included the result is the net price: 121 / 1.21 = 100, and conIVA keeps the 121.
    // The other cases return the stored number, with tieneIVA false and conIVA 0. An empty list
    // reads the article's own columns, and class 0 takes the cost, 60, with or without a list.
    const Caso casos[] = {
        {"1", "101", 1, 21, 100, true, 121},  // list row with VAT included
        {"2", "102", 1, 21, 190, false, 0},   // list row without VAT
        {"1", "101", 0, 21, 60, false, 0},    // class 0: the cost, VAT untouched
        {"", "101", 7, 21, 170, false, 0},    // the master's column
        {"", "101", 0, 21, 60, false, 0},
    };
    for (const Caso &c : casos) {
        // Fresh variables for each case, because the call gives back its VAT mark, the price with
        // VAT and the date through them; a value left from an earlier case could pass for a
        // result.
        short clase = c.clase;
        QString codigo = QString::fromLatin1(c.codigo), fecha, codArtPro;
        bool tieneIVA = false;
        vb::Moneda conIVA, precioLista;
        const vb::Moneda p = f.ImporteLista(QString::fromLatin1(c.lista), clase, codigo, tieneIVA, conIVA, QStringLiteral("V"),
                                            c.tasa, fecha, 0, QStringLiteral("1"), codArtPro, precioLista, false, nullptr, false);
        EXPECT_DOUBLE_EQ(p.toDouble(), c.precio) << c.lista << "/" << c.codigo << "/" << c.clase;
        EXPECT_EQ(tieneIVA, c.tieneIVA) << c.lista << "/" << c.codigo << "/" << c.clase;
        EXPECT_DOUBLE_EQ(conIVA.toDouble(), c.conIVA);
        EXPECT_FALSE(fecha.isEmpty());
    }
    {
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QStringLiteral("La Clase de Precio informada no es válida"));
        // A class outside the known ones is told to the operator and gives a price of zero.
        short clase = 9;
        QString codigo = QStringLiteral("101"), fecha, codArtPro;
        bool tieneIVA = false;
        vb::Moneda conIVA, precioLista;
        EXPECT_EQ(f.ImporteLista(QString(), clase, codigo, tieneIVA, conIVA, QStringLiteral("V"), 21, fecha, 0,
                                 QStringLiteral("1"), codArtPro, precioLista, false, nullptr, false),
                  vb::Moneda());
    }
    // 121 / 1.21 = 100.
    EXPECT_DOUBLE_EQ(f.ImporteSinAlicIva(vb::Moneda(121), 21).toDouble(), 100);
    // Returns the discount itself, 10 of 100, and not the 90 that remain.
    EXPECT_DOUBLE_EQ(f.ImportePorcentajeDto(vb::Moneda(100), 10).toDouble(), 10);
    EXPECT_DOUBLE_EQ(f.ImportePorcentajeDto(vb::Moneda(100), 0).toDouble(), 0);
}

TEST_F(FormHotel, LayoutScreenshot)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    // Lets the window be shown and laid out before its measures are read.
    QApplication::processEvents();
    EXPECT_EQ(f.size(), QSize(685, 358));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Actualizacion de Articulos"));
    auto *marco = f.findChild<QGroupBox *>(QStringLiteral("Frame1"));
    ASSERT_TRUE(marco);
    EXPECT_EQ(marco->title(), QStringLiteral("Precio por Temporada"));
    for (int i : {2, 10, 11, 12})
        EXPECT_EQ(f.txtFields(i)->parentWidget(), marco);
    // Every control inside the window.
    for (QWidget *w : f.findChildren<QWidget *>()) {
        // Geometry is relative to the parent, so comparing it with the form's rectangle only makes
        // sense for direct children. Hidden ones are left out.
        if (w->parentWidget() == &f && w->isVisible()) {
            EXPECT_TRUE(f.rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
    // Without the variable the picture goes to the current directory.
    const QString destino = qEnvironmentVariable("QV_SCREENSHOT_DIR", QDir::currentPath());
    EXPECT_TRUE(f.grab().save(destino + QStringLiteral("/frmeditarthotel.png")));
}

// Escape in the hotel form takes the Cancelar road too: a typed change is
// kept on No, dropped unsaved on Yes; with no entry open Escape closes.
TEST_F(FormHotel, EscapePreguntaComoCancelar)
{
    FrmEditArtHotel &f = Abrir(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    f.show();
    // The window has to be active for the box to take the focus, and Escape is handled according
    // to where the focus is.
    QApplication::setActiveWindow(&f);
    QLineEdit *desc = CajaDe(f, QStringLiteral("descripcion"));
    desc->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(desc, QStringLiteral(" fria"));
    // Read back instead of assumed, since the place where typed text lands depends on the cursor
    // and selection the box had on taking the focus.
    const QString escrito = desc->text();
    // No has to come first: it keeps the typed change, which the second round needs in order to be
    // asked again.
    for (int respuesta : {vb::vbNo, vb::vbYes}) {
        ui::Script s;
        s.expectMsgBox(respuesta, QStringLiteral("¿Realmente desea abandonar la carga de datos?"));
        QTest::keyClick(desc, Qt::Key_Escape);
        QApplication::processEvents();
        s.verify();
        // Even Yes only drops the entry and empties the box; the window itself stays open.
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(desc->text(), respuesta == vb::vbNo ? escrito : QString());
    }
    // The stored description is unchanged after both answers.
    EXPECT_EQ(Dato("SELECT Descripcion FROM MA_ARTICULOS WHERE IdArticulo = '" + Cod("101") + "'").toString(),
              QStringLiteral("Agua mineral 500 ml"));
    // The entry was dropped above, so Escape now has no changes to ask about. No script is active
    // here, as no question is expected.
    f.txtFields(0)->setFocus();
    QApplication::processEvents();
    QTest::keyClick(f.txtFields(0), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

} // namespace
