// The main window as the operator sees it, offscreen on a fixture database,
// at the two usual screen sizes and after a price list is chosen: captions
// and values inside their controls in their fonts, no control outside its
// parent or over another, the status panels from the left edge. With
// QV_SCREENSHOT_DIR set each state is saved as a PNG.
#include "tests/articles/test_frmeditart_base.h"

#include "articles/forms/FrmEditArt.h"
#include "articles/forms/FrmEditArticulos.h"
#include "grid/forms/QvDbGrid.h"
#include "lookup/Lib_ClsCons3.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/StatusBar.h"
#include "platform/util/UtilTexto.h"
#include "startup/InicioAplicacion.h"
#include "startup/ValoresInicio.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/InicioFormularios.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

namespace {

bool Propio(const QWidget *w, const QWidget &ventana)
{
    const QString n = w->objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_")) && w->isVisibleTo(&ventana) && w->parentWidget()
           && !w->parentWidget()->inherits("QAbstractScrollArea") && !w->parentWidget()->inherits("QComboBox")
           && !w->parentWidget()->inherits("QStatusBar");
}

// Controls drawn cut or with glyphs their font lacks.
QStringList Recortes(const QWidget &ventana)
{
    QStringList out;
    for (const QWidget *w : ventana.findChildren<QWidget *>()) {
        if (!Propio(w, ventana))
            continue;
        const QString n = w->objectName();
        if (!w->parentWidget()->rect().contains(w->geometry()))
            out << n + QStringLiteral(" outside ") + w->parentWidget()->objectName();
        const QFontMetrics fm(w->font());
        const int marco = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        auto glifos = [&](const QString &t) {
            for (const QChar c : t)
                if (!c.isSpace() && !fm.inFont(c))
                    out << n + QStringLiteral(" has no glyph for U+") + QString::number(c.unicode(), 16);
        };
        if (auto *l = qobject_cast<const QLabel *>(w); l && !l->text().isEmpty()) {
            glifos(l->text());
            // Drawn as the labels draw themselves: wrapped when they wrap, the
            // page caption with single blanks and wrapped.
            const bool pagina = n == QLatin1String("lblPaginas");
            const QString t = pagina ? l->text().simplified() : l->text();
            const int banderas = (l->wordWrap() || pagina) ? Qt::TextWordWrap : 0;
            const QRect c = l->contentsRect();
            const QRect r = fm.boundingRect(QRect(0, 0, c.width(), 10000), banderas, t);
            if (r.width() > c.width() || r.height() > c.height())
                out << n + QStringLiteral(" caption clipped (%1x%2 in %3x%4)").arg(r.width()).arg(r.height()).arg(c.width()).arg(c.height());
        } else if (auto *b = qobject_cast<const QPushButton *>(w)) {
            glifos(b->text());
            if (fm.horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 2 * marco + 4 > b->width()
                || fm.height() + 2 > b->height())
                out << n + QStringLiteral(" caption clipped");
        } else if (auto *t = qobject_cast<const QToolButton *>(w)) {
            if (t->toolButtonStyle() != Qt::ToolButtonIconOnly || t->icon().isNull())
                glifos(t->text());
            if (t->icon().isNull() && !t->text().isEmpty() && fm.horizontalAdvance(t->text()) > t->width())
                out << n + QStringLiteral(" caption clipped");
        } else if (auto *e = qobject_cast<const QLineEdit *>(w)) {
            if (fm.height() + (e->hasFrame() ? 2 * marco : 0) > e->height())
                out << n + QStringLiteral(" text clipped");
        } else if (auto *cb = qobject_cast<const QComboBox *>(w)) {
            QStyleOptionComboBox o;
            o.initFrom(cb);
            o.editable = cb->isEditable();
            o.rect = cb->rect();
            const QRect campo = cb->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, cb);
            if (fm.height() > campo.height())
                out << n + QStringLiteral(" text clipped");
            // An editable box shows its value in the field beside the arrow.
            if (cb->isEditable())
                for (int i = 0; i < cb->count(); ++i)
                    if (fm.horizontalAdvance(cb->itemText(i)) + 4 > campo.width())
                        out << n + QStringLiteral(" value clipped: ") + cb->itemText(i);
        }
    }
    return out;
}

// Siblings over each other, leaving out the pairs the design stacks.
QStringList Solapes(const QWidget &ventana, const QList<QPair<QString, QString>> &disenados)
{
    QStringList out;
    const QList<QWidget *> todos = ventana.findChildren<QWidget *>();
    for (qsizetype i = 0; i < todos.size(); ++i)
        for (qsizetype j = i + 1; j < todos.size(); ++j) {
            const QWidget *a = todos[i], *b = todos[j];
            if (a->parentWidget() != b->parentWidget() || !Propio(a, ventana) || !Propio(b, ventana))
                continue;
            const QRect x = a->geometry().intersected(b->geometry());
            if (x.width() <= 1 || x.height() <= 1)
                continue;
            bool previsto = false;
            for (const auto &p : disenados)
                previsto = previsto || (p.first == a->objectName() && p.second == b->objectName())
                           || (p.first == b->objectName() && p.second == a->objectName());
            if (!previsto)
                out << a->objectName() + QStringLiteral(" covers ") + b->objectName();
        }
    return out;
}

void Foto(QWidget &w, const QString &nombre)
{
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(nombre + QStringLiteral(".png"))));
}

