// The bulk actions of the main window on a small article database: what
// each letter asks, the batch it builds and what it leaves in the tables.
#include "tests/support/BaseDePrueba.h"

#include "articles/AccionesMasivas.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/vb/Constants.h"

namespace {

using acciones::Fin;

// Article codes are stored right-aligned in 25 characters, so "101" becomes 22 blanks and the
// three digits. Expected batches and queries must use this form, or they would not match the
// stored key.
QString Cod(const QString &c) { return QString(25 - c.size(), QLatin1Char(' ')) + c; }

// Every call the bulk action made on the notice, as one text each.
class AvisoGrabado : public acciones::AvisoProgreso {
public:
    // The flag is written out as a word, so a test can compare the whole call with one text such
    // as "Inicio Asignando Datos false".
    void Inicio(const QString &t, bool c) override { llamadas << QStringLiteral("Inicio %1 %2").arg(t, c ? "true" : "false"); }
    void Mostrar(const QString &a, const QString &b) override { llamadas << QStringLiteral("Mostrar %1|%2").arg(a, b); }
    void Cerrar() override { llamadas << QStringLiteral("Cerrar"); }
    QStringList llamadas;
};

// The category lookup answering with a fixed choice ("" = cancelled).
class DialogoFijo : public lookup::DialogoLista {
public:
    // The list behind sql belongs to the caller and is not copied, so it must outlive the dialog.
    explicit DialogoFijo(QString v, QStringList *sql) : v_(std::move(v)), sql_(sql) {}
    // Answers at once without showing anything. It first notes the query it was given, so a test
    // can tell both how often the lookup was opened and on what.
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override
    {
        *sql_ << p.Sql;
        lookup::ResultadoLista r;
        r.ValorDevuelto = v_;
        return r;
    }

private:
    QString v_;
    QStringList *sql_;
};

// Each test drives acciones::RealizaAccion with the operator's answers scripted in ui::Script and
// the category lookup replaced, then checks the result, the batch text, the calls on the notice
// and the rows left behind. The connection and the dialog factory are global, so SetUp and
// TearDown have to bracket every test.
class AccionesMasivas : public BaseDePrueba {
protected:
    QString Fixture() const override
    {
        // The rows are chosen so that a wrong change shows. Article 101 is on lists 1 and 2, list
        // 1 holds three articles, and 103 also has a price under a list code of four blanks. The
        // trigger fires only when the category of 103 really changes, so setting its destination
        // still works. The doubled apostrophe stores the code O'K.
        return QStringLiteral(
            "INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('   7', 'Bebidas'), ('   8', 'Lacteos');\n"
            "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TIPOLISTA) VALUES ('   1', 'General', 'V'), "
            "('   2', 'Mayorista', 'V');\n"
            "INSERT INTO TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UD', 'Unidad');\n"
            "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, IdRubro, TalleDefault, Suspendido) VALUES "
            "('                      101', 'Agua', '  UD', '   7', 'C,B,', 0),"
            "('                      102', 'Leche', '  UD', '   8', NULL, 0),"
            "('                      103', 'Yogur', '  UD', '   8', 'R', 0),"
            "('                      O''K', 'Apostrofo', '  UD', '   8', NULL, 0);\n"
            "INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES "
            "('   1', 'V', '                      101', 1), ('   2', 'V', '                      101', 2),"
            "('   1', 'V', '                      102', 3), ('   1', 'V', '                      103', 4),"
            "('    ', 'V', '                      103', 5);\n"
            // The database refusing one article's category: the batch must go back whole.
            "CREATE TRIGGER RubroBloqueado BEFORE UPDATE OF IdRubro ON MA_ARTICULOS "
            "WHEN NEW.IdArticulo = '                      103' AND NEW.IdRubro <> OLD.IdRubro "
            "BEGIN SELECT RAISE(ABORT, 'rubro bloqueado'); END;\n");
    }

