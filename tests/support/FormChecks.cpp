/*
 * Measures a window's widgets and returns what it finds as lines of text, an empty list meaning
 * nothing to report. Recortes compares the text of each widget, in its own font and style, with
 * the room it has, and Solapes compares the rectangles of siblings in pairs. Both take their
 * widgets through the same filter, Propio, and only read them, so the geometry must be final
 * before they are called. Foto is separate and saves a picture when a folder is set in the
 * environment.
 */
#include "tests/support/FormChecks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace formchecks {

// Leaves out the parts Qt builds inside its own widgets, such as a scroll area's viewport or a
// combo box's editor, and unnamed ones, which a message could not identify. isVisibleTo also works
// on a window not shown yet. Callers use parentWidget() unchecked because a widget that passes has
// one.
static bool Propio(const QWidget *w, const QWidget &ventana)
{
    const QString n = w->objectName();
    return !n.isEmpty() && !n.startsWith(QLatin1String("qt_")) && w->isVisibleTo(&ventana) && w->parentWidget()
           && !w->parentWidget()->inherits("QAbstractScrollArea") && !w->parentWidget()->inherits("QComboBox")
           && !w->parentWidget()->inherits("QStatusBar");
}

// Controls drawn cut or with glyphs their font lacks.
QStringList Recortes(const QWidget &ventana, const QStringList &desplazables)
{
    QStringList out;
    // Keyed by the message, so one missing family gives a single line with all its controls
    // instead of one line per control.
    QMap<QString, QStringList> sustituidas;
    for (const QWidget *w : ventana.findChildren<QWidget *>()) {
        if (!Propio(w, ventana))
            continue;
        const QString n = w->objectName();
        // Geometry is in the parent's coordinates, the same as the parent's rect. Parents named in
        // desplazables may hold children beyond their edge.
        if (!desplazables.contains(w->parentWidget()->objectName()) && !w->parentWidget()->rect().contains(w->geometry()))
            out << n + QStringLiteral(" outside ") + w->parentWidget()->objectName();
        const QFontMetrics fm(w->font());
        // A family the machine lacks is drawn in another one, wider or taller
        // than the form was laid out for.
        const QString pedida = w->font().family(), usada = QFontInfo(w->font()).family();
        if (usada.compare(pedida, Qt::CaseInsensitive) != 0)
            sustituidas[QStringLiteral("drawn in \"%1\", not their font \"%2\": ").arg(usada, pedida)] << n;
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
            // The height of 10000 lets wrapped text grow freely, so r is the room it needs: three
            // lines of 15 give 45, reported as clipped in a label 40 high.
            const QRect r = fm.boundingRect(QRect(0, 0, c.width(), 10000), banderas, t);
            if (r.width() > c.width() || r.height() > c.height())
                out << n + QStringLiteral(" caption clipped (%1x%2 in %3x%4)").arg(r.width()).arg(r.height()).arg(c.width()).arg(c.height());
        } else if (auto *c = qobject_cast<const QCheckBox *>(w)) {
            const int ind = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
            const int sep = w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
            glifos(c->text());
            // The & marks a shortcut and is not drawn, so it is not measured; text() returns a
            // copy, and the control keeps its own. With an indicator of 13, spacing of 6 and a
            // text of 80, a box needs 99 pixels.
            if (ind + sep + fm.horizontalAdvance(c->text().remove(QLatin1Char('&'))) > c->width()
                || std::max(ind, fm.height()) > c->height())
                out << n + QStringLiteral(" caption clipped");
        } else if (auto *b = qobject_cast<const QPushButton *>(w)) {
            glifos(b->text());
            // Frame on both sides plus 4 pixels: with a frame of 2, a text of 60 needs a button 68
            // wide.
            if (fm.horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 2 * marco + 4 > b->width()
                || fm.height() + 2 > b->height())
                out << n + QStringLiteral(" caption clipped");
        } else if (auto *t = qobject_cast<const QToolButton *>(w)) {
            // An icon-only button with an icon does not draw its text, so missing glyphs do not
            // matter there. Without an icon the text is drawn whatever the style.
            if (t->toolButtonStyle() != Qt::ToolButtonIconOnly || t->icon().isNull())
                glifos(t->text());
            if (t->icon().isNull() && !t->text().isEmpty() && fm.horizontalAdvance(t->text()) > t->width())
                out << n + QStringLiteral(" caption clipped");
        } else if (auto *e = qobject_cast<const QLineEdit *>(w)) {
            // Only the height is checked, because a line edit scrolls its text sideways.
            if (fm.height() + (e->hasFrame() ? 2 * marco : 0) > e->height())
                out << n + QStringLiteral(" text clipped");
        } else if (auto *cb = qobject_cast<const QComboBox *>(w)) {
            // Filled by hand because QComboBox's own initStyleOption is protected. The style needs
            // it to work out the edit field, which is smaller than the whole box.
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
    // Font substitutions go to the front of the list, since they can be the cause of the clippings
    // that follow.
    for (auto i = sustituidas.cbegin(); i != sustituidas.cend(); ++i)
        out.prepend(i.key() + i.value().join(QLatin1Char(',')));
    return out;
}

// Siblings over each other, leaving out the pairs the design stacks.
QStringList Solapes(const QWidget &ventana, const QList<QPair<QString, QString>> &disenados)
{
    QStringList out;
    const QList<QWidget *> todos = ventana.findChildren<QWidget *>();
    // Starting j after i takes each pair once and no widget against itself.
    for (qsizetype i = 0; i < todos.size(); ++i)
        for (qsizetype j = i + 1; j < todos.size(); ++j) {
            const QWidget *a = todos[i], *b = todos[j];
            // Rectangles are comparable only within one parent, whose coordinates they use.
            if (a->parentWidget() != b->parentWidget() || !Propio(a, ventana) || !Propio(b, ventana))
                continue;
            const QRect x = a->geometry().intersected(b->geometry());
            // An overlap of one pixel passes, so borders may be shared: a box 100 wide at x 0 and
            // a neighbour at x 99 are accepted, but at x 98 they are reported.
            if (x.width() <= 1 || x.height() <= 1)
                continue;
            // The designed pairs match in either order, so the caller need not know which widget
            // was created first.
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
    // Pending layout and paint events are handled first, so that the picture shows the window's
    // current state.
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(dir).filePath(nombre + QStringLiteral(".png"))));
}

} // namespace formchecks
