#pragma once
// The link to the database broken at each statement of a read road in
// turn (a form's opening, a lookup), the operator answering every error
// report with Retry, Ignore or Abort: what the road then shows is what a
// clean read shows, or the operator was told; and what the operator does
// next (a save) stores what a clean read would have let it store, or
// nothing.
#include "tests/support/TablaFallos.h"

#include <optional>

// An operator who answers every error report with one answer (Retry,
// Ignore or Abort), and the other boxes as Respondedor does.
// The answer's caption, for the tables' messages.
inline const char *NombreRespuesta(int r)
{
    return r == vb::vbRetry ? "Reintentar" : r == vb::vbIgnore ? "Omitir" : "Anular";
}

class RespondedorFijo : public testenv::Respondedor {
public:
    explicit RespondedorFijo(int respuesta) : respuesta_(respuesta) {}
    // A road that asks again and again (a Retry that cannot succeed) is
    // answered Abort from the 50th box on and marked.
    bool sinFin = false;
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        const int r = Respondedor::msgBox(prompt, style, title);
        const int botones = style & vb::vbButtonsMask;
        if (cajas.size() >= 50) {
            sinFin = true;
            return botones == vb::vbAbortRetryIgnore ? int(vb::vbAbort) : r;
        }
        if (botones == vb::vbAbortRetryIgnore)
            return respuesta_;
        if (botones == vb::vbRetryCancel)
            return respuesta_ == vb::vbRetry ? int(vb::vbRetry) : int(vb::vbCancel);
        return r;
    }

private:
    int respuesta_;
};

template <class Base>
class TablaLecturasEn : public TablaConFallosEn<Base> {
protected:
    // A read road: lee is what is counted; muestra what the operator sees
    // after it; sigue (optional) what the operator does next, returning
    // true when it reported success; cierra closes what the road opened;
    // antes (optional) what it shows before the read, where it already
    // shows something (looking must not load what lee is to load).
    struct Camino {
        std::function<void()> lee;
        std::function<QString()> muestra;
        std::function<bool()> sigue;
        std::function<void()> cierra;
        std::function<QString()> antes;
    };
    // Closes the road however the run ends.
    struct Cierre {
        const Camino &c;
        bool hecho = false;
        void Ahora()
        {
            if (!hecho && c.cierra)
                c.cierra();
            hecho = true;
        }
        ~Cierre() { Ahora(); }
    };
    using Apertura = std::function<Camino(testenv::Respondedor &)>;

    // The lines of muestra (one "name=value" each) that a clean read
    // changes but this one left as they were before it, with a value.
    static QString Rancias(const QString &previa, const QString &limpia, const QString &leida)
    {
        const QStringList p = previa.split(QLatin1Char('\n')), l = limpia.split(QLatin1Char('\n')),
                          v = leida.split(QLatin1Char('\n'));
        QString out;
        for (qsizetype i = 0; i < qMin(qMin(p.size(), l.size()), v.size()); ++i) {
            const QString valor = v[i].section(QLatin1Char('='), 1).remove(QStringLiteral(" (off)")).trimmed();
            if (p[i] != l[i] && v[i] == p[i] && !valor.isEmpty() && valor != QLatin1String("0") &&
                valor != QLatin1String("..."))
                out += v[i] + QStringLiteral(" (clean read: ") + l[i] + QStringLiteral(")\n");
        }
        return out;
    }