    void SetUp() override
    {
        // The base goes first, as it prepares the database that the next line opens on the global
        // connection.
        BaseDePrueba::SetUp();
        Abre(*gConexion);
        // Installs an empty factory and keeps the one that was there. EligeRubro later replaces
        // the empty one without touching previa_, so TearDown restores what was in place before
        // the test.
        previa_ = lookup::EstableceDialogoLista({});
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed: the factory set by EligeRubro holds a
        // pointer to this object and would otherwise stay installed with it dangling.
        lookup::EstableceDialogoLista(previa_);
        gClsCons3.Libera();
        BaseDePrueba::TearDown();
    }

    // Makes the next category lookups answer valor, with an empty text standing for a cancelled
    // one. It can be called again within a test to change the answer.
    void EligeRubro(const QString &valor)
    {
        // valor is captured by copy because the factory runs after this method has returned. A new
        // dialog is built at each call, and all of them write to the same consultas.
        lookup::EstableceDialogoLista(
            [this, valor] { return std::make_unique<DialogoFijo>(valor, &consultas); });
    }

    QVariant Dato(const QString &sql) { return Valor(*gConexion, sql); }
    // lista is compared as stored, four characters wide, so the caller passes "   1" and not "1".
    qlonglong Precios(const QString &lista)
    {
        return Dato(QStringLiteral("SELECT COUNT(*) FROM MA_PRECIOS WHERE IDLISTA = '") + lista + QLatin1Char('\''))
            .toLongLong();
    }
    QString Columna(const QString &col, const QString &codigo)
    {
        // The code is padded before its apostrophes are doubled. O'K gets 22 blanks and still
        // means 25 characters once SQL reads the pair as one; doubling first would leave 21 blanks
        // and a key of 24 that matches no row.
        return Dato(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM MA_ARTICULOS WHERE IdArticulo = '") +
                    Cod(codigo).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''))
            .toString();
    }

    // The stray blanks are deliberate: the prompts expect "101,102,103" and the batches expect
    // right-aligned keys, so the action has to trim each code before using it.
    const QStringList tres{QStringLiteral(" 101"), QStringLiteral("102 "), QStringLiteral("103")};
    QStringList consultas;
    AvisoGrabado aviso;

private:
    lookup::FabricaDialogoLista previa_;
};

} // namespace

TEST_F(AccionesMasivas, QuitarDeLaListaPreguntaPorCadaArticuloYBorraLosConfirmados)
{
    ui::Script s;
    // The list "1" is padded to four characters, which with the separating blank gives four blanks
    // before the digit. The spelling is the program's own and is compared literally.
    const QString pregunta = QStringLiteral("Esta seguro de quitar de la lista    1 los siguients articulos\r\n101,102,103");
    // The question names all three articles every time but is asked once per article, so the
    // answers Yes, No, Yes fall on 101, 102 and 103 in that order.
    s.expectMsgBox(vb::vbYes, pregunta, vb::vbYesNo)
        .expectMsgBox(vb::vbNo, pregunta, vb::vbYesNo)
        .expectMsgBox(vb::vbYes, pregunta, vb::vbYesNo)
        .expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    const auto r = acciones::RealizaAccion(tres, QStringLiteral("B"), QStringLiteral("1"), &aviso);
    EXPECT_EQ(r.fin, Fin::Aplicado);
    // In this action every statement is preceded by CR LF, the first included, unlike the batches
    // of C and R. There is no statement for 102, which was answered No.
    EXPECT_EQ(r.lote, QStringLiteral("\r\n DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '") + Cod("101") +
                          QStringLiteral("' AND IDLISTA='   1'\r\n DELETE FROM V_MA_PRECIOS WHERE IDARTICULO = '") +
                          Cod("103") + QStringLiteral("' AND IDLISTA='   1'"));
    const auto cajas = s.msgBoxes();
    ASSERT_EQ(cajas.size(), 4u);
    // The script is also given mere fragments of prompts in other tests, so the full wording is
    // pinned here by equality.
    EXPECT_EQ(cajas[0].prompt, pregunta);
    EXPECT_EQ(cajas[0].title, QStringLiteral("Atencion"));
    EXPECT_EQ(cajas[0].icon, 0);
    // Only 102 keeps its row of list 1; list 2 is untouched.
    EXPECT_EQ(Precios(QStringLiteral("   1")), 1);
    EXPECT_EQ(Dato(QStringLiteral("SELECT IDARTICULO FROM MA_PRECIOS WHERE IDLISTA = '   1'")).toString(), Cod("102"));
    EXPECT_EQ(Precios(QStringLiteral("   2")), 1);
    // B never confirms, so the notice is never shown.
    EXPECT_FALSE(aviso.llamadas.contains(QStringLiteral("Inicio Asignando Datos false")));
}

