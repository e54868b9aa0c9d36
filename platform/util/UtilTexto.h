#pragma once
// The text object of the suite's utility library. One program-wide object;
// its operations keep no state, so they are static and may be called either
// as util::UtilTexto::X(...) or through an instance.
//
// Numbers typed by operators are read by one rule (TextoANumero,
// TextoAMoneda, TextoAEntero, EsNumero): blanks around and a leading
// currency symbol are ignored; "." and "," are both accepted as the
// decimal separator: when both occur the last one is the decimal
// separator and the other groups thousands; when only the thousands
// separator of the regional settings occurs, and only between groups of
// three digits ("1,234", "1,234,567" under "," thousands; a first group of
// one to three digits not starting with 0), it groups thousands; otherwise
// one that occurs once is the decimal separator and one that occurs several
// times groups thousands. So "1,5", "1.5", "1.234,5" and "1,234.5" all read
// as intended whatever the settings, and "1,234" is 1234 under "," thousands
// (1.234 under "." thousands). A text that is not a number reads as 0.
#include "platform/vb/Moneda.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <type_traits>
#include <utility>
#include <vector>

namespace util {

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
} // namespace detail

class UtilTexto {
public:
    // A field's value with Null as an empty text; anything with Value()
    // (a recordset field, or a pointer to one) or a plain QVariant.
    static QVariant ValorCampo(const QVariant &value);
    template <class F>
        requires requires(const F &f) { f.Value(); }
    static QVariant ValorCampo(const F &field)
    {
        return ValorCampo(QVariant(field.Value()));
    }
    template <class F>
        requires requires(const F &f) { f->Value(); }
    static QVariant ValorCampo(const F &field)
    {
        return field ? ValorCampo(QVariant(field->Value())) : QVariant(QString());
    }
    // ValorCampo as the text a list or a box shows: a double as CStr writes
    // it (400000, not the shortest form 4e+05).
    static QString TextoValor(const QVariant &value);
    template <class F>
        requires requires(const F &f) { f.Value(); }
    static QString TextoValor(const F &field)
    {
        return TextoValor(QVariant(field.Value()));
    }

    // Money of a typed number; 0 for a blank text or one that is not a
    // number; error 6 beyond the range of money.
    static vb::Moneda TextoAMoneda(const QString &text);
    static double TextoANumero(const QString &text);
    // A 32-bit whole number, rounded half to even; error 6 beyond 32 bits.
    static int TextoAEntero(const QString &text);
    static bool EsNumero(const QString &text);

    // The text right-aligned to the width with leading blanks (after
    // trimming it); a text longer than the width comes back trimmed and
    // whole rather than cut, so it can never match a different code.
    static QString AlinearDerecha(const QString &text, int width = 25);
    // The text without any of the given characters (each item of quitar is
    // removed wherever it occurs).
    static QString ParteTexto(const QString &text, const QStringList &quitar);
    template <class... S>
        requires(sizeof...(S) > 0 && (std::is_convertible_v<const S &, QString> && ...))
    static QString ParteTexto(const QString &text, const S &...quitar)
    {
        return ParteTexto(text, QStringList{QString(quitar)...});
    }
    // Words separated by blanks (runs of blanks count once).
    static int CuentaPalabras(const QString &text);
    // At most n characters from the left (nothing for n <= 0).
    static QString CortaTexto(const QString &text, int n);
    // The folder with exactly one trailing separator ("/" here; any
    // trailing "/" or "\" is replaced).
    static QString BarraFinal(const QString &folder);
    // Every occurrence of buscar replaced (letter case respected).
    static QString ReemplazaTexto(const QString &text, const QString &buscar, const QString &poner);
    // Every occurrence of buscar replaced, letter case ignored.
    static QString SustituyeTexto(const QString &text, const QString &buscar, const QString &poner);
    // The text without trailing blanks.
    static QString LimpiaTexto(const QString &text);
    // Whether the text equals one of the list's texts, letter case ignored.
    static bool EstaEnLista(const QString &text, const QStringList &lista);
    template <class... S>
        requires(sizeof...(S) > 0 && (std::is_convertible_v<const S &, QString> && ...))
    static bool EstaEnLista(const QString &text, const S &...lista)
    {
        return EstaEnLista(text, QStringList{QString(lista)...});
    }
    // Whether the argument is a control array (forms keep those as vectors).
    template <class T>
    static constexpr bool EsMatrizDeControles(const T &)
    {
        return detail::IsVector<std::remove_cvref_t<T>>::value;
    }
    // The regional decimal separator.
    static QString SeparadorDecimal();

    // Date picker: asks for a date, offering the text's date (today when it
    // holds none), and leaves the chosen date in the text as a short date
    // ("dd/mm/yyyy" under the regional settings). A cancelled or invalid
    // answer leaves the text as it was.
    static void ElegirFecha(QString &fecha);

    // The hourglass pointer on (true) or off (false): error handlers turn
    // it off before they show anything.
    static void Ocupado(bool activo);

    // Stored passwords (the cipher of util/Cipher.h); a text that does not
    // decipher gives an empty text.
    static QString CifrarTexto(const QString &plain);
    static QString DescifrarTexto(const QString &enciphered);
};

} // namespace util