class VentanaVisible : public BaseArticulos {
protected:
    QString FixtureArticulos() const override
    {
        return QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Administrador) VALUES ('ANA', 'kt412vx', 1);\n");
    }

    void SetUp() override
    {
        BaseArticulos::SetUp();
        gConexion->gCnn.Execute(QStringLiteral("UPDATE TA_USUARIOS SET Password = '") +
                                util::UtilTexto::CifrarTexto(QStringLiteral("Secreta")) +
                                QStringLiteral("' WHERE NOMBRE = 'ANA'"));
        ado::EmbeddedOptions o;
        ado::CreateEmbeddedDatabase(
            ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("RX_BALDOSINERAS")),
            ado::EmbeddedKind::Statistics, o);
        data::LiberaInstancias();
        startup::ReiniciaValoresInicio();
        startup::ReiniciaInicio();
        startup::InstalaInicioFormularios();
        startup::EstablecePreparacionConsultas(
            {[this](const QString &) { return home.file(QStringLiteral("data/consultas.tvl")); }, [] {}});
        startup::EstableceLineaDeComandos(QStringLiteral(
            " ; @server=local; @dbname=PRUEBA; @usuario=ANA; @Password=Secreta; @ParametroAdicional=; QVKT5 ; "
            "@UsuarioLogeado = ANA; @Caja=1;"));
        // The program's own view scripts, batch by batch on the main connection.
        FrmEditArticulos::EstableceEjecutorScript([](const QString &ruta) {
            QFile f(testenv::TempHome::sourceDir() + QStringLiteral("/sql/scripts/") + ruta.section(QLatin1Char('/'), -1));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
            const QString texto = QString::fromLatin1(f.readAll());
            for (const QString &lote : texto.split(QRegularExpression(QStringLiteral("\\r?\\n\\s*GO\\s*(\\r?\\n|$)"))))
                if (!lote.trimmed().isEmpty())
                    gConexion->EjecutaConsultaSQL(lote);
        });
    }

    void TearDown() override
    {
        if (FrmEditArt::Existe())
            FrmEditArt::Instancia().Unload();
        FrmEditArticulos::Libera();
        FrmEditArticulos::EstableceEjecutorScript({});
        gClsCons3.Libera();
        gCartel.CartelCerrar();
        startup::ReiniciaInicio();
        startup::ReiniciaValoresInicio();
        QCoreApplication::processEvents();
        BaseArticulos::TearDown();
    }

    static void Revisa(FrmEditArticulos &w, const QString &que)
    {
        QApplication::processEvents();
        Foto(w, QStringLiteral("FrmEditArticulos_") + que);
        QWidget &centro = *w.centralWidget();
        EXPECT_EQ(Recortes(centro).join(QStringLiteral("; ")).toStdString(), "") << que.toStdString();
        // The grid control's designed stacks: the white box behind the page
        // caption, the progress bar on its status bar.
        const QList<QPair<QString, QString>> apilados = {{QStringLiteral("Shape1"), QStringLiteral("lblPaginas")},
                                                         {QStringLiteral("StatusBar1"), QStringLiteral("Pbar")},
                                                         {QStringLiteral("StatusBar1"), QStringLiteral("CmdCancel")}};
        EXPECT_EQ(Solapes(centro, apilados).join(QStringLiteral("; ")).toStdString(), "") << que.toStdString();
        // The grid control ends above the status bar, inside the window.
        EXPECT_LE(w.QvDbGrid1->geometry().bottom(), centro.height()) << que.toStdString();
        EXPECT_LE(w.QvDbGrid1->geometry().right(), centro.width()) << que.toStdString();
        // The panels run from the left edge; the message panel takes the rest.
        int izquierda = w.width(), derecha = 0;
        for (const QLabel *panel : w.sbStatusBar->findChildren<QLabel *>()) {
            izquierda = std::min(izquierda, panel->x());
            derecha = std::max(derecha, panel->geometry().right());
        }
        EXPECT_LE(izquierda, 8) << que.toStdString();
        EXPECT_GE(derecha, w.sbStatusBar->width() - 8) << que.toStdString();
        EXPECT_EQ(w.sbStatusBar->Panels(1).Key(), QStringLiteral("VERSION"));
        EXPECT_EQ(w.sbStatusBar->Panels(6).Key(), QStringLiteral("MENSAJE"));
    }
};

TEST_F(VentanaVisible, FitsAtBothScreenSizesAndAfterChoosingAList)
{
    ui::Script s;
    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    w.setWindowState(Qt::WindowNoState);
    w.show();
    s.verify();
    // The long caption takes two lines inside its label.
    EXPECT_GT(w.Label1->heightForWidth(w.Label1->width()), w.Label1->fontMetrics().height());
    for (const QSize tam : {QSize(1024, 768), QSize(1280, 800)}) {
        w.resize(tam);
        Revisa(w, QStringLiteral("%1x%2").arg(tam.width()).arg(tam.height()));
    }
    ASSERT_GT(w.CmbListas->count(), 0);
    w.CmbListas->setCurrentIndex(0);
    w.CmbListas_Click();
    s.verify();
    EXPECT_GT(w.QvDbGrid1->MsFlexGrid->Rows(), 1);
    Revisa(w, QStringLiteral("lista"));
}

} // namespace