    // roto: how many statements in a row the link stays broken from the
    // nth on (reconnections too), restored once the read has run.
    void Lecturas(const char *camino, const Apertura &abre, int roto = 1)
    {
        // Nothing saved: what the road writes of itself (a setting's
        // default, the form's layout) with a clean read and no save.
        QString antes;
        {
            this->Restaura();
            testenv::Respondedor r;
            const Camino c = abre(r);
            Cierre cierre{c};
            c.lee();
            cierre.Ahora();
            antes = this->Huella();
        }
        this->Restaura();
        int total = 0;
        QString vista;
        {
            testenv::Respondedor r;
            const Camino c = abre(r);
            Cierre cierre{c};
            const int desde = ado::fault::ExecuteCalls();
            c.lee();
            total = ado::fault::ExecuteCalls() - desde;
            vista = c.muestra();
            ASSERT_TRUE(r.cajas.empty()) << camino << ": " << r.Titulos().toStdString();
            if (c.sigue) {
                ASSERT_TRUE(c.sigue()) << camino << ": " << r.Titulos().toStdString();
            }
        }
        const QString entera = this->Huella();
        ASSERT_GT(total, 0) << camino;
        for (const int respuesta : {int(vb::vbRetry), int(vb::vbIgnore), int(vb::vbAbort)}) {
            // A link that stays down cannot be retried to an answer.
            if (roto > 1 && respuesta == vb::vbRetry)
                continue;
            for (int n = 1; n <= total; ++n) {
                this->Restaura();
                RespondedorFijo r(respuesta);
                const std::string donde =
                    std::string(camino) + " " + NombreRespuesta(respuesta) + " N=" + std::to_string(n) + "/" +
                    std::to_string(total);
                const Camino c = abre(r);
                Cierre cierre{c};
                const QString previa = c.antes ? c.antes() : QString();
                if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                    std::cout << donde << " ..." << std::endl;
                ado::fault::BreakLinkAtExecute(n, roto);
                try {
                    c.lee();
                } catch (const ui::ProgramEnded &) {
                    ADD_FAILURE() << donde << ": the program ended: " << r.Titulos().toStdString();
                    if (roto > 1)
                        ado::fault::Reset();
                    continue;
                }
                if (roto > 1)
                    ado::fault::Reset();
                EXPECT_FALSE(r.sinFin) << donde << ": asks again and again: " << r.cajas.front().titulo.toStdString();
                const size_t avisos = r.cajas.size();
                const QString v = c.muestra();
                // A read given up before it changed anything leaves what was
                // shown whole (told below; the save after it is checked).
                const QString rancio = v == previa ? QString() : Rancias(previa, vista, v);
                EXPECT_TRUE(rancio.isEmpty()) << donde << ": still shows what it showed before the read:\n"
                                              << rancio.toStdString() << r.Titulos().toStdString();
                // What differs from the clean read was told.
                if (v != vista) {
                    EXPECT_GT(avisos, 0u) << donde << ": shows other values untold\nfound:\n"
                                          << v.toStdString() << "\nexpected:\n" << vista.toStdString();
                }
                if (!c.sigue)
                    continue;
                bool exito = false;
                try {
                    exito = c.sigue();
                } catch (const ui::ProgramEnded &) {
                    ADD_FAILURE() << donde << ": the program ended after the read";
                }
                cierre.Ahora();
                const QString h = this->Huella();
                if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS") && v != vista) {
                    const QStringList a = v.split(QLatin1Char('\n')), b = vista.split(QLatin1Char('\n'));
                    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
                        if (a[i] != b[i])
                            std::cout << "   " << a[i].toStdString() << "  (clean: " << b[i].toStdString() << ")\n";
                }
                if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                    for (const auto &caja : r.cajas)
                        std::cout << "   [" << caja.titulo.trimmed().toStdString() << "] "
                                  << caja.texto.simplified().left(100).toStdString() << "\n";
                if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                    std::cout << donde << " | " << (h == entera ? "entera" : h == antes ? "nada" : "OTRA") << " | "
                              << (exito ? "exito" : "fallo") << " | " << (v == vista ? "igual" : "distinta") << " | "
                              << r.Titulos().toStdString() << "\n";
                if (exito) {
                    EXPECT_TRUE(h == entera) << donde << ": the save after the read stored other values: "
                                             << r.Titulos().toStdString() << TablaConFallosEn<Base>::Diferencia(h, entera);
                } else {
                    EXPECT_TRUE(h == antes) << donde << ": the refused save stored: " << r.Titulos().toStdString()
                                            << TablaConFallosEn<Base>::Diferencia(h, antes);
                    EXPECT_FALSE(r.cajas.empty()) << donde << ": refused untold";
                }
                // Retried to the end, the read showed all of it: nothing to refuse.
                if (respuesta == vb::vbRetry && v == vista) {
                    EXPECT_TRUE(exito) << donde << ": a read retried to success still refuses the save: "
                                       << r.Titulos().toStdString();
                }
            }
        }
    }
};
