// The quick-entry form's controls as built and as loaded, against a text
// kept beside this test: every control's name, class, place, caption,
// font, visibility, enabled state and stacking, and the tab order. Any
// change to how the form is built shows here as a changed line.
// QV_ESCRIBE_DISPOSICION=1 writes the text anew (after a wanted change).
#include "BaseFrmArtAlta.h"

#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// Walks from the control up to the form, prepending one "/name#index" step per level, so the form
// itself gives an empty path. The index is the place in the parent's children list, which also
// counts layouts and other non-widget objects. It tells apart controls with equal names, and it
// changes when a control is raised or lowered, which is how stacking gets into the text.
QString Ruta(const QWidget &w, const QWidget &raiz)
{
    QString r;
    for (const QWidget *x = &w; x && x != &raiz; x = x->parentWidget()) {
        const QObject *p = x->parent();
        const int orden = p ? int(p->children().indexOf(const_cast<QWidget *>(x))) : 0;
        r.prepend(QStringLiteral("/%1#%2").arg(x->objectName()).arg(orden));
    }
    return r;
}

QString Rect(const QRect &g) { return QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()); }

// Builds one text line for a control, adding the fields of each type it can be cast to. The casts
// are not exclusive: a QLabel is also a QFrame, so it gets its text fields and then its frame
// shape.
QString Linea(const QWidget &w, const QWidget &raiz)
{
    QStringList c{Ruta(w, raiz), QString::fromLatin1(w.metaObject()->className()), Rect(w.geometry())};
    QList<QByteArray> dinamicas = w.dynamicPropertyNames();
    // Sorted so that the order in which the form set its properties does not alter the line.
    std::sort(dinamicas.begin(), dinamicas.end());
    for (const QByteArray &n : dinamicas)
        c << QStringLiteral("%1=%2").arg(QString::fromLatin1(n), w.property(n).toString());
    if (auto *l = qobject_cast<const QLabel *>(&w))
        c << QStringLiteral("text=") + l->text() << QStringLiteral("align=%1").arg(int(l->alignment()))
          << QStringLiteral("wrap=%1").arg(l->wordWrap());
    if (auto *f = qobject_cast<const QFrame *>(&w))
        c << QStringLiteral("frame=%1").arg(int(f->frameShape()));
    if (auto *t = qobject_cast<const QLineEdit *>(&w))
        c << QStringLiteral("text=") + t->text() << QStringLiteral("max=%1").arg(t->maxLength())
          << QStringLiteral("align=%1").arg(int(t->alignment()));
    if (auto *b = qobject_cast<const QAbstractButton *>(&w))
        c << QStringLiteral("text=") + b->text() << QStringLiteral("checked=%1").arg(b->isChecked());
    // isHidden reports the control's own hidden flag, whereas isVisible would be false for all of
    // them while the form itself is not shown.
    c << QStringLiteral("hidden=%1").arg(w.isHidden()) << QStringLiteral("enabled=%1").arg(w.isEnabled())
      << QStringLiteral("focus=%1").arg(int(w.focusPolicy())) << QStringLiteral("fill=%1").arg(w.autoFillBackground());
    if (!w.toolTip().isEmpty())
        c << QStringLiteral("tip=") + w.toolTip();
    if (!w.styleSheet().isEmpty())
        c << QStringLiteral("style=") + w.styleSheet();
    // Only a font set on the control is written; an inherited one would repeat the parent's in
    // line after line. The palette below follows the same rule.
    if (w.testAttribute(Qt::WA_SetFont))
        c << QStringLiteral("font=") + w.font().toString();
    if (w.testAttribute(Qt::WA_SetPalette))
        c << QStringLiteral("window=") + w.palette().color(QPalette::Window).name();
    return c.join(QStringLiteral(" | "));
}

// The form, every control under it (sorted), then the tab order.
QString Disposicion(QWidget &f)
{
    QStringList lineas;
    for (const QWidget *w : f.findChildren<QWidget *>())
        lineas << Linea(*w, f);
    // Sorted before the form's own line is prepended and the tab lines are appended, so those keep
    // their places at the top and the bottom.
    lineas.sort();
    lineas.prepend(QStringLiteral("form | %1 | %2 | flags=%3 | min=%4x%5 | max=%6x%7 | fill=%8 | window=%9")
                       .arg(f.windowTitle(), Rect(QRect(QPoint(), f.size())))
                       .arg(int(f.windowFlags()))
                       .arg(f.minimumWidth())
                       .arg(f.minimumHeight())
                       .arg(f.maximumWidth())
                       .arg(f.maximumHeight())
                       .arg(f.autoFillBackground())
                       .arg(f.palette().color(QPalette::Window).name()));
    int n = 0;
    // The focus chain is a ring, so coming back to the form ends the walk. Controls that do not
    // accept Tab are passed over without using up a number.
    for (QWidget *w = f.nextInFocusChain(); w && w != &f; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            lineas << QStringLiteral("tab %1 %2").arg(++n, 2, 10, QLatin1Char('0')).arg(Ruta(*w, f));
    return lineas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

class DisposicionAltaRapida : public BaseFrmArtAlta {};

TEST_F(DisposicionAltaRapida, BuiltAndLoadedFormMatchesItsKeptLayout)
{
    FrmArtAlta &f = FrmArtAlta::Instancia();
    // The first text must be taken before anything loads the form, or both halves would describe
    // the loaded state.
    ASSERT_FALSE(f.Cargado());
    QString texto = QStringLiteral("== built\n") + Disposicion(f);
    f.PonerCodigo();
    ASSERT_TRUE(f.Cargado());
    texto += QStringLiteral("== loaded\n") + Disposicion(f);

    const QString ruta = testenv::TempHome::sourceDir() + QStringLiteral("/tests/quickentry/FrmArtAlta.disposicion.txt");
    QFile archivo(ruta);
    // Any value counts, even an empty one or 0. This run rewrites the text and returns before the
    // comparison, so it passes whatever the layout is.
    if (qEnvironmentVariableIsSet("QV_ESCRIBE_DISPOSICION")) {
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        archivo.write(texto.toUtf8());
        return;
    }
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly)) << ruta.toStdString();
    const QStringList esperado = QString::fromUtf8(archivo.readAll()).split(QLatin1Char('\n'));
    const QStringList obtenido = texto.split(QLatin1Char('\n'));
    // Line by line, so a failure names what moved.
    for (qsizetype i = 0; i < std::max(esperado.size(), obtenido.size()); ++i) {
        // value() gives an empty string past the end, so a missing or extra line at the end shows
        // as a difference instead of an index out of range.
        const QString e = esperado.value(i), o = obtenido.value(i);
        EXPECT_EQ(o.toStdString(), e.toStdString()) << "line " << i + 1;
        // One inserted line shifts all that follow it, so only the first difference is reported.
        if (o != e)
            break;
    }
}

} // namespace