TEST_F(AccionesMasivas, NadaConfirmadoNadaSeleccionadoOLetraDesconocidaNoHacenNada)
{
    {
        // Three refusals leave an empty batch, which ends as SinCambios without the closing
        // "Proceso Finalizado!." box.
        ui::Script s;
        s.expectMsgBox(vb::vbNo).expectMsgBox(vb::vbNo).expectMsgBox(vb::vbNo);
        EXPECT_EQ(acciones::RealizaAccion(tres, QStringLiteral("B"), QStringLiteral("1"), &aviso).fin, Fin::SinCambios);
    }
    {
        ui::Script s; // no box at all
        EXPECT_EQ(acciones::RealizaAccion({}, QStringLiteral("B"), QStringLiteral("1"), &aviso).fin, Fin::SinCambios);
        // A code made only of blanks counts as no selection, so C must not even ask for the
        // destination.
        EXPECT_EQ(acciones::RealizaAccion({QStringLiteral("  ")}, QStringLiteral("C"), QString(), &aviso).fin,
                  Fin::SinCambios);
        // Letters are compared exactly.
        EXPECT_EQ(acciones::RealizaAccion(tres, QStringLiteral("b"), QStringLiteral("1"), &aviso).fin, Fin::SinCambios);
        EXPECT_EQ(acciones::RealizaAccion(tres, QStringLiteral("X"), QStringLiteral("1"), &aviso).fin, Fin::SinCambios);
    }
    EXPECT_EQ(Precios(QStringLiteral("   1")), 3);
}

TEST_F(AccionesMasivas, QuitarConLaListaPorDefectoVaciaComparaConCuatroBlancos)
{
    ui::Script s;
    // An empty list becomes four blanks, which with the blank on either side makes the six seen in
    // the prompt.
    s.expectMsgBox(vb::vbYes, QStringLiteral("de la lista      los siguients articulos\r\n103"))
        .expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    EXPECT_EQ(acciones::RealizaAccion({QStringLiteral("103")}, QStringLiteral("B"), QString(), &aviso).fin,
              Fin::Aplicado);
    // Only the price stored under the blank list goes. The row of 103 in list 1 stays, so that
    // list still counts three.
    EXPECT_EQ(Precios(QStringLiteral("    ")), 0);
    EXPECT_EQ(Precios(QStringLiteral("   1")), 3);
}

