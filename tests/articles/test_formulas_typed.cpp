// Any text typed into a price box is evaluated to an end: a number, the
// text as typed, or a run-time error for the caller to report; never a
// crash, a hang or a half-computed text.
#include "articles/FormulasTexto.h"
#include "articles/cFormulas.h"
#include "platform/vb/ErrorVB.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

QString randomText(QRandomGenerator &rng, const QString &alphabet, int maxLength)
{
    const int n = int(rng.bounded(maxLength + 1));
    QString s;
    for (int i = 0; i < n; ++i)
        s += alphabet[int(rng.bounded(int(alphabet.size())))];
    return s;
}

TEST(FormulasTyped, PriceBoxTextsGiveANumberOrComeBackAsTyped)
{
    const QString keys = QStringLiteral("0123456789.,+-*/\\%^() E");
    QRandomGenerator rng(20240607);
    cFormulas f;
    for (int i = 0; i < 20000; ++i) {
        const QString text = randomText(rng, keys, 40);
        try {
            const QString r = f.Calcular(text);
            EXPECT_TRUE(r.isEmpty() || r == text.trimmed() || formulas::EsNumerico(r))
                << text.toStdString() << " -> " << r.toStdString();
        } catch (const vb::ErrorVB &) {
            // Overflow and the like are the caller's to report.
        }
    }
}

TEST(FormulasTyped, FormulaTextsEnd)
{
    const QString keys = QStringLiteral("0123456789.,+-*/\\%^() E\"=:@xSumMaxIntHexBin(),Pi;'");
    QRandomGenerator rng(7);
    for (int i = 0; i < 5000; ++i) {
        const QString text = randomText(rng, keys, 40);
        cFormulas f;
        try {
            f.Formula(text);
            f.Formula(text); // again, with the variables it assigned
        } catch (const vb::ErrorVB &) {
        }
    }
}

} // namespace