TEST_F(AccionesMasivas, DestinoRechazaLoQueNoEsUnaLetraValidaYMarcaN)
{
    // Answering Yes to the retry question brings the input box back. Blanks around the answer are
    // dropped but its case is not changed, so " c " is refused and " N " is taken. One Yes to the
    // confirmation then covers the three articles, with no further questions.
    ui::Script s;
    // The box's own initial text, then a lower-case letter: both refused.
    s.expectInputBox(QStringLiteral("Ingrese el valor"), QStringLiteral("Ingrese el destino de la comanda"))
        .expectMsgBox(vb::vbYes, QStringLiteral("El valor ingresado no es correcto. "), vb::vbYesNo)
        .expectInputBox(QStringLiteral(" c "))
        .expectMsgBox(vb::vbYes, QStringLiteral("El valor ingresado no es correcto. "))
        .expectInputBox(QStringLiteral(" N "))
        .expectMsgBox(vb::vbYes, QStringLiteral("Esta seguro de poner la marca  los siguients articulos\r\n101,102,103"))
        .expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    const auto r = acciones::RealizaAccion(tres, QStringLiteral("C"), QStringLiteral("1"), &aviso);
    EXPECT_EQ(r.fin, Fin::Aplicado);
    // shown() holds input boxes and message boxes together in order of appearance: 0 is the first
    // request for the destination, 1 the refusal that follows it.
    const auto &box = s.shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("Ingrese el valor solicitado"));
    EXPECT_EQ(box.defaultText, QStringLiteral("Ingrese el valor"));
    EXPECT_EQ(box.prompt, QStringLiteral("Ingrese el destino de la comanda\r\nPosibles Valores : \r\n\r\nC = Cocina\r\n\r\n"
                                         "B = Bar/Barra\r\n\r\nR = Barra 2\r\n\r\nN = Ninguno"));
    EXPECT_EQ(s.shown()[1].title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(s.shown()[1].icon, vb::vbQuestion);
    // First statement alone, the others after CR LF.
    EXPECT_EQ(r.lote, QStringLiteral(" UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = 'N' WHERE IDARTICULO = '") + Cod("101") +
                          QStringLiteral("'\r\n UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = 'N' WHERE IDARTICULO = '") +
                          Cod("102") +
                          QStringLiteral("'\r\n UPDATE V_MA_ARTICULOS SET TALLEDEFAULT = 'N' WHERE IDARTICULO = '") +
                          Cod("103") + QLatin1Char('\''));
    // The new letter replaces the whole former value, whether that was the list "C,B," of 101, the
    // NULL of 102 or the "R" of 103.
    for (const char *c : {"101", "102", "103"})
        EXPECT_EQ(Columna(QStringLiteral("TalleDefault"), QString::fromLatin1(c)), QStringLiteral("N")) << c;
    // The notice from the article after the confirmed one, closed at the end.
    EXPECT_EQ(aviso.llamadas, (QStringList{QStringLiteral("Inicio Asignando Datos false"),
                                           QStringLiteral("Mostrar Asignando Datos|102"),
                                           QStringLiteral("Inicio Asignando Datos false"),
                                           QStringLiteral("Mostrar Asignando Datos|103"), QStringLiteral("Cerrar")}));
}

TEST_F(AccionesMasivas, DestinoNoALaConfirmacionVuelveAPreguntarConElArticuloSiguiente)
{
    // The No leaves 101 out and discards the letter C, so the destination is asked again for 102.
    // The Yes given there also covers 103.
    ui::Script s;
    s.expectInputBox(QStringLiteral("C"))
        .expectMsgBox(vb::vbNo, QStringLiteral("poner la marca Cocina los siguients"))
        .expectInputBox(QStringLiteral("R"))
        .expectMsgBox(vb::vbYes, QStringLiteral("poner la marca Barra 2 los siguients"))
        .expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    EXPECT_EQ(acciones::RealizaAccion(tres, QStringLiteral("C"), QString(), &aviso).fin, Fin::Aplicado);
    EXPECT_EQ(Columna(QStringLiteral("TalleDefault"), QStringLiteral("101")), QStringLiteral("C,B,"));
    EXPECT_EQ(Columna(QStringLiteral("TalleDefault"), QStringLiteral("102")), QStringLiteral("R"));
    EXPECT_EQ(Columna(QStringLiteral("TalleDefault"), QStringLiteral("103")), QStringLiteral("R"));
    // The notice starts with the article after the confirmed one. Here 102 is the confirmed one,
    // so only 103 produces a call to Inicio.
    EXPECT_EQ(aviso.llamadas.count(QStringLiteral("Inicio Asignando Datos false")), 1);
}

TEST_F(AccionesMasivas, DestinoAbandonadoEnLaPreguntaDeReintentoNoCambiaNada)
{
    struct Caso {
        const char *respuesta;
        const char *pregunta;
    };
    // An empty answer and an unknown letter are refused with different questions, and a No to
    // either abandons the action for all the articles. The texts go through fromUtf8 because they
    // contain an inverted question mark.
    for (const Caso &c : {Caso{"", "Debe ingresar un valor. \u00BFReintentar?"},
                          Caso{"X", "Ingrese el Valor correcto\r\n\u00BFReintentar?"}}) {
        ui::Script s;
        s.expectInputBox(QString::fromUtf8(c.respuesta))
            .expectMsgBox(vb::vbNo, QString::fromUtf8(c.pregunta), vb::vbYesNo);
        EXPECT_EQ(acciones::RealizaAccion(tres, QStringLiteral("C"), QString(), &aviso).fin, Fin::SinCambios)
            << c.respuesta;
    }
    EXPECT_EQ(Columna(QStringLiteral("TalleDefault"), QStringLiteral("101")), QStringLiteral("C,B,"));
    // The notice is not even closed, since nothing was confirmed and it never started.
    EXPECT_TRUE(aviso.llamadas.isEmpty());
}

TEST_F(AccionesMasivas, RubroElegidoEnLaConsultaVaATodosLosArticulos)
{
    // The lookup returns the bare "7"; the batch and the table must carry it padded to four
    // characters, as categories are stored.
    EligeRubro(QStringLiteral("7"));
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    const QStringList dos{QStringLiteral("102"), QStringLiteral("O'K")};
    const auto r = acciones::RealizaAccion(dos, QStringLiteral("R"), QString(), &aviso);
    EXPECT_EQ(r.fin, Fin::Aplicado);
    // One query means the lookup was opened once for both articles. No confirmation is scripted
    // either: choosing the category is enough.
    ASSERT_EQ(consultas.size(), 1);
    EXPECT_TRUE(consultas[0].contains(QStringLiteral("V_TA_RUBROS"), Qt::CaseInsensitive)) << consultas[0].toStdString();
    // Takes the text before the first CR LF, which is the whole first statement because this batch
    // does not begin with a line break.
    EXPECT_EQ(r.lote.section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral(" UPDATE V_MA_ARTICULOS SET IDRUBRO = '   7' WHERE IDARTICULO = '") + Cod("102") +
                  QLatin1Char('\''));
    EXPECT_EQ(Columna(QStringLiteral("IdRubro"), QStringLiteral("102")), QStringLiteral("   7"));
    // A code with an apostrophe stays one literal.
    EXPECT_EQ(Columna(QStringLiteral("IdRubro"), QStringLiteral("O'K")), QStringLiteral("   7"));
}

TEST_F(AccionesMasivas, RubroConLaConsultaCanceladaNoCambiaNada)
{
    EligeRubro(QString());
    // Nothing is scripted because a cancelled lookup ends the action without any box, not even the
    // closing one.
    ui::Script s;
    EXPECT_EQ(acciones::RealizaAccion(tres, QStringLiteral("R"), QString(), &aviso).fin, Fin::SinCambios);
    EXPECT_EQ(Columna(QStringLiteral("IdRubro"), QStringLiteral("101")), QStringLiteral("   7"));
}

TEST_F(AccionesMasivas, UnaSentenciaRechazadaDevuelveElLoteEntero)
{
    // Category 5 differs from the 7 of 101 and the 8 of the others, so a change that survived the
    // rollback would show in the checks below.
    EligeRubro(QStringLiteral("5"));
    ui::Script s;
    // The expected text is only part of the prompt; the database's own message must be in the same
    // box, as checked below.
    s.expectMsgBox(vb::vbOK, QStringLiteral("No se modificó ningún artículo."), vb::vbOKOnly);
    // 101 and 102 change before 103 is refused; the rollback takes them back.
    const auto r = acciones::RealizaAccion({QStringLiteral("101"), QStringLiteral("103"), QStringLiteral("102")},
                                           QStringLiteral("R"), QString(), &aviso);
    EXPECT_EQ(r.fin, Fin::Fallido);
    ASSERT_EQ(s.msgBoxes().size(), 1u);
    EXPECT_TRUE(s.msgBoxes()[0].prompt.contains(QStringLiteral("rubro bloqueado"))) << s.msgBoxes()[0].prompt.toStdString();
    EXPECT_EQ(Columna(QStringLiteral("IdRubro"), QStringLiteral("101")), QStringLiteral("   7"));
    EXPECT_EQ(Columna(QStringLiteral("IdRubro"), QStringLiteral("102")), QStringLiteral("   8"));
    // The notice is closed on failure too, so it does not stay on screen after the error.
    EXPECT_EQ(aviso.llamadas.last(), QStringLiteral("Cerrar"));
    // The connection is usable afterwards, outside any transaction.
    s.expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
    EligeRubro(QStringLiteral("5"));
    // A null notice is accepted: the action then runs without reporting progress. Article 101 goes
    // alone, so the trigger on 103 does not fire.
    EXPECT_EQ(acciones::RealizaAccion({QStringLiteral("101")}, QStringLiteral("R"), QString(), nullptr).fin,
              Fin::Aplicado);
    EXPECT_EQ(Columna(QStringLiteral("IdRubro"), QStringLiteral("101")), QStringLiteral("   5"));
}

// As many rows as the grid can mark: every statement of the batch runs in
// the one transaction, and the last article is changed like the first.
TEST_F(AccionesMasivas, DosMilFilasMarcadasEnUnSoloLote)
{
    QStringList codigos;
    QString valores;
    for (int i = 1; i <= 2000; ++i) {
        // The letter M and 24 digits fill the 25 characters, so these codes need no padding: the
        // first is M, 23 zeros and 1.
        const QString c = QStringLiteral("M%1").arg(i, 24, 10, QLatin1Char('0')); // a code at full width
        codigos << c;
        // The rows start with category 8 and no destination, neither of which is a value counted
        // below, so each count starts from zero. The description "Masivo" keeps the fixture's own
        // articles out of it.
        valores += (valores.isEmpty() ? QString() : QStringLiteral(",")) +
                   QStringLiteral("('%1', 'Masivo', '  UD', '   8', NULL, 0)").arg(c);
    }
    gConexion->gCnn.Execute(QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, IdRubro, TalleDefault, "
                           "Suspendido) VALUES ") + valores);
    struct Caso {
        const char *accion;
        const char *columna;
        const char *valor;
    } casos[] = {{"C", "TalleDefault", "B"}, {"R", "IdRubro", "   7"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.accion);
        EligeRubro(QStringLiteral("7"));
        ui::Script s;
        // Only C asks for a letter and a confirmation, once for the 2000 articles. R takes its
        // value from the lookup set above.
        if (QLatin1String(c.accion) == QLatin1String("C"))
            s.expectInputBox(QStringLiteral("B")).expectMsgBox(vb::vbYes, QStringLiteral("Esta seguro de poner la marca Barra"));
        s.expectMsgBox(vb::vbOK, QStringLiteral("Proceso Finalizado!."));
        EXPECT_EQ(acciones::RealizaAccion(codigos, QLatin1String(c.accion), QStringLiteral("1"), &aviso).fin,
                  Fin::Aplicado);
        // Counting the rows that hold the new value proves that none of the 2000 was skipped,
        // without reading them one by one.
        EXPECT_EQ(Dato(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE Descripcion = 'Masivo' AND %1 = '%2'")
                           .arg(QLatin1String(c.columna), QLatin1String(c.valor)))
                      .toLongLong(),
                  2000);
    }
}
